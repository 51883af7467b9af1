// Writes the models the thumbnail factory test adds to the samples: textured.npk (town 1 with its
// textures inside the archive), material.nif (a red dome whose texture is missing) and
// vertexcolours.nif (the same dome with green vertex colours). Usage: make_factory_models FOLDER
#include "MpkWriter.h"
#include "SampleScenes.h"
#include "SampleTextures.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

namespace {

void Write(const std::filesystem::path& path, const std::string& bytes) {
    WriteBytesToFile(path.string(), std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

std::string TexturedArchive() {
    TMpkWriter archive;
    archive.AddEntry("town01.nif", BuildTownModel(TownPlan(1)));
    for (const TSampleTexture& texture : SampleTextures()) {
        const std::vector<uint8_t> dds = BuildSampleTexture(texture);
        archive.AddEntry(texture.FileName, std::string(dds.begin(), dds.end()));
    }
    return archive.Bytes();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: make_factory_models FOLDER\n");
        return 2;
    }
    try {
        const std::filesystem::path folder(argv[1]);
        std::filesystem::create_directories(folder);
        Write(folder / "textured.npk", TexturedArchive());
        const TNifVec3 red{0.8f, 0.1f, 0.1f};
        Write(folder / "material.nif", BuildUntexturedDomeModel(red, std::nullopt));
        Write(folder / "vertexcolours.nif",
              BuildUntexturedDomeModel(red, TNifColor{0.1f, 0.7f, 0.2f, 1}));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_factory_models: %s\n", error.what());
        return 1;
    }
    return 0;
}
