#pragma once
// Decodes PCX pictures: run-length coded scan lines of 1, 2, 4 or 8 bits per pixel in one plane
// (palette), of 1 bit in 2 to 4 planes (16-colour palette), of 8 bits in 3 planes (true colour)
// and in 4 planes (true colour with transparency).
#include <cstdint>
#include <string_view>
#include <vector>

enum class PcxError {
    None,
    NotPcx,      // no PCX header (or a coding other than run-length)
    Unsupported, // a colour layout not listed above
    TooLarge,    // more pixels than kPcxMaxPixels
    Truncated,   // the picture data end before the last scan line
};

// A picture of more pixels is refused rather than decoded (memory for a preview).
inline constexpr std::int64_t kPcxMaxPixels = std::int64_t(64) << 20;

struct PcxImage {
    PcxError error = PcxError::None;
    int bitsPerPixel = 0; // of the file, for the message on an unsupported layout
    int planes = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels; // 0xAARRGGBB (not premultiplied), row after row from the top
};

PcxImage decodePcx(std::string_view bytes);
