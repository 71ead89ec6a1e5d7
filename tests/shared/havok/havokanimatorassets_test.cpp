// The animator's ragdoll table, its ragdoll blueprints and the bones bound to rigid bodies.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/util/resource/warehouse.h"
#include "havokanimationfixture.h"
#include "physicsfixture.h"
#include "shared/havok/animation/havokanimator.h"
#include "shared/havok/havokphyblueprint.h"

namespace
{
using testsupport::K;

// A blueprint with the two-body ragdoll (or without one), added to the warehouse.
Inv::Resource* AddBlueprint(Inv::Warehouse& warehouse, const char* name, bool withRagdoll)
{
    Phy::BluePrintFile file =
        physicstest::File("healthy:ragdoll", {{{physicstest::Body("b")}, {}}, {}});
    // The flag and the ragdoll are set together, so a file without the flag carries a default
    // ragdoll.
    file.hasRagdoll = withRagdoll;
    if (withRagdoll)
        file.ragdoll = physicstest::TwoBodyRagdoll();
    // The new blueprint is passed to the warehouse by raw pointer and is not deleted by the tests;
    // they go on with the resource that AddResource returns.
    auto* blueprint = new Havok::HavokPhyBluePrint();
    const std::vector<uint8_t> bytes = physicstest::Bytes(file);
    blueprint->LoadFromMemory(name, bytes.data(), bytes.size());
    return warehouse.AddResource(blueprint, Havok::HavokPhyBluePrintTypeInfo::Instance());
}

// Repeated record keys resolve the opposite way from repeated groups: here the later record
// replaces the earlier one. "die_b" is set twice, so three calls leave two records.
TEST(HavokAnimatorRagdolls, TheTableIsSortedLazilyAndTheLastRecordOfAKeyWins)
{
    Havok::HavokAnimator animator;
    animator.SetRagdollRecord(K("die_b"), {K("soldier"), 0});
    animator.SetRagdollRecord(K("die_a"), {dca::Key::INVALID, 1});
    animator.SetRagdollRecord(K("die_b"), {K("trooper"), 1});

    EXPECT_EQ(Havok::GetHavokRagdollKey(animator, K("die_b")), K("trooper"));
    // A record with an INVALID ragdoll and a missing record give the same answer here; only
    // FindRagdollRecord or the count tells them apart.
    EXPECT_EQ(Havok::GetHavokRagdollKey(animator, K("die_a")), dca::Key::INVALID);
    EXPECT_EQ(Havok::GetHavokRagdollKey(animator, K("walk")), dca::Key::INVALID);
    EXPECT_EQ(animator.GetRagdollRecordCount(), 2u);
    // A record added after a lookup is found too.
    animator.SetRagdollRecord(K("die_c"), {K("soldier"), 0});
    ASSERT_NE(animator.FindRagdollRecord(K("die_c")), nullptr);
    EXPECT_EQ(animator.FindRagdollRecord(K("die_c"))->flag, 0u);
}

TEST(HavokAnimatorRagdolls, HasRagdollNeedsAGroupWhoseBlueprintHoldsARagdoll)
{
    // The warehouse is declared before the animator so that it is destroyed after it, as the
    // animator's groups refer to its blueprints.
    Inv::Warehouse warehouse;
    Havok::HavokAnimator animator;
    Havok::AnimationGroup withRagdoll{K("soldier"), {}};
    withRagdoll.ragdoll.SetResource(AddBlueprint(warehouse, "soldier_ragdoll.phyb", true));
    Havok::AnimationGroup withoutRagdoll{K("crate"), {}};
    withoutRagdoll.ragdoll.SetResource(AddBlueprint(warehouse, "crate_ragdoll.phyb", false));
    animator.EditGroups() = {withRagdoll, withoutRagdoll, Havok::AnimationGroup{K("bare"), {}}};
    animator.SortTables();
    animator.SetRagdollRecord(K("die"), {K("soldier"), 1});
    animator.SetRagdollRecord(K("smash"), {K("crate"), 1});
    animator.SetRagdollRecord(K("vanish"), {K("bare"), 1});
    animator.SetRagdollRecord(K("fall"), {K("missing"), 1});
    animator.SetRagdollRecord(K("idle"), {dca::Key::INVALID, 1});

    // A ragdoll is reached through record, group, blueprint and ragdoll, and each false row breaks
    // one link. "smash" has a blueprint without a ragdoll, "vanish" a group without a blueprint,
    // "fall" a group that does not exist, "idle" an INVALID key and "walk" no record.
    const struct
    {
        const char* animation;
        bool expected;
    } cases[] = {{"die", true},   {"smash", false}, {"vanish", false},
                 {"fall", false}, {"idle", false},  {"walk", false}};
    for (const auto& c : cases)
        EXPECT_EQ(Havok::HasHavokRagdoll(animator, K(c.animation)), c.expected) << c.animation;

    EXPECT_NE(Havok::GetHavokRagdollNode(animator, K("soldier")), nullptr);
    EXPECT_NE(Havok::GetHavokRagdollBlueprint(animator, K("crate")), nullptr);
    // The crate has a blueprint but no node, so a blueprint alone does not prove that there is a
    // ragdoll.
    EXPECT_EQ(Havok::GetHavokRagdollNode(animator, K("crate")), nullptr);
    EXPECT_EQ(Havok::GetHavokRagdollBlueprint(animator, K("bare")), nullptr);
}

TEST(HavokAnimatorRagdolls, BlueprintsAreFoundByGroupAndBoundBonesAppend)
{
    Inv::Warehouse warehouse;
    Havok::HavokAnimator animator;
    Havok::RagdollBlueprint first;
    first.blueprint.SetResource(AddBlueprint(warehouse, "b_ragdoll.phyb", true));
    // This pointer comes out of the blueprint, so it is good only while the warehouse keeps that
    // blueprint.
    first.ragdoll = first.blueprint->GetRagdoll();
    animator.SetRagdollBlueprint(K("b"), first);
    // "a" is added after "b", so lookups have to work when keys arrive out of order.
    animator.SetRagdollBlueprint(K("a"), Havok::RagdollBlueprint{});
    ASSERT_NE(animator.FindRagdollBlueprint(K("b")), nullptr);
    EXPECT_EQ(animator.FindRagdollBlueprint(K("b"))->ragdoll, first.ragdoll);
    // An entry with an empty blueprint is still found and has a null ragdoll, while an unknown key
    // gives no entry at all.
    EXPECT_EQ(animator.FindRagdollBlueprint(K("a"))->ragdoll, nullptr);
    EXPECT_EQ(animator.FindRagdollBlueprint(K("c")), nullptr);

    Havok::BoneEntry bone;
    bone.name = Dictionary::Instance().GetKey("pelvis");
    bone.index = 0;
    animator.AddBoundBone(bone);
    // The name stays "pelvis" for the second bone: bound bones are appended, not merged by name.
    bone.index = 1;
    animator.AddBoundBone(bone);
    ASSERT_EQ(animator.GetBoundBones().size(), 2u);
    EXPECT_EQ(animator.GetBoundBones()[1].index, 1);
}
TEST(HavokAnimatorTypeInfoTest, NamesAreTranslatedAndLoadsMayBeDeferred)
{
    Havok::HavokAnimatorTypeInfo& type = Havok::HavokAnimatorTypeInfo::Instance();
    EXPECT_EQ(type.GetTypeCategory(), 1);
    EXPECT_FALSE(type.QueryTypeFlag());
    EXPECT_TRUE(type.CanDeferLoading());
    EXPECT_EQ(type.TranslateName("art/troops/soldier"), "art\\troops\\soldier");
    // An overlong name is cut to 259 characters, not refused.
    EXPECT_EQ(type.TranslateName(std::string(300, 'a').c_str()).size(), 259u);
    // CreateEmpty gives a raw pointer that the caller owns.
    std::unique_ptr<Havok::HavokAnimator> empty(type.CreateEmpty());
    EXPECT_TRUE(empty->GetGroups().empty());
    EXPECT_EQ(empty->GetRagdollRecordCount(), 0u);
}
}  // namespace
