/*
 * Formats printf-style text into a std::string by measuring it first and then printing into a
 * string of exactly that length; also escapes control bytes for output lines.
 */
#include "Format.h"

#include <cstdarg>
#include <cstdio>

std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list measure;
    // A vsnprintf call consumes its va_list, so the measuring pass works on a copy and args stays
    // fresh for the real one.
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string result;
    // A zero or negative length (an empty result or an encoding error) gives an empty string.
    if (length > 0) {
        result.resize(static_cast<size_t>(length));
        std::vsnprintf(result.data(), result.size() + 1, format, args);
    }
    va_end(args);
    return result;
}

namespace {

bool IsControlByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

} // namespace

bool HasControlBytes(std::string_view text) {
    for (const char c : text)
        if (IsControlByte(c))
            return true;
    return false;
}

std::string EscapeControlBytes(const std::string& text) {
    std::string result;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (IsControlByte(c))
            result += Format("\\x%02X", byte);
        else
            result += c;
    }
    return result;
}
