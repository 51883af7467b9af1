#include "DisplayText.h"

#include "AsciiText.h"
#include "Utf8Text.h"

#include <QFile>

QString DisplayText(const std::string& bytes) {
    // Most lines are plain ASCII, which needs no decoding; a load logs tens of thousands.
    if (IsAscii(bytes))
        return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    const std::string text = DisplayUtf8(bytes);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string PathBytes(const QString& text, const std::string& kept) {
    if (!kept.empty() && DisplayText(kept) == text)
        return kept;
    return text.toUtf8().toStdString();
}

std::string FileNameBytes(const QString& fileName) {
    return QFile::encodeName(fileName).toStdString();
}
