// What the fuzz targets share: the input as a stream, the load command as the programs run it,
// and the paint's walk over the model without GL.
#pragma once

#include "LoadPipeline.h"
#include "NIFFile.h"
#include "Stream.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The bytes as a memory stream positioned at 0, like an extracted archive entry.
std::unique_ptr<TMemoryStream> InputStream(const uint8_t* data, size_t size);

// The load command of the viewer and nifdump on text, with open in place of the file system's
// open when given; false when it ended with one of the readers' own exceptions (any other
// exception is a finding and escapes). model holds what was read either way.
bool LoadModel(const std::string& text, std::unique_ptr<TNIFFile>& model, TLoadResult& result,
               const TLoadHooks::TOpen& open);

// What a viewer does with a model once the load is over: Root, the switch names, and a paint of
// the root and of the pre-selected item (with its tree ancestors), through the renderer's walk
// with every accessor a paint calls. Expected exceptions end the paint that raised them.
void WalkModel(const TNIFFile& model, const TLoadResult& result);

// Every TNiTriShapeData of the model drawn as a paint draws it.
void DrawAllShapeData(const TNIFFile& model);

// What the inspector shows of every object: its fields, each link's block and each image ID's
// image block. Safe on a model whose load ended in an error (its links unresolved).
void InspectAllObjects(const TNIFFile& model);

// What nifdump --json writes after a load that ended well: the texture report and the document.
void WriteJson(const TNIFFile& model, const TLoadResult& result);

// A 4 x 4 DXT1 texture file's bytes.
std::string SolidDds();
// Writes the bytes or ends the fuzzer: a fuzzer that cannot write its files tests nothing.
void WriteFileOrAbort(const std::string& path, const void* data, size_t size);
// A folder made once per run (memory-backed where it can be) holding tex.dds, with a '/' at the
// end: models naming tex.dds find their texture in it.
const std::string& TextureFolder();

// Folds a value into a sink the optimiser cannot drop, so walks are not optimised away.
void Consume(uint64_t value);
void Consume(const void* address, size_t bytes);
