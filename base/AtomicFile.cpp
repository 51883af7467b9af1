#include "AtomicFile.h"

#include "Exceptions.h"
#include "PathText.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string WriteError(const std::string& path, const char* reason) {
    return "Cannot write file " + path + ": " + reason;
}

// The temporary files of this process, for the signal handler: nodes are only ever added (and
// reused once free), so the handler walks them without a lock and without allocating.
struct TLiveTemporary {
    std::atomic<int> State{0}; // 0 free, 1 being filled in, 2 a path that may exist
    char* Path = nullptr;
    size_t Capacity = 0;
    TLiveTemporary* Next = nullptr;
};
std::atomic<TLiveTemporary*> LiveTemporaries{nullptr};

TLiveTemporary* RegisterTemporary(const std::string& path) {
    for (TLiveTemporary* node = LiveTemporaries.load(); node != nullptr; node = node->Next) {
        int free = 0;
        if (node->Capacity > path.size() && node->State.compare_exchange_strong(free, 1)) {
            std::memcpy(node->Path, path.c_str(), path.size() + 1);
            node->State = 2;
            return node;
        }
    }
    auto* node = new TLiveTemporary;
    node->Capacity = path.size() + 1;
    node->Path = new char[node->Capacity];
    std::memcpy(node->Path, path.c_str(), path.size() + 1);
    node->State = 2;
    node->Next = LiveTemporaries.load();
    while (!LiveTemporaries.compare_exchange_weak(node->Next, node)) {
    }
    return node;
}

// Only async-signal-safe calls: unlink, signal, raise.
extern "C" void RemoveTemporariesAndDie(int signal) {
    for (TLiveTemporary* node = LiveTemporaries.load(); node != nullptr; node = node->Next)
        if (node->State.load() == 2)
            unlink(node->Path);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// An interrupted program leaves no temporary file behind; a signal the program's starter chose
// to ignore stays ignored, and one the program handles itself is left to it.
void RemoveTemporariesOnSignals() {
    static const bool once = [] {
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            struct sigaction current {};
            if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
                continue;
            struct sigaction handler {};
            handler.sa_handler = RemoveTemporariesAndDie;
            sigemptyset(&handler.sa_mask);
            sigaction(signal, &handler, nullptr);
        }
        return true;
    }();
    (void)once;
}

// The temporary name's parts around the target's name: ".NAME.<pid><random>.tmp", 22 bytes.
constexpr size_t TemporaryExtraBytes = 22;
constexpr size_t LongestFileName = 255;

// A hidden name beside the target, so the rename stays on one file system; the target's name is
// cut so that any name the file system takes has a temporary name it takes too. The writer's
// process number in the name tells a later run which ones nobody is writing any more.
std::string TemporaryName(const std::string& target) {
    static std::mt19937_64 generator{std::random_device{}()};
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "%08x%08x", static_cast<unsigned>(getpid()),
                  static_cast<unsigned>(generator()));
    const std::string folder = FolderPart(target);
    const std::string name = target.substr(folder.size(), LongestFileName - TemporaryExtraBytes);
    return folder + "." + name + "." + suffix + ".tmp";
}

// The process number of a temporary file's writer, when name is one of ours.
std::optional<pid_t> TemporaryWriter(std::string_view name) {
    if (name.size() < TemporaryExtraBytes || name.front() != '.' || !name.ends_with(".tmp"))
        return std::nullopt;
    const std::string_view digits = name.substr(name.size() - 20, 16);
    if (name[name.size() - 21] != '.' ||
        digits.find_first_not_of("0123456789abcdef") != std::string_view::npos)
        return std::nullopt;
    return static_cast<pid_t>(std::stoul(std::string(digits.substr(0, 8)), nullptr, 16));
}

// Temporary files of ours in the folder whose writer has ended (killed, or its machine went
// down) are removed, once per folder and run: listing a folder per file would make a batch of
// thousands of outputs quadratic.
void RemoveStaleTemporaries(const std::string& folder) {
    static std::mutex lock;
    static std::set<std::string> done;
    {
        const std::lock_guard<std::mutex> guard(lock);
        if (!done.insert(folder).second)
            return;
    }
    DIR* listing = opendir(folder.empty() ? "." : folder.c_str());
    if (listing == nullptr)
        return;
    while (const dirent* entry = readdir(listing)) {
        const std::optional<pid_t> writer = TemporaryWriter(entry->d_name);
        if (writer && *writer > 0 && kill(*writer, 0) != 0 && errno == ESRCH)
            unlinkat(dirfd(listing), entry->d_name, 0);
    }
    closedir(listing);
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
    RemoveTemporariesOnSignals();
    RemoveStaleTemporaries(FolderPart(Target));
    for (int attempt = 0; Descriptor < 0; ++attempt) {
        Temporary = TemporaryName(Target);
        Live = RegisterTemporary(Temporary);
        Descriptor = open(Temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                          static_cast<mode_t>(mode));
        if (Descriptor < 0) {
            Forget();
            if (errno != EEXIST || attempt == 16)
                throw Exception(WriteError(Target, std::strerror(errno)));
        }
    }
}

void TAtomicFile::Forget() {
    if (Live != nullptr)
        static_cast<TLiveTemporary*>(Live)->State = 0;
    Live = nullptr;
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
    Forget();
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
    Forget();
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
