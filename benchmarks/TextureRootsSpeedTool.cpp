// texture_roots_speed_tool: the parts of benchmarks/texture_roots_speed.sh that a shell does
// badly.
//
//   texture_roots_speed_tool write FOLDER COUNT
//       writes COUNT empty texture files under FOLDER/textures/, 1,000 to a subfolder, named
//       like a game's data folder
//   texture_roots_speed_tool resolve FOLDER COUNT NAMES
//       resolves NAMES stored names against FOLDER as a texture root: spread over every
//       subfolder, in other letter case than on disk and with another extension (so that the
//       index, the ".dds" fallback and the "textures\" forms are all used), one in ten missing;
//       prints how many were found
//   texture_roots_speed_tool kept FOLDER COUNT MISSING
//       writes COUNT empty folders under FOLDER/kept/, the viewer's settings file
//       FOLDER/config/nifview/nifview.json keeping all of them as texture roots, and
//       FOLDER/model/missing.nif: a textured square whose MISSING images no root holds
#include "NifWriter.h"
#include "TextureRoots.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace {

const char* const Usage = "Usage: texture_roots_speed_tool write FOLDER COUNT\n"
                          "       texture_roots_speed_tool resolve FOLDER COUNT NAMES\n"
                          "       texture_roots_speed_tool kept FOLDER COUNT MISSING\n";

constexpr long PerFolder = 1000;

std::string FileName(long i) {
    char name[64];
    std::snprintf(name, sizeof name, "textures/set%03ld/texture%06ld.dds", i / PerFolder, i);
    return name;
}

int Write(const std::string& folder, long count) {
    for (long i = 0; i < count; ++i) {
        const std::string path = folder + "/" + FileName(i);
        if (i % PerFolder == 0) {
            ::mkdir((folder + "/textures").c_str(), 0755);
            ::mkdir(path.substr(0, path.rfind('/')).c_str(), 0755);
        }
        std::ofstream file(path);
        if (!file) {
            std::fprintf(stderr, "Cannot create file %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

// The stored name for file i as a model might hold it: "Textures\SET007\Texture007123.tga".
std::string StoredName(long i) {
    char name[64];
    std::snprintf(name, sizeof name, "Textures\\SET%03ld\\Texture%06ld.tga", i / PerFolder, i);
    return name;
}

int Resolve(const std::string& folder, long count, long names) {
    TTextureFinder finder({{TTextureRootKind::User, folder + "/", false}});
    long found = 0;
    for (long n = 0; n < names; ++n) {
        // Every subfolder, and a tenth of the names past the last file.
        const long i = n % 10 == 9 ? count + n : (n * 7919) % count;
        found += finder.Find(StoredName(i)) ? 1 : 0;
    }
    std::printf("%ld of %ld names found\n", found, names);
    // As nifdump does: the process ends here and its memory goes with it, not index entry by
    // index entry.
    std::fflush(stdout);
    std::_Exit(0);
}

// A square drawn in one shape per image, each image named as nowhere on disk.
std::string MissingModel(int missing) {
    TNifWriter w(2);
    std::vector<uint32_t> children;
    for (int i = 0; i < missing; ++i)
        children.push_back(static_cast<uint32_t>(1 + 4 * i));
    w.Node({.Name = "Scene", .Children = children});
    for (int i = 0; i < missing; ++i) {
        const auto shape = static_cast<uint32_t>(1 + 4 * i);
        w.TriShape(
            {.Name = "mesh", .Properties = {shape + 2}, .Data = static_cast<int32_t>(shape + 1)});
        w.TriShapeData({.Vertices = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}},
                        .TexCoords = {{0, 0}, {1, 0}, {1, 1}, {0, 1}},
                        .Indices = {0, 1, 2, 0, 2, 3}});
        w.TexturingProperty(
            {.Slots = {TNifTextureSlot{.ImageID = static_cast<int32_t>(shape + 3)}}});
        char name[64];
        std::snprintf(name, sizeof name, "textures\\gone\\missing%02d.dds", i);
        w.Image({.FileName = name});
    }
    w.EndOfFile();
    return w.Bytes();
}

int Kept(const std::string& folder, long count, int missing) {
    ::mkdir((folder + "/kept").c_str(), 0755);
    std::string settings = "{\"format\": \"nifview settings 1\", \"textureRoots\": [";
    for (long i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/kept/%06ld", i);
        if (::mkdir((folder + name).c_str(), 0755) != 0) {
            std::fprintf(stderr, "Cannot make folder %s%s\n", folder.c_str(), name);
            return 1;
        }
        settings += (i > 0 ? ", \"" : "\"") + folder + name + "\"";
    }
    settings += "]}\n";
    ::mkdir((folder + "/config").c_str(), 0755);
    ::mkdir((folder + "/config/nifview").c_str(), 0755);
    ::mkdir((folder + "/model").c_str(), 0755);
    std::ofstream(folder + "/config/nifview/nifview.json", std::ios::binary) << settings;
    std::ofstream(folder + "/model/missing.nif", std::ios::binary) << MissingModel(missing);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "write" && argc == 4)
        return Write(argv[2], std::atol(argv[3]));
    if (command == "resolve" && argc == 5)
        return Resolve(argv[2], std::atol(argv[3]), std::atol(argv[4]));
    if (command == "kept" && argc == 5)
        return Kept(argv[2], std::atol(argv[3]), std::atoi(argv[4]));
    std::fputs(Usage, stderr);
    return 2;
}
