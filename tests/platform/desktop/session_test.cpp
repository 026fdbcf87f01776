// The end from outside: a signal runs the handler once, on the event loop, and the program lives on.
#include "platform/desktop/session.h"
#include "support/waits.h"
#include <QCoreApplication>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>

namespace {

TEST(ExternalEnd, SignalsRunTheHandlerOnceOnTheEventLoop) {
    int runs = 0;
    plat::onExternalEnd([&] { ++runs; });
    // Two signals before the loop runs: still one end.
    std::raise(SIGTERM);
    std::raise(SIGINT);
    EXPECT_EQ(runs, 0); // nothing ran inside the signal handler
    EXPECT_TRUE(QTest::qWaitFor([&] { return runs > 0; }, 10000));
    // Both signals were in before the loop ran: whatever a second run would take is due by now.
    testenv::drainEvents();
    EXPECT_EQ(runs, 1);

    // A new handler: SIGHUP runs it.
    int hups = 0;
    plat::onExternalEnd([&] { ++hups; });
    std::raise(SIGHUP);
    EXPECT_TRUE(QTest::qWaitFor([&] { return hups > 0; }, 10000));
    EXPECT_EQ(hups, 1);
    EXPECT_EQ(runs, 1);
    plat::onExternalEnd([] {}); // leave a harmless handler behind
}

} // namespace
