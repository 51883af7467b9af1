// The archive window on the real main window: what it lists, the filter typed key by key,
// sorting by a header click, opening an entry with Enter or a double click, extracting through
// the real folder dialog, and following the loads of other models.
#include "FormFixture.h"

#include "ArchiveEntryModel.h"
#include "ArchiveWindow.h"
#include "Exceptions.h"
#include "MPKFile.h"

#include <QAction>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <filesystem>

namespace {

// Entry i of an archive made here is stamped Stamp + i * 3600 seconds, so with five entries the
// stamps run from this second to four hours later.
constexpr uint32_t Stamp = 1000000000; // 2001-09-09 01:46:40 UTC

// One entry to write into a test archive: the name stored in its record and its uncompressed
// bytes.
struct TEntryMade {
    std::string Name;
    std::string Data;
};

// The entries of a.npk: models whose root is named after the entry, and two other files.
std::vector<TEntryMade> SampleEntries() {
    // The names mix '\' and '/' as separators and upper and lower case. "house.nif" and
    // "house.dds" share a stem, so a filter on "house" catches both. The 5000 equal bytes of
    // readme.txt pack far smaller than they are, which gives its ratio a clear value.
    return {
        {"house.nif", SingleNodeModel("house")}, {"meshes\\Tower.NIF", SingleNodeModel("tower")},
        {"readme.txt", std::string(5000, 'r')},  {"meshes/wall.nif", SingleNodeModel("wall")},
        {"house.dds", std::string(3, 'd')},
    };
}

// Entries keep the vector's order, so an entry's archive index is its position in the vector.
std::string ArchiveBytes(const std::vector<TEntryMade>& entries) {
    TMpkWriter writer;
    for (size_t i = 0; i < entries.size(); ++i)
        writer.AddEntry(entries[i].Name, entries[i].Data, Stamp + uint32_t(i) * 3600);
    return writer.Bytes();
}

// Every file and folder below root, relative to it, sorted.
std::vector<std::string> TreeOf(const std::string& root) {
    // Folders are listed as well as files, so an extracted "ok/inner.nif" also yields "ok".
    std::vector<std::string> paths;
    for (const auto& item : std::filesystem::recursive_directory_iterator(root))
        paths.push_back(std::filesystem::relative(item.path(), root).generic_string());
    // Directory iteration order is unspecified, and sorting makes whole-tree comparisons exact.
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Window stays null until OpenArchive has run, so each test must call OpenArchive before any
// helper that reads Window.
class TArchiveWindowTest : public TFormTest {
  protected:
    // Loads the archive's entry 0 and opens "Archive contents…".
    void OpenArchive(const std::string& name, const std::vector<TEntryMade>& entries) {
        // WriteFile puts the archive in the fixture's folder. EnterPath loads that file in the
        // main window, which must happen before the View menu offers the archive action.
        const std::string path = WriteFile(name, ArchiveBytes(entries));
        EnterPath(path);
        ASSERT_TRUE(Form->mnuView->actions().contains(Form->atnArchiveContents));
        ASSERT_EQ(Form->atnArchiveContents->text(), "Archive contents…");
        ASSERT_TRUE(Form->atnArchiveContents->isEnabled());
        Form->atnArchiveContents->trigger();
        Window = Form->findChild<TArchiveWindow*>("ArchiveWindow");
        ASSERT_NE(Window, nullptr);
        ASSERT_TRUE(Window->isVisible());
    }
    // The column's texts, row by row.
    std::vector<std::string> Column(int column) const {
        // Rows are read through the model that the view shows, so the texts follow the current
        // sort and filter, not the archive's order.
        std::vector<std::string> texts;
        for (int row = 0; row < Window->Entries->rowCount(); ++row)
            texts.push_back(Window->Entries->index(row, column).data().toString().toStdString());
        return texts;
    }
    void TypeFilter(const QString& text) {
        // The field is cleared first so each call sets the whole pattern. The text is then typed
        // key by key, so the list updates after every character, as it would for a user.
        Window->edtFilter->clear();
        QTest::keyClicks(Window->edtFilter, text);
    }
    void SelectRow(int row) {
        // Clearing first leaves exactly one selected row, so extraction takes only that entry.
        Window->lvwEntries->selectionModel()->clearSelection();
        Window->lvwEntries->selectRow(row);
    }
    int RowNamed(const std::string& name) const {
        // Names must match exactly, letter case included; -1 means no row holds the name, which
        // callers assert against.
        const std::vector<std::string> names = Column(TArchiveEntryModel::colName);
        const auto at = std::find(names.begin(), names.end(), name);
        return at == names.end() ? -1 : int(at - names.begin());
    }
    // Presses Extract… and chooses folder in the real dialog.
    void ExtractTo(const std::string& folder) {
        // The zero-delay timer fires only once the dialog's own event loop runs after the click.
        // The callback then picks the folder and accepts the dialog, so the real dialog code runs
        // without a person.
        QTimer::singleShot(0, Window->ExtractDialog, [&] {
            Window->ExtractDialog->setDirectory(QString::fromStdString(folder));
            Window->ExtractDialog->selectFile(QString::fromStdString(folder));
            static_cast<QDialog*>(Window->ExtractDialog)->accept();
        });
        // The click returns only after the dialog has closed, so the callback above has already
        // run; that is why capturing folder by reference holds.
        QTest::mouseClick(Window->btnExtract, Qt::LeftButton);
    }

    TArchiveWindow* Window = nullptr;
};

} // namespace

TEST_F(TArchiveWindowTest, ListsEveryEntryWithItsSizesRatioAndTimeStamp) {
    OpenArchive("a.npk", SampleEntries());
    EXPECT_EQ(Window->windowTitle(), "Archive contents - a.npk");
    EXPECT_EQ(Column(TArchiveEntryModel::colName),
              (std::vector<std::string>{"house.nif", "meshes\\Tower.NIF", "readme.txt",
                                        "meshes/wall.nif", "house.dds"}));
    EXPECT_EQ(Column(TArchiveEntryModel::colIndex),
              (std::vector<std::string>{"0", "1", "2", "3", "4"}));
    // Entry 0 carries the stamp itself, shown in UTC.
    EXPECT_EQ(Column(TArchiveEntryModel::colTimeStamp)[0], "2001-09-09 01:46:40");
    EXPECT_EQ(Column(TArchiveEntryModel::colTimeStamp)[4], "2001-09-09 05:46:40");
    const std::vector<TEntryMade> made = SampleEntries();
    // The archive is read back so the packed size and ratio columns are checked against the
    // reader's own figures rather than guessed.
    TMPKFile archive(PathOf("a.npk"));
    for (int row = 0; row < 5; ++row) {
        const TMPKDirectoryEntry& entry = archive.Entries.Items(row);
        EXPECT_EQ(Column(TArchiveEntryModel::colSize)[size_t(row)],
                  std::to_string(made[size_t(row)].Data.size()));
        EXPECT_EQ(Column(TArchiveEntryModel::colPackedSize)[size_t(row)],
                  std::to_string(entry.CompressedSize));
        EXPECT_EQ(Column(TArchiveEntryModel::colRatio)[size_t(row)],
                  std::to_string(entry.Ratio) + "%");
    }
    // 5000 equal bytes pack to a few dozen: the ratio shows the saving, not a copy of a size.
    EXPECT_GT(archive.Entries.Items(2).Ratio, 90);
    EXPECT_EQ(Window->lblCount->text(), "5 of 5 entries");
    EXPECT_EQ(Errors, std::vector<std::string>{});
}

// Cases show the rules in turn. Matching ignores letter case ("*.nif" keeps Tower.NIF). Plain text
// matches anywhere in a name ("HOUSE"). A pattern with a wildcard must match the whole name, which
// is why "?" keeps nothing. "meshes/t*" also matches a '\' separator. An empty filter brings back
// every entry in archive order.
TEST_F(TArchiveWindowTest, FilterNarrowsTheListAsOneTypes) {
    OpenArchive("a.npk", SampleEntries());
    const struct {
        const char* Typed;
        std::vector<std::string> Names;
    } cases[] = {
        {"*.nif", {"house.nif", "meshes\\Tower.NIF", "meshes/wall.nif"}},
        {"HOUSE", {"house.nif", "house.dds"}},
        {"meshes/t*", {"meshes\\Tower.NIF"}},
        {"h?use.*", {"house.nif", "house.dds"}},
        {"?", {}},
        {"zzz", {}},
        {"", {"house.nif", "meshes\\Tower.NIF", "readme.txt", "meshes/wall.nif", "house.dds"}},
    };
    for (const auto& c : cases) {
        TypeFilter(c.Typed);
        EXPECT_EQ(Column(TArchiveEntryModel::colName), c.Names) << c.Typed;
    }
    // Each key narrows at once: after "w" only one name holds it.
    TypeFilter("w");
    EXPECT_EQ(Column(TArchiveEntryModel::colName),
              (std::vector<std::string>{"meshes\\Tower.NIF", "meshes/wall.nif"}));
    // "wa" occurs only in "wall", while "Tower" also holds a "w".
    QTest::keyClicks(Window->edtFilter, "a");
    EXPECT_EQ(Column(TArchiveEntryModel::colName), std::vector<std::string>{"meshes/wall.nif"});
    EXPECT_EQ(Window->lblCount->text(), "1 of 5 entries");
    // Backspace takes the filter back to "w", so the two rows return.
    QTest::keyClick(Window->edtFilter, Qt::Key_Backspace);
    EXPECT_EQ(Column(TArchiveEntryModel::colName).size(), 2u);
}

TEST_F(TArchiveWindowTest, HeaderClicksSortBySizeBothWaysAndBackToArchiveOrder) {
    OpenArchive("a.npk", SampleEntries());
    QHeaderView* header = Window->lvwEntries->horizontalHeader();
    const auto clickHeader = [&](int column) {
        // The click lands in the middle of the section, in viewport coordinates, so the header's
        // own sort toggle runs.
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    };
    const auto sizes = [&] {
        std::vector<int> values;
        for (const std::string& text : Column(TArchiveEntryModel::colSize))
            values.push_back(std::stoi(text));
        return values;
    };
    // Section positions are valid only once the header is laid out, which needs the window shown
    // and exposed.
    Window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window));
    SelectRow(RowNamed("readme.txt"));
    // The first click sorts ascending: house.dds (3 bytes) comes first and readme.txt (5000 bytes)
    // last.
    clickHeader(TArchiveEntryModel::colSize);
    std::vector<int> ascending = sizes();
    EXPECT_TRUE(std::is_sorted(ascending.begin(), ascending.end()));
    EXPECT_EQ(Column(TArchiveEntryModel::colName).front(), "house.dds");
    EXPECT_EQ(Column(TArchiveEntryModel::colName).back(), "readme.txt");
    // A second click on the same header reverses the order.
    clickHeader(TArchiveEntryModel::colSize);
    std::vector<int> descending = sizes();
    EXPECT_TRUE(std::is_sorted(descending.rbegin(), descending.rend()));
    EXPECT_EQ(Column(TArchiveEntryModel::colName).front(), "readme.txt");
    // The selection stays on its entry while the rows move.
    EXPECT_EQ(Window->EntriesToExtract(), std::vector<int32_t>{2});
    // The filter keeps the order chosen.
    TypeFilter("*.nif");
    descending = sizes();
    EXPECT_EQ(descending.size(), 3u);
    EXPECT_TRUE(std::is_sorted(descending.rbegin(), descending.rend()));
    TypeFilter("");
    // This is not plain byte order: in bytes '/' sorts before '\', yet "meshes\Tower.NIF" comes
    // before "meshes/wall.nif".
    clickHeader(TArchiveEntryModel::colName);
    EXPECT_EQ(Column(TArchiveEntryModel::colName),
              (std::vector<std::string>{"house.dds", "house.nif", "meshes\\Tower.NIF",
                                        "meshes/wall.nif", "readme.txt"}));
    // Sorting by index gives back the archive's own order.
    clickHeader(TArchiveEntryModel::colIndex);
    EXPECT_EQ(Column(TArchiveEntryModel::colIndex),
              (std::vector<std::string>{"0", "1", "2", "3", "4"}));
}

