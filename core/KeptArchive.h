// The archive last opened on this thread, kept open with its directory read: a batch goes through
// an archive's models one after another, and each model's load, texture lookup and export open
// the same archive again. Reading a directory of 16,000 records for each of them made the batch
// quadratic in the records.
#pragma once

#include "MPKFile.h"

#include <memory>
#include <string>

// The archive at path with its directory read: the one kept when it is the same file (device,
// inode, size and modification time) as when it was read, else opened anew and kept instead.
// Raises the archive's errors. One thread's archive is never handed to another.
std::shared_ptr<TMPKFile> OpenKeptArchive(const std::string& path);
