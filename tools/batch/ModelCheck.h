// The check of a collection of models without a window: which files to check, what one model's
// load came to, and the lines that say so. The worker processes of nifdump --check run it.
#pragma once

#include "ModelList.h"

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

class TNIFFile;

enum class TCheckOutcome : uint8_t { Ok, Partial, Failed };

struct TModelCheck {
    TCheckOutcome Outcome = TCheckOutcome::Ok;
    int64_t Damaged = 0; // blocks
    int64_t Unknown = 0; // blocks of a type the reader does not know
    // Failed: why the load failed. Partial: where the file was cut short ("cut short in <type>
    // block at offset (<offset>)"), or "" when no block ran past its end.
    std::string Message;
    int64_t MissingTextures = -1; // image blocks whose texture no root holds; -1: not counted
    int64_t SkippedTriangles = 0; // of every mesh block, by TNiTriShapeData's one rule
};

// Loads the file as the viewer loads it (no template; the textures are not read) and says what
// came of it: an error, or a model without a root object, fails; unknown or damaged blocks, or a
// block that runs past the end of the file, or a mesh triangle that every program skips for an
// index past its vertices, make it partial.
TModelCheck CheckModelFile(const std::string& path);
// The same, and with userTextureRoots given, the image blocks whose texture the lookup finds in
// none of the model's texture roots (the user's last) are counted as MissingTextures.
TModelCheck CheckModelAndTextures(const std::string& path,
                                  const std::vector<std::string>* userTextureRoots);

// The message of a load's failure as the tools print it: zlib's own ("error") said alone would
// not say what failed, so an inflate error is "damaged compressed data (zlib: <message>)".
std::string FailureText(const std::exception& error);

// What a finished load came to: Ok, or Partial with its damaged and unknown blocks, where a
// block was cut short and the triangles skipped. For the tools that go on to write something from
// the model.
TModelCheck LoadedModelCheck(const TNIFFile& model);

// "<path>: ok", "<path>: partial: <n> damaged, <m> unknown blocks" (followed by "; cut short in
// <type> block at offset (<offset>)" when a block was cut short; that alone when no block was
// damaged or unknown), then "; " and SkippedTrianglesText when triangles were skipped (that alone
// when nothing else was wrong), or "<path>: failed: <message>"; when textures were counted and some
// are missing, ok and partial go on with ", <k> textures missing" ("1 texture missing"). Control
// bytes in the path, message or type are shown as \xNN so that one model stays one line.
std::string CheckLine(const std::string& path, const TModelCheck& check);

struct TCheckCounts {
    int64_t Ok = 0, Partial = 0, Failed = 0;
    int64_t Skipped = 0; // models whose output was up to date (a batch's, never the check's)
    void Add(const TModelCheck& check);
};

// "<total> models: <ok> ok, <partial> partial, <failed> failed", and ", <skipped> skipped" when
// any was.
std::string SummaryLine(const TCheckCounts& counts);
