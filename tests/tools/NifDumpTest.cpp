// nifdump, run as a program on model files written by the test-data writer: exact standard
// output, standard error and exit status.
#include "DdsWriter.h"
#include "MpkWriter.h"
#include "NifDumpRun.h"
#include "NifWriter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Three vertices used for each mesh data block in this file.
const std::vector<TNifVec3> Triangle = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};

} // namespace

// Checks the helpers themselves: RunNifDump captures the exit status and standard output, and
// Joined ends every line, the last one included, with a newline.
TEST(NifDumpHelpers, RunCapturesBothStreamsAndTheStatus) {
    TTempFolder folder;
    const TRun run = RunNifDump(folder, {"--help"});
    EXPECT_EQ(run.Status, 0);
    EXPECT_NE(run.Out.find("Usage: nifdump"), std::string::npos);
    EXPECT_EQ(Joined({"a", "b"}), "a\nb\n");
}

// The property link (block 1) only counts toward "(1 props)" and gets no tree line. The child
// under the node named "collisionswitch" is marked with "* " in the tree.
TEST(NifDump, SwitchExample) {
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Properties = {1}, .Children = {2}});
    w.ZBufferProperty({.Name = "zbuffer"});
    w.Node({.Name = "collisionswitch", .Children = {3}});
    w.Node({.Name = "visible"});
    const TRun run = DumpBytes(w.Bytes());
    EXPECT_EQ(run.Out, Joined({"NiNode (0)", "  \"Scene\"", "NiZBufferProperty (1)",
                               "  \"zbuffer\"", "NiNode (2)", "  \"collisionswitch\"", "NiNode (3)",
                               "  \"visible\"", "--- tree", "TNiNode\"Scene\" (1 props)",
                               "  TNiNode\"collisionswitch\" (0 props)",
                               "    * TNiNode\"visible\" (0 props)", "--- textures"}));
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(run.Status, 0);
}

// The expected output pins several rules at once. The child link 0xFFFFFFFF yields no tree item. A
// name with an embedded zero byte is printed with that byte. Block 6 lists itself as its own
// child, and the tree shows it at exactly two depths before stopping. The unknown NiCamera is
// listed but is absent from the tree.
TEST(NifDump, MultiBlockVersion2Model) {
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Properties = {1, 2}, .Children = {3, 6, 9, 0xFFFFFFFF}}); // 0
    w.MaterialProperty({.Name = "wood"});                                               // 1
    w.TexturingProperty({.Name = "", .Slots = {TNifTextureSlot{.ImageID = 8}}});        // 2
    w.LODNode({.Name = "lod", .Children = {4, 5}, .LODRanges = {{0, 100}}});            // 3
    w.TriShape({.Name = "near", .Properties = {7}, .Data = 5});                         // 4
    w.TriShapeData({.Vertices = Triangle, .Indices = {0, 1, 2}});                       // 5
    w.Node({.Name = std::string("ze\0ro", 5), .Children = {6}}); // 6 (a cycle)
    w.VertexColorProperty({.Name = "vc"});                       // 7
    w.Image({.FileName = "wall.dds", .SourceTexture = true});    // 8
    w.TypeString("NiCamera");                                    // 9
    const std::string offset = std::to_string(w.Size());         // right behind the type string
    // Thirty filler bytes follow the unknown type string. The expected listing still goes on to
    // the image written after them, shown as block 10.
    w.Raw(std::string(30, '\x7f'));
    w.EndOfFile();
    w.Image({.FileName = "roof.dds"}); // 10, index 9
    w.EndOfFile();
    const TRun run = DumpBytes(w.Bytes());
    EXPECT_EQ(run.Out, Joined({"NiNode (0)",
                               "  \"Scene\"",
                               "NiMaterialProperty (1)",
                               "  \"wood\"",
                               "NiTexturingProperty (2)",
                               "NiLODNode (3)",
                               "  \"lod\"",
                               "NiTriShape (4)",
                               "  \"near\"",
                               "NiTriShapeData (5)",
                               "NiNode (6)",
                               std::string("  \"ze\0ro\"", 9),
                               "NiVertexColorProperty (7)",
                               "  \"vc\"",
                               "NiSourceTexture (8)",
                               "  ->wall.dds",
                               "NiCamera (9)",
                               "  Unknown NiNode type at offset (" + offset + ")",
                               "NiImage (10)",
                               "  ->roof.dds",
                               "--- tree",
                               "TNiNode\"Scene\" (2 props)",
                               "  TNiLODNode\"lod\" (0 props)",
                               "    TNiTriShape\"near\" (1 props)",
                               "    TNiTriShapeData",
                               std::string("  TNiNode\"ze\0ro\" (0 props)", 26),
                               std::string("    TNiNode\"ze\0ro\" (0 props)", 28),
                               "--- textures"})); // no texture file lies next to the model
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(run.Status, 0);
}

