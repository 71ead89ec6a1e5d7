// The property switches: the running ones put the property back when they stop (object cover
// counting its disabling actions), the one-shot ones stay, and targets without the extension
// they need are skipped.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/entity/entitycontroller.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/attrtext.h"
#include "game/gameengine/worldchunktest.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/disableobjectcoverinfo.h"
#include "game/gamemod/simulation/actions/enablefiringmovingactioninfo.h"
#include "game/gamemod/simulation/actions/passtypeaction.h"
#include "game/gamemod/simulation/actions/registereffectactions.h"
#include "game/gamemod/simulation/combatblueprints.h"
#include "game/gamemod/simulation/cover/objcoverext.h"
#include "game/gamemod/simulation/dynamics/straightlinedynamics.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/crushext.h"
#include "game/gamemod/simulation/extensions/meleeext.h"
#include "game/gamemod/simulation/modifiers/modifiermanager.h"
#include "simworld.h"

namespace
{
using simtest::kPlayerA;

// Shares one simulated world between the helpers and owns the parsed actions for the length of a
// test. Text goes through Read to become an ActionInfo, Of wraps an entity as a target, and Run
// executes the info on it. A returned Action is a running state that takes its change back when it
// ends; null means that nothing is left running.
class PropertySwitches : public ::testing::Test
{
protected:
    // The creators have to be registered before a test calls Read, because Read loads its actions
    // through the global registry.
    PropertySwitches()
    {
        GameActions::RegisterEffectActionCreators();
        sim.world.GetCollisionSystem().SetPlayArea(64.0f, 64.0f);
    }
    // Takes the bare contents of the list, adds the header and the table around them, and returns
    // the first action loaded, or null when the list came out empty. The fixture keeps ownership,
    // so callers must not delete the result.
    ActionInfo* Read(const std::string& text)
    {
        AttributeTree tree;
        AttrReadError error;
        EXPECT_TRUE(AttrText::Parse("attrib 1\nlist = {" + text + "}\n", tree, error))
            << error.message;
        AttributesInterface attributes(tree, "abilities\\switches");
        attributes.EnterTable("list");
        // Each call gets its own heap-allocated list. When the vector grows it moves only the
        // unique_ptrs, so actions returned by earlier calls stay valid.
        lists.push_back(std::make_unique<ActionList>());
        LoadActionList(*lists.back(), attributes, ActionInfoRegistry::Global(), true);
        return lists.back()->empty() ? nullptr : lists.back()->front();
    }
    static Target Of(const Entity& entity)
    {
        Target target;
        target.SetEntity(entity);
        return target;
    }
    // Executes without asking CheckTarget first, so an action has to cope with an unsuitable
    // target by itself. The owner is a reference; a test without an owner must call Execute
    // directly.
    std::unique_ptr<Action> Run(ActionInfo& action, const Target& target, const Entity& owner)
    {
        return action.Execute(ConstOwnerPointer(&owner), target, DefaultActionExecuteContext());
    }

