// The scene tree's labels and fill order, and the switch rule of the load command.
#include "SceneTree.h"

#include "Exceptions.h"
#include "NifWriter.h"
#include "Stream.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Copies the writer's bytes into a memory stream and rewinds it to position 0 before
// LoadFromStream, so the load reads from the first byte rather than from where the write left off.
std::unique_ptr<TNIFFile> LoadModel(const TNifWriter& w) {
    TMemoryStream stream;
    stream.WriteBuffer(w.Bytes().data(), static_cast<int64_t>(w.Size()));
    stream.SetPosition(0);
    auto model = std::make_unique<TNIFFile>();
    model->LoadFromStream(stream);
    return model;
}

// Scene > p1 > shared > leaf and Scene > p2 > shared > leaf: one object under two parents.
std::unique_ptr<TNIFFile> SharedChildModel() {
    // Objects are numbered in write order, Scene 0, p1 1, p2 2, shared 3, leaf 4, and the Children
    // lists refer to those numbers; both p1 and p2 list object 3.
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Children = {1, 2}});
    w.Node({.Name = "p1", .Children = {3}});
    w.Node({.Name = "p2", .Children = {3}});
    w.Node({.Name = "shared", .Children = {4}});
    w.Node({.Name = "leaf"});
    return LoadModel(w);
}

// One line per item: two blanks per depth, "* " when selected, the label.
std::vector<std::string> Render(const std::vector<TTreeItem>& items) {
    std::vector<std::string> lines;
    for (const TTreeItem& item : items)
        lines.push_back(std::string(2 * item.Depth, ' ') + (item.Selected ? "* " : "") +
                        item.Label);
    return lines;
}

using Lines = std::vector<std::string>;

// Returns the what() text of a std::exception that f throws, or an empty string when f returns
// normally; an exception of another type is not caught here.
std::string MessageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

} // namespace

TEST(SceneTreeRender, HelperIndentsAndMarks) {
    TNiNode node;
    // Depth 2 gives four blanks, and the selected item adds "* " before the label: "    * b".
    EXPECT_EQ(Render({{&node, 0, false, "a"}, {&node, 2, true, "b"}}), (Lines{"a", "    * b"}));
}

// ---- Labels

TEST(TreeLabel, ByClass) {
    // Objects 0 to 6 in write order. The labels show the rule: the class name, then the quoted
    // Name for named objects, then " (N props)" for the nodes and the shape. N counts property
    // links with repeats, so twelve links to object 1 read "12 props"; the data block and the
    // image carry neither.
    TNifWriter w(2);
    w.Node({.Name = "house", .Properties = {1}, .Children = {2, 3, 4, 5, 6}});
    w.MaterialProperty({.Name = "wood"});
    w.TriShape({.Name = "", .Data = 3});
    w.TriShapeData({});
    w.Image({.FileName = "a.dds", .SourceTexture = true});
    w.LODNode({.Name = "lod", .Properties = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}});
    // A name with an embedded NUL byte and a double quote; the expected label keeps the four bytes
    // as they are between the quotes, 20 + 1 + 4 + 1 = 26 bytes.
    w.TexturingProperty({.Name = std::string("t\0x\"", 4)});
    auto model = LoadModel(w);
    ASSERT_EQ(model->Count(), 7);
    EXPECT_EQ(TreeLabel(*model->Items(0)), "TNiNode\"house\" (1 props)");
    EXPECT_EQ(TreeLabel(*model->Items(1)), "TNiMaterialProperty\"wood\"");
    EXPECT_EQ(TreeLabel(*model->Items(2)), "TNiTriShape\"\" (0 props)");
    EXPECT_EQ(TreeLabel(*model->Items(3)), "TNiTriShapeData");
    EXPECT_EQ(TreeLabel(*model->Items(4)), "TNiImage");
    EXPECT_EQ(TreeLabel(*model->Items(5)), "TNiLODNode\"lod\" (12 props)");
    EXPECT_EQ(TreeLabel(*model->Items(6)), std::string("TNiTexturingProperty\"t\0x\"\"", 26));
}

