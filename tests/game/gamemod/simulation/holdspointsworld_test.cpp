// Holds and points in one small match: a squad ordered into a bunker walks in (loading, then
// held) and fights from its windows at an enemy squad that walked up; the bunker is destroyed
// and its occupants, who cannot be knocked out, leave the hold by dying with it; a second squad
// takes a capture point and a third, of the enemy, reverts it. Two runs give the same checksum
// stream, and a run whose controllers are saved half-way, read back and saved again gives the
// same bytes and goes on with the same checksums.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "combatblueprints.h"
#include "engine/corvane/command/singletargetdata.h"
#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/util/crc/crcblock.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/extensions/strategicpointext.h"
#include "game/gamemod/simulation/hold/holdqueries.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/savebytes.h"
#include "holdworld.h"

namespace
{
using simtest::kEnemy;
using simtest::kPlayerA;
using SP = StrategicPointExt;

// Steps run for ticks 0 to 179, and the events below fall in the order 85 (fire), 95 (save), 100
// (revert), 140 (demolish). Moving one can break the tests: the squad must be held before 85 and
// still held at 95, and the orders of 100 and 140 are given to a world that has already been read
// back.
constexpr int kTicks = 180;
constexpr int kSaveTick = 95;       // the garrison fights, the point is held
constexpr int kDemolishTick = 140;  // the bunker falls
constexpr int kRevertTick = 100;    // the enemy's capturers set out
constexpr int kFireTick = 85;       // the garrison is told to shoot at the raiders

// Both sides are teams of their own.
class TeamRules : public simtest::TestRules
{
public:
    // Any owner other than kEnemy, an unowned entity's included, lands in team 0.
    int32_t GetGameTeamID(uint32_t playerID) const override { return playerID == kEnemy ? 1 : 0; }
};

// Both tests build this world and drive it through Step alone. The checksum comparison relies on
// the constructor making everything in the same order each time and on the orders depending on
// nothing but the tick number.
class HoldsPointsWorld : public holdtest::HoldWorld
{
public:
    HoldsPointsWorld()
    {
        // The rules instance is global and now points at a member of this object, so the
        // destructor has to put the base's rules back before that member goes away.
        ModMatchRules::SetInstance(&teams);
        const PropertyBagGroup* carbine = weapons.Make("wbps\\carbine", 2.0f, 5, 30.0f);
        const PropertyBagGroup* gunner = simtest::MakeCombatUnit(
            sim.blueprints, "gunner", 100.0f, {{simtest::TestWeaponBlueprints::Entry(carbine)}},
            nullptr, {"moving_ext"});
        Walk(gunner);
        // The raider's weapon list is empty, so in this fight only the garrison has guns.
        const PropertyBagGroup* raider =
            simtest::MakeCombatUnit(sim.blueprints, "raider", 400.0f, {}, nullptr, {"moving_ext"});
        Walk(raider);
        const PropertyBagGroup* runner = sim.blueprints.Make("runner", {"moving_ext"});
        Walk(runner);
        const PropertyBagGroup* capturers =
            sim.SquadBlueprint("capturers", {"squad_capture_strategic_point_ext"});
        const PropertyBagGroup* point = sim.blueprints.Make("point", {"strategic_point_ext"});
        sim.blueprints.SetValue(point, "strategic_point_ext", "capture_time", 10.0f);
        sim.blueprints.SetValue(point, "strategic_point_ext", "uncapture_time", 5.0f);
        sim.blueprints.SetValue(point, "strategic_point_ext", "secure_radius", 5.0f);

        bunker = FourSlotBunker();
        // The squads start away from their goals so that the walk is part of the run: the takers
        // stand 20 units from the flag at (40, 10), the reverters 14 units on its other side, both
        // outside the secure radius of 5. The raiders start at 40 and are later sent to 18.
        garrison = sim.SpawnSquad(squadBlueprint, gunner, kPlayerA, 2, -1.5f, -10.0f);
        raiders = sim.SpawnSquad(sim.SquadBlueprint("raiders"), raider, kEnemy, 2, 0.0f, 40.0f);
        takers = sim.SpawnSquad(capturers, runner, kPlayerA, 2, 40.0f, -10.0f);
        reverters = sim.SpawnSquad(capturers, runner, kEnemy, 2, 40.0f, 24.0f);
        flag = sim.Spawn(point, Player::InvalidID, 40.0f, 10.0f);
        // This runs once all four squads exist, and for each squad the members are refreshed
        // before the squad itself. The lookup is not checked for null because the members have
        // just been spawned.
        for (Squad* squad : {garrison, raiders, takers, reverters})
        {
            for (uint32_t id : squad->GetMemberIDs())
            {
                sim.world.GetEntityFromID(id)->GetController()->RefreshStateProcessingRequired();
            }
            squad->GetController()->RefreshStateProcessingRequired();
        }
    }
    // The body runs before the members are destroyed, and sim belongs to a base, so it is still
    // alive here.
    ~HoldsPointsWorld() { ModMatchRules::SetInstance(&sim.rules); }

