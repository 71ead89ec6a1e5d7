// Fuzz target: the giant shadow map's settings ("VIZW" with "MAPA", "SHDO" and "WTRF") over
// arbitrary bytes as a chunk container. Bad input is refused (or raises only the stream and
// chunk exceptions) and never leaves a name longer than 259 bytes; settings it accepts write
// and read back to the same values, and the second write gives the same bytes as the first.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "fuzzcheck.h"
#include "game/viz/worldviscontext.h"

namespace
{
using fuzzsupport::Check;

// Reads the settings from a container; false when they were refused.
bool Read(const uint8_t* data, size_t size, WorldVisContext& context)
{
    fs::RamStream stream;
    if (!stream.Attach(data, size))
    {
        return false;
    }
    try
    {
        fs::Chunky chunky(stream);
        return context.ReadVisualSettings(chunky);
    }
    catch (const fs::ByteStream::Exception&)
    {
        return false;
    }
}

// The settings in a container, inside the "VIZW" folder the atmosphere writer opens.
std::vector<uint8_t> Write(const WorldVisContext& context)
{
    fs::RamStream stream;
    Check(stream.Open(512));
    {
        fs::Chunky chunky(stream);
        chunky.WriteFolderChunk("VIZW", 1000);
        Check(context.WriteVisualSettings(chunky));
        chunky.PopChunk();
    }
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}

bool SameSettings(WorldVisContext& a, WorldVisContext& b)
{
    const GiantShadowMap& x = a.GetGiantShadowMap();
    const GiantShadowMap& y = b.GetGiantShadowMap();
    return x.GetName() == y.GetName() && SameBits(x.shadowSpeed, y.shadowSpeed) &&
           x.shadowScroll == y.shadowScroll && SameBits(x.waterSpeed, y.waterSpeed) &&
           x.waterScroll == y.waterScroll;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WorldVisContext context;
    const bool accepted = Read(data, size, context);
    Check(context.GetGiantShadowMap().GetName().size() < GiantShadowMap::kMaxNameBytes);
    if (!accepted)
    {
        return 0;
    }
    const std::vector<uint8_t> first = Write(context);
    WorldVisContext again;
    Check(Read(first.data(), first.size(), again));
    Check(SameSettings(context, again));
    Check(Write(again) == first);
    return 0;
}
