/*
 * Writes chosen archive entries as files below a folder so that neither a name nor a link can lead
 * outside it. SelectEntries turns patterns into entry indexes in archive order. ExtractEntries
 * makes the root and hands each index to one TExtraction. That extraction checks the name with
 * UnsafeEntryName, opens each parent folder by descriptor through OpenFolders, vets the target
 * with CheckTarget, then inflates into a TAtomicFile through TAtomicFileStream and commits it. The
 * extraction keeps the device and inode of each file it wrote, so a later entry that lands on the
 * same file is refused instead of overwriting it.
 */
#include "ArchiveExtract.h"

#include "ArchivePath.h"
#include "AsciiText.h"
#include "AtomicFile.h"
#include "Exceptions.h"
#include "MPKFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <utility>

namespace {

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

bool IsControl(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Any two separators count as equal, and other bytes compare after AsciiLower, so "A\b" matches
// "a/B" byte for byte.
bool SameNameByte(char a, char b) {
    if (IsSeparator(a) && IsSeparator(b))
        return true;
    return AsciiLower(a) == AsciiLower(b);
}

// Splits on '/' only and keeps empty pieces: "a//b/" gives "a", "", "b", "", and an empty path
// gives one empty segment, which is how doubled or trailing slashes get caught.
std::vector<std::string> Segments(std::string_view path) {
    std::vector<std::string> segments(1);
    for (const char c : path) {
        if (c == '/')
            segments.emplace_back();
        else
            segments.back() += c;
    }
    return segments;
}

// A folder descriptor that closes itself.
class TFolder {
  public:
    explicit TFolder(int descriptor) : Descriptor(descriptor) {}
    ~TFolder() {
        if (Descriptor >= 0)
            ::close(Descriptor);
    }
    TFolder(TFolder&& other) noexcept : Descriptor(std::exchange(other.Descriptor, -1)) {}
    // Swapping hands the old descriptor to the moved-from object, which closes it when destroyed;
    // in OpenFolders the previous parent is closed as each child replaces it.
    TFolder& operator=(TFolder&& other) noexcept {
        std::swap(Descriptor, other.Descriptor);
        return *this;
    }
    int Descriptor;
};

// The inflated bytes go straight into the file being written.
class TAtomicFileStream : public TStream {
  public:
    explicit TAtomicFileStream(TAtomicFile& file) : File(file) {}
    int64_t Read(void*, int64_t) override { return 0; }
    int64_t Write(const void* buffer, int64_t count) override {
        File.Write(buffer, static_cast<size_t>(count));
        Written += count;
        return count;
    }
    // Only offset 0 from a non-Beginning origin is answered, with the count written so far; any
    // other seek throws, because bytes already passed to the file cannot be revisited.
    int64_t Seek(int64_t offset, TSeekOrigin origin) override {
        if (offset != 0 || origin == TSeekOrigin::Beginning)
            throw EStreamError("The file being written cannot seek");
        return Written;
    }

  private:
    TAtomicFile& File;
    int64_t Written = 0;
};

using TFileId = std::pair<dev_t, ino_t>;

class TExtraction {
  public:
    TExtraction(TMPKFile& archive, const std::string& folder, const TExtractOptions& options)
        : Archive(archive), Folder(folder), Options(options) {}
    // Why the entry was not written, or none.
    std::optional<std::string> Extract(int32_t index);

  private:
    std::optional<std::string> CheckTarget(const TFolder& parent, const std::string& file);

    TMPKFile& Archive;
    std::string Folder;
    const TExtractOptions& Options;
    std::map<TFileId, std::string> WrittenFiles; // what this run wrote, by file identity
};

// Opens the folders the path's segments but its last name below the root, making those that are
// missing; none of them may be a link.
std::optional<std::string> OpenFolders(const std::string& root,
                                       const std::vector<std::string>& segments, TFolder& parent) {
    // The root is opened as given; only the segments below it are opened with O_NOFOLLOW, so a
    // link anywhere under the root makes openat fail and the entry is refused.
    parent = TFolder(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parent.Descriptor < 0)
        throw Exception("Cannot open folder " + root + ": " + std::strerror(errno));
    std::string walked;
    // i + 1 < size stops before the last segment, the file's own name; with one segment the loop
    // does nothing and parent stays the root.
    for (size_t i = 0; i + 1 < segments.size(); ++i) {
        const char* name = segments[i].c_str();
        walked += segments[i] + "/";
        // EEXIST is accepted because the folder may already exist; the openat that follows is what
        // checks that it is a folder and not a link.
        if (::mkdirat(parent.Descriptor, name, 0777) != 0 && errno != EEXIST)
            return "cannot make folder " + walked + ": " + std::strerror(errno);
        TFolder child(
            ::openat(parent.Descriptor, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (child.Descriptor < 0)
            return walked + " is not a folder (" + std::strerror(errno) + ")";
        parent = std::move(child);
    }
    return std::nullopt;
}

// When fstatat fails, the name is taken as free. The identity check comes first, so a file this
// run wrote is a clash even with Force. A link is reported as itself under AT_SYMLINK_NOFOLLOW, so
// it fails the regular-file test.
std::optional<std::string> TExtraction::CheckTarget(const TFolder& parent,
                                                    const std::string& file) {
    struct stat info {};
    if (::fstatat(parent.Descriptor, file.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    const auto written = WrittenFiles.find({info.st_dev, info.st_ino});
    if (written != WrittenFiles.end())
        return "the file system holds it as the same file as " + written->second;
    if (!S_ISREG(info.st_mode))
        return std::string("something other than a regular file is in its place");
    if (!Options.Force)
        return std::string("the file exists (--force replaces it)");
    return std::nullopt;
}

std::optional<std::string> TExtraction::Extract(int32_t index) {
    const std::string& name = Archive.Entries.Items(index).EntryName;
    if (std::optional<std::string> unsafe = UnsafeEntryName(name))
        return unsafe;
    const std::string path = EntryFilePath(name);
    const std::vector<std::string> segments = Segments(path);
    TFolder parent(-1);
    if (std::optional<std::string> error = OpenFolders(Folder, segments, parent))
        return error;
    if (std::optional<std::string> error = CheckTarget(parent, segments.back()))
        return error;
    try {
        // If opening, inflating or committing throws an Exception, its message becomes the refusal
        // reason, and Commit is skipped when an earlier step throws.
        TAtomicFile file(Folder + "/" + path);
        TAtomicFileStream stream(file);
        Archive.ExtractTo(index, stream);
        file.Commit();
    } catch (const Exception& error) {
        return error.Message;
    }
    // The new file's identity is read through the parent descriptor and kept under path. A later
    // entry differing only in letter case, on a file system that folds case, then meets the same
    // inode in CheckTarget. If this fstatat fails, nothing is recorded.
    struct stat info {};
    if (::fstatat(parent.Descriptor, segments.back().c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0)
        WrittenFiles.emplace(TFileId{info.st_dev, info.st_ino}, path);
    if (Options.Written)
        Options.Written(path);
    return std::nullopt;
}

} // namespace

// Same walk as extraction; the deepest folder's descriptor is closed when parent leaves scope.
std::optional<std::string> MakeFoldersBelow(const std::string& folder, const std::string& file) {
    TFolder parent(-1);
    return OpenFolders(folder, Segments(file), parent);
}

// The raw name is checked first (bytes, leading separator, drive letter). Then its segments are
// checked after '\' became '/', so "a\..\b" fails as a ".." segment and "a/" fails by its empty
// last segment.
std::optional<std::string> UnsafeEntryName(std::string_view name) {
    if (name.empty())
        return std::string("empty name");
    for (const char c : name) {
        // A zero byte is also a control byte, so it is tested first to give the more specific
        // reason.
        if (c == '\0')
            return std::string("zero byte in the name");
        if (IsControl(static_cast<unsigned char>(c)))
            return std::string("control byte in the name");
    }
    if (IsSeparator(name[0]))
        return std::string("absolute path");
    if (name.size() >= 2 && IsLetter(name[0]) && name[1] == ':')
        return std::string("drive letter");
    for (const std::string& segment : Segments(EntryFilePath(name))) {
        if (segment == "..")
            return std::string("\"..\" segment");
        if (segment.empty() || segment == ".")
            return std::string("empty or \".\" segment");
    }
    return std::nullopt;
}

std::string EntryFilePath(std::string_view name) {
    std::string path(name);
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

bool EntryNameMatches(std::string_view pattern, std::string_view name) {
    // The classic two-pointer match: on a mismatch, the last '*' takes one more byte. Linear in
    // practice, at worst pattern length times name length.
    size_t p = 0, n = 0;
    size_t star = std::string_view::npos, starName = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            starName = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || SameNameByte(pattern[p], name[n]))) {
            ++p;
            ++n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty rest, so "abc*" matches "abc".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

std::vector<int32_t> SelectEntries(TMPKFile& archive, const std::vector<std::string>& patterns,
                                   std::vector<std::string>& unmatched) {
    const int32_t count = archive.Entries.Count();
    // chosen starts all true only when there are no patterns; results are read back from chosen in
    // index order, so an entry picked by several patterns appears once.
    std::vector<bool> chosen(static_cast<size_t>(count), patterns.empty());
    for (const std::string& pattern : patterns) {
        bool found = false;
        // A pattern with no '*' or '?' names a single entry, by name or "#N", through
        // FindArchiveEntry; only a wildcard pattern scans every entry.
        if (pattern.find_first_of("*?") == std::string::npos || EntryNumber(pattern)) {
            const int32_t index = FindArchiveEntry(archive, pattern);
            found = index >= 0;
            if (found)
                chosen[static_cast<size_t>(index)] = true;
        } else {
            for (int32_t i = 0; i < count; ++i)
                if (EntryNameMatches(pattern, archive.Entries.Items(i).EntryName))
                    chosen[static_cast<size_t>(i)] = found = true;
        }
        if (!found)
            unmatched.push_back(pattern);
    }
    std::vector<int32_t> entries;
    for (int32_t i = 0; i < count; ++i)
        if (chosen[static_cast<size_t>(i)])
            entries.push_back(i);
    return entries;
}

int ExtractEntries(TMPKFile& archive, const std::vector<int32_t>& entries,
                   const std::string& folder, const TExtractOptions& options) {
    std::error_code error;
    // create_directories makes the root, following any links in its own path; the descriptor walk
    // applies only below it.
    std::filesystem::create_directories(folder, error);
    if (error)
        throw Exception("Cannot make folder " + folder + ": " + error.message());
    TExtraction extraction(archive, folder, options);
    int refused = 0;
    for (const int32_t index : entries) {
        // Each entry is tried even after earlier refusals; the return value counts them.
        if (const std::optional<std::string> reason = extraction.Extract(index)) {
            ++refused;
            if (options.Refused)
                options.Refused(archive.Entries.Items(index).EntryName, *reason);
        }
    }
    return refused;
}
