// The inspector window on a model read from files the test wrote: the fields of a node, of a
// shape and its data, of a texturing property and its image with what the lookup found, and how
// it follows a new selection or model.
#include "InspectorWindow.h"

#include "DdsWriter.h"
#include "LoadPipeline.h"
#include "NifWriter.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Fixture that writes a model into a temporary folder, loads it and reports its textures, so each
// test can build a TInspectorWindow on Model and Textures. Blocks, in writing order: 0 the node, 1
// a texturing property naming image 2, 2 and 3 images, 4 a shape using data 5, 6 a property naming
// image 3, 7 a shape using property 6.
class InspectorTest : public testing::Test {
  protected:
    void SetUp() override {
        // Every file below goes into this folder, so a folder that failed to open stops the test
        // here.
        ASSERT_TRUE(Folder.isValid());
        TNifWriter w(2);
        // Flags 0x10 sets only bit 4, so the node test expects FlagBit4 true and FlagBit5 false;
        // property 9 matches no block and shows as "finds nothing".
        w.Node({.Name = "Scene",
                .Flags = 0x10,
                .Translation = {1, 2, 3},
                .Rotation = {0, 1, 0, -1, 0, 0, 0, 0, 1},
                .Scale = 0.5f,
                .Properties = {1, 9},
                .Children = {4}});
        w.TexturingProperty({.Name = "tex", .Slots = {TNifTextureSlot{.ImageID = 2}}});
        w.Image({.FileName = "Wall.tga"});
        w.Image({.FileName = "missing.dds"});
        w.TriShape({.Name = "mesh", .Data = 5});
        w.TriShapeData({.Vertices = {{-1, 0, 2}, {4, -5, 6}, {0, 7, -8.5f}},
                        .Normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}},
                        .Indices = {0, 1, 2}});
        w.TexturingProperty({.Name = "holey", .Slots = {TNifTextureSlot{.ImageID = 3}}}); // 6
        w.TriShape({.Name = "unfound", .Properties = {6}, .Data = 5});                    // 7
        const std::string folder = Folder.path().toStdString() + "/";
        // Only wall.dds is written, in lower case and with another extension than the image's
        // "Wall.tga"; the tests expect the lookup to find it anyway, and to find nothing for
        // "missing.dds".
        WriteBytesToFile(folder + "wall.dds", BuildSolidDds({}, {}));
        const std::string path = folder + "model.nif";
        WriteBytesToFile(path, std::vector<uint8_t>(w.Bytes().begin(), w.Bytes().end()));
        // The textures are reported against the folder the load chose, and the window shows these
        // results as each image's "File found" and "Texture" rows.
        const TLoadResult result = LoadModelFile({TModelPath::Named(path)}, Model, {});
        Textures = ReportTextures(*Model, result.TextureFolder);
    }

    // The value shown in the row reached through the named rows; fails the test when missing.
    std::string Value(const TInspectorWindow& window, const std::vector<std::string>& path) {
        // A null row stands for the tree's top level, so the first name is matched among the
        // top-level items and each later name among the children of the row before.
        QTreeWidgetItem* row = nullptr;
        for (const std::string& name : path) {
            const int count = row ? row->childCount() : window.tvwFields->topLevelItemCount();
            QTreeWidgetItem* next = nullptr;
            // The search stops at the first match, so of two rows with the same label the upper
            // one is taken.
            for (int i = 0; i < count && next == nullptr; ++i) {
                QTreeWidgetItem* item = row ? row->child(i) : window.tvwFields->topLevelItem(i);
                if (item->text(0).toStdString() == name)
                    next = item;
            }
            // The failure does not stop the test; returning "" also makes the caller's comparison
            // fail.
            if (next == nullptr) {
                ADD_FAILURE() << "no row " << name;
                return "";
            }
            row = next;
        }
        return row ? row->text(1).toStdString() : "";
    }

    QTemporaryDir Folder;
    std::unique_ptr<TNIFFile> Model;
    std::vector<TTextureResult> Textures;
};

} // namespace

