/*
 * Maps each entry's name key to its position in the directory list; Find builds the same key from
 * the query, so "Data\A.TGA" and "data/a.tga" find one entry.
 */
#include "EntryIndex.h"

#include "AsciiText.h"
#include "MPKFile.h"

std::string EntryNameKey(std::string_view name) {
    std::string key(name.size(), '\0');
    for (size_t i = 0; i < name.size(); ++i)
        key[i] = name[i] == '\\' ? '/' : AsciiLower(name[i]);
    return key;
}

TMPKEntryIndex::TMPKEntryIndex(const TMPKDirectoryEntryList& entries) {
    // Reserving one bucket per entry up front keeps the map from rehashing while it fills.
    FIndex.reserve(static_cast<size_t>(entries.Count()));
    // emplace keeps the first of entries whose names differ only in case or separator.
    for (int32_t i = 0; i < entries.Count(); ++i)
        FIndex.emplace(EntryNameKey(entries.Items(i).EntryName), i);
}

int32_t TMPKEntryIndex::Find(std::string_view name) const {
    const auto found = FIndex.find(EntryNameKey(name));
    return found == FIndex.end() ? -1 : found->second;
}
