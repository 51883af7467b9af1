// Going through a collection in the window: next and previous model, reloading, the recent
// paths in the path box, the shortcuts, and what the window keeps between runs.
#include "FormFixture.h"

#include "glWindow.h"
#include "KeyState.h"
#include "PathBox.h"
#include "Settings.h"
#include "SpinEdit.h"
#include "Utf8Text.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <random>
#include <regex>

namespace {

// Copies the path box's drop-down entries in list order, index 0 first, so the tests can compare
// them with the recent paths as one vector.
std::vector<std::string> ListItems(const TPathBox& box) {
    std::vector<std::string> items;
    for (int i = 0; i < box.count(); ++i)
        items.push_back(box.itemText(i).toStdString());
    return items;
}

// Each search resumes one character past the last match, so overlapping matches count: "aaa" holds
// "aa" twice. An empty part matches at every position, which gives the text's length plus one.
size_t CountOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// A model the load rejects: its first block is no node, so there is no scene to show.
std::string BrokenModel() {
    TNifWriter writer(2);
    // The data block comes first, so block 0 is not a node. The folder tests expect "Invalid class
    // typecast" to be logged for such a file.
    writer.TriShapeData({.Vertices = {{0, 0, 0}}});
    writer.Node({.Name = "Scene"});
    writer.EndOfFile();
    return writer.Bytes();
}

// Qt's temporary folder cannot remove names that are not UTF-8: such files go in a folder the
// test removes itself.
struct TBytesFolder {
    // If the folder already exists, this returns false and the test goes on. Any other failure
    // throws before anything is written into it.
    explicit TBytesFolder(std::string path) : Path(std::move(path)) {
        std::filesystem::create_directory(Path);
    }
    // Uses the error_code overload so that a failed removal is ignored: an exception thrown from a
    // destructor would end the test run.
    ~TBytesFolder() {
        std::error_code error;
        std::filesystem::remove_all(Path, error);
    }
    // Copies are deleted so that exactly one object owns the folder. A copy's destructor would
    // otherwise remove it while the original is still in use.
    TBytesFolder(const TBytesFolder&) = delete;
    TBytesFolder& operator=(const TBytesFolder&) = delete;
    std::string Path;
};

// Reads the whole file as raw bytes. A missing file leaves the stream failed, the two iterators
// compare equal and the result is empty.
std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

} // namespace

// Adds folder, caption and path-box helpers to the form fixture for the tests that step through a
// collection and keep settings.
class TCollectionTest : public TFormTest {
  protected:
    // town01.npk, town2.nif, town10.nif, broken.nif and notes.txt; returns town01.npk's path.
    std::string WriteTownFolder() {
        WriteFile("town2.nif", SingleNodeModel("town2"));
        WriteFile("town10.nif", SingleNodeModel("town10"));
        WriteFile("broken.nif", BrokenModel());
        WriteFile("notes.txt", "not a model either");
        return WriteFile("town01.npk", ArchiveOf(SingleNodeModel("town01")));
    }
    // Gives an empty string when the tree is empty, so a failed load makes the comparisons fail
    // instead of reading past an empty vector.
    std::string RootLabel() const {
        const std::vector<std::string> lines = TreeLines();
        return lines.empty() ? std::string() : lines.front();
    }
    std::string Caption() const { return Form->windowTitle().toStdString(); }
    // A path's bytes into the path box, as the command line and the steps put them, and Enter.
    void EnterBytes(const std::string& path) {
        // SetPath takes the bytes as they are, unlike setText with a QString. A name that is not
        // UTF-8 therefore reaches the load unchanged.
        Form->edtFile->SetPath(path);
        Form->edtFileKeyPress(Qt::Key_Return);
    }
};

