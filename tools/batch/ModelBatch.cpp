#include "ModelBatch.h"

#include "ArchiveExtract.h"
#include "ArchivePath.h"
#include "CheckWorkers.h"
#include "Exceptions.h"
#include "Format.h"
#include "PathText.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <unordered_map>

namespace fs = std::filesystem;

namespace {

// A file to batch and its path below the folder it was found in (its name when given itself).
struct TFoundFile {
    std::string File, Below;
};

std::vector<TFoundFile> FindFiles(const std::vector<std::string>& paths) {
    std::vector<TFoundFile> found;
    for (const std::string& path : paths) {
        std::error_code ec;
        if (!fs::is_directory(path, ec)) {
            found.push_back({path, fs::path(path).filename().string()});
            continue;
        }
        // The walk names each file as the folder's path and what lies below it.
        for (const std::string& file : CollectModelFiles({path})) {
            const size_t below = file.find_first_not_of('/', path.size());
            found.push_back({file, below == std::string::npos ? "" : file.substr(below)});
        }
    }
    return found;
}

// The path without the extension of its last segment; a name that is all extension (".nif")
// keeps it, so that something is left.
std::string DropExtension(const std::string& path) {
    const std::string stem = StemOf(path);
    return stem.empty() ? path : FolderPart(path) + stem;
}

// Entry N of "ARCHIVE/#N", or none for a path that is not an entry's.
std::optional<int32_t> EntryIndex(const std::string& modelPath, const std::string& file) {
    if (modelPath.size() <= file.size() || modelPath.compare(0, file.size(), file) != 0 ||
        modelPath[file.size()] != '/')
        return std::nullopt;
    return EntryNumber(std::string_view(modelPath).substr(file.size() + 1));
}

TBatchModel BatchModel(const TFoundFile& found, const std::string& path, const std::string& name) {
    TBatchModel model{path, name, found.File, DropExtension(found.Below), {}};
    if (found.Below.empty()) {
        model.Output.clear();
        model.Problem = "the path names no file for an output";
    }
    const std::optional<int32_t> entry = EntryIndex(path, found.File);
    if (!entry || *entry == 0 || !model.Problem.empty())
        return model;
    // Entry names come from the archive: one that would lead out of the folder gets no output.
    const std::string entryName = name.substr(found.File.size() + 1);
    if (const std::optional<std::string> unsafe = UnsafeEntryName(entryName)) {
        model.Output.clear();
        model.Problem = "the entry's name cannot name an output (" + *unsafe + ")";
        return model;
    }
    model.Output += "/" + DropExtension(EntryFilePath(entryName));
    return model;
}

bool Newer(const timespec& a, const timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// The output is a regular file written after the model's file last changed.
bool UpToDate(const std::string& source, const std::string& output) {
    struct stat outputInfo {
    }, sourceInfo{};
    return ::lstat(output.c_str(), &outputInfo) == 0 && S_ISREG(outputInfo.st_mode) &&
           ::stat(source.c_str(), &sourceInfo) == 0 &&
           Newer(outputInfo.st_mtim, sourceInfo.st_mtim);
}

// Each line as soon as it is known; once the reader has gone (a closed pipe with SIGPIPE
// ignored, a full disk) going on would only cost time. Names may hold any byte.
void WriteLine(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        throw Exception(std::string("cannot write the output: ") + std::strerror(errno));
}

// The models that picture their file: a plain file's, an archive's entry 0. Their outputs are
// keyed by the file, so the output folder's problems do not concern them.
std::vector<TBatchModel> FileModels(std::vector<TBatchModel> models) {
    std::vector<TBatchModel> kept;
    for (TBatchModel& model : models) {
        const std::optional<int32_t> entry = EntryIndex(model.Path, model.Source);
        if (entry && *entry != 0)
            continue;
        model.Problem.clear();
        kept.push_back(std::move(model));
    }
    return kept;
}

class TBatchRun {
  public:
    TBatchRun(const TBatchOptions& options, std::vector<TBatchModel> models)
        : Options(options), Models(std::move(models)) {}
    int Run();

  private:
    std::string OutputPath(const TBatchModel& model) const {
        if (Options.Current)
            return model.Source;
        return Options.OutputFolder + "/" + model.Output + Options.Extension;
    }
    bool UpToDate(const TBatchModel& model) const {
        return Options.Current ? Options.Current(model.Source)
                               : ::UpToDate(model.Source, OutputPath(model));
    }
    TModelCheck Make(const std::string& output) const;
    void ReportUntil(size_t end);

    const TBatchOptions& Options;
    std::vector<TBatchModel> Models;
    std::unordered_map<std::string, size_t> ByOutput; // the models the workers make
    TCheckCounts Counts;
    size_t NextReport = 0;
};

// In a worker.
TModelCheck TBatchRun::Make(const std::string& output) const {
    const TBatchModel& model = Models[ByOutput.at(output)];
    if (Options.Current)
        return Options.Make(model.Path, output);
    if (const std::optional<std::string> why =
            MakeFoldersBelow(Options.OutputFolder, model.Output + Options.Extension))
        throw Exception(*why);
    return Options.Make(model.Path, output);
}

// The lines of the models before end that no worker makes: failed before any work, or skipped.
void TBatchRun::ReportUntil(size_t end) {
    for (; NextReport < end; ++NextReport) {
        const TBatchModel& model = Models[NextReport];
        if (model.Problem.empty()) {
            WriteLine(EscapeControlBytes(model.Name) + ": skipped, up to date");
            ++Counts.Skipped;
            continue;
        }
        const TModelCheck failed{TCheckOutcome::Failed, 0, 0, model.Problem};
        WriteLine(CheckLine(model.Name, failed));
        Counts.Add(failed);
    }
}

int TBatchRun::Run() {
    std::error_code error;
    if (!Options.Current)
        fs::create_directories(Options.OutputFolder, error);
    if (error)
        throw Exception("Cannot make folder " + Options.OutputFolder + ": " + error.message());
    std::vector<size_t> jobs;
    std::vector<std::string> outputs; // unique: two models never share one
    for (size_t i = 0; i < Models.size(); ++i) {
        const TBatchModel& model = Models[i];
        if (!model.Problem.empty() || (!Options.Force && UpToDate(model)))
            continue;
        jobs.push_back(i);
        outputs.push_back(OutputPath(model));
        ByOutput.emplace(outputs.back(), i);
    }
    TCheckWorkersOptions workers{Options.Workers};
    workers.Check = [this](const std::string& output) { return Make(output); };
    // The workers are forked from here: what is buffered must not be in their copies.
    std::fflush(stdout);
    RunCheckWorkers(outputs, workers, [this, &jobs](size_t job, const TModelCheck& check) {
        ReportUntil(jobs[job]);
        WriteLine(CheckLine(Models[jobs[job]].Name, check));
        Counts.Add(check);
        ++NextReport;
    });
    ReportUntil(Models.size());
    WriteLine(SummaryLine(Counts));
    return Counts.Failed > 0 ? 1 : 0;
}

} // namespace

std::vector<TBatchModel> ListBatchModels(const std::vector<std::string>& paths) {
    std::vector<TBatchModel> models;
    std::unordered_map<std::string, std::string> taken; // output: the model that has it
    for (const TFoundFile& found : FindFiles(paths)) {
        const TCheckList list = ListModels({found.File});
        for (size_t i = 0; i < list.Paths.size(); ++i) {
            TBatchModel model = BatchModel(found, list.Paths[i], list.Names[i]);
            if (!model.Output.empty()) {
                const auto [first, fresh] = taken.emplace(model.Output, model.Name);
                if (!fresh) {
                    model.Problem = "its output is also that of " + first->second;
                    model.Output.clear();
                }
            }
            models.push_back(std::move(model));
        }
    }
    return models;
}

int RunModelBatch(const std::vector<std::string>& paths, const TBatchOptions& options) {
    TBatchRun run(options,
                  options.Current ? FileModels(ListBatchModels(paths)) : ListBatchModels(paths));
    return run.Run();
}
