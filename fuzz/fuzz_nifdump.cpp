// The whole path of the load command and of nifdump on an archive: the input is written as an
// .npk file, its directory read, entry 0 extracted and loaded, the tree items made, the textures
// it names looked up next to the archive, the model walked as a paint walks it, and nifdump's
// JSON document written.
#include "FuzzCommon.h"
#include "MPKFile.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// The archive limits scaled down: with the real ones (1 GiB per entry) a 1 MiB archive can
// inflate into a model whose mere reading takes far longer than the fuzzer's time limit. The
// limit checks themselves are the same code at either size.
constexpr TMPKLimits FuzzLimits{int64_t(8) << 20, int64_t(1) << 20};

// A 4 x 4 DXT1 texture named tex.dds beside the archive, so a model naming it gets uploaded.
std::string SolidDds() {
    std::string dds(128 + 8, '\0');
    auto put32 = [&](size_t offset, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            dds[offset + i] = static_cast<char>(value >> (8 * i));
    };
    dds.replace(0, 4, "DDS ");
    put32(4, 124);
    put32(8, 0x1007);
    put32(12, 4);
    put32(16, 4);
    put32(76, 32);
    put32(80, 0x4);
    dds.replace(84, 4, "DXT1");
    return dds;
}

void WriteFile(const std::string& path, const void* data, size_t size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size) {
        std::perror(path.c_str());
        std::abort();
    }
    std::fclose(file);
}

struct TWorkFolder {
    TWorkFolder() {
        // A file is written per input: memory-backed /dev/shm keeps disk stalls out of the
        // timings.
        const char* base = std::getenv("TMPDIR");
        if (base == nullptr)
            base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/nifview-fuzz-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        Folder = pattern + "/";
        Archive = Folder + "model.npk";
        const std::string dds = SolidDds();
        WriteFile(Folder + "tex.dds", dds.data(), dds.size());
    }
    ~TWorkFolder() {
        std::remove(Archive.c_str());
        std::remove((Folder + "tex.dds").c_str());
        rmdir(Folder.c_str());
    }
    std::string Folder;
    std::string Archive;
};

const TWorkFolder& Work() {
    static const TWorkFolder work;
    return work;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TWorkFolder& work = Work();
    WriteFile(work.Archive, data, size);

    std::unique_ptr<TNIFFile> model;
    TLoadResult result;
    const bool loaded = LoadModel(work.Archive, model, result, [](const std::string& path) {
        TMPKFile archive(path, FuzzLimits);
        archive.ReadDirectory();
        for (int32_t i = 0; i < archive.Entries.Count(); ++i)
            Consume(archive.Entries.Items(i).EntryName.size());
        return archive.Extract(0);
    });
    if (loaded) {
        WalkModel(*model, result);
        WriteJson(*model, result);
    }
    return 0;
}