    simtest::SimWorld sim;
    // Declared after sim and therefore destroyed before it, so the action infos go while the world
    // still exists.
    std::vector<std::unique_ptr<ActionList>> lists;
};

TEST_F(PropertySwitches, RunningSwitchesPutThePropertyBackWhenStopped)
{
    const PropertyBagGroup* roller = sim.blueprints.Make("ebps\\roller", {"crush_ext"});
    Entity* crusher = sim.Spawn(roller, kPlayerA, 0.0f, 0.0f);
    // The size is set before the box is read, and x and z differ, so a change on the wrong axis
    // would show in the checks below.
    crusher->SetSize({1.0f, 1.0f, 2.0f});
    const CrushExt* crush =
        dynamic_cast<const CrushExt*>(crusher->GetController()->QIDisabled(EXTID_Crush));
    ASSERT_NE(crush, nullptr);
    const float before = crush->GetCrushBox().extents[2];
    // Only z keys are given. The z extent has to double while x stays at 1; if the absent x scale
    // were used as a factor, x would collapse to 0.
    ActionInfo* modify =
        Read(R"(<actions\ability\modify_crush_obb> { offset_scale_z = 2, offset_centre_z = 1 })");
    ASSERT_NE(modify, nullptr);
    std::unique_ptr<Action> state = Run(*modify, Of(*crusher), *crusher);
    ASSERT_NE(state, nullptr);
    EXPECT_FLOAT_EQ(crush->GetCrushBox().extents[2], 2.0f * before);
    EXPECT_FLOAT_EQ(crush->GetCrushBox().extents[0], 1.0f) << "a scale of 0 leaves the axis";
    state->Stop();
    EXPECT_FLOAT_EQ(crush->GetCrushBox().extents[2], before);
    // The stop has to undo the centre offset of 1 as well as the scale.
    EXPECT_FLOAT_EQ(crush->GetCrushBox().centre.z, 0.0f);
    // The one-shot form stays.
    ActionInfo* set = Read(R"(<actions\upgrade\set_crush_obb> { offset_scale_x = 3 })");
    // A one-shot switch returns no Action, so there is nothing that could put the value back: x
    // goes from 1 to 3 and stays there.
    EXPECT_EQ(Run(*set, Of(*crusher), *crusher), nullptr);
    EXPECT_FLOAT_EQ(crush->GetCrushBox().extents[0], 3.0f);

    const PropertyBagGroup* plain = sim.blueprints.Make("ebps\\plain", {});
    Entity* other = sim.Spawn(plain, kPlayerA, 5.0f, 0.0f);
    // CheckTarget and Execute are tested separately, since Execute must turn the target down even
    // when nobody has checked it first.
    EXPECT_FALSE(modify->CheckTarget(ConstOwnerPointer(other), Of(*other)));
    EXPECT_EQ(Run(*modify, Of(*other), *other), nullptr) << "no crush extension, no action";
}

TEST_F(PropertySwitches, TheChargeRangeOverrideEndsWithItsAction)
{
    const PropertyBagGroup* brawler = simtest::MakeCombatUnit(sim.blueprints, "ebps\\brawler",
                                                              100.0f, {}, nullptr, {"melee_ext"});
    Entity* entity = sim.Spawn(brawler, kPlayerA, 0.0f, 0.0f);
    auto* melee = dynamic_cast<MeleeExt*>(entity->GetController()->QIDisabled(EXTID_Melee));
    ASSERT_NE(melee, nullptr);
    ActionInfo* charge = Read(R"(<actions\ability\set_charge_range_action> { range = 25 })");
    std::unique_ptr<Action> state = Run(*charge, Of(*entity), *entity);
    ASSERT_NE(state, nullptr);
    EXPECT_FLOAT_EQ(melee->GetChargeRange(), 25.0f);
    state->Stop();
    // The range without an override is not pinned down here; the check is only that the 25 is
    // gone.
    EXPECT_NE(melee->GetChargeRange(), 25.0f) << "no override any more";
    // The target is the one that worked above, so the missing owner is the only reason left for
    // the null result.
    EXPECT_EQ(charge->Execute(ConstOwnerPointer(), Of(*entity), DefaultActionExecuteContext()),
              nullptr)
        << "an owner is needed";
}

TEST_F(PropertySwitches, ObstacleJumpingAndAPassTypeLastAsLongAsTheirActions)
{
    const PropertyBagGroup* walker = sim.blueprints.Make("ebps\\walker", {"moving_ext"});
    // The two pass types differ from each other and from the 9 used later, so each result tells
    // which source it came from.
    sim.blueprints.SetValue(walker, "moving_ext", "speed_max", 3.0f);
    sim.blueprints.SetValue(walker, "moving_ext", "pass_type", 3.0f);
    sim.blueprints.SetValue(walker, "moving_ext", "jump_pass_type", 7.0f);
    Entity* entity = sim.Spawn(walker, kPlayerA, 0.0f, 0.0f);
    const StraightLineDynamics* dynamics = StraightLineDynamics::OfMover(*entity->GetController());
    ASSERT_NE(dynamics, nullptr);

    ActionInfo* jumping = Read(R"(<actions\ability\enable_obstacle_jumping_action> {})");
    ASSERT_NE(jumping, nullptr);
    std::unique_ptr<Action> state = Run(*jumping, Of(*entity), *entity);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(dynamics->GetPassType(), 7) << "the jumping pass type";
    // Jumping replaces only the current pass type (3 becomes 7) and leaves the default alone. The
    // pass type action further down moves both to 9.
    EXPECT_EQ(dynamics->GetDefaultPassType(), 3);
    state->Stop();
    EXPECT_EQ(dynamics->GetPassType(), 3);
    // A position names no entity whose pass type could change, yet the action still counts as
    // running instead of failing.
    Target nowhere;
    nowhere.SetPosition({1.0f, 0.0f, 1.0f});
    EXPECT_NE(Run(*jumping, nowhere, *entity), nullptr) << "a running action for any target";

    // The cast is unchecked and relies on the text naming this very action type. A name that
    // cannot be resolved leaves passType at -1, which CheckTarget refuses.
    auto* unknown = static_cast<PassTypeAction*>(
        Read(R"(<actions\ability\pass_type_action> { pass_type = "passability\nowhere" })"));
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->passType, -1);
    EXPECT_FALSE(unknown->CheckTarget({}, Of(*entity))) << "without a pass type, no target";
    // Writing the field directly gives the same action a usable pass type without a blueprint for
    // it.
    unknown->passType = 9;
    ASSERT_TRUE(unknown->CheckTarget({}, Of(*entity)));
    std::unique_ptr<Action> passing = Run(*unknown, Of(*entity), *entity);
    ASSERT_NE(passing, nullptr);
    EXPECT_EQ(dynamics->GetPassType(), 9);
    EXPECT_EQ(dynamics->GetDefaultPassType(), 9);
    // Destroyed without a call to Stop: letting go of the Action has to restore both pass types
    // too.
    passing.reset();
    EXPECT_EQ(dynamics->GetPassType(), 3) << "back to what the moving extension gives";
    EXPECT_EQ(dynamics->GetDefaultPassType(), 3);
    const PropertyBagGroup* post = sim.blueprints.Make("ebps\\post", {});
    // passType is 9 by now, so the refusal comes from the target, which has no moving extension.
    EXPECT_FALSE(unknown->CheckTarget({}, Of(*sim.Spawn(post, kPlayerA, 9.0f, 0.0f))))
        << "no ground dynamics";
}

