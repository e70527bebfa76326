#include "scan/TickPacer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(TickPacer, PumpsWhenTheIntervalHasPassedOrInputIsWaiting) {
    std::int64_t now = 1000;
    bool input = false;
    std::vector<std::string> events;
    TickPacer pacer([&] { events.push_back("pump@" + std::to_string(now)), now += 200; },
                    [&](std::int64_t) { return input; }, [&] { return now; });
    EXPECT_EQ(pacer.lastTick(), 1000);

    struct Step {
        std::int64_t now;
        bool input;
        bool pumped;
        std::int64_t lastTick;
    } steps[] = {
        {2000, false, false, 1000}, // 1000 ms
        {2500, false, false, 1000}, // exactly the interval: not more
        {2501, false, true, 2701},  // due; the time after the pump is kept
        {2800, true, true, 2701},   // input waiting: pumped, time kept
        {4201, false, false, 2701}, // the input pump moved the clock, but 4201 is not > 4201
        {4202, false, true, 4402},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.now);
        now = s.now;
        input = s.input;
        events.clear();
        bool progressShown = false;
        pacer.paceWith([&] { progressShown = true; });
        EXPECT_EQ(!events.empty(), s.pumped);
        EXPECT_EQ(progressShown, s.pumped) << "the progress text only goes with a pump";
        EXPECT_EQ(pacer.lastTick(), s.lastTick);
    }
}

TEST(TickPacer, WithoutInputTestOnlyTheIntervalCounts) {
    std::int64_t now = 0;
    int pumps = 0;
    TickPacer pacer([&] { ++pumps; }, {}, [&] { return now; }, 50);
    for (now = 0; now <= 200; now += 10)
        pacer.pace();
    EXPECT_EQ(pumps, 3); // at 60, 120, 180
}

// A long loop paces at every entry: the clock is read once a call that does not pump, and the input
// test decides from that same time (the window pumps whenever a few milliseconds passed since the
// last pump of either kind).
TEST(TickPacer, ReadsTheClockOnceACallAndGivesTheInputTestThatTime) {
    std::int64_t now = 0, lastPump = 0;
    int reads = 0, pumps = 0;
    std::vector<std::int64_t> seen;
    TickPacer pacer([&] { ++pumps, lastPump = now; },
                    [&](std::int64_t time) {
                        seen.push_back(time);
                        return time - lastPump >= 50;
                    },
                    [&] { return ++reads, now; }, 1500);
    reads = 0;
    for (now = 10; now <= 120; now += 10)
        pacer.pace();
    EXPECT_EQ(reads, 12) << "one read a call: none pumped on the interval";
    EXPECT_EQ(seen, (std::vector<std::int64_t>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120}));
    EXPECT_EQ(pumps, 2) << "input pumps at 50 and 100";
}

TEST(TickPacer, TheSteadyClockCountsMilliseconds) {
    const auto before = std::chrono::steady_clock::now();
    const std::int64_t first = TickPacer::steadyMilliseconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const std::int64_t second = TickPacer::steadyMilliseconds();
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - before)
            .count();
    EXPECT_GE(second - first, 20) << "a coarse clock moves in steps of a few milliseconds at most";
    EXPECT_LE(second - first, elapsed + 10);
}

} // namespace