// In a version 1 file, blocks carry their own IDs (0, 12, 13). The listing numbers them by
// position, 0 to 2, and child links by ID still resolve. For example, child 12 finds
// "dungeonswitch". The shape's Data of -1 adds no data line to the tree.
TEST(NifDump, Version1Model) {
    TNifWriter w(1);
    w.Node({.ID = 0, .Name = "Scene", .Children = {12}});
    w.Node({.ID = 12, .Name = "dungeonswitch", .Children = {13}});
    w.TriShape({.ID = 13, .Name = "Visible", .Data = -1});
    const TRun run = DumpBytes(w.Bytes());
    EXPECT_EQ(run.Out, Joined({"NiNode (0)", "  \"Scene\"", "NiNode (1)", "  \"dungeonswitch\"",
                               "NiTriShape (2)", "  \"Visible\"", "--- tree",
                               "TNiNode\"Scene\" (0 props)", "  TNiNode\"dungeonswitch\" (0 props)",
                               "    * TNiTriShape\"Visible\" (0 props)", "--- textures"}));
    EXPECT_EQ(run.Status, 0);
}

// Block 0 is an unknown block here, so the tree is empty and the run still exits 0. A known block
// 0 that is no node instead fails with status 1 (see RootThatIsNoNode).
TEST(NifDump, NoRootGivesAnEmptyTree) {
    TNifWriter w(2);
    w.Unknown("NiCamera");
    w.Node({.Name = "Scene"});
    const TRun run = DumpBytes(w.Bytes());
    // The offset: a 40-byte header line, 8 header bytes, then 4 + 8 for the type string.
    EXPECT_EQ(run.Out, Joined({"NiCamera (0)", "  Unknown NiNode type at offset (60)", "NiNode (1)",
                               "  \"Scene\"", "--- tree", "--- textures"}));
    EXPECT_EQ(run.Status, 0);
}

// An empty file still prints both section headers and exits 0.
TEST(NifDump, EmptyFile) {
    const TRun run = DumpBytes("");
    EXPECT_EQ(run.Out, "--- tree\n--- textures\n");
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(run.Status, 0);
}

// Out is the whole standard output expected before the failure, and Err is the whole standard
// error.
struct TErrorCase {
    const char* Name;
    std::string Bytes;
    std::string Out;
    std::string Err;
};

// Printed in ctest's output when a case fails.
inline void PrintTo(const TErrorCase& c, std::ostream* os) {
    *os << c.Name;
}

class NifDumpErrors : public testing::TestWithParam<TErrorCase> {};

// The block listing printed before the failure stays on standard output, and the failure alone
// goes to standard error with status 1.
TEST_P(NifDumpErrors, LinesStayAndTheErrorGoesToStandardError) {
    const TErrorCase& c = GetParam();
    const TRun run = DumpBytes(c.Bytes);
    EXPECT_EQ(run.Out, c.Out);
    EXPECT_EQ(run.Err, c.Err);
    EXPECT_EQ(run.Status, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NifDumpErrors,
    testing::Values(TErrorCase{"RootThatIsNoNode",
                               [] {
                                   // Block 0 is mesh data, not a node, so building the tree from
                                   // it fails with a typecast error after both blocks were listed.
                                   TNifWriter w(2);
                                   w.TriShapeData({.Vertices = Triangle});
                                   w.Node({.Name = "Scene"});
                                   return w.Bytes();
                               }(),
                               Joined({"NiTriShapeData (0)", "NiNode (1)", "  \"Scene\""}),
                               "nifdump: Invalid class typecast\n"},
                    TErrorCase{"TreeTooLarge",
                               [] {
                                   // Each node links to the next one twice, so depth k of the tree
                                   // holds 2^k copies. The running total of items is 32767 through
                                   // depth 14 and 65535 through depth 15, which passes the limit
                                   // of 50000.
                                   TNifWriter w(2);
                                   for (uint32_t i = 0; i < 20; ++i) // 2^20 items: each links twice
                                       w.Node({.Name = "nn", .Children = {i + 1, i + 1}});
                                   return w.Bytes();
                               }(),
                               [] {
                                   // All 20 nodes are still listed before the tree fails.
                                   std::vector<std::string> lines;
                                   for (int i = 0; i < 20; ++i) {
                                       lines.push_back("NiNode (" + std::to_string(i) + ")");
                                       lines.push_back("  \"nn\"");
                                   }
                                   return Joined(lines);
                               }(),
                               "nifdump: Scene graph too large: more than 50000 tree items\n"}),
    [](const testing::TestParamInfo<TErrorCase>& info) { return info.param.Name; });

// A path that does not exist prints nothing to standard output and fails with status 1, not the
// usage status 2.
TEST(NifDump, FileThatCannotBeOpened) {
    TTempFolder folder;
    const std::string path = folder.Path + "/missing.nif";
    const TRun run = RunNifDump(folder, {path});
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, "nifdump: Cannot open file " + path + "\n");
    EXPECT_EQ(run.Status, 1);
}

