// Frame time of one full draw of a large model: a fresh frame, the selected root drawn in
// immediate mode through the bounds-checked accessors, and glFinish, in a real GL view (Mesa's
// llvmpipe under Xvfb: xvfb-run -a -s "-screen 0 1280x1024x24" ./DrawBenchmark).
#include "Camera.h"
#include "GLEntryPoints.h"
#include "glWindow.h"
#include "NIFFile.h"
#include "NifWriter.h"
#include "Renderer.h"
#include "Stream.h"
#include "TextureManager.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QDeadlineTimer>
#include <QWindow>

#include <cmath>
#include <memory>

namespace {

// A grid of Cells x Cells squares, two triangles each: 20,000 triangles on 10,201 vertices, the
// most a mesh of 16-bit indices comfortably holds.
constexpr int Cells = 100;
constexpr int Meshes = 15; // 300,000 triangles in all

TNifTriShapeData GridMesh(int mesh) {
    TNifTriShapeData data;
    const float size = 1200.0f / Cells;
    const float shift = static_cast<float>(mesh % 5 - 2) * 300.0f;
    for (int row = 0; row <= Cells; ++row)
        for (int column = 0; column <= Cells; ++column) {
            const float x = shift + (column - Cells / 2) * size;
            const float y = 1000 + (row - Cells / 2) * size;
            const float z = -100.0f * static_cast<float>(mesh / 5) +
                            50.0f * std::sin(static_cast<float>(row + column) * 0.1f);
            data.Vertices.push_back({x, y, z});
            data.Normals.push_back({0.1f * std::sin(x), 0.1f * std::cos(y), 1});
            data.Colors.push_back({column / float(Cells), row / float(Cells), 0.5f, 1});
            data.TexCoords.push_back({column / float(Cells), row / float(Cells)});
        }
    for (int row = 0; row < Cells; ++row)
        for (int column = 0; column < Cells; ++column) {
            const auto corner = static_cast<uint16_t>(row * (Cells + 1) + column);
            const auto above = static_cast<uint16_t>(corner + Cells + 1);
            data.Indices.insert(data.Indices.end(), {corner, static_cast<uint16_t>(corner + 1),
                                                     static_cast<uint16_t>(above + 1), corner,
                                                     static_cast<uint16_t>(above + 1), above});
        }
    return data;
}

std::unique_ptr<TNIFFile> LargeModel() {
    // Block 0 the root; then a shape and its data per mesh.
    TNifWriter w(2);
    TNifObject root{.Name = "Scene"};
    for (int mesh = 0; mesh < Meshes; ++mesh)
        root.Children.push_back(static_cast<uint32_t>(1 + 2 * mesh));
    w.Node(root);
    for (int mesh = 0; mesh < Meshes; ++mesh) {
        w.TriShape({.Name = "grid", .Data = 2 + 2 * mesh});
        w.TriShapeData(GridMesh(mesh));
    }
    w.EndOfFile();
    auto model = std::make_unique<TNIFFile>();
    TMemoryStream stream;
    stream.Write(w.Bytes().data(), static_cast<int64_t>(w.Bytes().size()));
    stream.Seek(0, TSeekOrigin::Beginning);
    model->LoadFromStream(stream);
    return model;
}

void BM_DrawFrame(benchmark::State& state) {
    auto model = LargeModel();
    int64_t triangles = 0;
    for (int32_t i = 0; i < model->Count(); ++i)
        if (auto* data = dynamic_cast<TNiTriShapeData*>(model->Items(i)))
            triangles += data->IndexCount / 3;

    TTextureManager textures(nullptr);
    TSceneRenderer renderer(textures, nullptr);
    TCamera camera;
    camera.Home();
    QWidget form;
    form.resize(640, 480);
    auto* view = new TglWindow(&form);
    view->setGeometry(0, 0, 640, 480);
    view->SetColorDepth(c16bits);
    view->SetWindowFlags({wfDrawToWindow, wfSupportOpenGL, wfGenericAccelerated, wfDoubleBuffer});
    view->OnInit = [&](TglWindow*) { renderer.Init(); };
    view->OnResize = [&](TglWindow* v) { renderer.Resize(v->ClientWidth(), v->ClientHeight()); };
    view->InitGL();
    form.show();
    QDeadlineTimer deadline(5000);
    while (!(view->Surface() && view->Surface()->isExposed()) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!view->MakeCurrent()) {
        state.SkipWithError("no GL context on this display");
        return;
    }
    renderer.Resize(view->ClientWidth(), view->ClientHeight());

    const TNIFNode* root = model->Items(0);
    for (auto _ : state) {
        renderer.BeginFrame();
        renderer.DrawSelection(root, camera, true);
        gl::Finish();
    }
    state.counters["triangles"] = static_cast<double>(triangles);
    state.counters["triangles_per_s"] = benchmark::Counter(
        static_cast<double>(triangles), benchmark::Counter::kIsIterationInvariantRate);
    state.SetLabel(gl::GetString(gl::GL_RENDERER));
}

BENCHMARK(BM_DrawFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    gl::BindOpenGL();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
