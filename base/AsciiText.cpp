/*
 * Lowers, tests and compares strings byte by byte, so bytes with the high bit set pass through
 * unchanged.
 */
#include "AsciiText.h"

std::string AsciiLowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        c = AsciiLower(c);
    return lower;
}

bool IsAscii(std::string_view text) {
    for (char c : text)
        if ((c & 0x80) != 0)
            return false;
    return true;
}

bool AsciiSameText(std::string_view a, std::string_view b) {
    // Each byte lowers to exactly one byte, so texts of different length can never match.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    return true;
}
