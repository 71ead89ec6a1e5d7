// Fuzz target: the PNG reader over arbitrary bytes. A picture it accepts must encode and decode
// again to the same pixels.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "engine/prismel/pngfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<pm::PNGImage> image = pm::ReadPNG(data, size);
    if (!image)
    {
        return 0;
    }
    const std::vector<uint8_t> encoded =
        pm::EncodePNG(image->pixels.data(), image->width, image->height);
    const std::optional<pm::PNGImage> again = pm::ReadPNG(encoded.data(), encoded.size());
    if (!again || again->pixels != image->pixels)
    {
        std::abort();
    }
    return 0;
}
