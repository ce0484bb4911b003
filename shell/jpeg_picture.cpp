#include "shell/jpeg_picture.h"

#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <memory>

namespace tavrune {

namespace {

// libjpeg reports an error by calling error_exit, which must not return:
// it jumps back to decode() below, which then gives up on the file.
struct ErrorJump {
    jpeg_error_mgr manager;
    std::jmp_buf back;
};

[[noreturn]] void jumpBack(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorJump*>(info->err)->back, 1);
}

void stayQuiet(j_common_ptr) {}  // warnings of a damaged file: it may still decode

// Decodes `in` into `image` (already made, Format_RGB32, of the expected
// size). Only plain C objects live across setjmp, as longjmp requires.
bool decode(std::FILE* in, QImage& image) {
    jpeg_decompress_struct info;
    ErrorJump error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jumpBack;
    error.manager.output_message = stayQuiet;
    if (setjmp(error.back) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, in);
    jpeg_read_header(&info, TRUE);
    if (info.image_width != static_cast<JDIMENSION>(image.width()) ||
        info.image_height != static_cast<JDIMENSION>(image.height())) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Four bytes a pixel, blue first and the fourth 0xFF: QImage's RGB32.
    info.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = image.scanLine(static_cast<int>(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

}  // namespace

QImage readJpegOfSize(const std::filesystem::path& file, QSize size) {
    if (size.isEmpty()) return {};
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(file.c_str(), "rb"),
                                                             &std::fclose);
    if (!in) return {};
    // A JPEG starts with the start-of-image marker; anything else is left to
    // the general reader without a word from libjpeg.
    unsigned char marker[2] = {};
    if (std::fread(marker, 1, 2, in.get()) != 2 || marker[0] != 0xFF || marker[1] != 0xD8) {
        return {};
    }
    std::rewind(in.get());
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull() || !decode(in.get(), image)) return {};
    return image;
}

}  // namespace tavrune
