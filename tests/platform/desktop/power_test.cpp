// Which request logind receives for the flags of a shutdown.
#include "platform/desktop/power.h"
#include <gtest/gtest.h>

namespace {

TEST(Power, FlagsChooseTheLogindRequest) {
    struct Case {
        unsigned flags;
        const char* method;
    } cases[] = {
        {17, "PowerOff"}, // shut down, force if hung
        {67, "Reboot"},   // shut down, reboot, restart applications
        {plat::EWX_SHUTDOWN, "PowerOff"},
        {plat::EWX_POWEROFF, "PowerOff"},
        {plat::EWX_REBOOT, "Reboot"},
        {plat::EWX_LOGOFF, ""},
        {plat::EWX_FORCE, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::logindMethodFor(c.flags).toStdString(), c.method) << c.flags;
}

} // namespace
