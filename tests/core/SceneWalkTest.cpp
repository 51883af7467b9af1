// The one walk over the scene graph: order, the cycle rule, ancestors, and how it ends.
#include "SceneWalk.h"

#include "Exceptions.h"
#include "SceneTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A scene built in memory: named nodes and shapes whose child links point where a test says.
class TScene {
  public:
    TNiNode* Node(const std::string& name) { return Add<TNiNode>(name); }
    TNiTriShape* Shape(const std::string& name) { return Add<TNiTriShape>(name); }
    static void Link(TNiNode* parent, std::initializer_list<TNIFNode*> children) {
        for (TNIFNode* child : children) {
            parent->ChildIDs.push_back(0);
            parent->ChildList.push_back(child);
        }
    }

  private:
    template <class T> T* Add(const std::string& name) {
        auto object = std::make_unique<T>();
        object->Name = name;
        T* raw = object.get();
        Objects.push_back(std::move(object));
        return raw;
    }
    std::vector<std::unique_ptr<TNIFNode>> Objects;
};

std::string NameOf(const TNIFNode& object) {
    return static_cast<const TNiAVObject&>(object).Name;
}

// Writes "+name@depth" on enter ("!" when on the path) and "-name@depth" on leave, and answers
// Enter as told for the named objects.
class TTrace : public TSceneVisitor {
  public:
    TWalkStep Enter(const TNIFNode& object, int depth, bool onPath) override {
        const std::string name = NameOf(object);
        Events.push_back((onPath ? "!" : "+") + name + "@" + std::to_string(depth));
        if (name == ThrowAt)
            throw std::runtime_error("visitor failed at " + name);
        if (name == StopAt)
            return TWalkStep::Stop;
        if (name == SkipAt)
            return TWalkStep::SkipChildren;
        return TWalkStep::Descend;
    }
    void Leave(const TNIFNode& object, int depth) override {
        Events.push_back("-" + NameOf(object) + "@" + std::to_string(depth));
    }

    std::vector<std::string> Events;
    std::string StopAt = "-", SkipAt = "-", ThrowAt = "-"; // "-" names no object
};

using Events = std::vector<std::string>;

} // namespace

TEST(SceneWalk, EntersInChildOrderAndLeavesEveryObject) {
    TScene scene;
    TNiNode* root = scene.Node("root");
    TNiNode* a = scene.Node("a");
    TScene::Link(root, {a, nullptr, scene.Shape("s2")});
    TScene::Link(a, {scene.Shape("s1")});
    TTrace trace;
    WalkScene(root, trace);
    EXPECT_EQ(trace.Events,
              (Events{"+root@0", "+a@1", "+s1@2", "-s1@2", "-a@1", "+s2@1", "-s2@1", "-root@0"}));
}

TEST(SceneWalk, ObjectOnThePathIsVisitedButNotDescendedInto) {
    TScene scene;
    TNiNode* root = scene.Node("root");
    TNiNode* a = scene.Node("a");
    TNiNode* shared = scene.Node("shared");
    TScene::Link(root, {a, shared});
    TScene::Link(a, {root, shared}); // a link back to the root, and a subtree under two parents
    TScene::Link(shared, {scene.Shape("s")});
    TTrace trace;
    WalkScene(root, trace);
    EXPECT_EQ(trace.Events,
              (Events{"+root@0", "+a@1", "!root@2", "-root@2", "+shared@2", "+s@3", "-s@3",
                      "-shared@2", "-a@1", "+shared@1", "+s@2", "-s@2", "-shared@1", "-root@0"}));
}

TEST(SceneWalk, AncestorsCountAsOnThePath) {
    // The selection links back to the root many times: drawn on its own, each back link must stay
    // a leaf, as the tree shows it, instead of opening the whole model again.
    TScene scene;
    TNiNode* root = scene.Node("root");
    TNiNode* selected = scene.Node("sel");
    TScene::Link(root, {selected, scene.Shape("big")});
    TScene::Link(selected, {root, root});
    TTrace trace;
    const TNIFNode* ancestors[] = {root};
    WalkScene(selected, trace, ancestors);
    EXPECT_EQ(trace.Events,
              (Events{"+sel@0", "!root@1", "-root@1", "!root@1", "-root@1", "-sel@0"}));

    TTrace unbounded;
    WalkScene(selected, unbounded);
    // Without them the root is opened (six events) under each of the two back links.
    EXPECT_EQ(unbounded.Events.size(), 2u + 2 * 6);
}