// --help wins wherever it stands and whatever else is given, even an unread model path. The usage
// line must start standard output.
TEST(NifDump, Help) {
    TTempFolder folder;
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"},
                                                 {"model.nif", "--help"},
                                                 {"--number", "3", "--help"}}) {
        const TRun run = RunNifDump(folder, args);
        EXPECT_EQ(run.Out.rfind("Usage: nifdump [--json] [--strict] [--number N] PATH\n", 0), 0u);
        EXPECT_EQ(run.Err, "");
        EXPECT_EQ(run.Status, 0);
    }
}

// Args may hold "MODEL", which the test swaps for the path of a real empty file. That way only the
// command line can be at fault.
struct TUsageCase {
    const char* Name;
    std::vector<std::string> Args;
    std::string Fault; // how the first line of standard error starts, after "nifdump: "
};

// Builds the message for a --number value outside 1 to 31 or not a plain number. The value is
// quoted exactly as given, blanks included.
std::string BadNumber(const std::string& text) {
    return "--number: needs a whole number from 1 to 31, not \"" + text + "\"\n";
}

class NifDumpUsage : public testing::TestWithParam<TUsageCase> {};

// The fault comes first, naming the option or argument, then the usage.
TEST_P(NifDumpUsage, BadCommandLinesNameTheFaultAndPrintUsageToStandardError) {
    TTempFolder folder;
    folder.Write("model.nif", "");
    std::vector<std::string> args;
    for (const std::string& arg : GetParam().Args)
        args.push_back(arg == "MODEL" ? folder.Path + "/model.nif" : arg);
    const TRun run = RunNifDump(folder, args);
    EXPECT_EQ(run.Out, "");
    // There must be a first line, and the usage line must begin right after it. So the fault
    // always precedes the usage text.
    const size_t lineEnd = run.Err.find('\n');
    ASSERT_NE(lineEnd, std::string::npos) << run.Err;
    EXPECT_EQ(run.Err.rfind("nifdump: " + GetParam().Fault, 0), 0u) << run.Err;
    EXPECT_EQ(run.Err.find("Usage: nifdump [--json] [--strict] [--number N] PATH\n"), lineEnd + 1)
        << run.Err;
    EXPECT_EQ(run.Status, 2);
}

