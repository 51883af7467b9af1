// The texture roots the viewer keeps: the "Texture folders…" dialog's list, and the window that
// finds a model's texture at once when a root is added there, keeps it in its settings file, and
// keeps nothing in a run without settings.
#include "FormFixture.h"

#include "glWindow.h"
#include "InspectorWindow.h"
#include "Settings.h"
#include "TexturedSquare.h"
#include "TextureRootsDialog.h"
#include "TexturesWindow.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>

namespace {

// Returns the list's visible texts row by row, including any " (missing)" suffix the dialog shows;
// Roots() gives the plain paths instead.
std::vector<std::string> ItemTexts(const QListWidget& list) {
    std::vector<std::string> texts;
    for (int row = 0; row < list.count(); ++row)
        texts.push_back(list.item(row)->text().toStdString());
    return texts;
}

// The "textureRoots" list of a settings file as written.
std::vector<std::string> StoredRoots(const std::string& path) {
    // A missing file reads as no bytes, and bytes that are not JSON give an empty object, so
    // either way the result is an empty list rather than an error.
    std::ifstream file(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::vector<std::string> roots;
    for (const QJsonValue& root : QJsonDocument::fromJson(QByteArray::fromStdString(bytes))
                                      .object()
                                      .value("textureRoots")
                                      .toArray())
        roots.push_back(root.toString().toStdString());
    return roots;
}

// The view's clear colour (51, 51, 102): a pixel equal to it means nothing was drawn there.
const QColor Background(0x33, 0x33, 0x66);

// Within 10 of full red and green 130, with almost no blue: the textured square passes this and
// the untextured one does not.
bool IsOrange(const QColor& colour) {
    return std::abs(colour.red() - 255) <= 10 && std::abs(colour.green() - 130) <= 10 &&
           colour.blue() <= 10;
}

// Every row of a tree, as "name: value", depth first.
std::vector<std::string> Rows(const QTreeWidget& tree) {
    std::vector<std::string> rows;
    // The walk goes through std::function because a lambda cannot call itself by name; each parent
    // row is pushed before its children.
    const std::function<void(const QTreeWidgetItem*)> walk = [&](const QTreeWidgetItem* item) {
        rows.push_back((item->text(0) + ": " + item->text(1)).toStdString());
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i));
    };
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        walk(tree.topLevelItem(i));
    return rows;
}

bool Contains(const std::vector<std::string>& rows, const std::string& row) {
    return std::find(rows.begin(), rows.end(), row) != rows.end();
}

} // namespace

// Trace of the moves: after the adds the list is [one, gone, two, extra] with row 0 selected; two
// MoveDowns carry "one" to row 2, a third to row 3, and removing row 0 leaves [two, extra, one].
TEST(TextureRootsDialog, AddsRemovesAndMovesRootsAndMarksAGoneOneMissing) {
    const QTemporaryDir folder;
    const std::string base = folder.path().toStdString() + "/";
    std::filesystem::create_directories(base + "one");
    std::filesystem::create_directories(base + "two");
    std::ofstream(base + "extra.npk") << "an archive";
    TTextureRootsDialog dialog;
    dialog.SetRoots({base + "one", base + "gone"});
    EXPECT_EQ(ItemTexts(*dialog.lstRoots),
              (std::vector<std::string>{base + "one", base + "gone (missing)"}));
    // SetRoots leaves no current row, so Remove starts disabled.
    EXPECT_FALSE(dialog.btnRemove->isEnabled()) << "nothing selected";

    std::string answer = base + "two";
    // The chooser is a stub so no file dialog opens; it captures answer by reference, so each
    // later assignment changes what the next click adds.
    dialog.ChooseFolder = [&answer](QWidget*) { return answer; };
    dialog.ChooseArchive = [&](QWidget*) { return base + "extra.npk"; };
    dialog.btnAddFolder->click();
    dialog.btnAddArchive->click();
    answer = base + "one"; // listed already: selected, not added twice
    dialog.btnAddFolder->click();
    // An empty answer counts as a cancel: the list stays at four entries.
    answer.clear(); // the file dialog cancelled
    dialog.btnAddFolder->click();
    EXPECT_EQ(dialog.Roots(), (std::vector<std::string>{base + "one", base + "gone", base + "two",
                                                        base + "extra.npk"}));
    EXPECT_EQ(dialog.lstRoots->currentRow(), 0);
    EXPECT_FALSE(dialog.btnMoveUp->isEnabled());

    dialog.btnMoveDown->click();
    dialog.btnMoveDown->click();
    EXPECT_EQ(dialog.Roots(), (std::vector<std::string>{base + "gone", base + "two", base + "one",
                                                        base + "extra.npk"}));
    dialog.btnMoveDown->click();
    EXPECT_FALSE(dialog.btnMoveDown->isEnabled()) << "at the end";
    dialog.lstRoots->setCurrentRow(0);
    dialog.btnRemove->click();
    // After the removal the selection sits on row 0, so MoveUp has nothing to move.
    dialog.btnMoveUp->click(); // the first row now: nothing moves
    EXPECT_EQ(dialog.Roots(),
              (std::vector<std::string>{base + "two", base + "extra.npk", base + "one"}));

    // A handler's error reaches the report, not Qt's event loop.
    std::vector<std::string> errors;
    dialog.OnError = [&errors](const std::string& text) { errors.push_back(text); };
    // The throw is caught inside the click handler and passed to OnError; the list keeps its three
    // roots.
    dialog.ChooseFolder = [](QWidget*) -> std::string { throw std::runtime_error("no dialog"); };
    dialog.btnAddFolder->click();
    EXPECT_EQ(errors, std::vector<std::string>{"no dialog"});
    EXPECT_EQ(dialog.Roots().size(), 3u);
}

