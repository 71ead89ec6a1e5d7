// Fuzz target: the reader of the terrain chunk TERR. The first byte chooses whether the water
// heights are read; the rest is a container. Bad input must be refused only by the stream and
// chunk exceptions; a terrain that reads must write a tree that reads back and writes the
// same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "game/dirt/terrainsavechunk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
std::unique_ptr<Dirt::TerrainData> Load(const uint8_t* data, size_t size, bool loadWater)
{
    fs::RamStream stream;
    stream.Attach(data, size);
    fs::Chunky reader(stream);
    return Dirt::LoadTerrain(reader, loadWater);
}

std::vector<uint8_t> Save(const Dirt::TerrainData& terrain)
{
    fs::RamStream stream;
    stream.Open(0);
    fs::Chunky writer(stream);
    Dirt::SaveTerrain(writer, terrain);
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
    {
        return 0;
    }
    const bool loadWater = (data[0] & 1) != 0;
    std::unique_ptr<Dirt::TerrainData> terrain;
    try
    {
        terrain = Load(data + 1, size - 1, loadWater);
    }
    catch (const fs::ByteStream::Exception&)
    {
        return 0;
    }
    if (terrain == nullptr)
    {
        return 0;
    }
    const std::vector<uint8_t> first = Save(*terrain);
    const std::unique_ptr<Dirt::TerrainData> again = Load(first.data(), first.size(), loadWater);
    if (again == nullptr || Save(*again) != first)
    {
        std::abort();
    }
    return 0;
}
