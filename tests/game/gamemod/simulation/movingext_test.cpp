/*
 * Drives a moving extension through a small simulated world and checks what it passes on to the
 * entity's straight-line dynamics. A test spawns an entity from a blueprint built in code, changes
 * the extension directly or through its squad, and reads both objects back. Speed limit and
 * right-of-way priority reach the dynamics during a world step, so a Simulate call has to stand
 * between a change and such a check, while GetMaxSpeed on the extension and a switched pass type
 * answer at once. The last part runs a whole world twice and compares the checksums step by step,
 * which shows whether movement is repeatable.
 */
#include "game/gamemod/simulation/extensions/movingext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/target/target.h"
#include "engine/util/crc/crcblock.h"
#include "game/gamemod/simulation/dynamics/straightlinedynamics.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/postureext.h"
#include "game/gamemod/simulation/extensions/squadholdableext.h"
#include "game/gamemod/simulation/fakerecords.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/savebytes.h"
#include "game/gamemod/simulation/simworld.h"

namespace
{
class MovingExtTest : public ::testing::Test
{
protected:
    // The blueprint's values are set before the spawn because the dynamics take their starting
    // speed and rotation rate from them. Movers made here belong to player A and start at the
    // origin, so several in one test begin on the same spot.
    Entity* SpawnMover(float speedMax)
    {
        const PropertyBagGroup* blueprint = sim.blueprints.Make("mover", {"moving_ext"});
        sim.blueprints.SetValue(blueprint, "moving_ext", "speed_max", speedMax);
        sim.blueprints.SetValue(blueprint, "moving_ext", "rotation_rate", 2.0f);
        return sim.Spawn(blueprint, simtest::kPlayerA, 0.0f, 0.0f);
    }
    static MovingExt& Moving(const Entity& entity)
    {
        // The cast is unchecked and its result is dereferenced at once, so the entity must come
        // from a blueprint that lists moving_ext.
        return *static_cast<MovingExt*>(entity.GetController()->QI(EXTID_Moving));
    }
    static StraightLineDynamics& Dynamics(const Entity& entity)
    {
        // Gives the live object, not a copy: calling it again after a step reads the new values.
        // It is meant for entities whose dynamics are of this straight-line kind.
        return *static_cast<StraightLineDynamics*>(entity.GetController()->GetDynamics());
    }
    // GoogleTest builds a new fixture object for each test, so no test works in a world that
    // another one has already stepped.
    simtest::SimWorld sim;
};

// Zero and below both mean immobile, and the top speed is then 0 rather than the raw value: -1
// reads back as 0. Nothing has altered the capability yet, so the current one equals the default.
TEST_F(MovingExtTest, CapabilityFollowsTheBlueprintSpeed)
{
    struct Case
    {
        float speedMax;
        int32_t capability;
        float maxSpeed;
    };
    for (const Case& c :
         {Case{0.0f, MovingExt::CAP_Immobile, 0.0f}, Case{-1.0f, MovingExt::CAP_Immobile, 0.0f},
          Case{4.0f, MovingExt::CAP_Mobile, 4.0f}})
    {
        Entity* entity = SpawnMover(c.speedMax);
        EXPECT_EQ(Moving(*entity).GetCapability(), c.capability) << c.speedMax;
        EXPECT_EQ(Moving(*entity).GetDefaultCapability(), c.capability) << c.speedMax;
        EXPECT_EQ(Moving(*entity).GetMaxSpeed(), c.maxSpeed) << c.speedMax;
    }
}

// The extension keeps the top speed it read from the blueprint: it reads it again when the
// entity takes another blueprint or its blueprint was reloaded with other content.
TEST_F(MovingExtTest, TheTopSpeedFollowsAChangedOrReloadedBlueprint)
{
    Entity* entity = SpawnMover(4.0f);
    EXPECT_EQ(Moving(*entity).GetMaxSpeed(), 4.0f);
    const PropertyBagGroup* faster = sim.blueprints.Make("faster", {"moving_ext"});
    sim.blueprints.SetValue(faster, "moving_ext", "speed_max", 6.0f);
    // No step runs between the new blueprint and the check, so the top speed has to be fresh as
    // soon as it is asked for.
    entity->SetBlueprint(faster);
    EXPECT_EQ(Moving(*entity).GetMaxSpeed(), 6.0f);
    sim.blueprints.SetValue(faster, "moving_ext", "speed_max", 8.0f);
    // The value above was changed in place, and the new content checksum is what marks the
    // blueprint as reloaded with other content. Adding 1 is enough to make it differ. Make hands
    // out a const group, hence the cast.
    const_cast<PropertyBagGroup*>(faster)->SetContentChecksum(faster->GetContentChecksum() + 1);
    EXPECT_EQ(Moving(*entity).GetMaxSpeed(), 8.0f);
}

// A second slowdown while the first still runs must not stack: two factors of 0.5 would give 4 *
// 0.25 = 1, while the expected limit is 4 * 0.5 = 2.
TEST_F(MovingExtTest, RightOfWaySlowdownsKeepOneMultiplierAndRestartTheCount)
{
    sim.blueprints.SetTuning("pathfinding", "right_of_way_slowdown_multiplier", 0.5f);
    Entity* entity = SpawnMover(4.0f);
    MovingExt& moving = Moving(*entity);
    moving.SlowForRightOfWay();
    // Two steps use up part of the first countdown. If the second slowdown did not restart it, the
    // multiplier would drop out two steps earlier in the counts below.
    sim.world.Simulate();
    sim.world.Simulate();
    moving.SlowForRightOfWay();
    ASSERT_EQ(moving.GetSpeedMultipliers().size(), 1u);
    EXPECT_EQ(moving.GetMaxSpeed(), 2.0f);
    std::vector<size_t> counts;
    for (int i = 0; i < 8; ++i)
    {
        sim.world.Simulate();
        counts.push_back(moving.GetSpeedMultipliers().size());
    }
    // Counted from the second slowdown, the multiplier is still there after seven steps and gone
    // after the eighth.
    EXPECT_EQ(counts, (std::vector<size_t>{1, 1, 1, 1, 1, 1, 1, 0}));
    EXPECT_EQ(Dynamics(*entity).GetSpeed(), 2.0f);  // the limit of the last step's start
    // The multiplier fell away during the eighth step, after the limit had been handed over, so
    // the full speed of 4 reaches the dynamics one step later.
    sim.world.Simulate();
    EXPECT_EQ(Dynamics(*entity).GetSpeed(), 4.0f);
}

TEST_F(MovingExtTest, IgnoredSpeedFreezesMultipliersAndTheCountdown)
{
    Entity* entity = SpawnMover(4.0f);
    MovingExt& moving = Moving(*entity);
    moving.SetSpeedMultiplier(1, 0.5f);
    moving.SlowForRightOfWay();
    // Both multipliers go in first, so that there is a list and a running countdown at the moment
    // the speed becomes ignored.
    moving.SetIgnoreSpeed(true);
    // An ignored speed reads as 0 straight away, without a step in between.
    EXPECT_EQ(moving.GetMaxSpeed(), 0.0f);
    moving.SetSpeedMultiplier(2, 0.5f);
    moving.RemoveSpeedMultiplier(1);
    EXPECT_EQ(moving.GetSpeedMultipliers().size(), 2u);
    // This step would normally take one tick off the slowdown's countdown. With the speed ignored
    // it stays at its full starting value.
    sim.world.Simulate();
    EXPECT_EQ(moving.GetRowSlowTicks(), MovingExt::kRightOfWaySlowTicks);
}

// A mover that nothing holds back shows the priority -1. The capability is turned into a priority
// during a step, so each of the two checks has its own Simulate before it.
TEST_F(MovingExtTest, AnEntityInAHoldHasTheRightOfWay)
{
    Entity* entity = SpawnMover(4.0f);
    sim.world.Simulate();
    EXPECT_EQ(Dynamics(*entity).GetRightOfWayPriority(), -1);
    Moving(*entity).SetCapability(MovingExt::CAP_InHold);
    sim.world.Simulate();
    EXPECT_EQ(Dynamics(*entity).GetRightOfWayPriority(), MovingExt::kImmovablePriority);
}

// A squad held by a hold does not give way; one loading into or unloading from it does.
TEST_F(MovingExtTest, ASquadHeldByAHoldHasTheRightOfWay)
{
    Entity* entity = SpawnMover(4.0f);
    Entity* bunker =
        sim.Spawn(sim.blueprints.Make("bunker", {"hold_ext"}), simtest::kPlayerA, 5.0f, 0.0f);
    Squad* squad = sim.world.CreateSquad(sim.SquadBlueprint("garrison", {"squad_holdable_ext"}),
                                         simtest::kPlayerA);
    squad->AddEntity(*entity);
    // The extension comes from the squad blueprint's squad_holdable_ext entry. The assert below
    // ends the test before the loop would dereference a null pointer.
    SquadHoldableExt* holdable = GetSquadHoldableExtMutable(squad);
    ASSERT_NE(holdable, nullptr);
    struct Case
    {
        int32_t state;
        int32_t priority;
    };
    // Held comes first on purpose: the rows after it then also show that the priority falls back
    // to -1 once the squad leaves that state.
    const Case cases[] = {{SquadHoldableExt::HS_Held, MovingExt::kImmovablePriority},
                          {SquadHoldableExt::HS_Loading, -1},
                          {SquadHoldableExt::HS_Unloading, -1},
                          {SquadHoldableExt::HS_None, -1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.state);
        // The state without a hold goes with the id 0, while the other three name the bunker as
        // the hold.
        holdable->SetHold(c.state == SquadHoldableExt::HS_None ? 0u : bunker->GetID(), c.state);
        sim.world.Simulate();
        EXPECT_EQ(Dynamics(*entity).GetRightOfWayPriority(), c.priority);
    }
}

TEST_F(MovingExtTest, ARetreatingSquadIgnoresRightOfWaySlowdownsAndTakesTheRetreatPriority)
{
    // With this multiplier a slowdown would normally leave a mark, so the empty list below is due
    // to the retreat and not to a factor without effect.
    sim.blueprints.SetTuning("pathfinding", "right_of_way_slowdown_multiplier", 0.5f);
    sim.blueprints.SetTuning("pathfinding", "retreating_right_of_way_priority_override", 700.0f);
    Entity* entity = SpawnMover(4.0f);
    Squad* squad = sim.world.CreateSquad(sim.SquadBlueprint("squad"), simtest::kPlayerA);
    squad->AddEntity(*entity);
    // Adding a running retreat state and making it the active one is enough for the squad to count
    // as retreating, without an order being given.
    auto* retreat = new simtest::RunningState(kSquadStateRetreat);
    squad->GetController()->AddState(retreat, true);
    squad->GetController()->SetActiveState(retreat);
    ASSERT_TRUE(IsEntitySquadRetreating(*entity));

    // The call has to leave neither a multiplier nor a countdown behind, or a squad would still be
    // slowed while it flees.
    Moving(*entity).SlowForRightOfWay();
    EXPECT_TRUE(Moving(*entity).GetSpeedMultipliers().empty());
    EXPECT_EQ(Moving(*entity).GetRowSlowTicks(), 0u);
    sim.world.Simulate();
    // The override is a float in the tuning, 700.0, and arrives at the dynamics as the whole
    // number 700.
    EXPECT_EQ(Dynamics(*entity).GetRightOfWayPriority(), 700);
    EXPECT_TRUE(Dynamics(*entity).IsRetreating());
    // An immovable squad keeps the right of way even in retreat.
    Moving(*entity).SetCapability(MovingExt::CAP_Immobile);
    sim.world.Simulate();
    EXPECT_EQ(Dynamics(*entity).GetRightOfWayPriority(), MovingExt::kImmovablePriority);
}

// An entity's own speed modifiers: twice the speed, three times in retreat, half the rotation.
class SpeedModifiers final : public BlueprintCostModifiers
{
public:
    // The index tells which value is being asked for: 6 is doubled, 7 tripled and 9 halved, and
    // these turn up in the next test as speed, retreat speed and rotation rate. Other indices pass
    // through, so the rest of the simulation keeps its blueprint values.
    float ModifyEntityValue(float value, const Entity* entity, uint32_t index) const override
    {
        // A question asked without an entity gets the plain value back, whatever the index.
        if (entity == nullptr)
        {
            return value;
        }
        return index == 6   ? 2.0f * value
               : index == 7 ? 3.0f * value
               : index == 9 ? 0.5f * value
                            : value;
    }
};

// From speed 4 and rotation rate 2 come 2 * 4 = 8, in retreat 3 * 4 = 12, and 0.5 * 2 = 1. The 12
// is not 24, so in retreat the one factor replaces the other instead of being multiplied onto it.
TEST_F(MovingExtTest, SpeedRetreatSpeedAndRotationGoThroughTheEntityModifiers)
{
    SpeedModifiers modifiers;
    // Installed before the spawn, because the rotation rate is already modified when the dynamics
    // are set up.
    BlueprintCostModifiers::Install(&modifiers);
    Entity* entity = SpawnMover(4.0f);
    // The dynamics start from the blueprint speed, the rotation already modified.
    EXPECT_EQ(Dynamics(*entity).GetSpeed(), 4.0f);
    EXPECT_EQ(Dynamics(*entity).GetRotationRate(), 1.0f);
    EXPECT_EQ(Moving(*entity).GetMaxSpeed(), 8.0f);
    // The rate is overwritten with 2 so that the next step has something to correct: it must bring
    // back the modified 1.
    Dynamics(*entity).SetRotationRate(2.0f);
    sim.world.Simulate();
    EXPECT_EQ(Dynamics(*entity).GetRotationRate(), 1.0f);

    Squad* squad = sim.world.CreateSquad(sim.SquadBlueprint("squad"), simtest::kPlayerA);
    squad->AddEntity(*entity);
    auto* retreat = new simtest::RunningState(kSquadStateRetreat);
    squad->GetController()->AddState(retreat, true);
    squad->GetController()->SetActiveState(retreat);
    EXPECT_EQ(Moving(*entity).GetMaxSpeed(), 12.0f);
    // A rotation override is taken as it is.
    Moving(*entity).SetRotationRateOverride(true, 3.0f);
    // The override is handed over here without a step. It arrives as 3, where the modifier would
    // have made it 1.5.
    Moving(*entity).ApplyTurnRateOverride();
    EXPECT_EQ(Dynamics(*entity).GetRotationRate(), 3.0f);
    // The modifiers object ends with this function, so the installed pointer is taken out first.
    // Left in place it would dangle for the tests that follow.
    BlueprintCostModifiers::Install(nullptr);
}

// The first entity can move throughout, and it is the one whose priority is read, so the changes
// seen here come from its squad mates.
TEST_F(MovingExtTest, ASquadWithAMemberThatCannotMoveOrMustSetUpHasTheRightOfWay)
{
    Entity* entity = SpawnMover(4.0f);
    Squad* squad = sim.world.CreateSquad(sim.SquadBlueprint("squad"), simtest::kPlayerA);
    squad->AddEntity(*entity);
    sim.world.Simulate();
    EXPECT_EQ(Dynamics(*entity).GetRightOfWayPriority(), -1);
    // A member whose weapon must set up holds the squad.
    Entity* mortar = SpawnMover(4.0f);
    squad->AddEntity(*mortar);
    // Install returns a reference to the fake in the mortar's controller, so its flag can be
    // flipped between steps without installing it again.
    auto& combat = simtest::Install<simtest::FakeEntityCombat>(*mortar->GetController());
    combat.values.setupNeeded = true;
    sim.world.Simulate();
    EXPECT_EQ(Dynamics(*entity).GetRightOfWayPriority(), MovingExt::kImmovablePriority);
    // Clearing the flag brings back -1, which shows that the priority is worked out anew and does
    // not stick once a member has been held up.
    combat.values.setupNeeded = false;
    sim.world.Simulate();
    EXPECT_EQ(Dynamics(*entity).GetRightOfWayPriority(), -1);
    // So does one that cannot move at all.
    const PropertyBagGroup* gun = sim.blueprints.Make("gun", {"structure_ext", "impass_ext"});
    // The gun's blueprint has no moving_ext at all, so a member without the extension counts as
    // one that cannot move.
    squad->AddEntity(*sim.Spawn(gun, simtest::kPlayerA, 2.0f, 0.0f));
    sim.world.Simulate();
    EXPECT_EQ(Dynamics(*entity).GetRightOfWayPriority(), MovingExt::kImmovablePriority);
    EXPECT_FALSE(Dynamics(*entity).IsRetreating());

    // Without a squad, its own weapon decides.
    Entity* alone = SpawnMover(4.0f);
    simtest::Install<simtest::FakeEntityCombat>(*alone->GetController()).values.setupNeeded = true;
    sim.world.Simulate();
    EXPECT_EQ(Dynamics(*alone).GetRightOfWayPriority(), MovingExt::kImmovablePriority);
}

// Only the first row meets the conditions together: 4 * 0.5 * 1.5 = 3. The others lack a slot
// (-1), an active formation, a formation or the element, and stay at 4 * 0.5 = 2.
TEST_F(MovingExtTest, FormationSpeedFactorAppliesOnlyInAnActiveFormationWithASlot)
{
    struct Case
    {
        bool formation;
        bool active;
        bool element;
        int32_t slot;
        float maxSpeed;
    };
    // Speed 4 halved by a multiplier, the element's factor 1.5.
    for (const Case& c : {Case{true, true, true, 2, 3.0f}, Case{true, true, true, -1, 2.0f},
                          Case{true, false, true, 2, 2.0f}, Case{false, false, true, 2, 2.0f},
                          Case{true, true, false, 2, 2.0f}})
    {
        Entity* entity = SpawnMover(4.0f);
        Squad* squad = sim.world.CreateSquad(sim.SquadBlueprint("squad"), simtest::kPlayerA);
        squad->AddEntity(*entity);
        if (c.formation)
        {
            // Rows without a formation install none, so their active value is never read.
            simtest::Install<simtest::FakeFormation>(*squad->GetController()).active = c.active;
        }
        if (c.element)
        {
            auto& element = simtest::Install<simtest::FakeElement>(*entity->GetController());
            element.slot = c.slot;
            element.speedFactor = 1.5f;
        }
        Moving(*entity).SetSpeedMultiplier(7, 0.5f);
        EXPECT_EQ(Moving(*entity).GetMaxSpeed(), c.maxSpeed) << c.slot << c.active << c.element;
    }
}

TEST_F(MovingExtTest, BrakingIsHandedToTheActorOnlyOnAChange)
{
    simtest::RecordingAnimator animator;
    const PropertyBagGroup* truck = sim.blueprints.Make("truck", {"moving_ext"});
    sim.blueprints.SetValue(truck, "moving_ext", "speed_max", 10.0f);
    sim.blueprints.SetValue(truck, "moving_ext", "deceleration", 20.0f);
    Entity* entity = sim.Spawn(truck, simtest::kPlayerA, 0.0f, 0.0f);
    Target target;
    // From speed 10 with a deceleration of 20, stopping takes 10 * 10 / (2 * 20) = 2.5 units. The
    // goal is 6 away, so there is a stretch without braking before the truck has to slow down.
    target.SetPosition({6.0f, 0.0f, 0.0f});
    Dynamics(*entity).RequestMove(target);
    for (int i = 0; i < 20; ++i)
    {
        sim.world.Simulate();
    }
    EXPECT_EQ(entity->GetPosition().x, 6.0f);
    EXPECT_TRUE(animator.textLog.empty());  // nothing before the frame boundary
    // Take fetches what the steps have gathered. Two entries for twenty steps show that braking is
    // reported when it flips, not on each step.
    animator.Take();
    EXPECT_EQ(animator.textLog, (std::vector<std::string>{"Braking=True", "Braking=False"}));
}

TEST_F(MovingExtTest, SaveLoadSaveKeepsTheStateAndTheNextStepsChecksum)
{
    sim.blueprints.SetTuning("pathfinding", "right_of_way_slowdown_multiplier", 0.5f);
    Entity* entity = SpawnMover(4.0f);
    MovingExt& moving = Moving(*entity);
    // The four bytes of this key all differ, which makes it easy to find again in the saved bytes
    // further down.
    moving.SetSpeedMultiplier(0x41424344, 0.75f);
    moving.SlowForRightOfWay();
    moving.SetCapability(MovingExt::CAP_InHold);
    moving.SetRotationRateOverride(true, 0.5f);
    moving.SetJumpPassType(true);
    sim.world.Simulate();
    const std::vector<uint8_t> saved = simtest::SaveBytes(*entity->GetController());

    Entity* loaded = SpawnMover(4.0f);
    ASSERT_TRUE(simtest::LoadBytes(*loaded->GetController(), saved));
    EXPECT_EQ(simtest::SaveBytes(*loaded->GetController()), saved);
    // Feeds one extension's sync data into a new CRC block, so that two extensions can be compared
    // by a single number.
    auto token = [](const MovingExt& ext)
    {
        CRCBlock block;
        ext.GetSyncToken(block);
        return block.GetCRCValue();
    };
    EXPECT_EQ(token(Moving(*loaded)), token(moving));
    EXPECT_TRUE(Moving(*loaded).UsesJumpPassType());
    // Both entities live in the same world, so one call steps them together. Equal tokens
    // afterwards show that the save carried what the step works from.
    sim.world.Simulate();
    EXPECT_EQ(token(Moving(*loaded)), token(moving));
    EXPECT_EQ(Dynamics(*loaded).GetRotationRate(), 0.5f);
    EXPECT_EQ(Dynamics(*loaded).GetSpeed(), Dynamics(*entity).GetSpeed());

    // A count beyond the limit, or a cut chunk, is refused and changes nothing.
    Entity* fresh = SpawnMover(4.0f);
    // Kept to compare at the end: a refused load must not leave half of its values behind.
    const std::vector<uint8_t> before = simtest::SaveBytes(*fresh->GetController());
    std::vector<uint8_t> garbage = saved;
    // The key 0x41424344 as it lies in the chunk, lowest byte first.
    const uint8_t key[] = {0x44, 0x43, 0x42, 0x41};
    auto at = std::search(garbage.begin(), garbage.end(), std::begin(key), std::end(key));
    ASSERT_NE(at, garbage.end());
    *(at - 4) = 0xFF;  // the multiplier count in front of the first key
    // The low byte of the count is now 255, more entries than the load accepts.
    EXPECT_FALSE(simtest::LoadBytes(*fresh->GetController(), garbage));
    // The offset found in one vector fits the other, as they have the same length. Cutting there
    // leaves the count in place but removes the entries it announces.
    const std::vector<uint8_t> truncated(saved.begin(), saved.begin() + (at - garbage.begin()));
    EXPECT_FALSE(simtest::LoadBytes(*fresh->GetController(), truncated));
    EXPECT_EQ(simtest::SaveBytes(*fresh->GetController()), before);
}

// Switching to the jump type changes the current pass type from 1 to 5 in the extension and the
// dynamics, without a step. The default stays 1 in both, so that switching off can return to it.
TEST_F(MovingExtTest, PassTypes)
{
    const PropertyBagGroup* blueprint = sim.blueprints.Make("jumper", {"moving_ext"});
    sim.blueprints.SetValue(blueprint, "moving_ext", "pass_type", 1.0f);
    sim.blueprints.SetValue(blueprint, "moving_ext", "jump_pass_type", 5.0f);
    Entity* entity = sim.Spawn(blueprint, simtest::kPlayerA, 0.0f, 0.0f);
    MovingExt& moving = Moving(*entity);
    EXPECT_EQ(moving.GetPassType(), 1);
    EXPECT_EQ(Dynamics(*entity).GetPassType(), 1);
    moving.SetJumpPassType(true);
    EXPECT_EQ(moving.GetPassType(), 5);
    EXPECT_EQ(moving.GetDefaultPassType(), 1);
    EXPECT_EQ(Dynamics(*entity).GetPassType(), 5);
    EXPECT_EQ(Dynamics(*entity).GetDefaultPassType(), 1);
    moving.SetJumpPassType(false);
    EXPECT_EQ(Dynamics(*entity).GetPassType(), 1);
}
}  // namespace

