// Frame time of the renderer against bare GL on the same data, in one run: a fresh frame, the
// selection drawn, glFinish, in a real GL view (Mesa's llvmpipe under Xvfb:
// xvfb-run -a -s "-screen 0 1280x1024x24" ./DrawBenchmark). The bare paths call the driver's own
// entry points straight from plain arrays, with the same state, view and camera: immediate mode,
// client vertex arrays and a display list of the immediate calls. Two models: few large meshes,
// and many small meshes under group nodes, where per-object work dominates.
#include "Camera.h"
#include "GLCurrentContext.h"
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
#include <dlfcn.h>
#include <memory>
#include <vector>

namespace {

// ---- Models

// A grid of Cells x Cells squares, two triangles each: 20,000 triangles on 10,201 vertices.
constexpr int Cells = 100;
constexpr int GridMeshes = 15; // 300,000 triangles in all

// Mesh m sits in a column by m % 5 (x shifted by -600..600) and a layer by m / 5 (z lowered 100
// per layer). Vertices are row-major, so (row, column) has index row * 101 + column. The largest
// index, 10,200, fits in uint16_t.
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
            // Each cell gives two triangles from its lower corners and the row above. Example:
            // cell (0,0) has corner 0 and above 101, giving (0,1,102) and (0,102,101).
            const auto corner = static_cast<uint16_t>(row * (Cells + 1) + column);
            const auto above = static_cast<uint16_t>(corner + Cells + 1);
            data.Indices.insert(data.Indices.end(), {corner, static_cast<uint16_t>(corner + 1),
                                                     static_cast<uint16_t>(above + 1), corner,
                                                     static_cast<uint16_t>(above + 1), above});
        }
    return data;
}

// The writer's bytes go into a memory stream, which is rewound so the load starts at the first
// byte.
std::unique_ptr<TNIFFile> Load(const TNifWriter& w) {
    auto model = std::make_unique<TNIFFile>();
    TMemoryStream stream;
    stream.WriteBuffer(w.Bytes().data(), static_cast<int64_t>(w.Bytes().size()));
    stream.SetPosition(0);
    model->LoadFromStream(stream);
    return model;
}

// The block numbers in Children and Data must match the order of the writer calls. The root is
// block 0, mesh m's shape is block 1+2m and its data is block 2+2m.
std::unique_ptr<TNIFFile> GridModel() {
    TNifWriter w(2);
    TNifObject root{.Name = "Scene"};
    for (int mesh = 0; mesh < GridMeshes; ++mesh)
        root.Children.push_back(static_cast<uint32_t>(1 + 2 * mesh));
    w.Node(root);
    for (int mesh = 0; mesh < GridMeshes; ++mesh) {
        w.TriShape({.Name = "grid", .Data = 2 + 2 * mesh});
        w.TriShapeData(GridMesh(mesh));
    }
    w.EndOfFile();
    return Load(w);
}

