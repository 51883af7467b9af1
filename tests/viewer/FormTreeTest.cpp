// The scene tree on the real window: labels, depth-first order, one level expanded, the
// pre-selection by the switch rule, and the object behind each item.
#include "FormFixture.h"

#include "glWindow.h"
#include "NIFFile.h"
#include "SceneTree.h"

#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {

// The selected item's label, or "" when nothing is selected.
std::string SelectedLabel(const QTreeWidget& tree) {
    const QList<QTreeWidgetItem*> selected = tree.selectedItems();
    return selected.isEmpty() ? "" : selected.constFirst()->text(0).toStdString();
}

} // namespace

TEST_F(TFormTest, TreeListsTheSceneGraphDepthFirstWithOneLevelOpen) {
    TNifWriter writer(2);
    writer.Node({.Name = "Scene", .Properties = {5}, .Children = {1, 4, 99}}); // 99: no block
    writer.Node({.Name = "alpha", .Children = {2}});
    writer.TriShape({.Name = "shape", .Data = 3});
    writer.TriShapeData({.Vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, .Indices = {0, 1, 2}});
    writer.Node({.Name = "", .Children = {2}}); // the shape again, under a second parent
    writer.MaterialProperty({.Name = "wood"});
    writer.EndOfFile();
    EnterPath(WriteFile("scene.nif", writer.Bytes()));
    ASSERT_EQ(Errors, std::vector<std::string>{});

    EXPECT_EQ(TreeLines(), (std::vector<std::string>{
                               "TNiNode\"Scene\" (1 props)",
                               "  TNiNode\"alpha\" (0 props)",
                               "    TNiTriShape\"shape\" (0 props)",
                               "  TNiNode\"\" (0 props)",
                               "    TNiTriShape\"shape\" (0 props)",
                           }));
    QTreeWidgetItem* root = Form->tvwNIF->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->isExpanded());
    EXPECT_FALSE(root->child(0)->isExpanded());
    EXPECT_FALSE(root->child(1)->isExpanded());
    EXPECT_EQ(SelectedLabel(*Form->tvwNIF), "");
    EXPECT_EQ(Form->SelectedObject(), nullptr);

    // Items carry their objects; both items of the shared shape refer to the same one.
    EXPECT_EQ(TForm1::ItemObject(root), Form->Model->Root());
    EXPECT_EQ(TForm1::ItemObject(root->child(0)->child(0)), Form->Model->Items(2));
    EXPECT_EQ(TForm1::ItemObject(root->child(1)->child(0)), Form->Model->Items(2));
}

TEST_F(TFormTest, ModelWithoutRootGivesAnEmptyTree) {
    EnterPath(WriteFile("good.nif", SingleNodeModel("good")));
    ASSERT_EQ(TreeLines().size(), 1u);

    // The first object does not carry ID 0: no root, no error.
    TNifWriter layout1(1);
    layout1.Node({.ID = 5, .Name = "not zero"});
    layout1.EndOfFile();
    EnterPath(WriteFile("noroot.nif", layout1.Bytes()));
    EXPECT_EQ(Errors, std::vector<std::string>{});
    EXPECT_NE(Form->Model, nullptr);
    EXPECT_EQ(TreeLines(), std::vector<std::string>{});
    EXPECT_EQ(Form->SelectedObject(), nullptr);

    // The first object carries ID 0 but is no node: the root cannot be taken, and the tree
    // holds nothing of the previous model.
    EnterPath(WriteFile("good.nif", SingleNodeModel("good")));
    TNifWriter notNode(2);
    notNode.MaterialProperty({.Name = "first"});
    notNode.EndOfFile();
    EnterPath(WriteFile("notnode.nif", notNode.Bytes()));
    EXPECT_EQ(Errors, std::vector<std::string>{"Invalid class typecast"});
    EXPECT_EQ(TreeLines(), std::vector<std::string>{});
    EXPECT_NE(Form->Model, nullptr);
}

TEST_F(TFormTest, CyclicChildLinksGiveAFiniteTree) {
    TNifWriter writer(2);
    writer.Node({.Name = "Scene", .Children = {1}});
    writer.Node({.Name = "loop", .Children = {0}});
    writer.EndOfFile();
    EnterPath(WriteFile("cycle.nif", writer.Bytes()));
    EXPECT_EQ(Errors, std::vector<std::string>{});
    const std::vector<std::string> lines = TreeLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_LE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "TNiNode\"Scene\" (0 props)");
    EXPECT_EQ(lines[1], "  TNiNode\"loop\" (0 props)");
}

