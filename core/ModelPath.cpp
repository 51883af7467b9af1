/*
 * Works out a model's paths once from the user's text: resolves the "%d" template, splits the path
 * at an archive, picks the texture folder, and later opens the model from a plain file, a kept
 * archive's named entry or an archive's entry 0. It also parses the model number given to tools
 * and the number box's text. Splits are counted in a process-wide atomic so tests can check that
 * each load takes its path apart once.
 */
#include "ModelPath.h"

#include "AsciiText.h"
#include "Exceptions.h"
#include "Format.h"
#include "KeptArchive.h"
#include "MPKFile.h"
#include "MPKMagic.h"
#include "PathText.h"

#include <atomic>
#include <charconv>

namespace {

// Atomic because paths may be made on several threads.
std::atomic<uint64_t> Splits{0};

std::optional<TArchiveEntryPath> CountedSplit(const std::string& path) {
    ++Splits;
    return SplitArchiveEntryPath(path);
}

} // namespace

// "zone/z%d_x" with number 5 gives "zone/z05.npk": everything after the marker is dropped; 31
// gives "31".
std::string ResolveModelPath(const std::string& text, int number) {
    const size_t marker = text.find("%d");
    if (marker == std::string::npos)
        return text;
    return text.substr(0, marker) + Format("%2.2d", number) + ".npk";
}

bool IsArchiveFile(const std::string& file) {
    // A matching name is enough and no file is opened; otherwise a file that cannot be opened or
    // read is not an archive.
    if (IsArchiveName(file))
        return true;
    try {
        // A file whose name does not say is typed by its first bytes, as a file manager does.
        TFileStream stream(file);
        return StartsWithMPKMagic(stream);
    } catch (const std::exception&) {
        return false;
    }
}

// "zone/z%d" with 5 resolves to "zone/z05.npk". The texture folder is taken from the text when the
// marker lies in or after the folder part, so "a%d/b" keeps "a%d/".
TModelPath TModelPath::FromText(const std::string& text, int number) {
    TModelPath value;
    value.FText = text;
    value.FPath = ResolveModelPath(text, number);
    const std::optional<TArchiveEntryPath> split = CountedSplit(value.FPath);
    value.Split(split);
    const size_t marker = text.find("%d");
    // The texture folder is the typed text's: a template's archive part, when the split reached
    // past the marker, is a name that holds "%d" and names no file.
    if (marker == std::string::npos || (split && split->Archive.size() <= marker))
        value.FTextureFolder = FolderPart(value.FFile);
    else
        value.FTextureFolder = FolderPart(text);
    return value;
}

TModelPath TModelPath::Named(const std::string& path) {
    TModelPath value;
    // The path is used as given, with no template resolution, so a literal "%d" stays in the name.
    value.FText = value.FPath = path;
    value.Split(CountedSplit(path));
    value.FTextureFolder = FolderPart(value.FFile);
    return value;
}

// Built straight from the directory, so no split is made or counted, and the index is what
// ListModelCollection matches against.
TModelPath TModelPath::ArchiveEntry(const std::string& archive, int32_t index,
                                    const std::string& entryName, bool byName) {
    TModelPath value;
    value.FEntry = byName ? entryName : "#" + std::to_string(index);
    value.FText = value.FPath = archive + "/" + value.FEntry;
    value.FFile = archive;
    value.FEntryIndex = index;
    value.FInArchive = true;
    value.FTextureFolder = FolderPart(archive);
    return value;
}

void TModelPath::Split(const std::optional<TArchiveEntryPath>& split) {
    FInArchive = split.has_value();
    // Without a split, the whole path is the file and the entry stays empty.
    FFile = split ? split->Archive : FPath;
    FEntry = split ? split->Entry : std::string();
}

TModelPath TModelPath::InFolder(const std::string& folder, const std::string& name) {
    TModelPath value;
    // No split is made: folder must be "" or end with '/' for the join to be a path.
    value.FText = value.FPath = value.FFile = folder + name;
    value.FTextureFolder = folder;
    return value;
}

bool TModelPath::IsArchive() const {
    // Cached in a mutable optional, so the file's first bytes are read at most once per value.
    if (!FArchive)
        FArchive = FInArchive || IsArchiveFile(FFile);
    return *FArchive;
}

std::string TModelPath::DisplayName() const {
    if (!FInArchive)
        return FileNamePart(FPath);
    return FileNamePart(FFile) + "/" + FEntry;
}

uint64_t ModelPathSplits() {
    return Splits.load();
}

// An entry is looked up in the kept archive and is missing when the lookup gives a negative index.
// A path that is not an entry opens as a plain file unless IsArchive says it is an archive, which
// gives entry 0.
std::unique_ptr<TStream> OpenModelStream(const TModelPath& path) {
    if (path.InArchive()) {
        const std::shared_ptr<TMPKFile> archive = OpenKeptArchive(path.File());
        const int32_t index = FindArchiveEntry(*archive, path.Entry());
        if (index < 0)
            throw EFOpenError(path.Path());
        return archive->Extract(index);
    }
    if (!path.IsArchive())
        return std::make_unique<TFileStream>(path.Path());
    return OpenKeptArchive(path.Path())->Extract(0);
}

// "7" and "07" give 7; "0" is below the range, and "100" is too long.
std::optional<int> ParseModelNumber(const std::string& text) {
    if (text.empty() || text.size() > 2)
        return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < MinModelNumber || value > MaxModelNumber)
        return std::nullopt;
    return value;
}
int SpinValue(const std::string& text) {
    // Blanks around the digits and a sign are what a number box accepts; anything else, or a
    // number beyond int, is not a number.
    size_t begin = text.find_first_not_of(" \t");
    size_t end = text.find_last_not_of(" \t");
    if (begin == std::string::npos)
        return 1;
    const char* first = text.data() + begin;
    const char* last = text.data() + end + 1;
    // from_chars takes no leading '+', so it is dropped; a lone "+" or "+-5" is left in place and
    // fails to give 1.
    if (*first == '+' && last - first > 1 && first[1] != '-')
        ++first;
    int value = 0;
    // " -3 " gives -3 and "12x" gives 1; a value beyond int sets the error and also gives 1.
    const auto [stop, error] = std::from_chars(first, last, value);
    if (error != std::errc() || stop != last || first == last)
        return 1;
    return value;
}
