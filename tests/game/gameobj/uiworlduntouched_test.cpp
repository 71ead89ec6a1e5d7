// The in-game UI's mirror of the world, and the in-game UI over it, change nothing the
// simulation checksums or saves: the scripted sample match on ash_fields, with the mirror
// attached and driven every frame as the session drives it (its sync lists swapped between
// steps, its state published after each step on the thread that stepped, synchronised every
// frame), gives the checksum stream of the bare match, with the steps on the main thread and on
// a worker thread, and with the in-game interface listening to the game events and running its
// frames, and its frame-50 save is the bare match's byte for byte. While the steps run on the
// worker, the interface reads the mirrored states every moment of the step: the stepping side
// never waits for a lock.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/filesystem/filepath.h"
#include "game/gameengine/savedgames.h"
#include "game/gameengine/worldmanager.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/scripting/scriptinglibraries.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/animator/actoranimator.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemodui/modui.h"
#include "game/gamemodui/testvisual.h"
#include "game/gamemodui/uientity.h"
#include "game/gamemodui/uisquad.h"
#include "game/gamemodui/uiworld.h"
#include "support/ashfieldsscript.h"
#include "support/ashfieldsstart.h"
#include "support/quietgameui.h"
#include "support/tempfolder.h"

namespace
{
constexpr int kFrames = 90;
constexpr int kSaveFrame = 50;

enum class Mode
{
    Bare,         // no mirror, steps on the main thread
    MainStep,     // the mirror, steps on the main thread
    WorkerStep,   // the mirror, steps on a worker; the frame's sync overlaps the step
    WorkerReads,  // the mirror, steps on a worker; the interface reads states during the step
    Interface,    // the mirror and the in-game interface over it, listening to the game events
};

struct MirrorRun
{
    bool loaded = false;
    std::vector<uint32_t> checksums;
    std::string save;  // the frame-50 save's bytes
    UIWorldInterface::MirrorCounts counts;
    uint64_t statesRead = 0;  // by the interface while a step ran
};

// Every mirrored entity's and squad's current state, read as the interface reads it: the
// spawned entities and the squads seen.
uint64_t ReadStates(const std::vector<const UIEntity*>& entities,
                    const std::vector<const UISquad*>& squads)
{
    uint64_t read = 0;
    for (const UIEntity* entity : entities)
    {
        read += (entity->GetState().flags & UIEntityState::kFlagSpawned) != 0 ? 1 : 0;
    }
    for (const UISquad* squad : squads)
    {
        read += squad->GetState().hidden == 0 ? 1 : 0;
    }
    return read;
}

// `saveName`: the frame-50 save's file in `folder` (none when empty).
MirrorRun RunMatch(Mode mode, const std::string& folder, const std::string& saveName)
{
    ActionInfoRegistry::Global().DestroyAll();
    MirrorRun run;
    ActorAnimator discard;
    AnimatorDispatch& dispatch = AnimatorDispatch::Instance();
    dispatch.Clear();
    {
        const testsupport::AshFieldsMatch match(AFL2_SAMPLE_DATA, 2);
        ModWorld* world = match.GetWorld();
        if (world == nullptr || world->GetVesk() == nullptr ||
            !testsupport::LoadAshFieldsScript(*world->GetVesk()))
        {
            return run;
        }
        run.loaded = true;
        world->SimulatePre(true);
        dispatch.HandOver();
        dispatch.Execute(discard);

        // The mirror as the session makes it at the mission's begin: one visual per entity.
        GameEventSys events;
        testsupport::QuietGameUI session;
        std::unique_ptr<UIWorld> mirror;
        std::vector<std::unique_ptr<uitest::TestVisual>> visuals;
        if (mode != Mode::Bare)
        {
            mirror = std::make_unique<UIWorld>();
            world->VisitEntitiesInIdOrder(
                [&](Entity* entity)
                {
                    visuals.push_back(std::make_unique<uitest::TestVisual>(
                        static_cast<int32_t>(entity->GetID())));
                    mirror->RegisterEntityVisual(visuals.back().get(), entity->GetID());
                });
            mirror->SetLocalPlayer(world->GetPlayerAt(0));
            mirror->AttachToWorld(*world);
        }
        // The interface runs its frame and its refresh between steps, and hears the step's
        // game events (kickers, feedback, signals, ghosts and occlusion).
        ModUI* ui = nullptr;
        if (mode == Mode::Interface)
        {
            GameEventSys::SetInstance(&events);
            UICreationContext creation;
            creation.gameUI = &session;
            ui = ModUI::Create(world->GetPlayerAt(0), mirror.get(), creation);
        }
        const bool worker = mode == Mode::WorkerStep || mode == Mode::WorkerReads;
        for (int frame = 1; frame <= kFrames && !world->IsGameOver(); ++frame)
        {
            // Between steps: the lists swap, and the interface takes what it will read.
            std::vector<const UIEntity*> entities;
            std::vector<const UISquad*> squads;
            if (mirror != nullptr)
            {
                mirror->SwapSyncBuffers();
                for (const auto& [id, entity] : mirror->GetLookup().GetEntities())
                {
                    entities.push_back(entity.get());
                }
                for (const auto& [id, squad] : mirror->GetLookup().GetSquads())
                {
                    squads.push_back(squad.get());
                }
            }
            std::atomic<bool> stepping{true};
            const auto step = [&]
            {
                const GameEventSys::SimulationScope scope;
                world->Simulate();
                if (mirror != nullptr)
                {
                    mirror->PublishSimulationState();
                }
                stepping.store(false, std::memory_order_release);
            };
            if (worker)
            {
                std::thread stepper(step);
                if (mode == Mode::WorkerStep)
                {
                    mirror->SyncFromSimulation();
                }
                else
                {
                    do
                    {
                        run.statesRead += ReadStates(entities, squads);
                    } while (stepping.load(std::memory_order_acquire));
                }
                stepper.join();
            }
            else
            {
                step();
            }
            run.checksums.push_back(testsupport::WorldChecksum(*world));
            dispatch.HandOver();
            dispatch.Execute(discard);
            if (mirror != nullptr && mode != Mode::WorkerStep)
            {
                mirror->SyncFromSimulation();
            }
            if (ui != nullptr)
            {
                ui->Refresh(false);
                ui->Update(0.1f, false);
            }
            if (frame == kSaveFrame && !saveName.empty())
            {
                ScenarioInfo record;
                record.Assign(match.GetScenario());
                WorldManager::MakeSaveGameInfo(record, 0);
                EXPECT_TRUE(SavedGames::WriteSave(
                    "SAVE:" + saveName, record, *match.GetEngineWorld(), [](fs::Chunky&) {},
                    [](fs::Chunky&) {}));
                run.save = testsupport::ReadFile(folder + "/" + saveName);
            }
        }
        if (ui != nullptr)
        {
            ModUI::Destroy();
            GameEventSys::SetInstance(nullptr);
        }
        if (mirror != nullptr)
        {
            run.counts = mirror->GetMirrorCounts();
            mirror->DetachFromWorld();
        }
        dispatch.Clear();
    }
    ActionInfoRegistry::Global().DestroyAll();
    return run;
}

class UIWorldUntouchedSimulation : public ::testing::Test
{
protected:
    UIWorldUntouchedSimulation()
    {
        fs::FilePath::AddAlias("SAVE", "uiworlduntouched", m_folder.Path(), 0);
        ScriptingLibraries::Register();
    }
    ~UIWorldUntouchedSimulation() override
    {
        ScriptingLibraries::Unregister();
        fs::FilePath::RemoveAlias("SAVE", "uiworlduntouched");
    }

