// The main window's view aids: the commands of TViewAids wired to the camera and the renderer,
// and kept in the settings.
#include "MainWindow.h"

#include "glWindow.h"
#include "Renderer.h"
#include "SelectionCounts.h"
#include "TextureManager.h"
#include "ViewAids.h"

#include <QColor>
#include <QColorDialog>
#include <QLabel>
#include <QLocale>
#include <QMenu>

#include <cmath>

namespace {

// "#rrggbb" as the renderer's clear colour; the view's own colour for anything else.
std::array<float, 4> BackgroundColour(const std::string& name) {
    // An empty or unparsable name falls back to ViewBackground; a valid one is always opaque, e.g.
    // "#ff8000" gives {1, about 0.502, 0, 1}.
    const QColor colour(QString::fromStdString(name));
    if (name.empty() || !colour.isValid())
        return ViewBackground;
    return {float(colour.redF()), float(colour.greenF()), float(colour.blueF()), 1.0f};
}

} // namespace

void TForm1::CreateViewAids() {
    FViewAids = new TViewAids(glwView, this);
    // A standard view first turns the camera, then FrameSelection keeps that turn and moves it so
    // the selection fills the view; RunCommand reports any error either step ends with.
    FViewAids->OnStandardView = [this](TStandardView view) {
        RunCommand([this, view] {
            Camera.LookFrom(view);
            FrameSelection();
        });
    };
    FViewAids->OnChanged = [this] { ApplyViewAids(); };
    FViewAids->OnChooseBackground = [this] { ChooseBackground(); };
    mnuView->addSeparator();
    FViewAids->AddTo(mnuView);
}

// Pushes the state of every aid to the renderer at once, then RedrawView, because what the view
// draws changed and a frame in progress must be given up.
void TForm1::ApplyViewAids() {
    FRenderer->SetOrthographic(FViewAids->atnOrthographic->isChecked());
    FRenderer->SetWireOverlay(FViewAids->atnShadedWireframe->isChecked());
    FRenderer->SetLevelsOfDetail(FViewAids->LevelsOfDetail());
    FRenderer->SetBackground(BackgroundColour(FBackground));
    RedrawView();
}

void TForm1::ChooseBackground() {
    // The dialog opens on the current colour; when FBackground is empty or not a colour, the
    // QColor it starts from is invalid.
    const QColor chosen = QColorDialog::getColor(QColor(QString::fromStdString(FBackground)), this,
                                                 "Background colour");
    // A cancelled dialog returns an invalid colour and leaves the background as it was.
    if (!chosen.isValid())
        return;
    FBackground = chosen.name().toStdString();
    ApplyViewAids();
}

bool TForm1::Orthographic() const {
    return FViewAids->atnOrthographic->isChecked();
}

// A box is drawn only when its aid is checked and something is selected; the bounds come from the
// per-selection cache.
std::optional<TBounds> TForm1::SelectionBoxToDraw() {
    if (!FViewAids->atnSelectionBox->isChecked() || SelectedObject() == nullptr)
        return std::nullopt;
    return CurrentSelectionBounds();
}

void TForm1::ZoomParallel(double notches) {
    // A parallel view shows the same size from any distance: the wheel scales the view instead,
    // a tenth per notch, and the camera stays where it is.
    Camera.FocusDepth = std::max(1e-6, Camera.FocusDepth * std::pow(0.9, notches));
}

// The counts keep the node they were counted for, so StatusText can tell when they no longer match
// the selection.
struct TForm1::TCountedSelection {
    const TNIFNode* Selected = nullptr;
    TSelectionCounts Counts;
};

void TForm1::CreateStatusBar(const QRect& place) {
    lblStatus = new QLabel(this);
    lblStatus->setObjectName("lblStatus");
    lblStatus->setGeometry(place);
    // Grows with the width and moves with the bottom edge instead of keeping its top.
    Anchor(lblStatus, true, true, false);
}

void TForm1::ShowStatus() {
    lblStatus->setText(StatusText());
}

QString TForm1::StatusText() {
    const TNIFNode* selected = SelectedObject();
    if (selected == nullptr)
        return QString("Nothing selected; camera %1").arg(QString::fromStdString(Camera.Label()));
    // Counted again only when the selection differs from the counted one, or after ModelLoaded
    // reset the counts.
    if (!FSelectionCounts || FSelectionCounts->Selected != selected) {
        const TTextureManager& textures = *Textures;
        FSelectionCounts = std::make_shared<TCountedSelection>(TCountedSelection{
            selected, CountSelection(
                          selected, SelectedAncestors(),
                          [&textures](int32_t image) { return textures.HasTexture(image); },
                          [&textures](int32_t image) {
                              return textures.HasTexture(image) || textures.IsMissing(image);
                          })});
    }
    const TSelectionCounts& c = FSelectionCounts->Counts;
    // The C locale writes the counts the same way whatever the user's locale.
    const QLocale numbers = QLocale::c();
    return QString("%1 shapes, %2 triangles, %3 vertices; textures %4 found / %5 missing; "
                   "camera %6")
        .arg(numbers.toString(c.Shapes), numbers.toString(c.Triangles),
             numbers.toString(c.Vertices), numbers.toString(c.TexturesFound),
             numbers.toString(c.TexturesMissing), QString::fromStdString(Camera.Label()));
}
