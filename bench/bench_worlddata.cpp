// Reading the world data of a scenario with 10,000 entities, beside a bare walk over the
// same container's chunks (entering each, reading nothing). The counter "ratio" is the read's
// time over the walk's, both taken in the same run (goal: at most 4). Making the empty world
// and tearing the full one down are left out of the read's time.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "chunkwalk.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/entityextinfo.h"
#include "engine/corvane/propertysystem/pbfrinternal.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/world.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/filepath.h"
#include "engine/filesystem/ramstream.h"
#include "game/gameengine/engineworld.h"
#include "game/gameengine/worlddata.h"
#include "game/gameengine/worldsave.h"

namespace
{
constexpr int kEntities = 10000;
constexpr int kBlueprints = 8;

// A blueprint database of a few units and the world data of a world full of them.
struct Fixture
{
    // Writes the blueprint files, loads them, fills a world and saves it to memory. The world is
    // dropped at the end and its saved bytes are what the benchmarks read.
    Fixture()
    {
        PBFRInternal::RegisterBag<EntityExtInfo>();
        folder = std::filesystem::temp_directory_path() / "afl2_bench_worlddata";
        std::filesystem::create_directories(folder / "EBPs");
        for (int i = 0; i < kBlueprints; ++i)
        {
            // The temporary stream closes at the end of the statement, so each file is complete
            // before LoadAll. Opening it truncates what an earlier run left.
            std::ofstream(folder / "EBPs" / ("unit" + std::to_string(i) + ".attr"))
                << "attrib 1\nentity_blueprint_ext = { art_name = \"unit\" }\n";
        }
        // The alias must exist before loading, and its name must match the base path set below.
        fs::FilePath::AddAlias("BenchWorld", "folder", folder.string(), 0);
        PropertyBagGroupManager& manager = PropertyBagGroupManager::Create();
        manager.SetBasePath("BenchWorld:");
        manager.AddTypeMapping("EBPs\\", 0);
        manager.LoadAll();

        std::unique_ptr<EngineWorld> engine =
            EngineWorld::AroundCoreWorld(std::make_unique<World>());
        World& world = *engine->GetWorld();
        // The player comes first because every entity below is created for its ID.
        world.AddPlayer(std::make_unique<Player>(Player::Base_PlayerID));
        for (int i = 0; i < kEntities; ++i)
        {
            // Blueprints are dealt out in turn, 1250 entities to each. Entity 1234 uses unit2 and
            // stands at x 34, z 12 of the 100 x 100 grid.
            const std::string name = "ebps\\unit" + std::to_string(i % kBlueprints);
            const int row = i / 100;
            Entity* entity =
                world.CreateEntity(manager.GetGroup(name), Player::Base_PlayerID,
                                   {static_cast<float>(i % 100), 0.0f, static_cast<float>(row)});
            world.SpawnEntity(*entity, entity->GetPosition());
        }
        fs::RamStream stream;
        stream.Open(1 << 20);
        {
            // The inner scope destroys the Chunky before the buffer is copied, so nothing its
            // destructor may do to the stream comes too late.
            fs::Chunky chunky(stream);
            WorldData::WriteWorldData(chunky, *engine, WorldSave::kModeScenario);
        }
        // Copied out because the stream ends with the constructor.
        bytes.assign(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
    }

    std::filesystem::path folder;
    std::vector<uint8_t> bytes;
};

const Fixture& GetFixture()
{
    // Built on the first call and shared after that. Callers fetch it before their timing loop, so
    // its cost stays out of the results.
    static const Fixture fixture;
    return fixture;
}

// Reads into a fresh world; making and tearing down the world are not part of the read.
std::unique_ptr<EngineWorld> NewWorld()
{
    return EngineWorld::AroundCoreWorld(std::make_unique<World>());
}

// Reads with the same mode the fixture wrote with. The returned entity count gives the caller a
// result to check or to keep from being optimised away.
size_t ReadWorld(const std::vector<uint8_t>& bytes, EngineWorld& engine)
{
    fs::RamStream stream;
    stream.Attach(bytes.data(), bytes.size());
    fs::Chunky chunky(stream);
    WorldData::ReadWorldData(engine, chunky, WorldSave::kModeScenario, false);
    return engine.GetWorld()->GetEntityCount();
}

void BM_ReadWorldData(benchmark::State& state)
{
    const Fixture& fixture = GetFixture();
    for (auto _ : state)
    {
        state.PauseTiming();
        std::unique_ptr<EngineWorld> engine = NewWorld();
        state.ResumeTiming();
        benchmark::DoNotOptimize(ReadWorld(fixture.bytes, *engine));
        state.PauseTiming();
        // Destroyed by hand while the clock is paused. Left to the end of the scope, the teardown
        // would run after ResumeTiming and be counted.
        engine.reset();
        state.ResumeTiming();
    }
    // Counts entities, not worlds, so the library's rate is entities per second: 5 iterations give
    // 50,000 items.
    state.SetItemsProcessed(state.iterations() * kEntities);
}

void BM_WalkChunks(benchmark::State& state)
{
    const Fixture& fixture = GetFixture();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(bench::WalkChunks(fixture.bytes));
    }
}

// Times each read and the walk after it with its own clock, so both halves of the ratio come from
// the same iteration. t1 ends the read and starts the walk.
void BM_Ratio(benchmark::State& state)
{
    const Fixture& fixture = GetFixture();
    double readSeconds = 0.0;
    double walkSeconds = 0.0;
    for (auto _ : state)
    {
        std::unique_ptr<EngineWorld> engine = NewWorld();
        const auto t0 = std::chrono::steady_clock::now();
        const size_t read = ReadWorld(fixture.bytes, *engine);
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(bench::WalkChunks(fixture.bytes));
        const auto t2 = std::chrono::steady_clock::now();
        engine.reset();
        // Checked after t2, so it costs neither side time. An incomplete read would look fast, so
        // it ends the benchmark with an error before its times are added.
        if (read != kEntities)
        {
            state.SkipWithError("the read lost entities");
            return;
        }
        readSeconds += std::chrono::duration<double>(t1 - t0).count();
        walkSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    // Divides the sums, so longer iterations weigh more: reads of 30 and 50 ms over walks of 10
    // and 30 ms give 80 / 40 = 2.
    state.counters["ratio"] = walkSeconds > 0.0 ? readSeconds / walkSeconds : 0.0;
}
}  // namespace

// The 10000 in these names is plain text and has to be changed together with kEntities.
BENCHMARK(BM_ReadWorldData)->Name("WorldData/Read10000")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkChunks)->Name("Chunky/Walk10000")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ratio)->Name("Ratio/ReadOverWalk")->Unit(benchmark::kMillisecond);