namespace {

struct TSwitchCase {
    const char* Title;
    const char* Switch;                // name of the root's switch child
    std::vector<const char*> Children; // names under the switch
    const char* Selected;              // "" for no pre-selection
};

void PrintTo(const TSwitchCase& c, std::ostream* os) {
    *os << c.Title;
}

class TSwitchRuleTest : public TFormTest, public testing::WithParamInterface<TSwitchCase> {};

} // namespace

// The switch sits at the second level and its children at the third, which stays collapsed.
TEST_P(TSwitchRuleTest, PreselectsTheSwitchChild) {
    const TSwitchCase& c = GetParam();
    ShowAndExpose(); // a tree on the screen scrolls to its selection, which could expand it
    TNifWriter writer(2);
    std::vector<uint32_t> under;
    for (size_t i = 0; i < c.Children.size(); ++i)
        under.push_back(uint32_t(3 + i));
    writer.Node({.Name = "Scene", .Children = {1, 2}});
    writer.Node({.Name = "other", .Children = under}); // the same objects, not a switch
    writer.Node({.Name = c.Switch, .Children = under});
    for (const char* name : c.Children)
        writer.Node({.Name = name});
    writer.EndOfFile();
    EnterPath(WriteFile("switch.nif", writer.Bytes()));
    ASSERT_EQ(Errors, std::vector<std::string>{});

    if (std::string(c.Selected).empty()) {
        EXPECT_EQ(SelectedLabel(*Form->tvwNIF), "");
        EXPECT_EQ(Form->SelectedObject(), nullptr);
        return;
    }
    EXPECT_EQ(SelectedLabel(*Form->tvwNIF), "TNiNode\"" + std::string(c.Selected) + "\" (0 props)");
    const QList<QTreeWidgetItem*> selected = Form->tvwNIF->selectedItems();
    ASSERT_EQ(selected.size(), 1);
    // The item under the switch, not its twin under "other"; still collapsed away.
    EXPECT_EQ(selected[0]->parent(), Form->tvwNIF->topLevelItem(0)->child(1));
    EXPECT_FALSE(selected[0]->parent()->isExpanded());
    const auto* object = dynamic_cast<const TNiAVObject*>(Form->SelectedObject());
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->Name, c.Selected);
}

INSTANTIATE_TEST_SUITE_P(
    SwitchRule, TSwitchRuleTest,
    testing::Values(
        TSwitchCase{"CollisionVisible", "collisionswitch", {"exterior", "visible"}, "visible"},
        TSwitchCase{"CollisionExterior", "CollisionSwitch", {"inner", "Exterior"}, "Exterior"},
        TSwitchCase{"CollisionNeither", "collisionswitch", {"inner"}, ""},
        TSwitchCase{"DungeonVisible", "dungeonswitch", {"VISIBLE"}, "VISIBLE"},
        TSwitchCase{"DungeonHasNoExteriorFallback", "dungeonswitch", {"exterior"}, ""},
        TSwitchCase{"NoSwitch", "plain", {"visible"}, ""}),
    [](const testing::TestParamInfo<TSwitchCase>& info) { return std::string(info.param.Title); });

TEST_F(TFormTest, SelectionIsWhatTheViewDraws) {
    TNifWriter writer(2);
    writer.Node({.Name = "Scene", .Children = {1}});
    writer.Node({.Name = "child"});
    writer.EndOfFile();
    EnterPath(WriteFile("select.nif", writer.Bytes()));
    QTreeWidgetItem* child = Form->tvwNIF->topLevelItem(0)->child(0);
    Form->tvwNIF->setCurrentItem(child);
    EXPECT_EQ(Form->SelectedObject(), Form->Model->Items(1));
    Form->tvwNIF->clearSelection();
    EXPECT_EQ(Form->SelectedObject(), nullptr);
}

