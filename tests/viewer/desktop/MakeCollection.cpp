// Writes the folder the desktop test steps through: town01.npk, town2.nif, town10.nif,
// broken.nif and notes.txt. Usage: make_collection FOLDER
#include "MpkWriter.h"
#include "NifWriter.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Builds a model whose only block is a node carrying the given name, followed by the end-of-file
// marker.
std::string NodeModel(const std::string& name) {
    TNifWriter writer(2);
    writer.Node({.Name = name});
    writer.EndOfFile();
    return writer.Bytes();
}

// The load rejects it: its first block is no node.
std::string BrokenModel() {
    TNifWriter writer(2);
    writer.TriShapeData({.Vertices = {{0, 0, 0}}});
    writer.Node({.Name = "Scene"});
    writer.EndOfFile();
    return writer.Bytes();
}

// Returns false when the file cannot be opened or a write fails, because either leaves the stream
// in a failed state.
bool Write(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(file);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: make_collection FOLDER\n", stderr);
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    // The && chain stops at the first write that fails, so the files after it are not created;
    // town01 is the only model wrapped by ArchiveOf instead of being written bare.
    const bool written = Write(folder + "town01.npk", ArchiveOf(NodeModel("town01"))) &&
                         Write(folder + "town2.nif", NodeModel("town2")) &&
                         Write(folder + "town10.nif", NodeModel("town10")) &&
                         Write(folder + "broken.nif", BrokenModel()) &&
                         Write(folder + "notes.txt", "not a model either");
    if (!written)
        std::fprintf(stderr, "make_collection: cannot write into %s\n", argv[1]);
    // Exit status 0 means all five files were written, 1 means a write failed, and 2 (above) means
    // the arguments were wrong.
    return written ? 0 : 1;
}
