// The load command on the real window: the path template, archive or plain file, the texture
// folder, the log, and what a failure leaves behind.
#include "FormFixture.h"

#include "DdsWriter.h"
#include "MpkWriter.h"
#include "NIFFile.h"
#include "Screenshot.h"
#include "SpinEdit.h"
#include "TextureManager.h"

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>

namespace {

// Selects how a made file is written: Plain writes the model bytes as they are, Archive wraps them
// with ArchiveOf first.
enum class TKind { Plain, Archive };

struct TFileMade {
    const char* Name;
    TKind Kind;
};

// One row of the path table: the text typed, the number box value, the files written into the
// folder beforehand, and the one whose root must be the tree's only line.
struct TLoadCase {
    const char* Title;
    const char* Text; // "{dir}" stands for the temporary folder
    // Set with SetValueSilently before the path is entered, so the number reaches the template
    // without the change itself loading the built-in template.
    int Number;
    std::vector<TFileMade> Files; // each holds a model whose root is named after the file
    const char* Expected;         // the file that must have been opened
};

// Replaces only the first "{dir}", and text without the marker comes back unchanged; for example,
// "{dir}/house%d.npk" with folder F gives "F/house%d.npk".
std::string Substitute(std::string text, const std::string& folder) {
    const std::string marker = "{dir}";
    if (const size_t at = text.find(marker); at != std::string::npos)
        text.replace(at, marker.size(), folder);
    return text;
}

// The tree line for a root node with no properties, the form each SingleNodeModel file shows;
// RootLabel("house") gives TNiNode"house" (0 props).
std::string RootLabel(const std::string& name) {
    return "TNiNode\"" + name + "\" (0 props)";
}

// Resumes the search one character past each match's start, so overlapping matches count: "aa"
// occurs twice in "aaa".
size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// GoogleTest finds this by argument-dependent lookup and prints a failing row as its title instead
// of the struct's bytes.
void PrintTo(const TLoadCase& c, std::ostream* os) {
    *os << c.Title;
}

// Runs each row as its own test on the TFormTest fixture, with the row reached through GetParam.
class TLoadTableTest : public TFormTest, public testing::WithParamInterface<TLoadCase> {};

} // namespace

// Each written file's root is named after the file, so the single tree line shows which candidate
// the path text opened.
TEST_P(TLoadTableTest, OpensTheFileThePathTextNames) {
    const TLoadCase& c = GetParam();
    for (const TFileMade& file : c.Files) {
        const std::string model = SingleNodeModel(file.Name);
        WriteFile(file.Name, file.Kind == TKind::Archive ? ArchiveOf(model) : model);
    }
    Form->edtNum->SetValueSilently(c.Number);
    EnterPath(Substitute(c.Text, Folder.path().toStdString()));
    EXPECT_EQ(Errors, std::vector<std::string>{});
    EXPECT_EQ(TreeLines(), std::vector<std::string>{RootLabel(c.Expected)});
}

// Each row is named by its Title. With 7, "house%d.npk" opens house07.npk rather than house7.npk,
// so the number is written in at least two digits; 31 gives house31.npk. "a%db.nif" with 3 opens
// a03.npk, since text after the marker is dropped and an archive is opened. "%D" is no marker, so
// that path opens literally. "zone%d/house.npk" with 1 opens zone01.npk, because the folder part
// is cut at the marker.
INSTANTIATE_TEST_SUITE_P(
    PathText, TLoadTableTest,
    testing::Values(
        TLoadCase{"TemplateTakesTheNumber",
                  "{dir}/house%d.npk",
                  7,
                  {{"house07.npk", TKind::Archive}, {"house7.npk", TKind::Archive}},
                  "house07.npk"},
        TLoadCase{"TemplateTakesTwoDigits",
                  "{dir}/house%d.npk",
                  31,
                  {{"house31.npk", TKind::Archive}},
                  "house31.npk"},
        TLoadCase{"TemplateDropsTheRestAndOpensAnArchive",
                  "{dir}/a%db.nif",
                  3,
                  {{"a03.npk", TKind::Archive}, {"a03b.nif", TKind::Plain}},
                  "a03.npk"},
        TLoadCase{"OnlyTheFirstMarkerCounts",
                  "{dir}/b%d%d.npk",
                  2,
                  {{"b02.npk", TKind::Archive}},
                  "b02.npk"},
        TLoadCase{"UpperCaseMarkerIsNoTemplate",
                  "{dir}/c%D.nif",
                  5,
                  {{"c%D.nif", TKind::Plain}, {"c05.npk", TKind::Archive}},
                  "c%D.nif"},
        TLoadCase{"UpperCaseArchiveExtension",
                  "{dir}/HOUSE01.NPK",
                  1,
                  {{"HOUSE01.NPK", TKind::Archive}},
                  "HOUSE01.NPK"},
        TLoadCase{
            "MpkIsAnArchive", "{dir}/model.MPK", 1, {{"model.MPK", TKind::Archive}}, "model.MPK"},
        TLoadCase{"NifIsPlain", "{dir}/model.nif", 1, {{"model.nif", TKind::Plain}}, "model.nif"},
        TLoadCase{"NoExtensionIsPlain", "{dir}/model", 1, {{"model", TKind::Plain}}, "model"},
        TLoadCase{"OnlyTheLastExtensionCounts",
                  "{dir}/model.npk.bak",
                  1,
                  {{"model.npk.bak", TKind::Plain}},
                  "model.npk.bak"},
        TLoadCase{"TemplateInAFolderName",
                  "{dir}/zone%d/house.npk",
                  1,
                  {{"zone01.npk", TKind::Archive}},
                  "zone01.npk"}),
    [](const testing::TestParamInfo<TLoadCase>& info) { return std::string(info.param.Title); });

