// nifdump and the texture roots: where each texture came from in the text and the JSON, what
// was tried for a missing one, and the check's count of missing textures.
#include "NifDumpRun.h"
#include "TextureDataFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// Returns standard output from the texture header to its end. It returns an empty string when the
// header is absent, where substr(npos) would throw, so a run that never reached the section fails
// the comparison instead.
std::string TextureSection(const std::string& out) {
    const size_t start = out.find("--- textures\n");
    return start == std::string::npos ? "" : out.substr(start);
}

} // namespace

// One texture comes from each root, in this order: the model's folder, the data root, the model
// archive, and the root given with --textures. Every root but the model's folder adds a "found in"
// line naming its kind and path. The numbers 3, 7, 11 and 15 are the images' block numbers.
TEST(NifDumpTextures, EachRootsTextureWithWhereItCameFrom) {
    TTextureDataFolder data;
    const TRun run = RunNifDump(data.Temp, {"--textures", data.Extra, data.Archive});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(TextureSection(run.Out),
              Joined({"--- textures", "Loading texture " + data.Models + "beside.dds",
                      "texture 3 4x4 DXT1 8",
                      "Loading texture " + data.DataRoot + "Textures/Town/Wall.dds",
                      "  found in data root " + data.DataRoot, "texture 7 4x4 DXT1 8",
                      "Loading texture " + data.Archive + "/Textures\\Roof.dds",
                      "  found in model archive " + data.Archive, "texture 11 4x4 DXT1 8",
                      "Loading texture " + data.Extra + "/grass.dds",
                      "  found in texture root " + data.Extra, "texture 15 4x4 DXT1 8"}));
    // Without --textures the last one is missing too.
    const TRun alone = RunNifDump(data.Temp, {data.Archive});
    ASSERT_EQ(alone.Status, 0) << alone.Err;
    EXPECT_EQ(TextureSection(alone.Out).find("grass"), std::string::npos);
}

// The first four textures each load from one root kind, with nothing tried before them. The fifth
// loads nowhere, so its source and root are null. It lists the four paths tried: the model folder,
// the archive, the data root, then the extra root. The folder and data root paths end in a
// separator already, while the archive and the extra root are joined with "/".
TEST(NifDumpTextures, JsonNamesRootSourceAndWhatWasTried) {
    TTextureDataFolder data;
    const TRun run = RunNifDump(data.Temp, {"--json", "--textures=" + data.Extra, data.Archive});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const nlohmann::json textures = nlohmann::json::parse(run.Out)["textures"];
    ASSERT_EQ(textures.size(), 5u);
    const std::pair<const char*, std::string> roots[] = {{"model folder", data.Models},
                                                         {"data root", data.DataRoot},
                                                         {"model archive", data.Archive},
                                                         {"texture root", data.Extra}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(textures[i]["root"]["kind"], roots[i].first) << i;
        EXPECT_EQ(textures[i]["root"]["path"], roots[i].second) << i;
        EXPECT_EQ(textures[i]["loaded"], true) << i;
        EXPECT_EQ(textures[i]["tried"], nlohmann::json::array()) << i;
    }
    EXPECT_EQ(textures[2]["source"], data.Archive + "/Textures\\Roof.dds");
    const nlohmann::json& secret = textures[4];
    EXPECT_EQ(secret["source"], nullptr);
    EXPECT_EQ(secret["root"], nullptr);
    EXPECT_EQ(secret["tried"],
              nlohmann::json({data.Models + "secret.tga", data.Archive + "/secret.tga",
                              data.DataRoot + "secret.tga", data.Extra + "/secret.tga"}));
}

// Missing textures are counted only when --textures is given. With no root, two are missing;
// adding the extra root finds one, and the message turns singular. A root that cannot be opened
// fails the check with status 1.
TEST(NifDumpTextures, CheckCountsMissingTexturesWhenAsked) {
    TTextureDataFolder data;
    const std::string entry = data.Archive + "/town.nif";
    const TRun plain = RunNifDump(data.Temp, {"--check", data.Archive});
    EXPECT_EQ(plain.Out, entry + ": ok\n1 models: 1 ok, 0 partial, 0 failed\n") << plain.Err;
    const TRun counted = RunNifDump(data.Temp, {"--check", "--textures", data.Archive});
    EXPECT_EQ(counted.Out,
              entry + ": ok, 2 textures missing\n1 models: 1 ok, 0 partial, 0 failed\n")
        << counted.Err;
    const TRun rooted =
        RunNifDump(data.Temp, {"--check", "--textures=" + data.Extra, data.Archive});
    EXPECT_EQ(rooted.Out, entry + ": ok, 1 texture missing\n1 models: 1 ok, 0 partial, 0 failed\n")
        << rooted.Err;
    const TRun bad =
        RunNifDump(data.Temp, {"--check", "--textures=" + data.Temp.File("none"), data.Archive});
    EXPECT_EQ(bad.Status, 1);
    EXPECT_NE(bad.Err.find("Cannot open file " + data.Temp.File("none")), std::string::npos)
        << bad.Err;
}

// A texture root that names nothing fails the whole load with status 1 before any output.
// --textures with no path at all, or together with --list, is a usage error with status 2.
TEST(NifDumpTextures, ARootThatNamesNothingFailsTheLoad) {
    TTextureDataFolder data;
    const TRun run = RunNifDump(data.Temp, {"--textures", data.Temp.File("none"), data.Archive});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, "");
    EXPECT_NE(run.Err.find("Cannot open file " + data.Temp.File("none")), std::string::npos);
    EXPECT_EQ(RunNifDump(data.Temp, {"--textures"}).Status, 2);
    EXPECT_EQ(RunNifDump(data.Temp, {"--list", "--textures", data.Extra, data.Extra}).Status, 2);
}
