// Desktop entries on arbitrary bytes, as a registered button's target: what opening it would
// start (planned, never started) and its icon. The plan is an error code or a program that
// exists with its words; every icon handle handed out is released.
#include "fuzzsupport.h"
#include "platform/desktop/shell.h"
#include "platform/filesystem/drives.h"
#include "platform/formats/icons.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

const QString kEntry = QStringLiteral("C:\\DATA\\entry.desktop");

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return fuzz::guiApplication(), 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool folder = QDir().mkpath(QFileInfo(plat::hostPath(QStringLiteral("C:\\DATA\\x"))).path());
    fuzz::check(folder, "cannot make the folder");
    QFile f(plat::hostPath(kEntry));
    fuzz::check(f.open(QIODevice::WriteOnly | QIODevice::Truncate), "cannot write the entry");
    f.write(reinterpret_cast<const char*>(data), qint64(size));
    f.close();

    const plat::LaunchPlan plan = plat::launchPlan(QStringLiteral("open"), kEntry, QString(), QString());
    if (plan.error == 0) {
        fuzz::check(QFileInfo(plan.program).isAbsolute() && QFileInfo(plan.program).isFile(),
                    "a plan to start a program that is not there");
    } else {
        fuzz::check(plan.error == 2 || plan.error == 3 || plan.error == 11 || plan.error == 31 ||
                        plan.error == plat::kNoTerminal,
                    "an error ShellExecute does not return");
    }

    const int live = plat::liveIconCount();
    const plat::HICON count = plat::ExtractIcon(kEntry, -1);
    fuzz::check(count >= 0, "a negative icon count");
    for (int i = 0; i <= std::min<int>(int(count), 4); ++i)
        if (const plat::HICON icon = plat::ExtractIcon(kEntry, i); icon > 1) {
            fuzz::check(i < count, "an icon past the last one");
            fuzz::check(!plat::iconImages(icon).empty(), "a handle without images");
            plat::DestroyIcon(icon);
        }
    fuzz::check(plat::liveIconCount() == live, "icon handles leaked");
    return 0;
}
