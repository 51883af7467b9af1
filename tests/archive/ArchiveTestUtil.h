// Small fixtures shared by the archive tests.
#pragma once

#include "Exceptions.h"
#include "Stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

// A memory stream holding bytes, positioned at 0.
inline std::unique_ptr<TMemoryStream> MemoryOf(const std::string& bytes) {
    auto stream = std::make_unique<TMemoryStream>();
    stream->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream->SetPosition(0);
    return stream;
}

// Bytes that deflate cannot shrink, so a stream of them spans many input refills.
inline std::string RandomBytes(size_t length, uint32_t seed = 1) {
    std::mt19937 engine(seed);
    std::string bytes(length, '\0');
    for (char& c : bytes)
        c = static_cast<char>(engine() & 0xFF);
    return bytes;
}

// A readable pattern whose every offset is distinguishable within 64 KiB.
inline std::string PatternBytes(size_t length) {
    std::string bytes(length, '\0');
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

// Wraps a stream and counts what is asked of it.
class TCountingStream : public TStream {
  public:
    explicit TCountingStream(TStream& inner) : Inner(inner) {}
    int64_t Read(void* buffer, int64_t count) override {
        ++Reads;
        return Inner.Read(buffer, count);
    }
    int64_t Write(const void* buffer, int64_t count) override { return Inner.Write(buffer, count); }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override {
        if (!(offset == 0 && origin == TSeekOrigin::Current))
            ++Moves;
        return Inner.Seek(offset, origin);
    }
    TStream& Inner;
    int Reads = 0;
    int Moves = 0; // seeks other than the position query
};

// Runs action and returns the message of the exception of class E it raises ("" if none).
template <class E, class F> std::string MessageOf(F&& action) {
    try {
        action();
    } catch (const E& e) {
        return e.what();
    }
    return "";
}
