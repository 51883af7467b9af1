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
    // The position from which on every byte up to the size is known to be zero without being
    // stored (see TMemoryStream::ExtendWithZeros); -1 when the stream knows of no such bytes.
    virtual int64_t KnownZerosFrom() { return -1; }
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

    // The same for moving the position by count bytes (count >= 0) inside the lent bytes.
    bool SkipLent(int64_t count) {
        if (count < 0 || count > FLentEnd - FLentNext)
            return false;
        FLentNext += count;
        return true;
    }

  protected:
    // For a subclass that lends bytes: each of its operations runs inside one of these, which
    // first takes back the lent bytes read (moving the subclass's position past them) and at
    // the end lends what the subclass holds at its position then (LendAt).
    template <class TLender> class TLendScope {
      public:
        TLendScope(TLender& stream, int64_t& position) : Stream(stream), Position(position) {
            Position = Stream.LentPosition(Position);
            Stream.FLentNext = Stream.FLentEnd = Stream.FLentStart = nullptr;
        }
        ~TLendScope() { Stream.LendAt(Position); }
        TLendScope(const TLendScope&) = delete;
        TLendScope& operator=(const TLendScope&) = delete;

      private:
        TLender& Stream;
        int64_t& Position;
    };

    // Lends the bytes [first, end), the first of them being at the given position.
    void Lend(const uint8_t* first, const uint8_t* end, int64_t position) {
        FLentStart = FLentNext = first;
        FLentEnd = end;
        FLentStartPosition = position;
    }
    // The position the lent reads reached, or the given one when nothing is lent.
    int64_t LentPosition(int64_t position) const {
        return FLentNext != nullptr ? FLentStartPosition + (FLentNext - FLentStart) : position;
    }

  private:
    // The bytes at the position that the stream lends for ReadLent; none unless a subclass
    // lends them.
    const uint8_t* FLentStart = nullptr;
    const uint8_t* FLentNext = nullptr;
    const uint8_t* FLentEnd = nullptr;
    int64_t FLentStartPosition = 0;
};

// A read-only file stream; other programs may read and write the file meanwhile.
//
// Reads go through a buffer and the size is kept, so the many small reads and the position and
// size queries of a block-by-block reader cost no system call each, and the buffer's bytes are
// lent for ReadLent, so they cost no virtual call either. Reads of at least a buffer's
// length go straight to the caller's memory. The size is the file's at opening, asked once: bytes
// appended later are not read, a file that shrank ends where a read found its end, and bytes
// changed in place after they were buffered are not seen again.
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
    friend class TLendScope<TFileStream>;
    // Lends what the buffer holds from the position on.
    void LendAt(int64_t position);

    // Reads at the file offset, retrying on interruption; returns the bytes delivered (0 at the
    // end of the file or on an error).
    int64_t ReadAt(int64_t offset, uint8_t* out, int64_t count);

    int Handle = -1;
    int64_t FPosition = 0;
    int64_t FSize = 0;        // at opening, or where a read found the end of a shrunk file
    int64_t FBufferStart = 0; // the file offset of Buffer[0]
    int64_t FBufferLength = 0;
    std::unique_ptr<uint8_t[]> Buffer;
};

// A stream over one growable heap block. Subclasses choose the capacity steps (Realloc); the block
// itself grows geometrically underneath, so a stream filled by many small writes copies its bytes
// a few times at most. Its bytes are lent for ReadLent.
class TMemoryStream : public TStream {
  public:
    ~TMemoryStream() override;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return FSize; }
    // Every byte: a zero tail is stored first (see ExtendWithZeros).
    void SetSize(int64_t newSize) override;
    void Clear();
    // Makes the stream newSize bytes long (when that is longer) without storing the new bytes:
    // they read as zeros and take no memory. A write or SetSize stores them first.
    void ExtendWithZeros(int64_t newSize);
    int64_t KnownZerosFrom() override { return FStored < FSize ? FStored : -1; }

    // The stored bytes: all Size() of them, unless ExtendWithZeros left a tail of zeros that
    // Memory() does not hold (Stored() says how many it holds).
    const uint8_t* Memory() const { return FMemory; }
    uint8_t* Memory() { return FMemory; }
    int64_t Stored() const { return FStored; }
    int64_t Capacity() const { return FCapacity; }

  protected:
    // A subclass whose Read must see every read turns the lending off.
    void SetLending(bool lending);
    // Returns the block for the requested capacity; may round newCapacity up. The default grows
    // in 8 KiB steps. Raises EOutOfMemory and keeps the old block when the heap says no.
    virtual uint8_t* Realloc(int64_t& newCapacity);
    uint8_t* ReallocInSteps(int64_t& newCapacity, int64_t step);

  private:
    friend class TLendScope<TMemoryStream>;
    // Lends the bytes from the position to the end.
    void LendAt(int64_t position);
    void SetCapacity(int64_t newCapacity);
    // Stores the zero tail up to end (at most the size).
    void StoreZerosUpTo(int64_t end);

    bool FLending = true;
    uint8_t* FMemory = nullptr;
    int64_t FSize = 0;
    int64_t FStored = 0; // bytes held in FMemory; past them up to FSize all bytes are zero
    int64_t FPosition = 0;
    int64_t FCapacity = 0;  // as the subclass's steps give it
    int64_t FBlockSize = 0; // of FMemory: at least FCapacity, grown geometrically
};
