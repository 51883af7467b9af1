// Where the viewer finds its bundled data (the sample archives): next to the executable in the
// build tree, under the install prefix once installed.
#pragma once

#include <string>

// "<executableDir>/data" when that folder exists, else "<executableDir>/../share/nifview"
// (normalised, so an installed /usr/bin gives /usr/share/nifview).
std::string DataFolderFor(const std::string& executableDir);

// The path box's initial text and Button1's template: "<data folder>/samples/town%d.npk" for the
// running executable.
std::string BuiltInTemplate();
