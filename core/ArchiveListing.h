// The lines of an archive's listing. An archive can hold 100,000 entries, so a line is put
// together from its numbers directly rather than through printf and the C library's calendar,
// which cost several times the inflating of the directory itself.
#pragma once

#include <cstdint>
#include <string>

class TMPKDirectoryEntry;

// The record's seconds since 1970-01-01 00:00 as "YYYY-MM-DD HH:MM:SS", in UTC: no time-zone
// shift and no rounding through the day fraction.
std::string FormatTimeStamp(uint32_t seconds);

// Appends "<index> <name> <size> <packed size> <ratio>% <time stamp>" and a line feed; the name's
// bytes as they are.
void AppendListingLine(std::string& out, int32_t index, const TMPKDirectoryEntry& entry);
