// Paths that name an archive's entry: the split, the lookup by name or number, what the caption
// and the texture lookup make of them, and the failures.
#include "ArchivePath.h"

#include "ArchiveListing.h"
#include "Exceptions.h"
#include "ModelPath.h"
#include "MpkWriter.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>

namespace {

std::string ReadAll(TStream& stream) {
    std::string bytes(static_cast<size_t>(stream.Size() - stream.Position()), '\0');
    stream.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    return bytes;
}

// Entry 1 and 2 differ only in letter case and separator: the first of them is found by name.
std::string WriteArchive(const TTempFolder& folder, const std::string& name) {
    TMpkWriter writer;
    writer.AddEntry("first.nif", "entry 0");
    writer.AddEntry("Meshes\\Town\\House.NIF", "entry 1");
    writer.AddEntry("meshes/town/house.nif", "entry 2");
    writer.AddEntry("#9", "entry 3");
    writer.AddEntry("caf\xC9.nif", "entry 4");
    const std::string path = folder.File(name);
    writer.SaveToFile(path);
    return path;
}

} // namespace

TEST(ArchivePath, OpensTheEntryNamed) {
    const TTempFolder folder("archivepath");
    const std::string archive = WriteArchive(folder, "town01.npk");
    const std::string upper = WriteArchive(folder, "TOWN02.MpK");
    struct TCase {
        std::string Path;
        std::string Bytes;
    };
    const TCase cases[] = {
        {archive, "entry 0"},
        {archive + "/first.nif", "entry 0"},
        {archive + "/FIRST.nif", "entry 0"},
        {upper + "/first.NIF", "entry 0"},
        {archive + "/meshes/town/house.nif", "entry 1"},
        {archive + "/MESHES\\town/HOUSE.nif", "entry 1"},
        {archive + "/#2", "entry 2"},
        {archive + "/#0", "entry 0"},
        {archive + "/#004", "entry 4"},
        {archive + "/caf\xC9.nif", "entry 4"},
    };
    for (const TCase& c : cases) {
        const std::unique_ptr<TStream> stream = OpenModelStream(TModelPath::Named(c.Path));
        EXPECT_EQ(ReadAll(*stream), c.Bytes) << c.Path;
    }
}

// A missing entry fails as a missing file does; the archive's own errors stay its own.
TEST(ArchivePath, MissingEntriesFailAsMissingFiles) {
    const TTempFolder folder("archivepath");
    const std::string archive = WriteArchive(folder, "town01.npk");
    folder.Write("fake.npk", "not an archive");
    for (const std::string& path :
         {archive + "/missing.nif", archive + "/#5", archive + "/#-1", archive + "/",
          archive + "/first.nif/", archive + "/#99999999999", archive + "/caf\xE9.nif",
          archive + "/meshes//town/house.nif", folder.File("other.npk/first.nif")}) {
        try {
            OpenModelStream(TModelPath::Named(path));
            ADD_FAILURE() << path << ": no error";
        } catch (const EFOpenError& error) {
            EXPECT_EQ(error.Message, "Cannot open file " + path);
        }
    }
    try {
        OpenModelStream(TModelPath::Named(folder.File("fake.npk/x.nif")));
        ADD_FAILURE() << "no error";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message, "Not an MPAK file");
    }
}

