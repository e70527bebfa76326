#include "foundation/text/PcxDecoder.h"

#include "support/ChildProcess.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

using Pixels = std::vector<std::uint32_t>;

constexpr std::uint32_t kBlack = 0xFF000000, kWhite = 0xFFFFFFFF;

// The header's 16-colour palette used by the palette cases: entry i is (16i, 16i+1, 16i+2).
std::uint32_t egaColor(unsigned i) {
    return 0xFF000000u | (16 * i) << 16 | (16 * i + 1) << 8 | (16 * i + 2);
}

// Run-length codes the bytes as one stream, so runs cross scan lines and planes as some writers
// make them; a single byte with both top bits set must go as a run of one.
std::string encodeRuns(const std::vector<std::uint8_t>& data) {
    std::string out;
    for (size_t i = 0; i < data.size();) {
        size_t n = 1;
        while (i + n < data.size() && data[i + n] == data[i] && n < 63)
            ++n;
        if (n > 1 || data[i] >= 0xC0) out += static_cast<char>(0xC0 | n);
        out += static_cast<char>(data[i]);
        i += n;
    }
    return out;
}

struct PcxSpec {
    unsigned bpp, planes, width, height, bytesPerLine;
    std::vector<std::uint8_t> lines; // the decoded bytes: per row, per plane, bytesPerLine each
    bool vgaPalette = false;         // 256 colours after the data: entry i is (i, 255 - i, 7)
    unsigned xmin = 0, ymin = 0;
    std::vector<std::uint32_t> headerPalette = {}; // when given: these first, then zeros
    std::string trailer = {};                      // bytes after everything else
};

std::string pcxFile(const PcxSpec& s) {
    std::string h(128, '\0');
    auto word = [&h](size_t at, unsigned v) {
        h[at] = static_cast<char>(v & 0xFF);
        h[at + 1] = static_cast<char>(v >> 8);
    };
    h[0] = 0x0A;
    h[1] = 5;
    h[2] = 1;
    h[3] = static_cast<char>(s.bpp);
    word(4, s.xmin);
    word(6, s.ymin);
    word(8, s.xmin + s.width - 1);
    word(10, s.ymin + s.height - 1);
    for (unsigned i = 0; i < 16; ++i) {
        const std::uint32_t c = s.headerPalette.empty()      ? egaColor(i)
                                : i < s.headerPalette.size() ? s.headerPalette[i]
                                                             : 0;
        h[16 + 3 * i] = static_cast<char>(c >> 16);
        h[17 + 3 * i] = static_cast<char>(c >> 8);
        h[18 + 3 * i] = static_cast<char>(c);
    }
    h[65] = static_cast<char>(s.planes);
    word(66, s.bytesPerLine);
    std::string file = h + encodeRuns(s.lines);
    if (s.vgaPalette) {
        file += '\x0C';
        for (unsigned i = 0; i < 256; ++i) {
            file += static_cast<char>(i);
            file += static_cast<char>(255 - i);
            file += '\x07';
        }
    }
    return file + s.trailer;
}

std::uint32_t vgaColor(unsigned i) {
    return 0xFF000000u | i << 16 | (255 - i) << 8 | 7;
}

std::uint32_t grey(unsigned i) {
    return 0xFF000000u | i << 16 | i << 8 | i;
}

TEST(PcxDecoder, DecodesEveryColourLayout) {
    const struct {
        const char* name;
        PcxSpec spec;
        Pixels expected;
    } cases[] = {
        // 1 bit: the header's first two colours; 10 pixels need 2 bytes, the padding bits are ignored.
        {"mono",
         {1, 1, 10, 2, 2, {0b10100000, 0b01000000, 0b01111111, 0b10000000}},
         {egaColor(1), egaColor(0), egaColor(1), egaColor(0), egaColor(0), egaColor(0), egaColor(0),
          egaColor(0), egaColor(0), egaColor(1), egaColor(0), egaColor(1), egaColor(1), egaColor(1),
          egaColor(1), egaColor(1), egaColor(1), egaColor(1), egaColor(1), egaColor(0)}},
        // 2 bits: four pixels a byte, colours from the header.
        {"2 bit", {2, 1, 4, 1, 2, {0b00011011, 0}}, {egaColor(0), egaColor(1), egaColor(2), egaColor(3)}},
        // 4 bits in one plane: two pixels a byte.
        {"4 bit packed",
         {4, 1, 3, 2, 2, {0x1F, 0x20, 0xE5, 0x00}},
         {egaColor(1), egaColor(15), egaColor(2), egaColor(14), egaColor(5), egaColor(0)}},
        // 1 bit in 4 planes: plane p gives bit p of the colour index.
        {"4 planes",
         {1, 4, 8, 1, 2, {0b10000001, 0, 0b01000001, 0, 0b00100001, 0, 0b00010001, 0}},
         {egaColor(1), egaColor(2), egaColor(4), egaColor(8), egaColor(0), egaColor(0), egaColor(0),
          egaColor(15)}},
        // 8 bits with the palette at the end; 0xC5 must survive as a literal, runs cross lines.
        {"8 bit palette",
         {8, 1, 3, 2, 4, {0xC5, 9, 9, 9, 9, 9, 0xFF, 0}, true},
         {vgaColor(0xC5), vgaColor(9), vgaColor(9), vgaColor(9), vgaColor(9), vgaColor(0xFF)}},
        // 8 bits without a palette: grey levels.
        {"8 bit grey", {8, 1, 2, 1, 2, {0, 200}}, {grey(0), grey(200)}},
        // 24 bits: one plane each for red, green and blue, in every line.
        {"true colour",
         {8, 3, 2, 2, 2, {255, 0, 0, 255, 0, 0, 10, 20, 30, 40, 50, 60}},
         {0xFFFF0000, 0xFF00FF00, 0xFF0A1E32, 0xFF14283C}},
        // The origin does not have to be 0: the size is max - min + 1.
        {"offset", {8, 1, 2, 1, 2, {1, 2}, false, 100, 7}, {grey(1), grey(2)}},
    };
    for (const auto& c : cases) {
        const PcxImage img = decodePcx(pcxFile(c.spec));
        ASSERT_EQ(img.error, PcxError::None) << c.name;
        EXPECT_EQ(img.width, static_cast<int>(c.spec.width)) << c.name;
        EXPECT_EQ(img.height, static_cast<int>(c.spec.height)) << c.name;
        EXPECT_EQ(img.pixels, c.expected) << c.name;
    }
}

