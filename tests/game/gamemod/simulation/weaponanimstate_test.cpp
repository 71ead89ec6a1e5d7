/*
 * Checks how a numbered weapon phase becomes an animator state name, and what happens to requests
 * that are repeated, nested or made with nobody listening. SetWeaponAnimState works on a
 * WeaponAnimState that points to the unit and to the bag holding the state name. Changes are
 * queued on their way to the animator, so a test calls Take before it reads what was recorded. The
 * last test compares weapon checksums with and without an animator, because presentation must not
 * alter the simulation.
 */
#include "game/gamemod/simulation/weapon/weaponanimstate.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/entity/entityactor.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/util/crc/crcblock.h"
#include "game/gamemod/simulation/fakerecords.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/weapon/meleeweapon.h"

namespace
{
using simtest::RecordingAnimator;

struct AnimFixture : ::testing::Test
{
    AnimFixture()
    {
        entity = sim.Spawn(sim.blueprints.Make("trooper", {}), simtest::kPlayerA, 0.0f, 0.0f);
        entity->SetActor(std::make_unique<EntityActor>());
        bag.animStateName = dca::GetKey("rifle");
        state.owner = entity;
        state.weapon = &bag;
    }
    simtest::SimWorld sim;
    Entity* entity = nullptr;
    WeaponBag bag;
    WeaponAnimState state;
};

TEST(WeaponStateKeyTest, RangedAndMeleeColumns)
{
    const char* ranged[] = {"off", "setup", "teardown", "ready", "fire", "reload", "cooldown"};
    // A melee weapon has fewer looks: setup, teardown and reload fall back to off, and cooldown
    // shares idle with ready.
    const char* melee[] = {"off", "off", "off", "idle", "attack", "off", "idle"};
    for (int32_t i = 0; i < WeaponAnimState::kStateCount; ++i)
    {
        EXPECT_STREQ(dca::GetString(WeaponStateKey(i, false)), ranged[i]) << i;
        EXPECT_STREQ(dca::GetString(WeaponStateKey(i, true)), melee[i]) << i;
    }
    // -1 and 7 lie just outside the valid phases 0 to 6.
    EXPECT_EQ(WeaponStateKey(-1, false), dca::Key::INVALID);
    EXPECT_EQ(WeaponStateKey(7, true), dca::Key::INVALID);
}

TEST_F(AnimFixture, SameRequestTwiceAppliesOnceAndMeleeAttacks)
{
    RecordingAnimator animator;
    SetWeaponAnimState(4, state);
    // The phase is already 4, so this request is dropped: four requests in this test give three
    // recorded changes.
    SetWeaponAnimState(4, state);
    bag.isMelee = true;
    SetWeaponAnimState(3, state);
    SetWeaponAnimState(4, state);
    animator.Take();
    EXPECT_EQ(animator.states,
              (std::vector<std::string>{"rifle:fire@0.000000", "rifle:idle@0.000000",
                                        "rifle:attack@0.000000"}));
    EXPECT_EQ(state.current, 4);
}

TEST_F(AnimFixture, NothingReachesTheAnimatorWithoutOwnerActorOrStateName)
{
    RecordingAnimator animator;
    // A copy, so the request without an owner leaves the fixture's state at its start for the
    // second half of the test.
    WeaponAnimState noOwner = state;
    noOwner.owner = nullptr;
    SetWeaponAnimState(4, noOwner);
    bag.animStateName = dca::Key::INVALID;
    SetWeaponAnimState(4, state);
    animator.Take();
    EXPECT_TRUE(animator.states.empty());
    EXPECT_EQ(noOwner.current, 4);  // the request still counts
}

// An animator that asks the weapon for the next state from inside each state change, as deep as
// `depth` requests.
class ReentrantAnimator : public RecordingAnimator
{
public:
    ReentrantAnimator(WeaponAnimState& state, int depth) : m_state(state), m_depth(depth) {}
    void SetState(uint32_t entity, dca::Key machine, dca::Key value, float blend) override
    {
        // Recorded before the next request is made, so the list keeps the order in which the
        // changes arrived.
        RecordingAnimator::SetState(entity, machine, value, blend);
        if (m_asked < m_depth)
        {
            ++m_asked;
            // Alternates 3, 4, 3 and so on after the opening 4, so no request equals the one
            // before and gets dropped as a repeat.
            SetWeaponAnimState(m_asked % 2 == 1 ? 3 : 4, m_state);
        }
    }

private:
    WeaponAnimState& m_state;
    int m_depth;
    int m_asked = 0;
};

TEST_F(AnimFixture, RequestsBeyondTheNestingLimitAreAppliedAsItUnwinds)
{
    for (int depth : {5, 11, 12, 25})
    {
        // Back to phase 0, or the opening request for 4 could be taken for a repeat in a later
        // round.
        state.current = state.requested = 0;
        ReentrantAnimator animator(state, depth);
        SetWeaponAnimState(4, state);
        // Through the hand-off a listener's request waits for the next frame boundary.
        int frames = 0;
        // The bound on frames ends the loop even if requests never run dry. Depth 5 needs 6
        // frames: one for the opening request and one for each of the five that follow.
        while (AnimatorDispatch::Instance().GetPendingCount() != 0 && frames <= depth)
        {
            animator.Take();
            ++frames;
        }
        EXPECT_EQ(frames, depth + 1) << depth;
        const int32_t last = depth % 2 == 1 ? 3 : 4;
        EXPECT_EQ(state.requested, last) << depth;
        EXPECT_EQ(state.current, last) << depth;
        EXPECT_EQ(state.nesting, 0) << depth;
        ASSERT_FALSE(animator.states.empty());
        EXPECT_EQ(animator.states.back(),
                  std::string("rifle:") + (last == 3 ? "ready" : "fire") + "@0.000000")
            << depth;
    }
}

// The weapon's checksum over a run of phase changes.
uint32_t RunChecksum(Entity& entity, const WeaponBag& bag)
{
    const CombatExtInfo::WeaponEntry entry;
    const CombatExtInfo::HardpointInfo hardpoint;
    MeleeWeapon weapon(*entity.GetController(), entry, hardpoint);
    // The weapon is built from an empty entry, so it is given the bag with the state name by hand.
    weapon.GetAnimState().weapon = &bag;
    // Seven requests with 4 twice in a row, which makes six changes for a listening animator.
    for (int32_t index : {1, 3, 4, 4, 6, 3, 0})
    {
        SetWeaponAnimState(index, weapon.GetAnimState());
    }
    CRCBlock block;
    weapon.GetSyncToken(block);
    return block.GetCRCValue();
}

TEST_F(AnimFixture, ChecksumIsTheSameWithOrWithoutAListeningAnimator)
{
    // Each run builds a new weapon, so both start alike and only the listener differs.
    const uint32_t silent = RunChecksum(*entity, bag);
    RecordingAnimator animator;
    const uint32_t listened = RunChecksum(*entity, bag);
    animator.Take();
    EXPECT_EQ(animator.states.size(), 6u);
    EXPECT_EQ(silent, listened);
}
}  // namespace