class TTextureRootsTest : public TFormTest {
  protected:
    // The model goes in models/ and its texture only in elsewhere/, so the model loads untextured
    // until elsewhere/ becomes a root.
    void SetUp() override {
        TFormTest::SetUp();
        std::filesystem::create_directories(PathOf("models"));
        std::filesystem::create_directories(PathOf("elsewhere"));
        Model = WriteFile("models/square.nif", TexturedSquareModel());
        WriteBytesToFile(PathOf("elsewhere/orange.dds"), OrangeDds());
        Elsewhere = PathOf("elsewhere");
    }

    // The dialog as the Textures window's button opens it, with the folder added and OK
    // pressed.
    void AddRootThroughTheDialog(const std::string& root) {
        // The dialog is opened from the Textures window's button, so that window must exist first;
        // both are then found as children of Form.
        Form->atnTexturesExecute();
        auto* textures = Form->findChild<TTexturesWindow*>();
        ASSERT_NE(textures, nullptr);
        textures->btnTextureRoots->click();
        auto* dialog = Form->findChild<TTextureRootsDialog*>();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(dialog->isVisible());
        EXPECT_TRUE(dialog->isModal());
        dialog->ChooseFolder = [root](QWidget*) { return root; };
        dialog->btnAddFolder->click();
        dialog->Buttons->button(QDialogButtonBox::Ok)->click();
        EXPECT_FALSE(dialog->isVisible());
    }

    // Below and left of the view's centre, where no axis runs: the square.
    QColor ViewCentre() {
        // Paint comes before the grab so the frame shows the current state; a null frame gives an
        // invalid colour, which IsOrange rejects.
        Form->glwView->Paint();
        const QImage frame = Form->glwView->GrabFrame();
        return frame.isNull() ? QColor()
                              : frame.pixelColor(frame.width() / 2 - 20, frame.height() / 2 + 20);
    }

    // The Textures window's one row: result and root.
    using TRow = std::pair<std::string, std::string>;
    // Columns 3 and 4 hold the load result and the root it was found in; an empty pair means there
    // is no window or no row.
    TRow TextureRow() {
        const auto* textures = Form->findChild<TTexturesWindow*>();
        const QTreeWidgetItem* row = textures ? textures->tvwTextures->topLevelItem(0) : nullptr;
        if (row == nullptr)
            return {};
        return {row->text(3).toStdString(), row->text(4).toStdString()};
    }

    std::string Model, Elsewhere;
};

