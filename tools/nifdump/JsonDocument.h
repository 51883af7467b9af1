// nifdump's JSON document: every block in file order with its fields and links, the scene tree
// with its pre-selected item, and the texture lookup's results.
#pragma once

#include "LoadPipeline.h"
#include "NIFFile.h"
#include "TextureReport.h"

#include <functional>
#include <string>
#include <vector>

// Writes the document of a finished load through write, in pieces: the document is ASCII, with
// one line per block and per tree item, so that a big model is never held as one JSON value.
void WriteJsonDocument(const TNIFFile& model, const TLoadResult& load,
                       const std::vector<TTextureResult>& textures,
                       const std::function<void(const std::string& piece)>& write);
