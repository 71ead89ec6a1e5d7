// Fuzz target: a saved game's whole-file checksum check, then the file from its description SDSC
// through the precache section PRCH and the saved-game folder SVGM to the end of its world folder
// SCEN in saved-game mode, the application's chunks in the world folder passed over as the match
// load does. Bad input may only be refused with the stream or chunk exceptions; what a saved game
// that reads writes must read back, and from then on reading and writing gives the same bytes.
// The sample blueprints are loaded once, so that the entities of the seed saves are put back.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "chunkroundtrip.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "game/gameengine/engineworld.h"
#include "game/gameengine/savedgames.h"
#include "game/gameengine/scenarioinfo.h"
#include "game/gameengine/worldmanager.h"
#include "sampleworldsetup.h"

namespace
{
// The application's folder at the reader, when it stands there: passed over.
void SkipFolder(fs::Chunky& chunky, fs::ChunkId id)
{
    fs::Chunky::ChunkHeader next;
    if (chunky.PeekNextChunk(next) && next.GetId() == id)
    {
        chunky.SkipNextChunk();
    }
}

struct Loaded
{
    ScenarioInfo scenario;
    std::unique_ptr<EngineWorld> world;
};

// Null when the bytes are not even a container or not a saved game.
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
    if (loaded->scenario.GetFileType() != ScenarioInfo::kFileTypeSavedGame)
    {
        return nullptr;
    }
    WorldManager::ReadPrecache(chunky);
    loaded->world = WorldManager::CreateGameWorld();
    WorldManager::ReadSavedGameData(chunky);
    WorldManager::ReadScenarioWorld(
        chunky, [](fs::Chunky& in, int32_t) { SkipFolder(in, fs::ChunkId("APPD")); },
        ScenarioInfo::kFileTypeSavedGame,
        [](fs::Chunky& in, EngineWorld&, int32_t) { SkipFolder(in, fs::ChunkId("APST")); },
        *loaded->world, loaded->scenario.HasWaterData());
    return loaded;
}

// The chunks WorldManager::SaveGame writes, with the description as read (SaveGame dates it).
std::vector<uint8_t> Save(const Loaded& loaded)
{
    fs::RamStream stream;
    stream.Open(4096);
    {
        fs::Chunky chunky(stream);
        WorldManager::WriteScenarioHeader(chunky, loaded.scenario);
        WorldManager::WritePrecache(chunky, *loaded.world);
        WorldManager::WriteSavedGameData(chunky);
        WorldManager::WriteScenarioWorld(ScenarioInfo::kFileTypeSavedGame, chunky, {}, {},
                                         *loaded.world);
    }
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::SetUpSampleWorldOnce();
    // The whole-file check the loaders run first: it answers, whatever the bytes. The chunks
    // are read past it (a fuzzer seldom makes a checksum that matches).
    std::string reason;
    SavedGames::VerifyChecksum(std::span<const uint8_t>(data, size), reason);
    return fuzzsupport::FileRoundTrip(data, size, Load, Save);
}
