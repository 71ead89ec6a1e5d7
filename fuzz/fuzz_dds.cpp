// Fuzz target: the DDS reader over arbitrary bytes. What it accepts must write back and read
// again to the same texture data.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "engine/prismel/ddsfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<pm::DDSData> read = pm::ReadDDS(data, size);
    if (!read)
    {
        return 0;
    }
    const std::vector<uint8_t> written = pm::WriteDDS(*read);
    const std::optional<pm::DDSData> again = pm::ReadDDS(written.data(), written.size());
    if (written.empty() || !again || again->bytes != read->bytes ||
        again->levelCount != read->levelCount || again->format.width != read->format.width ||
        again->format.height != read->format.height ||
        again->format.dimension != read->format.dimension)
    {
        std::abort();
    }
    return 0;
}
