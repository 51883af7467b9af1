// nifdump on models with damaged and unknown blocks: the partial model is printed and the exit
// status is 0, unless --strict asks for a model without either.
#include "NifDumpRun.h"
#include "NifWriter.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

// Three vertices that the mesh data blocks in these cases are written with.
const std::vector<TNifVec3> Triangle = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};

// Damaged and Unknown are the counts the --strict message and the JSON fields "damagedBlocks" and
// "unknownBlocks" must report. Name becomes the instantiated test's name.
struct TStrictCase {
    const char* Name;
    std::string Bytes;
    int Damaged;
    int Unknown;
};

// Two nodes, with the root linking to block 1, and nothing for either count.
std::string CleanModel() {
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Children = {1}});
    w.Node({.Name = "child"});
    return w.Bytes();
}

// A NiCamera block with 20 payload bytes after its type. The case expects it to count as one
// unknown block and no damaged one.
std::string UnknownBlockModel() {
    TNifWriter w(2);
    w.Node({.Name = "Scene"});
    w.Unknown("NiCamera", std::string(20, '\x7f'));
    return w.Bytes();
}

// Mesh data declares 50000 vertices but holds only the three written. The case expects one damaged
// block, and the unknown block after the second node is still counted.
std::string DamagedMeshModel() {
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Children = {1, 2}});
    w.TriShapeData({.Vertices = Triangle, .VertexCount = 50000});
    w.Node({.Name = "after"});
    w.Unknown("NiCamera");
    return w.Bytes();
}

// The case expects a type string that the file cuts short to count as damaged, not unknown.
std::string CutTypeStringModel() {
    TNifWriter w(1);
    w.Node({.Name = "Scene"});
    w.I32(14);
    w.Raw("NiTri"); // the file ends inside the type string
    return w.Bytes();
}

} // namespace

class NifDumpStrict : public testing::TestWithParam<TStrictCase> {};

// Each case runs in text mode and in JSON mode, first without and then with --strict. The two runs
// must print identical standard output, so --strict changes only the exit status and standard
// error, and only when a flaw was counted.
TEST_P(NifDumpStrict, FailsOnlyWhenAskedAndOnlyForDamagedOrUnknownBlocks) {
    const TStrictCase& c = GetParam();
    // Any damaged or unknown block counts as a flaw. For Clean, 0 + 0 gives no flaw, so --strict
    // must exit 0 with empty standard error. For CutTypeString, 1 + 0 gives a flaw, so it must
    // exit 1 with the count message.
    const bool flawed = c.Damaged + c.Unknown > 0;
    const std::string message = "nifdump: --strict: " + std::to_string(c.Damaged) +
                                " damaged and " + std::to_string(c.Unknown) + " unknown blocks\n";
    TTempFolder folder;
    const std::string path = folder.Write("model.nif", c.Bytes);
    for (const bool json : {false, true}) {
        std::vector<std::string> options;
        if (json)
            options.push_back("--json");
        options.push_back(path);
        const TRun plain = RunNifDump(folder, options);
        // --strict goes in front of the options already built, so the strict run reads the same
        // file with the same mode as the plain run.
        options.insert(options.begin(), "--strict");
        const TRun strict = RunNifDump(folder, options);
        EXPECT_EQ(plain.Status, 0) << json;
        EXPECT_EQ(plain.Err, "") << json;
        EXPECT_EQ(strict.Out, plain.Out) << json << ": the output is written in full";
        EXPECT_EQ(strict.Status, flawed ? 1 : 0) << json;
        EXPECT_EQ(strict.Err, flawed ? message : "") << json;
        if (json) {
            // Only the strict output is parsed. It has already been compared equal to the plain
            // output, so the plain JSON carries the same counts.
            const auto document = nlohmann::json::parse(strict.Out);
            EXPECT_EQ(document["damagedBlocks"], c.Damaged);
            EXPECT_EQ(document["unknownBlocks"], c.Unknown);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NifDumpStrict,
    testing::Values(TStrictCase{"Clean", CleanModel(), 0, 0},
                    TStrictCase{"UnknownBlock", UnknownBlockModel(), 0, 1},
                    TStrictCase{"DamagedMeshAndUnknownBlock", DamagedMeshModel(), 1, 1},
                    TStrictCase{"CutTypeString", CutTypeStringModel(), 1, 0}),
    [](const testing::TestParamInfo<TStrictCase>& info) { return info.param.Name; });

// The offset is taken before the bad shape is written, so it is that block's start. The damaged
// shape keeps its listing line as block 2 but is left out of the tree. The shape after it is still
// read and shown.
TEST(NifDumpDamaged, PrintsThePartialModelWithTheDamagedLine) {
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Children = {1, 2, 3}});
    w.TriShape({.Name = "good", .Data = 4});
    const std::string offset = std::to_string(w.Size());
    w.TriShape({.Name = "bad", .Data = 5, .PropertyCount = 0x7FFFFFFF});
    w.TriShape({.Name = "also good", .Data = 4});
    w.TriShapeData({.Vertices = Triangle, .Indices = {0, 1, 2}});
    const TRun run = DumpBytes(w.Bytes());
    EXPECT_EQ(run.Out,
              Joined({"NiNode (0)", "  \"Scene\"", "NiTriShape (1)", "  \"good\"", "NiTriShape (2)",
                      "  Damaged NiTriShape block at offset (" + offset + "), skipped",
                      "NiTriShape (3)", "  \"also good\"", "NiTriShapeData (4)", "--- tree",
                      "TNiNode\"Scene\" (0 props)", "  TNiTriShape\"good\" (0 props)",
                      "  TNiTriShape\"also good\" (0 props)", "--- textures"}));
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(run.Status, 0);
}
