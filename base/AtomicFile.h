// Every file the programs write is written here: into a temporary file in the target's folder,
// renamed over the target only once it is complete, so a reader never sees half a file and a
// failed write leaves the earlier file as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class TAtomicFile {
  public:
    // Raises Exception ("Cannot write file <path>: <reason>") when path names something that
    // is not a regular file (a folder, a device, a FIFO, a link), and "Cannot create file
    // <path>: <reason>" when the temporary file cannot be made beside it.
    explicit TAtomicFile(std::string path);
    // Removes the temporary file unless Commit succeeded.
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    void Write(const void* data, size_t size);
    void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }
    // Flushes, closes and renames into place. Raises Exception with the errno of the call that
    // failed; the temporary file is gone then and the target untouched.
    void Commit();

    const std::string& Path() const { return Target; }

  private:
    [[noreturn]] void Fail(const char* reason);
    void Discard();

    std::string Target, Temporary;
    int Descriptor = -1;
};

// The whole of bytes as the file path, by the rule above.
void WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes);
void WriteFileAtomically(const std::string& path, std::string_view bytes);

// Raises the same Exception as TAtomicFile when path names something other than a regular file;
// for writers that must refuse before they do any work.
void CheckWritableTarget(const std::string& path);
