#include "ui/look/theme.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>

namespace pellory::ui {

namespace {
const QString kTahoma = QStringLiteral("Tahoma");
// 8 points at the 96 dpi the layout is measured in; pixels, so the grid keeps its rows.
constexpr int kDialogPixels = 11;
// Where fonts-wine installs its fonts.
constexpr const char* kWineFontDir = "/usr/share/wine/fonts";

QString wineFont(const char* file) {
    return QDir(QString::fromLatin1(kWineFontDir)).filePath(QString::fromLatin1(file));
}

void registerTypefaces() {
    // Used only where Tahoma itself is missing: the condensed face keeps the texts close to
    // Tahoma's widths, the plain one where the condensed is not installed.
    QFont::insertSubstitutions(
        kTahoma, {QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans")});
    if (QFontDatabase::families().contains(kTahoma))
        return;
    // The regular face only: fonts-wine's tahomabd.ttf holds the regular outlines with Tahoma
    // Bold's advance widths, and registered it draws bold labels thin and spaced apart
    // ("12/ 14/ 2026"). Qt emboldens the regular outlines instead.
    const QString regular = wineFont("tahoma.ttf");
    if (QFileInfo::exists(regular))
        QFontDatabase::addApplicationFont(regular);
}
} // namespace

void setUpTypefaces() {
    registerTypefaces();
    // Menus, message boxes and tooltips then use the desktop's dialog typeface, and the note
    // editor's first layout, made with the default before the window's font reaches it, needs
    // no typeface of its own at start.
    QApplication::setFont(dialogTypeface());
}

QFont tahoma(int pixelSize, bool bold) {
    QFont font(kTahoma);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QFont fittingFont(QFont font, const QString& text, int room) {
    constexpr int kSmallest = 9;
    while (font.pixelSize() > kSmallest && QFontMetrics(font).horizontalAdvance(text) > room)
        font.setPixelSize(font.pixelSize() - 1);
    return font;
}

QFont dialogTypeface() {
    // Tahoma is the dialog typeface of the desktop the layout was drawn on.
    return tahoma(kDialogPixels);
}

} // namespace pellory::ui