// Four files count as models: broken.nif, town01.npk, town2.nif and town10.nif, in natural order
// (2 before 10). notes.txt is never listed. Next from town10 (4/4) wraps to broken.nif, logs it as
// skipped and lands on town01 (2/4). Previous from there skips broken.nif a second time and wraps
// back to town10.
TEST_F(TCollectionTest, StepsThroughTheFolderInNaturalOrderSkippingWhatFailsAndKeepsTheCamera) {
    EnterPath(WriteTownFolder());
    // The camera is moved away from its start, so that a step which reset it would show in the
    // checks after the loop.
    Form->Camera.CamX = 300;
    Form->Camera.CamRotZ = 12;
    struct Step {
        QAction* Action;
        const char* Caption;
        const char* Root;
        size_t Skipped; // log lines for broken.nif so far
    };
    const Step steps[] = {
        {Form->atnNextModel, "town2.nif (3/4) - Form1", "town2", 0},
        {Form->atnNextModel, "town10.nif (4/4) - Form1", "town10", 0},
        {Form->atnNextModel, "town01.npk (2/4) - Form1", "town01", 1},
        {Form->atnPreviousModel, "town10.nif (4/4) - Form1", "town10", 2},
        {Form->atnPreviousModel, "town2.nif (3/4) - Form1", "town2", 2},
    };
    for (const Step& step : steps) {
        step.Action->trigger();
        EXPECT_EQ(Caption(), step.Caption);
        EXPECT_EQ(RootLabel(), std::string("TNiNode\"") + step.Root + "\" (0 props)");
        EXPECT_EQ(
            CountOf(MemoText(), "Skipped " + PathOf("broken.nif") + ": Invalid class typecast"),
            step.Skipped)
            << step.Caption;
    }
    EXPECT_TRUE(Errors.empty());
    EXPECT_EQ(Form->Camera.CamX, 300);
    EXPECT_EQ(Form->Camera.CamRotZ, 12);
    // The path box names the model stepped to; an ordinary load shows no position.
    EXPECT_EQ(Form->edtFile->text().toStdString(), PathOf("town2.nif"));
    // A load through the path box clears the position shown after a step, so the caption has no
    // "(n/m)".
    EnterPath(PathOf("town10.nif"));
    EXPECT_EQ(Caption(), "town10.nif - Form1");
}

// c.NIF counts as a model despite its upper-case extension. From b.nif, Next tries c.NIF and
// a.nif, logging one skip for each. It stops before b.nif again and shows one error instead of
// looping.
TEST_F(TCollectionTest, AFolderOfOnlyBrokenFilesStopsAfterOneRoundWithOneMessage) {
    for (const char* name : {"a.nif", "b.nif", "c.NIF"})
        WriteFile(name, BrokenModel());
    EnterPath(PathOf("b.nif"));
    ASSERT_EQ(Errors.size(), 1u);
    // Only the error from the first load is cleared, so the check that follows sees just what the
    // step produced.
    Errors.clear();
    Form->atnNextModel->trigger();
    EXPECT_EQ(Errors, std::vector<std::string>{"No other model in " + Folder.path().toStdString() +
                                               " could be loaded"});
    EXPECT_EQ(CountOf(MemoText(), "Skipped "), 2u);
    EXPECT_EQ(CountOf(MemoText(), "Skipped " + PathOf("b.nif")), 0u);
}

TEST_F(TCollectionTest, NothingToStepFromOrToLeavesTheModelAlone) {
    // With no model loaded there is no folder to step through, and the caption stays the bare
    // "Form1".
    Form->atnNextModel->trigger(); // nothing loaded yet
    EXPECT_EQ(Caption(), "Form1");
    EnterPath(WriteFile("only.nif", SingleNodeModel("only")));
    // In a folder of one model, Previous finds only the model already shown. It neither reloads
    // nor reports an error.
    Form->atnPreviousModel->trigger();
    EXPECT_EQ(Caption(), "only.nif - Form1");
    EXPECT_EQ(RootLabel(), "TNiNode\"only\" (0 props)");
    EXPECT_TRUE(Errors.empty());
}