// A box of 24 vertices (four per face, each face with its own normal) and 12 triangles.
TNifTriShapeData Box(float half, int seed) {
    static const float Faces[6][3] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                      {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
    TNifTriShapeData data;
    for (int f = 0; f < 6; ++f) {
        const float* n = Faces[f];
        // Two axes across the face, chosen so the corners run counter-clockwise seen from n.
        const float u[3] = {n[1] + n[2], n[2] + n[0], n[0] + n[1]};
        const float v[3] = {n[1] * u[2] - n[2] * u[1], n[2] * u[0] - n[0] * u[2],
                            n[0] * u[1] - n[1] * u[0]};
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        // Each face adds four vertices, so face f's corners are 4f..4f+3 and the last index is 23.
        const auto base = static_cast<uint16_t>(data.Vertices.size());
        for (const auto& c : corners) {
            data.Vertices.push_back({half * (n[0] + c[0] * u[0] + c[1] * v[0]),
                                     half * (n[1] + c[0] * u[1] + c[1] * v[1]),
                                     half * (n[2] + c[0] * u[2] + c[1] * v[2])});
            data.Normals.push_back({n[0], n[1], n[2]});
            // Red varies with seed % 6 and blue with the face, so face 5 has blue 0.8.
            data.Colors.push_back({0.4f + 0.1f * (seed % 6), 0.5f, 0.3f + 0.1f * f, 1});
            data.TexCoords.push_back({(c[0] + 1) / 2, (c[1] + 1) / 2});
        }
        // Two triangles fan from the face's first corner: (0,1,2) and (0,2,3).
        data.Indices.insert(data.Indices.end(), {base, uint16_t(base + 1), uint16_t(base + 2), base,
                                                 uint16_t(base + 2), uint16_t(base + 3)});
    }
    return data;
}

// A town's shape: a root, one group node per ShapesPerGroup shapes, each shape with its own box.
constexpr int Groups = 1050;
constexpr int ShapesPerGroup = 20; // 21,000 meshes, 64,051 blocks

// Blocks are numbered in writer order. The root is 0, group g is 1+41g, and its shape s is at
// first+2s with the shape's data right after. Example: group 2 is block 83, its first shape is 84
// and that shape's data is 85.
std::unique_ptr<TNIFFile> BlockHeavyModel() {
    TNifWriter w(2);
    TNifObject root{.Name = "Scene"};
    const int groupBlocks = 1 + 2 * ShapesPerGroup;
    for (int g = 0; g < Groups; ++g)
        root.Children.push_back(static_cast<uint32_t>(1 + g * groupBlocks));
    w.Node(root);
    constexpr int Columns = 35; // groups in a 35 x 30 grid across the home view
    for (int g = 0; g < Groups; ++g) {
        // Groups fill rows of 35 with 60 units between them. Example: g = 0 lies at x = (0-17)*60
        // = -1020, y = 1000 + (0-15)*60 = 100.
        TNifObject group{.Name = "block",
                         .Translation = {static_cast<float>(g % Columns - Columns / 2) * 60.0f,
                                         1000 + static_cast<float>(g / Columns - 15) * 60.0f, 0}};
        const int first = 1 + g * groupBlocks + 1;
        for (int s = 0; s < ShapesPerGroup; ++s)
            group.Children.push_back(static_cast<uint32_t>(first + 2 * s));
        w.Node(group);
        for (int s = 0; s < ShapesPerGroup; ++s) {
            // The 20 houses of a group lie in a 5 x 4 grid, 11 units apart, centred on the group
            // by the -2 offsets.
            w.TriShape({.Name = "house",
                        .Translation = {static_cast<float>(s % 5 - 2) * 11.0f,
                                        static_cast<float>(s / 5 - 2) * 11.0f, 0},
                        .Data = first + 2 * s + 1});
            w.TriShapeData(Box(4.5f, g + s));
        }
    }
    w.EndOfFile();
    return Load(w);
}

// ---- The view

struct TView {
    // The window is created and configured, then shown. The loop then waits up to five seconds, in
    // 20 ms slices of event processing, for its surface to be exposed. Ready is false when no
    // context can be made current, and the renderer is sized only when one can.
    TView() : Renderer(Textures, nullptr) {
        Camera.Home();
        Form.resize(640, 480);
        View = new TglWindow(&Form);
        View->setGeometry(0, 0, 640, 480);
        View->SetColorDepth(c16bits);
        View->SetWindowFlags(
            {wfDrawToWindow, wfSupportOpenGL, wfGenericAccelerated, wfDoubleBuffer});
        // The hook is set before InitGL, so the renderer's Init receives the context's entry
        // points whenever InitGL runs it.
        View->OnInit = [this](TglWindow*) { Renderer.Init(gl::CurrentContextProcAddress); };
        View->InitGL();
        Form.show();
        QDeadlineTimer deadline(5000);
        while (!(View->Surface() && View->Surface()->isExposed()) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        Ready = View->MakeCurrent();
        if (Ready)
            Renderer.Resize(View->ClientWidth(), View->ClientHeight());
    }

    // Textures is declared before Renderer, so it is built first, as Renderer's constructor needs
    // it. View is a child of Form, so Form's destruction takes it along.
    TTextureManager Textures{nullptr};
    TSceneRenderer Renderer;
    TCamera Camera;
    QWidget Form;
    TglWindow* View = nullptr;
    bool Ready = false;
};

// ---- Bare GL: the driver's entry points, looked up here and called directly

struct TBareGL {
    // When libGL.so.1 cannot be opened, every pointer stays null and Ready is false, so the bare
    // benchmarks skip.
    TBareGL() {
        void* library = dlopen("libGL.so.1", RTLD_NOW | RTLD_LOCAL);
        // Casts the address from dlsym to the exact type of the member it fills, whatever that
        // type is.
        const auto bind = [library](auto& pointer, const char* name) {
            pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(
                library ? dlsym(library, name) : nullptr);
        };
        bind(Begin, "glBegin");
        bind(End, "glEnd");
        bind(TexCoord2fv, "glTexCoord2fv");
        bind(Color4fv, "glColor4fv");
        bind(Normal3fv, "glNormal3fv");
        bind(Vertex3fv, "glVertex3fv");
        bind(EnableClientState, "glEnableClientState");
        bind(DisableClientState, "glDisableClientState");
        bind(VertexPointer, "glVertexPointer");
        bind(NormalPointer, "glNormalPointer");
        bind(ColorPointer, "glColorPointer");
        bind(TexCoordPointer, "glTexCoordPointer");
        bind(DrawElements, "glDrawElements");
        bind(GenLists, "glGenLists");
        bind(NewList, "glNewList");
        bind(EndList, "glEndList");
        bind(CallList, "glCallList");
        bind(DeleteLists, "glDeleteLists");
        Ready = Begin && End && TexCoord2fv && Color4fv && Normal3fv && Vertex3fv &&
                EnableClientState && DisableClientState && VertexPointer && NormalPointer &&
                ColorPointer && TexCoordPointer && DrawElements && GenLists && NewList && EndList &&
                CallList && DeleteLists;
    }
    void (*Begin)(unsigned) = nullptr;
    void (*End)() = nullptr;
    void (*TexCoord2fv)(const float*) = nullptr;
    void (*Color4fv)(const float*) = nullptr;
    void (*Normal3fv)(const float*) = nullptr;
    void (*Vertex3fv)(const float*) = nullptr;
    void (*EnableClientState)(unsigned) = nullptr;
    void (*DisableClientState)(unsigned) = nullptr;
    void (*VertexPointer)(int, unsigned, int, const void*) = nullptr;
    void (*NormalPointer)(unsigned, int, const void*) = nullptr;
    void (*ColorPointer)(int, unsigned, int, const void*) = nullptr;
    void (*TexCoordPointer)(int, unsigned, int, const void*) = nullptr;
    void (*DrawElements)(unsigned, int, unsigned, const void*) = nullptr;
    unsigned (*GenLists)(int) = nullptr;
    void (*NewList)(unsigned, unsigned) = nullptr;
    void (*EndList)() = nullptr;
    void (*CallList)(unsigned) = nullptr;
    void (*DeleteLists)(unsigned, int) = nullptr;
    bool Ready = false;
};

// Standard OpenGL enum values passed through the bare pointers, which take plain unsigned
// arguments.
constexpr unsigned GL_VERTEX_ARRAY = 0x8074, GL_NORMAL_ARRAY = 0x8075, GL_COLOR_ARRAY = 0x8076,
                   GL_TEXTURE_COORD_ARRAY = 0x8078, GL_FLOAT = 0x1406, GL_UNSIGNED_SHORT = 0x1403,
                   GL_COMPILE = 0x1300;

// One mesh's arrays, copied out of the model and placed where the renderer draws them.
struct TBareMesh {
    std::vector<TVector3> Vertices, Normals;
    std::vector<TColor4> Colors;
    std::vector<TTexCoord2> TexCoords;
    std::vector<uint16_t> Indices;
};

// Every mesh under the root, with its nodes' translations and scales applied to its vertices.
std::vector<TBareMesh> BareMeshes(const TNIFFile& model) {
    std::vector<TBareMesh> meshes;
    struct TPlaced {
        const TNIFNode* Object;
        float Offset[3];
        float Scale;
    };
    std::vector<TPlaced> stack{{model.Items(0), {0, 0, 0}, 1}};
    while (!stack.empty()) {
        TPlaced placed = stack.back();
        stack.pop_back();
        // Each object's own transform is folded in before its children receive copies of the
        // offset and scale.
        if (auto* t = dynamic_cast<const TTransformableObject*>(placed.Object)) {
            for (int a = 0; a < 3; ++a)
                placed.Offset[a] += placed.Scale * t->Translation[a];
            placed.Scale *= t->Scale;
        }
        if (auto* node = dynamic_cast<const TNiNode*>(placed.Object)) {
            for (int32_t i = node->ChildCount() - 1; i >= 0; --i)
                stack.push_back({node->Children(i),
                                 {placed.Offset[0], placed.Offset[1], placed.Offset[2]},
                                 placed.Scale});
        } else if (auto* shape = dynamic_cast<const TNiTriShape*>(placed.Object)) {
            const auto* data = dynamic_cast<const TNiTriShapeData*>(shape->Data);
            // The arrays are copied, so moving the vertices leaves the model untouched.
            TBareMesh mesh{data->Vertices, data->Normals, data->Colors, data->TexCoords,
                           data->TriangleIndices};
            for (TVector3& v : mesh.Vertices)
                v = {placed.Offset[0] + placed.Scale * v.x, placed.Offset[1] + placed.Scale * v.y,
                     placed.Offset[2] + placed.Scale * v.z};
            meshes.push_back(std::move(mesh));
        }
    }
    return meshes;
}

// The camera and the mesh state the renderer sets, for the bare paths.
void BareFrameState(TView& view) {
    view.Renderer.BeginFrame();
    const TCamera& c = view.Camera;
    gl::Translatef(-c.CamX, -c.CamY, -c.CamZ);
    gl::Rotatef(-c.CamRotX, 1, 0, 0);
    gl::Rotatef(-c.CamRotZ, 0, 0, 1);
    gl::Enable(gl::GL_DEPTH_TEST);
    gl::Enable(gl::GL_LIGHTING);
    gl::Enable(gl::GL_TEXTURE_2D);
}

// Four calls per index. A grid mesh has 60,000 indices, so that is 240,000 calls between Begin and
// End.
void SendImmediate(const TBareGL& bare, const TBareMesh& mesh) {
    bare.Begin(gl::GL_TRIANGLES);
    for (const uint16_t k : mesh.Indices) {
        bare.TexCoord2fv(&mesh.TexCoords[k].u);
        bare.Color4fv(&mesh.Colors[k].r);
        bare.Normal3fv(&mesh.Normals[k].x);
        bare.Vertex3fv(&mesh.Vertices[k].x);
    }
    bare.End();
}

// Three indices per triangle. The grid's 15 meshes give 15 x 20,000 = 300,000.
int64_t TriangleCount(const std::vector<TBareMesh>& meshes) {
    int64_t triangles = 0;
    for (const TBareMesh& mesh : meshes)
        triangles += static_cast<int64_t>(mesh.Indices.size() / 3);
    return triangles;
}

void Report(benchmark::State& state, int64_t triangles, size_t meshes) {
    state.counters["triangles"] = static_cast<double>(triangles);
    state.counters["meshes"] = static_cast<double>(meshes);
    // An iteration-invariant rate is multiplied by the iterations and divided by the elapsed time,
    // giving triangles per second.
    state.counters["triangles_per_s"] = benchmark::Counter(
        static_cast<double>(triangles), benchmark::Counter::kIsIterationInvariantRate);
}

// The models and the view are made once: a benchmark's repetitions draw the same data.
struct TFixture {
    TView View;
    TBareGL Bare;
    std::unique_ptr<TNIFFile> Grid = GridModel();
    std::unique_ptr<TNIFFile> Town = BlockHeavyModel();
    std::vector<TBareMesh> GridMeshes = BareMeshes(*Grid);
    std::vector<TBareMesh> TownMeshes = BareMeshes(*Town);
};

// Made on first use and gone before the application: its window needs the application.
std::unique_ptr<TFixture> TheFixture;

// Built on the first benchmark's call, after the application exists.
TFixture& Fixture() {
    if (!TheFixture)
        TheFixture = std::make_unique<TFixture>();
    return *TheFixture;
}

bool Ready(benchmark::State& state) {
    TFixture& f = Fixture();
    if (!f.View.Ready || !f.Bare.Ready) {
        state.SkipWithError("no GL context or no GL library on this display");
        return false;
    }
    // The view's context is made current before each benchmark draws.
    f.View.View->MakeCurrent();
    return true;
}

void DrawFrame(benchmark::State& state, const TNIFFile& model,
               const std::vector<TBareMesh>& meshes) {
    if (!Ready(state))
        return;
    TView& view = Fixture().View;
    // Each iteration is a whole frame. glFinish makes the timing include the driver completing the
    // work, not just queuing it.
    for (auto _ : state) {
        view.Renderer.BeginFrame();
        view.Renderer.DrawSelection(model.Items(0), view.Camera, true);
        gl::Finish();
    }
    Report(state, TriangleCount(meshes), meshes.size());
}

void BareImmediate(benchmark::State& state, const std::vector<TBareMesh>& meshes) {
    if (!Ready(state))
        return;
    const TBareGL& bare = Fixture().Bare;
    for (auto _ : state) {
        BareFrameState(Fixture().View);
        for (const TBareMesh& mesh : meshes)
            SendImmediate(bare, mesh);
        gl::Finish();
    }
    Report(state, TriangleCount(meshes), meshes.size());
}

void BM_DrawFrame(benchmark::State& state) {
    DrawFrame(state, *Fixture().Grid, Fixture().GridMeshes);
}

void BM_BareImmediate(benchmark::State& state) {
    BareImmediate(state, Fixture().GridMeshes);
}

// The four client arrays are enabled once per frame. Each mesh then only repoints them, with
// stride 0 meaning tightly packed floats.
void BM_BareVertexArrays(benchmark::State& state) {
    if (!Ready(state))
        return;
    const TBareGL& bare = Fixture().Bare;
    const std::vector<TBareMesh>& meshes = Fixture().GridMeshes;
    for (auto _ : state) {
        BareFrameState(Fixture().View);
        for (unsigned array :
             {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_TEXTURE_COORD_ARRAY})
            bare.EnableClientState(array);
        for (const TBareMesh& mesh : meshes) {
            bare.VertexPointer(3, GL_FLOAT, 0, mesh.Vertices.data());
            bare.NormalPointer(GL_FLOAT, 0, mesh.Normals.data());
            bare.ColorPointer(4, GL_FLOAT, 0, mesh.Colors.data());
            bare.TexCoordPointer(2, GL_FLOAT, 0, mesh.TexCoords.data());
            bare.DrawElements(gl::GL_TRIANGLES, static_cast<int>(mesh.Indices.size()),
                              GL_UNSIGNED_SHORT, mesh.Indices.data());
        }
        // The arrays are disabled again, so the client-array state after each frame is as it was
        // before.
        for (unsigned array :
             {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_TEXTURE_COORD_ARRAY})
            bare.DisableClientState(array);
        gl::Finish();
    }
    Report(state, TriangleCount(meshes), meshes.size());
}

// The list is compiled once, outside the timed loop, so each iteration measures only replaying it.
void BM_BareDisplayList(benchmark::State& state) {
    if (!Ready(state))
        return;
    const TBareGL& bare = Fixture().Bare;
    const std::vector<TBareMesh>& meshes = Fixture().GridMeshes;
    const unsigned list = bare.GenLists(1);
    bare.NewList(list, GL_COMPILE);
    for (const TBareMesh& mesh : meshes)
        SendImmediate(bare, mesh);
    bare.EndList();
    for (auto _ : state) {
        BareFrameState(Fixture().View);
        bare.CallList(list);
        gl::Finish();
    }
    // The list is deleted once all iterations are done.
    bare.DeleteLists(list, 1);
    Report(state, TriangleCount(meshes), meshes.size());
}

void BM_DrawFrameBlockHeavy(benchmark::State& state) {
    DrawFrame(state, *Fixture().Town, Fixture().TownMeshes);
}

void BM_BareBlockHeavy(benchmark::State& state) {
    BareImmediate(state, Fixture().TownMeshes);
}

// Real time is used because glFinish waits on the driver, and the thread's CPU time would miss
// that wait.
BENCHMARK(BM_DrawFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareImmediate)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareVertexArrays)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareDisplayList)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawFrameBlockHeavy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareBlockHeavy)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// The QApplication must exist before the fixture's widgets, and the GL entry points are bound
// before any benchmark runs.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    gl::BindOpenGL();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The fixture is destroyed here, while the application still exists, because its window needs
    // it.
    TheFixture.reset();
    return 0;
}
