// Units thrown and stunned, over a small match on flat ground with a hill and a few impassable
// cells: a knockback action throws three riflemen (onto the hill, beside the blocked cells
// with a passable landing found, and one levitated first); a thrown soldier knocks over an
// enemy in his path but not an ally; one killed in flight with a ragdoll death finishes as a
// death throw and one without it gets its deferred death after the slide; the hero falls
// unconscious, is thrown while down, lands down and revives when healed; a deformation digs a
// crater and stopping it undoes it once. Positions, heights and states at fixed ticks are
// golden; two runs give the same checksums, draws and draw tags (the control log), and the
// replay plays back clean. The tables of the throw's and the unconscious state's edge cases
// run on the same world.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "engine/corvane/collision/terraindeformmanager.h"
#include "engine/corvane/command/customdatarecord.h"
#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/terrainfixture.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/attrtext.h"
#include "engine/util/crc/crcblock.h"
#include "engine/util/crc/synccheck.h"
#include "game/dirt/craterkind.h"
#include "game/gamemod/mod/modterraindeformation.h"
#include "game/gamemod/simulation/actions/applydeformationaction.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/knockbackaction.h"
#include "game/gamemod/simulation/dynamics/pathblockmap.h"
#include "game/gamemod/simulation/dynamics/straightlinedynamics.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/healthextinfo.h"
#include "game/gamemod/simulation/propertybags/knockbackextinfo.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/states/stateknockback.h"
#include "game/gamemod/simulation/states/stateunconscious.h"
#include "game/gameobj/controllermatch.h"
#include "game/gameobj/replaytestsupport.h"

