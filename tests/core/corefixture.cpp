/*
 * Implements the CoreTest helpers. C:\WINDOWS file names map onto the test environment's host
 * folder. targets makes real files, so page entries point at something that exists. makeWindow
 * builds the main window with its controllers attached, plus hooks that record each popped-up menu
 * and each end. start also runs the window's load handler.
 */
#include "corefixture.h"
#include "app/controllers.h"
#include "core/tooltip.h"
#include "pages/pagecontroller.h"
#include "platform/formats/codepage.h"
#include <QMenu>

namespace coretest {

void CoreTest::TearDown() {
    // Puts the write-failure count back, so a count set by one test cannot carry into the next.
    // The window is then dropped before the tooltip is destroyed.
    plat::setWriteFailureAfter(-1);
    w.reset();
    destroyToolTip();
}

QString CoreTest::windowsFile(const QString& name) const {
    return env->windowsHost() + "/" + name;
}

void CoreTest::writeWindowsFile(const QString& name, const QByteArray& bytes) {
    testenv::writeFile(windowsFile(name), bytes);
}

QByteArray CoreTest::windowsFileBytes(const QString& name) const {
    return testenv::readFile(windowsFile(name));
}

QString CoreTest::makeTarget(const QString& win, const QByteArray& bytes) {
    testenv::writeFile(env->host(win), bytes);
    return win;
}

std::vector<Entry> CoreTest::targets(int n) {
    std::vector<Entry> out;
    for (int i = 0; i < n; ++i) {
        const QString name = QStringLiteral("F%1").arg(i);
        out.push_back({makeTarget("C:\\DATA\\" + name + ".TXT"), name, QString()});
    }
    return out;
}

core::FileZelnori& CoreTest::makeWindow() {
    w = std::make_unique<core::FileZelnori>();
    app::attachControllers(*w);
    // Popped-up menus are recorded by objectName instead of being shown. That lets tests check
    // which menu would have opened without a running event loop blocking.
    w->popupHook = [this](QMenu* m) { popups.push_back(m->objectName()); };
    w->onEnd = [this] { ++ended; };
    return *w;
}

bool CoreTest::start() {
    return makeWindow().Form_Load();
}

} // namespace coretest
