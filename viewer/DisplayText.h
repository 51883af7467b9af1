// Text from the model files and from the system (paths, messages) for display in Qt controls.
#pragma once

#include <QString>

#include <string>

// The bytes as DisplayUtf8 reads them: each well-formed UTF-8 sequence as its character, every
// other byte as the Latin-1 character of its value.
QString DisplayText(const std::string& bytes);

// A path's bytes back from the text that shows them: kept, when text is what DisplayText shows
// for kept (so bytes that are not UTF-8 survive the round trip), else text in UTF-8 (typed).
std::string PathBytes(const QString& text, const std::string& kept);

// The bytes the system names a file by, for a name Qt hands over as text (a dialog, a drop).
std::string FileNameBytes(const QString& fileName);
