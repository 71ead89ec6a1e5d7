// Fuzz target: the game world's chunks of a map or saved game (ModWorld::OnLoad, then the
// deferred objectives) over arbitrary bytes, into a fresh world over a 16 x 16 terrain. Bad
// input must be refused only by the stream and chunk exceptions; a world that reads must save
// bytes that read back and save again the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/simterrain.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
const SimTerrain& Terrain()
{
    static const SimTerrain terrain(16, 16);
    return terrain;
}

// The world read from the bytes, or null when they were refused.
std::unique_ptr<ModWorld> Load(const uint8_t* data, size_t size, bool& saveGame)
{
    auto world = std::make_unique<ModWorld>();
    world->SetTerrain(Terrain());
    fs::RamStream stream;
    if (!stream.Attach(data, size))
    {
        return nullptr;
    }
    try
    {
        fs::Chunky chunky(stream);
        world->OnLoad(chunky);
        saveGame = world->HasDeferredLoad();
        world->LoadDeferred();
    }
    catch (const fs::ByteStream::Exception&)
    {
        return nullptr;
    }
    return world;
}

std::vector<uint8_t> Save(const ModWorld& world, bool saveGame)
{
    fs::RamStream stream;
    stream.Open(256);
    {
        fs::Chunky chunky(stream);
        world.OnSave(chunky, saveGame);
    }
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bool saveGame = false;
    const std::unique_ptr<ModWorld> world = Load(data, size, saveGame);
    if (world == nullptr)
    {
        return 0;
    }
    const std::vector<uint8_t> first = Save(*world, saveGame);
    bool again = false;
    const std::unique_ptr<ModWorld> reloaded = Load(first.data(), first.size(), again);
    if (reloaded == nullptr || again != saveGame || Save(*reloaded, saveGame) != first)
    {
        std::abort();
    }
    return 0;
}
