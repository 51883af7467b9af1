/*
 * Gives the fine-step stream its 1 KiB step through the shared growth routine.
 */
#include "FineStepMemoryStream.h"

uint8_t* TVCLMemoryStream::Realloc(int64_t& newCapacity) {
    return ReallocInSteps(newCapacity, 1024);
}
