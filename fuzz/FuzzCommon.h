// What the fuzz targets share: the input as a stream, and the walks a viewer makes over a model
// after loading it (tree fill, switch rule, every accessor a paint calls).
#pragma once

#include "NIFFile.h"
#include "Stream.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// The bytes as a memory stream positioned at 0, like an extracted archive entry.
std::unique_ptr<TMemoryStream> InputStream(const uint8_t* data, size_t size);

// Loads the stream into model with the log sink set; false when the load raised one of the
// readers' own exceptions (any other exception is a finding and escapes).
bool LoadModel(TNIFFile& model, TStream& stream);

// Everything a viewer does with a model once it is read: Root, the switch rule, the tree items,
// FindChild, and the draw walk from the root and from the pre-selection, with every accessor a
// paint calls. Expected exceptions (the accessors' messages, the invalid-cast Root) end the step
// that raised them, as they end a paint; nothing else is caught.
void WalkModel(const TNIFFile& model);

// Every TNiTriShapeData of the model drawn as a paint draws it.
void DrawAllShapeData(const TNIFFile& model);

// Folds a value into a sink the optimiser cannot drop, so walks are not optimised away.
void Consume(uint64_t value);
void Consume(const void* address, size_t bytes);
