// What a path names in the file system, asked the one way every program here asks it: through
// stat, following links.
#pragma once

#include <string>

// An existing regular file (or a link to one).
bool IsRegularFile(const std::string& path);
