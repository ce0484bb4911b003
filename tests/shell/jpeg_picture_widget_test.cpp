// readJpegOfSize: the start window's own JPEG decoding gives the pixels Qt's
// image reader gives, and nothing for what it does not take (the window then
// reads the file the general way).
#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <string>

#include "shell/jpeg_picture.h"
#include "shell/qt_text.h"

namespace tavrune {
namespace {

// A picture with gradients and edges in every channel, so the decoders'
// upsampling and colour conversion both show.
QImage testPicture(QSize size) {
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const int band = (x / 37 + y / 23) % 3;
            picture.setPixelColor(x, y,
                                  QColor((x * 255) / size.width(), (y * 255) / size.height(),
                                         band == 0   ? 40
                                         : band == 1 ? 140
                                                     : 240));
        }
    }
    return picture;
}

class JpegPictureTest : public ::testing::Test {
  protected:
    std::filesystem::path file(const char* name) const {
        return std::filesystem::path(directory.path().toStdString()) / name;
    }
    void write(const char* name, const QByteArray& bytes) const {
        QFile out(toQt(file(name).string()));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(bytes), bytes.size());
    }
    QTemporaryDir directory;
};

TEST_F(JpegPictureTest, SamePixelsAsQtsReader) {
    const QSize size(600, 420);
    const std::filesystem::path jpeg = file("picture.jpg");
    ASSERT_TRUE(testPicture(size).save(toQt(jpeg.string()), "JPG", 90));

    const QImage ours = readJpegOfSize(jpeg, size);
    ASSERT_FALSE(ours.isNull());
    EXPECT_EQ(ours.format(), QImage::Format_RGB32);
    const QImage qts =
        QImageReader(toQt(jpeg.string())).read().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(qts.size(), size);
    EXPECT_TRUE(ours == qts);
}

TEST_F(JpegPictureTest, NothingForWhatItDoesNotTake) {
    const QSize size(60, 42);
    ASSERT_TRUE(testPicture(size).save(toQt(file("right.jpg").string()), "JPG"));
    ASSERT_TRUE(testPicture(size * 2).save(toQt(file("larger.jpg").string()), "JPG"));
    ASSERT_TRUE(testPicture(size).save(toQt(file("png.jpg").string()), "PNG"));
    write("empty.jpg", QByteArray());
    // The start-of-image marker, then no JPEG.
    write("damaged.jpg", QByteArray("\xFF\xD8\xFF\xE0") + " not a JPEG after its first marker");
    QFile right(toQt(file("right.jpg").string()));
    ASSERT_TRUE(right.open(QIODevice::ReadOnly));
    write("header_only.jpg", right.read(20));

    EXPECT_FALSE(readJpegOfSize(file("right.jpg"), size).isNull());
    for (const char* name :
         {"missing.jpg", "larger.jpg", "png.jpg", "empty.jpg", "damaged.jpg", "header_only.jpg"}) {
        EXPECT_TRUE(readJpegOfSize(file(name), size).isNull()) << name;
    }
    EXPECT_TRUE(readJpegOfSize(file("right.jpg"), QSize()).isNull());
}

}  // namespace
}  // namespace tavrune