TEST_F(TCollectionTest, ReloadReadsTheFileAgainAndKeepsCameraAndPosition) {
    EnterPath(WriteTownFolder());
    Form->atnNextModel->trigger();
    Form->Camera.CamZ = -700;
    // The file is rewritten under the same name after loading, so only a real second read can show
    // "changed".
    WriteFile("town2.nif", SingleNodeModel("changed"));
    Form->atnReloadModel->trigger();
    EXPECT_EQ(RootLabel(), "TNiNode\"changed\" (0 props)");
    // Reload keeps the position from the earlier step, "(3/4)", rather than falling back to the
    // plain-load caption.
    EXPECT_EQ(Caption(), "town2.nif (3/4) - Form1");
    EXPECT_EQ(Form->Camera.CamZ, -700);
    EXPECT_TRUE(Errors.empty());
}

TEST_F(TCollectionTest, ShortcutsAreInTheMenuAndTheViewsTooltip) {
    struct Case {
        QAction* Action;
        QList<QKeySequence> Keys;
        const char* Help;
    };
    const Case cases[] = {
        {Form->atnNextModel, {QKeySequence("Ctrl+PgDown")}, "Ctrl+Page Down"},
        {Form->atnPreviousModel, {QKeySequence("Ctrl+PgUp")}, "Ctrl+Page Up"},
        {Form->atnReloadModel, {QKeySequence("F5")}, "F5"},
        {Form->atnBrowse, {QKeySequence("Ctrl+O")}, "Ctrl+O"},
        {Form->atnClose, {QKeySequence("Ctrl+Q"), QKeySequence("Ctrl+W")}, "Ctrl+Q, Ctrl+W"},
    };
    // The tooltip is read once; every shortcut's text must appear somewhere in it.
    const std::string help = Form->glwView->toolTip().toStdString();
    for (const Case& c : cases) {
        const std::string name = c.Action->text().toStdString();
        EXPECT_EQ(c.Action->shortcuts(), c.Keys) << name;
        // With WindowShortcut context, a key fires the action whichever child of the window has
        // focus, which the Ctrl+Page test relies on.
        EXPECT_EQ(c.Action->shortcutContext(), Qt::WindowShortcut) << name;
        EXPECT_TRUE(Form->mnuView->actions().contains(c.Action)) << name;
        EXPECT_TRUE(Form->actions().contains(c.Action)) << name;
        EXPECT_NE(help.find(c.Help), std::string::npos) << c.Help;
    }
    EXPECT_EQ(Form->atnNextModel->text(), "Next model");
    EXPECT_EQ(Form->atnPreviousModel->text(), "Previous model");
}

// Repeated with the path box and then the tree focused, since a focused widget could swallow
// Ctrl+Page keys.
TEST_F(TCollectionTest, CtrlPageKeysStepModelsAndPageKeysAloneStillMoveTheCamera) {
    ShowAndExpose();
    ASSERT_TRUE(ActivateForm());
    EnterPath(WriteTownFolder());
    for (QWidget* focus : std::initializer_list<QWidget*>{Form->edtFile, Form->tvwNIF}) {
        focus->setFocus();
        // Clears what earlier key clicks left in the key state, so PageDown starts out released
        // for this pass.
        Form->Keys.ReleaseAll();
        Form->Keys.Query(Qt::Key_PageDown);
        const std::string before = Caption();
        QTest::keyClick(focus, Qt::Key_PageDown, Qt::ControlModifier);
        EXPECT_NE(Caption(), before) << focus->metaObject()->className();
        // The Ctrl+PageDown that stepped the model must not also be recorded as a camera key.
        EXPECT_FALSE(Form->Keys.Query(Qt::Key_PageDown)) << focus->metaObject()->className();
        QTest::keyClick(focus, Qt::Key_PageDown);
        // Plain PageDown, with no modifier, still reaches the key state that moves the camera.
        EXPECT_TRUE(Form->Keys.Query(Qt::Key_PageDown)) << focus->metaObject()->className();
    }
    EXPECT_TRUE(Errors.empty());
}