// Pictures as netpbm 11.1 (ppmtopcx, pcxtoppm) and ImageMagick 6.9.11 (convert) write and read them.
TEST(PcxDecoder, ReadsWhatOtherProgramsWrite) {
    constexpr std::uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF;
    const std::string vgaTail(1, '\x1A'); // a DOS end-of-file mark after the palette
    const struct {
        const char* name;
        PcxSpec spec;
        Pixels expected;
    } cases[] = {
        // ppmtopcx of a red, blue, red, blue row: 1 bit, the two colours in the header; pcxtoppm
        // reads them back. (ImageMagick shows any 1-bit picture in black and white.)
        {"two colours", {1, 1, 4, 1, 1, {0xA0}, false, 0, 0, {kBlue, kRed}}, {kRed, kBlue, kRed, kBlue}},
        // ppmtopcx of an all-white picture: white is colour 0.
        {"all white", {1, 1, 2, 1, 1, {0x00}, false, 0, 0, {kWhite, kBlack}}, {kWhite, kWhite}},
        // A header without a palette: black and white (pcxtoppm).
        {"no palette", {1, 1, 2, 1, 1, {0x40}, false, 0, 0, {0, 0, 0, 0, kRed}}, {kBlack, kWhite}},
        // The 256 colours follow the picture data, whatever comes after them (pcxtoppm, convert).
        {"palette, then more",
         {8, 1, 2, 1, 2, {3, 250}, true, 0, 0, {}, vgaTail},
         {vgaColor(3), vgaColor(250)}},
        {"palette, then a whole palette's length",
         {8, 1, 2, 1, 2, {3, 250}, true, 0, 0, {}, std::string(769, '\0')},
         {vgaColor(3), vgaColor(250)}},
    };
    for (const auto& c : cases) {
        const PcxImage img = decodePcx(pcxFile(c.spec));
        ASSERT_EQ(img.error, PcxError::None) << c.name;
        EXPECT_EQ(img.pixels, c.expected) << c.name;
    }

    // A picture with transparency as convert writes it (from a 3 x 2 PNG): 8 bits in 4 planes, the
    // fourth the opacity, each scan line of 3 bytes. convert reads it back as these RGBA values.
    const std::string header = [] {
        std::string h(128, '\0');
        h[0] = 0x0A, h[1] = 5, h[2] = 1, h[3] = 8, h[8] = 2, h[10] = 1, h[65] = 4, h[66] = 3, h[68] = 1;
        return h;
    }();
    const std::string rgba = header + std::string("\xC1\xFF\xC2\x00\xC3\x00\x00\xC1\xFF\x00\x80\xC1\xFF"
                                                  "\x00\xC3\x00\xC2\x00\xC1\xFF\xC3\x00\xC2\x00\x33",
                                                  25);
    const PcxImage img = decodePcx(rgba);
    ASSERT_EQ(img.error, PcxError::None);
    EXPECT_EQ(img.pixels, (Pixels{0x80FF0000, 0xFF0000FF, 0x00000000, 0x00000000, 0x00000000, 0x3300FF00}));
}

