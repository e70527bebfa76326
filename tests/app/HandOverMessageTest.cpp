/*
 * Tests the hand-over message from end to end. absoluteArguments places relative arguments against
 * the sender's folder. encodeHandOver builds a message that HandOverReader parses back, whether it
 * is fed whole or one byte at a time. The reader refuses malformed or oversized input and then
 * stays Invalid even when a good message follows.
 */
#include "app/HandOverMessage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Paths = std::vector<std::string>;

// Writes v as four bytes, lowest first: 258 becomes the bytes 2, 1, 0, 0, the order the length
// fields use here.
std::string u32(std::uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// A message with the given body, its length field telling the truth.
std::string withBody(const std::string& body) {
    return std::string(kHandOverMagic) + u32(static_cast<std::uint32_t>(body.size())) + body;
}

TEST(HandOverMessage, RelativeArgumentsBecomeAbsoluteAgainstTheSendersFolder) {
    const struct {
        std::string folder;
        Paths args;
        Paths expected;
    } cases[] = {
        {"/home/u",
         {"/abs/x", "rel/dir", "./rel", "././rel", ".//rel", "."}, //
         {"/abs/x", "/home/u/rel/dir", "/home/u/rel", "/home/u/rel", "/home/u/rel", "/home/u"}},
        {"/home/u/", {"rel"}, {"/home/u/rel"}},
        {"/", {"rel", "."}, {"/rel", "/"}},
        // Bytes are kept: blanks, quotes, a name that is no UTF-8, a leading dash, "..".
        {"/w",
         {"a b ", "\"q\"", "x\xff\xfe", "-TLMODUS", "../up"}, //
         {"/w/a b ", "/w/\"q\"", "/w/x\xff\xfe", "/w/-TLMODUS", "/w/../up"}},
        // Empty arguments carry no folder; without a known folder a relative one cannot be placed.
        {"/w", {"", "/a"}, {"/a"}},
        {"", {"rel", "/a"}, {"/a"}},
        {"relative/cwd", {"rel", "/a"}, {"/a"}},
    };
    // "./", "//" and a trailing slash on the folder fold away, and "." becomes the folder itself.
    // With an empty or relative folder, only absolute arguments survive.
    for (const auto& c : cases)
        EXPECT_EQ(absoluteArguments(c.args, c.folder), c.expected) << c.folder;
}

TEST(HandOverMessage, RoundTripKeepsEveryByteWholeOrInPieces) {
    const Paths lists[] = {
        {},
        {"/"},
        {"/home/u/Bilder und Fotos ", "/tmp/\"quoted\", comma", "/srv/\xc3\xa4\xc3\xb6\xc3\xbc",
         "/raw/\xff\xfe\x80", "/line\nbreak", std::string("/long/") + std::string(100000, 'x')},
    };
    for (const Paths& paths : lists) {
        const std::string message = encodeHandOver(paths);

        HandOverReader whole;
        ASSERT_EQ(whole.feed(message), HandOverReader::State::Complete);
        EXPECT_EQ(whole.paths(), paths);

        // One byte at a time, as a slow socket may deliver it.
        HandOverReader pieces;
        // Every byte but the last must leave the reader at NeedMore. Only the final byte may
        // complete the message, so the reader must not finish early on any prefix.
        for (size_t i = 0; i + 1 < message.size(); ++i)
            ASSERT_EQ(pieces.feed(message.substr(i, 1)), HandOverReader::State::NeedMore) << i;
        ASSERT_EQ(pieces.feed(message.substr(message.size() - 1)), HandOverReader::State::Complete);
        EXPECT_EQ(pieces.paths(), paths);
    }
}

TEST(HandOverMessage, RefusesWhatOurSenderNeverSends) {
    // A body is a path count, then a length and the bytes for each path. Each case below breaks
    // one of these fields or adds something after them.
    const std::string one = u32(1);
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"foreign magic", "GET / HTTP/1.0\r\n\r\n"},
        {"count larger than the body can hold", withBody(u32(1000) + u32(1) + "/")},
        {"path length past the end", withBody(one + u32(50) + "/short")},
        {"bytes left over in the body", withBody(one + u32(2) + "/a" + "zz")},
        {"relative path", withBody(one + u32(3) + "a/b")},
        {"empty path", withBody(one + u32(0))},
        {"NUL inside a path", withBody(one + u32(4) + std::string("/a\0b", 4))},
        {"body too short for its count", withBody("ab")},
        {"a second message behind the first", encodeHandOver({"/a"}) + encodeHandOver({"/b"})},
    };
    for (const auto& c : cases) {
        HandOverReader r;
        EXPECT_EQ(r.feed(c.bytes), HandOverReader::State::Invalid) << c.what;
        // A valid message fed after the refusal must still be Invalid, so a refused reader never
        // recovers.
        EXPECT_EQ(r.feed(encodeHandOver({"/ok"})), HandOverReader::State::Invalid)
            << c.what << ": stays refused";
    }
}

TEST(HandOverMessage, RefusesEarlyWithoutWaitingForAnOversizedBody) {
    HandOverReader stranger;
    EXPECT_EQ(stranger.feed("X"), HandOverReader::State::Invalid) << "first byte already wrong";

    HandOverReader flood;
    // The length field alone, one past kHandOverMaxBody, is refused before any body arrives.
    // Exactly the maximum still waits for more.
    EXPECT_EQ(flood.feed(std::string(kHandOverMagic) + u32(kHandOverMaxBody + 1)),
              HandOverReader::State::Invalid);

    HandOverReader largest;
    EXPECT_EQ(largest.feed(std::string(kHandOverMagic) + u32(kHandOverMaxBody)),
              HandOverReader::State::NeedMore);
}

TEST(HandOverMessage, PathsBeyondTheLimitAreLeftOffNotCut) {
    // Each big path is 1 + kHandOverMaxBody/2 bytes, so the second one cannot fit beside the
    // first. Once a path overflows, every later path is left off, including "/last", which would
    // have fit on its own.
    const std::string big = "/" + std::string(kHandOverMaxBody / 2, 'b');
    const Paths sent = {"/first", big, big, "/last"};
    HandOverReader r;
    ASSERT_EQ(r.feed(encodeHandOver(sent)), HandOverReader::State::Complete);
    EXPECT_EQ(r.paths(), (Paths{"/first", big})) << "whole paths in order, the overflow dropped";
}

} // namespace
