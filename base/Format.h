// printf-style formatting into a std::string, for messages and log lines.
#pragma once

#include <string>
#include <string_view>

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Control bytes (below 0x20, and 0x7F) as \xNN, so that a name cannot break the line structure of
// a program's output; every other byte as it is.
std::string EscapeControlBytes(const std::string& text);
bool HasControlBytes(std::string_view text);
