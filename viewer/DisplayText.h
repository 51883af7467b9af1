// Text from the model files and from the system (paths, messages) for display in Qt controls.
#pragma once

#include <QString>

#include <string>

// Names stored in model files are 8-bit text of no stated encoding, while paths and messages
// of this system are UTF-8: bytes that form valid UTF-8 are read as UTF-8, anything else as
// Latin-1, so that every byte shows as one character and none is lost to a replacement mark.
QString DisplayText(const std::string& bytes);
