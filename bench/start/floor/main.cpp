// The floor's children of the start benchmark, in a program of their own that links Qt Widgets
// alone: the floor pays for no library the program links and bare Qt would not.
//   zelnori_startfloor --child MODE ROOT [N]   MODE one of floor-start, floor-visible (N buttons,
//       default 999), floor-switch (N rounds), floor-idle
#include "../startbench.h"
#include <QByteArray>
#include <algorithm>
#include <cstdlib>

int main(int argc, char** argv) {
    const double t0 = startbench::nowMs();
    using namespace startbench;
    if (argc < 4 || QByteArray(argv[1]) != "--child") return 2;
    const QByteArray mode = argv[2];
    const int n = argc >= 5 ? std::max(1, std::atoi(argv[4])) : 0;
    int childArgc = 1;
    if (mode == "floor-start") return floorStart(childArgc, argv, t0, n ? n : kButtons, false);
    if (mode == "floor-visible") return floorStart(childArgc, argv, t0, n ? n : kButtons, true);
    if (mode == "floor-switch") return floorSwitch(childArgc, argv, n ? n : 15);
    if (mode == "floor-idle") return floorIdle(childArgc, argv);
    return 2;
}
