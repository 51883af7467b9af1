// A memory stream whose capacity grows in 1 KiB steps: finer than the ordinary memory stream's
// 8 KiB steps, for the many small blocks (archive directories, small entries, DDS pixels).
#pragma once

#include "Stream.h"

class TVCLMemoryStream : public TMemoryStream {
  protected:
    uint8_t* Realloc(int64_t& newCapacity) override;
};
