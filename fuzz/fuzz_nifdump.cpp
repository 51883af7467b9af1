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

struct TWorkFolder {
    TWorkFolder() {
        // A file is written per input, beside the texture: memory-backed /dev/shm keeps disk
        // stalls out of the timings.
        Folder = TextureFolder();
        Archive = Folder + "model.npk";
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
    WriteFileOrAbort(work.Archive, data, size);

    std::unique_ptr<TNIFFile> model;
    TLoadResult result;
    const bool loaded = LoadModel(work.Archive, model, result, [](const TModelPath& path) {
        TMPKFile archive(path.Path(), FuzzLimits);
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