TEST(PcxDecoder, RefusesWhatItCannotShow) {
    const std::string good = pcxFile({8, 1, 2, 2, 2, {1, 2, 3, 4}});
    ASSERT_EQ(decodePcx(good).error, PcxError::None);
    auto changed = [&good](size_t at, char value) {
        std::string f = good;
        f[at] = value;
        return f;
    };
    std::string huge = good;
    huge[8] = huge[9] = huge[10] = huge[11] = '\xFF'; // 65536 x 65536 pixels
    std::string cutRow = good;
    cutRow.resize(good.size() - 1); // the last byte of the last scan line is missing
    std::string cutRun = pcxFile({8, 1, 2, 2, 2, {1, 1, 1, 1}});
    cutRun.resize(cutRun.size() - 1); // a run's count without its value

    const struct {
        const char* name;
        std::string file;
        PcxError error;
    } cases[] = {
        {"empty", "", PcxError::NotPcx},
        {"header only half", good.substr(0, 100), PcxError::NotPcx},
        {"other maker byte", changed(0, 'B'), PcxError::NotPcx},
        {"not run-length coded", changed(2, 0), PcxError::NotPcx},
        {"right edge before left", changed(4, 9), PcxError::NotPcx},
        {"scan line too short", changed(66, 1), PcxError::NotPcx},
        {"16 bits", changed(3, 16), PcxError::Unsupported},
        {"8 bits in 2 planes", changed(65, 2), PcxError::Unsupported},
        {"too many pixels", huge, PcxError::TooLarge},
        {"cut in a scan line", cutRow, PcxError::Truncated},
        {"cut in a run", cutRun, PcxError::Truncated},
    };
    for (const auto& c : cases) {
        const PcxImage img = decodePcx(c.file);
        EXPECT_EQ(img.error, c.error) << c.name;
        EXPECT_TRUE(img.pixels.empty()) << c.name;
    }
    // The message on an unsupported layout names it.
    const PcxImage img = decodePcx(changed(65, 2));
    EXPECT_EQ(img.bitsPerPixel, 8);
    EXPECT_EQ(img.planes, 2);
}

// A picture of exactly kPcxMaxPixels pixels is allowed, one scan line more is not, whatever its
// shape (up to the widest a header can say). Headers alone: an allowed one is cut off, having no data.
TEST(PcxDecoder, AllowsExactlyTheLargestPicture) {
    const struct {
        unsigned width, height;
        PcxError error;
    } cases[] = {
        {8192, 8192, PcxError::Truncated},  {8192, 8193, PcxError::TooLarge},
        {65535, 1024, PcxError::Truncated}, {65535, 1025, PcxError::TooLarge},
        {65536, 1024, PcxError::Truncated}, {65536, 1025, PcxError::TooLarge},
    };
    for (const auto& c : cases) {
        const unsigned bytesPerLine = (c.width + 15) / 16 * 2; // one bit a pixel, an even count
        const std::string header = pcxFile({1, 1, c.width, c.height, bytesPerLine, {}});
        EXPECT_EQ(decodePcx(header).error, c.error) << c.width << " x " << c.height;
    }
}

// Lets the calling process map at most `more` bytes of data beyond what it holds now. The limit
// counts every private writable mapping, the heap's and the sanitizers' alike, so it measures what
// the code under test takes under any build.
bool limitDataGrowth(rlim_t more) {
    std::ifstream status("/proc/self/status");
    for (std::string key; status >> key;) {
        rlim_t kilobytes = 0;
        if (key != "VmData:" || !(status >> kilobytes)) continue;
        const rlimit limit{kilobytes * 1024 + more, kilobytes * 1024 + more};
        return ::setrlimit(RLIMIT_DATA, &limit) == 0;
    }
    return false;
}

// Memory follows the data that are there: a header alone that declares 8192 x 8192 pixels is refused
// as cut off without taking the 256 MB that picture would fill. The same picture with all its data
// (2 MB of runs) does need them, and cannot be decoded within the same limit: the limit holds.
TEST(PcxDecoder, TakesMemoryOnlyForDataThatAreThere) {
    constexpr unsigned kSide = 8192;
    enum Outcome { Decoded = 10, Truncated, OtherError, NoLimit };
    const auto decodeWithin64MB = [](const std::string& file) {
        return runInChild([&file] {
            if (!limitDataGrowth(rlim_t(64) << 20)) return NoLimit;
            const PcxError error = decodePcx(file).error;
            return error == PcxError::None ? Decoded : error == PcxError::Truncated ? Truncated : OtherError;
        });
    };
    const std::string headerOnly = pcxFile({8, 1, kSide, kSide, kSide, {}});
    ASSERT_EQ(headerOnly.size(), 128u);
    const ChildOutcome cut = decodeWithin64MB(headerOnly);
    EXPECT_EQ(cut.signal, 0) << cut.stderrText;
    EXPECT_EQ(cut.exitStatus, Truncated) << cut.stderrText;

    // Each scan line: 130 runs of 63 and one of 2.
    std::string lineRuns;
    for (int i = 0; i < 130; ++i)
        lineRuns += "\xFF\x07";
    lineRuns += "\xC2\x07";
    std::string whole = headerOnly;
    for (unsigned y = 0; y < kSide; ++y)
        whole += lineRuns;
    ASSERT_EQ(decodePcx(whole.substr(0, whole.size() - 1)).error, PcxError::Truncated);
    const ChildOutcome tooLarge = decodeWithin64MB(whole);
    EXPECT_NE(tooLarge.exitStatus, Decoded) << "the limit does not hold";
    EXPECT_NE(tooLarge.exitStatus, NoLimit) << tooLarge.stderrText;
}

} // namespace
