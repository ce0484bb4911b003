#include "shell/start_window.h"

#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <filesystem>
#include <system_error>
#include <utility>

#include "shell/navigator.h"
#include "shell/qt_text.h"
#include "shell/shipped_background.h"

namespace tavrune {

namespace {

// Layout units of the window design: 1440 twips to the inch.
constexpr int kTwipsPerInch = 1440;

// Window and button sizes of the design, in twips.
constexpr int kWindowWidth = 9000;
constexpr int kWindowHeight = 6300;
constexpr int kButtonHeight = 600;

const QColor kTitleRed(255, 2, 0);

// The window's own 32 x 32 icon: water flowing over a weir crest in a round
// frame. It belongs to the window's design, so it is drawn here rather than
// read from a file.
QIcon designIcon() {
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(20, 60, 120), 1.5));
    painter.setBrush(QColor(225, 240, 255));
    painter.drawEllipse(QRectF(1.5, 1.5, 29, 29));

    QPainterPath water;
    water.moveTo(4, 15);
    water.cubicTo(11, 11, 17, 19, 28, 14);
    water.lineTo(28, 26);
    water.cubicTo(20, 30, 12, 30, 4, 24);
    water.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(30, 110, 200));
    painter.drawPath(water);

    painter.setBrush(QColor(120, 120, 128));
    painter.drawRect(QRectF(12, 18, 8, 11));  // the weir body
    painter.end();
    return QIcon(picture);
}

}  // namespace

StartWindow::StartWindow(Navigator& navigator, QWidget* parent)
    : QWidget(parent), navigator_(navigator) {
    setObjectName(QStringLiteral("开始"));
    setAttribute(Qt::WA_DeleteOnClose);
    makeFixedWindow(this);
    setWindowIcon(designIcon());

    // Twips to pixels at the screen's logical resolution (15 twips a pixel at 96 dpi).
    const auto x = [this](int twips) { return twips * logicalDpiX() / kTwipsPerInch; };
    const auto y = [this](int twips) { return twips * logicalDpiY() / kTwipsPerInch; };
    const QSize windowSize(x(kWindowWidth), y(kWindowHeight));

    // The keyboard order is the creation order: Cmdcontinue, cmdend, then the labels.
    continue_ = new QPushButton(QStringLiteral("继续"), this);
    continue_->setObjectName(QStringLiteral("Cmdcontinue"));
    auto* end = new QPushButton(QStringLiteral("结束"), this);
    end->setObjectName(QStringLiteral("cmdend"));
    auto* heading = new QLabel(QStringLiteral("Tavrune"), this);
    heading->setObjectName(QStringLiteral("Lblheading"));
    auto* author = new QLabel(this);
    author->setObjectName(QStringLiteral("lblauthor"));

    // The two buttons side by side along the bottom edge; Enter presses the
    // focused one.
    const int buttonHeight = y(kButtonHeight);
    const int half = windowSize.width() / 2;
    continue_->setGeometry(0, windowSize.height() - buttonHeight, half, buttonHeight);
    end->setGeometry(half, windowSize.height() - buttonHeight, windowSize.width() - half,
                     buttonHeight);
    for (QPushButton* button : {continue_, end}) {
        button->setFont(uiFont(QStringLiteral("华文中宋"), 14.25));
        button->setAutoDefault(true);
    }

    // Set-up, in order.
    // 1. Caption and window state.
    setWindowTitle(QStringLiteral("Tavrune"));
    setWindowState(Qt::WindowNoState);
    setFixedSize(windowSize);

    // 2. The picture folder becomes the current folder. When it is missing the
    //    current folder stays as it was.
    std::error_code unchanged;
    std::filesystem::current_path(navigator_.folders().picture(), unchanged);

    // 3. The background picture, scaled to fill the window. A missing or
    //    unreadable picture leaves the window without one. The installed
    //    picture, drawn at the window's size at 96 dpi, is compiled into the
    //    program already decoded (shipped_background.h), so nothing is
    //    decoded at start. Any other picture goes through Qt's image reader:
    //    decoded straight at the size it fills (a JPEG decoder scales while
    //    decoding, a fraction of the cost of decoding it whole and scaling
    //    the full picture afterwards), then scaled smoothly for what the
    //    decoder leaves over and cut to the window around its middle.
    const std::filesystem::path pictureFile = navigator_.folders().picture() / "背景.jpg";
    QImage picture = shippedBackground(pictureFile);
    if (picture.isNull()) {
        QImageReader reader(toQt(pictureFile.string()));
        const QSize pictureSize = reader.size();
        if (pictureSize.isValid() && !pictureSize.isEmpty() && pictureSize != windowSize) {
            reader.setScaledSize(pictureSize.scaled(windowSize, Qt::KeepAspectRatioByExpanding));
            reader.setQuality(100);  // smooth scaling for what the decoder leaves over
        }
        picture = reader.read();
    }
    if (!picture.isNull()) {
        if (picture.size() != windowSize) {
            picture = picture.scaled(windowSize, Qt::KeepAspectRatioByExpanding,
                                     Qt::SmoothTransformation);
            if (picture.size() != windowSize) {
                picture = picture.copy(QRect(QPoint((picture.width() - windowSize.width()) / 2,
                                                    (picture.height() - windowSize.height()) / 2),
                                             windowSize));
            }
        }
        QPalette background = palette();
        background.setBrush(QPalette::Window, QBrush(QPixmap::fromImage(std::move(picture))));
        setPalette(background);
        setAutoFillBackground(true);
    }

    // 4. The heading.
    heading->setGeometry(x(2000), y(1100), x(5900), y(1500));
    heading->setFont(uiFont(QStringLiteral("华文行楷"), 72));
    heading->setText(QStringLiteral("Tavrune"));
    heading->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // 5. The greeting, sized to its text.
    author->move(x(2500), y(4000));
    author->setFont(uiFont(QStringLiteral("隶书"), 20));
    author->setText(QStringLiteral("欢迎使用！"));
    author->adjustSize();

    for (QLabel* label : {heading, author}) {
        QPalette text = label->palette();
        text.setColor(QPalette::WindowText, kTitleRed);
        label->setPalette(text);
        label->setAutoFillBackground(false);  // transparent over the picture
    }

    // 6. The buttons' own mouse pointer: no pointer picture is defined for
    //    them, so it is the ordinary arrow.
    for (QPushButton* button : {continue_, end}) button->setCursor(Qt::ArrowCursor);

    connect(continue_, &QPushButton::clicked, this, [this] {
        navigator_.openMenu(false);
        close();
    });
    connect(end, &QPushButton::clicked, this, [this] { navigator_.endProgram(); });
}

void StartWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!shownOnce_ && !event->spontaneous()) {
        shownOnce_ = true;
        centreOnScreen(this);
        focusFirstControl(this);  // Cmdcontinue, so Enter continues
    }
}

}  // namespace tavrune