namespace
{
using namespace replaytest;

// Runs a scripted match twice over: live, and from a recording. KnockbackMatch installs the
// singletons the simulation looks up, builds the world and spawns the cast; its At acts just
// before a step, and Observe reads the world after that step into a MatchRun. RecordMatch and
// PlayMatch join the two through the controller helpers with the same seed and the same At script,
// so their MatchRuns can be compared field by field. The tests then hold one run against literal
// values, or several runs against each other.
constexpr int kFrames = 120;
constexpr uint32_t kA = kFirst;          // the riflemen's player
constexpr uint32_t kAlly = kFirst + 1;   // allied with kA
constexpr uint32_t kEnemy = kFirst + 2;  // everyone's enemy

// Cells blocked for walking (floor(x + 64), floor(z + 64)): a short wall at x = -20.
class WallBlockMap : public PathBlockMap
{
public:
    // The map registers itself as the current instance and its destructor clears that again, so
    // one may exist at a time and it has to outlive any path query the world makes.
    WallBlockMap() { SetInstance(this); }
    ~WallBlockMap() override { SetInstance(nullptr); }
    uint8_t GetImpassBits(const PathCell& cell) const override
    {
        // With the offset of 64, cell x 44 covers world x from -20 up to -19, and cells y 61 to 66
        // cover z from -3 up to 3. A throw along z = 0 therefore meets the wall in its middle.
        return cell.x == 44 && cell.y >= 61 && cell.y <= 66 ? 0x20 : 0;
    }
    Holder GetHolder(const PathCell&, const Entity&) const override { return H_None; }
};

// Flat ground with a round hill 3 high at (20, 0); players kA and kAlly are allies. Queued
// ground changes land at the start of each step, as in the game's world.
class HillWorld : public corvanetest::TestWorld
{
public:
    HillWorld() : TestWorld(3)
    {
        // 129 samples a side span 128 cells, so column and row 64 lie at the world's origin. The
        // hill has radius 6: column 84, row 64 gives q = 0 and height 3, while column 78 gives x =
        // -6, q = 1 and height 0. Spots at distance 6 or more are therefore exactly flat.
        m_terrain = corvanetest::MakeTerrain(129, 129,
                                             [](uint32_t column, uint32_t row)
                                             {
                                                 const float x =
                                                     static_cast<float>(column) - 64.0f - 20.0f;
                                                 const float z = static_cast<float>(row) - 64.0f;
                                                 const float q = (x * x + z * z) / 36.0f;
                                                 return q < 1.0f ? 3.0f * (1.0f - q) : 0.0f;
                                             });
        SetTerrain(m_terrain.get());
    }
    // The base class was handed a raw pointer and is destroyed after m_terrain, so the pointer is
    // cleared here while the terrain still exists.
    ~HillWorld() override { SetTerrain(nullptr); }
    int32_t QueryRelationship(const Player& a, const Player& b) const override
    {
        const auto side = [](uint32_t id) { return id == kEnemy ? 1 : 0; };
        // Returns 1 for two players on the same side and 0 otherwise. kA and kAlly both map to
        // side 0 and kEnemy to side 1, which is what separates the domino pair from the friendly
        // pair.
        return side(a.GetID()) == side(b.GetID()) ? 1 : 0;
    }
    void Simulate() override
    {
        // Pending ground changes go in before the base step, so units moving in this step already
        // stand on the new ground. The instance is null until the match's constructor has created
        // it.
        if (ModTerrainDeformation* deformation = ModTerrainDeformation::Instance())
        {
            deformation->ApplyPendingDeformations(*this);
        }
        TestWorld::Simulate();
    }

private:
    std::unique_ptr<Dirt::Terrain> m_terrain;
};

std::unique_ptr<KnockbackAction> LoadKnockback(const std::string& body)
{
    AttributeTree tree;
    AttrReadError error;
    // The body is wrapped in a table named node so that the action reads its settings from inside
    // it. EXPECT is used since the ASSERT macros cannot appear in a function that returns a value.
    EXPECT_TRUE(AttrText::Parse("attrib 1\nnode = { " + body + " }\n", tree, error))
        << error.message;
    AttributesInterface attributes(tree, "abilities\\throw");
    attributes.EnterTable("node");
    auto action = std::make_unique<KnockbackAction>();
    EXPECT_TRUE(action->Load(attributes));
    attributes.LeaveTable();
    return action;
}

class KnockbackMatch
{
public:
    explicit KnockbackMatch(uint32_t seed)
    {
        // Creators, event system, rules and deformation managers are all in place before the first
        // Spawn, because entities get their extensions and states while they are being created.
        // The crater kind must likewise be defined before digAction names it.
        RegisterExtensionCreators();
        RegisterStateCreators();
        GameEventSys::SetInstance(&eventSys);
        eventSys.AddListener(&events);
        ModMatchRules::SetInstance(&rules);
        ModTerrainDeformation::Create();
        TerrainDeformManager::Create();
        TerrainDeformManager::i()->DefineKind("crater", terraintest::MakeBowlKind(2.0f));
        world.SetEntityFactory(&entityFactory);
        world.SetSquadFactory(&squadFactory);
        world.SetRandomSeed(seed);
        // Every draw folds its tag ('KNKB', 'SPRT', ...) into the control log: equal logs mean
        // the same draws of each kind in the same order.
        world.EnableControlLogging();
        world.GetCollisionSystem().SetPlayArea(128.0f, 128.0f);

        rifleman = Blueprint("ebps/rifleman", true, false);
        plain = Blueprint("ebps/plain", false, false);
        hero = Blueprint("ebps/hero", false, true);

        throwAction = LoadKnockback("flight_distance = 6, flight_loft = 0.4, domino_strength = 2");
        levitateAction =
            LoadKnockback("flight_distance = 6, flight_loft = 0.4, levitate = { duration = 0.5 }");
        digAction = std::make_unique<ApplyDeformationAction>();
        digAction->description.name = "crater";
        digAction->description.scale = {6.0f, 6.0f};
        digAction->undoable = true;

        // The units start where the throws in At give a known result. onHill begins at the hill's
        // foot, x = 14, where the height is still 0. The enemy stands 3 m behind domino on the
        // line of its throw, and ally stands in the same place relative to friendly, so those two
        // pairs differ in allegiance alone.
        onHill = Spawn(rifleman, kA, 14.0f, 0.0f);
        byWall = Spawn(rifleman, kA, -14.0f, 0.0f);
        levitated = Spawn(rifleman, kA, 0.0f, 14.0f);
        domino = Spawn(rifleman, kA, 0.0f, -14.0f);
        enemy = Spawn(rifleman, kEnemy, 0.0f, -17.0f);
        friendly = Spawn(rifleman, kA, 10.0f, -14.0f);
        ally = Spawn(rifleman, kAlly, 10.0f, -17.0f);
        ragdoll = Spawn(rifleman, kA, -30.0f, -30.0f);
        noRagdoll = Spawn(plain, kA, -30.0f, 30.0f);
        down = Spawn(hero, kA, 30.0f, -30.0f);
        digger = Spawn(plain, kA, 40.0f, 40.0f);
        // The order of this list fixes the indices used elsewhere: Observe asks for 7 (ragdoll)
        // and 8 (noRagdoll), and the golden tables have their columns and rows in this order. A
        // new unit belongs at the end.
        for (const Entity* entity : {onHill, byWall, levitated, domino, enemy, friendly, ally,
                                     ragdoll, noRagdoll, down, digger})
        {
            ids.push_back(entity->GetID());
        }
    }
    ~KnockbackMatch()
    {
        // Teardown runs against the order of setup. The running action is released and the
        // entities destroyed while the deformation managers, rules, event system and creators they
        // may use are still there.
        dig.reset();
        world.DestroyWorld();
        TerrainDeformManager::Destroy();
        ModTerrainDeformation::Destroy();
        ModMatchRules::SetInstance(nullptr);
        GameEventSys::SetInstance(nullptr);
        UnregisterStateCreators();
        UnregisterExtensionCreators();
    }
    KnockbackMatch(const KnockbackMatch&) = delete;
    KnockbackMatch& operator=(const KnockbackMatch&) = delete;

