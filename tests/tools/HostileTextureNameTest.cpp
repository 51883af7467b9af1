// Every program that looks textures up, run as a program on models whose image names are built
// to make the lookup costly: names of thousands of parts, a model full of long and deep names,
// and a root whose folder links back above itself. Each run must end normally and stay small.
#include "NifWriter.h"
#include "RunProgram.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A textured triangle whose images carry the names given, one texturing property per image so
// that every name is drawn, exported and reported.
std::string ModelNaming(const std::vector<std::string>& names) {
    TNifWriter w(2);
    std::vector<uint32_t> children;
    const auto count = static_cast<int32_t>(names.size());
    for (int32_t i = 0; i < count; ++i)
        children.push_back(static_cast<uint32_t>(1 + 4 * i));
    w.Node({.Name = "Scene", .Children = children});
    for (int32_t i = 0; i < count; ++i) {
        const int32_t shape = 1 + 4 * i;
        w.TriShape(
            {.Name = "mesh", .Properties = {static_cast<uint32_t>(shape + 2)}, .Data = shape + 1});
        w.TriShapeData({.Vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
                        .TexCoords = {{0, 0}, {1, 0}, {0, 1}},
                        .Indices = {0, 1, 2}});
        w.TexturingProperty({.Slots = {TNifTextureSlot{.ImageID = shape + 3}}});
        w.Image({.FileName = names[static_cast<size_t>(i)]});
    }
    w.EndOfFile();
    return w.Bytes();
}

std::string Repeated(const std::string& piece, size_t times) {
    std::string text;
    text.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

struct THostileCase {
    const char* Name;
    // Writes what the case needs into the folder and returns the model's path.
    std::function<std::string(const TTempFolder&)> Make;
};

std::string LongAndDeepModel(const TTempFolder& folder) {
    // Real folders 200 deep, so that a walk down them lists each one, and names that go down
    // them, past them, and along parts of the longest length a file system takes.
    std::string deep = "d/";
    for (int i = 1; i < 200; ++i)
        deep += "D/";
    folder.Write(deep + "t.dds", "");
    std::vector<std::string> names;
    for (size_t i = 0; names.size() < 2 * 42; ++i) {
        std::string down = Repeated("d\\", 200 + i % 50) + "t" + std::to_string(i) + ".tga";
        names.push_back(down);
        names.push_back(Repeated(std::string(250, 'x') + "\\", 52) + std::to_string(i));
    }
    return folder.Write("deep.nif", ModelNaming(names));
}

std::string LoopModel(const TTempFolder& folder, size_t rounds) {
    fs::create_directories(folder.Path + "/root/textures");
    fs::create_symlink("..", folder.Path + "/root/textures/up");
    return folder.Write("root/loop.nif",
                        ModelNaming({Repeated("textures\\up\\", rounds) + "a.dds",
                                     Repeated("Textures\\UP\\", rounds / 2) + "b.dds"}));
}

const THostileCase HostileCases[] = {
    {"Parts16000",
     [](const TTempFolder& folder) {
         return folder.Write("b.nif", ModelNaming({Repeated("b\\", 16000)}));
     }},
    {"Parts100000",
     [](const TTempFolder& folder) {
         return folder.Write("b.nif", ModelNaming({Repeated("b\\", 100000)}));
     }},
    {"LongAndDeepNames", LongAndDeepModel},
    {"LinkLoop5000", [](const TTempFolder& folder) { return LoopModel(folder, 5000); }},
    // Under the cap on parts, so the walk goes round the loop until it meets a folder listed.
    {"LinkLoopWalked", [](const TTempFolder& folder) { return LoopModel(folder, 100); }},
};

class HostileTextureNames : public testing::TestWithParam<THostileCase> {};

// The 100 MB is the bound the lookup must keep on these inputs; the programs' own floor (a
// model of one plain name) is far below it.
TEST_P(HostileTextureNames, EveryProgramEndsNormallyAndSmall) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizer's shadow memory is not the program's";
#endif
    TTempFolder folder;
    const std::string model = GetParam().Make(folder);
    const std::string out = folder.Path + "/out";
    const std::vector<std::vector<std::string>> runs = {
        {NIFDUMP_PATH, model},
        {NIFDUMP_PATH, "--json", model},
        {NIFDUMP_PATH, "--textures", folder.Path, model},
        {NIFDUMP_PATH, "--check", "--textures", model},
        {NIF2GLTF_PATH, model, out + ".glb"},
        {NIFTHUMB_PATH, "-s", "128", model, out + ".png"},
    };
    for (const std::vector<std::string>& args : runs) {
        const auto start = std::chrono::steady_clock::now();
        const TProgramRun run = RunProgram(args);
        const std::string what = args[0] + " " + args[1];
        // For the record only: times on a shared machine are no verdict.
        std::printf("%s: %lld ms, %lld KiB\n", what.c_str(),
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::steady_clock::now() - start)
                                               .count()),
                    static_cast<long long>(run.PeakKiB));
        EXPECT_EQ(run.Status, 0) << what << "\n" << run.Err;
        EXPECT_LT(run.PeakKiB, 100 * 1024) << what;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileTextureNames, testing::ValuesIn(HostileCases),
                         [](const auto& info) { return info.param.Name; });

} // namespace
