// A small match of single entities from fixture blueprints on a flat 256 x 256 area with a few
// impassable cells, ordered through the simulation controller (CommandInterface) and the echo
// strategy: three queued moves, a facing order, an evacuation, a stop in mid-walk, a move into
// an impassable cell, the capture of a point, an engineer building a structure and a death
// through the world's kill that leaves a wreck. The positions after 300 ticks are golden; two
// runs give the same checksums, and the replay plays back with no checksum error.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/util/crc/crcblock.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/dynamics/pathblockmap.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/states/statemove.h"
#include "game/gameobj/controllermatch.h"
#include "game/gameobj/replaytestsupport.h"

namespace
{
using namespace replaytest;

// Builds a whole match in one object, steps it frame by frame and condenses the outcome into a
// plain record that outlives it. In recording, orders are chosen by frame number and go through
// the command interface; in playback they come from the recorder, while the kill is applied
// directly to the world in both. A checksum is taken for each frame, and the end state is read
// before the match object is torn down. Setup, orders, the kill and the expected results share one
// numbering of walkers, 0 to 7, so the spawn order must not change.
constexpr int kFrames = 300;
// Must stay later than the last order, at frame 21, because the orders go through entity pointers
// that the kill makes stale.
constexpr int kKillFrame = 40;

// Impassable cells (floor(x + 128), floor(z + 128)).
class FixtureBlockMap : public PathBlockMap
{
public:
    // The map publishes itself as the shared instance for as long as it exists. As a member of the
    // match it is constructed before the constructor body spawns anything.
    FixtureBlockMap() { SetInstance(this); }
    ~FixtureBlockMap() override { SetInstance(nullptr); }
    uint8_t GetImpassBits(const PathCell& cell) const override
    {
        // Cell y is the world's z. The cells with x 148 and y 150 to 152 cover world x 20 to 21
        // and z 22 to 25, so the goal (20.5, 22.5) falls in cell (148, 150) and is refused.
        const bool blocked =
            (cell.x == 148 && cell.y >= 150 && cell.y <= 152) || (cell.x == 100 && cell.y == 100);
        return blocked ? 0x20 : 0;
    }
    // Reports no holder whatever the cell or mover, so through this map only the fixed cells above
    // can block a walker.
    Holder GetHolder(const PathCell& /*cell*/, const Entity& /*mover*/) const override
    {
        return H_None;
    }
};

// Owns everything one match needs and installs its members as the shared instances. Recording and
// playback each build their own from the same seed, so both start from the same state.
class EntityMatch
{
public:
    // Creators, shared instances, factories and the seed are set before the first entity is made.
    // Blueprints are likewise filled in before anything is spawned from them.
    explicit EntityMatch(uint32_t seed)
    {
        RegisterExtensionCreators();
        RegisterStateCreators();
        GameEventSys::SetInstance(&eventSys);
        ModMatchRules::SetInstance(&rules);
        world.SetEntityFactory(&entityFactory);
        world.SetSquadFactory(&squadFactory);
        world.SetRandomSeed(seed);
        world.GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
        const PropertyBagGroup* walker = blueprints.Make("ebps/walker", {"moving_ext"});
        blueprints.SetValue(walker, "moving_ext", "speed_max", 5.0f);
        blueprints.SetValue(walker, "moving_ext", "rotation_rate", 3.0f);
        const PropertyBagGroup* mortal =
            blueprints.Make("ebps/mortal", {"moving_ext", "health_ext"});
        blueprints.SetValue(mortal, "moving_ext", "speed_max", 5.0f);
        blueprints.SetValue(mortal, "health_ext", "delete_when_dead", 0.0f);
        wreck = blueprints.Make("ebps/wreck", {"health_ext"});
        blueprints.SetNamedBlueprint(mortal, "health_ext", "wreck_entity", wreck);
        for (int i = 0; i < 5; ++i)
        {
            // Places 0 to 4 stand at z 0 with x -50, -40, -30, -20 and -10.
            walkers.push_back(Spawn(walker, kFirst, -50.0f + 10.0f * static_cast<float>(i), 0.0f));
        }
        // Place 5 belongs to the second player; it is the one the kill strikes.
        walkers.push_back(Spawn(mortal, kFirst + 1, 30.0f, 30.0f));
        // A capturer in a squad that may capture, at an unowned point.
        const PropertyBagGroup* point = blueprints.Make("ebps/point", {"strategic_point_ext"});
        blueprints.SetValue(point, "strategic_point_ext", "capture_time", 30.0f);
        const PropertyBagGroup* capturers = blueprints.Make(
            "sbps/capturers", {"squad_capture_strategic_point_ext", "squad_loadout_ext",
                               "squad_ui_ext", "squad_formation_ext"});
        // Place 6, the capturer. The point is spawned one unit away, so it can capture without
        // taking a step, as its golden position expects.
        walkers.push_back(Spawn(walker, kFirst, 60.0f, -40.0f));
        world.CreateSquad(capturers, kFirst)->AddEntity(*walkers.back());
        this->point = Spawn(point, Player::InvalidID, 61.0f, -40.0f);
        // An engineer beside a structure whose construction has begun.
        const PropertyBagGroup* engineer =
            blueprints.Make("ebps/engineer", {"moving_ext", "engineer_ext"});
        blueprints.SetIndexList(engineer, "engineer_ext", "construction_menus", {0});
        const PropertyBagGroup* bunker =
            blueprints.Make("ebps/bunker", {"construction_ext", "cost_ext"});
        blueprints.SetValue(bunker, "cost_ext", "time", 50.0f);
        blueprints.SetIndexList(bunker, "construction_ext", "construction_menus", {0});
        // Place 7. The bunker stands 3 units away, near enough for the engineer to build from
        // where it is.
        walkers.push_back(Spawn(engineer, kFirst, -60.0f, -40.0f));
        structure = Spawn(bunker, kFirst, -57.0f, -40.0f);
        // Started here and not by an order, so it is not part of the recorded commands; playback
        // gets it by running this same constructor.
        GetEntityConstructionExt(*structure)->BeginConstruction();
        // Ids are taken in spawn order before the first frame, so an index means the same walker
        // in both lists even after an entity is gone.
        for (const Entity* entity : walkers)
        {
            ids.push_back(entity->GetID());
        }
    }
    // The world goes first, while rules, event system and creators are still in place, because its
    // teardown may still send events.
    ~EntityMatch()
    {
        world.DestroyWorld();
        ModMatchRules::SetInstance(nullptr);
        GameEventSys::SetInstance(nullptr);
        UnregisterStateCreators();
        UnregisterExtensionCreators();
    }
    // The shared instances point at members of this object, so a copy would leave them tied to the
    // original.
    EntityMatch(const EntityMatch&) = delete;
    EntityMatch& operator=(const EntityMatch&) = delete;