    // The orders of the tick, then the step; the checksum after it.
    uint32_t Step(int tick)
    {
        // Orders are matched by equality with the tick, so callers must step through 0, 1, 2 and
        // so on without gaps; a skipped tick 100 would mean the revert order is never given.
        if (tick == 0)
        {
            Target into;
            into.SetEntity(*bunker);
            SquadOrder(garrison, SCMD_Load, into);
            Target front;
            front.SetPosition({0.0f, 0.0f, 18.0f});
            SquadOrder(raiders, SCMD_Move, front);
            Target point;
            point.SetEntity(*flag);
            SquadOrder(takers, SCMD_Capture, point);
        }
        if (tick == kFireTick)
        {
            Target enemy;
            enemy.SetSquad(*raiders);
            SquadOrder(garrison, SCMD_Attack, enemy);
        }
        if (tick == kRevertTick)
        {
            Target point;
            point.SetEntity(*flag);
            SquadOrder(reverters, SCMD_Capture, point);
        }
        if (tick == kDemolishTick)
        {
            // This is the last use of the bunker pointer in Step; the entity may be deleted once
            // it has died.
            Health(bunker).Kill(HealthExt::DK_Ragdoll, nullptr, nullptr, false, false);
        }
        sim.world.Simulate();
        // The block is new on each step, so a value reflects the world after this tick and does
        // not accumulate earlier checksums.
        CRCBlock block;
        sim.world.GetSyncToken(block);
        return block.GetCRCValue();
    }
    std::vector<ControllerBase*> Controllers() const
    {
        return simtest::ControllersInIdOrder(sim.world);
    }
    static HealthExt& Health(const Entity* entity)
    {
        // The extension is dereferenced without a check, so pass only entities that have health.
        // The runners' blueprint, for one, lists just moving_ext.
        return *static_cast<HealthExt*>(entity->GetController()->QI(EXTID_Health));
    }
    float RaidersHealth() const
    {
        float total = 0.0f;
        for (uint32_t id : raiders->GetMemberIDs())
        {
            // A member whose entity is gone adds nothing, so a lost raider lowers the total just
            // as damage does.
            if (const Entity* member = sim.world.GetEntityFromID(id))
            {
                total += Health(member).GetHealth();
            }
        }
        return total;
    }

