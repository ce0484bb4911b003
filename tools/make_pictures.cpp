// Draws the installation pictures into the folder given as the one argument:
//
//   背景.jpg     the start window's background: a sky over a broad-crested weir,
//                water running over its crest and settling in a hydraulic jump
//                below it (no text; the window writes its heading over the sky)
//   charfx.ico   the calculator windows' icon: a trapezoidal channel section
//                holding water
//
// Everything is drawn here with QPainter; nothing is copied from elsewhere.
// Runs on the offscreen platform (no display is needed at build time).
#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QString>
#include <QtEndian>
#include <cstdio>
#include <vector>

namespace {

// The scene is laid out on a 1200 x 840 grid (the coordinates below) and
// written at the size the start window shows it, 600 x 420 at 96 dpi: the
// window then shows the picture as read, without scaling it, and decoding a
// quarter of the pixels is most of the window's start-up work saved. Denser
// screens scale it up smoothly.
constexpr int kWidth = 1200;
constexpr int kHeight = 840;
constexpr int kShownWidth = 600;
constexpr int kShownHeight = 420;

// Levels of the scene (y grows downwards).
constexpr double kUpstreamSurface = 504;
constexpr double kDownstreamSurface = 638;
constexpr double kUpstreamBed = 760;
constexpr double kDownstreamBed = 770;

void drawSky(QPainter& p) {
    QLinearGradient sky(0, 0, 0, kUpstreamSurface);
    sky.setColorAt(0.0, QColor(96, 150, 208));
    sky.setColorAt(0.55, QColor(170, 205, 235));
    sky.setColorAt(1.0, QColor(232, 242, 250));
    p.fillRect(QRectF(0, 0, kWidth, kUpstreamSurface + 2), sky);

    // A low sun in the upper right, away from the heading.
    QRadialGradient sun(QPointF(1080, 120), 150);
    sun.setColorAt(0.0, QColor(255, 252, 235, 255));
    sun.setColorAt(0.25, QColor(255, 246, 210, 200));
    sun.setColorAt(1.0, QColor(255, 246, 210, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(sun);
    p.drawEllipse(QPointF(1080, 120), 150, 150);

    // Soft clouds: overlapping translucent ellipses.
    struct Puff {
        double x, y, rx, ry;
    };
    const Puff clouds[] = {{150, 90, 90, 26},   {230, 80, 70, 32}, {300, 96, 80, 22},
                           {760, 60, 110, 24},  {850, 52, 70, 28}, {920, 66, 80, 20},
                           {520, 380, 120, 18}, {620, 372, 80, 20}};
    p.setBrush(QColor(255, 255, 255, 70));
    for (const Puff& c : clouds) p.drawEllipse(QPointF(c.x, c.y), c.rx, c.ry);
}

void drawHills(QPainter& p) {
    QPainterPath far;
    far.moveTo(0, 440);
    far.cubicTo(180, 380, 320, 430, 470, 410);
    far.cubicTo(640, 385, 760, 445, 920, 405);
    far.cubicTo(1040, 378, 1130, 420, kWidth, 400);
    far.lineTo(kWidth, kUpstreamSurface + 2);
    far.lineTo(0, kUpstreamSurface + 2);
    far.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(150, 182, 196));
    p.drawPath(far);

    QPainterPath near;
    near.moveTo(0, 480);
    near.cubicTo(140, 452, 260, 470, 400, 462);
    near.cubicTo(560, 452, 700, 488, 880, 470);
    near.cubicTo(1000, 458, 1100, 476, kWidth, 466);
    near.lineTo(kWidth, kUpstreamSurface + 2);
    near.lineTo(0, kUpstreamSurface + 2);
    near.closeSubpath();
    QLinearGradient green(0, 450, 0, kUpstreamSurface);
    green.setColorAt(0.0, QColor(104, 150, 118));
    green.setColorAt(1.0, QColor(128, 168, 132));
    p.setBrush(green);
    p.drawPath(near);
}

// The free surface from the reservoir over the crest, down the weir's face and
// through the jump to the tailwater.
QPainterPath freeSurface() {
    QPainterPath s;
    s.moveTo(0, kUpstreamSurface);
    s.lineTo(560, kUpstreamSurface);
    s.cubicTo(620, kUpstreamSurface, 650, 514, 700, 520);
    s.lineTo(790, 524);
    s.cubicTo(826, 528, 848, 600, 872, 736);
    s.cubicTo(900, 712, 926, 644, 984, kDownstreamSurface);
    s.lineTo(kWidth, kDownstreamSurface);
    return s;
}

QPainterPath weirBody() {
    QPainterPath w;
    w.moveTo(646, kHeight);
    w.lineTo(646, 560);
    w.quadTo(646, 540, 668, 540);
    w.lineTo(790, 540);
    w.cubicTo(812, 540, 830, 562, 842, 600);
    w.lineTo(878, kDownstreamBed);
    w.lineTo(962, kDownstreamBed);
    w.lineTo(962, kHeight);
    w.closeSubpath();
    return w;
}

// The land beyond the channel: grass falling gently towards the tailwater.
void drawLand(QPainter& p) {
    QPainterPath land;
    land.moveTo(0, kUpstreamSurface);
    land.lineTo(kWidth, kUpstreamSurface);
    land.lineTo(kWidth, kHeight);
    land.lineTo(0, kHeight);
    land.closeSubpath();
    QLinearGradient grass(0, kUpstreamSurface, 0, kDownstreamSurface);
    grass.setColorAt(0.0, QColor(128, 168, 132));
    grass.setColorAt(1.0, QColor(96, 140, 100));
    p.setPen(Qt::NoPen);
    p.setBrush(grass);
    p.drawPath(land);
    // A path along the far bank, below the weir.
    p.setPen(QPen(QColor(196, 184, 150), 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(962, 590), QPointF(kWidth, 574));
}

void drawWater(QPainter& p) {
    QPainterPath body = freeSurface();
    body.lineTo(kWidth, kHeight);
    body.lineTo(0, kHeight);
    body.closeSubpath();
    QLinearGradient depth(0, kUpstreamSurface, 0, kHeight);
    depth.setColorAt(0.0, QColor(200, 228, 242));
    depth.setColorAt(0.3, QColor(120, 178, 218));
    depth.setColorAt(1.0, QColor(40, 96, 160));
    p.setPen(Qt::NoPen);
    p.setBrush(depth);
    p.drawPath(body);

    // The banks below the bed, seen in section.
    QLinearGradient soil(0, kUpstreamBed, 0, kHeight);
    soil.setColorAt(0.0, QColor(150, 122, 88));
    soil.setColorAt(1.0, QColor(108, 86, 62));
    p.setBrush(soil);
    p.drawRect(QRectF(0, kUpstreamBed, 646, kHeight - kUpstreamBed));
    p.drawRect(QRectF(962, kDownstreamBed, kWidth - 962, kHeight - kDownstreamBed));

    // The weir in concrete.
    QLinearGradient concrete(646, 540, 962, kHeight);
    concrete.setColorAt(0.0, QColor(206, 204, 198));
    concrete.setColorAt(1.0, QColor(150, 148, 144));
    p.setBrush(concrete);
    p.setPen(QPen(QColor(120, 118, 112), 2));
    p.drawPath(weirBody());

    // The sheet of water over the crest and down the face.
    QPainterPath sheet;
    sheet.moveTo(646, 513);
    sheet.cubicTo(660, 516, 680, 518, 700, 520);
    sheet.lineTo(790, 524);
    sheet.cubicTo(826, 528, 848, 600, 872, 736);
    sheet.lineTo(878, kDownstreamBed);
    sheet.lineTo(842, 600);
    sheet.cubicTo(830, 562, 812, 540, 790, 540);
    sheet.lineTo(668, 540);
    sheet.quadTo(646, 540, 646, 560);
    sheet.closeSubpath();
    QLinearGradient fall(646, 510, 880, 770);
    fall.setColorAt(0.0, QColor(150, 200, 232, 230));
    fall.setColorAt(1.0, QColor(70, 140, 200, 230));
    p.setPen(Qt::NoPen);
    p.setBrush(fall);
    p.drawPath(sheet);

    // Streaks along the surface: the flow speeds up over the crest.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 150), 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(QPainterPath(freeSurface()));
    QPen streak(QColor(255, 255, 255, 110), 2, Qt::SolidLine, Qt::RoundCap);
    p.setPen(streak);
    for (int i = 0; i < 3; ++i) {
        const double d = 8 + 7 * i;
        QPainterPath line;
        line.moveTo(700, 520 + d * 0.6);
        line.lineTo(790, 524 + d * 0.6);
        line.cubicTo(818, 528 + d * 0.6, 836 + d * 0.3, 590, 856 + d * 0.2, 700);
        p.drawPath(line);
    }
    // Gentle ripples on the reservoir and the tailwater.
    p.setPen(QPen(QColor(255, 255, 255, 90), 2, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 7; ++i) {
        const double x = 40 + 80 * i;
        const double y = kUpstreamSurface + 22 + 26 * (i % 3);
        p.drawLine(QPointF(x, y), QPointF(x + 36, y));
    }
    for (int i = 0; i < 4; ++i) {
        const double x = 1010 + 46 * i;
        const double y = kDownstreamSurface + 18 + 22 * (i % 2);
        p.drawLine(QPointF(x, y), QPointF(x + 26, y));
    }

    // White water of the jump at the toe of the weir.
    struct Foam {
        double x, y, r;
    };
    const Foam foam[] = {{884, 724, 16}, {900, 700, 20},  {918, 676, 22}, {940, 656, 20},
                         {962, 644, 16}, {906, 730, 14},  {932, 700, 18}, {956, 676, 14},
                         {980, 652, 12}, {1000, 642, 10}, {950, 724, 12}, {975, 700, 10}};
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 120));
    for (const Foam& f : foam) p.drawEllipse(QPointF(f.x, f.y), f.r, f.r * 0.7);
}

QImage drawBackground() {
    QImage image(kShownWidth, kShownHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(double(kShownWidth) / kWidth, double(kShownHeight) / kHeight);
    drawSky(p);
    drawHills(p);
    drawLand(p);
    drawWater(p);
    p.end();
    return image;
}

// The icon: a trapezoidal channel section with water and its free surface, on
// a light rounded tile.
QImage drawIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);
    p.setPen(QPen(QColor(30, 70, 130), 1.2));
    p.setBrush(QColor(236, 244, 252));
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 5, 5);

