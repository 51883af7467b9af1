/*
 * Encodes an RGBA pixel buffer as a PNG file in memory. EncodePng first checks that the buffer
 * matches the size, then appends the PNG signature and three chunks: IHDR from Header, a single
 * IDAT holding the zlib-compressed rows, and an empty IEND. AppendChunk frames each chunk with a
 * big-endian length and a CRC.
 */
#include "PngFile.h"

#include "Exceptions.h"
#include "Format.h"

#include <zlib.h>

namespace {

// Most significant byte first, so 300 is appended as 00 00 01 2C.
void AppendBigEndian(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

// Length, type, data, and the CRC of type and data.
void AppendChunk(std::string& out, const char* type, const std::string& data) {
    AppendBigEndian(out, static_cast<uint32_t>(data.size()));
    // The CRC covers the type and the data but not the length, so the joined string is built once
    // and used both for the output and for the checksum.
    const std::string typed = type + data;
    out += typed;
    AppendBigEndian(out, static_cast<uint32_t>(
                             crc32(0, reinterpret_cast<const Bytef*>(typed.data()), typed.size())));
}

// Thirteen bytes: four for the width, four for the height, then five single-byte fields.
std::string Header(int width, int height) {
    std::string data;
    AppendBigEndian(data, static_cast<uint32_t>(width));
    AppendBigEndian(data, static_cast<uint32_t>(height));
    data += '\x08';               // bits per sample
    data += '\x06';               // colour type: RGBA
    data += std::string(3, '\0'); // deflate, adaptive filtering, no interlace
    return data;
}

// Each row is preceded by its filter type; 0 keeps the bytes as they are.
std::string Compressed(const std::vector<uint8_t>& rgba, int width, int height) {
    // For width 3, each row is 12 pixel bytes plus one filter byte, so raw grows by 13 bytes per
    // row.
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    std::string raw;
    raw.reserve((rowBytes + 1) * static_cast<size_t>(height));
    for (int row = 0; row < height; ++row) {
        raw += '\0';
        raw.append(reinterpret_cast<const char*>(rgba.data()) + row * rowBytes, rowBytes);
    }
    // compressBound gives the worst-case size, so compress2 has room; it then sets size to the
    // real length, and the string is cut down to match.
    uLongf size = compressBound(raw.size());
    std::string packed(size, '\0');
    const int result = compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
                                 reinterpret_cast<const Bytef*>(raw.data()), raw.size(), 6);
    if (result != Z_OK)
        throw Exception(Format("PNG compression failed (zlib %d)", result));
    packed.resize(size);
    return packed;
}

} // namespace

std::string EncodePng(const std::vector<uint8_t>& rgba, int width, int height) {
    // A 2x2 image needs exactly 16 bytes; zero or negative sides are refused before any product is
    // formed.
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * height * 4)
        throw Exception(Format("Bad PNG image size %dx%d", width, height));
    std::string out = "\x89PNG\r\n\x1a\n";
    AppendChunk(out, "IHDR", Header(width, height));
    AppendChunk(out, "IDAT", Compressed(rgba, width, height));
    // With empty data this chunk is a zero length, the type and the CRC of the type alone.
    AppendChunk(out, "IEND", "");
    return out;
}
