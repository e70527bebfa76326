#include "foundation/text/PcxDecoder.h"

#include <algorithm>
#include <array>

namespace {

constexpr size_t kHeaderSize = 128;
constexpr size_t kVgaPaletteSize = 769; // the marker 0x0C and 256 RGB triples, after the picture data

std::uint32_t rgba(unsigned r, unsigned g, unsigned b, unsigned a) {
    return (a & 0xFF) << 24 | (r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF);
}

std::uint32_t rgb(unsigned r, unsigned g, unsigned b) {
    return rgba(r, g, b, 0xFF);
}

unsigned byteAt(std::string_view s, size_t i) {
    return static_cast<unsigned char>(s[i]);
}

unsigned wordAt(std::string_view s, size_t i) {
    return byteAt(s, i) | byteAt(s, i + 1) << 8;
}

// The run-length coded stream: a byte with both top bits set repeats the next byte (its low six
// bits times); any other byte stands for itself. Runs may cross scan lines.
class RunReader {
public:
    explicit RunReader(std::string_view data) : m_data(data) {}
    // Fills out; false when the data end first.
    bool read(std::uint8_t* out, size_t count) {
        while (count > 0) {
            if (m_run == 0) {
                if (m_pos >= m_data.size()) return false;
                unsigned b = byteAt(m_data, m_pos++);
                if ((b & 0xC0) == 0xC0) {
                    if (m_pos >= m_data.size()) return false;
                    m_run = b & 0x3F;
                    m_value = static_cast<std::uint8_t>(byteAt(m_data, m_pos++));
                } else {
                    m_run = 1;
                    m_value = static_cast<std::uint8_t>(b);
                }
                continue;
            }
            const size_t n = m_run < count ? m_run : count;
            for (size_t i = 0; i < n; ++i)
                out[i] = m_value;
            out += n;
            count -= n;
            m_run -= n;
        }
        return true;
    }
    // Where the coded data read so far end.
    size_t end() const { return m_pos; }

private:
    std::string_view m_data;
    size_t m_pos = 0;
    size_t m_run = 0;
    std::uint8_t m_value = 0;
};

// Whether the run-length coded data give at least count bytes: RunReader's rule, only counted.
bool giveAtLeast(std::string_view coded, std::uint64_t count) {
    const auto* at = reinterpret_cast<const unsigned char*>(coded.data());
    const auto* const end = at + coded.size();
    while (count > 0 && at < end) {
        if ((*at & 0xC0) != 0xC0) {
            --count;
            ++at;
            continue;
        }
        if (end - at < 2) return false;
        count -= std::min<std::uint64_t>(count, *at & 0x3F);
        at += 2;
    }
    return count == 0;
}

} // namespace

