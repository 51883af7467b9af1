#include "ModelPath.h"

#include "ArchivePath.h"
#include "AsciiText.h"
#include "Exceptions.h"
#include "Format.h"
#include "KeptArchive.h"
#include "MPKFile.h"
#include "MPKMagic.h"
#include "PathText.h"

#include <charconv>

std::string ResolveModelPath(const std::string& text, int number) {
    const size_t marker = text.find("%d");
    if (marker == std::string::npos)
        return text;
    return text.substr(0, marker) + Format("%2.2d", number) + ".npk";
}

bool IsArchivePath(const std::string& path) {
    return IsArchiveName(path);
}

std::unique_ptr<TStream> OpenModelStream(const std::string& path) {
    if (const std::optional<TArchiveEntryPath> split = SplitArchiveEntryPath(path)) {
        const std::shared_ptr<TMPKFile> archive = OpenKeptArchive(split->Archive);
        const int32_t index = FindArchiveEntry(*archive, split->Entry);
        if (index < 0)
            throw EFOpenError(path);
        return archive->Extract(index);
    }
    if (!IsArchivePath(path)) {
        // A file whose name does not say is typed by its first bytes, as a file manager does.
        auto file = std::make_unique<TFileStream>(path);
        if (!StartsWithMPKMagic(*file))
            return file;
    }
    return OpenKeptArchive(path)->Extract(0);
}

std::string TextureFolder(const std::string& text) {
    return FolderPart(ModelFilePath(text));
}

std::optional<int> ParseModelNumber(const std::string& text) {
    if (text.empty() || text.size() > 2)
        return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > 31)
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
    if (*first == '+' && last - first > 1 && first[1] != '-')
        ++first;
    int value = 0;
    const auto [stop, error] = std::from_chars(first, last, value);
    if (error != std::errc() || stop != last || first == last)
        return 1;
    return value;
}
