// The byte-stream abstraction every reader takes. Readers never close the stream they are given.
#pragma once

#include <cstdint>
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
    // Copies exactly count bytes from source at its position (EReadError when it has fewer).
    void CopyFrom(TStream& source, int64_t count);
};

// A read-only file stream; other programs may read and write the file meanwhile.
class TFileStream : public TStream {
public:
    explicit TFileStream(const std::string& path); // EFOpenError "Cannot open file %s"
    ~TFileStream() override;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override; // always 0: opened read-only
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;

private:
    int Handle = -1;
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