    uint32_t Checksum() const
    {
        CRCBlock block;
        world.GetSyncToken(block);
        return block.GetCRCValue();
    }
    // Looks the unit up by ID instead of using the stored pointer, so a unit removed from the
    // world comes back as null and not as a dangling pointer.
    Entity* Get(size_t index) const { return world.GetEntityFromID(ids[index]); }
    // Returns -2 for a null entity and -1 for one without a current state, so neither can be
    // mistaken for a real state in the golden tables.
    static int32_t StateOf(const Entity* entity)
    {
        if (entity == nullptr)
        {
            return -2;
        }
        const BaseState* state = entity->GetController()->GetStateProcessor().GetCurrentState();
        return state != nullptr ? state->GetStateID() : -1;
    }
    // The reference is taken without a null check, so the entity's blueprint must have
    // knockback_ext, as those made by Blueprint do. It gives the state object even when another
    // state is running: At uses it on the hero while he lies unconscious.
    static StateKnockback& Knockback(const Entity& entity)
    {
        return *static_cast<StateKnockback*>(entity.GetController()->QIState(ESID_Knockback));
    }
    static HealthExt& Health(const Entity& entity)
    {
        return *static_cast<HealthExt*>(entity.GetController()->QI(EXTID_Health));
    }
    void Throw(const KnockbackAction& action, Entity& entity, const Math::Vector3f& from) const
    {
        KnockbackAction::StartKnockback(entity, action.settings, from);
    }