    // Condenses the world's sync token to one number, so that runs can be compared frame by frame.
    uint32_t Checksum() const
    {
        CRCBlock block;
        world.GetSyncToken(block);
        return block.GetCRCValue();
    }
    // The walker of that place, or the wreck that took the place of a dead one.
    const Entity* At(size_t index) const
    {
        if (const Entity* entity = world.GetEntityFromID(ids[index]))
        {
            return entity;
        }
        for (const Entity* entity : world.GetEntitiesInIdOrder())
        {
            if (entity->GetBlueprint() == wreck)
            {
                return entity;
            }
        }
        return nullptr;
    }
    // Results keep the order of the ids, which the golden list relies on. Each place must still
    // resolve to an entity or to the wreck.
    std::vector<std::pair<float, float>> Positions() const
    {
        std::vector<std::pair<float, float>> out;
        for (size_t i = 0; i < ids.size(); ++i)
        {
            const Entity* entity = At(i);
            out.emplace_back(entity->GetPosition().x, entity->GetPosition().z);
        }
        return out;
    }

    // Declared first, so it is constructed before and destroyed after every other member.
    GameEventSys::SimulationScope simulation;
    simtest::TestBlueprints blueprints;
    GameEventSys eventSys;
    simtest::TestRules rules;
    EntityFactoryImp entityFactory;
    SquadFactoryImp squadFactory;
    FixtureBlockMap blocks;
    // Declared after the factories, rules, event system and block map, so it is destroyed before
    // them.
    corvanetest::TestWorld world{2};
    std::vector<Entity*> walkers;  // valid until the kill; ids hold for good
    std::vector<uint32_t> ids;
    const PropertyBagGroup* wreck = nullptr;
    Entity* point = nullptr;
    Entity* structure = nullptr;

private:
    // An owner of Player::InvalidID makes an unowned entity, as for the capture point. The entity
    // is marked alive before it enters the world.
    Entity* Spawn(const PropertyBagGroup* blueprint, uint32_t owner, float x, float z)
    {
        Entity* entity = world.CreateEntity(blueprint, owner, {x, 0.0f, z});
        entity->SetEntityFlag(Entity::EF_Alive);
        world.SpawnEntity(*entity, {x, 0.0f, z});
        entity->GetController()->RefreshStateProcessingRequired();  // idle from the first step
        return entity;
    }
};

// The order is issued in the name of the entity's owner, so the mortal walker's move comes from
// the second player.
std::unique_ptr<WorldCommand> EntityOrder(const EntityMatch& match, uint32_t id, bool queued,
                                          const Entity& entity)
{
    return WorldDoCommandEntity(id, queued, match.world.GetPlayerFromID(entity.GetOwnerID()),
                                entity);
}

// Also serves for the facing order, where the position is the point to look at. A failed packing
// is reported by the test but the command is still returned.
std::unique_ptr<WorldCommand> MoveOrder(const EntityMatch& match, uint32_t id, bool queued,
                                        const Entity& entity, float x, float z)
{
    std::unique_ptr<WorldCommand> command = EntityOrder(match, id, queued, entity);
    Target target;
    target.SetPosition({x, 0.0f, z});
    EXPECT_TRUE(PackMoveTarget(*command, InitMoveTarget(target)));
    return command;
}

// Used only when recording. The pointers in the walker list are valid here because all orders
// precede the kill.
void IssueOrders(EntityMatch& match, CommandInterface& commands, int frame)
{
    const std::vector<Entity*>& e = match.walkers;
    switch (frame)
    {
        case 1:
            // The first move is unqueued and the next two are queued behind it. The legs are 20
            // units each, 60 in all, which takes at least 120 ticks at 0.5 a tick and fits in the
            // 300 frames.
            commands.DoCommand(MoveOrder(match, CMD_Move, false, *e[0], -50.0f, 20.0f));
            commands.DoCommand(MoveOrder(match, CMD_Move, true, *e[0], -30.0f, 20.0f));
            commands.DoCommand(MoveOrder(match, CMD_Move, true, *e[0], -30.0f, 40.0f));
            commands.DoCommand(MoveOrder(match, CMD_Face, false, *e[1], 0.0f, 0.0f));
            // The goal is 60 units away, or 120 ticks, so the stop at frame 21 finds it walking:
            // frames 1 to 20 bring it to z 10.
            commands.DoCommand(MoveOrder(match, CMD_Move, false, *e[3], -20.0f, 60.0f));
            commands.DoCommand(MoveOrder(match, CMD_Move, false, *e[4], 20.5f, 22.5f));
            // 50 units need 100 ticks, so the kill at frame 40 comes well before arrival.
            commands.DoCommand(MoveOrder(match, CMD_Move, false, *e[5], 30.0f, 80.0f));
            break;
        case 2:
        {
            std::unique_ptr<WorldCommand> evacuate = EntityOrder(match, CMD_Evacuate, false, *e[2]);
            Target target;
            target.SetPosition({-25.0f, 0.0f, -5.0f});
            EXPECT_TRUE(PackCommandFlagTarget(*evacuate, 1, target));
            commands.DoCommand(std::move(evacuate));
            break;
        }
        case 3:
        {
            std::unique_ptr<WorldCommand> capture = EntityOrder(match, CMD_Capture, false, *e[6]);
            Target point;
            point.SetEntity(*match.point);
            EXPECT_TRUE(SetCommandSingleTargetData(*capture, point));
            commands.DoCommand(std::move(capture));
            std::unique_ptr<WorldCommand> build =
                EntityOrder(match, CMD_BuildStructure, false, *e[7]);
            Target structure;
            structure.SetEntity(*match.structure);
            EXPECT_TRUE(SetCommandSingleTargetData(*build, structure));
            commands.DoCommand(std::move(build));
            break;
        }
        case 21:
            commands.DoCommand(EntityOrder(match, CMD_Stop, false, *e[3]));
            break;
        default:
            break;
    }
}

// Holds values only, no pointers into the match, so it can be compared after the match is
// destroyed. Playback leaves the kill count at 0.
struct MatchRun
{
    std::vector<uint32_t> checksums;
    std::vector<std::pair<float, float>> positions;
    std::vector<int32_t> exitStates;  // -1 for a walker that is gone
    uint32_t pointOwner = 0;
    // Starts below zero so that an unfilled record cannot pass for a finished structure, which
    // reads 0.
    float constructionLeft = -1.0f;
    bool wrecked = false;
    size_t killed = 0;  // game events 10
    size_t syncErrors = 0;
};

// Must run after the last frame and before the match goes out of scope.
void Finish(const EntityMatch& match, MatchRun& run)
{
    run.positions = match.Positions();
    for (uint32_t id : match.ids)
    {
        // Looked up by id, since the walker pointer of the killed one is no longer valid.
        const Entity* entity = match.world.GetEntityFromID(id);
        const auto* move =
            entity != nullptr
                ? static_cast<const StateMove*>(entity->GetController()->QIState(ESID_Move))
                : nullptr;
        run.exitStates.push_back(move != nullptr ? move->GetMoveExitState() : -1);
    }
    run.pointOwner = match.point->GetOwnerID();
    run.constructionLeft = GetEntityConstructionExt(*match.structure)->GetConstructionLeft();
    // At gives the walker itself while it lives, so the blueprint check is what proves that a
    // wreck replaced it.
    run.wrecked = match.At(5) != nullptr && match.At(5)->GetBlueprint() == match.wreck;
}

// Kills the mortal walker in mid-walk, in recording and playback alike.
void KillAt(EntityMatch& match, int frame)
{
    if (frame == kKillFrame)
    {
        // From z 30 the walker takes 39 steps of 0.5 in frames 1 to 39 and lies at 49.5, so the
        // kill comes before frame 40's step.
        match.world.KillEntity(*match.walkers[5], 0, false);
    }
}

class CountingKills : public GameEventSys::Listener
{
public:
    void OnGameEvent(const GameEventSys::Event& event) override
    {
        count += event.code == GameEventSys::GE_EntityKilled ? 1 : 0;
    }
    size_t count = 0;
};

// The recorder may be null, as in the golden test, which needs no replay.
MatchRun RecordMatch(GameRecorder* recorder, const GameInfo& info)
{
    EntityMatch match(info.GetRandomSeed());
    // Declared after the match, so it is destroyed before it; the listener therefore has to be
    // removed before returning.
    CountingKills kills;
    match.eventSys.AddListener(&kills);
    MatchRun run;
    run.syncErrors = RecordThroughController(
        recorder, info, kFrames,
        [&](CommandInterface& commands, int frame) { IssueOrders(match, commands, frame); },
        [&](int /*frame*/) { run.checksums.push_back(match.Checksum()); },
        [&](int frame) { KillAt(match, frame); });
    Finish(match, run);
    match.eventSys.RemoveListener(&kills);  // the world's teardown may still send
    run.killed = kills.count;
    return run;
}

// Passes no order callback: the commands come from the recorder, and only the checksums and the
// kill are supplied here.
MatchRun PlayMatch(GameRecorder& recorder, const GameInfo& info)
{
    EntityMatch match(info.GetRandomSeed());
    MatchRun run;
    run.syncErrors = PlayThroughController(
        recorder, info, kFrames, [&](int /*frame*/) { run.checksums.push_back(match.Checksum()); },
        [&](int frame) { KillAt(match, frame); });
    Finish(match, run);
    return run;
}

class EntityStateWorldTest : public ReplayTest
{
};

TEST_F(EntityStateWorldTest, EntitiesCarryOutTheirOrdersToGoldenPositions)
{
    const MatchRun run = RecordMatch(nullptr, SinglePlayerInfo());
    const std::vector<std::pair<float, float>> golden = {
        {-30.0f, 40.0f},   // three queued moves, the last waypoint reached
        {-40.0f, 0.0f},    // faced, never moved
        {-25.0f, -5.0f},   // evacuated
        {-20.0f, 10.0f},   // stopped in mid-walk after 20 ticks at 0.5 a tick
        {-10.0f, 0.0f},    // its goal cell is impassable: it never left
        {30.0f, 49.5f},    // killed in mid-walk: its wreck lies where it fell
        {60.0f, -40.0f},   // captured the point standing
        {-60.0f, -40.0f},  // built the structure standing
    };
    // Stops the test on a size mismatch, before the loop indexes both lists.
    ASSERT_EQ(run.positions.size(), golden.size());
    for (size_t i = 0; i < golden.size(); ++i)
    {
        EXPECT_FLOAT_EQ(run.positions[i].first, golden[i].first) << i;
        EXPECT_FLOAT_EQ(run.positions[i].second, golden[i].second) << i;
    }
    EXPECT_EQ(run.exitStates[0], StateMove::MES_ReachedTarget);
    EXPECT_EQ(run.exitStates[4], StateMove::MES_CantPathToTargetTerrain);
    EXPECT_EQ(run.killed, 1u);
    EXPECT_TRUE(run.wrecked);
    // The point started without an owner, so this shows that the capture went through.
    EXPECT_EQ(run.pointOwner, kFirst);
    EXPECT_EQ(run.constructionLeft, 0.0f);
}

TEST_F(EntityStateWorldTest, TwoRunsGiveTheSameChecksumsAndTheReplayPlaysBack)
{
    const auto runs =
        RecordTwiceAndPlayBack(m_recorder, SinglePlayerInfo(), kFrames, &RecordMatch, &PlayMatch);
    ExpectSameChecksumsAndNoSyncErrors(runs);
    // Exact equality, unlike the golden comparison, which allows for rounding: a replay has to
    // reproduce the same floats.
    EXPECT_EQ(runs.played.positions, runs.recorded.positions);
}
}  // namespace