// TreeLabel works on an object built in memory too; a switch node with no properties reads "0
// props".
TEST(TreeLabel, SwitchNodeMadeDirectly) {
    TNiSwitchNode node;
    node.Name = "sw";
    EXPECT_EQ(TreeLabel(node), "TNiSwitchNode\"sw\" (0 props)");
}

// ---- The switch rule

struct TSwitchCase {
    const char* Name;
    void (*Write)(TNifWriter& w);
    const char* Expected; // the name of the chosen object, or nullptr for none
};

// Printed in ctest's output when a case fails.
inline void PrintTo(const TSwitchCase& c, std::ostream* os) {
    *os << c.Name;
}

class SwitchRule : public testing::TestWithParam<TSwitchCase> {};

TEST_P(SwitchRule, ChoosesThePreselection) {
    const TSwitchCase& c = GetParam();
    TNifWriter w(2);
    c.Write(w);
    auto model = LoadModel(w);
    // The chosen object is either null or compared by Name, which needs the TNiAVObject cast;
    // ASSERT_NE ends the case before a null pointer is dereferenced.
    TNIFNode* chosen = ChoosePreselection(*model);
    if (c.Expected == nullptr) {
        EXPECT_EQ(chosen, nullptr);
    } else {
        auto* named = dynamic_cast<TNiAVObject*>(chosen);
        ASSERT_NE(named, nullptr);
        EXPECT_EQ(named->Name, c.Expected);
    }
}

// Together the cases show the rule. Among the root's direct children, the first node named
// collisionswitch in any letter case is the switch, and under it a child named visible wins over
// exterior, even when exterior comes first. A dungeonswitch is tried only when no root child is
// named collisionswitch, and it accepts only visible. The last argument names each instance after
// its Name.
INSTANTIATE_TEST_SUITE_P(
    Cases, SwitchRule,
    testing::Values(
        TSwitchCase{"CollisionVisible",
                    [](TNifWriter& w) {
                        w.Node({.Name = "Scene", .Children = {1}});
                        w.Node({.Name = "CollisionSwitch", .Children = {2, 3}});
                        w.Node({.Name = "exterior"});
                        w.Node({.Name = "Visible"});
                    },
                    "Visible"},
        TSwitchCase{"CollisionExterior",
                    [](TNifWriter& w) {
                        w.SwitchHead();
                        // The upper-case name is still taken, so the match ignores letter case.
                        w.Node({.Name = "EXTERIOR"});
                    },
                    "EXTERIOR"},
        TSwitchCase{"CollisionWithNeither",
                    [](TNifWriter& w) {
                        w.Node({.Name = "Scene", .Children = {1, 3}});
                        w.Node({.Name = "collisionswitch", .Children = {2}});
                        w.Node({.Name = "other"});
                        w.Node({.Name = "dungeonswitch", .Children = {4}});
                        w.Node({.Name = "visible"});
                    },
                    nullptr}, // no fallback to dungeonswitch once collisionswitch is found
        TSwitchCase{"DungeonVisible",
                    [](TNifWriter& w) {
                        w.Node({.Name = "Scene", .Children = {1}});
                        w.Node({.Name = "DungeonSwitch", .Children = {2, 3}});
                        w.Node({.Name = "exterior"});
                        w.TriShape({.Name = "visible"});
                    },
                    "visible"},
        TSwitchCase{"DungeonHasNoExteriorFallback",
                    [](TNifWriter& w) {
                        w.Node({.Name = "Scene", .Children = {1}});
                        w.Node({.Name = "dungeonswitch", .Children = {2}});
                        w.Node({.Name = "exterior"});
                    },
                    nullptr},
        TSwitchCase{"CollisionSwitchThatIsNoNode",
                    [](TNifWriter& w) {
                        w.Node({.Name = "Scene", .Children = {1, 2}});
                        // A shape named collisionswitch is no switch, yet its name alone keeps the
                        // dungeonswitch, which holds a visible node, from being tried.
                        w.TriShape({.Name = "collisionswitch"});
                        w.Node({.Name = "dungeonswitch", .Children = {3}});
                        w.Node({.Name = "visible"});
                    },
                    nullptr},
        TSwitchCase{"DungeonSwitchThatIsNoNode",
                    [](TNifWriter& w) {
                        w.Node({.Name = "Scene", .Children = {1}});
                        w.MaterialProperty({.Name = "dungeonswitch"});
                    },
                    nullptr},
        TSwitchCase{"GrandchildSwitchIsNotFound",
                    [](TNifWriter& w) {
                        w.Node({.Name = "Scene", .Children = {1}});
                        w.Node({.Name = "group", .Children = {2}});
                        w.Node({.Name = "collisionswitch", .Children = {3}});
                        w.Node({.Name = "visible"});
                    },
                    nullptr},
        TSwitchCase{"FirstOfTwoSwitches",
                    [](TNifWriter& w) {
                        // The 0xFFFFFFFF link is absent and skipped; of the two collisionswitch
                        // nodes the first decides, so its exterior wins over the second's visible.
                        w.Node({.Name = "Scene", .Children = {0xFFFFFFFF, 1, 2}});
                        w.Node({.Name = "collisionswitch", .Children = {3}});
                        w.Node({.Name = "collisionswitch", .Children = {4}});
                        w.Node({.Name = "exterior"});
                        w.Node({.Name = "visible"});
                    },
                    "exterior"},
        TSwitchCase{"LODNodeSwitch",
                    [](TNifWriter& w) {
                        w.Node({.Name = "Scene", .Children = {1}});
                        w.LODNode({.Name = "collisionswitch", .Children = {2}});
                        w.Node({.Name = "visible"});
                    },
                    "visible"},
        TSwitchCase{"NoRoot", [](TNifWriter& w) { w.Unknown("NiCamera", "abc"); }, nullptr},
        TSwitchCase{"EmptyModel", [](TNifWriter&) {}, nullptr}),
    [](const testing::TestParamInfo<TSwitchCase>& info) { return info.param.Name; });

