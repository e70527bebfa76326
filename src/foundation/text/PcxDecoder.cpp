#include "foundation/text/PcxDecoder.h"

#include <array>

namespace {

constexpr size_t kHeaderSize = 128;
constexpr size_t kVgaPaletteSize = 769; // the marker 0x0C and 256 RGB triples, at the file's end

std::uint32_t rgb(unsigned r, unsigned g, unsigned b) {
    return 0xFF000000u | (r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF);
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

private:
    std::string_view m_data;
    size_t m_pos = 0;
    size_t m_run = 0;
    std::uint8_t m_value = 0;
};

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
    const bool trueColour = bpp == 8 && planes == 3;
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

    // Palette: 256 colours at the end for 8 bits in one plane (grey when the file has none),
    // black and white for 1 bit in one plane, otherwise the 16 colours of the header.
    std::array<std::uint32_t, 256> palette{};
    std::string_view data = bytes.substr(kHeaderSize);
    if (packed && bpp == 8) {
        const bool vga = bytes.size() >= kHeaderSize + kVgaPaletteSize &&
                         byteAt(bytes, bytes.size() - kVgaPaletteSize) == 0x0C;
        for (unsigned i = 0; i < 256; ++i) {
            const size_t at = bytes.size() - 768 + 3 * i;
            palette[i] =
                vga ? rgb(byteAt(bytes, at), byteAt(bytes, at + 1), byteAt(bytes, at + 2)) : rgb(i, i, i);
        }
        if (vga) data.remove_suffix(kVgaPaletteSize);
    } else if (packed && bpp == 1) {
        palette[0] = rgb(0, 0, 0);
        palette[1] = rgb(255, 255, 255);
    } else {
        for (unsigned i = 0; i < 16; ++i)
            palette[i] = rgb(byteAt(bytes, 16 + 3 * i), byteAt(bytes, 17 + 3 * i), byteAt(bytes, 18 + 3 * i));
    }

    img.width = static_cast<int>(width);
    img.height = static_cast<int>(height);
    img.pixels.resize(static_cast<size_t>(width * height));
    std::vector<std::uint8_t> line(size_t(bytesPerLine) * planes);
    RunReader runs(data);
    const unsigned mask = (1u << bpp) - 1;
    for (std::int64_t y = 0; y < height; ++y) {
        if (!runs.read(line.data(), line.size())) {
            img.error = PcxError::Truncated;
            img.width = img.height = 0;
            img.pixels.clear();
            return img;
        }
        std::uint32_t* row = img.pixels.data() + y * width;
        for (std::int64_t x = 0; x < width; ++x) {
            if (trueColour) {
                row[x] = rgb(line[x], line[bytesPerLine + x], line[2 * bytesPerLine + x]);
            } else if (planar) {
                unsigned index = 0;
                for (unsigned p = 0; p < planes; ++p)
                    index |= (line[p * bytesPerLine + x / 8] >> (7 - x % 8) & 1u) << p;
                row[x] = palette[index];
            } else {
                const std::int64_t bit = x * bpp;
                row[x] = palette[line[bit / 8] >> (8 - bpp - bit % 8) & mask];
            }
        }
    }
    return img;
}
