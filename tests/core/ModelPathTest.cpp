#include "ModelPath.h"

#include "Exceptions.h"
#include "MpkWriter.h"
#include "NIFFile.h"
#include "NifWriter.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

void WriteText(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadAll(TStream& stream) {
    std::string bytes(static_cast<size_t>(stream.Size() - stream.Position()), '\0');
    stream.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    return bytes;
}

} // namespace

TEST(ModelPath, ResolveTemplate) {
    struct Case {
        const char* Text;
        int Number;
        const char* Expected;
    };
    const Case cases[] = {
        {"x/models/house%d.npk", 7, "x/models/house07.npk"},
        {"x/models/house%d.npk", 31, "x/models/house31.npk"},
        {"x/models/house%d.npk", 1, "x/models/house01.npk"},
        // The text after the marker is dropped and ".npk" added, whatever it said.
        {"x/models/a%db.nif", 3, "x/models/a03.npk"},
        {"x/zone%d/house.npk", 1, "x/zone01.npk"},
        // Only the first marker counts.
        {"a%db%dc", 4, "a04.npk"},
        {"%d", 12, "12.npk"},
        {"%%d", 5, "%05.npk"},
        // The marker is case-sensitive.
        {"x/models/house%D.npk", 7, "x/models/house%D.npk"},
        {"x/models/house.nif", 7, "x/models/house.nif"},
        {"", 7, ""},
        // "%2.2d" pads to two digits and no further.
        {"t%d", 100, "t100.npk"},
        {"t%d", 0, "t00.npk"},
        {"t%d", -3, "t-03.npk"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveModelPath(c.Text, c.Number), c.Expected) << c.Text << " with " << c.Number;
}

TEST(ModelPath, ArchiveByExtension) {
    struct Case {
        const char* Path;
        bool Archive;
    };
    const Case cases[] = {
        {"x/models/house07.npk", true},
        {"X/MODELS/HOUSE01.NPK", true},
        {"model.MPK", true},
        {"model.mpk", true},
        {"a/b.Npk", true},
        {".npk", true},
        {"model.nif", false},
        {"model", false},
        {"model.npk.bak", false},
        {"model.npkx", false},
        {"model.np", false},
        {"modelnpk", false},
        // A dot in a folder name is no extension of the file.
        {"dir.npk/model", false},
        {"dir.npk/model.nif", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsArchiveFile(c.Path), c.Archive) << c.Path;
}

TEST(ModelPath, TextureFolderFromTheText) {
    struct Case {
        const char* Text;
        const char* Folder;
    };
    const Case cases[] = {
        // The path text's folder, not the resolved path's: the marker stays.
        {"x/zone%d/house.npk", "x/zone%d/"},
        {"x/models/house%d.npk", "x/models/"},
        {"/abs/file.nif", "/abs/"},
        {"a/b/", "a/b/"},
        {"house.nif", ""},
        {"", ""},
        // A backslash is no folder separator here.
        {"x\\models\\house.nif", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TModelPath::FromText(c.Text, 1).TextureFolder(), c.Folder) << c.Text;
}

TEST(ModelPath, SpinValueOfText) {
    struct Case {
        const char* Text;
        int Value;
    };
    const Case cases[] = {
        {"7", 7},
        {"31", 31},
        {"012", 12},
        {" 12 ", 12},
        {"+5", 5},
        {"-3", -3},
        {"45", 45},
        {"0", 0},
        {"", 1},
        {"   ", 1},
        {"abc", 1},
        {"7x", 1},
        {"1.5", 1},
        {"0x10", 1},
        {"+-5", 1},
        {"+", 1},
        {"-", 1},
        {"99999999999", 1},
        {"2147483647", 2147483647},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SpinValue(c.Text), c.Value) << '"' << c.Text << '"';
    // A number box text that is no number gives 01 in the path.
    EXPECT_EQ(ResolveModelPath("x/models/house%d.npk", SpinValue("abc")), "x/models/house01.npk");
}

TEST(ModelPath, OpenArchiveTakesEntryZero) {
    const TTempFolder folder("modelpath");
    TMpkWriter writer;
    writer.Prologue("test archive");
    writer.AddEntry("town01.nif", std::string(3000, 'A') + "first entry");
    writer.AddEntry("other.nif", "second entry");
    for (const char* name : {"town01.npk", "TOWN02.MPK"}) {
        writer.SaveToFile(folder.File(name));
        const std::unique_ptr<TStream> stream =
            OpenModelStream(TModelPath::Named(folder.File(name)));
        ASSERT_TRUE(stream) << name;
        EXPECT_EQ(stream->Position(), 0) << name;
        EXPECT_EQ(ReadAll(*stream), std::string(3000, 'A') + "first entry") << name;
    }
}

TEST(ModelPath, OpenPlainFile) {
    const TTempFolder folder("modelpath");
    WriteText(folder.File("model"), "plain bytes");
    const std::unique_ptr<TStream> plain = OpenModelStream(TModelPath::Named(folder.File("model")));
    EXPECT_EQ(ReadAll(*plain), "plain bytes");
    EXPECT_EQ(plain->Write("x", 1), 0); // read-only
}

// A file that starts with "MPAK" is an archive whatever its name; anything else that the
// extension does not call an archive is read as it is, from its first byte.
TEST(ModelPath, ArchiveByContent) {
    const TTempFolder folder("modelpath");
    TMpkWriter writer;
    writer.AddEntry("a.nif", "inside");
    const std::string archive = writer.Bytes();
    struct Case {
        const char* Name;
        std::string Bytes;
        std::string Read;
    };
    const Case cases[] = {
        {"town01.bin", archive, "inside"},
        {"town01", archive, "inside"},
        {"model.npk.bak", archive, "inside"},
        {"model.nif", archive, "inside"},
        {"dir.npk", archive, "inside"},
        {"short", "MPA", "MPA"},
        {"lower", "mpak and more", "mpak and more"},
        {"late", " MPAK", " MPAK"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        WriteText(folder.File(c.Name), c.Bytes);
        const std::unique_ptr<TStream> stream =
            OpenModelStream(TModelPath::Named(folder.File(c.Name)));
        EXPECT_EQ(stream->Position(), 0) << c.Name;
        EXPECT_EQ(ReadAll(*stream), c.Read) << c.Name;
    }
}

TEST(ModelPath, OpenFailures) {
    const TTempFolder folder("modelpath");
    WriteText(folder.File("fake.npk"), "not an archive at all");
    // The magic alone makes an archive of it, so its damage is the archive's error.
    WriteText(folder.File("fake.bin"), "MPAK and then no archive");
    TMpkWriter empty;
    empty.SaveToFile(folder.File("empty.npk"));

    struct Case {
        std::string Path;
        std::string Message;
    };
    const Case cases[] = {
        {folder.File("missing.nif"), "Cannot open file " + folder.File("missing.nif")},
        {folder.File("missing.npk"), "Cannot open file " + folder.File("missing.npk")},
        {"", "Cannot open file "},
        {folder.File("fake.npk"), "Not an MPAK file"},
        {folder.File("fake.bin"), "error"},
        {folder.File("empty.npk"), "List index out of bounds (0)"},
    };
    for (const Case& c : cases) {
        try {
            OpenModelStream(TModelPath::Named(c.Path));
            ADD_FAILURE() << c.Path << ": no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message, c.Message) << c.Path;
        }
    }
}

namespace {

// The reader's log of a load, and where the stream was left.
std::vector<std::string> LoadLog(TStream& stream) {
    std::vector<std::string> log;
    TNIFFile model;
    model.LoadFromStream(stream, [&](const std::string& line) { log.push_back(line); });
    log.push_back("objects " + std::to_string(model.Count()) + ", stopped at " +
                  std::to_string(stream.Position()));
    return log;
}

} // namespace

TEST(ModelPath, PlainFileOfManyBuffersLoadsAsFromMemory) {
    // Blocks and unknown blocks of all sizes, so that values, strings and the unknown-block scan
    // (which reads ahead and seeks back) meet the file stream's buffer edges everywhere.
    TNifWriter w(2);
    w.Node({.Name = "Scene"});
    for (int i = 0; i < 300; ++i) {
        w.TriShape({.Name = std::string(static_cast<size_t>(i % 37 + 2), 'n'),
                    .Data = w.BlockCount() + 1});
        w.TriShapeData(
            {.Vertices = std::vector<TNifVec3>(static_cast<size_t>(i % 50 + 3), {1, 2, 3}),
             .Indices = {0, 1, 2}});
        if (i % 5 == 0)
            w.Unknown("NiCamera", std::string(static_cast<size_t>(2000 + 97 * i), '\x40'));
    }
    ASSERT_GT(w.Size(), static_cast<size_t>(4 * TFileStream::BufferSize));
    const TTempFolder folder("modelpath");
    WriteText(folder.File("model.nif"), w.Bytes());

    const std::unique_ptr<TStream> file =
        OpenModelStream(TModelPath::Named(folder.File("model.nif")));
    TMemoryStream memory;
    memory.WriteBuffer(w.Bytes().data(), static_cast<int64_t>(w.Size()));
    memory.SetPosition(0);
    const std::vector<std::string> fromFile = LoadLog(*file);
    const std::vector<std::string> fromMemory = LoadLog(memory);
    EXPECT_EQ(fromFile, fromMemory);
    EXPECT_EQ(fromMemory.back(), "objects " + std::to_string(w.BlockCount() - 60) +
                                     ", stopped at " + std::to_string(w.Size()));
}

// What the value makes of a text, each with one walk of the path at most: the file opened, the
// entry, whether it is an archive (by name, by content, or as an entry's), the caption's name
// and the texture folder.
TEST(ModelPath, ValueMadeOnceFromTheText) {
    const TTempFolder folder("modelpath");
    TMpkWriter writer;
    writer.AddEntry("first.nif", "x");
    writer.AddEntry("Sub\\B.nif", "x");
    folder.Write("town07.npk", writer.Bytes());
    folder.Write("packed.dat", writer.Bytes());
    folder.Write("plain.nif", "not an archive");
    const std::string dir = folder.Folder();
    struct TCase {
        std::string Text;
        int Number;
        std::string Path, File, Entry;
        bool InArchive, Archive;
        std::string Caption, TextureFolder;
    };
    const TCase cases[] = {
        {dir + "plain.nif", 1, dir + "plain.nif", dir + "plain.nif", "", false, false, "plain.nif",
         dir},
        {dir + "packed.dat", 1, dir + "packed.dat", dir + "packed.dat", "", false, true,
         "packed.dat", dir},
        {dir + "town%d.npk", 7, dir + "town07.npk", dir + "town07.npk", "", false, true,
         "town07.npk", dir},
        {dir + "town07.npk/sub/b.NIF", 1, dir + "town07.npk/sub/b.NIF", dir + "town07.npk",
         "sub/b.NIF", true, true, "town07.npk/sub/b.NIF", dir},
        {dir + "z%d/town.npk", 1, dir + "z01.npk", dir + "z01.npk", "", false, true, "z01.npk",
         dir + "z%d/"},
        {dir + "missing.nif", 1, dir + "missing.nif", dir + "missing.nif", "", false, false,
         "missing.nif", dir},
    };
    for (const TCase& c : cases) {
        const uint64_t before = ModelPathSplits();
        const TModelPath path = TModelPath::FromText(c.Text, c.Number);
        EXPECT_EQ(ModelPathSplits() - before, 1u) << c.Text;
        EXPECT_EQ(path.Text(), c.Text);
        EXPECT_EQ(path.Path(), c.Path) << c.Text;
        EXPECT_EQ(path.File(), c.File) << c.Text;
        EXPECT_EQ(path.Entry(), c.Entry) << c.Text;
        EXPECT_EQ(path.InArchive(), c.InArchive) << c.Text;
        EXPECT_EQ(path.IsArchive(), c.Archive) << c.Text;
        EXPECT_EQ(path.DisplayName(), c.Caption) << c.Text;
        EXPECT_EQ(path.TextureFolder(), c.TextureFolder) << c.Text;
    }
}

// Values made from what a listing found need no walk; an entry made from the archive's directory
// goes by its name only when the name leads back to it, else by its number.
TEST(ModelPath, ValuesFromListingsAndTheirOneDecision) {
    const TTempFolder folder("modelpath");
    const std::string archive = folder.File("a.npk");
    const uint64_t before = ModelPathSplits();
    const TModelPath byName = TModelPath::ArchiveEntry(archive, 2, "x/y.nif", true);
    const TModelPath byNumber = TModelPath::ArchiveEntry(archive, 3, "X/Y.nif");
    const TModelPath listed = TModelPath::InFolder(folder.Folder(), "m.nif");
    EXPECT_EQ(ModelPathSplits(), before);
    EXPECT_EQ(byName.Path(), archive + "/x/y.nif");
    EXPECT_EQ(byNumber.Path(), archive + "/#3");
    EXPECT_EQ(byNumber.DisplayName(), "a.npk/#3");
    EXPECT_EQ(byName.DisplayName(), "a.npk/x/y.nif");
    EXPECT_EQ(byNumber.EntryIndex(), 3);
    EXPECT_TRUE(byNumber.InArchive() && byNumber.IsArchive());
    EXPECT_EQ(byNumber.TextureFolder(), folder.Folder());
    EXPECT_EQ(listed.File(), folder.File("m.nif"));
    EXPECT_EQ(listed.TextureFolder(), folder.Folder());

    // Whether a file is an archive is asked of it once: the value keeps its answer (and so does
    // every copy made after), whatever the file becomes.
    folder.Write("m.nif", "MPAK");
    EXPECT_TRUE(listed.IsArchive());
    folder.Write("m.nif", "plain");
    EXPECT_TRUE(listed.IsArchive());
    EXPECT_FALSE(TModelPath::InFolder(folder.Folder(), "m.nif").IsArchive());
}