// Text in the number box that does not parse ("", "-", "abc") loads number one. "07" and "+7" both
// load seven.
TEST_F(TFormTest, NumberBoxTextThatIsNoNumberCountsAsOne) {
    WriteFile("t01.npk", ArchiveOf(SingleNodeModel("one")));
    WriteFile("t07.npk", ArchiveOf(SingleNodeModel("seven")));
    const struct {
        const char* Text;
        const char* Root;
    } cases[] = {{"", "one"}, {"-", "one"}, {"abc", "one"}, {"07", "seven"}, {"+7", "seven"}};
    for (const auto& c : cases) {
        {
            const QSignalBlocker quiet(Form->edtNum); // a change would load the built-in template
            Form->edtNum->Edit()->setText(c.Text);
        }
        // The path is a template, so the number box text alone decides between t01.npk and
        // t07.npk.
        EnterPath(PathOf("t%d.npk"));
        EXPECT_EQ(TreeLines(), std::vector<std::string>{RootLabel(c.Root)}) << c.Text;
    }
    EXPECT_EQ(Errors, std::vector<std::string>{});
}

// The texture lies in a folder literally named zone%d, while the model comes from zone01.npk. The
// log line shows the texture was looked up under the path text as typed, with the marker
// unreplaced, not beside the opened file.
TEST_F(TFormTest, TexturesAreLookedUpInTheFolderOfThePathText) {
    ASSERT_TRUE(QDir(Folder.path()).mkdir("zone%d"));
    const std::vector<uint8_t> dds = BuildSolidDds({}, {200, 20, 20, 255});
    WriteFile("zone%d/wood.dds", std::string(dds.begin(), dds.end()));
    // A node plus an image block naming wood.dds, so the load has one texture to fetch.
    TNifWriter writer(2);
    writer.Node({.Name = "house"});
    writer.Image({.FileName = "wood.dds"});
    writer.EndOfFile();
    WriteFile("zone01.npk", ArchiveOf(writer.Bytes()));

    EnterPath(PathOf("zone%d/house.npk"));
    EXPECT_EQ(Errors, std::vector<std::string>{});
    EXPECT_NE(MemoText().find("Loading texture " + PathOf("zone%d/wood.dds")), std::string::npos)
        << MemoText();
    ASSERT_EQ(Form->Textures->TextureList().size(), 1u);
    EXPECT_EQ(Form->Textures->TextureList()[0].ImageID, 1);
    // A non-zero texture name shows the texture was actually created, not just listed.
    EXPECT_NE(Form->Textures->TextureList()[0].TextureName, 0u);
}

