// The start window's installed background, compiled into the program: the
// bytes of 图片/背景.jpg as the build draws it, and the pixels Qt's image
// reader decodes from them (tools/decode_picture.cpp, run at build time).
//
// Decoding the JPEG was most of what the start window added to the start of
// the program; with the pixels at hand it shows the picture at once. The
// picture folder still decides what is shown: a file that is not byte for
// byte the installed one is read the general way.
#pragma once

#include <QImage>
#include <filesystem>

namespace tavrune {

// The installed background's pixels (QImage::Format_RGB32, read-only data
// in the program itself) when `file` holds exactly the installed picture;
// a null image otherwise (no such file, another picture, a changed byte).
QImage shippedBackground(const std::filesystem::path& file);

}  // namespace tavrune
