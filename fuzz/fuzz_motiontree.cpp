// Fuzz target: the motion tree reader over arbitrary container bytes. Bad input may only raise
// the stream, chunk or read errors; a tree it accepts rebuilds, writes, reads and writes again
// to the same bytes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>

#include "chunkroundtrip.h"
#include "shared/renderanim/motiontree.h"
#include "shared/renderanim/objectbag.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try
    {
        return fuzzsupport::RoundTrip(
            data, size,
            [](fs::Chunky& chunky)
            {
                auto tree = std::make_unique<ra::MotionTree>();
                ra::ObjectBag bag;
                ra::ReadMotionTreeChunk(chunky, bag, *tree);
                tree->Rebuild();
                return tree;
            },
            [](const ra::MotionTree& tree, fs::Chunky& chunky)
            { ra::WriteMotionTreeChunk(chunky, tree); });
    }
    catch (const std::runtime_error&)
    {
        // The reader's own errors (a foreign chunk in a node, nesting too deep).
    }
    return 0;
}
