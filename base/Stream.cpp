#include "Stream.h"

#include "Exceptions.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// ---- TStream

int64_t TStream::Size() {
    const int64_t position = Seek(0, TSeekOrigin::Current);
    const int64_t size = Seek(0, TSeekOrigin::End);
    Seek(position, TSeekOrigin::Beginning);
    return size;
}

void TStream::SetSize(int64_t) {}

void TStream::ReadBuffer(void* buffer, int64_t count) {
    if (count > 0 && Read(buffer, count) != count)
        throw EReadError();
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
    if (count > 0 && Write(buffer, count) != count)
        throw EWriteError();
}

// ---- TFileStream

TFileStream::TFileStream(const std::string& path) {
    // A name with an embedded zero byte cannot name a file here.
    if (path.find('\0') == std::string::npos)
        Handle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (Handle >= 0 && (::fstat(Handle, &info) != 0 || S_ISDIR(info.st_mode))) {
        ::close(Handle);
        Handle = -1;
    }
    if (Handle < 0)
        throw EFOpenError(path);
    FSize = info.st_size;
}

TFileStream::~TFileStream() {
    if (Handle >= 0)
        ::close(Handle);
}

int64_t TFileStream::ReadAt(int64_t offset, uint8_t* out, int64_t count) {
    int64_t total = 0;
    while (total < count) {
        const ssize_t n = ::pread(Handle, out + total, static_cast<size_t>(count - total),
                                  static_cast<off_t>(offset + total));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        total += n;
    }
    // A file that shrank since it was opened ends where the read found its end; a hostile model
    // reads past the end by the ten thousand, so no read asks the file for its size again.
    if (total < count && count > 0)
        FSize = std::min(FSize, offset + total);
    return total;
}

void TFileStream::LendAt(int64_t position) {
    const int64_t inBuffer = position - FBufferStart;
    if (Buffer && inBuffer >= 0 && inBuffer < FBufferLength)
        Lend(Buffer.get() + inBuffer, Buffer.get() + FBufferLength, position);
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
    const TLendScope scope(*this, FPosition);
    auto* out = static_cast<uint8_t*>(buffer);
    int64_t total = 0;
    while (total < count) {
        const int64_t inBuffer = FPosition - FBufferStart;
        if (inBuffer >= 0 && inBuffer < FBufferLength) {
            const int64_t n = std::min(count - total, FBufferLength - inBuffer);
            std::memcpy(out + total, Buffer.get() + inBuffer, static_cast<size_t>(n));
            FPosition += n;
            total += n;
            continue;
        }
        if (FPosition >= FSize)
            break; // at or past the end: nothing to read, and no read asked of the file
        if (count - total >= BufferSize) {
            const int64_t n =
                ReadAt(FPosition, out + total, std::min(count - total, FSize - FPosition));
            FPosition += n;
            total += n;
            break; // short only at the end of the file
        }
        if (!Buffer)
            Buffer = std::make_unique<uint8_t[]>(BufferSize);
        FBufferStart = FPosition;
        FBufferLength = ReadAt(FPosition, Buffer.get(), std::min(BufferSize, FSize - FPosition));
        if (FBufferLength == 0)
            break;
    }
    return total;
}

int64_t TFileStream::Write(const void*, int64_t) {
    return 0;
}

int64_t TFileStream::Size() {
    return FSize;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    // A position query, as readers ask before every guarded count: nothing to take back or lend.
    if (offset == 0 && origin == TSeekOrigin::Current)
        return LentPosition(FPosition);
    const TLendScope scope(*this, FPosition);
    const int64_t base = origin == TSeekOrigin::Beginning ? 0
                         : origin == TSeekOrigin::Current ? FPosition
                                                          : FSize;
    int64_t position = 0;
    if (!__builtin_add_overflow(base, offset, &position) && position >= 0)
        FPosition = position; // a seek before the start leaves the position
    return FPosition;
}

// ---- TMemoryStream