PcxImage decodePcx(std::string_view bytes) {
    PcxImage img;
    if (bytes.size() < kHeaderSize || byteAt(bytes, 0) != 0x0A || byteAt(bytes, 2) != 1) {
        img.error = PcxError::NotPcx;
        return img;
    }
    const unsigned bpp = byteAt(bytes, 3);
    const unsigned xmin = wordAt(bytes, 4), ymin = wordAt(bytes, 6);
    const unsigned xmax = wordAt(bytes, 8), ymax = wordAt(bytes, 10);
    const unsigned planes = byteAt(bytes, 65);
    const unsigned bytesPerLine = wordAt(bytes, 66);
    img.bitsPerPixel = static_cast<int>(bpp);
    img.planes = static_cast<int>(planes);
    if (xmax < xmin || ymax < ymin) {
        img.error = PcxError::NotPcx;
        return img;
    }
    const bool packed = planes == 1 && (bpp == 1 || bpp == 2 || bpp == 4 || bpp == 8);
    const bool planar = bpp == 1 && planes >= 2 && planes <= 4;
    const bool trueColour = bpp == 8 && (planes == 3 || planes == 4);
    if (!packed && !planar && !trueColour) {
        img.error = PcxError::Unsupported;
        return img;
    }
    const std::int64_t width = std::int64_t(xmax) - xmin + 1, height = std::int64_t(ymax) - ymin + 1;
    if (width * height > kPcxMaxPixels) {
        img.error = PcxError::TooLarge;
        return img;
    }
    // A scan line must hold a plane's pixels.
    if (std::int64_t(bytesPerLine) * 8 < width * bpp) {
        img.error = PcxError::NotPcx;
        return img;
    }

    // Memory follows the data that are there: the picture is made only once its coded data are
    // seen to cover every scan line, so a short file that declares a large picture takes nothing.
    const std::string_view coded = bytes.substr(kHeaderSize);
    const size_t lineSize = size_t(bytesPerLine) * planes;
    if (!giveAtLeast(coded, std::uint64_t(lineSize) * std::uint64_t(height))) {
        img.error = PcxError::Truncated;
        return img;
    }

    // Pixels of the palette layouts hold their colour index until the palette is known.
    img.width = static_cast<int>(width);
    img.height = static_cast<int>(height);
    img.pixels.resize(static_cast<size_t>(width * height));
    std::vector<std::uint8_t> line(lineSize);
    RunReader runs(coded);
    const unsigned mask = (1u << bpp) - 1;
    for (std::int64_t y = 0; y < height; ++y) {
        runs.read(line.data(), line.size());
        std::uint32_t* row = img.pixels.data() + y * width;
        for (std::int64_t x = 0; x < width; ++x) {
            if (trueColour) {
                row[x] = rgba(line[x], line[bytesPerLine + x], line[2 * bytesPerLine + x],
                              planes == 4 ? line[3 * bytesPerLine + x] : 0xFF);
            } else if (planar) {
                unsigned index = 0;
                for (unsigned p = 0; p < planes; ++p)
                    index |= (line[p * bytesPerLine + x / 8] >> (7 - x % 8) & 1u) << p;
                row[x] = index;
            } else {
                const std::int64_t bit = x * bpp;
                row[x] = line[bit / 8] >> (8 - bpp - bit % 8) & mask;
            }
        }
    }
    if (trueColour) return img;

    // Palette: 256 colours after the picture data (their marker 0x0C right where the data end, or
    // else where the file ends) for 8 bits in one plane, grey levels when there are none; the
    // header's first two colours for 1 bit in one plane, black and white when the header leaves its
    // palette empty; the 16 colours of the header otherwise.
    std::array<std::uint32_t, 256> palette{};
    auto header = [&bytes](unsigned i) {
        return rgb(byteAt(bytes, 16 + 3 * i), byteAt(bytes, 17 + 3 * i), byteAt(bytes, 18 + 3 * i));
    };
    if (packed && bpp == 8) {
        const size_t dataEnd = kHeaderSize + runs.end();
        auto paletteAt = [&](size_t at) {
            return at >= dataEnd && at + kVgaPaletteSize <= bytes.size() && byteAt(bytes, at) == 0x0C;
        };
        size_t at = dataEnd;
        if (!paletteAt(at) && bytes.size() >= kVgaPaletteSize) at = bytes.size() - kVgaPaletteSize;
        const bool vga = paletteAt(at);
        for (unsigned i = 0; i < 256; ++i) {
            const size_t c = at + 1 + 3 * i;
            palette[i] =
                vga ? rgb(byteAt(bytes, c), byteAt(bytes, c + 1), byteAt(bytes, c + 2)) : rgb(i, i, i);
        }
    } else if (packed && bpp == 1) {
        const bool empty = std::all_of(bytes.begin() + 16, bytes.begin() + 28, [](char b) { return b == 0; });
        palette[0] = empty ? rgb(0, 0, 0) : header(0);
        palette[1] = empty ? rgb(255, 255, 255) : header(1);
    } else {
        for (unsigned i = 0; i < 16; ++i)
            palette[i] = header(i);
    }
    for (std::uint32_t& pixel : img.pixels)
        pixel = palette[pixel];
    return img;
}