// After m1 to m12, the list holds m12 down to m3, ten entries. Entering m6 (paths[5]) again moves
// it to the front without a duplicate, and m3 stays tenth. The failed path is never added.
TEST_F(TCollectionTest, RecentPathsListTheLastTenLoadedMostRecentFirst) {
    std::vector<std::string> paths;
    for (int i = 1; i <= 12; ++i)
        paths.push_back(WriteFile("m" + std::to_string(i) + ".nif", SingleNodeModel("m")));
    for (const std::string& path : paths)
        EnterPath(path);
    EnterPath(paths[5]);          // again: moves to the front, once
    EnterPath(PathOf("nothing")); // fails: not listed
    const std::vector<std::string> expected = {paths[5], paths[11], paths[10], paths[9], paths[8],
                                               paths[7], paths[6],  paths[4],  paths[3], paths[2]};
    EXPECT_EQ(ListItems(*Form->edtFile), expected);
    EXPECT_EQ(Form->Recent.Paths(), expected);
    // The text being typed is left as it was.
    EXPECT_EQ(Form->edtFile->text().toStdString(), PathOf("nothing"));
    // A template is listed as the file it opened, and a relative path as an absolute one.
    WriteFile("zone03.npk", ArchiveOf(SingleNodeModel("zone")));
    // Sets the number without starting a load, so only the template entered next decides which
    // archive opens.
    Form->edtNum->SetValueSilently(3);
    EnterPath(PathOf("zone%d.npk"));
    EXPECT_EQ(ListItems(*Form->edtFile).front(), PathOf("zone03.npk"));
}

TEST_F(TCollectionTest, ChoosingARecentPathLoadsItAndAGoneOneFailsAndStays) {
    const std::string first = WriteFile("first.nif", SingleNodeModel("first"));
    const std::string second = WriteFile("second.nif", SingleNodeModel("second"));
    EnterPath(first);
    EnterPath(second);
    ASSERT_EQ(ListItems(*Form->edtFile), (std::vector<std::string>{second, first}));
    // Index 1 is first.nif, because second.nif was loaded last and sits at index 0.
    emit Form->edtFile->activated(1);
    EXPECT_EQ(RootLabel(), "TNiNode\"first\" (0 props)");
    EXPECT_EQ(Form->edtFile->text().toStdString(), first);
    // Loading from the list moves the chosen path to the front, just as typing it would.
    EXPECT_EQ(ListItems(*Form->edtFile), (std::vector<std::string>{first, second}));

    std::filesystem::remove(second);
    // Index 1 is now second.nif, which is deleted. The load fails with one error, and the list
    // keeps its entry and its order.
    emit Form->edtFile->activated(1);
    EXPECT_EQ(Errors, std::vector<std::string>{"Cannot open file " + second});
    EXPECT_EQ(ListItems(*Form->edtFile), (std::vector<std::string>{first, second}));
}