// An archive's entry opens by name (any case, either separator) or number; the caption names the
// archive and the entry, the textures come from the archive's folder, and a missing entry leaves
// everything as it was.
TEST_F(TFormTest, ArchiveEntryPathOpensThatEntry) {
    const std::vector<uint8_t> dds = BuildSolidDds({}, {200, 20, 20, 255});
    WriteFile("wood.dds", std::string(dds.begin(), dds.end()));
    TNifWriter house(2);
    house.Node({.Name = "house"});
    house.Image({.FileName = "wood.dds"});
    house.EndOfFile();
    // Entries are added in this order, and the "#1" case below opens the house, so entry numbers
    // count from zero in adding order.
    TMpkWriter archive;
    archive.AddEntry("town.nif", SingleNodeModel("town"));
    archive.AddEntry("Meshes\\House.nif", house.Bytes());
    const std::string town = WriteFile("town01.npk", archive.Bytes());

    // Opens the second entry by a name that differs in case and separator from the stored
    // "Meshes\House.nif", then by number. Each way must give the same tree, texture folder and a
    // caption that repeats the entry exactly as typed.
    for (const std::string entry : {"meshes/HOUSE.nif", "#1"}) {
        EnterPath(town + "/" + entry);
        EXPECT_EQ(Errors, std::vector<std::string>{});
        EXPECT_EQ(TreeLines(), std::vector<std::string>{RootLabel("house")});
        EXPECT_EQ(Form->windowTitle().toStdString(), "town01.npk/" + entry + " - Form1");
        EXPECT_NE(MemoText().find("Loading texture " + PathOf("wood.dds")), std::string::npos);
    }
    // A missing entry reports the whole path, and the tree and caption stay those of the "#1" load
    // just before.
    EnterPath(town + "/missing.nif");
    EXPECT_EQ(Errors, std::vector<std::string>{"Cannot open file " + town + "/missing.nif"});
    EXPECT_EQ(TreeLines(), std::vector<std::string>{RootLabel("house")});
    EXPECT_EQ(Form->windowTitle().toStdString(), "town01.npk/#1 - Form1");
}

// Loading the same file twice: the log still starts with its "Memo1" line (rfind from 0 tests the
// prefix) and holds both loads' lines, so a load appends rather than replacing.
TEST_F(TFormTest, LogKeepsEveryLoadAfterItsFirstLine) {
    const std::string path = WriteFile("house.nif", SingleNodeModel("house"));
    EnterPath(path);
    EnterPath(path);
    const std::string memo = MemoText();
    EXPECT_EQ(memo.rfind("Memo1\n", 0), 0u) << memo;
    EXPECT_EQ(Occurrences(memo, "NiNode (0)"), 2u) << memo;
    EXPECT_EQ(Occurrences(memo, "  \"house\""), 2u) << memo;
}

// The pane gathers a load's lines in batches and groups of lines: every line must come out as
// it went in, across the groups, whatever bytes a name holds.
TEST_F(TFormTest, LogShowsEveryLineOfALoadAsWritten) {
    // Names as raw bytes and as they must appear: valid UTF-8 is shown decoded as UTF-8, the lone
    // byte that is not valid UTF-8 as its Latin-1 character, and the tab kept inside the line.
    const std::vector<std::string> names = {"plain name", "h\xc3\xa4us", "h\xe4us", "tab\there"};
    const std::vector<QString> shown = {"plain name", QString::fromUtf8("h\xc3\xa4us"),
                                        QString::fromLatin1("h\xe4us"), "tab\there"};
    TNifWriter writer(2);
    // 150 nodes write 300 lines, enough to need several groups of 64.
    constexpr uint32_t Count = 150; // two lines each: more than two groups of lines
    QStringList expected{"Memo1"};
    for (uint32_t i = 0; i < Count; ++i) {
        writer.Node({.Name = names[i % names.size()]});
        expected << QString("NiNode (%1)").arg(i) << "  \"" + shown[i % names.size()] + "\"";
    }
    writer.EndOfFile();
    EnterPath(WriteFile("names.nif", writer.Bytes()));
    EXPECT_EQ(Form->Memo1->toPlainText(), expected.join('\n'));
    // One block for "Memo1" plus one per group of 64 lines, rounded up: 1 + (300 + 63) / 64 = 1 +
    // 5 = 6.
    EXPECT_EQ(Form->Memo1->document()->blockCount(), 1 + (2 * Count + 63) / 64);
}

// An empty path still reports the open failure, with nothing after the message text, and leaves no
// model, an empty tree and only the log's first line.
TEST_F(TFormTest, EnterInAnEmptyPathBoxChangesNothing) {
    EnterPath("");
    EXPECT_EQ(Errors, std::vector<std::string>{"Cannot open file "});
    EXPECT_EQ(Form->Model, nullptr);
    EXPECT_EQ(TreeLines(), std::vector<std::string>{});
    EXPECT_EQ(MemoText(), "Memo1");
}

