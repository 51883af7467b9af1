/*
 * Checks the MPAK archive reader against archives that TMpkWriter builds, or against raw byte
 * strings saved to a scratch folder. The layouts tested have zero, one or several entries, with a
 * range of prologue sizes. Other tests cover how each directory record field is decoded, including
 * names, unsigned timestamps and the rounded compression ratio. They also cover opening, reopening
 * and closing the archive, counting file descriptors in /proc/self/fd to detect leaked handles.
 * The remaining tests check the error messages raised for wrong magic, damaged zlib streams, bad
 * indices and sizes or offsets past the configured limits.
 */
#include "MPKFile.h"
#include "ArchiveTestUtil.h"
#include "FineStepMemoryStream.h"
#include "InflateStream.h"
#include "MpkWriter.h"
#include "TempFolder.h"

#include <dirent.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Each test writes its archives into a folder of its own.
class ArchiveFolder : public testing::Test {
  protected:
    // Writes the built archive under name, so a second Save with the same name overwrites the
    // first file.
    std::string Save(const TMpkWriter& writer, const std::string& name = "test.npk") {
        const std::string path = (Folder / name).string();
        writer.SaveToFile(path);
        return path;
    }
    std::string SaveBytes(const std::string& bytes, const std::string& name = "raw.npk") {
        const std::string path = (Folder / name).string();
        // The ofstream is a temporary, so it is closed and flushed before the path is returned and
        // opened by the reader.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // Declared before Folder on purpose: members initialise in declaration order, and Folder reads
    // Temp.Path.
    TTempFolder Temp{"nifview-archive"};
    fs::path Folder = Temp.Path;
};

// Every byte as a reader sees it, through Read (a zero tail is not in Memory()); the position is
// kept.
std::string Contents(TMemoryStream& stream) {
    const int64_t position = stream.Position();
    std::string bytes(static_cast<size_t>(stream.Size()), '\0');
    // Reading from zero and restoring the old position lets callers still check Position() after
    // taking the contents.
    stream.SetPosition(0);
    stream.ReadBuffer(bytes.data(), stream.Size());
    stream.SetPosition(position);
    return bytes;
}

// Counts this process's open descriptors. The iterator's own descriptor is counted on every call,
// so only differences between two counts are meaningful.
int OpenFileCount() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// A short payload that looks like the first line of a NIF file.
const char* const TinyNif = "NetImmerse File Format, Version 4.0.0.2\n";

} // namespace

// ---- directories with 0, 1 and several entries

struct LayoutCase {
    const char* Name;
    // Payloads may be empty; an empty list gives an archive with no directory records.
    std::vector<std::string> Payloads; // entry i is named "entry<i>.nif"
    std::string Prologue;
};

class ArchiveLayout : public ArchiveFolder, public testing::WithParamInterface<LayoutCase> {};

