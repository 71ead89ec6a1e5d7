// Fuzz target: the colour ramp reader over arbitrary bytes as the payload of a data chunk. Bad
// input may only raise the stream or chunk exceptions and leaves the ramp as it was; a ramp it
// accepts writes and reads back to the same keys, and samples anywhere without fault to a
// colour whose every byte lies between those of two of its keys.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "fuzzcheck.h"
#include "shared/renderanim/raypick.h"

namespace
{
using fuzzsupport::Check;

// The payload in one data chunk of a container.
std::vector<uint8_t> Wrap(const void* payload, size_t size)
{
    fs::RamStream stream;
    Check(stream.Open(size + 64));
    {
        fs::Chunky chunky(stream);
        chunky.WriteDataChunk("RAMP", 1);
        chunky.GetAdapter().WriteBytes(payload, size);
        chunky.PopChunk();
    }
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

// Reads the ramp from the wrapped payload; false when the reader refused it.
bool Read(const std::vector<uint8_t>& container, ra::ColourRamp& ramp)
{
    fs::RamStream stream;
    Check(stream.Attach(container.data(), container.size()));
    fs::Chunky chunky(stream);
    chunky.ReadDataChunk("RAMP", 1);
    try
    {
        ra::ReadColourRamp(chunky, ramp);
    }
    catch (const fs::ByteStream::Exception&)
    {
        return false;
    }
    return true;
}

// The keys' bytes, so that keys with positions that are no number compare too.
std::vector<uint8_t> KeyBytes(const ra::ColourRamp& ramp)
{
    std::vector<uint8_t> bytes(ramp.size() * 8);
    for (size_t i = 0; i < ramp.size(); ++i)
    {
        std::memcpy(bytes.data() + i * 8, &ramp[i].position, 4);
        std::memcpy(bytes.data() + i * 8 + 4, &ramp[i].colour, 4);
    }
    return bytes;
}

void CheckSample(const ra::ColourRamp& ramp, float position)
{
    const uint32_t colour = ra::SampleColourRamp(ramp, position);
    if (ramp.empty())
    {
        Check(colour == ra::kEmptyRampColour);
        return;
    }
    for (int shift = 0; shift < 32; shift += 8)
    {
        const uint32_t byte = (colour >> shift) & 0xFFu;
        uint32_t low = 0xFFu;
        uint32_t high = 0;
        for (const ra::ColourRampKey& key : ramp)
        {
            const uint32_t keyByte = (key.colour >> shift) & 0xFFu;
            low = keyByte < low ? keyByte : low;
            high = keyByte > high ? keyByte : high;
        }
        Check(byte >= low && byte <= high);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ra::ColourRamp untouched = {{0.5f, 0x12345678u}};
    ra::ColourRamp ramp = untouched;
    if (!Read(Wrap(data, size), ramp))
    {
        Check(KeyBytes(ramp) == KeyBytes(untouched));
        return 0;
    }

    fs::RamStream stream;
    Check(stream.Open(64));
    {
        fs::Chunky chunky(stream);
        chunky.WriteDataChunk("RAMP", 1);
        ra::WriteColourRamp(chunky, ramp);
        chunky.PopChunk();
    }
    ra::ColourRamp again;
    Check(Read({stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()}, again));
    Check(KeyBytes(again) == KeyBytes(ramp));

    for (const ra::ColourRampKey& key : ramp)
    {
        CheckSample(ramp, key.position);
        CheckSample(ramp, key.position + 0.25f);
        CheckSample(ramp, key.position - 0.25f);
    }
    for (const float position : {-1e30f, -1.0f, 0.0f, 0.5f, 1.0f, 1e30f})
    {
        CheckSample(ramp, position);
    }
    return 0;
}
