// Which models a collection holds: the model files of folders, and the models of an archive
// (its entry 0 and its ".nif" entries). The check, the batch tools and the viewer's stepping
// go through the same list.
#pragma once

#include "ModelPath.h"

#include <string>
#include <vector>

// The files to check for the paths given: a file as it is named (whatever its extension); a
// folder walked recursively for ".nif", ".npk" and ".mpk" files (in any letter case), in byte
// order of their paths. A path that names nothing stays in the list, so its check reports it.
// Folders that cannot be read are skipped.
std::vector<std::string> CollectModelFiles(const std::vector<std::string>& paths);

// What a check goes through: the path each model is opened by and the name it is reported as.
struct TCheckList {
    std::vector<std::string> Paths; // a file, or "ARCHIVE/#N"
    std::vector<std::string> Names; // a file, or "ARCHIVE/ENTRY"
};

// The models of the files: a file itself, but for an archive its entry 0 and every other entry
// whose name ends in ".nif" (in any case), opened by number (two entries may have names alike
// but for letter case) and named by name. An archive whose directory cannot be read, or that
// holds no entry, stays as it is, so its check reports it.
TCheckList ListModels(const std::vector<std::string>& files);

// The models of an archive as ListModels finds them, each shown by its name and opened by that
// name where it leads back to the entry (else by number); none when the directory cannot be read
// or is empty.
std::vector<TModelPath> ArchiveModels(const std::string& archive);
