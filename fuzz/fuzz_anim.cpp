// Fuzz target: the matrix-animation reader over arbitrary bytes (an 'MTRX' folder with its
// 'INFO' chunk). Bad input may only raise the stream or chunk exceptions; an animation it
// accepts keeps at most 30 layers and 3 parameters, each layer one coordinate and one extent
// per parameter and a key pair of its own, and writes, reads and writes to the same bytes.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "chunkroundtrip.h"
#include "shared/renderanim/matrixanim.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
bool Check(const ra::MatrixAnim& anim)
{
    const auto& layers = anim.GetLayers();
    if (layers.size() > ra::MatrixAnim::kMaxLayers ||
        anim.GetParameters().size() > ra::MatrixAnim::kMaxParameters)
    {
        return false;
    }
    for (size_t i = 0; i < layers.size(); ++i)
    {
        if (layers[i].position.size() != anim.GetParameters().size() ||
            layers[i].extent.size() != anim.GetParameters().size())
        {
            return false;
        }
        for (size_t j = 0; j < i; ++j)
        {
            if (!DcaKeyPairDiffers(layers[i].keys, layers[j].keys))
            {
                return false;
            }
        }
    }
    return anim.Length() == 0.0f;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzsupport::RoundTrip(
        data, size, [](fs::Chunky& chunky) { return ra::ReadMatrixAnimChunk(chunky); },
        [](const ra::MatrixAnim& anim, fs::Chunky& chunky)
        { ra::MatrixAnimLoad().Save(chunky, anim); },
        Check);
}