TEST(SceneWalk, VisitorSteersTheWalk) {
    struct Case {
        const char* Name;
        std::string StopAt, SkipAt;
        Events Expected;
    };
    const Case cases[] = {
        {"SkipChildren", "-", "a", {"+root@0", "+a@1", "-a@1", "+b@1", "-b@1", "-root@0"}},
        {"StopLeavesWhatIsOpen", "s", "-", {"+root@0", "+a@1", "+s@2", "-s@2", "-a@1", "-root@0"}},
        {"StopAtStart", "root", "-", {"+root@0", "-root@0"}},
    };
    for (const Case& c : cases) {
        TScene scene;
        TNiNode* root = scene.Node("root");
        TNiNode* a = scene.Node("a");
        TScene::Link(root, {a, scene.Node("b")});
        TScene::Link(a, {scene.Shape("s")});
        TTrace trace;
        trace.StopAt = c.StopAt;
        trace.SkipAt = c.SkipAt;
        WalkScene(root, trace);
        EXPECT_EQ(trace.Events, c.Expected) << c.Name;
    }
}

TEST(SceneWalk, ErrorLeavesEveryEnteredObjectThenPropagates) {
    TScene scene;
    TNiNode* root = scene.Node("root");
    TNiNode* a = scene.Node("a");
    TScene::Link(root, {a});
    TScene::Link(a, {scene.Shape("bad")});
    TTrace trace;
    trace.ThrowAt = "bad";
    EXPECT_THROW(WalkScene(root, trace), std::runtime_error);
    EXPECT_EQ(trace.Events, (Events{"+root@0", "+a@1", "+bad@2", "-bad@2", "-a@1", "-root@0"}));

    // An accessor's error: a node whose links were never resolved.
    TNiNode unresolved;
    unresolved.ChildIDs = {1, 2};
    TTrace accessor;
    EXPECT_THROW(WalkScene(&unresolved, accessor), EListError);
    EXPECT_EQ(accessor.Events.size(), 2u);
}

TEST(SceneWalk, DeepChainNeedsNoCallStack) {
    // Far deeper than any call stack would take one frame per level.
    constexpr int Depth = 1'000'000;
    std::vector<std::unique_ptr<TNiNode>> chain;
    for (int i = 0; i < Depth; ++i) {
        chain.push_back(std::make_unique<TNiNode>());
        if (i > 0)
            TScene::Link(chain[i - 1].get(), {chain[i].get()});
    }
    struct TDeepest : TSceneVisitor {
        TWalkStep Enter(const TNIFNode&, int depth, bool) override {
            Deepest = std::max(Deepest, depth);
            ++Entered;
            return TWalkStep::Descend;
        }
        void Leave(const TNIFNode&, int) override { ++Left; }
        int Deepest = 0, Entered = 0, Left = 0;
    } deepest;
    WalkScene(chain.front().get(), deepest);
    EXPECT_EQ(deepest.Deepest, Depth - 1);
    EXPECT_EQ(deepest.Entered, Depth);
    EXPECT_EQ(deepest.Left, Depth);
}

