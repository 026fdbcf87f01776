// The real program parks its panel in a real notification area (Debian's trayer on the test
// display) and comes back when the icon is clicked with either button.
#include "support/tools.h"
#include "support/waits.h"
#include "xsession.h"
#include <QRegularExpression>
#include <QStandardPaths>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>

namespace {

using testenv::waitUntil;

class TrayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ZEL_NEED_TOOLS({"Xvfb", "xvfb"}, {"xdotool", "xdotool"}, {"xwininfo", "x11-utils"},
                       {"trayer", "trayer"});
        x = std::make_unique<e2e::XSession>();
        ASSERT_TRUE(x->ok()) << "Xvfb did not start";
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", x->display());
        trayer.setProcessEnvironment(env);
        trayer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // A strip at the bottom right as wide as its icons.
        trayer.start("trayer",
                     {"--edge", "bottom", "--align", "right", "--widthtype", "request", "--height", "24",
                      "--SetDockType", "false", "--SetPartialStrut", "false", "--expand", "false"});
        if (!trayer.waitForStarted(5000) ||
            !waitUntil([this] { return !trayWindow().isEmpty(); }, 20000, 100))
            ZEL_NEED("trayer could not start on the test display: no notification area to park the panel in");
    }
    void TearDown() override {
        if (trayer.state() != QProcess::NotRunning) {
            trayer.terminate();
            if (!trayer.waitForFinished(3000)) trayer.kill();
            trayer.waitForFinished(3000);
        }
    }

    // The strip of the notification area (trayer's window named "panel").
    QString trayWindow() const {
        const QStringList ids =
            x->run("xdotool", {"search", "--class", "trayer"}).split('\n', Qt::SkipEmptyParts);
        for (const QString& id : ids)
            if (x->run("xdotool", {"getwindowname", id}).trimmed() == QLatin1String("panel")) return id;
        return {};
    }
    QRect geometryOf(const QString& id) const {
        const QString g = x->run("xdotool", {"getwindowgeometry", "--shell", id});
        auto num = [&](const char* key) {
            return QRegularExpression(QString::fromLatin1(key) + "=(-?\\d+)").match(g).captured(1).toInt();
        };
        return QRect(num("X"), num("Y"), num("WIDTH"), num("HEIGHT"));
    }
    bool visible(e2e::Program& prog, const QString& window) const {
        const QString pid = QString::number(prog.process().processId());
        return x->run("xdotool", {"search", "--onlyvisible", "--pid", pid}).split('\n').contains(window);
    }
    // An icon sits in the strip: it is wider than its empty frame.
    bool iconDocked() const { return geometryOf(trayWindow()).width() >= 16; }

    std::unique_ptr<e2e::XSession> x;
    QProcess trayer;
};

TEST_F(TrayTest, ThePanelParksAsAnIconAndEitherButtonBringsItBack) {
    e2e::Program prog(*x);
    prog.start();
    const QString panel = prog.waitForStart();
    ASSERT_FALSE(panel.isEmpty()) << "the start did not end\n" << x->serverLog().toStdString();

    for (const char* button : {"1", "3"}) {
        SCOPED_TRACE(std::string("button ") + button);
        // "タスクバーへ登録" in the panel menu: the fourth item below the pointer.
        x->run("xdotool", {"mousemove", "20", "400", "click", "3"});
        const QString menu = prog.waitForMenu(panel);
        ASSERT_FALSE(menu.isEmpty()) << "the menu did not open";
        // The keys go to the menu itself: the program reads them after it has seen the menu
        // mapped, whether or not it has taken the keyboard yet.
        x->run("xdotool", {"key", "--window", menu, "Down", "Down", "Down", "Down", "Return"});
        ASSERT_TRUE(waitUntil([&] { return !visible(prog, panel); }, 20000)) << "the panel stayed on screen";
        ASSERT_TRUE(waitUntil([&] { return iconDocked(); }, 20000)) << "no icon in the notification area";

        const QRect icon = geometryOf(trayWindow());
        x->run("xdotool", {"mousemove", QString::number(icon.center().x()),
                           QString::number(icon.center().y()), "click", button});
        EXPECT_TRUE(waitUntil([&] { return visible(prog, panel); }, 20000)) << "the panel did not come back";
        EXPECT_TRUE(waitUntil([&] { return !iconDocked(); }, 20000)) << "the icon stayed";
    }
    EXPECT_EQ(prog.terminate(SIGTERM), 0);
}

} // namespace
