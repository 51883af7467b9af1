// A GL view configured like the viewer's, wired to a scene renderer, shown on the test display;
// and small builders of models and pixel checks for the render and texture tests.
#pragma once

#include "Camera.h"
#include "GLCurrentContext.h"
#include "GLEntryPoints.h"
#include "glWindow.h"
#include "NIFFile.h"
#include "NifWriter.h"
#include "Renderer.h"
#include "Stream.h"
#include "TextureManager.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QWidget>
#include <QWindow>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Set by the test program's --immediate-only: the renderer draws without vertex arrays.
extern bool RenderImmediateOnly;

struct TRenderHost {
    static constexpr int Width = 320;
    static constexpr int Height = 240;

    std::vector<std::string> Log;
    TTextureManager Textures{[this](const std::string& line) { Log.push_back(line); }};
    TSceneRenderer Renderer{Textures, [this](const std::string& line) { Log.push_back(line); }};
    TCamera Camera;
    const TNIFNode* Selected = nullptr;
    std::vector<const TNIFNode*> Ancestors; // of Selected, as the tree holds it
    bool Texturing = true;
    std::unique_ptr<QWidget> Form = std::make_unique<QWidget>();
    TglWindow* View = new TglWindow(Form.get());
    bool Ready = false;

    TRenderHost() {
        Renderer.AllowVertexArrays(!RenderImmediateOnly);
        Camera.Home();
        Form->resize(Width, Height);
        View->setGeometry(0, 0, Width, Height);
        View->SetColorDepth(c16bits);
        View->SetWindowFlags(
            {wfDrawToWindow, wfSupportOpenGL, wfGenericAccelerated, wfDoubleBuffer});
        View->OnInit = [this](TglWindow*) { Renderer.Init(gl::CurrentContextProcAddress); };
        View->OnResize = [this](TglWindow* view) {
            Renderer.Resize(view->ClientWidth(), view->ClientHeight());
        };
        View->OnDraw = [this](TglWindow*) {
            Renderer.BeginFrame();
            Renderer.DrawSelection(Selected, Camera, Texturing, Ancestors);
        };
        View->InitGL();
        Form->show();
        QDeadlineTimer deadline(5000);
        while (!(View->Surface() && View->Surface()->isExposed()) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        Ready = View->Surface() && View->Surface()->isExposed() && View->MakeCurrent();
        if (Ready)
            Renderer.Resize(View->ClientWidth(), View->ClientHeight());
    }
    ~TRenderHost() {
        // The textures go while their context still exists.
        if (View->MakeCurrent())
            Textures.FreeTextures();
    }

    QImage Frame() { return View->GrabFrame(); }
};

// A quad of side 2 * Half about (X, Y) in the plane z = Z, facing +Z when counter-clockwise.
struct TQuad {
    float X = 0, Y = 1000, Z = 0, Half = 200;
    bool Clockwise = false;
    std::optional<TNifColor> Color = {};      // one colour for all four corners
    std::optional<TNifVec3> Normal = {};      // one normal for all four corners
    bool TexCoords = false;                   // (0,0) .. (1,1)
    std::vector<TNifColor> CornerColors = {}; // overrides Color when given
    std::vector<uint16_t> ExtraIndices = {};  // appended after the two triangles
};

inline TNifTriShapeData QuadData(const TQuad& q) {
    TNifTriShapeData data;
    data.Vertices = {{q.X - q.Half, q.Y - q.Half, q.Z},
                     {q.X + q.Half, q.Y - q.Half, q.Z},
                     {q.X + q.Half, q.Y + q.Half, q.Z},
                     {q.X - q.Half, q.Y + q.Half, q.Z}};
    if (!q.CornerColors.empty())
        data.Colors = q.CornerColors;
    else if (q.Color)
        data.Colors.assign(4, *q.Color);
    if (q.Normal)
        data.Normals.assign(4, *q.Normal);
    if (q.TexCoords)
        data.TexCoords = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    data.Indices = q.Clockwise ? std::vector<uint16_t>{0, 2, 1, 0, 3, 2}
                               : std::vector<uint16_t>{0, 1, 2, 0, 2, 3};
    data.Indices.insert(data.Indices.end(), q.ExtraIndices.begin(), q.ExtraIndices.end());
    return data;
}

inline std::unique_ptr<TNIFFile> ReadModel(const std::string& bytes) {
    auto model = std::make_unique<TNIFFile>();
    TMemoryStream stream;
    stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream.Seek(0, TSeekOrigin::Beginning);
    model->LoadFromStream(stream);
    return model;
}

inline std::unique_ptr<TNIFFile> ReadModel(const TNifWriter& writer) {
    return ReadModel(writer.Bytes());
}

// Block 0 a node holding block 1, a shape whose data is block 2, the quad.
inline std::unique_ptr<TNIFFile> QuadModel(const TQuad& quad) {
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Children = {1}});
    w.TriShape({.Name = "quad", .Data = 2});
    w.TriShapeData(QuadData(quad));
    w.EndOfFile();
    return ReadModel(w);
}

// Where a world point lands in a Width x Height view from the home camera (eye at
// (0, 1000, 2000) looking along -Z, 60-degree vertical field of view): x from the left, y from
// the top, in pixels.
struct TScreenPoint {
    double X, Y;
};
inline TScreenPoint ProjectFromHome(double x, double y, double z) {
    const double depth = 2000.0 - z;
    const double halfHeight = depth * std::tan(30.0 * M_PI / 180.0);
    const double aspect = static_cast<double>(TRenderHost::Width) / TRenderHost::Height;
    const double ndcX = x / (halfHeight * aspect);
    const double ndcY = (y - 1000.0) / halfHeight;
    return {(ndcX + 1) * TRenderHost::Width / 2, (1 - ndcY) * TRenderHost::Height / 2};
}

// Pixel-centre bounds of the pixels close to a colour: [Left, Right) x [Top, Bottom).
struct TPixelBounds {
    int Left = 0, Top = 0, Right = 0, Bottom = 0, Count = 0;
};

inline bool Near(QColor pixel, int r, int g, int b, int tolerance = 10) {
    return std::abs(pixel.red() - r) <= tolerance && std::abs(pixel.green() - g) <= tolerance &&
           std::abs(pixel.blue() - b) <= tolerance;
}

inline TPixelBounds BoundsOf(const QImage& image, int r, int g, int b) {
    TPixelBounds bounds{image.width(), image.height(), 0, 0, 0};
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (Near(image.pixelColor(x, y), r, g, b)) {
                bounds.Left = std::min(bounds.Left, x);
                bounds.Top = std::min(bounds.Top, y);
                bounds.Right = std::max(bounds.Right, x + 1);
                bounds.Bottom = std::max(bounds.Bottom, y + 1);
                ++bounds.Count;
            }
    return bounds;
}

// The dark blue background.
constexpr int BackR = 51, BackG = 51, BackB = 102;
