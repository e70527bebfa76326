#include "foundation/text/PictureFit.h"

#include <gtest/gtest.h>

namespace {

TEST(PictureFit, ScalesDownNeverUp) {
    const struct {
        double pw, ph, bw, bh;
        bool shrink;
        int w, h;
        std::optional<int> boxW, boxH;
    } cases[] = {
        {100, 50, 400, 300, false, 100, 50, {}, {}},   // smaller: own size
        {100, 50, 400, 300, true, 100, 50, 100, 50},   // and the box shrinks to it
        {400, 300, 400, 300, true, 400, 300, {}, {}},  // exact fit: nothing to shrink
        {800, 300, 400, 300, false, 400, 150, {}, {}}, // twice as wide: half size
        {800, 300, 400, 300, true, 400, 150, {}, 150}, // only the height shrinks
        {4000, 10, 400, 300, false, 400, 1, {}, {}},   // a thin strip keeps one pixel
        {10, 4000, 400, 300, false, 1, 300, {}, {}},
        {300, 600, 400, 300, false, 150, 300, {}, {}}, // too tall: fits the height
        {5, 5, 0, 0, false, 1, 1, {}, {}},             // box without room: one pixel
    };
    for (const auto& c : cases) {
        auto fit = fitPicture(c.pw, c.ph, c.bw, c.bh, c.shrink);
        ASSERT_TRUE(fit) << c.pw << "x" << c.ph;
        EXPECT_EQ(fit->width, c.w) << c.pw << "x" << c.ph << " in " << c.bw << "x" << c.bh;
        EXPECT_EQ(fit->height, c.h) << c.pw << "x" << c.ph << " in " << c.bw << "x" << c.bh;
        EXPECT_EQ(fit->boxWidth, c.boxW) << c.pw << "x" << c.ph;
        EXPECT_EQ(fit->boxHeight, c.boxH) << c.pw << "x" << c.ph;
    }
    // A picture without area is skipped instead of divided by.
    EXPECT_FALSE(fitPicture(0, 100, 400, 300, true));
    EXPECT_FALSE(fitPicture(100, 0, 400, 300, true));
}

TEST(PictureFit, ColorDepthTexts) {
    const struct {
        int bits;
        const char* text;
    } cases[] = {{1, "Monchrom"},
                 {4, "16"},
                 {8, "256"},
                 {16, "HighColor (65536)"},
                 {24, "TrueColor (16777216)"},
                 {32, "TrueColor (4294967296)"},
                 {30, "UNKNOWN"},
                 {0, "UNKNOWN"}};
    for (const auto& c : cases)
        EXPECT_EQ(colorDepthText(c.bits), c.text) << c.bits;
}

TEST(PictureFit, OptionButtonIndex) {
    EXPECT_EQ(selectedOptionIndex({false, false, true, true}), 2);
    EXPECT_EQ(selectedOptionIndex({false, true}, 1), 2); // a group starting at 1
    EXPECT_EQ(selectedOptionIndex({true, false}), 0);
    EXPECT_EQ(selectedOptionIndex({false, false}), 0); // none chosen: 0 as well
    EXPECT_EQ(selectedOptionIndex({}), 0);
}

} // namespace