// Rules that keep the modifiers applied to each entity until their set is cleared.
class ApplyingRules : public simtest::TestRules
{
public:
    // Stands for one batch of applied modifiers. Creating it adds its count to the total in the
    // rules and Clear subtracts it, so the total shows what is in force at that moment. It holds a
    // reference, so the rules must outlive it.
    class Set final : public AppliedModifierSet
    {
    public:
        Set(ApplyingRules& rules, size_t count) : m_rules(rules), m_count(count)
        {
            m_rules.applied += count;
        }
        void Clear() override
        {
            m_rules.applied -= m_count;
            // Zeroing the count makes a second Clear subtract nothing; otherwise the unsigned
            // total would wrap below zero.
            m_count = 0;
        }
        size_t GetCount() const override { return m_count; }

    private:
        ApplyingRules& m_rules;
        size_t m_count;
    };
    std::unique_ptr<AppliedModifierSet> ApplyModifiers(
        const std::vector<const Modifier*>& modifiers, Entity&) const override
    {
        // The override is const, but the Set has to change the total. Casting const away is well
        // defined because the test declares its rules object non-const.
        return std::make_unique<Set>(const_cast<ApplyingRules&>(*this), modifiers.size());
    }
    size_t applied = 0;
};

TEST_F(PropertySwitches, FiringOnTheMoveLiftsTheBanUntilItStops)
{
    ASSERT_TRUE(ModifierManager::Create());
    ApplyingRules rules;
    // The counting rules must be installed before the action runs, or its modifiers would go to
    // the fixture's own rules and the total would stay 0.
    ModMatchRules::SetInstance(&rules);
    auto* moving = static_cast<EnableFiringMovingActionInfo*>(
        Read(R"(<actions\ability\enable_moving_firing_action> {})"));
    ASSERT_NE(moving, nullptr);
    // The text gives no data, so both modifiers come from the action itself. Their order is part
    // of the check: index 0 has value 0, and index 1 has value -1 and is aimed at a hardpoint.
    ASSERT_EQ(moving->GetModifiers().size(), 2u);
    const Modifier::Definition& setup = moving->GetModifiers()[0]->GetDefinition();
    const Modifier::Definition& lift = moving->GetModifiers()[1]->GetDefinition();
    EXPECT_EQ(setup.kindIndex, 29u);
    EXPECT_FLOAT_EQ(setup.value, 0.0f);
    EXPECT_EQ(lift.kindIndex, 28u);
    EXPECT_FLOAT_EQ(lift.value, -1.0f);
    EXPECT_EQ(lift.usageType, Modifier::UT_Enable);
    EXPECT_EQ(lift.targetTypeName, "hardpoint_01");

    const PropertyBagGroup* plain = sim.blueprints.Make("ebps\\gunner", {});
    Entity* gunner = sim.Spawn(plain, kPlayerA, 0.0f, 0.0f);
    std::unique_ptr<Action> state = Run(*moving, Of(*gunner), *gunner);
    ASSERT_NE(state, nullptr);
    // One entity times two modifiers.
    EXPECT_EQ(rules.applied, 2u);
    state->Stop();
    EXPECT_EQ(rules.applied, 0u) << "taken back";
    Target nowhere;
    nowhere.SetPosition({1.0f, 0.0f, 1.0f});
    EXPECT_NE(Run(*moving, nowhere, *gunner), nullptr) << "a running action for any target";
    // The rules object is local to this test, so the global pointer has to go back to the
    // fixture's rules before it is destroyed.
    ModMatchRules::SetInstance(&sim.rules);
    ModifierManager::Destroy();
}

