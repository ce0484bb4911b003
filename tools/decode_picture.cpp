// Decodes the installed background the way the start window's general path
// reads a picture (Qt's image reader, RGB32), for the program to compile in
// (shell/shipped_background.h):
//
//   decode_picture PICTURE PIXELS HEADER
//
// PIXELS holds the width and the height (32-bit, little-endian), then the
// rows top to bottom, four bytes a pixel in QImage's RGB32 layout (blue
// first, the fourth byte 0xFF). HEADER names PICTURE and PIXELS for the
// assembler and gives a digest of both, so that a compiler cache never
// reuses an object made from other pictures.
#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>
#include <QtEndian>
#include <cstdio>

namespace {

// Writes `bytes` to `path` whole or not at all.
bool save(const QString& path, const QByteArray& bytes) {
    QSaveFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit();
}

// `path` as a C string literal.
QByteArray quoted(const QString& path) {
    QByteArray text = path.toUtf8();
    text.replace('\\', "\\\\").replace('"', "\\\"");
    return '"' + text + '"';
}

}  // namespace

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: decode_picture PICTURE PIXELS HEADER\n");
        return 2;
    }
    const QString picturePath = QString::fromLocal8Bit(argv[1]);
    const QString pixelsPath = QString::fromLocal8Bit(argv[2]);

    QFile pictureFile(picturePath);
    if (!pictureFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "decode_picture: cannot open %s\n", argv[1]);
        return 1;
    }
    const QByteArray picture = pictureFile.readAll();
    QImageReader reader(picturePath);
    const QImage image = reader.read().convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) {
        std::fprintf(stderr, "decode_picture: cannot read %s: %s\n", argv[1],
                     qPrintable(reader.errorString()));
        return 1;
    }

    QByteArray pixels(8, '\0');
    qToLittleEndian<quint32>(static_cast<quint32>(image.width()), pixels.data());
    qToLittleEndian<quint32>(static_cast<quint32>(image.height()), pixels.data() + 4);
    const qsizetype rowBytes = qsizetype{image.width()} * 4;
    for (int y = 0; y < image.height(); ++y) {
        pixels.append(reinterpret_cast<const char*>(image.constScanLine(y)), rowBytes);
    }

    QCryptographicHash digest(QCryptographicHash::Sha256);
    digest.addData(picture);
    digest.addData(pixels);
    const QByteArray header =
        "// Made by tools/decode_picture: the installed background, compiled in by\n"
        "// shell/shipped_background.cpp.\n"
        "#define TAVRUNE_SHIPPED_JPEG " +
        quoted(picturePath) +
        "\n"
        "#define TAVRUNE_SHIPPED_PIXELS " +
        quoted(pixelsPath) +
        "\n"
        "#define TAVRUNE_SHIPPED_DIGEST \"" +
        digest.result().toHex() + "\"\n";

    if (!save(pixelsPath, pixels) || !save(QString::fromLocal8Bit(argv[3]), header)) {
        std::fprintf(stderr, "decode_picture: cannot write %s or %s\n", argv[2], argv[3]);
        return 1;
    }
    return 0;
}
