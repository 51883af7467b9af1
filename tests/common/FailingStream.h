// A stream that fails in the middle of a model, for the tests of what a read error leaves.
#pragma once

#include "Stream.h"

#include <functional>
#include <string>

// A memory stream holding the bytes whose reads that begin at or past FailAt call Raise, as a
// disk or an inflate stream can fail in the middle of a model.
class TFailingStream : public TMemoryStream {
  public:
    TFailingStream(const std::string& bytes, int64_t failAt, std::function<void()> raise)
        : FailAt(failAt), Raise(std::move(raise)) {
        SetLending(false); // every read must come here
        WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        SetPosition(0);
    }
    int64_t Read(void* buffer, int64_t count) override {
        if (Position() >= FailAt)
            Raise();
        return TMemoryStream::Read(buffer, count);
    }

  private:
    int64_t FailAt;
    std::function<void()> Raise;
};
