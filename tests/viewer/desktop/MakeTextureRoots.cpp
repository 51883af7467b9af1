// Writes a model whose texture lives only in a folder outside every root the model knows:
// FOLDER/models/square.nif names "Orange.tga", FOLDER/elsewhere/orange.dds holds it.
// Usage: make_texture_roots FOLDER
#include "TexturedSquare.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: make_texture_roots FOLDER\n", stderr);
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    std::error_code error;
    std::filesystem::create_directories(folder + "models", error);
    std::filesystem::create_directories(folder + "elsewhere", error);
    const std::string model = TexturedSquareModel();
    const std::vector<uint8_t> texture = OrangeDds();
    std::ofstream(folder + "models/square.nif", std::ios::binary)
        .write(model.data(), std::streamsize(model.size()));
    std::ofstream(folder + "elsewhere/orange.dds", std::ios::binary)
        .write(reinterpret_cast<const char*>(texture.data()), std::streamsize(texture.size()));
    const bool written =
        std::filesystem::is_regular_file(folder + "models/square.nif", error) &&
        std::filesystem::file_size(folder + "elsewhere/orange.dds", error) == texture.size();
    if (!written)
        std::fprintf(stderr, "make_texture_roots: cannot write into %s\n", argv[1]);
    return written ? 0 : 1;
}
