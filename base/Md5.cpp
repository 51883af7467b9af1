/*
 * Computes MD5 by running Transform over each whole 64-byte block, then over one or two padded
 * tail blocks, and prints the four state words as hex, low byte first. The round constants are
 * computed once, on first use.
 */
#include "Md5.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

constexpr std::array<uint32_t, 64> Shifts = {
    7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 5,  9,  14, 20, 5,  9,
    14, 20, 5,  9,  14, 20, 5,  9,  14, 20, 4,  11, 16, 23, 4,  11, 16, 23, 4,  11, 16, 23,
    4,  11, 16, 23, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21};

// Each constant is the floor of |sin(i + 1)| times 2^32, built once and kept in a function-local
// static.
const std::array<uint32_t, 64>& Constants() {
    static const std::array<uint32_t, 64> table = [] {
        std::array<uint32_t, 64> k{};
        for (size_t i = 0; i < k.size(); ++i)
            k[i] = static_cast<uint32_t>(
                std::floor(std::fabs(std::sin(double(i + 1))) * 4294967296.0));
        return k;
    }();
    return table;
}

uint32_t RotateLeft(uint32_t value, uint32_t count) {
    // The shifts used here lie between 4 and 23, so neither shift count reaches 32.
    return (value << count) | (value >> (32 - count));
}

void Transform(std::array<uint32_t, 4>& state, const unsigned char* block) {
    uint32_t m[16];
    // The block is read as 16 words, low byte first, whatever the machine's byte order.
    for (int i = 0; i < 16; ++i)
        m[i] = uint32_t(block[i * 4]) | uint32_t(block[i * 4 + 1]) << 8 |
               uint32_t(block[i * 4 + 2]) << 16 | uint32_t(block[i * 4 + 3]) << 24;
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (uint32_t i = 0; i < 64; ++i) {
        uint32_t f, g;
        if (i < 16)
            f = (b & c) | (~b & d), g = i;
        else if (i < 32)
            f = (d & b) | (~d & c), g = (5 * i + 1) % 16;
        else if (i < 48)
            f = b ^ c ^ d, g = (3 * i + 5) % 16;
        else
            f = c ^ (b | ~d), g = (7 * i) % 16;
        // Each of the 64 steps rotates the four words: the mixed value lands in b, while a, c and
        // d take the old d, b and c.
        const uint32_t next = d;
        d = c;
        c = b;
        b += RotateLeft(a + f + Constants()[i] + m[g], Shifts[i]);
        a = next;
    }
    state[0] += a, state[1] += b, state[2] += c, state[3] += d;
}

} // namespace

std::string Md5Hex(std::string_view bytes) {
    std::array<uint32_t, 4> state = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    size_t whole = bytes.size() / 64 * 64;
    for (size_t at = 0; at < whole; at += 64)
        Transform(state, reinterpret_cast<const unsigned char*>(bytes.data() + at));
    // The tail, a 1 bit, zeros to 56 bytes of a block, and the length in bits.
    unsigned char tail[128] = {};
    const size_t rest = bytes.size() - whole;
    for (size_t i = 0; i < rest; ++i)
        tail[i] = static_cast<unsigned char>(bytes[whole + i]);
    tail[rest] = 0x80;
    // The 0x80 byte and the 8 length bytes need 9 bytes after the tail: a 55-byte tail fits one
    // block (0x80 at 55, length at 56), while a 56-byte tail needs a second block.
    const size_t tailSize = rest < 56 ? 64 : 128;
    const uint64_t bits = uint64_t(bytes.size()) * 8;
    for (int i = 0; i < 8; ++i)
        tail[tailSize - 8 + i] = static_cast<unsigned char>(bits >> (8 * i));
    for (size_t at = 0; at < tailSize; at += 64)
        Transform(state, tail + at);
    std::string hex;
    for (uint32_t word : state)
        for (int i = 0; i < 4; ++i) {
            char digits[3];
            std::snprintf(digits, sizeof digits, "%02x", (word >> (8 * i)) & 0xff);
            hex += digits;
        }
    return hex;
}
