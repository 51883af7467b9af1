#include "DDSImage.h"

#include "Exceptions.h"
#include "FineStepMemoryStream.h"
#include "Format.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t DDSD_CAPS = 0x1;
constexpr uint32_t DDSD_PIXELFORMAT = 0x1000;
constexpr uint32_t DDPF_FOURCC = 0x4;

// Offsets into the 128 bytes of magic and header.
constexpr size_t OffsetHeaderSize = 4;
constexpr size_t OffsetFlags = 8;
constexpr size_t OffsetHeight = 12;
constexpr size_t OffsetWidth = 16;
constexpr size_t OffsetMipMapCount = 28;
constexpr size_t OffsetPixelFormatFlags = 80;
constexpr size_t OffsetFourCC = 84;

uint32_t Get32(const uint8_t* bytes, size_t offset) {
    return uint32_t{bytes[offset]} | uint32_t{bytes[offset + 1]} << 8 |
           uint32_t{bytes[offset + 2]} << 16 | uint32_t{bytes[offset + 3]} << 24;
}

struct TDDSFormat {
    char FourCC[5];
    int32_t BytesPerBlock;
    uint32_t InternalFormat;
};

constexpr TDDSFormat Formats[] = {
    {"DXT1", 8, TDDSImage::FormatDXT1},
    {"DXT3", 16, TDDSImage::FormatDXT3},
    {"DXT5", 16, TDDSImage::FormatDXT5},
};

constexpr uint32_t BlockEdge = 4;

// A dimension below one block counts as one block; a partial block at an edge is dropped.
// At most 2^30 blocks each way times 16 bytes: the product stays below 2^64.
uint64_t TopLevelSize(uint32_t width, uint32_t height, int32_t bytesPerBlock) {
    const uint64_t across = std::max(BlockEdge, width) / BlockEdge;
    const uint64_t down = std::max(BlockEdge, height) / BlockEdge;
    return across * down * static_cast<uint64_t>(bytesPerBlock);
}

// A lower level as files store it: a partial block at an edge takes a whole block.
uint64_t StoredLevelSize(uint32_t width, uint32_t height, int32_t bytesPerBlock) {
    const uint64_t across = (uint64_t{width} + BlockEdge - 1) / BlockEdge;
    const uint64_t down = (uint64_t{height} + BlockEdge - 1) / BlockEdge;
    return std::max<uint64_t>(1, across) * std::max<uint64_t>(1, down) *
           static_cast<uint64_t>(bytesPerBlock);
}

// A chain ends at 1 x 1: a count past that names levels no file can have.
uint32_t FullChainLength(uint32_t width, uint32_t height) {
    uint32_t levels = 1;
    for (uint32_t edge = std::max(width, height); edge > 1; edge /= 2)
        ++levels;
    return levels;
}

} // namespace

ETextureTooLarge::ETextureTooLarge(uint32_t width, uint32_t height)
    : Exception(Format("Texture too large: %ux%u, at most %u a side", width, height,
                       TDDSImage::MaxEdge)) {}

TDDSImage::TDDSImage() : PixelStore(std::make_unique<TVCLMemoryStream>()) {}

TDDSImage::~TDDSImage() = default;

const uint8_t* TDDSImage::Pixels() const {
    return PixelStore->Memory();
}

int64_t TDDSImage::PixelSize() const {
    return FLevels.empty() ? 0 : FLevels.front().Size;
}

const uint8_t* TDDSImage::LevelPixels(size_t level) const {
    return PixelStore->Memory() + FLevels.at(level).Offset;
}

void TDDSImage::LoadFromFile(const std::string& fileName) {
    TFileStream file(fileName);
    LoadFromStream(file);
}