TEST_F(TCollectionTest, ArrowKeysAndTheWheelNeverPickARecentPath) {
    EnterPath(WriteFile("first.nif", SingleNodeModel("first")));
    EnterPath(WriteFile("second.nif", SingleNodeModel("second")));
    Form->edtFile->setText("typed");
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_PageDown, Qt::Key_PageUp})
        QTest::keyClick(Form->edtFile, key);
    // An angle delta of -120 is one wheel notch downward, the step a combo box would otherwise use
    // to change its entry.
    QWheelEvent wheel(QPointF(5, 5), Form->edtFile->mapToGlobal(QPointF(5, 5)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(Form->edtFile, &wheel);
    EXPECT_EQ(Form->edtFile->text(), "typed");
    EXPECT_EQ(RootLabel(), "TNiNode\"second\" (0 props)");
    EXPECT_TRUE(Errors.empty());
}

// "Closing and starting again" as the program does it: the settings written by one window are
// read by the next before it is shown.
TEST_F(TCollectionTest, TheNextWindowHasThePlaceTheRecentPathsAndTheFolderOfTheLast) {
    const TSettingsFile file(PathOf("config/nifview/nifview.json"));
    // The settings file does not exist yet. Reading it must log nothing (the memo keeps its design
    // text) and leave the designed size.
    Form->ReadSettings(file); // none yet: the defaults, and nothing logged
    EXPECT_EQ(Form->Memo1->toPlainText(), "Memo1");
    EXPECT_EQ(Form->size(), QSize(TForm1::DesignWidth, TForm1::DesignHeight));
    const std::string first = WriteFile("first.nif", SingleNodeModel("first"));
    std::filesystem::create_directories(PathOf("other"));
    const std::string second = WriteFile("other/second.nif", SingleNodeModel("second"));
    EnterPath(first);
    EnterPath(second);
    Form->setGeometry(100, 120, 900, 640);
    Form->WriteSettings(file);
    // Destroying the form stands for closing the program after it wrote its settings.
    Form.reset();

    Form = std::make_unique<TForm1>();
    // The new window gets the same error hook, so any error it raises lands in Errors.
    Form->ShowError = [this](const std::string& text) { Errors.push_back(text); };
    Form->ReadSettings(file);
    EXPECT_EQ(Form->geometry(), QRect(100, 120, 900, 640));
    EXPECT_EQ(ListItems(*Form->edtFile), (std::vector<std::string>{second, first}));
    // The Browse folder comes from the last model loaded, other/second.nif, not from the first.
    EXPECT_EQ(Form->BrowseFolder(), PathOf("other"));
    // Not kept: no model, the template in the path box, the camera and the controls as designed.
    EXPECT_EQ(Form->edtFile->text().toStdString(), Form->Template);
    EXPECT_EQ(Form->windowTitle(), "Form1");
    EXPECT_EQ(Form->Camera.CamY, 1000);
    EXPECT_EQ(Form->edtNum->Value(), 1);
    EXPECT_EQ(Form->Memo1->toPlainText(), "Memo1");
    EXPECT_TRUE(Errors.empty());
}

TEST_F(TCollectionTest, ASettingsFileOfNonsenseIsIgnoredWithOneLineAndWrittenAnew) {
    // A fixed seed makes the noise the same bytes on every run.
    std::mt19937 random(27);
    std::string noise(4096, '\0');
    for (char& byte : noise)
        byte = static_cast<char>(random());
    // Cases cover random bytes, a recent list that is not a list or holds numbers, a wrong format
    // string, malformed textureRoots and a top-level array.
    const std::string cases[] = {
        noise,
        "{\"format\": \"nifview settings 1\", \"recentFiles\": \"not a list\"}",
        "{\"format\": \"nifview settings 1\", \"recentFiles\": [1, 2]}",
        "{\"format\": \"something else\", \"recentFiles\": [\"/x.nif\"]}",
        "{\"format\": \"nifview settings 1\", \"recentFiles\": [\"/x.nif\"], "
        "\"textureRoots\": \"/not/a/list\"}",
        "{\"format\": \"nifview settings 1\", \"textureRoots\": [\"/textures\", 2]}",
        "{\"format\": \"nifview settings 1\", \"textureRoots\": {\"a\": \"/textures\"}}",
        "[]",
    };
    for (const std::string& bytes : cases) {
        // A fresh window for each case, so its log, list and texture roots start empty.
        Form = std::make_unique<TForm1>();
        const TSettingsFile file(WriteFile("nifview.json", bytes));
        Form->ReadSettings(file);
        const std::string log = MemoText();
        // The memo's design text plus the one "ignored" line gives exactly one newline.
        EXPECT_EQ(CountOf(log, "\n"), 1u) << log;
        EXPECT_EQ(CountOf(log, "Settings file " + file.Path() + " ignored ("), 1u) << log;
        EXPECT_EQ(Form->edtFile->count(), 0);
        EXPECT_TRUE(Form->KeptTextureRoots.empty());
        EXPECT_EQ(Form->size(), QSize(TForm1::DesignWidth, TForm1::DesignHeight));
        // Writing over the rejected file must produce one that the next window reads without
        // logging anything.
        Form->WriteSettings(file);
        Form = std::make_unique<TForm1>();
        Form->ReadSettings(file);
        EXPECT_EQ(MemoText(), "Memo1") << "written anew";
    }
}

TEST_F(TCollectionTest, AWindowStoredOffScreenComesBackOnScreen) {
    const TSettingsFile file(PathOf("nifview.json"));
    // Far beyond any screen, so the read-back geometry cannot land on screen by chance.
    Form->setGeometry(30000, 20000, 800, 600);
    Form->WriteSettings(file);
    // Guards that geometry was written at all; otherwise the on-screen check would pass on the
    // default placement.
    ASSERT_NE(ReadFile(file.Path()).find("geometry"), std::string::npos);
    Form = std::make_unique<TForm1>();
    Form->ReadSettings(file);
    ShowAndExpose();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.intersects(Form->frameGeometry()))
        << Form->frameGeometry().x() << "," << Form->frameGeometry().y();
    // Only the position is moved back on screen; the stored size is kept.
    EXPECT_EQ(Form->size(), QSize(800, 600));
}