// "--bogus=2" is reported by its name alone. "-j" is taken as --jobs, while "-n" is unknown.
// NumberEmpty and TwoPaths check only the start of the fault line.
INSTANTIATE_TEST_SUITE_P(
    Cases, NifDumpUsage,
    testing::Values(
        TUsageCase{"NoArguments", {}, "PATH is required\n"},
        TUsageCase{"OnlyNumber", {"--number", "2"}, "PATH is required\n"},
        TUsageCase{"UnknownOption", {"--bogus", "MODEL"}, "unknown option --bogus\n"},
        TUsageCase{"UnknownOptionWithValue", {"--bogus=2", "MODEL"}, "unknown option --bogus\n"},
        TUsageCase{"ShortOption", {"-n", "2", "MODEL"}, "unknown option -n\n"},
        TUsageCase{"NumberZero", {"--number", "0", "MODEL"}, BadNumber("0")},
        TUsageCase{"NumberThirtyTwo", {"--number", "32", "MODEL"}, BadNumber("32")},
        TUsageCase{"NumberNegative", {"--number", "-1", "MODEL"}, BadNumber("-1")},
        TUsageCase{"NumberNotANumber", {"--number", "x1", "MODEL"}, BadNumber("x1")},
        TUsageCase{"NumberWithBlank", {"--number", " 1", "MODEL"}, BadNumber(" 1")},
        TUsageCase{"NumberOctalLooking", {"--number=010", "MODEL"}, BadNumber("010")},
        TUsageCase{"NumberMissing", {"MODEL", "--number"}, "--number needs a value\n"},
        TUsageCase{"NumberEmpty", {"--number=", "MODEL"}, "--number: needs a whole number"},
        TUsageCase{"TwoPaths", {"MODEL", "MODEL"}, "unexpected argument "},
        TUsageCase{"ListWithJson", {"--list", "--json", "MODEL"}, "--json excludes --list\n"},
        TUsageCase{"ListWithStrict", {"--strict", "--list", "MODEL"}, "--strict excludes --list\n"},
        TUsageCase{"JobsWithoutCheck", {"-j", "2", "MODEL"}, "--jobs requires --check\n"},
        TUsageCase{
            "CheckWithNumber", {"--check", "--number=2", "MODEL"}, "--check excludes --number\n"}),
    [](const testing::TestParamInfo<TUsageCase>& info) { return info.param.Name; });

// Each accepted form must give the same output: a separate value, a value after the path, the "="
// form with a leading zero, and "--" before the path. The values 1 and 31 are the range's ends.
TEST(NifDump, NumberForms) {
    TNifWriter w(2);
    w.Node({.Name = "Scene"});
    const std::string expected = Joined(
        {"NiNode (0)", "  \"Scene\"", "--- tree", "TNiNode\"Scene\" (0 props)", "--- textures"});
    TTempFolder folder;
    const std::string path = folder.Write("model.nif", w.Bytes());
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--number", "1", path},
                                                 {path, "--number", "31"},
                                                 {"--number=07", path},
                                                 {"--", path}}) {
        const TRun run = RunNifDump(folder, args);
        EXPECT_EQ(run.Out, expected) << args[0];
        EXPECT_EQ(run.Status, 0) << args[0];
    }
}

namespace {

// Builds a DDS description with only the format and size set. Every other field keeps its default.
TDdsDescription Dds(TDdsFormat format, uint32_t width, uint32_t height) {
    TDdsDescription description;
    description.Format = format;
    description.Width = width;
    description.Height = height;
    return description;
}

// A model with one image block per stored name, in block order after the root node.
std::string ModelWithImages(const std::vector<std::string>& names) {
    TNifWriter w(2);
    w.Node({.Name = "Scene"});
    for (const std::string& name : names)
        w.Image({.FileName = name});
    return w.Bytes();
}

} // namespace

// With --number 7, "%d" becomes "07", so town07.npk is opened. Only the first entry is read, and
// "other.nif" is never parsed.
TEST(NifDumpArchive, TemplateOpensTheNumberedArchivesFirstEntry) {
    TTempFolder folder;
    TMpkWriter archive;
    archive.AddEntry("town07.nif", ModelWithImages({}));
    archive.AddEntry("other.nif", "not read");
    folder.Write("town07.npk", archive.Bytes());
    const TRun run = RunNifDump(folder, {"--number", "7", folder.Path + "/town%d.nif"});
    // The text after "%d" is dropped and ".npk" takes its place.
    EXPECT_EQ(run.Out, Joined({"NiNode (0)", "  \"Scene\"", "--- tree",
                               "TNiNode\"Scene\" (0 props)", "--- textures"}));
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(run.Status, 0);
}

// A file manager types an archive by its "MPAK" magic, so a name that does not say is no matter.
TEST(NifDumpArchive, ArchiveOfAnyNameOpensByItsMagic) {
    TTempFolder folder;
    TMpkWriter archive;
    archive.AddEntry("town07.nif", ModelWithImages({}));
    for (const char* name : {"town07.bin", "town07", "town07.nif"}) {
        SCOPED_TRACE(name);
        const TRun run = RunNifDump(folder, {folder.Write(name, archive.Bytes())});
        EXPECT_EQ(run.Out, Joined({"NiNode (0)", "  \"Scene\"", "--- tree",
                                   "TNiNode\"Scene\" (0 props)", "--- textures"}));
        EXPECT_EQ(run.Err, "");
        EXPECT_EQ(run.Status, 0);
    }
}

