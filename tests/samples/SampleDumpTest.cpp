// What the built nifdump makes of the samples: the reader's block lines, a scene tree whose
// pre-selected item is the "visible" node, textures of all three DXT formats found next to the
// models through the lookup's rules, and the archives' directories.
#include "RunProgram.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string Dump = NIFDUMP_EXECUTABLE;
const std::string SamplesDir = SAMPLES_DIR;

struct TRun {
    int Status = -1;
    std::vector<std::string> Lines;
};

// Runs nifdump with the arguments and splits its standard output.
TRun RunDump(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), Dump);
    const TProgramRun program = RunProgram(arguments);
    TRun run;
    run.Status = program.Status;
    std::istringstream lines(program.Out);
    for (std::string line; std::getline(lines, line);)
        run.Lines.push_back(line);
    return run;
}

// The lines after the marker line up to the next line starting with "--- ".
std::vector<std::string> Section(const TRun& run, const std::string& marker) {
    std::vector<std::string> section;
    bool inside = false;
    for (const std::string& line : run.Lines) {
        if (line.rfind("--- ", 0) == 0) {
            inside = line == marker;
            continue;
        }
        if (inside)
            section.push_back(line);
    }
    return section;
}

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

TEST(SampleDump, TownThroughTheTemplateListsBlocksTreeAndTextures) {
    const TRun run = RunDump({"--number", "2", SamplesDir + "/town%d.npk"});
    ASSERT_EQ(run.Status, 0);
    ASSERT_FALSE(run.Lines.empty());
    EXPECT_EQ(run.Lines[0], "NiNode (0)");
    EXPECT_EQ(run.Lines[1], "  \"Scene\"");
    size_t shapes = 0;
    for (const std::string& line : run.Lines) {
        EXPECT_EQ(line.find("Unknown"), std::string::npos) << line;
        shapes += line.rfind("NiTriShapeData (", 0) == 0;
    }
    EXPECT_GE(shapes, 20u);

    // The switch rule picks "visible" under "collisionswitch" under the root.
    std::vector<std::string> selected;
    for (const std::string& line : Section(run, "--- tree"))
        if (line.find("* ") != std::string::npos)
            selected.push_back(line);
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0], "    * TNiNode\"visible\" (0 props)");

    std::set<std::string> formats;
    std::set<std::string> files;
    const std::vector<std::string> textures = Section(run, "--- textures");
    for (size_t i = 0; i < textures.size(); ++i) {
        const std::string& line = textures[i];
        if (line.rfind("Loading texture ", 0) == 0) {
            files.insert(line.substr(line.find_last_of('/') + 1));
            EXPECT_EQ(line.substr(16, SamplesDir.size()), SamplesDir);
        } else if (line.rfind("texture ", 0) == 0) {
            const std::vector<std::string> w = Words(line);
            ASSERT_EQ(w.size(), 5u) << line;
            formats.insert(w[3]);
            ASSERT_GT(i, 0u);
            EXPECT_EQ(textures[i - 1].rfind("Loading texture ", 0), 0u) << line;
        } else {
            ADD_FAILURE() << "unexpected texture line: " << line;
        }
    }
    EXPECT_EQ(formats, (std::set<std::string>{"DXT1", "DXT3", "DXT5"}));
    // Found under their names on disk: "Bricks.DDS" by letter case, "rooftiles.tga" by ".dds".
    EXPECT_EQ(files,
              (std::set<std::string>{"bricks.dds", "rooftiles.dds", "grass.dds", "cobbles.dds"}));
}

TEST(SampleDump, VersionOneHouseFindsItsTextures) {
    const TRun run = RunDump({SamplesDir + "/house.nif"});
    ASSERT_EQ(run.Status, 0);
    std::vector<std::string> selected;
    for (const std::string& line : Section(run, "--- tree"))
        if (line.find("* ") != std::string::npos)
            selected.push_back(line);
    EXPECT_EQ(selected, std::vector<std::string>{"    * TNiNode\"visible\" (0 props)"});
    std::vector<std::string> loaded;
    for (const std::string& line : Section(run, "--- textures"))
        if (line.rfind("Loading texture ", 0) == 0)
            loaded.push_back(line.substr(line.find_last_of('/') + 1));
    EXPECT_EQ(loaded, (std::vector<std::string>{"rooftiles.dds", "cobbles.dds"}));
}

TEST(SampleDump, ArchiveDirectoryListsModelAndNote) {
    const TRun run = RunDump({"--list", SamplesDir + "/town03.npk"});
    ASSERT_EQ(run.Status, 0);
    ASSERT_EQ(run.Lines.size(), 3u);
    EXPECT_EQ(run.Lines[0], "prologue: nifview sample town 3\\x0D\\x0A");
    const std::vector<std::string> model = Words(run.Lines[1]);
    ASSERT_EQ(model.size(), 7u) << run.Lines[1];
    EXPECT_EQ(model[0], "0");
    EXPECT_EQ(model[1], "town03.nif");
    EXPECT_EQ(model[5] + " " + model[6], "2026-01-01 00:00:00");
    EXPECT_EQ(Words(run.Lines[2]).at(1), "readme.txt");
}

} // namespace
