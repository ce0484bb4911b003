// A JPEG picture of a known size, decoded by libjpeg straight into a QImage.
//
// The start window shows its installed background as it is: decoding it here
// spares the start of the program Qt's image plugins (a search of the plugin
// folder, a library loaded) and the conversion of the decoded rows.
#pragma once

#include <QImage>
#include <QSize>
#include <filesystem>

namespace tavrune {

// The picture in `file` when it is a JPEG of exactly `size` pixels, as
// QImage::Format_RGB32; a null image for anything else (no such file, another
// size or format, a broken file), which the caller then reads the general way.
QImage readJpegOfSize(const std::filesystem::path& file, QSize size);

}  // namespace tavrune
