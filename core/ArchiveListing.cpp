/*
 * Formats listing lines and UTC time stamps by hand. AppendNumber writes integers with to_chars,
 * and DateOfDay turns a day count into a civil date with integer arithmetic alone. AppendTimeStamp
 * splits seconds into that date and a time of day, and AppendListingLine joins index, name, sizes,
 * ratio and stamp into one line on the caller's buffer.
 */
#include "ArchiveListing.h"

#include "Format.h"
#include "MPKFile.h"

#include <charconv>

namespace {

void AppendNumber(std::string& out, int64_t value) {
    // 24 bytes hold any int64_t in decimal with its sign (at most 20 characters), so to_chars
    // cannot run out of room.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

// value must be below 100; a four-digit year is written as two such halves.
void AppendTwoDigits(std::string& out, unsigned value) {
    out += static_cast<char>('0' + value / 10);
    out += static_cast<char>('0' + value % 10);
}

// The proleptic Gregorian date of a day counted from 1970-01-01, by eras of 400 years.
struct TDate {
    unsigned Year, Month, Day;
};

TDate DateOfDay(int64_t day) {
    day += 719468; // from 0000-03-01, so that the leap day ends each year
    // day is never negative when it comes from uint32 seconds, so plain integer division already
    // rounds down.
    const int64_t era = day / 146097;
    const auto dayOfEra = static_cast<unsigned>(day - era * 146097);
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned monthFromMarch = (5 * dayOfYear + 2) / 153;
    const unsigned dayOfMonth = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
    const unsigned month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
    // Worked: day 0 gives era 4, dayOfEra 135080, yearOfEra 369, dayOfYear 306 and monthFromMarch
    // 10, hence January 1 of 369 + 1600 + 1 = 1970.
    const auto year = static_cast<unsigned>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
    return {year, month, dayOfMonth};
}

// uint32 seconds end in 2106, so the year always has four digits and hours stay below 24.
void AppendTimeStamp(std::string& out, uint32_t seconds) {
    const TDate date = DateOfDay(seconds / 86400);
    const unsigned second = seconds % 86400;
    AppendTwoDigits(out, date.Year / 100);
    AppendTwoDigits(out, date.Year % 100);
    out += '-';
    AppendTwoDigits(out, date.Month);
    out += '-';
    AppendTwoDigits(out, date.Day);
    out += ' ';
    AppendTwoDigits(out, second / 3600);
    out += ':';
    AppendTwoDigits(out, second / 60 % 60);
    out += ':';
    AppendTwoDigits(out, second % 60);
}

} // namespace

std::string FormatTimeStamp(uint32_t seconds) {
    std::string text;
    AppendTimeStamp(text, seconds);
    return text;
}

void AppendListingLine(std::string& out, int32_t index, const TMPKDirectoryEntry& entry) {
    AppendNumber(out, index);
    out += ' ';
    // Names come from the file: a newline or an escape sequence must not reach the terminal.
    out += HasControlBytes(entry.EntryName) ? EscapeControlBytes(entry.EntryName) : entry.EntryName;
    out += ' ';
    AppendNumber(out, entry.UncompressedSize);
    out += ' ';
    AppendNumber(out, entry.CompressedSize);
    out += ' ';
    AppendNumber(out, entry.Ratio);
    out += "% ";
    AppendTimeStamp(out, entry.TimeStampSeconds);
    out += '\n';
}
