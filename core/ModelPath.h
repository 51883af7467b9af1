// The load command's path logic: the "%d" template, the archive-or-file choice and the texture
// folder. The folder separator here is '/'.
#pragma once

#include "Stream.h"

#include <memory>
#include <optional>
#include <string>

// The text before the first "%d" (case-sensitive), the number as "%2.2d", then ".npk"; the rest
// of the text is dropped. A text without "%d" is returned unchanged.
std::string ResolveModelPath(const std::string& text, int number);

// Whether the load opens the path as an archive: IsArchiveName.
bool IsArchivePath(const std::string& path);

// An archive's entry inflated into memory (the archive is closed again before returning): the
// entry that an "ARCHIVE/ENTRY" path names (see ArchivePath.h), entry 0 of a path that names the
// archive itself. Else a read-only file stream. Raises the archive's or the file's errors; an
// entry that the archive lacks is EFOpenError of path, as a missing file. A file is an archive
// when its extension says so or, whatever its name, when it starts with "MPAK".
std::unique_ptr<TStream> OpenModelStream(const std::string& path);

// The text up to and including its last '/', or "" when it has none; for an archive's entry, the
// archive's folder. Taken from the path text itself, so a template's folder keeps its "%d".
std::string TextureFolder(const std::string& text);

// A model number as the command-line tools take it: one or two digits, 1 to 31; none otherwise.
std::optional<int> ParseModelNumber(const std::string& text);

// The number box's value: the number its text holds, or 1 when the text is not a number. The
// box's range is not applied here; the arrows and leaving the box enforce it.
int SpinValue(const std::string& text);
