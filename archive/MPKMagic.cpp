/*
 * Saves the stream's position, compares its first four bytes with "MPAK", then restores the
 * position before returning.
 */
#include "MPKMagic.h"

#include "Stream.h"

#include <cstring>

bool StartsWithMPKMagic(TStream& stream) {
    const int64_t position = stream.Position();
    char magic[4];
    stream.SetPosition(0);
    const bool match = stream.Read(magic, sizeof magic) == int64_t(sizeof magic) &&
                       std::memcmp(magic, "MPAK", sizeof magic) == 0;
    stream.SetPosition(position);
    return match;
}