// Object 0 is data, not a node, so both calls raise EInvalidCast, whereas an unrecognised object
// at index 0 (the NoRoot case) just yields no root.
TEST(SwitchRule, RootThatIsNoNodeRaises) {
    TNifWriter w(2);
    w.TriShapeData({});
    auto model = LoadModel(w);
    EXPECT_THROW(ChoosePreselection(*model), EInvalidCast);
    EXPECT_THROW(BuildTreeItems(*model, nullptr), EInvalidCast);
}

// ---- Fill order

TEST(BuildTreeItems, DepthFirstInChildOrder) {
    // Scene links mat as a property and a1 links object 6 as data, yet both appear only where bb
    // lists them as children: items follow child links alone, depth first, each parent before its
    // children.
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Properties = {5}, .Children = {1, 4}});
    w.Node({.Name = "aa", .Children = {2, 3}});
    w.TriShape({.Name = "a1", .Data = 6});
    w.Node({.Name = "a2"});
    w.Node({.Name = "bb", .Children = {5, 6}});
    w.MaterialProperty({.Name = "mat"});
    w.TriShapeData({});
    auto model = LoadModel(w);
    const auto items = BuildTreeItems(*model, nullptr);
    EXPECT_EQ(Render(items), (Lines{"TNiNode\"Scene\" (1 props)", "  TNiNode\"aa\" (0 props)",
                                    "    TNiTriShape\"a1\" (0 props)",
                                    "    TNiNode\"a2\" (0 props)", "  TNiNode\"bb\" (0 props)",
                                    "    TNiMaterialProperty\"mat\"", "    TNiTriShapeData"}));
    // Each item keeps its object's address: the first is the root and the third is a1, object 2.
    EXPECT_EQ(items[0].Object, model->Root());
    EXPECT_EQ(items[2].Object, model->Items(2));
}

TEST(BuildTreeItems, NoItemForAnAbsentChild) {
    TNifWriter w(2);
    // 0xFFFFFFFF and 99, past the three objects, name no object and give no item and no error.
    w.Node({.Name = "Scene", .Children = {0xFFFFFFFF, 1, 99, 2}});
    w.Node({.Name = "x1"});
    w.Node({.Name = "x2"});
    auto model = LoadModel(w);
    EXPECT_EQ(Render(BuildTreeItems(*model, nullptr)),
              (Lines{"TNiNode\"Scene\" (0 props)", "  TNiNode\"x1\" (0 props)",
                     "  TNiNode\"x2\" (0 props)"}));
}

