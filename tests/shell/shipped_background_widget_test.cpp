// shippedBackground: the pixels compiled into the program are the installed
// picture as Qt's image reader decodes it, and they are given for that very
// file only (any other is read the general way).
#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <filesystem>
#include <functional>
#include <string>

#include "shell/qt_text.h"
#include "shell/shipped_background.h"

namespace tavrune {
namespace {

namespace fs = std::filesystem;

const fs::path kInstalled = fs::path(TAVRUNE_APP_DIR) / "图片" / "背景.jpg";

QByteArray installedBytes() {
    QFile file(toQt(kInstalled.string()));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << kInstalled;
    return file.readAll();
}

TEST(ShippedBackgroundTest, TheInstalledPictureAsQtReadsIt) {
    const QImage shipped = shippedBackground(kInstalled);
    ASSERT_FALSE(shipped.isNull());
    EXPECT_EQ(shipped.format(), QImage::Format_RGB32);
    // The start window's size at 96 dpi, 9000 x 6300 twips.
    EXPECT_EQ(shipped.size(), QSize(600, 420));
    const QImage read =
        QImageReader(toQt(kInstalled.string())).read().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(shipped == read);
}

TEST(ShippedBackgroundTest, ChangingAPixelCopiesTheProgramsData) {
    QImage first = shippedBackground(kInstalled);
    ASSERT_FALSE(first.isNull());
    const QRgb original = first.pixel(10, 10);
    first.setPixel(10, 10, original ^ 0x00FFFFFFu);
    EXPECT_NE(first.pixel(10, 10), original);
    EXPECT_EQ(shippedBackground(kInstalled).pixel(10, 10), original);
}

// Files that are not byte for byte the installed picture.
struct OtherFileCase {
    const char* name;
    std::function<QByteArray(QByteArray)> change;  // from the installed bytes; null: no file
};

class OtherFileTest : public ::testing::TestWithParam<OtherFileCase> {};

TEST_P(OtherFileTest, GivesNothing) {
    const OtherFileCase& row = GetParam();
    QTemporaryDir folder;
    const fs::path file = fs::path(folder.path().toStdString()) / "背景.jpg";
    if (row.change) {
        QFile out(toQt(file.string()));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        const QByteArray bytes = row.change(installedBytes());
        ASSERT_EQ(out.write(bytes), bytes.size());
    }
    EXPECT_TRUE(shippedBackground(file).isNull());
}

INSTANTIATE_TEST_SUITE_P(
    ShippedBackground, OtherFileTest,
    ::testing::Values(OtherFileCase{"missing", nullptr},
                      OtherFileCase{"empty", [](QByteArray) { return QByteArray(); }},
                      OtherFileCase{"one_byte_changed",
                                    [](QByteArray b) {
                                        b[b.size() / 2] = static_cast<char>(b[b.size() / 2] ^ 1);
                                        return b;
                                    }},
                      OtherFileCase{"last_byte_missing", [](QByteArray b) { return b.chopped(1); }},
                      OtherFileCase{"one_byte_more", [](QByteArray b) { return b + '\0'; }},
                      OtherFileCase{"the_picture_twice", [](QByteArray b) { return b + b; }},
                      OtherFileCase{"another_picture_of_its_size",
                                    [](QByteArray) {
                                        QImage picture(600, 420, QImage::Format_RGB32);
                                        picture.fill(QColor(120, 170, 220));
                                        QByteArray bytes;
                                        QBuffer buffer(&bytes);
                                        buffer.open(QIODevice::WriteOnly);
                                        picture.save(&buffer, "JPG");
                                        return bytes;
                                    }}),
    [](const ::testing::TestParamInfo<OtherFileCase>& info) {
        return std::string(info.param.name);
    });

}  // namespace
}  // namespace tavrune