TEST_F(PropertySwitches, ObjectCoverCountsItsDisablingActions)
{
    const PropertyBagGroup* crate = sim.blueprints.Make("ebps\\crate", {"obj_cover_ext"});
    const PropertyBagGroup* plain = sim.blueprints.Make("ebps\\plain", {});
    Entity* box = sim.Spawn(crate, kPlayerA, 2.0f, 2.0f);
    const ObjCoverExt& cover = *ObjCoverExt::Of(*box);
    // The count starts at 1, each running action takes 1 and each stop returns 1. This test goes
    // 1, -1 with two actions, 0 after the first stop, and 1 again once the restored action stops.
    ASSERT_EQ(cover.GetEnableCount(), 1);
    ActionInfo* disable = Read(R"(<actions\ability\disable_object_cover_action> {})");
    ASSERT_NE(disable, nullptr);
    std::unique_ptr<Action> first = Run(*disable, Of(*box), *box);
    std::unique_ptr<Action> second = Run(*disable, Of(*box), *box);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->GetName(), "DisableObjectCover");
    EXPECT_EQ(cover.GetEnableCount(), -1);
    EXPECT_FALSE(cover.IsCoverActive());
    first->Stop();
    EXPECT_EQ(cover.GetEnableCount(), 0) << "disabled twice: one stop is not enough";
    // A saved one restores without taking the count again and gives it back when it stops.
    std::unique_ptr<Action> restored;
    // The chunk is written empty, so the restored action gets nothing from it and works from the
    // owner and target taken from the second action.
    worldchunktest::Read(
        worldchunktest::Write([](fs::Chunky&) {}), [&](fs::Chunky& chunky)
        { restored = disable->RestoreRunning(second->GetOwner(), second->GetTarget(), chunky); });
    ASSERT_NE(restored, nullptr);
    // Still 0: taking the count again here would give -1, and the single stop below could not
    // bring it back to 1.
    EXPECT_EQ(cover.GetEnableCount(), 0);
    restored->Stop();
    EXPECT_EQ(cover.GetEnableCount(), 1);
    EXPECT_TRUE(cover.IsCoverActive());

    // A squad target reaches the members with object cover; one without any still gets the
    // running action.
    const PropertyBagGroup* crates = sim.SquadBlueprint("sbps\\crates");
    Squad* squad = sim.world.CreateSquad(crates, kPlayerA);
    Entity* member = sim.Spawn(crate, kPlayerA, 6.0f, 2.0f);
    squad->AddEntity(*member);
    // The plain member has no object cover and must be passed over without keeping the action from
    // the other member.
    squad->AddEntity(*sim.Spawn(plain, kPlayerA, 8.0f, 2.0f));
    Target squadTarget;
    squadTarget.SetSquad(*squad);
    // The box is only the owner here. The count is read from the squad member, which shows that
    // the target decides who is affected.
    std::unique_ptr<Action> onSquad = Run(*disable, squadTarget, *box);
    EXPECT_EQ(ObjCoverExt::Of(*member)->GetEnableCount(), 0);
    onSquad->Stop();
    EXPECT_EQ(ObjCoverExt::Of(*member)->GetEnableCount(), 1);
    // With no members at all there is nothing to disable, but a running action is still returned.
    Squad* empty = sim.world.CreateSquad(crates, kPlayerA);
    Target emptyTarget;
    emptyTarget.SetSquad(*empty);
    EXPECT_NE(Run(*disable, emptyTarget, *box), nullptr);
}

