// Fuzz target: the game stamp reader ("GSMP") over arbitrary bytes, as stamp files come with
// user content, stamped into a world over a small terrain. Bad input must be refused only by
// the stream and chunk exceptions, and no count may allocate beyond what the file holds.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "game/dirt/flatterrain.h"
#include "game/dirt/terrain.h"
#include "game/gameengine/gamestamp.h"
#include "game/gameengine/wallsplinemanager.h"
#include "game/gamemod/mod/modworld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::unique_ptr<Dirt::Terrain> terrain = Dirt::BuildFlatTerrain(16, 16);
    static std::unique_ptr<ModWorld> world = []
    {
        auto made = CreateModWorld(nullptr);
        made->SetTerrain(terrain.get());
        return made;
    }();
    fs::RamStream stream;
    if (!stream.Attach(data, size))
    {
        return 0;
    }
    WallSplineManager walls;
    EntityGroupTemp out;
    try
    {
        fs::Chunky chunky(stream);
        ReadGameStamp(chunky, *world, walls, nullptr, Math::Matrix43f::Identity(), out);
    }
    catch (const fs::ByteStream::Exception&)
    {
    }
    return 0;
}
