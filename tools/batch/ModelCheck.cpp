/*
 * Loads one model the way the viewer does and reduces the outcome to a TModelCheck: Ok; Partial
 * when blocks were unknown, damaged or cut short, or triangles were skipped; or Failed with the
 * text of whatever was thrown. CheckModelAndTextures runs the load with OpenForCheck as its open
 * hook and builds the check with LoadedModelCheck. It can also count textures that no root holds.
 * CheckLine and SummaryLine turn checks, and their tallies in TCheckCounts, into printed lines.
 * OpenForCheck keeps one archive open in static variables across calls.
 */
#include "ModelCheck.h"

#include "ArchivePath.h"
#include "AsciiText.h"
#include "Exceptions.h"
#include "Format.h"
#include "InflateStream.h"
#include "LoadPipeline.h"
#include "ModelPath.h"
#include "MPKFile.h"
#include "PathText.h"
#include "ShapeData.h"
#include "TextureRoots.h"

#include <algorithm>
#include <filesystem>
#include <new>
#include <sys/stat.h>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The file's last state: device, inode, size and modification time.
struct TFileState {
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    // Seconds and nanoseconds are both compared, so a rewrite that keeps the size and the second
    // still counts as a change wherever the file system records nanoseconds.
    timespec Modified{};
    bool operator==(const TFileState& other) const {
        return Device == other.Device && Inode == other.Inode && Size == other.Size &&
               Modified.tv_sec == other.Modified.tv_sec &&
               Modified.tv_nsec == other.Modified.tv_nsec;
    }
};

// stat follows symbolic links, so this is the target's state. Any failure, such as a missing file
// or no permission, gives nullopt instead of throwing.
std::optional<TFileState> FileState(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return TFileState{info.st_dev, info.st_ino, info.st_size, info.st_mtim};
}

// A worker is given an archive's models one after the other: the archive stays open between
// them, so its directory is read once for all of them, not once per model. A file changed in
// between is read again.
std::unique_ptr<TStream> OpenForCheck(const TModelPath& path) {
    static std::unique_ptr<TMPKFile> archive;
    static TFileState archiveState;
    if (!path.InArchive())
        return OpenModelStream(path);
    const std::optional<TFileState> state = FileState(path.File());
    // The archive is reopened when none is open, another file is named, stat fails or the state
    // differs. A stat that keeps failing therefore reopens the archive on every call.
    if (!archive || archive->FileName != path.File() || !state || !(*state == archiveState)) {
        // The old archive is released first so that, if the new constructor throws, archive stays
        // null and the next call tries again instead of reusing the old one.
        archive.reset();
        archive = std::make_unique<TMPKFile>(path.File());
        archiveState = state.value_or(TFileState{});
    }
    const int32_t index = FindArchiveEntry(*archive, path.Entry());
    if (index < 0)
        throw EFOpenError(path.Path());
    return archive->Extract(index);
}

// The image blocks whose stored name no texture root holds.
int64_t CountMissingTextures(const TNIFFile& model, const TModelPath& path,
                             const std::vector<std::string>& userRoots) {
    // The model's own roots come first and userRoots after them. Each TNiImage counts on its own,
    // so two blocks naming the same absent file count 2.
    TTextureFinder finder(TextureRootsFor(path, userRoots));
    int64_t missing = 0;
    for (const auto& object : model.Objects)
        if (const auto* image = dynamic_cast<const TNiImage*>(object.get()))
            missing += finder.Find(image->FileName) ? 0 : 1;
    return missing;
}

std::string MissingText(const TModelCheck& check) {
    // This covers both -1 (not counted) and 0, so neither adds text. For example, 1 gives ", 1
    // texture missing" and 3 gives ", 3 textures missing".
    if (check.MissingTextures <= 0)
        return "";
    return Format(check.MissingTextures == 1 ? ", %lld texture missing" : ", %lld textures missing",
                  static_cast<long long>(check.MissingTextures));
}

// Where the first block that ran past the end of the stream begins; "" when none did.
std::string CutShortText(const TNIFFile& model) {
    // Blocks are scanned in stored order, and only the first cut-short one is named.
    for (const TBlockRecord& block : model.Blocks)
        if (block.CutShort)
            return "cut short in " + block.TypeName + " block at offset (" +
                   std::to_string(block.Offset) + ")";
    return {};
}

} // namespace

