// The renderer's view aids: the parallel projection, edges over shaded faces, the background and
// the selection's box.
#include "Renderer.h"

#include "GLEntryPoints.h"
#include "NIFFile.h"

#include <algorithm>
#include <cmath>

using namespace gl;

double TSceneRenderer::OrthoHalfHeight(const TCamera& camera) const {
    if (!FOrthographic)
        return 0;
    // What lies at the focus depth keeps its size when the projection changes; a focus at or
    // behind the eye still gets a view of some size.
    const double depth = std::max(camera.FocusDepth, 1.0);
    return depth * std::tan(TCamera::FieldOfView / 2 * M_PI / 180);
}

// The faces give way a little in depth, so that their own edges are not hidden by them.
void TSceneRenderer::ApplyWireOverlay() {
    if (FWireOverlay && !FWireframe) {
        Enable(GL_POLYGON_OFFSET_FILL);
        PolygonOffset(1.0f, 1.0f);
    } else {
        Disable(GL_POLYGON_OFFSET_FILL);
    }
}

// The mesh again as lines in one flat colour: no light, no texture, no vertex colours.
void TSceneRenderer::DrawEdges(const TNiTriShapeData& shape) {
    SetCapability(GL_LIGHTING, false, FState.Lighting);
    SetCapability(GL_TEXTURE_2D, false, FState.Texture2D);
    PolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    Color3f(EdgeColour[0], EdgeColour[1], EdgeColour[2]);
    const auto restore = [] { PolygonMode(GL_FRONT_AND_BACK, GL_FILL); };
    try {
        if (FUseArrays && shape.IndicesInRange()) {
            SetClientArray(GL_COLOR_ARRAY, false);
            DrawElements(GL_TRIANGLES, shape.IndexCount, GL_UNSIGNED_SHORT,
                         shape.TriangleIndices.data());
        } else {
            Begin(GL_TRIANGLES);
            try {
                for (int32_t i = 0; i < shape.IndexCount; ++i)
                    Vertex3fv(&shape.GetVertex(shape.GetTriangleIndex(i))->x);
            } catch (...) {
                End();
                throw;
            }
            End();
        }
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

// Twelve edges of the box, under the camera alone: the selection is drawn about its own origin.
void TSceneRenderer::DrawSelectionBox() {
    if (!FSelectionBox || FSelectionBox->Empty)
        return;
    const TBounds& box = *FSelectionBox;
    SetCapability(GL_LIGHTING, false, FState.Lighting);
    SetCapability(GL_TEXTURE_2D, false, FState.Texture2D);
    LineWidth(2.0f);
    Color3f(BoxColour[0], BoxColour[1], BoxColour[2]);
    const auto corner = [&box](int bits) {
        Vertex3f(static_cast<GLfloat>(bits & 1 ? box.Max[0] : box.Min[0]),
                 static_cast<GLfloat>(bits & 2 ? box.Max[1] : box.Min[1]),
                 static_cast<GLfloat>(bits & 4 ? box.Max[2] : box.Min[2]));
    };
    Begin(GL_LINES);
    for (int from = 0; from < 8; ++from)
        for (const int axis : {1, 2, 4})
            if ((from & axis) == 0) {
                corner(from);
                corner(from | axis);
            }
    End();
    LineWidth(1.0f);
}
