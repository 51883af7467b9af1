/*
 * Turns file and folder arguments into models to check. Folders are walked recursively for model
 * names and sorted by path. Each archive named as one is then opened and replaced by its entry 0
 * and its ".nif" entries. Entries are opened by "#N" in the check list; the viewer's list names an
 * entry by its name when that name finds the same entry again.
 */
#include "ModelList.h"

#include "AsciiText.h"
#include "FileKind.h"
#include "Format.h"
#include "ModelPath.h"
#include "MPKFile.h"
#include "PathText.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Tested on the whole path string, so the folder part plays no role beyond what HasExtension and
// IsArchiveName look at.
bool IsModelName(const fs::path& path) {
    return HasExtension(path.string(), ".nif") || IsArchiveName(path.string());
}

void CollectFolder(const std::string& folder, std::vector<std::string>& files) {
    std::vector<std::string> found;
    std::error_code ec;
    for (fs::recursive_directory_iterator entry(folder, ec), end; !ec && entry != end;
         entry.increment(ec)) {
        std::error_code typeError;
        if (entry->is_regular_file(typeError) && IsModelName(entry->path()))
            found.push_back(entry->path().string());
    }
    // The listing order is the file system's; the output must not depend on it.
    std::sort(found.begin(), found.end());
    files.insert(files.end(), found.begin(), found.end());
}

// The last four bytes are compared as case-blind ASCII, so "a.NIF" counts and a name shorter than
// four bytes does not.
bool EndsInNif(const std::string& name) {
    return name.size() >= 4 &&
           AsciiSameText(std::string_view(name).substr(name.size() - 4), ".nif");
}

// The archive's directory, or none when it cannot be read or is empty: then the archive is
// checked as a whole, and its check says why it fails.
std::unique_ptr<TMPKFile> ReadArchive(const std::string& path) {
    // Any std::exception from opening or reading, out of memory included, gives none.
    try {
        auto archive = std::make_unique<TMPKFile>(path);
        if (archive->Entries.Count() > 0)
            return archive;
    } catch (const std::exception&) {
    }
    return nullptr;
}

std::vector<int32_t> ModelEntries(const TMPKFile& archive) {
    std::vector<int32_t> entries;
    for (int32_t i = 0; i < archive.Entries.Count(); ++i)
        if (i == 0 || EndsInNif(archive.Entries.Items(i).EntryName))
            entries.push_back(i);
    return entries;
}

bool ListArchive(const std::string& path, TCheckList& list) {
    const std::unique_ptr<TMPKFile> archive = ReadArchive(path);
    if (!archive)
        return false;
    // Each entry is listed by number, while its report name joins the archive path and the entry
    // name with '/'.
    for (const int32_t i : ModelEntries(*archive)) {
        const std::string& name = archive->Entries.Items(i).EntryName;
        list.Paths.push_back(TModelPath::ArchiveEntry(path, i, name).Path());
        list.Names.push_back(path + "/" + name);
    }
    return true;
}

} // namespace

TCheckList ListModels(const std::vector<std::string>& files) {
    TCheckList list;
    for (const std::string& file : files) {
        // An archive name alone is not enough: a folder or an unreadable archive with such a name
        // is listed as one plain file.
        if (IsArchiveName(file) && IsRegularFile(file) && ListArchive(file, list))
            continue;
        list.Paths.push_back(file);
        list.Names.push_back(file);
    }
    return list;
}

std::vector<std::string> CollectModelFiles(const std::vector<std::string>& paths) {
    std::vector<std::string> files;
    for (const std::string& path : paths) {
        std::error_code ec;
        if (fs::is_directory(path, ec))
            CollectFolder(path, files);
        else
            files.push_back(path);
    }
    return files;
}

std::vector<TModelPath> ArchiveModels(const std::string& archive) {
    std::vector<TModelPath> models;
    const std::unique_ptr<TMPKFile> directory = ReadArchive(archive);
    if (!directory)
        return models;
    for (const int32_t i : ModelEntries(*directory)) {
        const std::string& name = directory->Entries.Items(i).EntryName;
        // An empty name, or one that finds another entry first (names alike but for case), is
        // opened by "#N" instead.
        const bool byName = !name.empty() && FindArchiveEntry(*directory, name) == i;
        models.push_back(TModelPath::ArchiveEntry(archive, i, name, byName));
    }
    return models;
}