// A failure while opening leaves the previous model, tree, selection, textures and log alone.
TEST_F(TFormTest, PathThatCannotBeOpenedLeavesEverythingAsItWas) {
    // A loaded model with a selection and one texture, so each failure below has state it could
    // disturb.
    TNifWriter writer(2);
    writer.SwitchHead();
    writer.Node({.Name = "visible"});
    writer.Image({.FileName = "wall.dds"});
    writer.EndOfFile();
    const std::vector<uint8_t> dds = BuildSolidDds({}, {10, 200, 10, 255});
    WriteFile("wall.dds", std::string(dds.begin(), dds.end()));
    EnterPath(WriteFile("good.nif", writer.Bytes()));
    ASSERT_EQ(Errors, std::vector<std::string>{});
    ASSERT_NE(Form->SelectedObject(), nullptr);

    // Snapshot of everything a failed open must leave alone, including the model and selection
    // pointers.
    const TNIFFile* model = Form->Model.get();
    const TNIFNode* selected = Form->SelectedObject();
    const std::vector<std::string> tree = TreeLines();
    const std::string memo = MemoText();
    const std::vector<TTextureEntry> textures = Form->Textures->TextureList();
    ASSERT_EQ(textures.size(), 1u);

    // An archive written with no entries.
    TMpkWriter empty;
    const struct {
        std::string Path;
        // The failures: a missing file, a plain model saved under an archive extension (rejected
        // by the archive reader), and an empty archive whose message is not pinned.
        std::string Error; // empty: any message
    } failures[] = {
        {PathOf("missing.nif"), "Cannot open file " + PathOf("missing.nif")},
        {WriteFile("plain.npk", SingleNodeModel("x")), "Not an MPAK file"},
        {WriteFile("empty.npk", empty.Bytes()), ""},
    };
    for (const auto& failure : failures) {
        // Cleared each time so the check below sees exactly the one error from this attempt.
        Errors.clear();
        EnterPath(failure.Path);
        ASSERT_EQ(Errors.size(), 1u) << failure.Path;
        if (!failure.Error.empty()) {
            EXPECT_EQ(Errors[0], failure.Error);
        }
        EXPECT_EQ(Form->Model.get(), model) << failure.Path;
        EXPECT_EQ(Form->SelectedObject(), selected) << failure.Path;
        EXPECT_EQ(TreeLines(), tree) << failure.Path;
        EXPECT_EQ(MemoText(), memo) << failure.Path;
        ASSERT_EQ(Form->Textures->TextureList().size(), 1u);
        // The same texture name means the texture was kept, not rebuilt.
        EXPECT_EQ(Form->Textures->TextureList()[0].TextureName, textures[0].TextureName);
    }
}

// Unlike a failure to open, a failure after the read clears the tree and selection, but keeps the
// model as read and the log lines it wrote.
TEST_F(TFormTest, LoadThatFailsAfterTheReadEmptiesTheTree) {
    EnterPath(WriteFile("good.nif", SingleNodeModel("good")));
    ASSERT_EQ(TreeLines().size(), 1u);
    // A first block that is no node: the read ends well, choosing the pre-selection fails.
    TNifWriter noRoot(2);
    // A data block first, so the read succeeds but the first block cannot be taken as the root
    // node.
    noRoot.TriShapeData({.Vertices = {{0, 0, 0}}});
    noRoot.Node({.Name = "Scene"});
    EnterPath(WriteFile("noroot.nif", noRoot.Bytes()));
    EXPECT_EQ(Errors, std::vector<std::string>{"Invalid class typecast"});
    EXPECT_EQ(TreeLines(), std::vector<std::string>{});
    EXPECT_EQ(Form->SelectedObject(), nullptr);
    ASSERT_NE(Form->Model, nullptr); // the part read stays, as the reader left it
    EXPECT_EQ(Form->Model->Count(), 2);
    EXPECT_NE(MemoText().find("NiTriShapeData (0)"), std::string::npos);
}

// Button1 loads Form->Template with the number box value and ignores the path box, whose text
// stays as set.
TEST_F(TFormTest, Button1LoadsTheBuiltInTemplateWhateverThePathBoxHolds) {
    Form->Template = PathOf("town%d.npk");
    WriteFile("town02.npk", ArchiveOf(SingleNodeModel("two")));
    WriteFile("town05.npk", ArchiveOf(SingleNodeModel("five")));
    Form->edtFile->setText(QString::fromStdString(PathOf("other.nif")));

    Form->edtNum->SetValueSilently(2);
    Form->Button1->click();
    EXPECT_EQ(TreeLines(), std::vector<std::string>{RootLabel("two")});

    // setValue, unlike SetValueSilently, fires the change that loads the template again.
    Form->edtNum->setValue(5); // a change of the number loads the template again
    EXPECT_EQ(TreeLines(), std::vector<std::string>{RootLabel("five")});
    EXPECT_EQ(Form->edtFile->text().toStdString(), PathOf("other.nif"));
    EXPECT_EQ(Errors, std::vector<std::string>{});
}

