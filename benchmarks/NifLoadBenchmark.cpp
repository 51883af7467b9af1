// LoadFromStream on two generated version-2 models: a block-heavy town of 41,001 small blocks
// (about 31 MB) and a mesh-heavy model of 16 meshes of 65,535 vertices (about 60 MB). Each is
// loaded from a file on disk through TFileStream and from a memory stream, and its file is read
// into one fresh block with fopen + fread: the floor. After the runs it prints each load's time
// as a multiple of the floor's.
#include "BenchmarkModels.h"
#include "NIFFile.h"
#include "Stream.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

struct TModelFile {
    std::string Name;
    TBenchmarkModel Model;
    std::string Path;

    TModelFile(std::string name, TBenchmarkModel model)
        : Name(std::move(name)), Model(std::move(model)),
          Path((std::filesystem::temp_directory_path() /
                ("nifview_load_bench_" + std::to_string(::getpid()) + "_" + Name + ".nif"))
                   .string()) {
        std::ofstream(Path, std::ios::binary)
            .write(Model.Bytes.data(), static_cast<std::streamsize>(Model.Bytes.size()));
        std::printf("%s: %zu bytes, %d blocks\n", Name.c_str(), Model.Bytes.size(), Model.Blocks);
    }
    ~TModelFile() { std::filesystem::remove(Path); }
    TModelFile(const TModelFile&) = delete;
    TModelFile& operator=(const TModelFile&) = delete;
};

void SetRates(benchmark::State& state, const TModelFile& file) {
    using benchmark::Counter;
    state.counters["MB"] = Counter(static_cast<double>(file.Model.Bytes.size()) / 1e6,
                                   Counter::kIsIterationInvariantRate);
    state.counters["blocks"] =
        Counter(static_cast<double>(file.Model.Blocks), Counter::kIsIterationInvariantRate);
}

void ReadBytes(benchmark::State& state, const TModelFile* file) {
    for (auto _ : state) {
        FILE* f = std::fopen(file->Path.c_str(), "rb");
        const size_t size = file->Model.Bytes.size();
        void* block = std::malloc(size);
        const size_t got = f && block ? std::fread(block, 1, size, f) : 0;
        benchmark::DoNotOptimize(block);
        std::free(block);
        if (f)
            std::fclose(f);
        if (got != size)
            state.SkipWithError("short read");
    }
    SetRates(state, *file);
}

void Load(benchmark::State& state, const TModelFile& file, TStream& stream) {
    TNIFFile model;
    model.LoadFromStream(stream);
    if (model.Count() != file.Model.Blocks)
        state.SkipWithError("wrong block count");
}

void LoadFromFile(benchmark::State& state, const TModelFile* file) {
    for (auto _ : state) {
        TFileStream stream(file->Path);
        Load(state, *file, stream);
    }
    SetRates(state, *file);
}

void LoadFromMemory(benchmark::State& state, const TModelFile* file) {
    TMemoryStream stream;
    stream.WriteBuffer(file->Model.Bytes.data(), static_cast<int64_t>(file->Model.Bytes.size()));
    for (auto _ : state) {
        stream.SetPosition(0);
        Load(state, *file, stream);
    }
    SetRates(state, *file);
}

// Keeps each benchmark's best real time per iteration: on a shared machine the best of several
// repetitions is the figure least disturbed by other work.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            double& best = Best[run.run_name.function_name];
            const double real = run.GetAdjustedRealTime();
            best = best == 0 ? real : std::min(best, real);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> Best;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // glibc raises its mmap threshold to the size of a freed large block, after which such a
    // block is reused from the heap with its pages already mapped. A fixed threshold keeps every
    // iteration's large blocks fresh, as they are in a program that opens one model: without it
    // the floor would read into warm memory and the loads would reuse their arrays' pages.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    const TModelFile files[] = {{"block-heavy", BlockHeavyModel()},
                                {"mesh-heavy", MeshHeavyModel()}};
    using TBody = void (*)(benchmark::State&, const TModelFile*);
    const std::pair<const char*, TBody> kinds[] = {{"ReadBytes", ReadBytes},
                                                   {"LoadFromFile", LoadFromFile},
                                                   {"LoadFromMemory", LoadFromMemory}};
    for (const TModelFile& file : files)
        for (const auto& [kind, body] : kinds)
            benchmark::RegisterBenchmark((kind + std::string("/") + file.Name).c_str(), body, &file)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->MinTime(0.3)
                ->Repetitions(5);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const TModelFile& file : files) {
        const double floor = reporter.Best["ReadBytes/" + file.Name];
        for (const char* kind : {"LoadFromFile", "LoadFromMemory"}) {
            const double time = reporter.Best[kind + std::string("/") + file.Name];
            if (floor > 0 && time > 0)
                std::printf("%s/%s / ReadBytes, best run: %.2f\n", kind, file.Name.c_str(),
                            time / floor);
        }
    }
    benchmark::Shutdown();
    return 0;
}
