// A match on the game world the world manager loads from a scenario file: the same match
// gives the same checksum stream run twice, and stepped on the main thread or as jobs.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/world.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/filepath.h"
#include "engine/filesystem/ramstream.h"
#include "engine/tessar/scheduler.h"
#include "game/game/src/gameobj/gameobj.h"
#include "game/game/src/gameobj/sync/echosynchronization.h"
#include "game/gameengine/engineworld.h"
#include "game/gameengine/worldmanager.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gameobj/gameobjtestsupport.h"
#include "support/tempfolder.h"

namespace
{
// Runs a match of 100 frames on a world loaded from a scenario file and compares the checksum
// streams of several runs. SetUp writes a small scenario into a temporary folder, reaches it
// through the Data alias and starts the scheduler. Run then starts a session whose host,
// ModWorldHost, loads that world and fills it with players and entities, while SinkEcho collects
// the checksums pushed during the steps. World, scheduler and aliases are global state, so Run
// ends with the session shut down and TearDown releases the other two.
constexpr uint32_t kFrames = 100;

// Keeps every checksum the controller hands it.
class SinkEcho : public EchoSynchronization
{
public:
    explicit SinkEcho(std::vector<uint32_t>& sink) : m_sink(sink) {}
    void PushChecksum(uint32_t checksum) override
    {
        m_sink.push_back(checksum);
        EchoSynchronization::PushChecksum(checksum);
    }

private:
    // Refers to a vector that Run declares before the session, so it outlives the synchronization
    // object.
    std::vector<uint32_t>& m_sink;
};

// The match's world is the game world of a scenario file, with a game player per slot and a
// few entities of each.
class ModWorldHost : public gameobjtest::TestHost
{
public:
    explicit ModWorldHost(const ScenarioInfo& scenario) : m_scenario(scenario) {}

    // Returns null as soon as a step fails; engineWorld owns the world, so an early return frees
    // what was built.
    std::unique_ptr<EngineWorld> CreateWorld(const GameInfo&) override
    {
        WorldManager manager;
        if (!manager.PreloadScenario(m_scenario))
        {
            return nullptr;
        }
        std::unique_ptr<EngineWorld> engineWorld = manager.LoadGameWorld(m_scenario);
        if (engineWorld == nullptr)
        {
            return nullptr;
        }
        ModWorld& world = *engineWorld->GetModWorld();
        for (uint32_t i = 0; i < info.GetPlayerCount(); ++i)
        {
            const uint32_t id = Player::Base_PlayerID + i;
            if (!world.AddPlayer(world.CreateModPlayer(id)))
            {
                return nullptr;
            }
            // Entities of each player, so that the checksums carry the entity sections.
            for (int k = 0; k < 3; ++k)
            {
                // Gives each entity its own place: player 0 stands at x 10, player 1 at x 30, with
                // z at 0, 5 and 10.
                const Math::Vector3f at{10.0f + 20.0f * static_cast<float>(i), 0.0f,
                                        5.0f * static_cast<float>(k)};
                Entity* entity = world.CreateEntity(nullptr, id, at);
                if (entity == nullptr || !world.SpawnEntity(*entity, at))
                {
                    return nullptr;
                }
            }
        }
        return engineWorld;
    }

private:
    ScenarioInfo m_scenario;
};

class ModWorldMatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fs::RamStream stream;
        stream.Open(256);
        {
            // The scope ends the chunk writer before the stream's buffer is copied into the file.
            fs::Chunky chunky(stream);
            ScenarioInfo header;
            header.SetFileType(ScenarioInfo::kFileTypeScenario);
            header.SetPath("Data:Maps/PvP/plain");
            header.SetMapSize(128, 128);
            WorldManager::WriteScenarioHeader(chunky, header);
            chunky.WriteFolderChunk("SCEN", WorldManager::kWorldVersion);
            chunky.PopChunk();
        }
        // The length is passed because the chunk data is binary and may contain zero bytes.
        m_folder.Write("Maps/PvP/plain.scenario",
                       std::string(reinterpret_cast<const char*>(stream.GetBuffer()),
                                   stream.GetBufferLength()));
        // Makes "Data:Maps/PvP/plain" lead to the file just written in the temporary folder.
        ASSERT_TRUE(fs::FilePath::AddAlias("Data", "test", m_folder.Path(), 0));
        m_scenario.SetFileType(ScenarioInfo::kFileTypeScenario);
        m_scenario.SetPath("Data:Maps/PvP/plain");
        m_scenario.SetMapSize(128, 128);
        Tessar::Scheduler::Create(2);
    }
    void TearDown() override
    {
        Tessar::Scheduler::Destroy();
        fs::FilePath::RemoveAllAliases();
    }

    // The checksum stream of a match of kFrames frames.
    std::vector<uint32_t> Run(bool worker)
    {
        ModWorldHost host(m_scenario);
        std::vector<uint32_t> checksums;
        GameObj session(&host);
        if (!worker)
        {
            // Without this request the session is expected to step as jobs, which the loop below
            // checks.
            session.RequestStepMode(GameObj::kStepModeMain);
        }
        EXPECT_TRUE(session.StartGameObj(std::make_unique<SinkEcho>(checksums), nullptr, nullptr,
                                         nullptr, nullptr));
        session.SetStatReaderState(2);
        for (int i = 0; i < 200000 && session.GetLoadState() != GameObj::LOAD_None; ++i)
        {
            session.Update(true, false, 0.0f);
        }
        EXPECT_EQ(session.GetLoadState(), GameObj::LOAD_None);
        EXPECT_NE(ModWorld::Instance(), nullptr);
        // Up to 400 updates for 100 frames, so updates that complete no step are tolerated.
        for (int i = 0; i < 4 * static_cast<int>(kFrames) && session.GetTick() < kFrames; ++i)
        {
            session.Update(true, false, 0.1f);
            // Waits for the step job, so the tick is read when no step is running; the limit keeps
            // a stuck job from hanging the test.
            for (int k = 0; k < 100000 && session.IsStepJobRunning(); ++k)
            {
                std::this_thread::yield();
            }
            if (session.GetTick() > 0)
            {
                EXPECT_EQ(session.IsStepOnWorker(), worker);
            }
        }
        EXPECT_EQ(session.GetTick(), kFrames);
        session.ShutdownGameObj();
        EXPECT_EQ(g_World, nullptr);
        return checksums;
    }

    testsupport::TempFolder m_folder;
    ScenarioInfo m_scenario;
};

TEST_F(ModWorldMatchTest, RunsGiveIdenticalChecksumStreamsOnTheMainThreadAndAsJobs)
{
    const std::vector<uint32_t> first = Run(false);
    // Two empty or very short streams would also be equal, so the length is checked first.
    ASSERT_GE(first.size(), kFrames);
    EXPECT_EQ(Run(false), first);
    EXPECT_EQ(Run(true), first);
}
}  // namespace
