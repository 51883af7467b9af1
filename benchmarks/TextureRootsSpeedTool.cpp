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
#include "TextureRoots.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace {

const char* const Usage = "Usage: texture_roots_speed_tool write FOLDER COUNT\n"
                          "       texture_roots_speed_tool resolve FOLDER COUNT NAMES\n";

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

} // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "write" && argc == 4)
        return Write(argv[2], std::atol(argv[3]));
    if (command == "resolve" && argc == 5)
        return Resolve(argv[2], std::atol(argv[3]), std::atol(argv[4]));
    std::fputs(Usage, stderr);
    return 2;
}