    // What happens in the match, by frame; the same in recording and playback.
    void At(int frame)
    {
        switch (frame)
        {
            case 2:
                Throw(*throwAction, *onHill, {10.0f, 0.0f, 0.0f});
                Throw(*throwAction, *byWall, {-10.0f, 0.0f, 0.0f});
                Throw(*levitateAction, *levitated, {0.0f, 0.0f, 10.0f});
                Throw(*throwAction, *domino, {0.0f, 0.0f, -10.0f});
                Throw(*throwAction, *friendly, {10.0f, 0.0f, -10.0f});
                Throw(*throwAction, *ragdoll, {-26.0f, 0.0f, -30.0f});
                Throw(*throwAction, *noRagdoll, {-26.0f, 0.0f, 30.0f});
                // 500 damage is five times the hero's 100 hit points. His blueprint has
                // unconsciousEnabled, so he goes down instead of dying and is already unconscious
                // at tick 3.
                Health(*down).ApplyDamage(500.0f, 0, nullptr, nullptr);
                break;
            case 4:
                // Two frames after their throw both are still in the air, which is what makes
                // these deaths in flight. They differ by the deathRagdoll setting of their
                // blueprints.
                world.KillEntity(*ragdoll, 0, false);
                world.KillEntity(*noRagdoll, 0, false);
                break;
            case 6:
            {
                StateKnockback::Flags flags;
                // Aims at a position, unlike the other throws, which push the unit away from a
                // point. The hero starts at x = 30, so the target is 6 m away, the same distance
                // as the flight_distance of the others.
                StateKnockback::StartKnockbackToPosition({36.0f, 0.0f, -30.0f}, &Knockback(*down),
                                                         0, 0.0f, 0.4f, 3, 0.0f, flags);
                break;
            }
            case 60:
            {
                Target place;
                place.SetPosition(digger->GetPosition());
                // The returned action has to be kept: stopping it at frame 90 is what restores the
                // ground.
                dig = digAction->Execute(ConstOwnerPointer(), place, DefaultActionExecuteContext());
                break;
            }
            case 70:
                // 90 of 100 hit points is a ratio of 0.9, above the healthRatioToRevive of 0.5, so
                // the hero gets up. By now his throw of frame 6 has long ended.
                Health(*down).SetHealth(90.0f);
                break;
            case 90:
                dig->Stop();
                // The second stop must change nothing. If it undid the crater again, the ground
                // would end above its old height and the last height check would fail.
                dig->Stop();
                break;
            default:
                break;
        }
    }

