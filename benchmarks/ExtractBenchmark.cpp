// Extract(0) of a 100 MB archive entry against zlib's own uncompress of the same stream.
// After the runs it prints how much slower Extract is than plain zlib.
#include "MPKFile.h"
#include "MpkWriter.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>

namespace {

constexpr size_t EntrySize = 100'000'000;

// Text-like records with numbers: deflate shrinks them to roughly a third, a fair stand-in
// for model data.
std::string ModeratelyCompressible(size_t length) {
    static const char* const words[] = {"NiNode ",    "NiTriShape ", "vertex ",   "normal ",
                                        "texture ",   "property ",   "wood.dds ", "stone ",
                                        "collision ", "switch\n",    "0.0 ",      "1.0 "};
    std::mt19937 engine(42);
    std::string out;
    out.reserve(length + 32);
    while (out.size() < length) {
        const uint32_t r = engine();
        out += words[r % std::size(words)];
        if (r & 0x100) { // a number whose digits deflate cannot predict
            const uint32_t v = engine();
            out.append(reinterpret_cast<const char*>(&v), 3);
        }
    }
    out.resize(length);
    return out;
}

struct Fixture {
    std::string Path;
    std::string Stream; // the entry's zlib stream, as stored
    Fixture() {
        TMpkWriter writer;
        writer.Prologue("benchmark archive");
        writer.AddEntry("big.nif", ModeratelyCompressible(EntrySize));
        const TMpkImage image = writer.Build();
        Stream = image.Bytes.substr(image.EntryStart[0]);
        Path = (std::filesystem::temp_directory_path() /
                ("nifview_extract_bench_" + std::to_string(::getpid()) + ".npk"))
                   .string();
        std::ofstream(Path, std::ios::binary) << image.Bytes;
        std::printf("entry: %zu bytes, stored: %zu bytes\n", EntrySize, Stream.size());
    }
    ~Fixture() { std::filesystem::remove(Path); }
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

void BM_Extract(benchmark::State& state) {
    TMPKFile archive(Shared().Path);
    for (auto _ : state) {
        std::unique_ptr<TMemoryStream> stream = archive.Extract(0);
        benchmark::DoNotOptimize(stream->Memory());
        if (stream->Size() != int64_t(EntrySize))
            state.SkipWithError("short extract");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(EntrySize));
}

void BM_ZlibUncompress(benchmark::State& state) {
    const std::string& stream = Shared().Stream;
    for (auto _ : state) {
        // A fresh block each time, as Extract has to allocate one too.
        std::unique_ptr<Bytef[]> out(new Bytef[EntrySize]);
        uLongf length = EntrySize;
        const int result =
            uncompress(out.get(), &length, reinterpret_cast<const Bytef*>(stream.data()),
                       static_cast<uLong>(stream.size()));
        benchmark::DoNotOptimize(out.get());
        if (result != Z_OK || length != EntrySize)
            state.SkipWithError("uncompress failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(EntrySize));
}

BENCHMARK(BM_Extract)->Unit(benchmark::kMillisecond)->MinTime(0.3)->Repetitions(12);
BENCHMARK(BM_ZlibUncompress)->Unit(benchmark::kMillisecond)->MinTime(0.3)->Repetitions(12);

struct Times {
    double Real = 0;
    double Cpu = 0;
};

// Keeps each benchmark's best time per iteration, so the ratio can be printed at the end. The
// best of several repetitions is the figure least disturbed by other work on a shared machine.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            Times& best = Best[run.run_name.function_name];
            const double real = run.GetAdjustedRealTime(), cpu = run.GetAdjustedCPUTime();
            best.Real = best.Real == 0 ? real : std::min(best.Real, real);
            best.Cpu = best.Cpu == 0 ? cpu : std::min(best.Cpu, cpu);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, Times> Best;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Shared();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto extract = reporter.Best.find("BM_Extract");
    const auto zlib = reporter.Best.find("BM_ZlibUncompress");
    if (extract != reporter.Best.end() && zlib != reporter.Best.end() && zlib->second.Cpu > 0)
        std::printf("Extract / uncompress, best run: CPU time %.3f, real time %.3f\n",
                    extract->second.Cpu / zlib->second.Cpu,
                    extract->second.Real / zlib->second.Real);
    benchmark::Shutdown();
    return 0;
}
