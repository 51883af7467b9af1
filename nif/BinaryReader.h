// TBinaryReader: the little-endian primitive reader over a stream.
// It is the one place that knows byte order and primitive sizes; body readers only say what they
// read. It holds no buffer, so the stream position is always exactly behind the last value read;
// its one state is whether a read came up short.
#pragma once

#include "Stream.h"

#include <cstdint>
#include <string>

class TBinaryReader {
  public:
    // Does not move the stream and does not own it.
    explicit TBinaryReader(TStream& stream) : Stream(stream) {}

    uint8_t ReadByte();
    uint16_t ReadUInt16();
    int32_t ReadInt32();
    uint32_t ReadUInt32();
    float ReadSingle();
    // A 32-bit length L, then L bytes. L = 1: skips 4 bytes (not 1) and returns "". L <= 0: "".
    // ECountPastEnd when L >= 2 exceeds the bytes that remain (a damaged length).
    std::string ReadString();
    // The bytes up to the next 0x0A (consumed, not returned); at the end of the stream, what was
    // gathered. The position ends exactly behind the 0x0A. A known zero tail of the stream
    // (TStream::KnownZerosFrom) is read as one zero byte, and the position ends at the end.
    std::string ReadLine();
    // Moves the position by count bytes from the current position; no bound is checked, so the
    // position may end up past the end. (64 bits, so that one Skip can pass
    // a whole run of skipped texture-coordinate pairs.)
    void Skip(int64_t count);

    // Bulk reads: one Read request for the whole array, then conversion from little-endian.
    void ReadBytes(void* buffer, int64_t count);
    void ReadSingles(float* values, int64_t count);
    void ReadUInt16s(uint16_t* values, int64_t count);
    void ReadUInt32s(uint32_t* values, int64_t count);

    int64_t Position() { return Stream.Position(); }
    int64_t Size() { return Stream.Size(); }
    // Bytes between the position and the end; 0 when the position is at or past the end.
    int64_t Remaining();
    // The end of the stream: the position at or past the size (64-bit comparison).
    bool AtEnd() { return Remaining() == 0; }
    // The guard for counts and lengths read from a file: raises ECountPastEnd ("Out of memory")
    // when count × elementSize (computed without overflow) exceeds Remaining(). Call it before
    // allocating or looping over a count.
    void RequireBytes(int64_t count, int64_t elementSize = 1);

    TStream& Stream;
    // Set when a read met the end of the stream before its last byte (the missing bytes read as
    // zeros); never cleared by the reader.
    bool ReadPastEnd = false;

  private:
    template <typename T> T ReadValue();
};