// A node at index 1 does not become the root when object 0 is of an unknown class, and a default
// TNIFFile has no objects; both give an empty list.
TEST(BuildTreeItems, NoRootGivesNoItems) {
    TNifWriter w(2);
    w.Unknown("NiCamera", "abc");
    w.Node({.Name = "Scene"});
    auto model = LoadModel(w);
    EXPECT_TRUE(BuildTreeItems(*model, nullptr).empty());
    TNIFFile empty;
    EXPECT_TRUE(BuildTreeItems(empty, nullptr).empty());
}

// Object 3 is reached through p1 and p2, and each path gets the whole subtree; with object 3
// preselected, only its later item, under p2, is marked.
TEST(BuildTreeItems, SharedChildGetsAnItemUnderEachParentAndOnlyTheLastIsSelected) {
    auto model = SharedChildModel();
    EXPECT_EQ(Render(BuildTreeItems(*model, model->Items(3))),
              (Lines{"TNiNode\"Scene\" (0 props)", "  TNiNode\"p1\" (0 props)",
                     "    TNiNode\"shared\" (0 props)", "      TNiNode\"leaf\" (0 props)",
                     "  TNiNode\"p2\" (0 props)", "    * TNiNode\"shared\" (0 props)",
                     "      TNiNode\"leaf\" (0 props)"}));
}

TEST(BuildTreeItems, PreselectionDeepDown) {
    TNifWriter w(2);
    w.SwitchHead();
    w.Node({.Name = "visible", .Children = {3}});
    w.Node({.Name = "deep"});
    auto model = LoadModel(w);
    // There are four items, one per depth from 0 to 3; the preselected object 3, deep, is the last
    // item and the only selected one.
    const auto items = BuildTreeItems(*model, model->Items(3));
    ASSERT_EQ(items.size(), 4u);
    EXPECT_TRUE(items[3].Selected);
    EXPECT_EQ(items[3].Depth, 3);
    EXPECT_FALSE(items[0].Selected || items[1].Selected || items[2].Selected);
}

TEST(BuildTreeItems, PreselectedObjectWithoutItemSelectsNothing) {
    TNifWriter w(2);
    // orphan, object 1, is linked from nowhere, so it has no item and no item is marked.
    w.Node({.Name = "Scene"});
    w.Node({.Name = "orphan"});
    auto model = LoadModel(w);
    for (const TTreeItem& item : BuildTreeItems(*model, model->Items(1)))
        EXPECT_FALSE(item.Selected);
}

TEST(BuildTreeItems, CyclesStopAtTheRepeatedObject) {
    TNifWriter w(2);
    // Scene lists itself, and bb lists aa and Scene, its own ancestors. Each such back link
    // becomes a leaf with no children, while cc, not on the path, is opened. aa is marked at its
    // opened item, not at its later leaf under bb.
    w.Node({.Name = "Scene", .Children = {0, 1}});
    w.Node({.Name = "aa", .Children = {2}});
    w.Node({.Name = "bb", .Children = {1, 0, 3}});
    w.Node({.Name = "cc"});
    auto model = LoadModel(w);
    EXPECT_EQ(Render(BuildTreeItems(*model, model->Items(1))),
              (Lines{"TNiNode\"Scene\" (0 props)", "  TNiNode\"Scene\" (0 props)",
                     "  * TNiNode\"aa\" (0 props)", "    TNiNode\"bb\" (0 props)",
                     "      TNiNode\"aa\" (0 props)", "      TNiNode\"Scene\" (0 props)",
                     "      TNiNode\"cc\" (0 props)"}));
}

