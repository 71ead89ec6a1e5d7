// Fuzz target: the game world's chunks of a map or saved game (ModWorld::OnLoad, then the
// deferred objectives) over arbitrary bytes, into a fresh world over a 16 x 16 terrain. Bad
// input must be refused only by the stream and chunk exceptions; a world that reads must save
// bytes that read back and save again the same, in the form it was read (map or saved game).

#include <cstddef>
#include <cstdint>
#include <memory>

#include "chunkroundtrip.h"
#include "game/dirt/flatterrain.h"
#include "game/dirt/terrain.h"
#include "game/gamemod/mod/modworld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
struct LoadedWorld
{
    std::unique_ptr<ModWorld> world = std::make_unique<ModWorld>();
    bool saveGame = false;
};

std::unique_ptr<LoadedWorld> Load(fs::Chunky& chunky)
{
    static const std::unique_ptr<Dirt::Terrain> terrain = Dirt::BuildFlatTerrain(16, 16);
    auto loaded = std::make_unique<LoadedWorld>();
    loaded->world->SetTerrain(terrain.get());
    loaded->world->OnLoad(chunky);
    loaded->saveGame = loaded->world->HasDeferredLoad();
    loaded->world->LoadDeferred();
    return loaded;
}

void Save(const LoadedWorld& loaded, fs::Chunky& chunky)
{
    loaded.world->OnSave(chunky, loaded.saveGame);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzsupport::RoundTrip(data, size, Load, Save);
}