namespace
{
// Movers ordered across the field, their checksums after each step.
std::vector<uint32_t> RunMovers()
{
    // The world is built inside the function and goes with it, so a second run starts from the
    // same state and not from where the first one ended.
    simtest::SimWorld sim;
    sim.blueprints.SetTuning("pathfinding", "right_of_way_slowdown_multiplier", 0.5f);
    const PropertyBagGroup* blueprint = sim.blueprints.Make("mover", {"moving_ext", "combat_ext"});
    sim.blueprints.SetValue(blueprint, "moving_ext", "speed_max", 3.0f);
    sim.blueprints.SetValue(blueprint, "moving_ext", "rotation_rate", 1.0f);
    std::vector<Entity*> movers;
    // The movers start at x = 0, 1 and 2 and head for x = -7, -6 and -5, so their goals keep the
    // same spacing and never coincide.
    for (int i = 0; i < 3; ++i)
    {
        movers.push_back(sim.Spawn(blueprint, simtest::kPlayerA, static_cast<float>(i), 0.0f));
        Target goal;
        goal.SetPosition({-7.0f + static_cast<float>(i), 0.0f, 11.0f});
        movers.back()->GetController()->GetDynamics()->RequestMove(goal);
    }
    // Soldiers whose posture caps their speed and changes their pace on the way.
    const PropertyBagGroup* soldier =
        sim.blueprints.Make("soldier", {"moving_ext", "posture_ext", "combat_ext"});
    sim.blueprints.SetValue(soldier, "moving_ext", "speed_max", 3.0f);
    sim.blueprints.SetValue(soldier, "moving_ext", "rotation_rate", 1.0f);
    sim.blueprints.SetTuning("pathfinding", "time_to_delay_after_move_start", 2.0f);
    for (int i = 0; i < 2; ++i)
    {
        Entity* entity = sim.Spawn(soldier, simtest::kPlayerA, 5.0f, static_cast<float>(i));
        Target goal;
        goal.SetPosition({5.0f, 0.0f, 9.0f});
        entity->GetController()->GetDynamics()->RequestMove(goal);
        static_cast<PostureExt*>(entity->GetController()->QI(EXTID_Posture))
            ->SuggestPosture(i == 0 ? PostureExt::Prone : PostureExt::Crouch, 2.0f);
    }
    // One mover is slowed by hand, which brings a multiplier and its countdown into the compared
    // checksums too.
    static_cast<MovingExt*>(movers[1]->GetController()->QI(EXTID_Moving))->SlowForRightOfWay();
    std::vector<uint32_t> checksums;
    for (int i = 0; i < 60; ++i)
    {
        sim.world.Simulate();
        CRCBlock block;
        // The token is taken from the whole world after each step, so the first entry in which two
        // runs differ names the step where they parted.
        sim.world.GetSyncToken(block);
        checksums.push_back(block.GetCRCValue());
    }
    // Without this check two runs in which nothing moved would match as well. Mover 0 has about 13
    // units to go, roughly 4.4 seconds at speed 3, and sixty steps of a tenth of a second leave
    // enough time.
    EXPECT_EQ(movers[0]->GetPosition().x, -7.0f);
    EXPECT_EQ(movers[0]->GetPosition().z, 11.0f);
    return checksums;
}

TEST(MoversTest, TwoRunsGiveIdenticalChecksumStreams)
{
    EXPECT_EQ(RunMovers(), RunMovers());
}
}  // namespace