// A back-link leaf shows nothing of what lies below its object: the pre-selection takes the
// last item of the object that opens it. (An object with a leaf always has such an item too:
// the leaf's own ancestor.)
TEST(BuildTreeItems, PreselectionPassesOverBackLinkLeaves) {
    const struct {
        const char* Name;
        std::function<void(TNifWriter&)> Write;
        int Preselected; // the object's index
        Lines Expected;
    } cases[] = {
        {"ListsItselfAsAChild",
         [](TNifWriter& w) {
             w.Node({.Name = "Scene", .Children = {1}});
             w.Node({.Name = "visible", .Children = {2, 1}});
             w.TriShape({.Name = "mesh"});
         },
         1,
         {"TNiNode\"Scene\" (0 props)", "  * TNiNode\"visible\" (0 props)",
          "    TNiTriShape\"mesh\" (0 props)", "    TNiNode\"visible\" (0 props)"}},
        {"LaterOpenItemWins",
         [](TNifWriter& w) {
             w.Node({.Name = "Scene", .Children = {1, 2}});
             // visible lists itself, so under Scene and under again it opens once and repeats as a
             // leaf; the second opened item takes the mark.
             w.Node({.Name = "visible", .Children = {1}});
             w.Node({.Name = "again", .Children = {1}});
         },
         1,
         {"TNiNode\"Scene\" (0 props)", "  TNiNode\"visible\" (0 props)",
          "    TNiNode\"visible\" (0 props)", "  TNiNode\"again\" (0 props)",
          "    * TNiNode\"visible\" (0 props)", "      TNiNode\"visible\" (0 props)"}},
        {"RootListsItself",
         [](TNifWriter& w) {
             // The root lists itself twice; both links become leaves, and the root's own item
             // keeps the mark.
             w.Node({.Name = "Scene", .Children = {0, 0}});
         },
         0,
         {"* TNiNode\"Scene\" (0 props)", "  TNiNode\"Scene\" (0 props)",
          "  TNiNode\"Scene\" (0 props)"}},
    };
    for (const auto& c : cases) {
        TNifWriter w(2);
        c.Write(w);
        auto model = LoadModel(w);
        EXPECT_EQ(Render(BuildTreeItems(*model, model->Items(c.Preselected))), c.Expected)
            << c.Name;
    }
}

// A chain of nodes, each the only child of the one before.
std::unique_ptr<TNIFFile> Chain(int length) {
    // Node i links to i + 1, so the last node links to index length, which names no object: the
    // chain gives exactly length items, one per depth.
    TNifWriter w(2);
    for (int i = 0; i < length; ++i)
        w.Node({.Name = "nn", .Children = {static_cast<uint32_t>(i + 1)}});
    return LoadModel(w);
}

TEST(BuildTreeItems, DeepChainDoesNotExhaustTheStack) {
    // A chain exactly at the item limit fills without error, its last item at depth MaxTreeItems -
    // 1, so the fill does not take one call frame per level.
    auto model = Chain(MaxTreeItems);
    const auto items = BuildTreeItems(*model, nullptr);
    ASSERT_EQ(items.size(), static_cast<size_t>(MaxTreeItems));
    EXPECT_EQ(items.back().Depth, MaxTreeItems - 1);
}

TEST(BuildTreeItems, PrintedIndentationCountsIntoTheLabelBudget) {
    // Printed two blanks a level, a chain just under the item limit is 2.5 GB of indentation.
    auto model = Chain(MaxTreeItems - 10);
    // The third argument counts indentation into the label budget. At 0 the long chain fills; at 2
    // the same chain passes MaxTreeLabelBytes and raises, while a 100-node chain at 2 stays under
    // it.
    EXPECT_EQ(BuildTreeItems(*model, nullptr, 0).size(), static_cast<size_t>(MaxTreeItems - 10));
    EXPECT_EQ(MessageOf([&] { BuildTreeItems(*model, nullptr, 2); }),
              "Scene graph too large: more than " + std::to_string(MaxTreeLabelBytes) +
                  " bytes of tree labels");
    // A shallow tree prints in full.
    auto shallow = Chain(100);
    EXPECT_EQ(BuildTreeItems(*shallow, nullptr, 2).size(), 100u);
}

