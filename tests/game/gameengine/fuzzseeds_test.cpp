// The seeds of the precache and marker file fuzz targets are what our writers write: the test
// fails when a writer changes and its seeds were not written again (AFL2_WRITE_SEEDS=1 writes
// them into the source tree).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/world.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "game/gameengine/engineworld.h"
#include "game/gameengine/worldmanager.h"
#include "game/gamemod/mod/markermanager.h"
#include "game/viz/vizmanager.h"

namespace
{
std::string Written(const std::function<void(fs::Chunky&)>& write)
{
    fs::RamStream stream;
    stream.Open(256);
    {
        fs::Chunky chunky(stream);
        write(chunky);
    }
    return std::string(reinterpret_cast<const char*>(stream.GetBuffer()), stream.GetBufferLength());
}

void CheckSeed(const std::string& target, const std::string& name, const std::string& bytes)
{
    const char* source = std::getenv("AFL2_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::filesystem::path path =
        std::filesystem::path(source) / "fuzz/corpus" / target / name;
    const char* write = std::getenv("AFL2_WRITE_SEEDS");
    if (write != nullptr && std::string(write) == "1")
    {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    std::ifstream in(path, std::ios::binary);
    const std::string stored((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
    EXPECT_EQ(stored, bytes) << path;
}

TEST(FuzzSeeds, PrecacheSectionsAreOurWritersOutput)
{
    PropertyBagGroup rifleman("sbps\\rifleman", "x", 1, 0);
    PropertyBagGroup tank("SBPS\\Tank", "x", 1, 1);
    const std::unique_ptr<EngineWorld> engine = WorldManager::CreateGameWorld();
    CheckSeed("fuzz_precache", "empty_world.chunk",
              Written([&](fs::Chunky& chunky) { WorldManager::WritePrecache(chunky, *engine); }));
    for (int i = 0; i < 4; ++i)
    {
        engine->GetWorld()->CreateEntity(i % 2 == 0 ? &rifleman : &tank, 0, {});
    }
    CheckSeed("fuzz_precache", "blueprints.chunk",
              Written([&](fs::Chunky& chunky) { WorldManager::WritePrecache(chunky, *engine); }));
    Viz::Manager::Create();
    Viz::Manager::Instance()->UseBlueprint("art\\tree");
    CheckSeed("fuzz_precache", "visuals_and_blueprints.chunk",
              Written([&](fs::Chunky& chunky) { WorldManager::WritePrecache(chunky, *engine); }));
    Viz::Manager::Destroy();
}

TEST(FuzzSeeds, MarkerFilesAreOurWritersOutput)
{
    MarkerManager markers;
    CheckSeed(
        "fuzz_scenariomarkers", "empty.scenariomarker",
        Written([&](fs::Chunky& chunky) { WorldManager::WriteScenarioMarkers(chunky, markers); }));
    MarkerObj marker;
    marker.id = 1;
    marker.name = "start_1";
    marker.type = "basic_marker";
    marker.position = {12.0f, 0.0f, -40.5f};
    marker.proximityRadius = 8.0f;
    markers.AddMarker(marker);
    marker.id = 7;
    marker.name = "bridge";
    marker.type = "area";
    marker.proximityType = MarkerObj::kProximityRectangle;
    markers.AddMarker(marker);
    CheckSeed(
        "fuzz_scenariomarkers", "two.scenariomarker",
        Written([&](fs::Chunky& chunky) { WorldManager::WriteScenarioMarkers(chunky, markers); }));
}
}  // namespace
