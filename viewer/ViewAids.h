// The view aids' commands, made once: the view's right-click menu shows them, and so can a menu
// bar's View menu (ViewMenuBar). The window wires them to the camera and the renderer; their
// state is kept in the settings.
#pragma once

#include "Camera.h"
#include "LevelOfDetail.h"
#include "Settings.h"

#include <QObject>

#include <array>
#include <functional>
#include <vector>

class QAction;
class QActionGroup;
class QMenu;
class QMenuBar;
class QWidget;

class TViewAids : public QObject {
  public:
    // Levels offered by "Only level N".
    static constexpr int OfferedLevels = 8;

    // keyTarget: the widget whose focus the number keys need (the GL view).
    TViewAids(QWidget* keyTarget, QObject* parent);

    // Top, Bottom, Front, Back, Left, Right, in TStandardView order.
    std::array<QAction*, 6> atnStandardViews{};
    QAction* atnOrthographic = nullptr;
    QAction* atnShadedWireframe = nullptr;
    QAction* atnBackground = nullptr;
    QAction* atnSelectionBox = nullptr;
    QAction* atnLODAll = nullptr;
    QAction* atnLODDistance = nullptr;
    std::vector<QAction*> atnLODLevels; // level 1 first

    // Called on a standard view, on any change of a switch or of the levels of detail, and on
    // "Background colour…".
    std::function<void(TStandardView)> OnStandardView;
    std::function<void()> OnChanged;
    std::function<void()> OnChooseBackground;

    // The aids as a section of a menu.
    void AddTo(QMenu* menu) const;

    TLODView LevelsOfDetail() const;
    TViewAidSettings State(const std::string& background) const;
    // Switches as the settings say; a levels-of-detail text not understood means "all".
    void SetState(const TViewAidSettings& state);

  private:
    QActionGroup* FLODGroup = nullptr;
    QAction* Toggle(const QString& caption);
};

// A menu bar holding a View menu of the aids, for a window that wants one.
QMenuBar* ViewMenuBar(const TViewAids& aids, QWidget* parent);
