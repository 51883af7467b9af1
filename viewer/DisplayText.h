// Text from the model files and from the system (paths, messages) for display in Qt controls.
#pragma once

#include <QString>

#include <string>

// The bytes as DisplayUtf8 reads them: each well-formed UTF-8 sequence as its character, every
// other byte as the Latin-1 character of its value.
QString DisplayText(const std::string& bytes);
