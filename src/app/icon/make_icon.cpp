// Writes the application's icon into a hicolor theme tree for the desktop entry (run at build
// time): OUTDIR/<n>x<n>/apps/pellory.png for every size given, and
// OUTDIR/scalable/apps/pellory.svg.

#include "ui/look/app_icon.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    // An output directory and at least one size are needed; usage errors exit with status 2.
    if (argc < 3) {
        std::fprintf(stderr, "usage: pellory-icon OUTDIR SIZE...\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    const QString root = QString::fromLocal8Bit(argv[1]);
    for (int i = 2; i < argc; ++i) {
        // atoi yields 0 for text that is not a number, so "abc" and "0" are both refused below,
        // while "48px" gives 48.
        const int size = std::atoi(argv[i]);
        if (size <= 0) {
            std::fprintf(stderr, "pellory-icon: not a size: %s\n", argv[i]);
            return 2;
        }
        // %2 is filled twice: root out and size 48 give out/48x48/apps.
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(root).arg(size);
        const QString file = dir + QStringLiteral("/pellory.png");
        // mkpath also succeeds when the directory already exists. A failure stops at once with
        // status 1, and sizes written before it stay.
        if (!QDir().mkpath(dir) || !pellory::ui::appIconImage(size).save(file, "PNG")) {
            std::fprintf(stderr, "pellory-icon: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    const QString scalable = root + QStringLiteral("/scalable/apps");
    QFile svg(scalable + QStringLiteral("/pellory.svg"));
    // Truncate replaces an older SVG rather than leaving its tail.
    if (!QDir().mkpath(scalable) || !svg.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        svg.write(pellory::ui::appIconSvg().toUtf8()) < 0) {
        std::fprintf(stderr, "pellory-icon: cannot write %s\n", qPrintable(svg.fileName()));
        return 1;
    }
    return 0;
}
