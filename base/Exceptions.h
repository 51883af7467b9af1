// Exception classes shared by every reader. Messages are the texts the user sees.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

// The general error class: carries a formatted message.
class Exception : public std::exception {
  public:
    explicit Exception(std::string message) : Message(std::move(message)) {}
    const char* what() const noexcept override { return Message.c_str(); }
    std::string Message;
};

// An index outside a list: "List index out of bounds (%d)".
class EListError : public Exception {
  public:
    explicit EListError(int64_t index);
};

// A checked downcast that found another class: "Invalid class typecast".
class EInvalidCast : public Exception {
  public:
    EInvalidCast() : Exception("Invalid class typecast") {}
};

// An allocation that cannot be made: "Out of memory".
class EOutOfMemory : public Exception {
  public:
    EOutOfMemory() : Exception("Out of memory") {}
};

// A count or length read from a file that runs past the end of the stream, raised before
// anything is allocated for it. The user sees the same "Out of memory" as for a failed
// allocation; the reader tells the two apart, since only this one makes a block damaged.
class ECountPastEnd : public EOutOfMemory {};

class EStreamError : public Exception {
  public:
    using Exception::Exception;
};

// A read that had to deliver all its bytes and did not: "Stream read error".
class EReadError : public EStreamError {
  public:
    EReadError() : EStreamError("Stream read error") {}
};

// A write that could not store all its bytes: "Stream write error".
class EWriteError : public EStreamError {
  public:
    EWriteError() : EStreamError("Stream write error") {}
};

// A file that cannot be opened: "Cannot open file %s".
class EFOpenError : public EStreamError {
  public:
    explicit EFOpenError(const std::string& path);
};
