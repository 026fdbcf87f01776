#pragma once
// Outside programs that a test needs. A test that cannot run without one says which and from
// which Debian package it comes; it skips on a machine without it, and fails instead when
// ZELNORI_REQUIRE_TOOLS=1 (set by .ci/run): CI does not go green without running it.
#include <QString>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>

namespace testenv {

struct Tool {
    const char* program; // looked up on PATH
    const char* package; // the Debian package that brings it
};

// ZELNORI_REQUIRE_TOOLS=1: a missing tool is a failure, not a skip.
bool toolsRequired();

// "" when every tool is there, else which are missing and where they come from.
std::string missingTools(std::initializer_list<Tool> tools);

} // namespace testenv

// Stops the test (from the test body or SetUp) when something it needs outside the program is
// not there: a skip that says why, or with ZELNORI_REQUIRE_TOOLS=1 a failure.
#define ZEL_NEED(why)                                                                                        \
    do {                                                                                                     \
        const std::string zel_need_why_ = (why);                                                             \
        if (::testenv::toolsRequired())                                                                      \
            GTEST_FAIL() << zel_need_why_ << " (ZELNORI_REQUIRE_TOOLS=1: a missing tool fails the test)";    \
        else                                                                                                 \
            GTEST_SKIP() << zel_need_why_;                                                                   \
    } while (0)

// Stops the test as ZEL_NEED does when one of the tools is missing.
#define ZEL_NEED_TOOLS(...)                                                                                  \
    do {                                                                                                     \
        const std::string zel_missing_ = ::testenv::missingTools({__VA_ARGS__});                             \
        if (!zel_missing_.empty()) ZEL_NEED(zel_missing_);                                                   \
    } while (0)
