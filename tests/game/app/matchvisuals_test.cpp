// The scripted sample match on ash_fields with the visual side fed only by the animator records:
// after every step the records are handed over and executed into the executor, its update list
// steps at the full fraction. Every spawned entity has exactly one visual, named by its id and
// placed bit for bit where the entity stands; despawned entities have none; the visuals of
// removed entities are orphans the executor no longer holds. The checksum stream is the one of
// the match without a visual side.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/scripting/scriptinglibraries.h"
#include "game/gamemod/simulation/animator/actoranimator.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/simvis/animatordispatchexecutor.h"
#include "game/simvis/animatorvisual.h"
#include "game/simvis/animatorvisualfactory.h"
#include "game/viz/vizmanager.h"
#include "support/ashfieldsscript.h"
#include "support/ashfieldsstart.h"

namespace
{
constexpr int kFrames = 300;

struct VisualRun
{
    bool loaded = false;
    std::vector<uint32_t> checksums;
    uint32_t checkedFrames = 0;
    uint32_t missing = 0;         // spawned entities without exactly one visual of their id
    uint32_t misplaced = 0;       // visuals not where their entity stands
    uint32_t despawnedShown = 0;  // held visuals of entities not spawned
    uint32_t strayHeld = 0;       // held visuals of no live entity
    uint32_t maxSpawned = 0;
    uint64_t orphaned = 0;
    uint64_t orphansInManager = 0;
};

// Every visual of the manager by handle id (animator visuals only).
std::vector<const AnimatorVisual*> VisualsOf(uint32_t id)
{
    std::vector<Viz::Object*> all;
    Viz::Manager::Instance()->GetAllObjects(all);
    std::vector<const AnimatorVisual*> found;
    for (const Viz::Object* object : all)
    {
        const auto* visual = dynamic_cast<const AnimatorVisual*>(object);
        if (visual != nullptr && visual->GetHandleID() == id)
        {
            found.push_back(visual);
        }
    }
    return found;
}

void Check(ModWorld& world, AnimatorDispatchExecutor& executor, VisualRun& run)
{
    ++run.checkedFrames;
    std::set<uint32_t> live;
    uint32_t spawned = 0;
    world.VisitEntitiesInIdOrder(
        [&](Entity* entity)
        {
            live.insert(entity->GetID());
            Visual* held = executor.FindVisual(entity->GetID());
            if (!entity->HasEntityFlag(Entity::EF_Spawned))
            {
                run.despawnedShown += held != nullptr ? 1 : 0;
                return;
            }
            ++spawned;
            const std::vector<const AnimatorVisual*> visuals = VisualsOf(entity->GetID());
            if (held == nullptr || visuals.size() != 1 || visuals.front() != held)
            {
                ++run.missing;
                return;
            }
            // At the full fraction the visual shows the last step's transform.
            held->GetBehaviour()->Update(0.0f);
            const Math::Matrix43f shown = held->GetTransform();
            const Math::Matrix43f at = entity->GetTransform();
            if (std::memcmp(&shown, &at, sizeof(shown)) != 0)
            {
                ++run.misplaced;
            }
        });
    run.maxSpawned = std::max(run.maxSpawned, spawned);
    std::vector<Viz::Object*> all;
    Viz::Manager::Instance()->GetAllObjects(all);
    uint64_t orphans = 0;
    for (const Viz::Object* object : all)
    {
        const auto* visual = dynamic_cast<const AnimatorVisual*>(object);
        if (visual == nullptr)
        {
            continue;
        }
        const bool held = executor.FindVisual(visual->GetHandleID()) == visual;
        if (held && live.count(visual->GetHandleID()) == 0)
        {
            ++run.strayHeld;
        }
        orphans += held ? 0 : 1;
    }
    run.orphansInManager = orphans;
}

// The scripted match for kFrames steps, its records drained after each one: into the executor
// when `shown`, else into a sink that keeps nothing.
VisualRun RunMatch(bool shown)
{
    VisualRun run;
    ActorAnimator discard;
    AnimatorDispatch& dispatch = AnimatorDispatch::Instance();
    dispatch.Clear();
    if (shown)
    {
        Viz::Manager::Initialize();
        Viz::Manager::Instance()->RegisterFactory(new AnimatorVisualFactory(),
                                                  AnimatorVisualFactory::kPrefix);
    }
    {
        AnimatorDispatchExecutor executor;
        executor.SetLocalPlayerIndex(0);
        ActorAnimator& sink = shown ? static_cast<ActorAnimator&>(executor) : discard;
        const testsupport::AshFieldsMatch match(AFL2_SAMPLE_DATA, 2);
        ModWorld* world = match.GetWorld();
        if (world != nullptr && world->GetVesk() != nullptr &&
            testsupport::LoadAshFieldsScript(*world->GetVesk()))
        {
            run.loaded = true;
            world->SimulatePre(true);
            dispatch.HandOver();
            dispatch.Execute(sink);
            for (int frame = 1; frame <= kFrames && !world->IsGameOver(); ++frame)
            {
                world->Simulate();
                run.checksums.push_back(testsupport::WorldChecksum(*world));
                dispatch.HandOver();
                dispatch.Execute(sink);
                if (shown)
                {
                    executor.GetUpdateList().MarkNewFrame();
                    executor.GetUpdateList().SetFraction(1.0f);
                    executor.GetUpdateList().ProcessNewFrame();
                    // The frame's update: destroyed visuals go (no view, so none is moved).
                    Viz::Manager::Instance()->Update(0.1f);
                    Check(*world, executor, run);
                }
            }
        }
        run.orphaned = executor.GetCounts().orphaned;
        dispatch.Clear();
    }
    if (shown)
    {
        Viz::Manager::Shutdown();
    }
    return run;
}

TEST(MatchVisuals, EverySpawnedEntityHasOneVisualWhereItStandsAndTheMatchIsTheSame)
{
    ScriptingLibraries::Register();
    const VisualRun bare = RunMatch(false);
    const VisualRun shown = RunMatch(true);
    ScriptingLibraries::Unregister();

    ASSERT_TRUE(bare.loaded);
    ASSERT_TRUE(shown.loaded);
    EXPECT_EQ(shown.checksums, bare.checksums);
    EXPECT_EQ(shown.checkedFrames, shown.checksums.size());
    EXPECT_GT(shown.maxSpawned, 10u);
    EXPECT_EQ(shown.missing, 0u);
    EXPECT_EQ(shown.misplaced, 0u);
    EXPECT_EQ(shown.despawnedShown, 0u);
    EXPECT_EQ(shown.strayHeld, 0u);
    // The visuals of removed entities stay as orphans the executor let go.
    EXPECT_GT(shown.orphaned, 0u);
    EXPECT_EQ(shown.orphansInManager, shown.orphaned);
}
}  // namespace
