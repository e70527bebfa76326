#include "scan/TickPacer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(TickPacer, PumpsWhenTheIntervalHasPassedOrInputIsWaiting) {
    std::int64_t now = 1000;
    bool input = false;
    std::vector<std::string> events;
    TickPacer pacer([&] { events.push_back("pump@" + std::to_string(now)), now += 200; },
                    [&] { return input; }, [&] { return now; });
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

} // namespace