TEST_F(TFormTest, DeepChainLoadsFillsPaintsAndGoesAgain) {
    // Just under the item limit, and far deeper than a call stack takes one frame per level.
    constexpr uint32_t Length = MaxTreeItems - 10;
    TNifWriter writer(2);
    for (uint32_t i = 0; i < Length; ++i)
        writer.Node({.Name = "nn", .Children = {i + 1}});
    writer.EndOfFile();
    ShowAndExpose();
    Form->Timer1->stop();
    EnterPath(WriteFile("chain.nif", writer.Bytes()));
    ASSERT_EQ(Errors, std::vector<std::string>{});
    int depth = 0;
    QTreeWidgetItem* deepest = Form->tvwNIF->topLevelItem(0);
    ASSERT_NE(deepest, nullptr);
    while (deepest->childCount() > 0) {
        deepest = deepest->child(0);
        ++depth;
    }
    EXPECT_EQ(depth, static_cast<int>(Length) - 1);
    Form->tvwNIF->setCurrentItem(Form->tvwNIF->topLevelItem(0));
    Form->glwView->Paint();
    // Selected without opening its parents: its tree ancestors are the whole chain.
    Form->tvwNIF->setAutoScroll(false);
    Form->tvwNIF->setCurrentItem(deepest);
    Form->glwView->Paint();
    // "*" opens everything below the current item; the view lays out open levels recursively.
    Form->tvwNIF->setCurrentItem(Form->tvwNIF->topLevelItem(0));
    QTest::keyClick(Form->tvwNIF, Qt::Key_Asterisk);
    EXPECT_TRUE(Form->tvwNIF->topLevelItem(0)->child(0)->child(0)->isExpanded());
    EXPECT_EQ(Errors, std::vector<std::string>{});
    // The next load takes the deep tree apart.
    EnterPath(WriteFile("single.nif", SingleNodeModel("single")));
    EXPECT_EQ(TreeLines(), std::vector<std::string>{"TNiNode\"single\" (0 props)"});
}

TEST_F(TFormTest, PreselectionLinkingBackToTheRootPaintsWhatTheTreeShows) {
    // The pre-selected node links back to the root many times, and the root also holds a chain
    // whose nodes each link twice to the next. The tree shows the back links as leaves; a paint
    // that opened the root again at each of them would walk 10,000 times 2^14 objects.
    TNifWriter writer(2);
    std::vector<uint32_t> backLinks(10000, 0);
    writer.Node({.Name = "Scene", .Children = {1, 3}});
    writer.Node({.Name = "collisionswitch", .Children = {2}});
    writer.Node({.Name = "visible", .Children = backLinks});
    constexpr uint32_t Doublings = 14;
    for (uint32_t i = 0; i < Doublings; ++i)
        writer.Node({.Name = "twice", .Children = {4 + i, 4 + i}});
    writer.Node({.Name = "end"});
    writer.EndOfFile();
    ShowAndExpose();
    Form->Timer1->stop();
    EnterPath(WriteFile("backlinks.nif", writer.Bytes()));
    ASSERT_EQ(Errors, std::vector<std::string>{});
    ASSERT_NE(Form->SelectedObject(), nullptr);
    Form->glwView->Paint();
    EXPECT_EQ(MemoText().find("Frame cut short"), std::string::npos);
    EXPECT_EQ(Errors, std::vector<std::string>{});
}

// The pre-selected node lists itself as a child, after its mesh: the item selected is the one
// that opens the node, not the back-link leaf, and the view shows the mesh.
TEST_F(TFormTest, PreselectedNodeListingItselfShowsItsMesh) {
    TNifWriter writer(2);
    writer.Node({.Name = "Scene", .Children = {1}});
    writer.Node({.Name = "collisionswitch", .Children = {2}});
    writer.Node({.Name = "visible", .Children = {3, 2}});
    writer.TriShape({.Name = "square", .Data = 4});
    WriteGreenSquareData(writer);
    writer.EndOfFile();
    ShowAndExpose();
    Form->Timer1->stop();
    EnterPath(WriteFile("itself.nif", writer.Bytes()));
    ASSERT_EQ(Errors, std::vector<std::string>{});
    const QList<QTreeWidgetItem*> selected = Form->tvwNIF->selectedItems();
    ASSERT_EQ(selected.size(), 1);
    QTreeWidgetItem* switchItem = Form->tvwNIF->topLevelItem(0)->child(0);
    EXPECT_EQ(selected[0], switchItem->child(0)) << "the item under the switch";
    EXPECT_EQ(selected[0]->childCount(), 2) << "the mesh and the back link";
    EXPECT_EQ(SelectedLabel(*Form->tvwNIF), "TNiNode\"visible\" (0 props)");

    Form->glwView->Paint();
    const QImage frame = Form->glwView->GrabFrame();
    ASSERT_FALSE(frame.isNull());
    // Below the centre, clear of the axes: the square, 2000 units ahead of the home camera.
    const QColor pixel = frame.pixelColor(frame.width() / 2 - 20, frame.height() / 2 + 20);
    EXPECT_LT(pixel.red(), 20) << pixel.name().toStdString();
    EXPECT_GT(pixel.green(), 235) << pixel.name().toStdString();
    EXPECT_LT(pixel.blue(), 20) << pixel.name().toStdString();
}
