// Well-formed UTF-8, as the Unicode standard defines it: no overlong forms, no surrogates and
// no code points past U+10FFFF. Names in model files are bytes of no stated encoding; the
// exports keep what is well-formed and say how they treat the rest.
#pragma once

#include <cstddef>
#include <string_view>

// The length of the well-formed sequence that starts at text[at] (at < text.size()), or 0 when
// none does.
size_t Utf8SequenceAt(std::string_view text, size_t at);

// Every byte belongs to a well-formed sequence.
bool IsUtf8(std::string_view bytes);
