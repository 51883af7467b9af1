// One output file per model for many models at once (nif2gltf and nifthumb given folders): which
// models, where each one's output goes below the output folder, which are up to date, and the
// run through the check's worker processes with the check's lines, summary and exit status.
#pragma once

#include "ModelCheck.h"

#include <functional>
#include <string>
#include <vector>

struct TBatchModel {
    std::string Path;   // what the worker opens: a file, or "ARCHIVE/#N"
    std::string Name;   // what its line shows: a file, or "ARCHIVE/ENTRY"
    std::string Source; // the file its bytes come from (the archive for an entry)
    // The output's path below the output folder, without its extension, '/' between folders:
    // the model's path below the folder it was found in (a file given by itself: its name), its
    // extension dropped; an archive's entry 0 is the archive's own model, any other entry is
    // written below a folder named as the archive without its extension ("x.npk/inner/h.nif":
    // "x/inner/h"). Empty when Problem says why the model cannot have an output.
    std::string Output;
    std::string Problem; // an entry name that would leave the folder, an output another model has
};

// The models of the paths (files, folders searched as nifdump --check searches them, archives
// with their entry 0 and their ".nif" entries) in the check's order, each with its output. When
// two models come to the same output, the first keeps it and the later one gets a Problem.
std::vector<TBatchModel> ListBatchModels(const std::vector<std::string>& paths);

struct TBatchOptions {
    std::string OutputFolder; // made when missing
    std::string Extension;    // of every output, ".glb" for instance
    bool Force = false;       // false: an output newer than the model's file is left as it is
    int Workers = 1;
    // What a worker does for one model: writes the output file (through the atomic writer) and
    // says how the model's load went (Ok or Partial), or raises why the model failed.
    std::function<TModelCheck(const std::string& path, const std::string& output)> Make;
    // Set for outputs kept by file rather than below OutputFolder (the shared thumbnail cache,
    // whose entries picture files): only a file's own model (a plain file, an archive's entry 0)
    // takes part, Make gets that file (Source) as its output, and Current says whether the
    // file's output is up to date. OutputFolder is not used then.
    std::function<bool(const std::string& source)> Current;
};

// Writes one line per model to standard output in the order of the models, as nifdump --check
// does ("<name>: ok", "<name>: partial: ...", "<name>: failed: <message>"), or "<name>: skipped,
// up to date" for an output that is a regular file newer than its model's file (or as Current
// says), then the summary
// line. The folders of an output are made below the output folder, never through a link. Returns
// the check's exit status: 1 when any model failed, else 0.
int RunModelBatch(const std::vector<std::string>& paths, const TBatchOptions& options);
