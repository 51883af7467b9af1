// The load command's path: the "%d" template, the archive-or-file choice, the entry an archive
// path names and the texture folder, all worked out once from the user's text. The folder
// separator here is '/'.
#pragma once

#include "ArchivePath.h"
#include "Stream.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// The numbers a template takes: the number box's range and the tools' --number.
inline constexpr int MinModelNumber = 1;
inline constexpr int MaxModelNumber = 31;

// The text before the first "%d" (case-sensitive), the number as "%2.2d", then ".npk"; the rest
// of the text is dropped. A text without "%d" is returned unchanged.
std::string ResolveModelPath(const std::string& text, int number);

// Whether file is opened as an archive: its name says so (IsArchiveName) or, whatever its name,
// it starts with "MPAK". A file that cannot be read is not one.
bool IsArchiveFile(const std::string& file);

// One model as the user named it. Made once from the text; every later question (what to open,
// what the caption shows, where textures are) is answered from what was found then.
class TModelPath {
  public:
    TModelPath() = default;
    // text as typed: a "%d" template takes number.
    static TModelPath FromText(const std::string& text, int number);
    // A path opened as named, "%d" and all (a recent path, a file given to a tool).
    static TModelPath Named(const std::string& path);
    // A file a listing of folder found (folder: "" or ending with '/'): a real folder holds no
    // archive above it, so there is nothing to split.
    static TModelPath InFolder(const std::string& folder, const std::string& name);
    // Entry index of archive (a file known to be one, by its name or its first bytes): named by
    // entryName when byName (the caller knows the name leads back to this entry), else by number
    // ("ARCHIVE/#N").
    static TModelPath ArchiveEntry(const std::string& archive, int32_t index,
                                   const std::string& entryName, bool byName = false);

    const std::string& Text() const { return FText; } // as typed
    const std::string& Path() const { return FPath; } // what is opened: the template resolved
    // The file the model's bytes come from: the archive for an entry, else Path.
    const std::string& File() const { return FFile; }
    // As written after the archive's '/' ("#N" or a name); "" when the path names no entry.
    const std::string& Entry() const { return FEntry; }
    bool InArchive() const { return FInArchive; }
    // The model comes from an archive: an entry of one, or an archive file itself (entry 0),
    // by IsArchiveFile; asked of the file once, when first wanted.
    bool IsArchive() const;
    // The entry's number when the value was made from the archive's directory; else none.
    std::optional<int32_t> EntryIndex() const { return FEntryIndex; }
    bool Empty() const { return FPath.empty(); }
    // The caption's name: the file name, or the archive's file name, '/', and the entry as
    // written.
    std::string DisplayName() const;
    // The typed text's folder up to and including its last '/' ("" when none); for an archive's
    // entry, the archive's folder. A template's folder keeps its "%d".
    const std::string& TextureFolder() const { return FTextureFolder; }

    bool operator==(const TModelPath& other) const { return FPath == other.FPath; }

  private:
    void Split(const std::optional<TArchiveEntryPath>& split);

    std::string FText, FPath, FFile, FEntry, FTextureFolder;
    bool FInArchive = false;
    std::optional<int32_t> FEntryIndex;
    mutable std::optional<bool> FArchive;
};

// How many times a path was taken apart at its archive (one walk of stat calls each) since the
// program started; lets a test see that one load takes its path apart once.
uint64_t ModelPathSplits();

// An archive's entry inflated into memory (the archive is closed again before returning): the
// entry the path names, or entry 0 of an archive itself. Else a read-only file stream. Raises the
// archive's or the file's errors; an entry that the archive lacks is EFOpenError of the path, as
// a missing file.
std::unique_ptr<TStream> OpenModelStream(const TModelPath& path);

// A model number as the command-line tools take it: one or two digits, in the model number
// range; none otherwise.
std::optional<int> ParseModelNumber(const std::string& text);

// The number box's value: the number its text holds, or 1 when the text is not a number. The
// box's range is not applied here; the arrows and leaving the box enforce it.
int SpinValue(const std::string& text);
