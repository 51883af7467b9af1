/*
 * Checks and shows UTF-8 one sequence at a time. Utf8SequenceAt judges a sequence by its lead byte
 * and the allowed range of its second byte. IsUtf8 walks the bytes with it and stops at the first
 * byte it rejects. DisplayUtf8 walks them the same way but turns each rejected byte into a
 * two-byte character.
 */
#include "Utf8Text.h"

#include <cstdint>

size_t Utf8SequenceAt(std::string_view text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(at);
    if (lead < 0x80)
        return 1;
    size_t length = 0;
    // Most lead bytes allow any continuation byte here. Only E0, ED, F0 and F4 narrow it, below.
    uint8_t low = 0x80, high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // E0 needs A0..BF to rule out overlong forms, and ED stops at 9F to keep out the
        // surrogates.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // F0 needs 90..BF to rule out overlong forms, and F4 stops at 8F so nothing passes
        // U+10FFFF.
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        // Continuation bytes 80..BF, C0, C1 and F5..FF start no sequence.
        return 0;
    }
    // The length is checked before any byte past the lead is read. Since at < size, the
    // subtraction cannot wrap.
    if (text.size() - at < length || byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF)
            return 0;
    return length;
}

bool IsUtf8(std::string_view bytes) {
    for (size_t at = 0; at < bytes.size();) {
        const size_t length = Utf8SequenceAt(bytes, at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

std::string DisplayUtf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (size_t at = 0; at < bytes.size();) {
        const size_t length = Utf8SequenceAt(bytes, at);
        if (length > 0) {
            text.append(bytes, at, length);
            at += length;
            continue;
        }
        // Example: 0xE9 gives 0xC0|3 = 0xC3 and 0x80|0x29 = 0xA9, which is "é".
        const auto byte = static_cast<uint8_t>(bytes[at++]);
        text += static_cast<char>(0xC0 | (byte >> 6));
        text += static_cast<char>(0x80 | (byte & 0x3F));
    }
    return text;
}