    TeamRules teams;
    simtest::TestWeaponBlueprints weapons;
    // These are plain pointers into the simulated world, set in the constructor and not owned
    // here.
    Entity* bunker = nullptr;
    Entity* flag = nullptr;
    Squad* garrison = nullptr;
    Squad* raiders = nullptr;
    Squad* takers = nullptr;
    Squad* reverters = nullptr;

private:
    // The values go on the blueprint, so they apply to every unit made from it; the constructor
    // calls this before it spawns anything.
    void Walk(const PropertyBagGroup* blueprint)
    {
        sim.blueprints.SetValue(blueprint, "moving_ext", "speed_max", 4.0f);
        sim.blueprints.SetValue(blueprint, "moving_ext", "rotation_rate", 3.0f);
    }
    void SquadOrder(Squad* squad, uint32_t commandID, const Target& target)
    {
        // The command is issued in the name of the squad's own player, so the same helper serves
        // both sides.
        std::unique_ptr<WorldCommand> command = WorldDoCommandSquad(
            commandID, false, sim.world.GetPlayerFromID(squad->GetOwnerID()), *squad);
        // The target has to be in the command before it is carried out. A failed write is
        // reported, but the command is still issued.
        EXPECT_TRUE(SingleTargetData(target).Write(*command));
        sim.world.DoCommand(*command);
    }
};

TEST(HoldsPointsWorld, AGarrisonFightsAndIsEvictedWhileAPointIsTakenAndReverted)
{
    HoldsPointsWorld world;
    // The ID is kept because it can still be looked up after the demolition, when the bunker
    // pointer may no longer be valid.
    const uint32_t bunkerID = world.bunker->GetID();
    // The bunker's hold while the bunker stands (a destroyed one is deleted).
    const auto hold = [&]() -> HoldExt*
    {
        Entity* bunker = world.sim.world.GetEntityFromID(bunkerID);
        return bunker != nullptr ? GetEntityHoldExt(bunker) : nullptr;
    };
    SP& point = *GetEntityStrategicPointExt(world.flag);
    const float raidersAtStart = world.RaidersHealth();
    bool loading = false;
    int heldAt = -1;
    int capturedAt = -1;
    bool reverting = false;
    float raidersBeforeDemolition = raidersAtStart;
    for (int tick = 0; tick < kTicks; ++tick)
    {
        world.Step(tick);
        // Loading is a passing state, so it is sampled after each step and latched. The null test
        // comes first because the hold disappears with the bunker.
        loading |= hold() != nullptr && hold()->IsSquadLoading(*world.garrison);
        // Only the first held tick is recorded; -1 at the end means it never happened.
        if (heldAt < 0 && hold() != nullptr && hold()->IsSquadHeld(*world.garrison))
        {
            heldAt = tick;
        }
        if (capturedAt < 0 && point.GetCaptureState() == SP::CS_Captured)
        {
            capturedAt = tick;
            // The owner is checked on the tick the capture is first seen, since the enemy's later
            // revert may change it.
            EXPECT_EQ(world.flag->GetOwnerID(), kPlayerA);
        }
        reverting |= point.GetCaptureState() == SP::CS_Reverting;
        // Sampled after step 139, the last one before the bunker is killed in step 140.
        if (tick == kDemolishTick - 1)
        {
            raidersBeforeDemolition = world.RaidersHealth();
        }
    }
    EXPECT_TRUE(loading) << "the garrison reserves the bunker on its way in";
    EXPECT_GE(heldAt, 0);
    EXPECT_LT(heldAt, kFireTick) << "held before it is told to fire";
    EXPECT_LT(world.RaidersHealth(), raidersAtStart) << "the windows shot at the raiders";
    // This rules out the demolition as the cause of the loss: the raiders were already hurt while
    // the bunker stood.
    EXPECT_LT(raidersBeforeDemolition, raidersAtStart);
    const Entity* ruin = world.sim.world.GetEntityFromID(bunkerID);
    // Either outcome counts as destroyed: the entity is gone, or it remains without its alive
    // flag.
    EXPECT_TRUE(ruin == nullptr || !ruin->HasEntityFlag(Entity::EF_Alive));
    EXPECT_FALSE(IsSquadInHold(world.garrison)) << "the occupants are out";
    EXPECT_TRUE(GetSquadMembers(world.garrison, true).empty())
        << "occupants that cannot be knocked out die with the building";
    EXPECT_GE(capturedAt, 0);
    EXPECT_TRUE(reverting) << "the enemy's squad reverts the point";
}

TEST(HoldsPointsWorld, TwoRunsAndARunSavedHalfWayGiveTheSameChecksumStream)
{
    // The first run has a scope of its own so that its world is destroyed, and the global rules
    // put back, before the second world installs its own.
    std::vector<uint32_t> first;
    {
        HoldsPointsWorld world;
        for (int tick = 0; tick < kTicks; ++tick)
        {
            first.push_back(world.Step(tick));
        }
    }
    HoldsPointsWorld world;
    for (int tick = 0; tick < kSaveTick; ++tick)
    {
        // The run up to the save must already match, otherwise a later difference could not be
        // blamed on saving and loading.
        ASSERT_EQ(world.Step(tick), first[static_cast<size_t>(tick)]) << tick;
    }
    // Makes sure the save covers a squad inside a hold. The bunker pointer is still good because
    // the demolition comes at 140.
    ASSERT_TRUE(GetEntityHoldExt(world.bunker)->IsSquadHeld(*world.garrison));
    // The list is taken once and used for saving, loading and saving again, so index i means the
    // same controller throughout. No step runs in between that could delete one.
    const std::vector<ControllerBase*> controllers = world.Controllers();
    std::vector<std::vector<uint8_t>> saved;
    for (ControllerBase* controller : controllers)
    {
        saved.push_back(simtest::SaveBytes(*controller));
    }
    // Loading starts only after every controller has been saved, so no saved bytes can be affected
    // by a load. The bytes go back into the same live objects.
    for (size_t i = 0; i < controllers.size(); ++i)
    {
        ASSERT_TRUE(simtest::LoadBytes(*controllers[i], saved[i])) << i;
    }
    // The event is sent in a separate pass, so a controller that looks at others while handling it
    // finds them all read back.
    for (ControllerBase* controller : controllers)
    {
        controller->SendEvent(SimEvent(SimEvent::SE_GameLoaded));
    }
    for (size_t i = 0; i < controllers.size(); ++i)
    {
        EXPECT_EQ(simtest::SaveBytes(*controllers[i]), saved[i]) << i;
    }
    // Steps 95 to 179 include the revert order and the demolition, so the restored state has to
    // carry both through to the same checksums.
    for (int tick = kSaveTick; tick < kTicks; ++tick)
    {
        EXPECT_EQ(world.Step(tick), first[static_cast<size_t>(tick)]) << tick;
    }
}
}  // namespace
