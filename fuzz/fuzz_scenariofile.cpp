// Fuzz target: a scenario file from its description SDSC to the end of its world data GEWD,
// as maps and saved games arrive from other users. Bad input may only be refused with the
// stream or chunk exceptions; what a world that reads writes must read back, and from then on
// reading and writing gives the same bytes (the first write may add what every loaded world
// has, such as an empty wall list). The sample blueprints are loaded once, so that the
// entities of the seed maps are put back.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "chunkroundtrip.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "game/gameengine/engineworld.h"
#include "game/gameengine/scenarioinfo.h"
#include "game/gameengine/worldmanager.h"
#include "sampleworldsetup.h"

namespace
{
struct Loaded
{
    ScenarioInfo scenario;
    std::unique_ptr<EngineWorld> world;
};

// Null when the bytes are not even a container.
std::unique_ptr<Loaded> Load(const uint8_t* data, size_t size)
{
    fs::RamStream stream;
    if (!stream.Attach(data, size))
    {
        return nullptr;
    }
    fs::Chunky chunky(stream);
    auto loaded = std::make_unique<Loaded>();
    WorldManager::ReadScenarioHeader(chunky, loaded->scenario);
    loaded->world = WorldManager::CreateGameWorld();
    WorldManager::ReadScenarioWorld(chunky, {}, loaded->scenario.GetFileType(), {}, *loaded->world,
                                    loaded->scenario.HasWaterData());
    return loaded;
}

std::vector<uint8_t> Save(const Loaded& loaded)
{
    fs::RamStream stream;
    stream.Open(4096);
    {
        fs::Chunky chunky(stream);
        WorldManager::WriteScenarioHeader(chunky, loaded.scenario);
        WorldManager::WriteScenarioWorld(loaded.scenario.GetFileType(), chunky, {}, {},
                                         *loaded.world);
    }
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::SetUpSampleWorldOnce();
    return fuzzsupport::FileRoundTrip(data, size, Load, Save);
}
