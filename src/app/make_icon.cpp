// Writes the application's icon as a PNG file for the desktop entry (run at build time).

#include "ui/app_icon.h"

#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pellory-icon OUTPUT.png\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    if (!pellory::ui::appIconImage(128).save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "pellory-icon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