TEST(BuildTreeItems, FillStopsPastTheItemLimit) {
    // One node past MaxTreeItems raises, with the item limit in the message.
    auto chain = Chain(MaxTreeItems + 1);
    EXPECT_EQ(MessageOf([&] { BuildTreeItems(*chain, nullptr); }),
              "Scene graph too large: more than " + std::to_string(MaxTreeItems) + " tree items");
    // Each node links twice to the next: 2^n items from a file of n nodes.
    TNifWriter w(2);
    // Nodes 0 to 39 each list the next twice, and node 39's links name no object. The paths double
    // at each level, so the fill must stop at the item limit rather than list them all; only the
    // base Exception type is checked.
    for (uint32_t i = 0; i < 40; ++i)
        w.Node({.Name = "nn", .Children = {i + 1, i + 1}});
    auto doubling = LoadModel(w);
    EXPECT_THROW(BuildTreeItems(*doubling, nullptr), Exception);
}

TEST(BuildTreeItems, UnresolvedChildrenRaiseTheListIndexError) {
    TNIFFile model;
    auto root = std::make_unique<TNiNode>();
    root->ChildIDs = {1}; // as after a failed load: counted, not resolved
    model.Objects.push_back(std::move(root));
    // A child that is counted but never resolved raises EListError, unlike an absent link in a
    // loaded file, which is skipped.
    EXPECT_THROW(BuildTreeItems(model, nullptr), EListError);
}

namespace {

// Maps object indices to the model's object pointers, keeping the given order, for comparison with
// ancestor lists.
std::vector<const TNIFNode*> Objects(const TNIFFile& model, std::initializer_list<int> ids) {
    std::vector<const TNIFNode*> objects;
    for (const int id : ids)
        objects.push_back(model.Items(id));
    return objects;
}

} // namespace

// Scene > p1 > shared > leaf and Scene > p2 > shared > leaf: the ancestors depend on which of the
// shared object's items is meant, and only the items' depths tell them apart.
TEST(TreeAncestors, FollowTheItemsDepths) {
    auto model = SharedChildModel();
    const std::vector<TTreeItem> items = BuildTreeItems(*model, nullptr);
    ASSERT_EQ(items.size(), 7u); // Scene, p1, shared, leaf, p2, shared, leaf
    // Item 3 is leaf under p1, so its ancestors are Scene, p1 and shared, objects 0, 1 and 3, root
    // first. Item 6 is the same leaf under p2, giving objects 0, 2 and 3.
    EXPECT_EQ(TreeAncestors(items, 3), Objects(*model, {0, 1, 3}));
    EXPECT_EQ(TreeAncestors(items, 6), Objects(*model, {0, 2, 3}));
    EXPECT_EQ(TreeAncestors(items, 4), Objects(*model, {0}));
    // The root item has no ancestors, and an index past the items gives an empty list rather than
    // an error.
    EXPECT_TRUE(TreeAncestors(items, 0).empty());
    EXPECT_TRUE(TreeAncestors(items, 99).empty());
}

// What the viewer, nifthumb and nif2gltf show after a load: the pre-selected item with its path,
// else the root; nothing without items.
TEST(ViewAfterLoad, PreselectedItemElseTheRoot) {
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Children = {1, 3}});
    w.Node({.Name = "collisionswitch", .Children = {2}});
    w.Node({.Name = "visible"});
    w.Node({.Name = "other"});
    auto model = LoadModel(w);

    // Only collisionswitch, with its single child visible, is found, so the preselection is
    // visible, object 2, at item 2 after Scene and the switch; its view lists both as ancestors.
    const std::vector<TTreeItem> preselected = BuildTreeItems(*model, ChoosePreselection(*model));
    EXPECT_EQ(ItemShownAfterLoad(preselected), 2u);
    const TTreeView view = ViewAfterLoad(preselected);
    EXPECT_EQ(view.Object, model->Items(2));
    EXPECT_EQ(view.Ancestors, Objects(*model, {0, 1}));

    const std::vector<TTreeItem> none = BuildTreeItems(*model, nullptr);
    // With no preselection, the view falls back to item 0, the root, with no ancestors.
    EXPECT_EQ(ItemShownAfterLoad(none), 0u);
    const TTreeView root = ViewAfterLoad(none);
    EXPECT_EQ(root.Object, model->Items(0));
    EXPECT_TRUE(root.Ancestors.empty());

    // An empty item list has nothing to show: nullopt, and a null object.
    EXPECT_EQ(ItemShownAfterLoad({}), std::nullopt);
    EXPECT_EQ(ViewAfterLoad({}).Object, nullptr);
}
