#pragma once

// The effect-action match of effectactionfixture.h for the dca trigger tests: a terrain poster
// that keeps what was posted, the presentation hand-off emptied before and after each test,
// and a cast of troopers of player A: an executer at the origin, a victim at x = 4 and a squad
// of three from x = 10.

#include <cstdint>
#include <string>
#include <vector>

#include "effectactionfixture.h"
#include "engine/math/matrix.h"
#include "engine/util/dcakey.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/animator/animatorrecordingsink.h"
#include "game/gamemod/simulation/animator/terrainactionposter.h"

namespace simtest
{
// Keeps what was posted to the terrain; ids count from `next`.
struct RecordingPoster : TerrainActionPoster
{
    struct Start
    {
        uint32_t id;
        dca::Key action;
        Math::Matrix43f transform;
        const Player* owner;
    };
    uint32_t PostStartAction(dca::Key action, const Math::Matrix43f& transform,
                             const Player* owner) override
    {
        starts.push_back({next, action, transform, owner});
        return next++;
    }
    void PostStopAction(uint32_t id) override { stops.push_back(id); }

    uint32_t next = 0x80000000u;
    std::vector<Start> starts;
    std::vector<uint32_t> stops;
};

// A cast of the fixture's troopers.
struct TrooperCast
{
    Entity* executer = nullptr;
    Entity* victim = nullptr;
    Squad* squad = nullptr;
};

class TriggerFixtureTest : public EffectActionTest
{
protected:
    void SetUp() override
    {
        EffectActionTest::SetUp();
        AnimatorDispatch::Instance().Clear();
        TerrainActionPoster::SetInstance(&poster);
        unit = sim.blueprints.Make("ebps\\trooper", {});
    }
    void TearDown() override
    {
        TerrainActionPoster::SetInstance(nullptr);
        AnimatorDispatch::Instance().Clear();
        EffectActionTest::TearDown();
    }

    TrooperCast SpawnCast()
    {
        TrooperCast cast;
        cast.executer = sim.Spawn(unit, kPlayerA, 0.0f, 0.0f);
        cast.victim = sim.Spawn(unit, kPlayerA, 4.0f, 0.0f);
        cast.squad =
            sim.SpawnSquad(sim.SquadBlueprint("sbps\\troopers"), unit, kPlayerA, 3, 10.0f, 0.0f);
        return cast;
    }
    // The hand-off records since the last drain.
    static std::vector<std::string> Drain()
    {
        AnimatorRecordingSink sink;
        AnimatorDispatch::Instance().Flush(sink);
        return sink.Describe();
    }

    RecordingPoster poster;
    const PropertyBagGroup* unit = nullptr;
};
}  // namespace simtest