TEST_F(PropertySwitches, OneShotSwitches)
{
    const PropertyBagGroup* roller = sim.blueprints.Make("ebps\\roller", {"crush_ext"});
    Entity* entity = sim.Spawn(roller, kPlayerA, 3.0f, 4.0f);
    EntityController& controller = *entity->GetController();
    ActionInfo* nothing = Read(R"(<actions\ability\activate_extension_action> {})");
    Run(*nothing, Of(*entity), *entity);
    EXPECT_NE(controller.QI(EXTID_Crush), nullptr) << "neither extension named: nothing changes";
    // crush_ext picks the extension and activate gives the state it is put in. Afterwards QI no
    // longer finds it.
    ActionInfo* off = Read(
        R"(<actions\ability\activate_extension_action> { activate = false, crush_ext = true })");
    Run(*off, Of(*entity), *entity);
    EXPECT_EQ(controller.QI(EXTID_Crush), nullptr);

    // The angle is a quarter turn in radians, which takes the heading from +z to +x. The entity
    // stands at (3, 4), so a transform that reset the position would be noticed.
    ActionInfo* turn = Read(R"(<actions\ability\set_transform_action> { rotation = 1.5707964 })");
    Run(*turn, Of(*entity), *entity);
    EXPECT_FLOAT_EQ(entity->GetPosition().x, 3.0f) << "the position stays";
    EXPECT_FLOAT_EQ(entity->GetPosition().z, 4.0f);
    EXPECT_NEAR(entity->GetHeading().x, 1.0f, 1e-5f) << "the Z axis turned to +x";
    // The rotation is absolute, not added to the current one: adding 0 would leave the heading at
    // +x, while setting 0 brings it back to +z.
    ActionInfo* straight = Read(R"(<actions\ability\set_transform_action> {})");
    Run(*straight, Of(*entity), *entity);
    EXPECT_NEAR(entity->GetHeading().z, 1.0f, 1e-6f) << "rotation 0: the identity";
}
}  // namespace
