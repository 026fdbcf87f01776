// The windowing system the program asks Qt for.
#include "platform/desktop/display.h"
#include <gtest/gtest.h>

namespace {

TEST(Display, AWaylandSessionAsksForX11FirstUnlessTheUserChose) {
    struct Case {
        QByteArray wayland, chosen, expected;
    };
    const Case cases[] = {
        {"", "", ""},                     // X11 session: Qt's own choice
        {"wayland-0", "", "xcb;wayland"}, // Wayland session: XWayland, else Wayland
        {"wayland-0", "wayland", ""},     // the user's choice stands
        {"wayland-0", "offscreen", ""},
        {"", "xcb", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::preferredPlatform(c.wayland, c.chosen), c.expected)
            << c.wayland.constData() << " / " << c.chosen.constData();
}

TEST(Display, TheNoticeSaysWhichPlatformWasTaken) {
    EXPECT_TRUE(plat::platformNotice("", "xcb").isEmpty());
    EXPECT_TRUE(plat::platformNotice("xcb;wayland", "xcb").contains("XWayland"));
    const QString onWayland = plat::platformNotice("xcb;wayland", "wayland");
    EXPECT_FALSE(onWayland.contains("XWayland"));
    EXPECT_TRUE(onWayland.contains("Wayland"));
}

} // namespace
