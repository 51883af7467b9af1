/*
 * Creates one set of view actions, owned by this object, so that several menus can share them. The
 * six standard views get number-key shortcuts on keyTarget, and three checkable switches, a
 * background command and an exclusive levels-of-detail group follow. Each action forwards to an
 * OnStandardView, OnChanged or OnChooseBackground callback, which is called only when it is set.
 * State and SetState turn the switches and the level choice into settings and back, with the
 * levels written as "all", "distance" or "level N", where N counts from 1.
 */
#include "ViewAids.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include <string>

namespace {

// The order must match TStandardView, because index i is cast to that enum.
const char* const StandardViewCaptions[] = {"Top view",  "Bottom view", "Front view",
                                            "Back view", "Left view",   "Right view"};

} // namespace

TViewAids::TViewAids(QWidget* keyTarget, QObject* parent) : QObject(parent) {
    for (int i = 0; i < 6; ++i) {
        auto* action = new QAction(StandardViewCaptions[i], this);
        // 1 to 6 on the main keys or the number pad, while the view has the focus.
        const auto key = static_cast<Qt::Key>(Qt::Key_1 + i);
        // Number-pad keys carry KeypadModifier, so each key is bound both with and without it.
        action->setShortcuts({QKeySequence(key), QKeySequence(Qt::KeypadModifier | key)});
        // The shortcut only works while keyTarget has the focus, and only because the action is
        // added to that widget.
        action->setShortcutContext(Qt::WidgetShortcut);
        keyTarget->addAction(action);
        connect(action, &QAction::triggered, this, [this, i] {
            if (OnStandardView)
                OnStandardView(static_cast<TStandardView>(i));
        });
        atnStandardViews[i] = action;
    }
    atnOrthographic = Toggle("Orthographic projection");
    atnShadedWireframe = Toggle("Shaded with wireframe");
    atnSelectionBox = Toggle("Selection bounding box");
    atnBackground = new QAction("Background colour…", this);
    connect(atnBackground, &QAction::triggered, this, [this] {
        if (OnChooseBackground)
            OnChooseBackground();
    });
    // A QActionGroup is exclusive by default, so checking one level choice unchecks the one
    // checked before.
    FLODGroup = new QActionGroup(this);
    const auto lodChoice = [this](const QString& caption) {
        auto* action = new QAction(caption, FLODGroup);
        action->setCheckable(true);
        // triggered fires once for a user's pick and not for setChecked, so SetState has to call
        // OnChanged itself.
        connect(action, &QAction::triggered, this, [this] {
            if (OnChanged)
                OnChanged();
        });
        return action;
    };
    atnLODAll = lodChoice("All (as stored)");
    atnLODDistance = lodChoice("By camera distance");
    for (int level = 1; level <= OfferedLevels; ++level)
        atnLODLevels.push_back(lodChoice(QString("Only level %1").arg(level)));
    atnLODAll->setChecked(true);
}

QAction* TViewAids::Toggle(const QString& caption) {
    auto* action = new QAction(caption, this);
    action->setCheckable(true);
    // toggled also fires on setChecked, so SetState's switches call OnChanged each time one of
    // them changes.
    connect(action, &QAction::toggled, this, [this] {
        if (OnChanged)
            OnChanged();
    });
    return action;
}

void TViewAids::AddTo(QMenu* menu) const {
    QMenu* views = menu->addMenu("Standard views");
    for (QAction* action : atnStandardViews)
        views->addAction(action);
    menu->addAction(atnOrthographic);
    menu->addAction(atnShadedWireframe);
    menu->addAction(atnSelectionBox);
    menu->addAction(atnBackground);
    QMenu* levels = menu->addMenu("Levels of detail");
    // The group's actions come in the order they were made: All, By distance, then levels 1 to 8.
    levels->addActions(FLODGroup->actions());
}

TLODView TViewAids::LevelsOfDetail() const {
    if (atnLODDistance->isChecked())
        return {TLODMode::ByDistance};
    for (size_t i = 0; i < atnLODLevels.size(); ++i)
        if (atnLODLevels[i]->isChecked())
            return {TLODMode::OnlyLevel, static_cast<int>(i)};
    // "All" gives a default-built TLODView.
    return {};
}

TViewAidSettings TViewAids::State(const std::string& background) const {
    TViewAidSettings state;
    state.Orthographic = atnOrthographic->isChecked();
    state.ShadedWireframe = atnShadedWireframe->isChecked();
    state.SelectionBox = atnSelectionBox->isChecked();
    state.Background = background;
    const TLODView lod = LevelsOfDetail();
    // Level 2 is written as "level 3", the number shown in the menu.
    state.LevelsOfDetail = lod.Mode == TLODMode::ByDistance ? "distance"
                           : lod.Mode == TLODMode::OnlyLevel
                               ? "level " + std::to_string(lod.Level + 1)
                               : "all";
    return state;
}

void TViewAids::SetState(const TViewAidSettings& state) {
    atnOrthographic->setChecked(state.Orthographic);
    atnShadedWireframe->setChecked(state.ShadedWireframe);
    atnSelectionBox->setChecked(state.SelectionBox);
    QAction* lod = atnLODAll;
    if (state.LevelsOfDetail == "distance")
        lod = atnLODDistance;
    for (size_t i = 0; i < atnLODLevels.size(); ++i)
        if (state.LevelsOfDetail == "level " + std::to_string(i + 1))
            lod = atnLODLevels[i];
    lod->setChecked(true);
    // Needed because setChecked on a level choice does not trigger its action.
    if (OnChanged)
        OnChanged();
}

QMenuBar* ViewMenuBar(const TViewAids& aids, QWidget* parent) {
    // The bar belongs to parent; its actions stay shared with the other menus.
    auto* bar = new QMenuBar(parent);
    aids.AddTo(bar->addMenu("View"));
    return bar;
}