TEST_F(TArchiveWindowTest, EnterOrDoubleClickOpensTheEntryInTheMainWindow) {
    std::vector<TEntryMade> entries = SampleEntries();
    // Alike but for letter case: the name alone would lead to the first, so the second opens by
    // its number.
    entries.push_back({"HOUSE.NIF", SingleNodeModel("upper")});
    OpenArchive("a.npk", entries);
    Window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window));
    Window->lvwEntries->setFocus();
    // Enter must open the entry and press no button: a folder dialog that comes up is recorded
    // and sent away, so that the test goes on.
    bool extractAsked = false;
    // The timer polls every 10 ms, so a dialog opened by mistake is noted and rejected instead of
    // blocking the test.
    QTimer guard;
    guard.setInterval(10);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (Window->ExtractDialog->isVisible()) {
            extractAsked = true;
            Window->ExtractDialog->reject();
        }
    });
    guard.start();

    const struct {
        const char* Name;
        bool DoubleClick;
        const char* Caption;
        const char* Root;
    } cases[] = {
        {"meshes/wall.nif", false, "a.npk/meshes/wall.nif - Form1", "wall"},
        {"house.nif", false, "a.npk/house.nif - Form1", "house"},
        {"meshes\\Tower.NIF", true, "a.npk/meshes\\Tower.NIF - Form1", "tower"},
        {"HOUSE.NIF", false, "a.npk/#5 - Form1", "upper"},
    };
    for (const auto& c : cases) {
        const int row = RowNamed(c.Name);
        ASSERT_GE(row, 0) << c.Name;
        const QModelIndex index = Window->Entries->index(row, TArchiveEntryModel::colName);
        // The current index decides which entry Enter or the double click opens.
        Window->lvwEntries->setCurrentIndex(index);
        if (c.DoubleClick) {
            const QPoint at = Window->lvwEntries->visualRect(index).center();
            // As a window system delivers a double click: a click, then a second press within
            // the interval.
            QTest::mouseClick(Window->lvwEntries->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(Window->lvwEntries->viewport(), Qt::LeftButton, {}, at);
        } else {
            QTest::keyClick(Window->lvwEntries, Qt::Key_Return);
        }
        EXPECT_EQ(Form->windowTitle().toStdString(), c.Caption);
        // Each model's root is named after its entry, so the tree's single line proves which entry
        // was loaded.
        EXPECT_EQ(TreeLines(),
                  std::vector<std::string>{"TNiNode\"" + std::string(c.Root) + "\" (0 props)"});
    }
    // The window stays on its archive and lists it still.
    EXPECT_TRUE(Window->isVisible());
    // Six rows, because the appended HOUSE.NIF makes a sixth entry.
    EXPECT_EQ(Window->Entries->rowCount(), 6);
    EXPECT_FALSE(extractAsked);
    EXPECT_EQ(Errors, std::vector<std::string>{});
}

