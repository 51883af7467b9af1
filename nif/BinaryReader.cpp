#include "BinaryReader.h"

#include "Exceptions.h"

#include <algorithm>
#include <bit>
#include <cstring>

// Reads past the end of the stream are not errors: whatever the stream did not deliver
// reads as zero bytes. A value cut short at the end is thus its delivered low-order bytes with
// zero high-order bytes, and a short string or array ends in zeros.

namespace {

static_assert(std::endian::native == std::endian::little ||
              std::endian::native == std::endian::big);
constexpr bool HostIsBigEndian = std::endian::native == std::endian::big;

[[maybe_unused]] uint16_t ByteSwap(uint16_t value) {
    return __builtin_bswap16(value);
}
[[maybe_unused]] uint32_t ByteSwap(uint32_t value) {
    return __builtin_bswap32(value);
}

template <typename T> T FromLittleEndian(T value) {
    if constexpr (HostIsBigEndian && sizeof(T) > 1) {
        return ByteSwap(value);
    } else {
        return value;
    }
}

template <typename T> void ArrayFromLittleEndian(T* values, int64_t count) {
    if constexpr (HostIsBigEndian) {
        for (int64_t i = 0; i < count; ++i)
            values[i] = ByteSwap(values[i]);
    } else {
        (void)values;
        (void)count;
    }
}

} // namespace

void TBinaryReader::ReadBytes(void* buffer, int64_t count) {
    if (count <= 0 || Stream.ReadLent(buffer, count))
        return;
    const int64_t delivered = std::max<int64_t>(Stream.Read(buffer, count), 0);
    if (delivered < count) {
        ReadPastEnd = true;
        std::memset(static_cast<uint8_t*>(buffer) + delivered, 0,
                    static_cast<size_t>(count - delivered));
    }
}

// The lent bytes first, with a count the compiler knows, so that a value read in place is a
// single load.
template <typename T> T TBinaryReader::ReadValue() {
    T value = 0;
    if (!Stream.ReadLent(&value, sizeof value))
        ReadBytes(&value, sizeof value);
    return FromLittleEndian(value);
}

uint8_t TBinaryReader::ReadByte() {
    return ReadValue<uint8_t>();
}

uint16_t TBinaryReader::ReadUInt16() {
    return ReadValue<uint16_t>();
}

int32_t TBinaryReader::ReadInt32() {
    return static_cast<int32_t>(ReadUInt32());
}

uint32_t TBinaryReader::ReadUInt32() {
    return ReadValue<uint32_t>();
}

float TBinaryReader::ReadSingle() {
    return std::bit_cast<float>(ReadUInt32());
}

std::string TBinaryReader::ReadString() {
    const int32_t length = ReadInt32();
    if (length == 1) {
        Skip(4); // a quirk of the format's reader: 4 bytes, not 1, and the character is lost
        return {};
    }
    if (length <= 0)
        return {};
    RequireBytes(length);
    std::string result(static_cast<size_t>(length), '\0');
    ReadBytes(result.data(), length);
    return result;
}

std::string TBinaryReader::ReadLine() {
    // Reads in chunks and seeks back over what follows the line feed, so the position ends
    // exactly behind it as if the line had been read byte by byte, without one read request per
    // byte on a long file that has no line feed at all.
    std::string line;
    char chunk[256];
    while (!AtEnd()) {
        int64_t count = sizeof chunk;
        const int64_t zeros = Stream.KnownZerosFrom();
        if (zeros >= 0 && zeros <= Position()) {
            // The rest of the stream is known zeros without being stored (an archive entry
            // shorter than its record claims): there is no line feed in it, and gathering it
            // would store what the stream does not. One zero stands for them all, which is the
            // same to what a line is read for (the character after "Version ").
            line.push_back('\0');
            Stream.Seek(0, TSeekOrigin::End);
            break;
        }
        if (zeros >= 0)
            count = std::min<int64_t>(count, zeros - Position());
        const int64_t delivered = Stream.Read(chunk, count);
        if (delivered <= 0)
            break;
        const void* found = std::memchr(chunk, 0x0A, static_cast<size_t>(delivered));
        if (found != nullptr) {
            const int64_t length = static_cast<const char*>(found) - chunk;
            line.append(chunk, static_cast<size_t>(length));
            Stream.Seek(length + 1 - delivered, TSeekOrigin::Current);
            break;
        }
        line.append(chunk, static_cast<size_t>(delivered));
    }
    return line;
}

void TBinaryReader::Skip(int64_t count) {
    if (!Stream.SkipLent(count))
        Stream.Seek(count, TSeekOrigin::Current);
}

void TBinaryReader::ReadSingles(float* values, int64_t count) {
    static_assert(sizeof(float) == 4);
    ReadBytes(values, count * 4);
    ArrayFromLittleEndian(reinterpret_cast<uint32_t*>(values), count);
}

void TBinaryReader::ReadUInt16s(uint16_t* values, int64_t count) {
    ReadBytes(values, count * 2);
    ArrayFromLittleEndian(values, count);
}

void TBinaryReader::ReadUInt32s(uint32_t* values, int64_t count) {
    ReadBytes(values, count * 4);
    ArrayFromLittleEndian(values, count);
}

int64_t TBinaryReader::Remaining() {
    const int64_t position = Stream.Position();
    const int64_t size = Stream.Size();
    return position < size ? size - position : 0;
}

void TBinaryReader::RequireBytes(int64_t count, int64_t elementSize) {
    if (count <= 0 || elementSize <= 0)
        return;
    const int64_t remaining = Remaining();
    // count * elementSize > remaining, without forming a product that could overflow.
    if (count > remaining / elementSize)
        throw ECountPastEnd();
}