void TDDSImage::LoadFromStream(TStream& stream) {
    PixelStore->Clear();
    FLevels.clear();
    if (!ReadHeader(stream))
        return;
    const int64_t size = TopLevelBytes();
    // Never trust the header's dimensions: a size the stream cannot back fails before the
    // store is grown to it.
    if (size > stream.Size() - stream.Position())
        throw EReadError();
    try {
        PixelStore->SetSize(size);
        stream.ReadBuffer(PixelStore->Memory(), size);
        if (size > 0)
            FLevels.push_back({Width, Height, 0, size});
        ReadLowerLevels(stream);
    } catch (...) {
        PixelStore->Clear();
        FLevels.clear();
        throw;
    }
}

bool TDDSImage::ReadHeader(TStream& stream) {
    if (stream.Size() < HeaderBytes)
        return false;
    uint8_t header[HeaderBytes];
    stream.ReadBuffer(header, HeaderBytes);
    CheckHeader(header);
    Height = Get32(header, OffsetHeight);
    Width = Get32(header, OffsetWidth);
    MipMapCount = Get32(header, OffsetMipMapCount);
    if (Width > MaxEdge || Height > MaxEdge)
        throw ETextureTooLarge(Width, Height);
    SelectFormat(header);
    return true;
}

int64_t TDDSImage::TopLevelBytes() const {
    return static_cast<int64_t>(TopLevelSize(Width, Height, BytesPerBlock));
}

// The chain is sized from the header and checked against the bytes left before anything is
// grown: a header may count levels the file does not hold, and then the top level serves alone.
void TDDSImage::ReadLowerLevels(TStream& stream) {
    const uint32_t count = std::min(MipMapCount, FullChainLength(Width, Height));
    if (FLevels.empty() || count < 2)
        return;
    // The top level as stored (whole blocks at a partial edge), which the lower ones follow.
    const auto skipped =
        static_cast<int64_t>(StoredLevelSize(Width, Height, BytesPerBlock)) - FLevels.front().Size;
    int64_t total = 0;
    std::vector<TLevel> lower;
    for (uint32_t level = 1; level < count; ++level) {
        const uint32_t width = std::max<uint32_t>(1, Width >> level);
        const uint32_t height = std::max<uint32_t>(1, Height >> level);
        const auto size = static_cast<int64_t>(StoredLevelSize(width, height, BytesPerBlock));
        lower.push_back({width, height, FLevels.front().Size + total, size});
        total += size;
    }
    if (skipped + total > stream.Size() - stream.Position())
        return;
    stream.Seek(skipped, TSeekOrigin::Current);
    PixelStore->SetSize(FLevels.front().Size + total);
    stream.ReadBuffer(PixelStore->Memory() + FLevels.front().Size, total);
    FLevels.insert(FLevels.end(), lower.begin(), lower.end());
}

void TDDSImage::CheckHeader(const uint8_t* header) {
    if (std::memcmp(header, "DDS ", 4) != 0)
        throw Exception("DDS header magic not found");
    if (Get32(header, OffsetHeaderSize) != 124)
        throw Exception("DDS header size mismatch");
    const uint32_t flags = Get32(header, OffsetFlags);
    if ((flags & DDSD_PIXELFORMAT) == 0)
        throw Exception("File does not contain DDSD_PIXELFORMAT");
    if ((flags & DDSD_CAPS) == 0)
        throw Exception("File does not contain DDSD_CAPS");
}

void TDDSImage::SelectFormat(const uint8_t* header) {
    if ((Get32(header, OffsetPixelFormatFlags) & DDPF_FOURCC) != 0) {
        for (const TDDSFormat& format : Formats) {
            if (std::memcmp(header + OffsetFourCC, format.FourCC, 4) == 0) {
                // The top level must be countable in a signed 32-bit size, as the GL upload
                // takes it; anything larger is no texture we can use.
                if (TopLevelSize(Width, Height, format.BytesPerBlock) > INT32_MAX)
                    break;
                divSize = BlockEdge;
                BytesPerBlock = format.BytesPerBlock;
                InternalFormat = format.InternalFormat;
                return;
            }
        }
    }
    throw Exception("Currently unsupported DDS pixel format");
}
