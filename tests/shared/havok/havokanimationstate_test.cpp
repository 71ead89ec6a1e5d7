// The per-object animation state: its slot tables, copies, the ragdoll start rule and the
// release of unused slots.

#include "shared/havok/animation/havokanimationstate.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "animationclipfixture.h"
#include "engine/util/resource/warehouse.h"
#include "physicsfixture.h"
#include "shared/havok/havokphyblueprint.h"

namespace
{
using testsupport::K;

// An animator with the groups "armour" and "infantry", "die" of infantry naming the ragdoll
// group "infantry", which holds a ragdoll of its two bones.
class HavokAnimationStateTest : public ::testing::Test
{
protected:
    // Builds the animator in dependency order. The clip files come first because they create the
    // groups, then the ragdoll blueprint is attached to "infantry", and the record for "die"
    // points at that group. Only the finished animator goes to the warehouse.
    void SetUp() override
    {
        auto animator = std::make_unique<Havok::HavokAnimator>("art\\soldier");
        const std::vector<std::string> bones = {"pelvis", "spine"};
        for (const char* path : {"infantry\\walk", "armour\\roll"})
        {
            const std::vector<uint8_t> bytes = testsupport::ClipBytes(bones, 1);
            Havok::AddHavokAnimationPackfile(bytes.data(), bytes.size(), path, *animator);
        }
        // The blueprint is written to bytes and loaded back, so the ragdoll passes through the
        // real loader.
        Phy::BluePrintFile file =
            physicstest::File("healthy:ragdoll", {{{physicstest::Body("b")}, {}}, {}});
        file.hasRagdoll = true;
        file.ragdoll = physicstest::TwoBodyRagdoll();
        auto* blueprint = new Havok::HavokPhyBluePrint();
        const std::vector<uint8_t> bytes = physicstest::Bytes(file);
        blueprint->LoadFromMemory("ragdoll.phyb", bytes.data(), bytes.size());
        // The result of EditGroup is used unchecked, so the "infantry" clip must have been added
        // by now.
        animator->EditGroup(K("infantry"))
            ->ragdoll.SetResource(
                m_warehouse.AddResource(blueprint, Havok::HavokPhyBluePrintTypeInfo::Instance()));
        animator->SetRagdollRecord(K("die"), {K("infantry"), 1});
        // The unique_ptr gives up the animator here; from now on it is reached through the
        // reference.
        m_animator.SetResource(
            m_warehouse.AddResource(animator.release(), Havok::HavokAnimatorTypeInfo::Instance()));
    }

    // Members are destroyed in reverse order, so the reference must stay declared after the
    // warehouse: it is then dropped while the warehouse still exists.
    Inv::Warehouse m_warehouse;
    Inv::RefBase m_animator;
};

// A new state has one slot table per animation group, here two. The exact search gives null for an
// unknown or invalid key.
TEST_F(HavokAnimationStateTest, TablesAreFoundByExactKeyOrLowerBound)
{
    auto state = Havok::CreateHavokAnimationState(m_animator);
    ASSERT_EQ(state->GetTableCount(), 2u);
    EXPECT_NE(state->FindSlotTable(K("armour")), nullptr);
    EXPECT_EQ(state->FindSlotTable(K("cavalry")), nullptr);
    // Key order need not follow the order of the names, so the smaller key is computed, not
    // assumed to be "armour".
    const dca::Key low = std::min(K("armour"), K("infantry"));
    EXPECT_EQ(state->LowerBoundSlotTable(low)->first, low);
    EXPECT_EQ(state->FindSlotTable(dca::Key::INVALID), nullptr);

    // A table added out of order is found after the lazy sort.
    state->AddSlotTable(K("aaa"), std::make_unique<Havok::HavokEntitySlotTable>(
                                      std::make_shared<Havok::ReferencePose>()));
    EXPECT_NE(state->FindSlotTable(K("aaa")), nullptr);
    EXPECT_NE(state->FindSlotTable(K("infantry")), nullptr);
    // Destroying also sets the caller's pointer to null.
    Havok::DestroyHavokAnimationState(state);
    EXPECT_EQ(state, nullptr);

    // A state without an animator is valid: it has no tables, its lower bound is the end, and no
    // ragdoll can start.
    Havok::HavokAnimationState none{Inv::RefBase()};
    EXPECT_EQ(none.GetTableCount(), 0u);
    EXPECT_EQ(none.LowerBoundSlotTable(K("armour")), none.TablesEnd());
    EXPECT_FALSE(none.CanStartRagdoll(K("die")));
}

// Two conditions must hold: the animation has a ragdoll record, which "die" has and "walk" lacks,
// and no ragdoll is active.
TEST_F(HavokAnimationStateTest, ARagdollStartsOnlyForItsAnimationAndWhenNoneIsActive)
{
    Havok::HavokAnimationState state(m_animator);
    EXPECT_TRUE(state.CanStartRagdoll(K("die")));
    EXPECT_FALSE(state.CanStartRagdoll(K("walk")));
    EXPECT_EQ(state.GetRagdollKey(), dca::Key::INVALID);
    // Any object stands for the active ragdoll: the state only holds the pointer.
    int ragdoll = 0;
    state.SetActiveRagdoll(reinterpret_cast<Havok::IHavokRagdoll*>(&ragdoll), K("die"));
    EXPECT_FALSE(state.CanStartRagdoll(K("die")));
    EXPECT_EQ(state.GetRagdollKey(), K("die"));
    // A null ragdoll clears the stored key too, even though "die" is passed along with it.
    state.SetActiveRagdoll(nullptr, K("die"));
    EXPECT_TRUE(state.CanStartRagdoll(K("die")));
    EXPECT_EQ(state.GetRagdollKey(), dca::Key::INVALID);
}

// A copy shares the animator but owns its slot tables, with the pose values carried over. Release
// frees the slots that were not marked as used since the last release.
TEST_F(HavokAnimationStateTest, CopiesTakeThePosesAndUnusedSlotsAreReleased)
{
    Havok::HavokAnimationState state(m_animator);
    Havok::HavokEntitySlotTable* table = state.FindSlotTable(K("infantry"));
    ASSERT_NE(table, nullptr);
    // Marks the pose with a value to look for in the copy: the x translation of bone 1.
    table->GetPose().model[1].m[3][0] = 7.0f;
    auto copy = Havok::CopyHavokAnimationState(state);
    EXPECT_EQ(copy->GetAnimator(), state.GetAnimator());
    EXPECT_EQ(copy->FindSlotTable(K("infantry"))->GetPose().model[1].m[3][0], 7.0f);
    EXPECT_NE(copy->FindSlotTable(K("infantry")), table);

    // FindEntitySlot assigns a slot to an id that has none, while FindAssignedSlot below only
    // looks and answers -1.
    const int32_t kept = Havok::FindEntitySlot(*table, 11);
    const int32_t dropped = Havok::FindEntitySlot(*table, 12);
    // Only the slot of 11 is marked, so the first release keeps it and frees the slot of 12.
    table->MarkSlotUsed(kept);
    state.ReleaseUnusedSlots();
    EXPECT_EQ(table->FindAssignedSlot(11), kept);
    EXPECT_EQ(table->FindAssignedSlot(12), -1);
    EXPECT_EQ(table->GetBoundAnimation(dropped), nullptr);
    // The used marks were cleared: the next release frees the other slot too.
    state.ReleaseUnusedSlots();
    EXPECT_EQ(table->FindAssignedSlot(11), -1);
}
}  // namespace
