/*
 * Checks that TextLines splits a text at each line feed into views of that text, and that its
 * iterator reports through ended() whether a line feed closed the current line. The helper turns
 * every line into a string marked with "|" so each table case compares as a whole.
 */
#include "foundation/text/TextLines.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Each line, and "|" after one that a "\n" ended.
std::vector<std::string> linesOf(std::string_view text) {
    std::vector<std::string> out;
    const TextLines lines(text);
    // An explicit iterator is used because ended() belongs to the iterator: for "a\nb" the first
    // line gives "a|", while the last gives plain "b" since no line feed follows it.
    for (auto it = lines.begin(); it != lines.end(); ++it)
        out.push_back(std::string(*it) + (it.ended() ? "|" : ""));
    return out;
}

} // namespace

TEST(TextLinesTest, SplitsAtEveryLineFeed) {
    using Lines = std::vector<std::string>;
    const struct {
        std::string_view text;
        Lines lines;
    } cases[] = {
        {"", {}},
        {"\n", {"|"}},
        {"a", {"a"}},
        {"a\n", {"a|"}},
        {"a\nb", {"a|", "b"}},
        {"a\n\nb\n", {"a|", "|", "b|"}},
        {"a\r\nb\r", {"a\r|", "b\r"}}, // a CR stays in the line
        {"\n\n", {"|", "|"}},
        {std::string_view("a\0b\nc", 5), {std::string("a\0b|", 4), "c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(linesOf(c.text), c.lines);
    }
}

TEST(TextLinesTest, RangeForGivesTheLinesAsViewsIntoTheText) {
    const std::string text = "first\nsecond";
    std::vector<std::string_view> seen;
    for (std::string_view line : TextLines(text))
        seen.push_back(line);
    ASSERT_EQ(seen.size(), 2u);
    // Comparing data() pointers shows the lines are views into text, not copies; the second starts
    // 6 bytes in, just after "first\n".
    EXPECT_EQ(seen[0].data(), text.data());
    EXPECT_EQ(seen[1].data(), text.data() + 6);
    EXPECT_EQ(seen[1], "second");
}
