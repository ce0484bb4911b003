#include "shell/shipped_background.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

// Made at build time: the paths of the two files and their digest.
#include "shell/shipped_background_files.h"

// The two files, placed in the program's read-only data by the assembler,
// each with its length. The digest in the comment makes the compiler's
// input differ whenever the files do.
asm("# installed background " TAVRUNE_SHIPPED_DIGEST
    "\n"
    ".pushsection .rodata.tavrune_shipped_background,\"a\",@progbits\n"
    ".balign 16\n"
    "tavrune_shipped_jpeg:\n"
    ".incbin \"" TAVRUNE_SHIPPED_JPEG
    "\"\n"
    "tavrune_shipped_jpeg_end:\n"
    ".balign 16\n"
    "tavrune_shipped_pixels:\n"
    ".incbin \"" TAVRUNE_SHIPPED_PIXELS
    "\"\n"
    "tavrune_shipped_pixels_end:\n"
    ".balign 8\n"
    "tavrune_shipped_jpeg_size:\n"
    ".quad tavrune_shipped_jpeg_end - tavrune_shipped_jpeg\n"
    "tavrune_shipped_pixels_size:\n"
    ".quad tavrune_shipped_pixels_end - tavrune_shipped_pixels\n"
    ".popsection\n");

extern "C" {
extern const unsigned char tavrune_shipped_jpeg[];
extern const unsigned char tavrune_shipped_pixels[];
extern const std::uint64_t tavrune_shipped_jpeg_size;
extern const std::uint64_t tavrune_shipped_pixels_size;
}

namespace tavrune {

namespace {

// Whether `file` holds exactly the installed picture's bytes.
bool isShippedPicture(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    // One byte more than the picture, so a longer file shows as longer.
    std::vector<char> bytes(tavrune_shipped_jpeg_size + 1);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<std::uint64_t>(in.gcount()) == tavrune_shipped_jpeg_size &&
           std::memcmp(bytes.data(), tavrune_shipped_jpeg, tavrune_shipped_jpeg_size) == 0;
}

std::uint32_t littleEndian32(const unsigned char* bytes) {
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

}  // namespace

QImage shippedBackground(const std::filesystem::path& file) {
    if (tavrune_shipped_pixels_size < 8 || !isShippedPicture(file)) return {};
    const std::uint32_t width = littleEndian32(tavrune_shipped_pixels);
    const std::uint32_t height = littleEndian32(tavrune_shipped_pixels + 4);
    if (width == 0 || height == 0 || width > 1u << 14 || height > 1u << 14 ||
        tavrune_shipped_pixels_size != 8 + std::uint64_t{width} * height * 4) {
        return {};
    }
    // Read-only data: the image and the pixmap made from it share it, and
    // anything that would change a pixel copies it first.
    return QImage(tavrune_shipped_pixels + 8, static_cast<int>(width), static_cast<int>(height),
                  static_cast<qsizetype>(width) * 4, QImage::Format_RGB32);
}

}  // namespace tavrune
