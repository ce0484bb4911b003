#include "shell/qt_text.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPixmap>
#include <QFontDatabase>
#include <QLabel>
#include <QRadioButton>

#include "common/messages.h"

namespace tavrune {

namespace {
const char* const kCaptionProperty = "tavruneCaption";
}

void setCaption(QLabel* label, std::string_view utf8) {
    const QString withBreaks = toQt(utf8);
    label->setProperty(kCaptionProperty, withBreaks);
    QString shown = withBreaks;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    label->setText(shown);
}

std::string caption(const QLabel* label) {
    const QVariant stored = label->property(kCaptionProperty);
    QString text = label->text();
    if (stored.isValid() && QString(text).replace(QStringLiteral("\n"), QStringLiteral("\r\n")) ==
                                stored.toString()) {
        return toCore(stored.toString());
    }
    return toCore(text.replace(QStringLiteral("\n"), QStringLiteral("\r\n")));
}

QFont uiFont(const QString& family, qreal pointSize, bool italic) {
    QFont font;
    QStringList families{family};
    // Fallbacks with Chinese glyphs, most likely installed first.
    for (const char* fallback : {"Noto Sans CJK SC", "Noto Serif CJK SC", "WenQuanYi Zen Hei",
                                 "AR PL UMing CN", "Droid Sans Fallback"}) {
        families << QString::fromLatin1(fallback);
    }
    font.setFamilies(families);
    font.setPointSizeF(pointSize);
    font.setItalic(italic);
    return font;
}

void focusFirstControl(QWidget* window) {
    QWidget* candidate = window->nextInFocusChain();
    while (candidate != nullptr && candidate != window) {
        if (window->isAncestorOf(candidate) && candidate->isVisibleTo(window) &&
            candidate->isEnabled() && (candidate->focusPolicy() & Qt::TabFocus)) {
            candidate->setFocus(Qt::TabFocusReason);
            if (auto* option = qobject_cast<QRadioButton*>(candidate)) {
                option->click();  // selects it and runs its Click
            }
            return;
        }
        candidate = candidate->nextInFocusChain();
    }
}

QIcon iconInCurrentFolder(const QString& fileName) {
    const QString path = QDir::current().absoluteFilePath(fileName);
    if (!QFileInfo(path).isFile()) return {};
    // Read every picture of the file at once, so a later change of the current
    // folder cannot change the icon.
    QIcon icon;
    QImageReader reader(path);
    for (int picture = 0; picture < qMax(1, reader.imageCount()); ++picture) {
        if (picture > 0 && !reader.jumpToImage(picture)) break;
        const QImage image = reader.read();
        if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

void makeFixedWindow(QWidget* window) {
    window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint);
}

}  // namespace tavrune
