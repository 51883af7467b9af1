/*
 * Checks model files one at a time: gathers them from files and folders, loads each through the
 * load command with textures off, and sorts the result into ok, partial or failed. It then turns a
 * check into a report line and adds the outcomes up for a summary line. Every load error is caught
 * and becomes the check's message rather than propagating.
 */
#include "ModelCheck.h"

#include "AsciiText.h"
#include "Exceptions.h"
#include "Format.h"
#include "LoadPipeline.h"
#include "ModelPath.h"

#include <algorithm>
#include <filesystem>
#include <new>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The extension is lower-cased first, so "A.NIF" and "b.Mpk" both count.
bool IsModelName(const fs::path& path) {
    const std::string extension = AsciiLowerCase(path.extension().string());
    return extension == ".nif" || extension == ".npk" || extension == ".mpk";
}

void CollectFolder(const std::string& folder, std::vector<std::string>& files) {
    std::vector<std::string> found;
    std::error_code ec;
    // An error in opening or advancing the walk ends it, keeping whatever was found so far.
    for (fs::recursive_directory_iterator entry(folder, ec), end; !ec && entry != end;
         entry.increment(ec)) {
        // An entry whose type cannot be read counts as not a regular file and is skipped.
        std::error_code typeError;
        if (entry->is_regular_file(typeError) && IsModelName(entry->path()))
            found.push_back(entry->path().string());
    }
    // The listing order is the file system's; the output must not depend on it.
    std::sort(found.begin(), found.end());
    files.insert(files.end(), found.begin(), found.end());
}

// Where the first block that ran past the end of the stream begins; "" when none did.
std::string CutShortText(const TNIFFile& model) {
    // Only the first cut-short block is reported, even when several ran past the end.
    for (const TBlockRecord& block : model.Blocks)
        if (block.CutShort)
            return "cut short in " + block.TypeName + " block at offset (" +
                   std::to_string(block.Offset) + ")";
    return {};
}

} // namespace

std::vector<std::string> CollectModelFiles(const std::vector<std::string>& paths) {
    std::vector<std::string> files;
    for (const std::string& path : paths) {
        std::error_code ec;
        // A path whose type cannot be read is not a folder, so it goes in as a file and its own
        // check reports it.
        if (fs::is_directory(path, ec))
            CollectFolder(path, files);
        else
            files.push_back(path);
    }
    return files;
}

TModelCheck CheckModelFile(const std::string& path) {
    TModelCheck check;
    TLoadHooks hooks;
    // A file name may hold "%d": the file is opened as named, never as a template.
    hooks.Open = [&path](const std::string&) { return OpenModelStream(path); };
    std::unique_ptr<TNIFFile> model;
    std::string cutShort;
    try {
        TLoadRequest request{path};
        request.ReadTextures = false;
        LoadModelFile(request, model, hooks);
        // The counts are taken before the root test, so a model without a root still reports them
        // even though it fails.
        check.Damaged = model->DamagedBlocks;
        check.Unknown = model->UnknownBlocks;
        if (model->Root() == nullptr)
            throw Exception("The model has no root object");
        cutShort = CutShortText(*model);
    } catch (const std::bad_alloc&) {
        check.Message = EOutOfMemory().Message;
    } catch (const std::exception& error) {
        check.Message = error.what();
    }
    LogHandler = nullptr;
    // Any caught error fails the check, as does a load that left no model behind.
    if (!check.Message.empty() || model == nullptr) {
        check.Outcome = TCheckOutcome::Failed;
    } else if (check.Damaged > 0 || check.Unknown > 0 || !cutShort.empty()) {
        // Partial replaces the message with the cut-short text, which is "" when only damaged or
        // unknown blocks made it partial.
        check.Outcome = TCheckOutcome::Partial;
        check.Message = cutShort;
    }
    return check;
}

// For a partial check with 2 damaged, 0 unknown and a cut-short message, the line is "PATH:
// partial: 2 damaged, 0 unknown blocks; cut short in ..."; with no counts, only the message
// follows "partial: ".
std::string CheckLine(const std::string& path, const TModelCheck& check) {
    std::string line = EscapeControlBytes(path) + ": ";
    switch (check.Outcome) {
    case TCheckOutcome::Ok:
        return line + "ok";
    case TCheckOutcome::Partial: {
        line += "partial: ";
        // The counts are printed when there are any, and also when there is no message, so the
        // line is never left bare after "partial: ".
        if (check.Damaged > 0 || check.Unknown > 0 || check.Message.empty()) {
            line +=
                Format("%lld damaged, %lld unknown blocks", static_cast<long long>(check.Damaged),
                       static_cast<long long>(check.Unknown));
            if (!check.Message.empty())
                line += "; ";
        }
        return line + EscapeControlBytes(check.Message);
    }
    case TCheckOutcome::Failed:
        break;
    }
    return line + "failed: " + EscapeControlBytes(check.Message);
}

void TCheckCounts::Add(const TModelCheck& check) {
    switch (check.Outcome) {
    case TCheckOutcome::Ok:
        ++Ok;
        break;
    case TCheckOutcome::Partial:
        ++Partial;
        break;
    case TCheckOutcome::Failed:
        ++Failed;
        break;
    }
}

std::string SummaryLine(const TCheckCounts& counts) {
    // The total is the sum of the three counters, so it counts every check added.
    return Format("%lld models: %lld ok, %lld partial, %lld failed",
                  static_cast<long long>(counts.Ok + counts.Partial + counts.Failed),
                  static_cast<long long>(counts.Ok), static_cast<long long>(counts.Partial),
                  static_cast<long long>(counts.Failed));
}
