// The byte-stream abstraction every reader takes. Readers never close the stream they are given.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

enum class TSeekOrigin { Beginning, Current, End };

class TStream {
  public:
    virtual ~TStream() = default;
    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;

    // Delivers up to count bytes; returns how many were delivered (0 at the end).
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    // Stores up to count bytes; returns how many were stored.
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    // Returns the new position.
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

    virtual int64_t Size();
    virtual void SetSize(int64_t newSize);
    int64_t Position() { return Seek(0, TSeekOrigin::Current); }
    void SetPosition(int64_t position) { Seek(position, TSeekOrigin::Beginning); }

    // All-or-nothing variants: a shortfall raises EReadError / EWriteError.
    void ReadBuffer(void* buffer, int64_t count);
    void WriteBuffer(const void* buffer, int64_t count);

    // The fast path of a reader of many small values: copies count bytes from those the stream
    // lends at its position and moves the position past them; false, with nothing read, when it
    // lends fewer (then Read is the way).
    bool ReadLent(void* buffer, int64_t count) {
        if (count > FLentEnd - FLentNext)
            return false;
        std::memcpy(buffer, FLentNext, static_cast<size_t>(count));
        FLentNext += count;
        return true;
    }

  protected:
    // The bytes at the position that the stream lends for ReadLent; none unless a subclass lends
    // them, and a subclass that does must take back what was read before anything else it does.
    const uint8_t* FLentNext = nullptr;
    const uint8_t* FLentEnd = nullptr;
};

// A read-only file stream; other programs may read and write the file meanwhile.
//
// Reads go through a buffer and the size is kept, so the many small reads and the position and
// size queries of a block-by-block reader cost no system call each, and the buffer's bytes are
// lent for ReadLent, so they cost no virtual call either. Reads of at least a buffer's
// length go straight to the caller's memory. The size is asked of the file again whenever the
// position reaches the size last seen, so a file that grew meanwhile is read on; bytes changed in
// place after they were buffered are not seen again.
class TFileStream : public TStream {
  public:
    static constexpr int64_t BufferSize = 64 * 1024;

    explicit TFileStream(const std::string& path); // EFOpenError "Cannot open file %s"
    ~TFileStream() override;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override; // always 0: opened read-only
    // A seek before the start leaves the position; a seek past the end is allowed, and reads
    // there deliver 0 bytes.
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override;

  private:
    // Every operation takes back the lent bytes that were read first and lends what its
    // buffer holds at the position after.
    class TLendGuard {
      public:
        explicit TLendGuard(TFileStream& stream);
        ~TLendGuard();

      private:
        TFileStream& Stream;
    };

    // Reads at the file offset, retrying on interruption; returns the bytes delivered (0 at the
    // end of the file or on an error).
    int64_t ReadAt(int64_t offset, uint8_t* out, int64_t count);
    int64_t FileSize();
    // The position, counting the lent bytes read.
    int64_t CurrentPosition() const;

    int Handle = -1;
    int64_t FPosition = 0;
    int64_t FSize = 0;        // the file's size when last asked, or more if reads found more
    int64_t FBufferStart = 0; // the file offset of Buffer[0]
    int64_t FBufferLength = 0;
    std::unique_ptr<uint8_t[]> Buffer;
};

// A stream over one growable heap block. Subclasses choose how capacity grows (Realloc).
class TMemoryStream : public TStream {
  public:
    ~TMemoryStream() override;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return FSize; }
    void SetSize(int64_t newSize) override;
    void Clear();

    const uint8_t* Memory() const { return FMemory; }
    uint8_t* Memory() { return FMemory; }
    int64_t Capacity() const { return FCapacity; }

  protected:
    // Returns the block for the requested capacity; may round newCapacity up. The default grows
    // in 8 KiB steps. Raises EOutOfMemory and keeps the old block when the heap says no.
    virtual uint8_t* Realloc(int64_t& newCapacity);
    uint8_t* ReallocInSteps(int64_t& newCapacity, int64_t step);

  private:
    void SetCapacity(int64_t newCapacity);

    uint8_t* FMemory = nullptr;
    int64_t FSize = 0;
    int64_t FPosition = 0;
    int64_t FCapacity = 0;
};
