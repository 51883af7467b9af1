// Well-formed UTF-8, as the Unicode standard defines it: no overlong forms, no surrogates and
// no code points past U+10FFFF. Names in model files are bytes of no stated encoding, while the
// paths and messages of this system are UTF-8; the window, the JSON document and the glTF asset
// all show such bytes as text by the one rule below.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The length of the well-formed sequence that starts at text[at] (at < text.size()), or 0 when
// none does.
size_t Utf8SequenceAt(std::string_view text, size_t at);

// Every byte belongs to a well-formed sequence.
bool IsUtf8(std::string_view bytes);

// The bytes as UTF-8 text, sequence by sequence: each well-formed sequence is kept as it is and
// every other byte is taken as the Latin-1 character of its value, so that every byte shows as
// one character and none is lost to a replacement mark. Zero bytes are kept.
std::string DisplayUtf8(std::string_view bytes);
