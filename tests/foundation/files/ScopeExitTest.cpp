/*
 * Checks that each ScopeExit runs its action exactly once on every way out of a scope (normal end,
 * early return, exception) and that guards run in reverse order of construction.
 */
#include "foundation/files/ScopeExit.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

TEST(ScopeExitTest, RunsOnceOnEveryWayOutInReverseOrder) {
    std::string trace;
    const auto leave = [&](int how) {
        const ScopeExit first([&] { trace += 'a'; });
        const ScopeExit second([&] { trace += 'b'; });
        if (how == 1) return;
        if (how == 2) throw std::runtime_error("out");
        trace += '-';
    };
    leave(0);
    EXPECT_EQ(trace, "-ba");
    trace.clear();
    leave(1);
    EXPECT_EQ(trace, "ba");
    trace.clear();
    EXPECT_THROW(leave(2), std::runtime_error);
    EXPECT_EQ(trace, "ba") << "an exception runs the clean-ups too";
}
