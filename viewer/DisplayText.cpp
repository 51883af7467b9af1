#include "DisplayText.h"

#include "AsciiText.h"

#include <QStringDecoder>

QString DisplayText(const std::string& bytes) {
    // Most lines are plain ASCII, which needs no decoder; a load logs tens of thousands.
    if (IsAscii(bytes))
        return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}