TEST_F(TTextureRootsTest, ARootAddedInTheDialogTexturesTheModelAtOnceAndIsKept) {
    // The settings path lies under the fixture's folder; reading it before the window is shown is
    // the order a normal start uses.
    const TSettingsFile file(PathOf("config/nifview/nifview.json"));
    Form->ReadSettings(file);
    ShowAndExpose();
    EnterPath(Model);
    ASSERT_TRUE(Errors.empty()) << Errors.front();
    const QColor untextured = ViewCentre();
    EXPECT_FALSE(IsOrange(untextured)) << untextured.name().toStdString();
    EXPECT_NE(untextured, Background) << "the square is drawn, untextured";
    // Properties is opened now so the inspector exists at the later check, and CamX is moved to
    // show that adding a root reloads textures without resetting the camera.
    Form->atnPropertiesExecute();
    Form->Camera.CamX = 123;

    AddRootThroughTheDialog(Elsewhere);
    EXPECT_TRUE(Errors.empty());
    EXPECT_EQ(Form->KeptTextureRoots, std::vector<std::string>{Elsewhere});
    EXPECT_TRUE(IsOrange(ViewCentre())) << ViewCentre().name().toStdString();
    EXPECT_EQ(Form->Camera.CamX, 123) << "the camera stays";
    // The root is reported with a trailing slash, in the Textures row, the memo and the inspector
    // alike.
    const std::string root = "texture root " + Elsewhere + "/";
    EXPECT_EQ(TextureRow(), (TRow{"loaded: DXT1 8x8, 32 bytes", root}));
    EXPECT_NE(MemoText().find("Loading texture " + Elsewhere + "/orange.dds\n  found in " + root),
              std::string::npos)
        << MemoText();
    auto* inspector = Form->findChild<TInspectorWindow*>("Inspector");
    ASSERT_NE(inspector, nullptr);
    EXPECT_TRUE(Contains(Rows(*inspector->tvwFields), "Found in: " + root));
    // Written when OK was pressed, before any exit.
    EXPECT_EQ(StoredRoots(file.Path()), std::vector<std::string>{Elsewhere});

    // Written on exit and read by the next window, which finds the texture from the start.
    Form->WriteSettings(file);
    EXPECT_EQ(StoredRoots(file.Path()), std::vector<std::string>{Elsewhere});
    // The old window is destroyed before the new one is made; the new one needs its own ShowError
    // and reads the same file before it is shown.
    Form.reset();
    Form = std::make_unique<TForm1>();
    Form->ShowError = [this](const std::string& text) { Errors.push_back(text); };
    Form->ReadSettings(file);
    ShowAndExpose();
    EnterPath(Model);
    EXPECT_TRUE(IsOrange(ViewCentre())) << ViewCentre().name().toStdString() << MemoText();

    // The folder gone: listed still, marked missing, and the model loads untextured.
    std::filesystem::rename(Elsewhere, PathOf("moved"));
    // Opening the dialog from the action lists the stored root, now marked missing because the
    // folder was renamed.
    Form->atnTextureRootsExecute();
    auto* dialog = Form->findChild<TTextureRootsDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(ItemTexts(*dialog->lstRoots), std::vector<std::string>{Elsewhere + " (missing)"});
    // Accepting with the missing root keeps it stored, and the view falls back to the untextured
    // colour it had at first.
    dialog->Buttons->button(QDialogButtonBox::Ok)->click();
    EXPECT_TRUE(Errors.empty()) << Errors.front();
    EXPECT_EQ(ViewCentre(), untextured);
    EXPECT_EQ(StoredRoots(file.Path()), std::vector<std::string>{Elsewhere});
}

// Command line first, then the settings, both after the model's own places; Cancel changes
// nothing.
TEST_F(TTextureRootsTest, CommandLineRootsComeFirstAndCancelKeepsTheList) {
    // "first" holds its own orange.dds; it is both a command-line root and the second kept root,
    // and the row naming it shows that command-line roots are searched before the kept list, which
    // starts with Elsewhere.
    std::filesystem::create_directories(PathOf("first"));
    WriteBytesToFile(PathOf("first/orange.dds"), OrangeDds());
    Form->UserTextureRoots = {PathOf("first")};
    Form->KeptTextureRoots = {Elsewhere, PathOf("first")};
    ShowAndExpose();
    EnterPath(Model);
    Form->atnTexturesExecute();
    EXPECT_EQ(TextureRow().second, "texture root " + PathOf("first") + "/");

    Form->atnTextureRootsExecute();
    auto* dialog = Form->findChild<TTextureRootsDialog*>();
    ASSERT_NE(dialog, nullptr);
    // Row 0 is removed and then Cancel is pressed, so the removal must not reach KeptTextureRoots.
    dialog->lstRoots->setCurrentRow(0);
    dialog->btnRemove->click();
    dialog->Buttons->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(Form->KeptTextureRoots, (std::vector<std::string>{Elsewhere, PathOf("first")}));
    // Opened again, it shows the kept list, not the cancelled edit.
    Form->atnTextureRootsExecute();
    // The same dialog object is reopened, and it reloads the kept list instead of showing the
    // cancelled edit.
    EXPECT_EQ(dialog->Roots(), (std::vector<std::string>{Elsewhere, PathOf("first")}));
    dialog->reject();
}

// A run that reads no settings (--no-settings) writes none when the dialog is accepted.
TEST_F(TTextureRootsTest, WithoutSettingsTheDialogWritesNothing) {
    // XDG_CONFIG_HOME is pointed at the fixture's config folder, so a default settings write would
    // create it. No ReadSettings is called, so after OK that folder must still not exist; the old
    // value is restored before the checks.
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", PathOf("config").c_str());
    ShowAndExpose();
    EnterPath(Model);
    AddRootThroughTheDialog(Elsewhere);
    qputenv("XDG_CONFIG_HOME", saved);
    EXPECT_TRUE(IsOrange(ViewCentre()));
    EXPECT_FALSE(std::filesystem::exists(PathOf("config")));
    EXPECT_TRUE(Errors.empty());
}

TEST_F(TTextureRootsTest, TheViewMenuOpensTheDialog) {
    ASSERT_NE(Form->atnTextureRoots, nullptr);
    // The text ends in a single ellipsis character, not three dots.
    EXPECT_EQ(Form->atnTextureRoots->text(), "Texture folders…");
    EXPECT_TRUE(Form->mnuView->actions().contains(Form->atnTextureRoots));
    // Triggering the menu action, not calling the handler directly, checks the connection the user
    // would use.
    Form->atnTextureRoots->trigger();
    auto* dialog = Form->findChild<TTextureRootsDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    dialog->reject();
}