TEST_P(ArchiveLayout, ReadsEveryRecordAndExtractsEveryEntry) {
    const LayoutCase& c = GetParam();
    TMpkWriter writer;
    // Seventeen header bytes after the four-byte magic; the reader is expected to skip them.
    writer.Header = std::string(17, '\xFF'); // not interpreted
    writer.Prologue(c.Prologue);
    for (size_t i = 0; i < c.Payloads.size(); ++i) {
        TMpkWriterEntry& entry =
            writer.AddEntry("entry" + std::to_string(i) + ".nif", c.Payloads[i], 1000 + i);
        entry.Word260 = 0x11111111;
        entry.Word264 = 0xA0000000 + i;
        entry.Word280 = 0xB0000000 + i;
    }
    const TMpkImage image = writer.Build();
    const std::string path = SaveBytes(image.Bytes);

    // Declared outside the archive's scope so the streams are checked only after the TMPKFile has
    // been destroyed.
    std::vector<std::unique_ptr<TMemoryStream>> extracted;
    {
        TMPKFile archive(path);
        EXPECT_TRUE(archive.Loaded);
        EXPECT_EQ(archive.FileName, path);
        EXPECT_EQ(archive.PrologueText, c.Prologue);
        ASSERT_EQ(archive.Entries.Count(), int32_t(c.Payloads.size()));
        for (int32_t i = 0; i < archive.Entries.Count(); ++i) {
            const TMPKDirectoryEntry& entry = archive.Entries.Items(i);
            // The stored size is the distance from this entry's first byte to the next entry's
            // first byte, or to the end of the file for the last entry. Entries are written back
            // to back.
            const size_t stored =
                (i + 1 < archive.Entries.Count() ? image.EntryStart[i + 1] : image.Bytes.size()) -
                image.EntryStart[i];
            EXPECT_EQ(entry.EntryName, "entry" + std::to_string(i) + ".nif");
            EXPECT_EQ(entry.UncompressedSize, int32_t(c.Payloads[i].size()));
            EXPECT_EQ(entry.CompressedSize, int32_t(stored));
            EXPECT_EQ(entry.DataOffset, int64_t(image.EntryStart[i]));
            EXPECT_EQ(entry.TimeStampSeconds, 1000u + i);
            EXPECT_EQ(entry.Reserved264, 0xA0000000u + i);
            EXPECT_EQ(entry.Reserved280, 0xB0000000u + i);
            // Each stream is expected to come back positioned at zero and to hold exactly the
            // payload bytes.
            extracted.push_back(archive.Extract(i));
        }
    }
    // The streams outlive the archive.
    for (size_t i = 0; i < extracted.size(); ++i) {
        EXPECT_EQ(extracted[i]->Position(), 0);
        EXPECT_EQ(Contents(*extracted[i]), c.Payloads[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Archives, ArchiveLayout,
    testing::Values(
        LayoutCase{"NoEntries", {}, "empty archive"}, LayoutCase{"OneEntry", {TinyNif}, "one"},
        LayoutCase{"SeveralEntries", {TinyNif, "", PatternBytes(70000), RandomBytes(5000)}, ""},
        // Zero and control bytes in the prologue come through unchanged.
        LayoutCase{"BinaryPrologue", {"x"}, std::string("a\0b\x01\x7F\n", 6)},
        LayoutCase{"PrologueOfExactly4096", {TinyNif}, PatternBytes(4096)},
        LayoutCase{"PrologueOf4095", {TinyNif}, PatternBytes(4095)}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return info.param.Name; });

// ---- record fields

struct NameCase {
    const char* Label;
    std::string Stored;
    std::string Expected;
};

class EntryName : public ArchiveFolder, public testing::WithParamInterface<NameCase> {};

TEST_P(EntryName, EndsAtTheFirstZeroByte) {
    TMpkWriter writer;
    // The name is stored in a 256-byte field. The reader cuts it at the first zero byte, or takes
    // all 256 bytes when there is none.
    writer.AddEntry(GetParam().Stored, "data");
    TMPKFile archive(Save(writer));
    ASSERT_EQ(archive.Entries.Count(), 1);
    EXPECT_EQ(archive.Entries.Items(0).EntryName, GetParam().Expected);
    EXPECT_EQ(Contents(*archive.Extract(0)), "data");
}

INSTANTIATE_TEST_SUITE_P(
    Records, EntryName,
    testing::Values(NameCase{"Plain", "town01.nif", "town01.nif"}, NameCase{"Empty", "", ""},
                    NameCase{"EmbeddedZero", std::string("abc\0def", 7), "abc"},
                    NameCase{"Of255", std::string(255, 'n'), std::string(255, 'n')},
                    // No zero byte in the field at all.
                    NameCase{"Of256", std::string(256, 'm'), std::string(256, 'm')}),
    [](const testing::TestParamInfo<NameCase>& info) { return info.param.Label; });

// Days are seconds / 86400 + 25569; for example 43200 seconds is half a day, giving 25569.5.
TEST_F(ArchiveFolder, TimeStampsAreUnsignedSecondsAsDays) {
    const struct {
        uint32_t Seconds;
        double Days;
    } cases[] = {
        {0, 25569.0},
        {86400, 25570.0},
        {43200, 25569.5},
        {0x7FFFFFFF, 2147483647.0 / 86400 + 25569},
        {0xFFFFFFFF, 4294967295.0 / 86400 + 25569}, // February 2106, not -1 second
    };
    TMpkWriter writer;
    for (const auto& c : cases)
        writer.AddEntry("t", "", c.Seconds);
    TMPKFile archive(Save(writer));
    ASSERT_EQ(archive.Entries.Count(), int32_t(std::size(cases)));
    for (int32_t i = 0; i < archive.Entries.Count(); ++i) {
        EXPECT_DOUBLE_EQ(archive.Entries.Items(i).TimeStamp, cases[i].Days) << i;
        EXPECT_EQ(archive.Entries.Items(i).TimeStampSeconds, cases[i].Seconds) << i;
    }
    // 0xFFFFFFFF must be read as unsigned: it yields about 75,280 days, whereas a signed -1 would
    // give just under 25569.
    EXPECT_GT(archive.Entries.Items(4).TimeStamp, 75000.0);
}

// Ratio is the percentage saved, 100 * (1 - compressed / uncompressed), rounded half to even. For
// example 8/7 gives 12.5 → 12, 8/5 gives 37.5 → 38 and 8/9 gives -12.5 → -12. A zero uncompressed
// size gives 0, and a result below the int32 range is clamped to its minimum.
TEST_F(ArchiveFolder, RatioRoundsHalvesToEven) {
    const struct {
        int32_t Uncompressed, Compressed, Ratio;
    } cases[] = {
        {1000, 250, 75}, {8, 7, 12},  {200, 199, 0},
        {100, 150, -50}, {0, 0, 0},   {0, 77, 0},
        {3, 1, 67},      {8, 9, -12}, {8, 5, 38},
        {200, 197, 2},   {1, 0, 100}, {1, 0x7FFFFFFF, -2147483647 - 1}, // clamped, not undefined
    };
    TMpkWriter writer;
    for (const auto& c : cases) {
        TMpkWriterEntry& entry = writer.AddEntry("r", "");
        // Only the recorded sizes are overridden; the real streams are still the empty payload.
        entry.RecordedUncompressedSize = c.Uncompressed;
        entry.RecordedCompressedSize = c.Compressed;
    }
    TMPKFile archive(Save(writer));
    ASSERT_EQ(archive.Entries.Count(), int32_t(std::size(cases)));
    for (int32_t i = 0; i < archive.Entries.Count(); ++i)
        EXPECT_EQ(archive.Entries.Items(i).Ratio, cases[i].Ratio)
            << cases[i].Uncompressed << "/" << cases[i].Compressed;
}

TEST_F(ArchiveFolder, DataBaseFollowsTheDirectoryStream) {
    // A recorded offset counts from the first byte after the directory stream, wherever that is.
    TMpkWriter writer;
    // A 3000-byte prologue moves the directory stream, and with it the base that record offsets
    // count from.
    writer.Prologue(PatternBytes(3000));
    writer.AddEntry("a", "first");
    writer.AddEntry("b", "second");
    writer.Entries[1].RecordedDataOffset = 0; // both records point at the first stream
    const TMpkImage image = writer.Build();
    TMPKFile archive(SaveBytes(image.Bytes));
    // Offset 0 resolves to DataBase, the byte right after the directory stream, not to the start
    // of the file.
    EXPECT_EQ(archive.Entries.Items(1).DataOffset, int64_t(image.DataBase));
    TMemoryStream sink;
    archive.ExtractTo(1, sink);
    EXPECT_EQ(Contents(sink), "first");
}

TEST_F(ArchiveFolder, PartialRecordAtTheEndIsIgnored) {
    // One byte and 283 bytes (one short of a 284-byte record) are appended to the inflated
    // directory. Neither may add an entry or make loading fail.
    for (size_t tail : {1u, 283u}) {
        TMpkWriter writer;
        writer.AddEntry("whole", "data");
        writer.DirectoryTail = std::string(tail, 'p');
        TMPKFile archive(Save(writer));
        EXPECT_TRUE(archive.Loaded);
        ASSERT_EQ(archive.Entries.Count(), 1) << tail;
        EXPECT_EQ(Contents(*archive.Extract(0)), "data");
    }
}

// ---- lifecycle

TEST_F(ArchiveFolder, ReadDirectoryTwiceChangesNothing) {
    TMpkWriter writer;
    writer.AddEntry("a", "1");
    writer.AddEntry("b", "2");
    TMPKFile archive(Save(writer));
    // Counted after the constructor has opened the file, so any descriptor opened by ReadDirectory
    // and not released would show up.
    const int files = OpenFileCount();
    archive.ReadDirectory();
    archive.ReadDirectory();
    EXPECT_EQ(archive.Entries.Count(), 2);
    EXPECT_EQ(OpenFileCount(), files);
}

TEST_F(ArchiveFolder, OpenReplacesAndCloseEmpties) {
    TMpkWriter one, two;
    one.Prologue("one");
    one.AddEntry("a", "1");
    two.Prologue("two");
    two.AddEntry("b", "2");
    two.AddEntry("c", "3");
    // Counted before any archive exists. After Open the count is one higher, so the first file's
    // handle is released and only the second's is held.
    const int files = OpenFileCount();
    TMPKFile archive(Save(one, "one.npk"));
    archive.Open(Save(two, "two.npk"));
    EXPECT_EQ(archive.PrologueText, "two");
    ASSERT_EQ(archive.Entries.Count(), 2);
    EXPECT_EQ(archive.Entries.Items(0).EntryName, "b");
    EXPECT_EQ(OpenFileCount(), files + 1);

    // Close releases the handle and resets Loaded, the entries and the prologue.
    archive.Close();
    EXPECT_FALSE(archive.Loaded);
    EXPECT_EQ(archive.Entries.Count(), 0);
    EXPECT_EQ(archive.PrologueText, "");
    EXPECT_EQ(OpenFileCount(), files);
}

TEST_F(ArchiveFolder, EmptyFileNameOpensNothing) {
    TMPKFile archive("");
    EXPECT_FALSE(archive.Loaded);
    EXPECT_EQ(archive.Entries.Count(), 0);
    // Extracting from an empty directory fails with the list's own bounds error, not an archive
    // error.
    EXPECT_EQ(MessageOf<EListError>([&] { archive.Extract(0); }), "List index out of bounds (0)");
}

TEST_F(ArchiveFolder, FailedOpenLeavesTheArchiveUnloaded) {
    TMpkWriter good;
    good.AddEntry("a", "1");
    TMpkWriter bad = good;
    // Same entries under a different magic, so only the magic check can reject it.
    bad.Magic = "MPAC";
    TMPKFile archive(Save(good, "good.npk"));
    // The failed Open must not keep the entries of the archive that was loaded before it.
    EXPECT_THROW(archive.Open(Save(bad, "bad.npk")), Exception);
    EXPECT_FALSE(archive.Loaded);
    EXPECT_EQ(archive.Entries.Count(), 0);
}

// ---- failures

struct IndexCase {
    int32_t Index;
    const char* Message;
};

// Printed in ctest's output when a case fails.
inline void PrintTo(const IndexCase& c, std::ostream* os) {
    *os << "index " << c.Index;
}

class ExtractIndex : public ArchiveFolder, public testing::WithParamInterface<IndexCase> {};

TEST_P(ExtractIndex, FailsOutsideTheDirectory) {
    TMpkWriter writer;
    writer.AddEntry("a", "1");
    writer.AddEntry("b", "2");
    TMPKFile archive(Save(writer));
    TMemoryStream sink;
    // Index -1 has its own "not found" message, while every other index outside 0..1 gets the list
    // bounds message. Extract and ExtractTo must agree on both.
    EXPECT_EQ(MessageOf<Exception>([&] { archive.Extract(GetParam().Index); }), GetParam().Message);
    EXPECT_EQ(MessageOf<Exception>([&] { archive.ExtractTo(GetParam().Index, sink); }),
              GetParam().Message);
    // A failed ExtractTo must write nothing to the sink.
    EXPECT_EQ(sink.Size(), 0);
}

INSTANTIATE_TEST_SUITE_P(Indices, ExtractIndex,
                         testing::Values(IndexCase{-1, "Source stream not found in archive"},
                                         IndexCase{2, "List index out of bounds (2)"},
                                         IndexCase{-2, "List index out of bounds (-2)"},
                                         IndexCase{1000000, "List index out of bounds (1000000)"}));

class WrongMagic : public ArchiveFolder, public testing::WithParamInterface<std::string> {};

TEST_P(WrongMagic, IsNotAnMpakFile) {
    TMpkWriter writer;
    writer.AddEntry("a", "1");
    // Only the first four bytes are replaced; the rest is a valid archive.
    const std::string bytes = GetParam() + writer.Bytes().substr(4);
    const std::string path = SaveBytes(bytes);
    EXPECT_EQ(MessageOf<Exception>([&] { TMPKFile archive(path); }), "Not an MPAK file");
}

INSTANTIATE_TEST_SUITE_P(Magic, WrongMagic,
                         testing::Values("mPAK", "MpAK", "MPaK", "MPAk", "XPAK", "MXAK", "MPXK",
                                         "MPAX", "mpak", std::string("MPA\0", 4), "KAPM"));

TEST_F(ArchiveFolder, FilesShorterThanTheMagicAreNotMpakFiles) {
    // Files of zero to three bytes must fail on the magic check, not on a short read.
    for (const std::string bytes : {"", "M", "MP", "MPA"})
        EXPECT_EQ(MessageOf<Exception>([&] { TMPKFile archive(SaveBytes(bytes)); }),
                  "Not an MPAK file")
            << bytes;
}

TEST_F(ArchiveFolder, MissingFileCannotBeOpened) {
    const std::string path = (Folder / "absent.npk").string();
    // The message names the path that could not be opened.
    EXPECT_EQ(MessageOf<EFOpenError>([&] { TMPKFile archive(path); }), "Cannot open file " + path);
}

struct DamagedPartCase {
    const char* Name;
    std::function<void(TMpkImage&)> Damage;
};

class DamagedArchive : public ArchiveFolder, public testing::WithParamInterface<DamagedPartCase> {};

TEST_P(DamagedArchive, FailsToOpenWithError) {
    TMpkWriter writer;
    writer.Prologue("prologue text");
    writer.AddEntry("a", TinyNif);
    TMpkImage image = writer.Build();
    GetParam().Damage(image);
    const std::string path = SaveBytes(image.Bytes);
    EXPECT_EQ(MessageOf<EDecompressionError>([&] { TMPKFile archive(path); }), "error");
}

INSTANTIATE_TEST_SUITE_P(
    Parts, DamagedArchive,
    testing::Values(DamagedPartCase{"PrologueHeader", [](TMpkImage& i) { i.Bytes[21] = 0; }},
                    DamagedPartCase{"PrologueChecksum",
                                    [](TMpkImage& i) { i.Bytes[i.DirectoryStart - 1] ^= 0x55; }},
                    DamagedPartCase{"DirectoryHeader",
                                    [](TMpkImage& i) { i.Bytes[i.DirectoryStart] = 0; }},
                    DamagedPartCase{"DirectoryChecksum",
                                    [](TMpkImage& i) { i.Bytes[i.DataBase - 2] ^= 0x55; }}),
    [](const testing::TestParamInfo<DamagedPartCase>& info) { return info.param.Name; });

struct DamagedEntryCase {
    const char* Name;
    // The offsets are in the entry's stored zlib stream, and a flip inverts that byte.
    std::vector<size_t> Flips; // stream offsets; SIZE_MAX stands for the last byte
};

class DamagedEntry : public ArchiveFolder, public testing::WithParamInterface<DamagedEntryCase> {};

TEST_P(DamagedEntry, FailsWithErrorAndLeavesTheArchiveUsable) {
    TMpkWriter writer;
    const std::string data = PatternBytes(20000);
    writer.AddEntry("bad.nif", data);
    writer.AddEntry("good.nif", "fine");
    // Assumes the writer compresses with ZlibCompress's defaults, so this is the stored stream's
    // length and SIZE_MAX can be mapped to its last checksum byte.
    const size_t stored = ZlibCompress(data).size();
    for (size_t at : GetParam().Flips)
        writer.Entries[0].FlipBytes.push_back(at == SIZE_MAX ? stored - 1 : at);
    TMPKFile archive(Save(writer));
    EXPECT_EQ(MessageOf<EDecompressionError>([&] { archive.Extract(0); }), "error");
    // A failed extraction must leave the archive open and its other entries readable.
    EXPECT_EQ(Contents(*archive.Extract(1)), "fine");
}

INSTANTIATE_TEST_SUITE_P(Streams, DamagedEntry,
                         testing::Values(DamagedEntryCase{"Header", {0}},
                                         DamagedEntryCase{"HeaderCheck", {1}},
                                         DamagedEntryCase{"Checksum", {SIZE_MAX}}),
                         [](const testing::TestParamInfo<DamagedEntryCase>& info) {
                             return info.param.Name;
                         });

TEST_F(ArchiveFolder, CutOffLastEntryIsNoError) {
    const std::string data = RandomBytes(30000);
    TMpkWriter writer;
    // Random data barely compresses, so keeping 10000 stored bytes yields fewer than 10000
    // inflated bytes.
    writer.AddEntry("cut.nif", data).CutStreamTo = 10000;
    TMPKFile archive(Save(writer));

    TMemoryStream plain;
    // A stream that ends early is not an error; ExtractTo writes only what inflated.
    ASSERT_NO_THROW(archive.ExtractTo(0, plain));
    EXPECT_GT(plain.Size(), 0);
    EXPECT_LT(plain.Size(), 10000);
    EXPECT_EQ(Contents(plain), data.substr(0, size_t(plain.Size())));

    // Extract keeps the recorded size; what did not arrive reads as zeros.
    auto stream = archive.Extract(0);
    // Extract sizes its stream by the recorded 30000 bytes even though less arrived.
    ASSERT_EQ(stream->Size(), 30000);
    const std::string got = Contents(*stream);
    EXPECT_EQ(got.substr(0, size_t(plain.Size())), Contents(plain));
    EXPECT_EQ(got.substr(size_t(plain.Size())), std::string(30000 - size_t(plain.Size()), '\0'));
}

struct RecordedSizeCase {
    const char* Name;
    int32_t Recorded;
    int64_t StreamSize;
    // True when Extract is expected to return a TVCLMemoryStream, which happens for stream sizes
    // below 524288.
    bool Small; // a TVCLMemoryStream
};

class RecordedSize : public ArchiveFolder, public testing::WithParamInterface<RecordedSizeCase> {};

TEST_P(RecordedSize, PresetsTheStreamAndPicksItsKind) {
    const std::string data = PatternBytes(1000);
    TMpkWriter writer;
    // The stream size is the recorded size when that is larger than the data; otherwise, including
    // zero and negative values, it is the inflated size of 1000.
    writer.AddEntry("e", data).RecordedUncompressedSize = GetParam().Recorded;
    TMPKFile archive(Save(writer));
    auto stream = archive.Extract(0);
    EXPECT_EQ(stream->Size(), GetParam().StreamSize);
    EXPECT_EQ(stream->Position(), 0);
    EXPECT_EQ(dynamic_cast<TVCLMemoryStream*>(stream.get()) != nullptr, GetParam().Small);
    const std::string got = Contents(*stream);
    EXPECT_EQ(got.substr(0, data.size()), data);
    // Any bytes past the data must read as zeros.
    EXPECT_EQ(got.find_first_not_of('\0', data.size()), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, RecordedSize,
    testing::Values(RecordedSizeCase{"Exact", 1000, 1000, true},
                    RecordedSizeCase{"Larger", 5000, 5000, true},
                    RecordedSizeCase{"Smaller", 10, 1000, true},
                    RecordedSizeCase{"Zero", 0, 1000, true},
                    RecordedSizeCase{"Negative", -5, 1000, true},
                    RecordedSizeCase{"JustBelowHalfMebi", 524287, 524287, true},
                    RecordedSizeCase{"HalfMebi", 524288, 524288, false}),
    [](const testing::TestParamInfo<RecordedSizeCase>& info) { return info.param.Name; });

// ---- bounds against damaged or hostile archives

TEST_F(ArchiveFolder, RecordedSizeAboveOneGibiFailsBeforeAllocating) {
    TMpkWriter writer;
    // 2^30 + 1 is one byte over the default entry limit; the next entry sits exactly on it.
    writer.AddEntry("huge.nif", "tiny").RecordedUncompressedSize = (1 << 30) + 1;
    writer.AddEntry("limit.nif", "tiny").RecordedUncompressedSize = 1 << 30;
    TMPKFile archive(Save(writer));
    TMemoryStream sink;
    EXPECT_EQ(MessageOf<EDecompressionError>([&] { archive.Extract(0); }),
              "Entry huge.nif is larger than 1 GiB");
    EXPECT_EQ(MessageOf<EDecompressionError>([&] { archive.ExtractTo(0, sink); }),
              "Entry huge.nif is larger than 1 GiB");
    // The limit is checked before anything is written to the sink.
    EXPECT_EQ(sink.Size(), 0);
    ASSERT_NO_THROW(archive.ExtractTo(1, sink)); // the limit itself is allowed
    EXPECT_EQ(Contents(sink), "tiny");
}

TEST_F(ArchiveFolder, RecordedSizeIsALimitNotAnAllocation) {
    // The directory record claims the 1 GiB limit; the entry inflates to a few bytes. The stream
    // has the claimed size and reads zeros past the entry, but holds only what was inflated.
    TMpkWriter writer;
    writer.AddEntry("claim.nif", "tiny").RecordedUncompressedSize = 1 << 30;
    TMPKFile archive(Save(writer));
    const auto stream = archive.Extract(0);
    EXPECT_EQ(stream->Size(), int64_t{1} << 30);
    // Only the four inflated bytes are held, and capacity stays under 1 MiB, although Size()
    // reports 2^30.
    EXPECT_EQ(stream->Stored(), 4);
    EXPECT_LT(stream->Capacity(), 1 << 20);
    EXPECT_EQ(stream->KnownZerosFrom(), 4);
    char head[8];
    stream->ReadBuffer(head, sizeof head);
    EXPECT_EQ(std::string(head, sizeof head), std::string("tiny\0\0\0\0", 8));
    // Seeking three bytes before the end and asking for four returns only the three that remain,
    // all zeros.
    stream->Seek(-3, TSeekOrigin::End);
    char tail[4] = {1, 1, 1, 1};
    EXPECT_EQ(stream->Read(tail, sizeof tail), 3);
    EXPECT_EQ(std::string(tail, 3), std::string(3, '\0'));
}

TEST_F(ArchiveFolder, InflatedEntryAboveTheLimitFails) {
    TMpkWriter writer;
    writer.AddEntry("fits.nif", std::string(10000, 'z'));
    // The record claims 16 bytes but the stream inflates to 10001. The limit is checked against
    // inflated output, not only against the recorded size.
    writer.AddEntry("over.nif", std::string(10001, 'z')).RecordedUncompressedSize = 16;
    // MaxEntrySize is 10000 and MaxDirectorySize is 64 MiB here.
    TMPKFile archive(Save(writer), TMPKLimits{10000, 64 << 20});
    EXPECT_EQ(archive.Extract(0)->Size(), 10000);
    EXPECT_EQ(MessageOf<EDecompressionError>([&] { archive.Extract(1); }),
              "Entry over.nif is larger than 10000 bytes");
}

TEST_F(ArchiveFolder, InflatedDirectoryAboveTheLimitFails) {
    TMpkWriter writer;
    writer.AddEntry("a", "1");
    writer.AddEntry("b", "2");
    const std::string path = Save(writer);
    // Two 284-byte records inflate to 568 bytes, which passes at a limit of 568 and fails at 567.
    EXPECT_NO_THROW(TMPKFile(path, TMPKLimits{1 << 30, 2 * 284}));
    EXPECT_EQ(MessageOf<EDecompressionError>([&] {
                  TMPKFile(path, TMPKLimits{1 << 30, 567});
              }),
              "Archive directory is larger than 567 bytes");
}

TEST_F(ArchiveFolder, DefaultLimitsAreOneGibiAndSixtyFourMebi) {
    const TMPKLimits limits;
    // 2^30 bytes for one entry and 2^26 bytes for the inflated directory.
    EXPECT_EQ(limits.MaxEntrySize, 1073741824);
    EXPECT_EQ(limits.MaxDirectorySize, 67108864);
}

TEST_F(ArchiveFolder, PrologueLongerThanOneReadFails) {
    // Both lengths are past the 4096 bytes that PrologueOfExactly4096 shows are accepted.
    for (size_t length : {4097u, 10000u}) {
        TMpkWriter writer;
        writer.Prologue(PatternBytes(length));
        writer.AddEntry("a", "1");
        const std::string path = Save(writer);
        EXPECT_EQ(MessageOf<EDecompressionError>([&] { TMPKFile archive(path); }),
                  "Archive prologue is longer than 4096 bytes")
            << length;
    }
}

TEST_F(ArchiveFolder, NegativeDataOffsetFailsNamingTheEntry) {
    TMpkWriter writer;
    writer.AddEntry("lost.nif", "1").RecordedDataOffset = -1000000;
    TMPKFile archive(Save(writer));
    EXPECT_EQ(MessageOf<EDecompressionError>([&] {
                  archive.Extract(0);
              }).rfind("Entry lost.nif has a negative data offset", 0),
              0u);
}

TEST_F(ArchiveFolder, OffsetPastTheEndGivesNoData) {
    TMpkWriter writer;
    // An offset of 1 MiB is past the end of this small file. Extraction yields an empty sink
    // without an error, unlike a negative offset.
    writer.AddEntry("far.nif", "1").RecordedDataOffset = 1 << 20;
    TMPKFile archive(Save(writer));
    TMemoryStream sink;
    ASSERT_NO_THROW(archive.ExtractTo(0, sink));
    EXPECT_EQ(sink.Size(), 0);
}
