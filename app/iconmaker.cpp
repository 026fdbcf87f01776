// Draws the program's icon for the icon theme: iconmaker <folder> <side>... writes
// <folder>/<side>x<side>/apps/zelnori.png for each side.
#include "core/programicon.h"
#include <QDir>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: iconmaker FOLDER SIDE...\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    for (int i = 2; i < argc; ++i) {
        // atoi gives 0 for text that is not a number, so an argument like "big" fails the range
        // check below instead of drawing an icon.
        const int side = std::atoi(argv[i]);
        if (side < 8 || side > 1024) {
            std::fprintf(stderr, "iconmaker: bad size %s\n", argv[i]);
            return 2;
        }
        // Both %2 take the same side, so side 48 gives FOLDER/48x48/apps.
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(root).arg(side);
        // The first side that fails stops the run with status 1, and the sides before it stay
        // written.
        if (!QDir().mkpath(dir) || !core::programIcon(side).save(dir + "/zelnori.png", "PNG")) {
            std::fprintf(stderr, "iconmaker: cannot write %s\n", qPrintable(dir));
            return 1;
        }
    }
    return 0;
}
