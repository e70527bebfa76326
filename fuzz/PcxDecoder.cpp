// PCX pictures: any bytes decode to a picture of exactly width x height pixels, opaque unless it
// has a plane of transparency, or to an error and no pixels.
#include "FuzzSupport.h"

#include "foundation/text/PcxDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const PcxImage image = decodePcx(std::string_view(reinterpret_cast<const char*>(data), size));
    if (image.error != PcxError::None) {
        FUZZ_CHECK(image.pixels.empty());
        return 0;
    }
    FUZZ_CHECK(image.width > 0 && image.height > 0);
    FUZZ_CHECK(std::int64_t(image.width) * image.height <= kPcxMaxPixels);
    FUZZ_CHECK(image.pixels.size() == std::size_t(image.width) * std::size_t(image.height));
    if (image.planes != 4 || image.bitsPerPixel != 8)
        for (std::uint32_t pixel : image.pixels)
            FUZZ_CHECK((pixel >> 24) == 0xFF);
    return 0;
}