TEST(Settings, KeptUnderTheXdgConfigFolderUnlessSwitchedOff) {
    // Each variable is saved first and restored afterwards, so later tests see the environment
    // they started with.
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/some/config");
    EXPECT_EQ(TSettingsFile().Path(), "/some/config/nifview/nifview.json");
    qputenv("XDG_CONFIG_HOME", saved);

    const QByteArray off = qgetenv("NIFVIEW_NO_SETTINGS");
    // Rows are value, command-line option, expected result. An empty value or "0" leaves settings
    // on, "1" turns them off, and the option turns them off whatever the variable says.
    for (const auto& [variable, option, disabled] : {std::tuple{"", false, false},
                                                     {"1", false, true},
                                                     {"0", false, false},
                                                     {"", true, true}}) {
        qputenv("NIFVIEW_NO_SETTINGS", variable);
        EXPECT_EQ(SettingsDisabled(option), disabled) << variable << " " << option;
    }
    qputenv("NIFVIEW_NO_SETTINGS", off);
}

// A name from an older system: byte E4, which is not UTF-8. The window shows it as its Latin-1
// character and loads the bytes themselves, whichever way the path reached it, and the settings
// give them back byte for byte to the next window.
TEST_F(TCollectionTest, AFileNameThatIsNotUtf8LoadsFromEveryPlaceAndSurvivesTheSettings) {
    // The folder itself has the non-UTF-8 byte, so every path inside it carries the byte too.
    const TBytesFolder bytesFolder(PathOf("d\xE4ta"));
    const std::string& folder = bytesFolder.Path;
    const std::string plain = WriteFile("plain.nif", SingleNodeModel("plain"));
    EnterPath(plain);
    const std::string latin1 = WriteFile("d\xE4ta/h\xE4us.nif", SingleNodeModel("haus"));
    const std::string other = WriteFile("d\xE4ta/a.nif", SingleNodeModel("other"));
    // Byte E4 shown as its Latin-1 character, which is ä, the two UTF-8 bytes C3 A4.
    const QString shown = QString::fromUtf8(PathOf("d\xC3\xA4ta/h\xC3\xA4us.nif"));
    const std::string haus = "TNiNode\"haus\" (0 props)";
    Form->edtFile->SetPath(latin1); // as the command line gives it
    Form->edtFileKeyPress(Qt::Key_Return);
    EXPECT_EQ(RootLabel(), haus);
    EXPECT_EQ(Form->edtFile->text(), shown);
    EXPECT_EQ(Caption(), "h\xC3\xA4us.nif - Form1");

    EnterBytes(other);
    // In this folder a.nif comes before häus.nif, so Next from a.nif steps to the Latin-1 file.
    Form->atnNextModel->trigger();
    EXPECT_EQ(RootLabel(), haus);
    EXPECT_EQ(Form->edtFile->text(), shown);
    // The box shows the ä, but the bytes it would load are still the E4 ones.
    EXPECT_EQ(Form->edtFile->PathBytes(), latin1);

    // After entering a.nif it is at index 0, and the Latin-1 file, loaded before it, is at index
    // 1.
    EnterBytes(other);
    emit Form->edtFile->activated(1); // the recent list: h?us.nif, then a.nif
    EXPECT_EQ(RootLabel(), haus);
    EXPECT_TRUE(Errors.empty()) << Errors.front();

    const TSettingsFile file(PathOf("nifview.json"));
    Form->WriteSettings(file);
    Form = std::make_unique<TForm1>();
    Form->ShowError = [this](const std::string& text) { Errors.push_back(text); };
    Form->ReadSettings(file);
    // Index 0 of the new window's list is the Latin-1 file, loaded last. It opens only if its
    // bytes survived the write and the read.
    emit Form->edtFile->activated(0);
    EXPECT_EQ(RootLabel(), haus);
    EXPECT_TRUE(Errors.empty()) << Errors.front();
    EXPECT_EQ(Form->BrowseFolder(), folder);
    // A UTF-8 name stays plain text in the file, as every older file has it; the file is JSON
    // (UTF-8) throughout, with no replacement character where the byte was.
    const std::string json = ReadFile(file.Path());
    EXPECT_NE(json.find("\"" + plain + "\""), std::string::npos) << json;
    // The non-UTF-8 path is kept under a "bytes" key rather than as a plain string.
    EXPECT_NE(json.find("\"bytes\""), std::string::npos) << json;
    // EF BF BD is U+FFFD, the replacement character a lossy conversion of the E4 byte would leave.
    EXPECT_EQ(json.find("\xEF\xBF\xBD"), std::string::npos) << json;
    EXPECT_TRUE(IsUtf8(json));
}

