// PCX pictures: any bytes decode to a picture of exactly width x height pixels, opaque unless it
// has a plane of transparency, or to an error and no pixels. Memory follows the data that are
// there: two coded bytes give at most 63 bytes of scan lines, a byte of a scan line at most 8
// pixels of 4 bytes, so no block the decoder takes is larger than 1008 bytes per byte of input.
#include "FuzzSupport.h"

#include "foundation/text/PcxDecoder.h"

#include <sanitizer/allocator_interface.h>

namespace {

bool watching = false;
std::size_t largestBlock = 0;

void noteAllocation(const volatile void*, std::size_t size) {
    if (watching && size > largestBlock) largestBlock = size;
}

void noteRelease(const volatile void*) {}

[[maybe_unused]] const bool hooksInstalled =
    __sanitizer_install_malloc_and_free_hooks(noteAllocation, noteRelease);

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    largestBlock = 0;
    watching = true;
    const PcxImage image = decodePcx(std::string_view(reinterpret_cast<const char*>(data), size));
    watching = false;
    FUZZ_CHECK(largestBlock <= 1008 * size);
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
