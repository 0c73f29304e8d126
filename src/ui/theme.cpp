#include "ui/theme.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>

namespace pellory::ui {

namespace {
const QString kTahoma = QStringLiteral("Tahoma");
// 8 points at the 96 dpi the layout is measured in; pixels, so the grid keeps its rows.
constexpr int kDialogPixels = 11;
// Where fonts-wine installs its fonts.
constexpr const char* kWineFontDir = "/usr/share/wine/fonts";

void registerTypefaces() {
    // Used only where Tahoma itself is missing.
    QFont::insertSubstitution(kTahoma, QStringLiteral("DejaVu Sans"));
    if (QFontDatabase::families().contains(kTahoma))
        return;
    for (const char* file : {"tahoma.ttf", "tahomabd.ttf"}) {
        const QString path =
            QDir(QString::fromLatin1(kWineFontDir)).filePath(QString::fromLatin1(file));
        if (QFileInfo::exists(path))
            QFontDatabase::addApplicationFont(path);
    }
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

QFont dialogTypeface() {
    // Tahoma is the dialog typeface of the desktop the layout was drawn on.
    return tahoma(kDialogPixels);
}

} // namespace pellory::ui