// Text the user typed is loaded as UTF-8; the bytes kept stand only for the text that shows them.
TEST_F(TCollectionTest, AnEditedPathLoadsAsTyped) {
    const TBytesFolder folder(PathOf("d\xE4ta"));
    const std::string latin1 = WriteFile("d\xE4ta/h\xE4us.nif", SingleNodeModel("latin1"));
    const std::string typed = WriteFile("h\xC3\xBCs.nif", SingleNodeModel("typed"));
    Form->edtFile->SetPath(latin1);
    // Once the text differs from what SetPath showed, the kept bytes no longer apply and the path
    // is the typed text in UTF-8.
    Form->edtFile->setText(Form->edtFile->text() + "x");
    EXPECT_EQ(Form->edtFile->PathBytes(), PathOf("d\xC3\xA4ta/h\xC3\xA4us.nifx"))
        << "edited: as typed";
    // With the shown text restored exactly, the kept bytes apply again.
    Form->edtFile->setText(Form->edtFile->text().chopped(1));
    EXPECT_EQ(Form->edtFile->PathBytes(), latin1) << "the text shown again";
    // The text comes from UTF-8 bytes and holds ü. Entering it loads the file under that UTF-8
    // name, with no Latin-1 bytes involved.
    Form->edtFile->setText(QString::fromUtf8(typed));
    Form->edtFileKeyPress(Qt::Key_Return);
    EXPECT_EQ(RootLabel(), "TNiNode\"typed\" (0 props)");
}
