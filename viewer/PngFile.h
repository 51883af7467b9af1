// A picture the viewer saves (a screenshot, "Save view as image"): encoded by Qt, written by the
// one file writer, so a failed save leaves the earlier file as it was.
#pragma once

#include <QImage>

#include <string>

// Raises Exception "Cannot write file <path>: <reason>" when the image is null or cannot be
// encoded, or the file cannot be written.
void WritePngFile(const QImage& image, const std::string& path);
