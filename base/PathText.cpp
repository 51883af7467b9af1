/*
 * Splits paths by finding the last '/' and, within the component after it, the last '.', and
 * builds every part from those two offsets.
 */
#include "PathText.h"

#include "AsciiText.h"

namespace {

// Returns 0 for a path with no slash, so the whole path is the name.
size_t NameStart(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? 0 : slash + 1;
}

// Where the extension starts, or path.size() when the last component has none.
size_t ExtensionStart(std::string_view path) {
    const size_t dot = path.rfind('.');
    // A dot before the name's start lies in a folder: for "a.b/town" the dot at 1 comes before 4,
    // so there is no extension.
    if (dot == std::string_view::npos || dot < NameStart(path))
        return path.size();
    return dot;
}

} // namespace

std::string FolderPart(std::string_view path) {
    return std::string(path.substr(0, NameStart(path)));
}

std::string FileNamePart(std::string_view path) {
    return std::string(path.substr(NameStart(path)));
}

std::string ExtensionOf(std::string_view path) {
    return std::string(path.substr(ExtensionStart(path)));
}

std::string StemOf(std::string_view path) {
    const size_t start = NameStart(path);
    return std::string(path.substr(start, ExtensionStart(path) - start));
}

bool HasExtension(std::string_view path, std::string_view extension) {
    return AsciiSameText(path.substr(ExtensionStart(path)), extension);
}

std::string WithExtension(std::string_view path, std::string_view extension) {
    // WithExtension("a/town.png", ".npk") keeps "a/town" and gives "a/town.npk".
    std::string result(path.substr(0, ExtensionStart(path)));
    result += extension;
    return result;
}

bool IsArchiveName(std::string_view path) {
    return HasExtension(path, ".npk") || HasExtension(path, ".mpk");
}
