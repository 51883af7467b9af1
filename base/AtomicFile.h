// Every file the programs write is written here: into a temporary file in the target's folder,
// renamed over the target only once it is complete, so a reader never sees half a file and a
// failed write leaves the earlier file as it was. A program ended by SIGINT, SIGTERM or SIGHUP
// removes its temporary files first; those of a writer that ended otherwise are removed by the
// next write into their folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class TAtomicFile {
  public:
    // Raises Exception ("Cannot write file <path>: <reason>") when path names something that
    // is not a regular file (a folder, a device, a FIFO, a link) or the temporary file cannot
    // be made beside it. The file gets mode, less the umask (private files ask for 0600).
    explicit TAtomicFile(std::string path, unsigned mode = 0666);
    // Removes the temporary file unless Commit succeeded.
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    void Write(const void* data, size_t size);
    void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }
    // Closes the temporary file, raising as Write does; what is left for Commit is the rename.
    // Files that belong together are all closed before the first of them is renamed.
    void Close();
    // Closes (unless Close did) and renames into place. Raises Exception with the errno of the
    // call that failed; the temporary file is gone then and the target untouched.
    void Commit();

    const std::string& Path() const { return Target; }

  private:
    [[noreturn]] void Fail(const char* reason);
    void Discard();
    void Forget(); // the temporary file is gone: the signal handler no longer removes it

    std::string Target, Temporary;
    int Descriptor = -1;
    bool Closed = false;
    void* Live = nullptr; // the signal handler's entry for Temporary
};

// The whole of bytes as the file path, by the rule above.
void WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes);
void WriteFileAtomically(const std::string& path, std::string_view bytes);
// Only the user may read it (0600).
void WritePrivateFileAtomically(const std::string& path, std::span<const uint8_t> bytes);

struct TFileBytes {
    std::string Path;
    std::span<const uint8_t> Bytes;
};

// Files that belong together (a document and the files it names): every one is written to its
// temporary file and closed before the first is renamed, so a failure leaves all the earlier
// files as they were and no temporary file behind.
void WriteFilesAtomically(std::span<const TFileBytes> files);

// Raises the same Exception as TAtomicFile when path names something other than a regular file;
// for writers that must refuse before they do any work.
void CheckWritableTarget(const std::string& path);
