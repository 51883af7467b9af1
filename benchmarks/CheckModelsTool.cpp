// check_models_tool FOLDER COUNT: writes COUNT small models for check_speed.sh, in subfolders of
// 500: version-2 towns of 2 to 7 houses (1 to 4 KB), every tenth inside an archive, and a few
// damaged ones among them (cut short, with unknown blocks, or no model at all).
// check_models_tool --archive PATH COUNT: writes one archive of COUNT small models (a triangle
// each) for batch_archive_speed.sh: the cost that grows with the records, not with the models.
#include "BenchmarkModels.h"
#include "Format.h"
#include "MpkWriter.h"
#include "NifWriter.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string ModelBytes(int i) {
    std::string bytes = BlockHeavyModel(2 + i % 6, 2).Bytes;
    if (i % 1000 == 7)
        return "this file holds no model";
    if (i % 1000 == 501)
        return bytes.substr(0, bytes.size() / 2);
    if (i % 1000 == 251)
        bytes.insert(bytes.size() / 2, std::string("\x08\0\0\0NiCamera", 12) + std::string(8, 'x'));
    return bytes;
}

void Write(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file) {
        std::fprintf(stderr, "check_models_tool: cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

std::string Triangle(int i) {
    TNifWriter w(2);
    w.Node({.Name = Format("Scene%d", i), .Children = {1}});
    w.TriShape({.Name = "mesh", .Data = 2});
    w.TriShapeData({.Vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, .Indices = {0, 1, 2}});
    w.EndOfFile();
    return w.Bytes();
}

int WriteArchive(const std::string& path, int count) {
    TMpkWriter archive;
    for (int i = 0; i < count; ++i)
        archive.AddEntry(Format("m/%05d.nif", i), Triangle(i));
    Write(path, archive.Bytes());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--archive" && std::atoi(argv[3]) > 0)
        return WriteArchive(argv[2], std::atoi(argv[3]));
    if (argc != 3 || std::atoi(argv[2]) < 1) {
        std::fputs("Usage: check_models_tool FOLDER COUNT\n"
                   "       check_models_tool --archive PATH COUNT\n",
                   stderr);
        return 2;
    }
    const std::string folder = argv[1];
    const int count = std::atoi(argv[2]);
    for (int i = 0; i < count; ++i) {
        const std::string sub = folder + Format("/set%03d", i / 500);
        std::filesystem::create_directories(sub);
        const std::string model = ModelBytes(i);
        if (i % 10 == 3) {
            TMpkWriter archive;
            archive.AddEntry("model.nif", model);
            Write(sub + Format("/model%05d.npk", i), archive.Bytes());
        } else {
            Write(sub + Format("/model%05d.nif", i), model);
        }
    }
    return 0;
}
