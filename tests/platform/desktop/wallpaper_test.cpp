// The programs each desktop is asked to run for its wallpaper.
#include "platform/desktop/wallpaper.h"
#include "support/scoped.h"
#include "support/testenv.h"
#include <QCoreApplication>
#include <QFile>
#include <QTest>
#include <optional>

namespace {

using plat::Desktop;
using plat::ProgramRun;

// A colon-separated list such as ubuntu:GNOME still yields Gnome. Unknown names and an empty value
// give Unknown.
TEST(WallpaperPlan, DesktopFromTheSessionVariable) {
    struct Case {
        const char* value;
        Desktop desktop;
    };
    const Case cases[] = {
        {"GNOME", Desktop::Gnome},  {"ubuntu:GNOME", Desktop::Gnome}, {"X-Cinnamon", Desktop::Cinnamon},
        {"MATE", Desktop::Mate},    {"XFCE", Desktop::Xfce},          {"KDE", Desktop::Kde},
        {"sway", Desktop::Unknown}, {"", Desktop::Unknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::desktopFrom(c.value), c.desktop) << c.value;
}

// The plan depends on the desktop, the image (empty means clear) and the probe text. On GNOME both
// picture-uri keys are set, and picture-options is reset only when the probe shows 'none'. On
// Xfce, each last-image property in the probe is set, or its image-style is set to 0 when
// clearing; the color-style line is ignored.
TEST(WallpaperPlan, RunsPerDesktop) {
    const QString img = "/home/u/壁紙/a b.bmp";
    // The percent-encoded UTF-8 of the same path, with its blank as %20.
    const QString uri = "file:///home/u/%E5%A3%81%E7%B4%99/a%20b.bmp";
    const QString gnome = "org.gnome.desktop.background";
    const QString xfceList = "/backdrop/screen0/monitorHDMI-1/workspace0/color-style\n"
                             "/backdrop/screen0/monitorHDMI-1/workspace0/last-image\n"
                             "/backdrop/screen0/monitoreDP-1/workspace0/last-image\n";
    struct Case {
        const char* name;
        Desktop desktop;
        QString image;
        QString probe;
        std::vector<ProgramRun> runs;
    };
    const Case cases[] = {
        {"gnome set",
         Desktop::Gnome,
         img,
         "'zoom'\n",
         {{"gsettings", {"set", gnome, "picture-uri", uri}},
          {"gsettings", {"set", gnome, "picture-uri-dark", uri}}}},
        {"gnome set after a clearing",
         Desktop::Gnome,
         img,
         "'none'\n",
         {{"gsettings", {"set", gnome, "picture-uri", uri}},
          {"gsettings", {"set", gnome, "picture-uri-dark", uri}},
          {"gsettings", {"reset", gnome, "picture-options"}}}},
        {"gnome clear",
         Desktop::Gnome,
         "",
         "'zoom'\n",
         {{"gsettings", {"set", gnome, "picture-options", "none"}}}},
        {"cinnamon set",
         Desktop::Cinnamon,
         img,
         "'zoom'\n",
         {{"gsettings", {"set", "org.cinnamon.desktop.background", "picture-uri", uri}}}},
        {"mate set",
         Desktop::Mate,
         img,
         "",
         {{"gsettings", {"set", "org.mate.background", "picture-filename", img}}}},
        {"mate clear",
         Desktop::Mate,
         "",
         "",
         {{"gsettings", {"set", "org.mate.background", "picture-filename", ""}}}},
        {"xfce set",
         Desktop::Xfce,
         img,
         xfceList,
         {{"xfconf-query",
           {"-c", "xfce4-desktop", "-p", "/backdrop/screen0/monitorHDMI-1/workspace0/last-image", "-s", img}},
          {"xfconf-query",
           {"-c", "xfce4-desktop", "-p", "/backdrop/screen0/monitoreDP-1/workspace0/last-image", "-s",
            img}}}},
        {"xfce clear",
         Desktop::Xfce,
         "",
         xfceList,
         {{"xfconf-query",
           {"-c", "xfce4-desktop", "-p", "/backdrop/screen0/monitorHDMI-1/workspace0/image-style", "-s",
            "0"}},
          {"xfconf-query",
           {"-c", "xfce4-desktop", "-p", "/backdrop/screen0/monitoreDP-1/workspace0/image-style", "-s",
            "0"}}}},
        {"kde set", Desktop::Kde, img, "", {{"plasma-apply-wallpaperimage", {img}}}},
        {"unknown", Desktop::Unknown, img, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<ProgramRun> runs = plat::wallpaperRuns(c.desktop, c.image, c.probe);
        // Checking the size first stops the loop from indexing past the end of a shorter list.
        ASSERT_EQ(runs.size(), c.runs.size());
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].program, c.runs[i].program) << i;
            EXPECT_EQ(runs[i].args, c.runs[i].args) << i;
        }
    }
}

