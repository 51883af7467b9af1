// Finding an archive's entry by name. Stored names use either folder separator and any letter
// case, and so do the names that models, command lines and texture lookups give, so both sides
// are compared as keys: ASCII lower case, '\' as '/'.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

class TMPKDirectoryEntryList;

// The key that two names equal for the lookup share.
std::string EntryNameKey(std::string_view name);

// Key -> the first entry with that key. Built once from the directory, so a lookup costs one map
// find however many entries the archive holds.
class TMPKEntryIndex {
  public:
    explicit TMPKEntryIndex(const TMPKDirectoryEntryList& entries);
    // The entry's index, or -1.
    int32_t Find(std::string_view name) const;

  private:
    std::unordered_map<std::string, int32_t> FIndex;
};