// Takes both a plain file and a template from the dialog; the path box is set to the chosen text,
// marker included.
TEST_F(TFormTest, BrowseLoadsTheChosenFileOrTemplate) {
    const std::string plain = WriteFile("chosen.nif", SingleNodeModel("chosen"));
    WriteFile("tpl01.npk", ArchiveOf(SingleNodeModel("template")));
    const struct {
        std::string Chosen;
        const char* Root;
    } cases[] = {{plain, "chosen"}, {PathOf("tpl%d.npk"), "template"}};
    for (const auto& c : cases) {
        // Queued with a zero delay so it runs from the event loop while Button2Click waits on the
        // dialog, answering it as a user would.
        QTimer::singleShot(0, Form->OpenDialog, [&] {
            Form->OpenDialog->selectFile(QString::fromStdString(c.Chosen));
            static_cast<QDialog*>(Form->OpenDialog)->accept(); // QFileDialog's own accept
        });
        Form->Button2Click();
        EXPECT_EQ(Form->edtFile->text().toStdString(), c.Chosen);
        EXPECT_EQ(TreeLines(), std::vector<std::string>{RootLabel(c.Root)}) << c.Chosen;
    }
    EXPECT_EQ(Errors, std::vector<std::string>{});
}

// A rejected dialog leaves the path box, model and log untouched and reports nothing.
TEST_F(TFormTest, BrowseCancelledChangesNothing) {
    const QString before = Form->edtFile->text();
    QTimer::singleShot(0, Form->OpenDialog, [&] { Form->OpenDialog->reject(); });
    Form->Button2Click();
    EXPECT_EQ(Form->edtFile->text(), before);
    EXPECT_EQ(Form->Model, nullptr);
    EXPECT_EQ(MemoText(), "Memo1");
    EXPECT_EQ(Errors, std::vector<std::string>{});
}

// Textures come last: a bad texture file ends the command with the model and tree in place.
TEST_F(TFormTest, BadTextureFileLeavesModelAndTree) {
    // The bad file is 200 bytes of 'x', with no DDS header. Images are good, bad, good: loading
    // stops at the bad one, so only the first texture exists and the third, though the same file,
    // adds none.
    const std::vector<uint8_t> good = BuildSolidDds({}, {10, 10, 200, 255});
    WriteFile("first.dds", std::string(good.begin(), good.end()));
    WriteFile("bad.dds", std::string(200, 'x'));
    TNifWriter writer(2);
    writer.Node({.Name = "house"});
    writer.Image({.FileName = "first.dds"});
    writer.Image({.FileName = "bad.dds"});
    writer.Image({.FileName = "first.dds"});
    writer.EndOfFile();
    EnterPath(WriteFile("house.nif", writer.Bytes()));
    EXPECT_EQ(Errors, std::vector<std::string>{"DDS header magic not found"});
    EXPECT_EQ(TreeLines(), std::vector<std::string>{RootLabel("house")});
    ASSERT_EQ(Form->Textures->TextureList().size(), 1u); // made before the bad one, none after
    EXPECT_EQ(Form->Textures->TextureList()[0].ImageID, 1);
}

// Start-up from the command line: the path as if typed and entered, the number set first
// without loading the built-in template; a number alone loads the template.
TEST_F(TFormTest, CommandLineLoadsAtStartUp) {
    // The number is set first and only the path is loaded. The template is tried only when no path
    // is given, and a path alone that is missing reports that path.
    Form->Template = PathOf("town%d.npk");
    WriteFile("zone03.npk", ArchiveOf(SingleNodeModel("three")));
    WriteFile("town04.npk", ArchiveOf(SingleNodeModel("four")));

    TCommandLine both;
    both.Number = 3;
    both.Path = PathOf("zone%d.npk");
    StartWith(*Form, both);
    EXPECT_EQ(Errors, std::vector<std::string>{}); // the missing town03.npk was not tried
    EXPECT_EQ(Form->edtFile->text().toStdString(), PathOf("zone%d.npk"));
    EXPECT_EQ(Form->edtNum->Edit()->text(), "3");
    EXPECT_EQ(TreeLines(), std::vector<std::string>{RootLabel("three")});

    TCommandLine number;
    number.Number = 4;
    StartWith(*Form, number);
    EXPECT_EQ(Errors, std::vector<std::string>{});
    EXPECT_EQ(TreeLines(), std::vector<std::string>{RootLabel("four")});

    TCommandLine path;
    path.Path = PathOf("missing.nif");
    StartWith(*Form, path);
    EXPECT_EQ(Errors, std::vector<std::string>{"Cannot open file " + PathOf("missing.nif")});
}