// The desktop's settings program, here a script of the test's own on PATH, runs while the
// interface goes on: the call returns before the program has ended and its end is told later.
TEST(DesktopWallpaper, TheSettingsProgramRunsWithoutHoldingUpTheInterface) {
    testenv::Env env;
    // Clearing the installed wallpaper object lets wallpaper() below run the settings program
    // found on PATH.
    plat::setWallpaper(nullptr);
    const QString bin = env.home() + "/bin";
    // gsettings that answers the probe, notes each change and waits for the test to let it go;
    // a change of the key "picture-options" fails.
    testenv::writeFile(bin + "/gsettings", "#!/bin/sh\n"
                                           "if [ \"$1\" = get ]; then echo \"'zoom'\"; exit 0; fi\n"
                                           "echo \"$@\" >> \"$(dirname \"$0\")/calls\"\n"
                                           "while [ ! -e \"$(dirname \"$0\")/go\" ]; do sleep 0.01; done\n"
                                           "[ \"$3\" != picture-options ] || exit 1\n");
    QFile::setPermissions(bin + "/gsettings", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    testenv::writeFile(env.host("C:\\A.BMP"), "BM");
    // The fake's folder comes first on PATH, so the fake gsettings is found before any real one.
    const testenv::ScopedEnv path("PATH", (bin + ":/usr/bin:/bin").toLocal8Bit());
    const testenv::ScopedEnv gnome("XDG_CURRENT_DESKTOP", QByteArray("GNOME"));

    std::optional<QString> told;
    plat::wallpaper().setDeskWallpaper("C:\\A.BMP", [&](const QString& failure) { told = failure; });
    EXPECT_FALSE(told.has_value()) << "returned while the settings program runs";
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(bin + "/calls"); }, 20000))
        << "the program runs while the event loop goes on";
    // Lets the blocked fake finish, so its end can be reported.
    testenv::writeFile(bin + "/go", "");
    EXPECT_TRUE(QTest::qWaitFor([&] { return told.has_value(); }, 20000));
    // An empty failure text means the desktop accepted the change.
    EXPECT_EQ(told.value_or("(none)"), QString()) << "the desktop took it";
    EXPECT_TRUE(testenv::readFile(bin + "/calls").contains("picture-uri"));

    // A clearing sets the options to "none", which this desktop refuses.
    told.reset();
    plat::wallpaper().setDeskWallpaper("", [&](const QString& failure) { told = failure; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return told.has_value(); }, 20000));
    // The fake refuses picture-options, so the report is the localized message that names
    // gsettings.
    EXPECT_EQ(told.value_or(""), QString::fromUtf8("gsettings がエラーで終了しました。"));

    // A desktop the program knows no settings program of: said so, later as well.
    const testenv::ScopedEnv sway("XDG_CURRENT_DESKTOP", QByteArray("sway"));
    told.reset();
    plat::wallpaper().setDeskWallpaper("C:\\A.BMP", [&](const QString& failure) { told = failure; });
    EXPECT_FALSE(told.has_value());
    // The report comes after one round of the event loop, even though no program runs.
    QCoreApplication::processEvents();
    EXPECT_EQ(told.value_or(""),
              QString::fromUtf8("このデスクトップの壁紙はぬもZelnoriから設定できません。"));
}

} // namespace
