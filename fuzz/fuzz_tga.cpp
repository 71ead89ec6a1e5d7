// Fuzz target: the TGA reader over arbitrary bytes. A picture it accepts fills exactly the
// image it asked for; a refused one leaves no image behind.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/util/tgaio.h"

namespace
{
class Adapter : public TGAIO::LoadAdapter
{
public:
    void AllocateImage(uint32_t width, uint32_t height) override
    {
        if (width == 0 || height == 0 || width > TGAIO::kMaxSide || height > TGAIO::kMaxSide)
        {
            std::abort();
        }
        pixels.assign(size_t{width} * height * 4, 0);
        held = true;
    }
    void ReleaseImage() override
    {
        pixels.clear();
        held = false;
    }
    uint8_t* GetPixels() override { return held ? pixels.data() : nullptr; }

    std::vector<uint8_t> pixels;
    bool held = false;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Adapter adapter;
    if (!TGAIO::Decode(data, size, adapter) && adapter.held)
    {
        std::abort();
    }
    return 0;
}
