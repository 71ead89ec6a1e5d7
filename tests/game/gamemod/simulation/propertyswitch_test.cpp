// The property switches: the running ones put the property back when they stop, the one-shot
// ones stay, and targets without the extension they need are skipped.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/entity/entitycontroller.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/attrtext.h"
#include "game/gamemod/simulation/actions/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/registereffectactions.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/crushext.h"
#include "game/gamemod/simulation/extensions/meleeext.h"
#include "game/gamemod/simulation/testweapon.h"
#include "simworld.h"

namespace
{
using simtest::kPlayerA;

class PropertySwitches : public ::testing::Test
{
protected:
    PropertySwitches()
    {
        GameActions::RegisterEffectActionCreators();
        sim.world.GetCollisionSystem().SetPlayArea(64.0f, 64.0f);
    }
    ActionInfo* Read(const std::string& text)
    {
        AttributeTree tree;
        AttrReadError error;
        EXPECT_TRUE(AttrText::Parse("attrib 1\nlist = {" + text + "}\n", tree, error))
            << error.message;
        AttributesInterface attributes(tree, "abilities\\switches");
        attributes.EnterTable("list");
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
    std::unique_ptr<Action> Run(ActionInfo& action, const Target& target, const Entity& owner)
    {
        return action.Execute(ConstOwnerPointer(&owner), target, DefaultActionExecuteContext());
    }

    simtest::SimWorld sim;
    std::vector<std::unique_ptr<ActionList>> lists;
};

TEST_F(PropertySwitches, RunningSwitchesPutThePropertyBackWhenStopped)
{
    const PropertyBagGroup* roller = sim.blueprints.Make("ebps\\roller", {"crush_ext"});
    Entity* crusher = sim.Spawn(roller, kPlayerA, 0.0f, 0.0f);
    crusher->SetSize({1.0f, 1.0f, 2.0f});
    const CrushExt* crush =
        dynamic_cast<const CrushExt*>(crusher->GetController()->QIDisabled(EXTID_Crush));
    ASSERT_NE(crush, nullptr);
    const float before = crush->GetCrushBox().extents[2];
    ActionInfo* modify =
        Read(R"(<actions\ability\modify_crush_obb> { offset_scale_z = 2, offset_centre_z = 1 })");
    ASSERT_NE(modify, nullptr);
    std::unique_ptr<Action> state = Run(*modify, Of(*crusher), *crusher);
    ASSERT_NE(state, nullptr);
    EXPECT_FLOAT_EQ(crush->GetCrushBox().extents[2], 2.0f * before);
    EXPECT_FLOAT_EQ(crush->GetCrushBox().extents[0], 1.0f) << "a scale of 0 leaves the axis";
    state->Stop();
    EXPECT_FLOAT_EQ(crush->GetCrushBox().extents[2], before);
    EXPECT_FLOAT_EQ(crush->GetCrushBox().centre.z, 0.0f);
    // The one-shot form stays.
    ActionInfo* set = Read(R"(<actions\upgrade\set_crush_obb> { offset_scale_x = 3 })");
    EXPECT_EQ(Run(*set, Of(*crusher), *crusher), nullptr);
    EXPECT_FLOAT_EQ(crush->GetCrushBox().extents[0], 3.0f);

    const PropertyBagGroup* plain = sim.blueprints.Make("ebps\\plain", {});
    Entity* other = sim.Spawn(plain, kPlayerA, 5.0f, 0.0f);
    EXPECT_FALSE(modify->CheckTarget(ConstOwnerPointer(other), Of(*other)));
    EXPECT_EQ(Run(*modify, Of(*other), *other), nullptr) << "no crush extension, no action";
}

TEST_F(PropertySwitches, TheChargeRangeOverrideEndsWithItsAction)
{
    simtest::TestWeaponFactory factory;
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
    EXPECT_NE(melee->GetChargeRange(), 25.0f) << "no override any more";
    EXPECT_EQ(charge->Execute(ConstOwnerPointer(), Of(*entity), DefaultActionExecuteContext()),
              nullptr)
        << "an owner is needed";
}

TEST_F(PropertySwitches, OneShotSwitches)
{
    const PropertyBagGroup* roller = sim.blueprints.Make("ebps\\roller", {"crush_ext"});
    Entity* entity = sim.Spawn(roller, kPlayerA, 3.0f, 4.0f);
    EntityController& controller = *entity->GetController();
    ActionInfo* nothing = Read(R"(<actions\ability\activate_extension_action> {})");
    Run(*nothing, Of(*entity), *entity);
    EXPECT_NE(controller.QI(EXTID_Crush), nullptr) << "neither extension named: nothing changes";
    ActionInfo* off = Read(
        R"(<actions\ability\activate_extension_action> { activate = false, crush_ext = true })");
    Run(*off, Of(*entity), *entity);
    EXPECT_EQ(controller.QI(EXTID_Crush), nullptr);

    ActionInfo* turn = Read(R"(<actions\ability\set_transform_action> { rotation = 1.5707964 })");
    Run(*turn, Of(*entity), *entity);
    EXPECT_FLOAT_EQ(entity->GetPosition().x, 3.0f) << "the position stays";
    EXPECT_FLOAT_EQ(entity->GetPosition().z, 4.0f);
    EXPECT_NEAR(entity->GetHeading().x, 1.0f, 1e-5f) << "the Z axis turned to +x";
    ActionInfo* straight = Read(R"(<actions\ability\set_transform_action> {})");
    Run(*straight, Of(*entity), *entity);
    EXPECT_NEAR(entity->GetHeading().z, 1.0f, 1e-6f) << "rotation 0: the identity";
}
}  // namespace
