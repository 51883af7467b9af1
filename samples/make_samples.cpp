// Writes the bundled samples into a folder: town01.npk to town03.npk (MPAK archives whose first
// entry is a version-2 model), house.nif (a version-1 model) and the DDS textures they name.
// The build runs it; everything is made here from scratch.
//
//     make_samples OUTPUT_FOLDER
#include "MpkWriter.h"
#include "SampleScenes.h"
#include "SampleTextures.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

namespace {

// A fixed time stamp keeps the archives the same from build to build.
constexpr uint32_t SampleTimeStamp = 1767225600; // 2026-01-01 00:00

void WriteText(const std::filesystem::path& path, const std::string& bytes) {
    WriteBytesToFile(path.string(), std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

std::string TownArchive(int number, const std::string& stem) {
    TMpkWriter archive;
    archive.Prologue("nifview sample town " + std::to_string(number) + "\r\n");
    archive.AddEntry(stem + ".nif", BuildTownModel(TownPlan(number)), SampleTimeStamp);
    archive.AddEntry("readme.txt",
                     "A sample town for nifview. Entry 0 is the model; the viewer shows it.\r\n",
                     SampleTimeStamp);
    return archive.Bytes();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: make_samples OUTPUT_FOLDER\n");
        return 2;
    }
    try {
        const std::filesystem::path folder(argv[1]);
        std::filesystem::create_directories(folder);
        for (const TSampleTexture& texture : SampleTextures())
            WriteBytesToFile((folder / texture.FileName).string(), BuildSampleTexture(texture));
        for (int number = 1; number <= 3; ++number) {
            const std::string stem = std::string("town0") + std::to_string(number);
            WriteText(folder / (stem + ".npk"), TownArchive(number, stem));
        }
        WriteText(folder / "house.nif", BuildHouseModel());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_samples: %s\n", error.what());
        return 1;
    }
    return 0;
}
