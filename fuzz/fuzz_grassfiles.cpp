// Fuzz target: the grass data files, Lua text run as data. The first byte chooses the reader:
// 't' the type file (".gdf"), anything else the blade file (".bdf"); the rest is the text.
// What reads must keep within the limits: at most 32 entries of at most 7 heights, each entry
// counted among the blade names, and a finite scale.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "game/dirt/grassfiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
    {
        return 0;
    }
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] == 't')
    {
        const auto type = Dirt::ParseGrassTypeFile(text, "fuzz type");
        if (!type)
        {
            return 0;
        }
        if (type->entries.size() > Dirt::GrassTypeFile::kMaxEntries || !std::isfinite(type->scale))
        {
            std::abort();
        }
        size_t named = 0;
        for (const Dirt::GrassTypeFile::Entry& entry : type->entries)
        {
            if (entry.heights.size() > Dirt::GrassTypeFile::kMaxHeights)
            {
                std::abort();
            }
            named += entry.bladeName.empty() ? 0 : 1;
        }
        if (named > type->allBladeNames.size())
        {
            std::abort();
        }
        return 0;
    }
    const auto blade = Dirt::ParseGrassBladeFile(text, "fuzz blade");
    if (blade && !std::isfinite(blade->scale))
    {
        std::abort();
    }
    return 0;
}