    // Members are built in this order and destroyed in reverse. The world comes after the
    // blueprints, event system, factories and block map, so they exist for as long as it does.
    GameEventSys::SimulationScope simulation;
    simtest::TestBlueprints blueprints;
    GameEventSys eventSys;
    simtest::RecordingEvents events;
    simtest::TestRules rules;
    EntityFactoryImp entityFactory;
    SquadFactoryImp squadFactory;
    WallBlockMap blocks;
    HillWorld world;
    std::vector<uint32_t> ids;
    const PropertyBagGroup* rifleman = nullptr;
    const PropertyBagGroup* plain = nullptr;
    const PropertyBagGroup* hero = nullptr;
    std::unique_ptr<KnockbackAction> throwAction;
    std::unique_ptr<KnockbackAction> levitateAction;
    std::unique_ptr<ApplyDeformationAction> digAction;
    std::unique_ptr<Action> dig;
    Entity* onHill = nullptr;
    Entity* byWall = nullptr;
    Entity* levitated = nullptr;
    Entity* domino = nullptr;
    Entity* enemy = nullptr;
    Entity* friendly = nullptr;
    Entity* ally = nullptr;
    Entity* ragdoll = nullptr;
    Entity* noRagdoll = nullptr;
    Entity* down = nullptr;
    Entity* digger = nullptr;

private:
    const PropertyBagGroup* Blueprint(const std::string& name, bool deathRagdoll, bool unconscious)
    {
        const PropertyBagGroup* blueprint =
            blueprints.Make(name, {"moving_ext", "health_ext", "knockback_ext"});
        blueprints.SetValue(blueprint, "moving_ext", "speed_max", 5.0f);
        blueprints.SetValue(blueprint, "health_ext", "hitpoints", 100.0f);
        // Keeps the dead in the world, so units 7 and 8 can still be sampled as dead at tick 120
        // instead of counting as gone.
        blueprints.SetValue(blueprint, "health_ext", "delete_when_dead", 0.0f);
        auto health = std::make_unique<HealthExtInfo>();
        // Hit points are set both as a blueprint value above and in this typed bag, so a change to
        // one needs the same change to the other.
        health->hitpoints = 100.0f;
        health->deathRagdoll = deathRagdoll;
        health->unconsciousEnabled = unconscious;
        health->healthRatioToRevive = 0.5f;
        auto& group = const_cast<PropertyBagGroup&>(*blueprint);
        group.AddBag(HealthExtInfo::kKey, std::move(health));
        auto knockback = std::make_unique<KnockbackExtInfo>();
        knockback->standUpTicks = 10;
        // The throws carry domino_strength 2, which is over this threshold of 1. The unit knocked
        // over then flies with dominoKnockback, 3 m instead of 6.
        knockback->dominoStrengthThreshold = 1.0f;
        knockback->dominoStrengthFactor = 0.5f;
        knockback->dominoKnockback.flightDistance = 3.0f;
        knockback->dominoKnockback.type = KnockbackSettings::KT_Domino;
        group.AddBag(KnockbackExtInfo::kKey, std::move(knockback));
        return blueprint;
    }
    Entity* Spawn(const PropertyBagGroup* blueprint, uint32_t owner, float x, float z)
    {
        Entity* entity = world.CreateEntity(blueprint, owner, {x, 0.0f, z});
        entity->SetEntityFlag(Entity::EF_Alive);
        world.SpawnEntity(*entity, {x, 0.0f, z});
        entity->GetController()->RefreshStateProcessingRequired();
        return entity;
    }
};

struct Sample
{
    std::vector<Math::Vector3f> positions;
    std::vector<int32_t> states;
};

struct MatchRun
{
    std::vector<uint32_t> checksums;
    std::map<int, Sample> samples;     // at the golden ticks
    std::vector<float> craterHeights;  // ground under the digger, every tick from 58
    uint32_t draws = 0;
    uint32_t controlCRC = 0;
    uint32_t controlCount = 0;
    bool ragdollDeathThrow = false;
    // Starts as true so that the test's EXPECT_FALSE fails if the sample at frame 5 is never
    // taken.
    bool noRagdollDeathThrow = true;
    bool enemyThrown = false;
    bool allyThrown = false;
    bool downThrown = false;
    bool downLandedUnconscious = false;
    // Filled in by RecordMatch but not by PlayMatch, where it stays 0, so it cannot be compared
    // between a recording and its playback.
    size_t revivals = 0;
    size_t syncErrors = 0;
};

// Kept in ascending order, because the golden rows are matched to a map sorted by tick, and within
// kFrames, because a later tick would never be sampled.
constexpr int kGoldenTicks[] = {3, 12, 40, 120};

void Observe(const KnockbackMatch& match, int frame, MatchRun& run)
{
    run.checksums.push_back(match.Checksum());
    if (frame >= 58)
    {
        const Math::Vector3f at = match.digger->GetPosition();
        run.craterHeights.push_back(
            match.world.GetCollisionSystem().QueryTerrainHeight(at.x, at.z, 3));
    }
    if (const Entity* ragdoll = match.Get(7))
    {
        run.ragdollDeathThrow |= KnockbackMatch::Knockback(*ragdoll).IsInDeathThrow();
    }
    // Looks at one frame alone, the one after the kill, when the unit is still sliding or flying
    // but must not have turned into a death throw.
    if (const Entity* plain = match.Get(8); plain != nullptr && frame == 5)
    {
        run.noRagdollDeathThrow = KnockbackMatch::Knockback(*plain).IsInDeathThrow();
    }
    // These flags are latched with |=, so a state that lasts a few frames between two golden ticks
    // is still noticed.
    run.enemyThrown |= KnockbackMatch::StateOf(match.enemy) == ESID_Knockback;
    run.allyThrown |= KnockbackMatch::StateOf(match.ally) == ESID_Knockback;
    run.downThrown |= KnockbackMatch::StateOf(match.down) == ESID_Knockback;
    // Frame 40 lies between the throw of frame 6 and the healing of frame 70, so the hero has
    // landed but has had no reason to wake.
    if (frame == 40)
    {
        run.downLandedUnconscious = KnockbackMatch::StateOf(match.down) == ESID_Unconscious &&
                                    IsEntityUnconscious(match.down);
    }
    for (int tick : kGoldenTicks)
    {
        if (tick == frame)
        {
            Sample sample;
            for (size_t i = 0; i < match.ids.size(); ++i)
            {
                const Entity* entity = match.Get(i);
                // A missing unit gets a height of -99, far from any ground here, so it fails the
                // comparison clearly.
                sample.positions.push_back(entity != nullptr ? entity->GetPosition()
                                                             : Math::Vector3f{0.0f, -99.0f, 0.0f});
                sample.states.push_back(KnockbackMatch::StateOf(entity));
            }
            run.samples[tick] = sample;
        }
    }
}

MatchRun RecordMatch(GameRecorder* recorder, const GameInfo& info)
{
    KnockbackMatch match(info.GetRandomSeed());
    MatchRun run;
    // The command callback is empty because the match gives no orders; the last callback, At, does
    // all the work. The counters are read afterwards, while the match and its world are still
    // alive.
    run.syncErrors = RecordThroughController(
        recorder, info, kFrames, [](CommandInterface& /*commands*/, int /*frame*/) {},
        [&](int frame) { Observe(match, frame, run); }, [&](int frame) { match.At(frame); });
    run.draws = match.world.GetRandomDrawCount();
    run.controlCRC = match.world.GetControlCRC();
    run.controlCount = match.world.GetControlCount();
    run.revivals = match.events.Count(StateUnconscious::kReviveEvent);
    return run;
}

MatchRun PlayMatch(GameRecorder& recorder, const GameInfo& info)
{
    KnockbackMatch match(info.GetRandomSeed());
    MatchRun run;
    run.syncErrors = PlayThroughController(
        recorder, info, kFrames, [&](int frame) { Observe(match, frame, run); },
        [&](int frame) { match.At(frame); });
    run.draws = match.world.GetRandomDrawCount();
    run.controlCRC = match.world.GetControlCRC();
    run.controlCount = match.world.GetControlCount();
    return run;
}

class KnockbackWorldTest : public ReplayTest
{
};

TEST_F(KnockbackWorldTest, ThrowsDominoesDeathsAndTheHeroReachGoldenStates)
{
    const MatchRun run = RecordMatch(nullptr, SinglePlayerInfo());
    ASSERT_EQ(run.samples.size(), std::size(kGoldenTicks));
    // Golden: the states at ticks 3, 12, 40 and 120 (15 knock-back, 16 unconscious, 2 idle,
    // 1 dead) and the places at tick 120.
    const std::vector<int32_t> goldenStates[] = {
        {15, 15, 15, 15, 2, 15, 2, 15, 15, 16, 2},
        {15, 15, 15, 15, 15, 15, 2, 15, 15, 15, 2},
        {2, 2, 2, 2, 2, 2, 2, 1, 1, 16, 2},
        {2, 2, 2, 2, 2, 2, 2, 1, 1, 2, 2},
    };
    // The thrown units travel 6.6997 m: 6 of flight and the rest after landing. For the one by the
    // wall, 6 m from x = -14 would end at -20, in a blocked cell, so it lands on the centre of the
    // cell at -18.5, 0.5. The hill height follows from the grid: 3 at x = 20 and 2.9167 at x = 21
    // give 2.9417 at 20.6997.
    const Math::Vector3f goldenPlaces[] = {
        {20.6997f, 2.9417f, 0.0f},  // on the hill
        {-18.5f, 0.0f, 0.5f},       // short of the wall, on a cell centre
        {0.0f, 0.0f, 20.6997f},     // levitated first
        {0.0f, 0.0f, -20.6997f},    // the domino thrower
        {0.0f, 0.0f, -20.0875f},    // the enemy it knocked over
        {10.0f, 0.0f, -20.6997f},   // thrown past its ally
        {10.0f, 0.0f, -17.0f},      // the ally, never knocked over
        {-36.6997f, 0.0f, -30.0f},  // the death throw
        {-36.6997f, 0.0f, 30.0f},   // the deferred death
        {36.6997f, 0.0f, -30.0f},   // the hero, thrown while down and revived
        {40.0f, 0.0f, 40.0f},       // the digger
    };
    size_t row = 0;
    for (const auto& [tick, sample] : run.samples)
    {
        // The map yields its samples by rising tick, so row 0 is tick 3 and row 3 is tick 120.
        EXPECT_EQ(sample.states, goldenStates[row++]) << "tick " << tick;
    }
    const Sample& end = run.samples.at(120);
    for (size_t i = 0; i < std::size(goldenPlaces); ++i)
    {
        EXPECT_NEAR(end.positions[i].x, goldenPlaces[i].x, 1e-4f) << i;
        EXPECT_NEAR(end.positions[i].y, goldenPlaces[i].y, 1e-4f) << i;
        EXPECT_NEAR(end.positions[i].z, goldenPlaces[i].z, 1e-4f) << i;
    }
    const Sample& flying = run.samples.at(3);
    EXPECT_EQ(flying.states[0], ESID_Knockback);
    EXPECT_EQ(flying.states[2], ESID_Knockback);
    const Sample& landed = run.samples.at(120);
    // On the hill: the ground there is above 2.
    EXPECT_GT(landed.positions[0].y, 2.0f);
    EXPECT_GT(landed.positions[0].x, 18.0f);
    // Beside the wall: the landing stops short of the blocked cells (x in [-20, -19)).
    EXPECT_GT(landed.positions[1].x, -19.0f);
    EXPECT_LT(landed.positions[1].x, -14.5f);
    // Levitated first: still in the knock-back state at tick 12, landed at the end.
    EXPECT_EQ(run.samples.at(12).states[2], ESID_Knockback);
    EXPECT_GT(landed.positions[2].z, 18.0f);
    EXPECT_TRUE(run.enemyThrown);
    EXPECT_FALSE(run.allyThrown);
    EXPECT_TRUE(run.ragdollDeathThrow);
    EXPECT_FALSE(run.noRagdollDeathThrow);
    EXPECT_EQ(landed.states[7], ESID_Dead);
    EXPECT_EQ(landed.states[8], ESID_Dead);
    EXPECT_TRUE(run.downThrown);
    EXPECT_TRUE(run.downLandedUnconscious);
    EXPECT_EQ(run.revivals, 1u);
    EXPECT_NE(landed.states[9], ESID_Unconscious);
    // Dug between the steps of frames 59 and 60, the crater lands at the start of step 60; the
    // stop before step 90 undoes it there, once.
    ASSERT_GE(run.craterHeights.size(), 40u);
    const float flat = run.craterHeights[0];
    EXPECT_EQ(run.craterHeights[59 - 58], flat);
    EXPECT_LT(run.craterHeights[60 - 58], flat - 1.5f);
    EXPECT_LT(run.craterHeights[89 - 58], flat - 1.5f);
    EXPECT_EQ(run.craterHeights[90 - 58], flat);
    EXPECT_EQ(run.craterHeights.back(), flat);
}

TEST_F(KnockbackWorldTest, TwoRunsGiveTheSameChecksumsAndTheReplayPlaysBack)
{
    const auto runs =
        RecordTwiceAndPlayBack(m_recorder, SinglePlayerInfo(), kFrames, &RecordMatch, &PlayMatch);
    ExpectSameChecksumsAndNoSyncErrors(runs);
    EXPECT_EQ(runs.again.draws, runs.recorded.draws);
    // Without this check two empty control logs would also count as equal and the comparisons
    // would prove nothing.
    EXPECT_GT(runs.recorded.controlCount, 0u);
    EXPECT_EQ(runs.again.controlCount, runs.recorded.controlCount);
    EXPECT_EQ(runs.again.controlCRC, runs.recorded.controlCRC);
    // The playback must match in draws and control log as well as in checksums: a draw whose
    // result changes nothing visible would otherwise go unnoticed.
    EXPECT_EQ(runs.played.draws, runs.recorded.draws);
    EXPECT_EQ(runs.played.controlCount, runs.recorded.controlCount);
    EXPECT_EQ(runs.played.controlCRC, runs.recorded.controlCRC);
}
}  // namespace
