// Paths and file names taken apart the one way every program here does it. The separator is '/'
// alone: on this system a backslash is an ordinary character of a name. An extension belongs to
// the last component: a dot in a folder's name starts none, and a name that is all extension
// (".npk") has one.
#pragma once

#include <string>
#include <string_view>

// The text up to and including the last '/', or "" when there is none.
std::string FolderPart(std::string_view path);

// The text after the last '/' (all of it when there is none).
std::string FileNamePart(std::string_view path);

// From the last component's last '.' to the end (".npk" for "a.b/town.npk"), or "" when the
// last component has no dot.
std::string ExtensionOf(std::string_view path);

// The last component without its extension.
std::string StemOf(std::string_view path);

// The extension equals the one given in any ASCII letter case (the one given starts with '.').
bool HasExtension(std::string_view path, std::string_view extension);

// The path with its extension replaced by the one given, or with that one appended when the last
// component has none.
std::string WithExtension(std::string_view path, std::string_view extension);

// The name of an MPAK archive: the extension ".npk" or ".mpk" in any letter case.
bool IsArchiveName(std::string_view path);
