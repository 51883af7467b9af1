// list_speed_tool: the parts of benchmarks/list_speed.sh that a shell does badly.
//
//   list_speed_tool write PATH COUNT
//       writes an archive of COUNT small entries named like a game's data folder
//   list_speed_tool inflate PATH
//       reads the archive into one block and inflates its prologue and directory streams with
//       bare zlib, piece by piece through one reused buffer: the floor of any listing
#include "FileBlock.h"
#include "MpkWriter.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

const char* const Usage = "Usage: list_speed_tool write PATH COUNT\n"
                          "       list_speed_tool inflate PATH\n";

constexpr size_t PrologueStart = 21;

int WriteArchive(const std::string& path, long count) {
    TMpkWriter writer;
    writer.Prologue("list speed");
    writer.Level = 1; // the entries' bytes are not what is measured
    char name[64];
    for (long i = 0; i < count; ++i) {
        std::snprintf(name, sizeof name, "meshes/town%02ld/house%06ld.nif", i % 31 + 1, i);
        writer.AddEntry(name, std::string(name) + " bytes", static_cast<uint32_t>(1e9 + i * 61));
    }
    const std::string bytes = writer.Bytes();
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "Cannot write file %s\n", path.c_str());
        return 1;
    }
    std::printf("%ld entries, %zu bytes\n", count, bytes.size());
    return 0;
}

// Inflates one zlib stream starting at at through a buffer that is used again for each piece,
// summing a byte of each record; returns the offset after the stream, or 0.
size_t InflateStream(const unsigned char* file, size_t size, size_t at, unsigned& sum) {
    static unsigned char piece[284 * 1024];
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return 0;
    z.next_in = const_cast<unsigned char*>(file + at);
    z.avail_in = static_cast<uInt>(size - at);
    int result = Z_OK;
    while (result == Z_OK) {
        z.next_out = piece;
        z.avail_out = sizeof piece;
        result = inflate(&z, Z_NO_FLUSH);
        for (size_t i = 0; i < sizeof piece - z.avail_out; i += 284)
            sum += piece[i];
    }
    const size_t end = result == Z_STREAM_END ? at + z.total_in : 0;
    inflateEnd(&z);
    return end;
}

int InflateDirectory(const char* path) {
    TFileBlock block;
    if (!ReadFileBlock(path, block))
        return 1;
    unsigned sum = 0;
    const size_t afterPrologue = block.Complete() && block.Got > PrologueStart
                                     ? InflateStream(block.Bytes, block.Got, PrologueStart, sum)
                                     : 0;
    const bool inflated =
        afterPrologue != 0 && InflateStream(block.Bytes, block.Got, afterPrologue, sum) != 0;
    if (!inflated) {
        std::fprintf(stderr, "Not an archive: %s\n", path);
        return 1;
    }
    return sum == 0xFFFFFFFFu; // never true; keeps the sum alive
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "write") == 0)
        return WriteArchive(argv[2], std::atol(argv[3]));
    if (argc == 3 && std::strcmp(argv[1], "inflate") == 0)
        return InflateDirectory(argv[2]);
    std::fputs(Usage, stderr);
    return 2;
}