    QPainterPath water;
    water.moveTo(6.5, 13);
    water.lineTo(25.5, 13);
    water.lineTo(20, 25);
    water.lineTo(12, 25);
    water.closeSubpath();
    QLinearGradient depth(0, 13, 0, 25);
    depth.setColorAt(0, QColor(90, 170, 235));
    depth.setColorAt(1, QColor(20, 90, 180));
    p.setPen(Qt::NoPen);
    p.setBrush(depth);
    p.drawPath(water);

    // The channel's banks and bed.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(110, 80, 50), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(
        QPolygonF{QPointF(3.5, 6.5), QPointF(12, 25.5), QPointF(20, 25.5), QPointF(28.5, 6.5)});
    // The free surface with its level mark.
    p.setPen(QPen(QColor(255, 255, 255), 1.3));
    p.drawLine(QPointF(7, 13), QPointF(25, 13));
    p.setPen(QPen(QColor(20, 60, 120), 1.2));
    p.setBrush(QColor(20, 60, 120));
    p.drawPolygon(QPolygonF{QPointF(16, 12.2), QPointF(13.8, 8.6), QPointF(18.2, 8.6)});
    p.end();
    return image;
}

// Writes an ICO file holding 32-bit pictures (a DIB with an alpha channel and
// an AND mask each), for systems whose Qt lacks the ico image plugin.
bool writeIcoFile(const QString& path, const std::vector<QImage>& pictures) {
    QByteArray data;
    auto put16 = [&data](quint16 v) {
        const quint16 le = qToLittleEndian(v);
        data.append(reinterpret_cast<const char*>(&le), 2);
    };
    auto put32 = [&data](quint32 v) {
        const quint32 le = qToLittleEndian(v);
        data.append(reinterpret_cast<const char*>(&le), 4);
    };
    std::vector<QByteArray> bodies;
    for (const QImage& source : pictures) {
        const QImage img = source.convertToFormat(QImage::Format_ARGB32);
        const int w = img.width();
        const int h = img.height();
        const int maskStride = ((w + 31) / 32) * 4;
        QByteArray body;
        auto b16 = [&body](quint16 v) {
            const quint16 le = qToLittleEndian(v);
            body.append(reinterpret_cast<const char*>(&le), 2);
        };
        auto b32 = [&body](quint32 v) {
            const quint32 le = qToLittleEndian(v);
            body.append(reinterpret_cast<const char*>(&le), 4);
        };
        b32(40);              // BITMAPINFOHEADER size
        b32(quint32(w));      // width
        b32(quint32(2 * h));  // height of picture and mask together
        b16(1);               // planes
        b16(32);              // bits per pixel
        b32(0);               // no compression
        b32(quint32(w * h * 4 + maskStride * h));
        b32(0);
        b32(0);
        b32(0);
        b32(0);
        for (int y = h - 1; y >= 0; --y) {  // rows bottom-up, BGRA
            const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            for (int x = 0; x < w; ++x) {
                const QRgb c = row[x];
                const char bgra[4] = {char(qBlue(c)), char(qGreen(c)), char(qRed(c)),
                                      char(qAlpha(c))};
                body.append(bgra, 4);
            }
        }
        for (int y = h - 1; y >= 0; --y) {  // AND mask: 1 where transparent
            QByteArray maskRow(maskStride, '\0');
            const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            for (int x = 0; x < w; ++x) {
                if (qAlpha(row[x]) == 0) maskRow[x / 8] = char(maskRow[x / 8] | (0x80 >> (x % 8)));
            }
            body.append(maskRow);
        }
        bodies.push_back(body);
    }
    put16(0);  // reserved
    put16(1);  // type: icon
    put16(quint16(bodies.size()));
    quint32 offset = 6 + 16 * quint32(bodies.size());
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        const int w = pictures[i].width();
        const int h = pictures[i].height();
        data.append(char(w >= 256 ? 0 : w));
        data.append(char(h >= 256 ? 0 : h));
        data.append(char(0));  // no palette
        data.append(char(0));
        put16(1);   // planes
        put16(32);  // bits per pixel
        put32(quint32(bodies[i].size()));
        put32(offset);
        offset += quint32(bodies[i].size());
    }
    for (const QByteArray& body : bodies) data.append(body);

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return file.write(data) == data.size() && file.flush();
}

