#include "AtomicFile.h"

#include "Exceptions.h"
#include "PathText.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string WriteError(const std::string& path, const char* reason) {
    return "Cannot write file " + path + ": " + reason;
}

// A hidden name beside the target, so the rename stays on one file system.
std::string TemporaryName(const std::string& target) {
    static std::mt19937_64 generator{std::random_device{}()};
    char suffix[17];
    std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(generator()));
    const std::string folder = FolderPart(target);
    return folder + "." + target.substr(folder.size()) + "." + suffix + ".tmp";
}

// Past a file-size limit the system sends SIGXFSZ, whose default ends the program with its
// temporary file left behind; ignored, the write fails with EFBIG and the file is discarded.
void LetFileSizeLimitFailWrites() {
    static const bool once = [] {
        struct sigaction current {};
        if (sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
            std::signal(SIGXFSZ, SIG_IGN);
        return true;
    }();
    (void)once;
}

} // namespace

void CheckWritableTarget(const std::string& path) {
    struct stat info {};
    if (path.empty() || path.back() == '/')
        throw Exception(WriteError(path, "Is a directory"));
    if (lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        throw Exception(
            WriteError(path, S_ISDIR(info.st_mode) ? "Is a directory" : "not a regular file"));
}

TAtomicFile::TAtomicFile(std::string path, unsigned mode) : Target(std::move(path)) {
    CheckWritableTarget(Target);
    LetFileSizeLimitFailWrites();
    for (int attempt = 0; Descriptor < 0; ++attempt) {
        Temporary = TemporaryName(Target);
        Descriptor = open(Temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                          static_cast<mode_t>(mode));
        if (Descriptor < 0 && (errno != EEXIST || attempt == 16))
            throw Exception(WriteError(Target, std::strerror(errno)));
    }
}

TAtomicFile::~TAtomicFile() {
    Discard();
}

void TAtomicFile::Discard() {
    if (Descriptor >= 0)
        close(Descriptor);
    Descriptor = -1;
    if (!Temporary.empty())
        unlink(Temporary.c_str());
    Temporary.clear();
}

void TAtomicFile::Fail(const char* reason) {
    const std::string message = WriteError(Target, reason);
    Discard();
    throw Exception(message);
}

void TAtomicFile::Write(const void* data, size_t size) {
    if (Descriptor < 0)
        throw Exception(WriteError(Target, "already closed"));
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = write(Descriptor, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            Fail(written < 0 ? std::strerror(errno) : "nothing written");
        bytes += written;
        size -= static_cast<size_t>(written);
    }
}

void TAtomicFile::Close() {
    if (Descriptor < 0)
        throw Exception(WriteError(Target, "already closed"));
    const int descriptor = Descriptor;
    Descriptor = -1;
    if (close(descriptor) != 0)
        Fail(std::strerror(errno));
    Closed = true;
}

void TAtomicFile::Commit() {
    if (!Closed)
        Close();
    if (Temporary.empty())
        throw Exception(WriteError(Target, "already closed"));
    // The target may have become something else while the file was written.
    CheckWritableTarget(Target);
    if (rename(Temporary.c_str(), Target.c_str()) != 0)
        Fail(std::strerror(errno));
    Temporary.clear();
}

void WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes) {
    TAtomicFile file(path);
    file.Write(bytes.data(), bytes.size());
    file.Commit();
}

void WritePrivateFileAtomically(const std::string& path, std::span<const uint8_t> bytes) {
    TAtomicFile file(path, 0600);
    file.Write(bytes.data(), bytes.size());
    file.Commit();
}

void WriteFileAtomically(const std::string& path, std::string_view bytes) {
    TAtomicFile file(path);
    file.Write(bytes);
    file.Commit();
}

void WriteFilesAtomically(std::span<const TFileBytes> files) {
    for (const TFileBytes& file : files)
        CheckWritableTarget(file.Path);
    std::vector<std::unique_ptr<TAtomicFile>> written;
    for (const TFileBytes& file : files) {
        written.push_back(std::make_unique<TAtomicFile>(file.Path));
        written.back()->Write(file.Bytes.data(), file.Bytes.size());
        // Closed at once: an asset of thousands of images must not run out of descriptors.
        written.back()->Close();
    }
    for (const auto& file : written)
        file->Commit();
}
