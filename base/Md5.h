// MD5 of bytes, as lower-case hex: the name the freedesktop thumbnail cache gives a file's
// entry. Not for anything that needs a secure hash.
#pragma once

#include <string>
#include <string_view>

std::string Md5Hex(std::string_view bytes);