bool writeIcon(const QString& path) {
    if (QImageWriter::supportedImageFormats().contains("ico")) {
        QImageWriter writer(path, "ico");
        if (writer.write(drawIcon(32))) return true;
    }
    return writeIcoFile(path, {drawIcon(16), drawIcon(32), drawIcon(48)});
}

// The launcher icon in the freedesktop hicolor sizes: SIZE/apps/tavrune.png
// under `folder` for every size, drawn afresh at each size.
bool writeLauncherIcons(const QString& folder) {
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString sizeFolder = QStringLiteral("%1/%2x%2/apps").arg(folder).arg(size);
        if (!QDir().mkpath(sizeFolder)) return false;
        if (!drawIcon(size).save(sizeFolder + QStringLiteral("/tavrune.png"), "PNG")) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: make_pictures FOLDER [HICOLOR-FOLDER]\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);

    QImageWriter jpeg(folder + QStringLiteral("/背景.jpg"), "jpg");
    jpeg.setQuality(90);
    jpeg.setOptimizedWrite(
        true);  // smaller Huffman tables: a smaller file, decoded a little faster
    if (!jpeg.write(drawBackground())) {
        std::fprintf(stderr, "make_pictures: cannot write the background picture: %s\n",
                     qPrintable(jpeg.errorString()));
        return 1;
    }
    if (!writeIcon(folder + QStringLiteral("/charfx.ico"))) {
        std::fprintf(stderr, "make_pictures: cannot write the icon\n");
        return 1;
    }
    if (argc == 3 && !writeLauncherIcons(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "make_pictures: cannot write the launcher icons\n");
        return 1;
    }
    return 0;
}
