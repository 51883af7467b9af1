#include "ModelList.h"

#include "AsciiText.h"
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

bool EndsInNif(const std::string& name) {
    return name.size() >= 4 &&
           AsciiSameText(std::string_view(name).substr(name.size() - 4), ".nif");
}

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// False when the archive's directory cannot be read or is empty: then the archive is checked as
// a whole, and its check says why it fails.
bool ListArchive(const std::string& path, TCheckList& list) {
    std::unique_ptr<TMPKFile> archive;
    try {
        archive = std::make_unique<TMPKFile>(path);
    } catch (const std::exception&) {
        return false;
    }
    for (int32_t i = 0; i < archive->Entries.Count(); ++i) {
        const std::string& name = archive->Entries.Items(i).EntryName;
        if (i > 0 && !EndsInNif(name))
            continue;
        list.Paths.push_back(path + Format("/#%d", i));
        list.Names.push_back(path + "/" + name);
    }
    return archive->Entries.Count() > 0;
}

} // namespace

TCheckList ListModels(const std::vector<std::string>& files) {
    TCheckList list;
    for (const std::string& file : files) {
        if (IsArchivePath(file) && IsRegularFile(file) && ListArchive(file, list))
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