// Only an existing regular file with an archive's extension splits a path; a folder named like
// an archive is walked as a folder.
TEST(ArchivePath, SplitsAtTheArchiveFile) {
    const TTempFolder folder("archivepath");
    WriteArchive(folder, "a.npk");
    folder.Write("dir.npk/inner.nif", "plain file");
    folder.Write("a.nif", "not an archive name");
    struct TCase {
        std::string Path;
        std::optional<TArchiveEntryPath> Split;
    };
    const TCase cases[] = {
        {folder.File("a.npk/x/y.nif"), TArchiveEntryPath{folder.File("a.npk"), "x/y.nif"}},
        {folder.File("a.npk/"), TArchiveEntryPath{folder.File("a.npk"), ""}},
        {folder.File("a.npk"), std::nullopt},
        {folder.File("dir.npk/inner.nif"), std::nullopt},
        {folder.File("a.nif/x.nif"), std::nullopt},
        {folder.File("missing.npk/x.nif"), std::nullopt},
    };
    for (const TCase& c : cases) {
        const std::optional<TArchiveEntryPath> split = SplitArchiveEntryPath(c.Path);
        ASSERT_EQ(split.has_value(), c.Split.has_value()) << c.Path;
        if (split) {
            EXPECT_EQ(split->Archive, c.Split->Archive);
            EXPECT_EQ(split->Entry, c.Split->Entry);
        }
    }
    EXPECT_EQ(ReadAll(*OpenModelStream(TModelPath::Named(folder.File("dir.npk/inner.nif")))),
              "plain file");
}

// The text rules without a file system: the first part that is an archive file wins.
TEST(ArchivePath, SplitTextRules) {
    const auto always = [](const std::string&) { return true; };
    const auto split = SplitArchiveEntryPath("x/A.MPK/b.npk/c.nif", always);
    ASSERT_TRUE(split);
    EXPECT_EQ(split->Archive, "x/A.MPK");
    EXPECT_EQ(split->Entry, "b.npk/c.nif");
    EXPECT_FALSE(SplitArchiveEntryPath("/a.npk", always));
    EXPECT_FALSE(SplitArchiveEntryPath("x.npk.bak/y", always));
    EXPECT_FALSE(SplitArchiveEntryPath("a.npk\\b.nif", always));

    EXPECT_EQ(EntryNumber("#0"), 0);
    EXPECT_EQ(EntryNumber("#2147483647"), 2147483647);
    EXPECT_EQ(EntryNumber("#2147483648"), std::nullopt);
    EXPECT_EQ(EntryNumber("#"), std::nullopt);
    EXPECT_EQ(EntryNumber("#1a"), std::nullopt);
    EXPECT_EQ(EntryNumber("#+1"), std::nullopt);
    EXPECT_EQ(EntryNumber("1"), std::nullopt);
}

// The caption names the archive and the entry; the textures are sought beside the archive.
TEST(ArchivePath, CaptionNameAndTextureFolder) {
    const TTempFolder folder("archivepath");
    WriteArchive(folder, "town01.npk");
    const std::string entry = folder.File("town01.npk/meshes/house.nif");
    EXPECT_EQ(TModelPath::Named(entry).DisplayName(), "town01.npk/meshes/house.nif");
    EXPECT_EQ(TModelPath::Named(folder.File("town01.npk")).DisplayName(), "town01.npk");
    EXPECT_EQ(TModelPath::Named(entry).File(), folder.File("town01.npk"));
    EXPECT_EQ(TModelPath::FromText(entry, 1).TextureFolder(), folder.Folder());
    EXPECT_EQ(TModelPath::FromText(folder.File("town01.npk"), 1).TextureFolder(), folder.Folder());
    EXPECT_EQ(TModelPath::FromText(folder.File("town%d.npk/house.nif"), 1).TextureFolder(),
              folder.File("town%d.npk/"));
}

// The listing's own calendar agrees with the C library's on leap days, century years and the
// ends of the record's range.
TEST(ArchiveListing, TimeStampsAgreeWithTheCLibrary) {
    for (const uint32_t seconds :
         {0u, 59u, 86399u, 86400u, 951782400u, 951868799u, 951868800u, 1709164800u, 4107542400u,
          4107628800u, 1700000000u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        const std::time_t time = seconds;
        std::tm parts{};
        gmtime_r(&time, &parts);
        char expected[32];
        std::strftime(expected, sizeof expected, "%Y-%m-%d %H:%M:%S", &parts);
        EXPECT_EQ(FormatTimeStamp(seconds), expected) << seconds;
    }
}
