// Letter case by the ASCII rule alone: only 'A' to 'Z' and 'a' to 'z' have a case, and every
// other byte stands for itself. Type strings, object names and file extensions are compared this
// way, so the result never depends on the C locale: under a Turkish locale, for one, the C
// library does not take 'I' for the upper case of 'i', and a viewer that sets the locale from the
// environment would read a model differently from a tool that does not.
#pragma once

#include <string>
#include <string_view>

constexpr char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string AsciiLowerCase(std::string_view text);

// No byte has its high bit set.
bool IsAscii(std::string_view text);

// Equal lengths and equal bytes after AsciiLower.
bool AsciiSameText(std::string_view a, std::string_view b);