// Without --number the template uses 1, written "01". The open error names the path after that
// substitution.
TEST(NifDumpArchive, MissingArchiveFailsWithTheOpenError) {
    TTempFolder folder;
    const TRun run = RunNifDump(folder, {folder.Path + "/town%d.npk"});
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, "nifdump: Cannot open file " + folder.Path + "/town01.npk\n");
    EXPECT_EQ(run.Status, 1);
}

// The expected lines pin the lookup rules. "WOOD.tga" finds wood.dds, so case is ignored and the
// extension becomes .dds. "Sub\\Grass.DDS" finds sub/grass.dds, and "short" and "roof" gain
// ".dds". "missing.dds" and "wall.bmp" print nothing. "texture N" uses the image's block number, 1
// to 6 after the root at 0. The last number equals the DXT data size: for example, 16x4 DXT5 is
// four 4x4 blocks of 16 bytes each, 64.
TEST(NifDumpTextures, LookupRulesAndTextureLines) {
    TTempFolder folder;
    WriteBytesToFile(folder.Path + "/wood.dds", BuildSolidDds(Dds(TDdsFormat::DXT1, 8, 8), {}));
    WriteBytesToFile(folder.Path + "/roof.dds", BuildSolidDds(Dds(TDdsFormat::DXT3, 4, 8), {}));
    folder.Write("sub/");
    WriteBytesToFile(folder.Path + "/sub/grass.dds",
                     BuildSolidDds(Dds(TDdsFormat::DXT5, 16, 4), {}));
    folder.Write("short.dds", std::string(100, 'x'));
    folder.Write("wall.bmp", "bitmap");
    WriteBytesToFile(folder.Path + "/wall.dds", BuildSolidDds({}, {}));
    const std::string model =
        ModelWithImages({"WOOD.tga", "missing.dds", "Sub\\Grass.DDS", "wall.bmp", "short", "roof"});
    // The model sits in model01.npk, which the template with the default number 1 opens. Textures
    // are then looked up in that archive's folder.
    folder.Write("model01.npk", ArchiveOf(model));
    const TRun run = RunNifDump(folder, {folder.Path + "/model%d.npk"});
    const std::string textures = run.Out.substr(run.Out.find("--- textures\n"));
    const std::string& f = folder.Path;
    EXPECT_EQ(textures,
              Joined({"--- textures", "Loading texture " + f + "/wood.dds", "texture 1 8x8 DXT1 32",
                      "Loading texture " + f + "/sub/grass.dds", "texture 3 16x4 DXT5 64",
                      "Loading texture " + f + "/short.dds", "  No pixels loaded!  Bad format?",
                      "Loading texture " + f + "/roof.dds", "texture 6 4x8 DXT3 32"}));
    EXPECT_EQ(run.Status, 0);
}

// The texture with a wrong header magic ends the run after its "Loading" line, with status 1, so
// c.dds is never loaded. An all-default description gives a 4x4 DXT1 texture.
TEST(NifDumpTextures, BadTextureEndsTheOutputWithItsError) {
    TTempFolder folder;
    TDdsDescription bad;
    bad.Magic = "XDS ";
    WriteBytesToFile(folder.Path + "/a.dds", BuildSolidDds({}, {}));
    WriteBytesToFile(folder.Path + "/b.dds", BuildSolidDds(bad, {}));
    WriteBytesToFile(folder.Path + "/c.dds", BuildSolidDds({}, {}));
    const std::string path =
        folder.Write("model.nif", ModelWithImages({"a.dds", "b.dds", "c.dds"}));
    const TRun run = RunNifDump(folder, {path});
    const std::string textures = run.Out.substr(run.Out.find("--- textures\n"));
    EXPECT_EQ(textures,
              Joined({"--- textures", "Loading texture " + folder.Path + "/a.dds",
                      "texture 1 4x4 DXT1 8", "Loading texture " + folder.Path + "/b.dds"}));
    EXPECT_EQ(run.Err, "nifdump: DDS header magic not found\n");
    EXPECT_EQ(run.Status, 1);
}

