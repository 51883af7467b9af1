// The entry-name path on arbitrary text: the lookup of a name in an archive's directory, the
// split of a path into archive and entry, "#N", extraction's name rule and the wildcard match.
// Each is checked against what it promises; a broken promise traps.
//
// Input: lines separated by '\n'. The last line is the query; the others are the directory's
// entry names, and the first of them is also the wildcard pattern.
#include "ArchiveExtract.h"
#include "ArchivePath.h"
#include "AsciiText.h"
#include "EntryIndex.h"
#include "FuzzCommon.h"
#include "ModelPath.h"
#include "MPKFile.h"
#include "PathText.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

void Require(bool promise) {
    if (!promise)
        __builtin_trap();
}

std::vector<std::string> Lines(std::string_view text) {
    std::vector<std::string> lines(1);
    for (const char c : text) {
        if (c == '\n')
            lines.emplace_back();
        else
            lines.back() += c;
    }
    return lines;
}

void CheckLookup(const std::vector<std::string>& names, const std::string& query) {
    TMPKDirectoryEntryList entries;
    for (const std::string& name : names) {
        auto entry = std::make_unique<TMPKDirectoryEntry>();
        entry->EntryName = name;
        entries.Add(std::move(entry));
    }
    const TMPKEntryIndex index(entries);
    const int32_t found = index.Find(query);
    const std::string key = EntryNameKey(query);
    int32_t first = -1;
    for (int32_t i = 0; i < entries.Count() && first < 0; ++i)
        if (EntryNameKey(entries.Items(i).EntryName) == key)
            first = i;
    Require(found == first);
}

void CheckSplit(const std::string& path) {
    // An archive file is any archive-named part of even length: decided by the text alone.
    const auto split = SplitArchiveEntryPath(
        path, [](const std::string& archive) { return archive.size() % 2 == 0; });
    if (!split)
        return;
    Require(IsArchiveName(split->Archive) && split->Archive.size() % 2 == 0);
    Require(split->Archive + "/" + split->Entry == path);
}

void CheckNumber(const std::string& entry) {
    if (const std::optional<int32_t> number = EntryNumber(entry)) {
        Require(*number >= 0 && entry[0] == '#');
        Require(entry.find_first_not_of("0123456789", 1) == std::string::npos);
    }
}

// A name the rule lets through stays below the folder it is written to.
void CheckNameRule(const std::string& name) {
    if (UnsafeEntryName(name))
        return;
    const std::string path = EntryFilePath(name);
    Require(!path.empty() && path[0] != '/' && path.find('\\') == std::string::npos);
    for (const char c : path)
        Require(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
    const std::filesystem::path normal =
        (std::filesystem::path("/root/out") / path).lexically_normal();
    const std::string text = normal.string();
    Require(text.rfind("/root/out/", 0) == 0 && text.size() > 10);
}

// The definition as a table: whether the first i pattern bytes match the first j name bytes.
bool Matches(std::string_view pattern, std::string_view name) {
    const auto fold = [](char c) { return c == '\\' ? '/' : AsciiLower(c); };
    std::vector<std::vector<bool>> match(pattern.size() + 1,
                                         std::vector<bool>(name.size() + 1, false));
    match[0][0] = true;
    for (size_t i = 1; i <= pattern.size(); ++i)
        for (size_t j = 0; j <= name.size(); ++j) {
            const char p = pattern[i - 1];
            if (p == '*')
                match[i][j] = match[i - 1][j] || (j > 0 && match[i][j - 1]);
            else
                match[i][j] =
                    j > 0 && match[i - 1][j - 1] && (p == '?' || fold(p) == fold(name[j - 1]));
        }
    return match[pattern.size()][name.size()];
}

void CheckMatch(const std::string& pattern, const std::string& name) {
    const bool matches = EntryNameMatches(pattern, name);
    if (pattern.size() <= 64 && name.size() <= 256)
        Require(matches == Matches(pattern, name));
    Consume(matches);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> lines =
        Lines(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string query = lines.back();
    lines.pop_back();
    CheckLookup(lines, query);
    CheckSplit(query);
    CheckNumber(query);
    CheckNameRule(query);
    CheckMatch(lines.empty() ? std::string() : lines.front(), query);
    return 0;
}
