// PNG images without a GUI library: 8-bit RGBA, one zlib stream, no filters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// rgba: width x height pixels of four bytes, the top row first. Raises Exception when zlib fails.
std::string EncodePng(const std::vector<uint8_t>& rgba, int width, int height);