// In the prologue, CR, LF, 0x01 and 0x7F are printed as uppercase \xNN, while byte 0xE9 passes
// through unchanged. Times are whole seconds from the Unix epoch in UTC: 0 is 1970-01-01 00:00:00,
// and 0xFFFFFFFF reaches 2106 without wrapping. The percentage is (size - compressed) * 100 /
// size, rounded. An empty entry shows 0%, with no division by zero.
TEST(NifDumpList, PrologueAndDirectory) {
    TTempFolder folder;
    TMpkWriter archive;
    archive.Prologue(std::string("Town\r\n\x01\x7f\xe9", 9));
    archive.AddEntry("town01.nif", std::string(1000, 'a'), 0);
    archive.AddEntry(std::string("odd name", 8), "", 0xFFFFFFFFu);
    archive.AddEntry("readme.txt", "x", 1700000000u);
    const std::string path = folder.Write("town.mpk", archive.Bytes());
    const TRun run = RunNifDump(folder, {"--list", path});
    ASSERT_EQ(run.Status, 0) << run.Err;
    // Compressed sizes come from the same zlib helper, so the expected line does not depend on a
    // fixed byte count.
    const std::string compressed = std::to_string(ZlibCompress(std::string(1000, 'a')).size());
    const int ratio =
        static_cast<int>(std::nearbyint((1000.0 - std::stoi(compressed)) * 100 / 1000));
    // A one-byte entry compresses to more than one byte, so its ratio, 100 - 100 * compressed, is
    // negative. For example, a compressed size of 9 gives -800%.
    const std::string one = std::to_string(ZlibCompress("x").size());
    EXPECT_EQ(run.Out,
              Joined({std::string("prologue: Town\\x0D\\x0A\\x01\\x7F\xe9"),
                      "0 town01.nif 1000 " + compressed + " " + std::to_string(ratio) +
                          "% 1970-01-01 00:00:00",
                      "1 odd name 0 " + std::to_string(ZlibCompress("").size()) +
                          " 0% 2106-02-07 06:28:15",
                      "2 readme.txt 1 " + one + " " + std::to_string(100 - 100 * std::stoi(one)) +
                          "% 2023-11-14 22:13:20"}));
}

// The first four bytes are not the archive magic, so listing fails with status 1 and prints
// nothing to standard output.
TEST(NifDumpList, NotAnArchive) {
    TTempFolder folder;
    const std::string path = folder.Write("model.npk", "MPAX and more bytes than four");
    const TRun run = RunNifDump(folder, {"--list", path});
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, "nifdump: Not an MPAK file\n");
    EXPECT_EQ(run.Status, 1);
}

// An entry name is bytes: a newline in it must not forge a second entry line, nor an escape
// sequence reach the terminal.
TEST(NifDumpList, EntryNamesAreEscapedAsThePrologueIs) {
    // The newline becomes \x0A and ESC becomes \x1B, so the whole name stays on one entry line. An
    // archive without a prologue prints "prologue: " with nothing after it.
    TTempFolder folder;
    TMpkWriter archive;
    archive.AddEntry("a.nif\n1 forged.nif 0 0 0% 1970-01-01 00:00:00\x1b[2J", "", 0);
    const TRun run = RunNifDump(folder, {"--list", folder.Write("town.mpk", archive.Bytes())});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, Joined({"prologue: ", "0 a.nif\\x0A1 forged.nif 0 0 0% 1970-01-01 "
                                             "00:00:00\\x1B[2J 0 " +
                                                 std::to_string(ZlibCompress("").size()) +
                                                 " 0% 1970-01-01 00:00:00"}));
}

// The chain stays under the 50000-item limit but exceeds the 16777216-byte cap on tree labels. The
// run fails with status 1 while standard output stays bounded.
TEST(NifDump, DeepChainPrintsABoundedTree) {
    // Just under the tree's item limit; printed in full, its indentation alone is 2.5 GB.
    constexpr uint32_t Length = 49990;
    TNifWriter w(2);
    for (uint32_t i = 0; i < Length; ++i)
        w.Node({.Name = "nn", .Children = {i + 1}});
    w.EndOfFile();
    const TRun run = DumpBytes(w.Bytes());
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "nifdump: Scene graph too large: more than 16777216 bytes of tree labels\n");
    // The cap on standard output is 256 MiB (256 << 20 bytes).
    EXPECT_LT(run.Out.size(), 256u << 20);
    // Every block was still read and logged.
    EXPECT_NE(run.Out.find("NiNode (49989)\n"), std::string::npos);
}