TEST_F(InspectorTest, NodeWithItsTransformAndItsPropertiesFields) {
    // Links show as "ID (block N, class)", and the linked block's own fields hang under the link
    // row, which is how the paths below reach the slot's image.
    TInspectorWindow window(Model.get(), Textures, Model->Items(0));
    EXPECT_EQ(window.lblObject->text().toStdString(), "Block 0: NiNode (TNiNode)");
    EXPECT_EQ(Value(window, {"Class"}), "TNiNode");
    EXPECT_EQ(Value(window, {"ID"}), "0");
    EXPECT_EQ(Value(window, {"Name"}), "\"Scene\"");
    EXPECT_EQ(Value(window, {"FlagBit4"}), "true");
    EXPECT_EQ(Value(window, {"FlagBit5"}), "false");
    EXPECT_EQ(Value(window, {"Translation"}), "(1, 2, 3)");
    EXPECT_EQ(Value(window, {"Rotation", "[0]"}), "(0, 1, 0)");
    EXPECT_EQ(Value(window, {"Rotation", "[1]"}), "(-1, 0, 0)");
    EXPECT_EQ(Value(window, {"Scale"}), "0.5");
    EXPECT_EQ(Value(window, {"PropertyIDs"}), "2 links");
    EXPECT_EQ(Value(window, {"PropertyIDs", "[0]"}), "1 (block 1, TNiTexturingProperty)");
    EXPECT_EQ(Value(window, {"PropertyIDs", "[1]"}), "9 (finds nothing)");
    // The property's own fields, its slot and the slot's image with what the lookup found.
    EXPECT_EQ(Value(window, {"PropertyIDs", "[0]", "Name"}), "\"tex\"");
    EXPECT_EQ(Value(window, {"PropertyIDs", "[0]", "TextureCount"}), "1");
    const std::vector<std::string> slot = {"PropertyIDs", "[0]", "Textures", "[0]"};
    // The prefix is taken by value, so each call appends to a copy and slot stays unchanged for
    // the next call.
    auto at = [&](std::vector<std::string> path, const std::vector<std::string>& tail) {
        path.insert(path.end(), tail.begin(), tail.end());
        return path;
    };
    EXPECT_EQ(Value(window, at(slot, {"ImageID"})), "2 (block 2, TNiImage)");
    EXPECT_EQ(Value(window, at(slot, {"ImageID", "FileName"})), "\"Wall.tga\"");
    EXPECT_EQ(Value(window, at(slot, {"ImageID", "File found"})),
              Folder.path().toStdString() + "/wall.dds");
    EXPECT_EQ(Value(window, at(slot, {"ImageID", "Texture"})), "DXT1, 4 x 4, 8 bytes");
    EXPECT_EQ(Value(window, {"ChildIDs", "[0]"}), "4 (block 4, TNiTriShape)");
    EXPECT_FALSE(window.isModal());
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::Window));
}