    testsupport::TempFolder m_folder;
};

TEST_F(UIWorldUntouchedSimulation, TheMirroredMatchChecksumsAndSavesAsTheBareOne)
{
    ASSERT_FALSE(m_folder.Path().empty());
    const MirrorRun bare = RunMatch(Mode::Bare, m_folder.Path(), "bare.sv");
    ASSERT_TRUE(bare.loaded);
    ASSERT_EQ(bare.checksums.size(), static_cast<size_t>(kFrames));
    ASSERT_FALSE(bare.save.empty());
    for (const Mode mode : {Mode::MainStep, Mode::WorkerStep, Mode::Interface})
    {
        SCOPED_TRACE(mode == Mode::MainStep     ? "main-thread step"
                     : mode == Mode::WorkerStep ? "worker-thread step"
                                                : "with the in-game interface");
        const MirrorRun mirrored = RunMatch(mode, m_folder.Path(), "mirrored.sv");
        ASSERT_TRUE(mirrored.loaded);
        EXPECT_EQ(mirrored.checksums, bare.checksums);
        EXPECT_TRUE(mirrored.save == bare.save) << "the frame-50 saves differ";
        // It mirrored the match all along.
        EXPECT_GT(mirrored.counts.entities, 0u);
        EXPECT_GT(mirrored.counts.squads, 0u);
        EXPECT_EQ(mirrored.counts.players, 2u);
    }
}

TEST_F(UIWorldUntouchedSimulation, ReadsDuringTheWorkersStepsNeverMakeTheStepWait)
{
    const MirrorRun run = RunMatch(Mode::WorkerReads, m_folder.Path(), "");
    ASSERT_TRUE(run.loaded);
    EXPECT_EQ(run.counts.stepLockWaits, 0u);
    EXPECT_GT(run.counts.entities, 0u);
    EXPECT_GT(run.counts.squads, 0u);
    EXPECT_GT(run.counts.players, 0u);
    EXPECT_GT(run.statesRead, 0u);
}
}  // namespace
