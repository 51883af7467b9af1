/*
 * Encodes RGBA images to PNG through stb, collecting its output in a vector, and splices tEXt
 * chunks in right after the IHDR chunk; reads them back by walking the chunks that precede the
 * image data.
 */
#include "PngEncoder.h"

#include "Exceptions.h"
#include "Format.h"

#include <stb/stb_image_write.h>
#include <zlib.h>

#include <cstring>

namespace {

void AppendBytes(void* context, void* data, int size) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(context);
    const auto* first = static_cast<const uint8_t*>(data);
    bytes->insert(bytes->end(), first, first + size);
}

const uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// This is 33 bytes: PNG requires IHDR as the first chunk and its data is always 13 bytes, so the
// insertion point is fixed.
constexpr size_t HeaderEnd = 8 + 4 + 4 + 13 + 4; // the signature and the IHDR chunk

void AppendBigEndian(std::vector<uint8_t>& bytes, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<uint8_t>(value >> shift));
}

uint32_t ReadBigEndian(const uint8_t* at) {
    return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | at[3];
}

std::vector<uint8_t> TextChunk(const TPngText& text) {
    std::vector<uint8_t> chunk;
    // A chunk's length counts only its data (keyword, zero separator and text), not the type or
    // the CRC.
    AppendBigEndian(chunk, static_cast<uint32_t>(text.Keyword.size() + 1 + text.Text.size()));
    for (const char c : std::string("tEXt") + text.Keyword + '\0' + text.Text)
        chunk.push_back(static_cast<uint8_t>(c));
    // The CRC covers the type and the data, hence it skips the first four length bytes.
    AppendBigEndian(chunk, static_cast<uint32_t>(crc32(0, chunk.data() + 4, chunk.size() - 4)));
    return chunk;
}

} // namespace

std::vector<uint8_t> EncodePng(const TRgbaImage& image) {
    std::vector<uint8_t> bytes;
    const int width = static_cast<int>(image.Width), height = static_cast<int>(image.Height);
    // The pixel count is checked before stb reads width * height * 4 bytes; a stride of width * 4
    // means the rows are packed.
    if (image.Width == 0 || image.Height == 0 ||
        image.Pixels.size() < size_t{image.Width} * image.Height * 4 ||
        stbi_write_png_to_func(AppendBytes, &bytes, width, height, 4, image.Pixels.data(),
                               width * 4) == 0)
        throw Exception(Format("Cannot encode a %ux%u image as PNG", image.Width, image.Height));
    return bytes;
}

std::vector<uint8_t> EncodePng(const TRgbaImage& image, const std::vector<TPngText>& texts) {
    std::vector<uint8_t> bytes = EncodePng(image);
    std::vector<uint8_t> chunks;
    for (const TPngText& text : texts) {
        const std::vector<uint8_t> chunk = TextChunk(text);
        chunks.insert(chunks.end(), chunk.begin(), chunk.end());
    }
    bytes.insert(bytes.begin() + HeaderEnd, chunks.begin(), chunks.end());
    return bytes;
}

std::vector<TPngText> ReadPngTexts(std::span<const uint8_t> bytes) {
    std::vector<TPngText> texts;
    if (bytes.size() < 8 || std::memcmp(bytes.data(), Signature, 8) != 0)
        return texts;
    // Every length is checked against the bytes left before it is used.
    for (size_t at = 8; bytes.size() - at >= 12;) {
        const uint32_t length = ReadBigEndian(bytes.data() + at);
        // Twelve bytes are the length, type and CRC fields; for example, with 40 bytes left, a
        // length above 28 means the chunk is cut short.
        if (length > bytes.size() - at - 12)
            break;
        const uint8_t* type = bytes.data() + at + 4;
        if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0)
            break;
        // The CRC field sits at type + 4 + length, and the CRC is computed over the 4 type bytes
        // and the data.
        if (ReadBigEndian(type + 4 + length) != crc32(0, type, length + 4))
            break;
        if (std::memcmp(type, "tEXt", 4) == 0) {
            const std::string body(reinterpret_cast<const char*>(type + 4), length);
            const size_t zero = body.find('\0');
            // A tEXt body without a zero separator is skipped rather than ending the list.
            if (zero != std::string::npos)
                texts.push_back({body.substr(0, zero), body.substr(zero + 1)});
        }
        at += 12 + size_t{length};
    }
    return texts;
}