TEST_F(InspectorTest, ShapeWithItsDataAndAnImageOnItsOwn) {
    // Bounds per axis over the three vertices: x of -1, 4, 0 gives -1 to 4; y of 0, -5, 7 gives -5
    // to 7; z of 2, 6, -8.5 gives -8.5 to 6.
    TInspectorWindow window(Model.get(), Textures, Model->Items(4));
    EXPECT_EQ(Value(window, {"Name"}), "\"mesh\"");
    EXPECT_EQ(Value(window, {"DataID"}), "5 (block 5, TNiTriShapeData)");
    EXPECT_EQ(Value(window, {"DataID", "VertexCount"}), "3");
    EXPECT_EQ(Value(window, {"DataID", "TriangleCount"}), "1");
    EXPECT_EQ(Value(window, {"DataID", "HasNormals"}), "true");
    EXPECT_EQ(Value(window, {"DataID", "HasColors"}), "false");
    EXPECT_EQ(Value(window, {"DataID", "Vertices"}), "3 entries");
    EXPECT_EQ(Value(window, {"DataID", "Normals"}), "3 entries");
    EXPECT_EQ(Value(window, {"DataID", "Colors"}), "0 entries");
    EXPECT_EQ(Value(window, {"DataID", "TriangleIndices"}), "3 entries");
    EXPECT_EQ(Value(window, {"DataID", "VertexBounds", "Min"}), "(-1, -5, -8.5)");
    EXPECT_EQ(Value(window, {"DataID", "VertexBounds", "Max"}), "(4, 7, 6)");

    // The same window is reused; showing another object replaces the label and all the rows.
    window.ShowObject(Model->Items(3));
    EXPECT_EQ(window.lblObject->text().toStdString(), "Block 3: NiImage (TNiImage)");
    EXPECT_EQ(Value(window, {"FileName"}), "\"missing.dds\"");
    EXPECT_EQ(Value(window, {"File found"}), "not found");
}

// Whether the texture an object's own properties bind was found: the inspector says so.
TEST_F(InspectorTest, SaysWhetherTheTextureAnObjectBindsIsMissing) {
    // Block 7 binds property 6, whose image has no file, while block 0 binds property 1, whose
    // image found wall.dds.
    TInspectorWindow window(Model.get(), Textures, Model->Items(7));
    EXPECT_EQ(Value(window, {"Texture"}), "missing");
    window.ShowObject(Model->Items(0));
    EXPECT_EQ(Value(window, {"Texture"}), "found");
}

TEST_F(InspectorTest, FollowsTheSelectionAndLetsGoOfAModel) {
    // Without an object the window shows only the label and no rows.
    TInspectorWindow window(Model.get(), Textures, nullptr);
    EXPECT_EQ(window.lblObject->text().toStdString(), "No object selected");
    EXPECT_EQ(window.tvwFields->topLevelItemCount(), 0);
    window.ShowObject(Model->Items(1));
    EXPECT_EQ(window.Object(), Model->Items(1));
    EXPECT_EQ(Value(window, {"Class"}), "TNiTexturingProperty");
    // Dropping the model also drops the shown object and its rows, and later requests are ignored
    // until a model is set again.
    window.SetModel(nullptr, {});
    EXPECT_EQ(window.Object(), nullptr);
    EXPECT_EQ(window.tvwFields->topLevelItemCount(), 0);
    window.ShowObject(Model->Items(0)); // no model: nothing to show
    EXPECT_EQ(window.Object(), nullptr);
}

TEST(Inspector, LongLinkListsEndInACountedRow) {
    TNifWriter w(2);
    // All the links point back to block 0; the expected "1500 links" holds with MaxListRows at
    // 1000.
    std::vector<uint32_t> children(TInspectorWindow::MaxListRows + 500, 0);
    w.Node({.Name = "Scene", .Children = children});
    TNIFFile model;
    const std::string bytes = w.Bytes();
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    // Writing left the position at the end of the stream, so it is rewound before the model reads
    // it.
    stream.SetPosition(0);
    model.LoadFromStream(stream);
    TInspectorWindow window(&model, {}, model.Items(0));
    QTreeWidgetItem* list = nullptr;
    for (int i = 0; i < window.tvwFields->topLevelItemCount(); ++i)
        if (window.tvwFields->topLevelItem(i)->text(0) == "ChildIDs")
            list = window.tvwFields->topLevelItem(i);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->text(1).toStdString(), "1500 links");
    // MaxListRows link rows, then one more row that counts the links left out.
    ASSERT_EQ(list->childCount(), TInspectorWindow::MaxListRows + 1);
    EXPECT_EQ(list->child(0)->text(1).toStdString(), "0 (block 0, TNiNode)");
    EXPECT_EQ(list->child(TInspectorWindow::MaxListRows)->text(1).toStdString(), "500 more");
}
