// Fuzz target: the image chunk reader over arbitrary bytes. Bad input may only raise the
// stream or chunk exceptions; an image it accepts saves, loads and saves to the same bytes.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "chunkroundtrip.h"
#include "shared/renderanim/imagechunk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzsupport::RoundTrip(
        data, size,
        [](fs::Chunky& chunky) { return std::unique_ptr<Image>(ReadImageChunk(chunky)); },
        [](const Image& image, fs::Chunky& chunky) { WriteImageChunk(chunky, image); });
}