TEST_F(TArchiveWindowTest, ExtractWritesTheSelectionAndRefusesHostileNames) {
    const std::vector<TEntryMade> entries = {
        {"house.nif", SingleNodeModel("house")},
        {"../evil.nif", "evil"},
        {"ok/inner.nif", "inner"},
        {"/abs.nif", "abs"},
        {"C:\\drive.nif", "drive"},
        {"a\\..\\..\\z.nif", "z"},
    };
    OpenArchive("a.npk", entries);
    const std::string tree = PathOf("tree");
    const std::string one = tree + "/one";
    const std::string all = tree + "/all";
    std::filesystem::create_directories(one);
    std::filesystem::create_directories(all);

    // Only "ok/inner.nif" survives this filter, so row 0 is that entry. Extracting it keeps its
    // subfolder under "one".
    TypeFilter("inner");
    SelectRow(0);
    ExtractTo(one);
    EXPECT_EQ(TreeOf(tree), (std::vector<std::string>{"all", "one", "one/ok", "one/ok/inner.nif"}));

    TypeFilter("");
    // With nothing selected, extraction takes all six entries. Only house.nif and ok/inner.nif are
    // written; the other four names are refused and logged.
    Window->lvwEntries->selectionModel()->clearSelection();
    ExtractTo(all);
    // Nothing lands outside the folder chosen, and every hostile name is named in the log.
    EXPECT_EQ(TreeOf(tree),
              (std::vector<std::string>{"all", "all/house.nif", "all/ok", "all/ok/inner.nif", "one",
                                        "one/ok", "one/ok/inner.nif"}));
    EXPECT_FALSE(std::filesystem::exists(PathOf("evil.nif")));
    const std::string log = MemoText();
    for (const char* line :
         {"Refused ../evil.nif: \"..\" segment", "Refused /abs.nif: absolute path",
          "Refused C:\\drive.nif: drive letter", "Refused a\\..\\..\\z.nif: \"..\" segment",
          "Extracted 1 of 1 entries", "Extracted 2 of 6 entries"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    std::string inner;
    // The first line of the extracted file must be the entry's bytes, which shows it is the
    // entry's data and not merely a file of that name.
    std::getline(std::ifstream(one + "/ok/inner.nif"), inner);
    EXPECT_EQ(inner, "inner");
    EXPECT_EQ(Errors, std::vector<std::string>{});
}

TEST_F(TArchiveWindowTest, ExtractIntoAFolderThatCannotBeMadeRaises) {
    OpenArchive("a.npk", SampleEntries());
    // "plain" is a regular file, so no folder can be made beneath it.
    WriteFile("plain", "not a folder");
    try {
        // Called directly, without the dialog, so the error surfaces here as an exception instead
        // of in the log.
        Window->ExtractEntriesTo({0}, PathOf("plain/sub"));
        ADD_FAILURE() << "no error";
    } catch (const Exception& error) {
        // rfind from position 0 tests that the message starts with this text; more may follow it.
        EXPECT_EQ(error.Message.rfind("Cannot make folder " + PathOf("plain/sub"), 0), 0u)
            << error.Message;
    }
}

TEST_F(TArchiveWindowTest, FollowsTheLoadsOfOtherModels) {
    OpenArchive("a.npk", SampleEntries());
    WriteFile("b.npk", ArchiveBytes({{"b0.nif", SingleNodeModel("b0")}, {"b1.txt", "x"}}));
    WriteFile("single.npk", ArchiveOf(SingleNodeModel("single")));
    WriteFile("plain.nif", SingleNodeModel("plain"));

    EnterPath(PathOf("b.npk"));
    EXPECT_TRUE(Window->isVisible());
    EXPECT_EQ(Window->windowTitle(), "Archive contents - b.npk");
    EXPECT_EQ(Column(TArchiveEntryModel::colName), (std::vector<std::string>{"b0.nif", "b1.txt"}));

    EnterPath(PathOf("single.npk"));
    // A single-entry archive hides the list, yet the action stays enabled for showing it on
    // request.
    EXPECT_FALSE(Window->isVisible());
    EXPECT_TRUE(Form->atnArchiveContents->isEnabled()); // one entry still lists on request

    // Loading one entry of a.npk by its path still lets the window list the whole archive.
    EnterPath(PathOf("a.npk") + "/meshes/wall.nif");
    Form->atnArchiveContents->trigger();
    EXPECT_TRUE(Window->isVisible());
    EXPECT_EQ(Window->Entries->rowCount(), 5);

    // A plain model has no entries, so the window closes and the action is disabled.
    EnterPath(PathOf("plain.nif"));
    EXPECT_FALSE(Window->isVisible());
    EXPECT_FALSE(Form->atnArchiveContents->isEnabled());
    EXPECT_EQ(Errors, std::vector<std::string>{});
}

TEST_F(TArchiveWindowTest, BrowseOfAnArchiveOfSeveralEntriesOpensTheList) {
    WriteFile("many.npk", ArchiveBytes(SampleEntries()));
    WriteFile("single.npk", ArchiveOf(SingleNodeModel("single")));
    const struct {
        const char* Chosen;
        bool Listed;
    } cases[] = {{"single.npk", false}, {"many.npk", true}};
    for (const auto& c : cases) {
        // The callback answers the Open dialog that Button2Click brings up, selecting the file and
        // accepting.
        QTimer::singleShot(0, Form->OpenDialog, [&] {
            Form->OpenDialog->selectFile(QString::fromStdString(PathOf(c.Chosen)));
            static_cast<QDialog*>(Form->OpenDialog)->accept();
        });
        Form->Button2Click();
        // The window may never have been made, so a null result counts as not listed.
        auto* window = Form->findChild<TArchiveWindow*>("ArchiveWindow");
        EXPECT_EQ(window != nullptr && window->isVisible(), c.Listed) << c.Chosen;
        if (c.Listed) {
            EXPECT_EQ(window->Entries->rowCount(), 5);
        }
    }
    EXPECT_EQ(Errors, std::vector<std::string>{});
}
