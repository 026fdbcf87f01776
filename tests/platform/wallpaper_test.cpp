// The programs each desktop is asked to run for its wallpaper.
#include "platform/wallpaper.h"
#include "support/testenv.h"

namespace {

using plat::Desktop;
using plat::ProgramRun;

// A colon-separated value such as "ubuntu:GNOME" still gives Gnome; a name not in the table, such
// as "sway", and the empty value both give Unknown.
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
    // Each value is streamed into the failure message, so a failing case names its input.
    for (const Case& c : cases)
        EXPECT_EQ(plat::desktopFrom(c.value), c.desktop) << c.value;
}

TEST(WallpaperPlan, RunsPerDesktop) {
    // The path holds non-ASCII characters and a space, so that both the encoded and the plain
    // forms are tested.
    const QString img = "/home/u/壁紙/a b.bmp";
    // This is the same path with its non-ASCII bytes and its space percent-encoded. Gnome and
    // Cinnamon get this URI; Mate, Xfce and KDE get the plain path.
    const QString uri = "file:///home/u/%E5%A3%81%E7%B4%99/a%20b.bmp";
    const QString gnome = "org.gnome.desktop.background";
    // This stands for the property list Xfce reports. Only the last-image lines name monitors, so
    // the color-style line adds no run, and each of the two monitors gets one run for a set or a
    // clear.
    const QString xfceList = "/backdrop/screen0/monitorHDMI-1/workspace0/color-style\n"
                             "/backdrop/screen0/monitorHDMI-1/workspace0/last-image\n"
                             "/backdrop/screen0/monitoreDP-1/workspace0/last-image\n";
    struct Case {
        const char* name;
        Desktop desktop;
        QString image;
        // This is the output of a query made before the plan. For Gnome it is the current
        // picture-options: with 'none', a set also resets picture-options, so that an earlier
        // clearing is undone.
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
        // The sizes are asserted first, so the indexed comparisons below stay in range.
        ASSERT_EQ(runs.size(), c.runs.size());
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].program, c.runs[i].program) << i;
            EXPECT_EQ(runs[i].args, c.runs[i].args) << i;
        }
    }
}

// Only SPI_SETDESKWALLPAPER is passed on. Action 21 returns 0 and is not recorded. With the fake's
// result set to false, the call still records the empty path but returns 0.
TEST(WallpaperPlan, OnlyTheWallpaperActionReachesTheDesktop) {
    testenv::Env env;
    EXPECT_EQ(
        plat::SystemParametersInfo(plat::SPI_SETDESKWALLPAPER, 0, "C:\\A.BMP", plat::SPIF_UPDATEINIFILE), 1);
    EXPECT_EQ(plat::SystemParametersInfo(21, 0, "C:\\B.BMP", plat::SPIF_UPDATEINIFILE), 0);
    env.wallpaper.result = false;
    EXPECT_EQ(plat::SystemParametersInfo(plat::SPI_SETDESKWALLPAPER, 0, "", plat::SPIF_UPDATEINIFILE), 0);
    EXPECT_EQ(env.wallpaper.calls, (std::vector<QString>{"C:\\A.BMP", ""}));
}

} // namespace