TEST(SceneWalk, MatchesAPlainRecursiveWalkOnRandomGraphs) {
    // The recursive form of the rule, with the path kept as a list: slow, but plainly right.
    struct TReference {
        std::vector<std::string> Events;
        std::vector<const TNIFNode*> Path;
        size_t Limit;
        size_t Entered = 0;
        bool Walk(const TNIFNode& object, int depth) {
            const bool onPath = std::find(Path.begin(), Path.end(), &object) != Path.end();
            Events.push_back((onPath ? "!" : "+") + NameOf(object) + "@" + std::to_string(depth));
            bool going = ++Entered <= Limit;
            if (going && !onPath)
                if (const auto* node = dynamic_cast<const TNiNode*>(&object)) {
                    Path.push_back(&object);
                    for (int32_t i = 0; going && i < node->ChildCount(); ++i)
                        if (node->Children(i) != nullptr)
                            going = Walk(*node->Children(i), depth + 1);
                    Path.pop_back();
                }
            Events.push_back("-" + NameOf(object) + "@" + std::to_string(depth));
            return going;
        }
    };
    // Both stop at the same enter in graphs that repeat a lot, and leave what they opened.
    struct TLimited : TTrace {
        size_t Limit;
        size_t Entered = 0;
        TWalkStep Enter(const TNIFNode& object, int depth, bool onPath) override {
            const TWalkStep step = TTrace::Enter(object, depth, onPath);
            return ++Entered > Limit ? TWalkStep::Stop : step;
        }
    };
    int stopped = 0;
    std::mt19937 random(7);
    for (int graph = 0; graph < 200; ++graph) {
        TScene scene;
        std::vector<TNiNode*> nodes;
        const int count = 2 + static_cast<int>(random() % 12);
        for (int i = 0; i < count; ++i)
            nodes.push_back(scene.Node("n" + std::to_string(i)));
        for (TNiNode* node : nodes)
            for (int links = static_cast<int>(random() % 5); links > 0; --links)
                TScene::Link(node, {random() % 8 == 0 ? nullptr : nodes[random() % count]});
        TReference reference{{}, {}, 300};
        stopped += !reference.Walk(*nodes[0], 0);
        TLimited walk;
        walk.Limit = 300;
        WalkScene(nodes[0], walk);
        ASSERT_EQ(walk.Events, reference.Events) << "graph " << graph;
    }
    EXPECT_GT(stopped, 0) << "no graph reached the limit: the stop went untested";
}

// A walk in parts (a frame drawn between turns of the event loop) visits exactly what the whole
// walk does, in the same order, whichever steps it pauses after; an error ends it as it ends the
// whole walk; and a walk given up unfinished calls the visitor no more.
TEST(SceneWalk, WalkInPartsMatchesTheWholeWalk) {
    TScene scene;
    TNiNode* root = scene.Node("root");
    TNiNode* a = scene.Node("a");
    TNiNode* shared = scene.Node("shared");
    TScene::Link(root, {a, nullptr, shared, scene.Shape("s3")});
    TScene::Link(a, {root, shared, scene.Shape("s1")});
    TScene::Link(shared, {scene.Shape("s2")});
    const TNIFNode* ancestors[] = {scene.Node("above")};
    TTrace whole;
    WalkScene(root, whole, ancestors);
    for (const int every : {1, 2, 3, 7}) {
        TTrace parts;
        TSceneWalker walker(root, parts, ancestors);
        int steps = 0, calls = 0;
        while (++calls < 100 && !walker.Walk([&] { return ++steps % every == 0; })) {
        }
        EXPECT_EQ(parts.Events, whole.Events) << "pausing after every " << every << " steps";
        EXPECT_GT(calls, every == 1 ? 10 : 1);
        EXPECT_TRUE(walker.Walk(nullptr)) << "a finished walk stays finished";
        EXPECT_EQ(parts.Events, whole.Events);
    }

    TTrace failing;
    failing.ThrowAt = "s2";
    TSceneWalker broken(root, failing);
    EXPECT_FALSE(broken.Walk([] { return true; }));
    EXPECT_THROW(while (!broken.Walk([] { return true; })){}, std::runtime_error);
    EXPECT_EQ(failing.Events.back(), "-root@0") << "every entered object left";
    const size_t events = failing.Events.size();
    EXPECT_TRUE(broken.Walk(nullptr)) << "the error ended the walk";
    EXPECT_EQ(failing.Events.size(), events);

    TTrace dropped;
    {
        TSceneWalker unfinished(root, dropped);
        EXPECT_FALSE(unfinished.Walk([] { return true; }));
    }
    EXPECT_EQ(dropped.Events, (Events{"+root@0", "+a@1"})) << "nothing left when given up";
}