std::string FailureText(const std::exception& error) {
    if (dynamic_cast<const EZlibError*>(&error) != nullptr)
        return std::string("damaged compressed data (zlib: ") + error.what() + ")";
    return error.what();
}

TModelCheck LoadedModelCheck(const TNIFFile& model) {
    TModelCheck check;
    check.Damaged = model.DamagedBlocks;
    check.Unknown = model.UnknownBlocks;
    check.Message = CutShortText(model);
    check.SkippedTriangles = ModelSkippedTriangles(model);
    if (check.Damaged > 0 || check.Unknown > 0 || !check.Message.empty() ||
        check.SkippedTriangles > 0)
        check.Outcome = TCheckOutcome::Partial;
    return check;
}

TModelCheck CheckModelFile(const std::string& path) {
    return CheckModelAndTextures(path, nullptr);
}

TModelCheck CheckModelAndTextures(const std::string& path,
                                  const std::vector<std::string>* userTextureRoots) {
    TModelCheck check;
    TLoadHooks hooks;
    hooks.Open = OpenForCheck;
    std::unique_ptr<TNIFFile> model;
    try {
        // A file name may hold "%d": the file is opened as named, never as a template.
        TLoadRequest request{TModelPath::Named(path)};
        request.ReadTextures = false;
        LoadModelFile(request, model, hooks);
        if (model == nullptr || model->Root() == nullptr)
            throw Exception("The model has no root object");
        check = LoadedModelCheck(*model);
        // A null userTextureRoots leaves MissingTextures at -1, which MissingText prints as
        // nothing.
        if (userTextureRoots)
            check.MissingTextures = CountMissingTextures(*model, request.Model, *userTextureRoots);
    } catch (const std::bad_alloc&) {
        // bad_alloc derives from std::exception, so it must be caught first. A failed check keeps
        // MissingTextures at -1 and SkippedTriangles at 0 from the member defaults.
        check = TModelCheck{TCheckOutcome::Failed, 0, 0, EOutOfMemory().Message};
    } catch (const std::exception& error) {
        check = TModelCheck{TCheckOutcome::Failed, 0, 0, FailureText(error)};
    }
    return check;
}

std::string CheckLine(const std::string& path, const TModelCheck& check) {
    std::string line = EscapeControlBytes(path) + ": ";
    switch (check.Outcome) {
    case TCheckOutcome::Ok:
        return line + "ok" + MissingText(check);
    case TCheckOutcome::Partial: {
        std::vector<std::string> parts;
        // The block counts are printed when either is nonzero, and also when no message and no
        // skipped triangles would explain the outcome, so a partial line is never empty. Damaged
        // 0, Unknown 0 and a cut-short message give just that message.
        if (check.Damaged > 0 || check.Unknown > 0 ||
            (check.Message.empty() && check.SkippedTriangles == 0))
            parts.push_back(Format("%lld damaged, %lld unknown blocks",
                                   static_cast<long long>(check.Damaged),
                                   static_cast<long long>(check.Unknown)));
        if (!check.Message.empty())
            parts.push_back(EscapeControlBytes(check.Message));
        if (check.SkippedTriangles > 0)
            parts.push_back(SkippedTrianglesText(check.SkippedTriangles));
        line += "partial: ";
        for (size_t i = 0; i < parts.size(); ++i)
            line += (i > 0 ? "; " : "") + parts[i];
        return line + MissingText(check);
    }
    case TCheckOutcome::Failed:
        // Failed, and any value outside the three, falls through to the failed line below.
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
    const std::string line =
        Format("%lld models: %lld ok, %lld partial, %lld failed",
               static_cast<long long>(counts.Ok + counts.Partial + counts.Failed + counts.Skipped),
               static_cast<long long>(counts.Ok), static_cast<long long>(counts.Partial),
               static_cast<long long>(counts.Failed));
    if (counts.Skipped == 0)
        return line;
    return line + Format(", %lld skipped", static_cast<long long>(counts.Skipped));
}
