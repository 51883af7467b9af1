/*
 * Checks the target, encodes the image into an in-memory PNG and hands the whole byte string to
 * WriteFileAtomically, so a null or unencodable image throws before that writer is ever called.
 */
#include "PngFile.h"

#include "AtomicFile.h"
#include "Exceptions.h"

#include <QBuffer>
#include <QByteArray>

#include <string_view>

void WritePngFile(const QImage& image, const std::string& path) {
    CheckWritableTarget(path);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        throw Exception("Cannot write file " + path + ": the image could not be encoded");
    WriteFileAtomically(path,
                        std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}