namespace {

// Blocks from this size on are mappings of their own that the kernel is asked to back with huge
// pages: an inflated archive entry or a texture fills megabytes of fresh memory, a page fault per
// 4 KiB otherwise, and on a virtual machine those faults cost as much as inflating the bytes.
// The advice covers these blocks alone; smaller ones come from the heap.
constexpr int64_t MappedBlockSize = int64_t(4) << 20;
constexpr int64_t HugePageSize = int64_t(2) << 20;

bool IsMapped(int64_t blockSize) {
    return blockSize >= MappedBlockSize;
}

// Mapped blocks hold whole huge pages.
int64_t BlockSizeFor(int64_t size) {
    return IsMapped(size) ? (size + HugePageSize - 1) / HugePageSize * HugePageSize : size;
}

void* MapBlock(int64_t size) {
    void* block = mmap(nullptr, static_cast<size_t>(size), PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        return nullptr;
    madvise(block, static_cast<size_t>(size), MADV_HUGEPAGE); // advice: a refusal changes nothing
    return block;
}

void FreeBlock(void* block, int64_t size) {
    if (block != nullptr && IsMapped(size))
        munmap(block, static_cast<size_t>(size));
    else
        std::free(block);
}

// Like realloc, for blocks of either kind: nullptr, with the old block kept, when there is no
// memory.
void* ResizeBlock(void* block, int64_t oldSize, int64_t newSize) {
    const bool wasMapped = block != nullptr && IsMapped(oldSize);
    const bool mapped = IsMapped(newSize);
    if (!wasMapped && !mapped)
        return std::realloc(block, static_cast<size_t>(newSize));
    if (wasMapped && mapped) {
        void* moved = mremap(block, static_cast<size_t>(oldSize), static_cast<size_t>(newSize),
                             MREMAP_MAYMOVE);
        if (moved == MAP_FAILED)
            return nullptr;
        madvise(moved, static_cast<size_t>(newSize), MADV_HUGEPAGE);
        return moved;
    }
    void* fresh = mapped ? MapBlock(newSize) : std::malloc(static_cast<size_t>(newSize));
    if (fresh == nullptr)
        return nullptr;
    if (block != nullptr)
        std::memcpy(fresh, block, static_cast<size_t>(std::min(oldSize, newSize)));
    FreeBlock(block, oldSize);
    return fresh;
}

} // namespace

TMemoryStream::~TMemoryStream() {
    FreeBlock(FMemory, FBlockSize);
}

void TMemoryStream::SetLending(bool lending) {
    const TLendScope scope(*this, FPosition);
    FLending = lending;
}

void TMemoryStream::LendAt(int64_t position) {
    if (FLending && FMemory != nullptr && position >= 0 && position < FStored)
        Lend(FMemory + position, FMemory + FStored, position);
}

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
    const TLendScope scope(*this, FPosition);
    if (count <= 0 || FPosition < 0 || FPosition >= FSize)
        return 0;
    const int64_t n = std::min(count, FSize - FPosition);
    const int64_t stored = std::clamp<int64_t>(FStored - FPosition, 0, n);
    if (stored > 0)
        std::memcpy(buffer, FMemory + FPosition, static_cast<size_t>(stored));
    if (stored < n) // the zero tail
        std::memset(static_cast<uint8_t*>(buffer) + stored, 0, static_cast<size_t>(n - stored));
    FPosition += n;
    return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
    const TLendScope scope(*this, FPosition);
    if (count <= 0 || FPosition < 0)
        return 0;
    const int64_t end = FPosition + count;
    if (end > FStored) {
        if (end > FCapacity)
            SetCapacity(end);
        // A gap left by a seek past the end, or the zero tail before the write, reads as zeros.
        if (FPosition > FStored)
            std::memset(FMemory + FStored, 0, static_cast<size_t>(FPosition - FStored));
        FStored = end;
        FSize = std::max(FSize, end);
    }
    std::memcpy(FMemory + FPosition, buffer, static_cast<size_t>(count));
    FPosition = end;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
    if (offset == 0 && origin == TSeekOrigin::Current) // a position query
        return LentPosition(FPosition);
    const TLendScope scope(*this, FPosition);
    switch (origin) {
    case TSeekOrigin::Beginning:
        FPosition = offset;
        break;
    case TSeekOrigin::Current:
        FPosition += offset;
        break;
    case TSeekOrigin::End:
        FPosition = FSize + offset;
        break;
    }
    return FPosition;
}

void TMemoryStream::SetSize(int64_t newSize) {
    const TLendScope scope(*this, FPosition);
    if (newSize < 0)
        newSize = 0;
    const int64_t oldPosition = FPosition;
    StoreZerosUpTo(std::min(newSize, FSize));
    SetCapacity(newSize);
    if (newSize > FStored) // grown bytes read as zeros, never as stale heap contents
        std::memset(FMemory + FStored, 0, static_cast<size_t>(newSize - FStored));
    FSize = FStored = newSize;
    if (oldPosition > newSize)
        FPosition = newSize;
}

void TMemoryStream::ExtendWithZeros(int64_t newSize) {
    const TLendScope scope(*this, FPosition);
    FSize = std::max(FSize, newSize);
}

void TMemoryStream::StoreZerosUpTo(int64_t end) {
    if (end <= FStored)
        return;
    if (end > FCapacity)
        SetCapacity(end);
    std::memset(FMemory + FStored, 0, static_cast<size_t>(end - FStored));
    FStored = end;
}

void TMemoryStream::Clear() {
    const TLendScope scope(*this, FPosition);
    SetCapacity(0);
    FSize = FStored = 0;
    FPosition = 0;
}

void TMemoryStream::SetCapacity(int64_t newCapacity) {
    FMemory = Realloc(newCapacity);
    FCapacity = newCapacity;
    FStored = std::min(FStored, FCapacity); // a zero tail may reach past the capacity
}

uint8_t* TMemoryStream::Realloc(int64_t& newCapacity) {
    return ReallocInSteps(newCapacity, 8192);
}

// The capacity follows the steps; the block under it grows by half its size at least, so that a
// stream grown by many small writes is copied a bounded number of times in all, and shrinks only
// when the capacity falls below a quarter of it.
uint8_t* TMemoryStream::ReallocInSteps(int64_t& newCapacity, int64_t step) {
    if (newCapacity > 0)
        newCapacity = (newCapacity + step - 1) / step * step;
    if (newCapacity == 0) {
        FreeBlock(FMemory, FBlockSize);
        FBlockSize = 0;
        return nullptr;
    }
    if (newCapacity <= FBlockSize && newCapacity >= FBlockSize / 4)
        return FMemory;
    const int64_t blockSize =
        BlockSizeFor(newCapacity > FBlockSize ? std::max(newCapacity, FBlockSize + FBlockSize / 2)
                                              : newCapacity);
    void* block = ResizeBlock(FMemory, FBlockSize, blockSize);
    if (block == nullptr)
        throw EOutOfMemory();
    FBlockSize = blockSize;
    return static_cast<uint8_t*>(block);
}
