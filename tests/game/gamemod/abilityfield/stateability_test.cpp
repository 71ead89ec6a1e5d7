// The entity ability state: decoding ability orders of kinds 26 to 29 and what it refuses, the
// close-in distance, facing, an identical order absorbed, the ability started through the
// entity's container, and the state waiting after the ability finished.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "abilityworld.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/state/stateprocessor.h"
#include "game/gamemod/mod/modworldrules.h"
#include "game/gamemod/simulation/abilities/ability.h"
#include "game/gamemod/simulation/abilities/abilitycontainer.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/abilityext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/states/stateability.h"
#include "game/gamemod/simulation/states/statemove.h"
#include "support/tracecapture.h"

namespace
{
using checkstest::kOrdovar;
using checkstest::kVendrake;

class StateAbilityTest : public abilitytest::AbilityWorld
{
protected:
    void SetUp() override
    {
        AbilityWorld::SetUp();
        m_folder.Write("EBPs/grenadier.attr",
                       "entity_blueprint_ext = { art_name = \"x\" }\n"
                       "moving_ext = { speed_max = 4, rotation_rate = 270 }\n"
                       "ability_ext = { abilities = { \"ability\\grenade\", \"ability\\flare\", "
                       "\"ability\\timed\" } }\n");
        WriteAbility("grenade",
                     "activation = \"targeted\", squad_caster = \"one_entity\", "
                     "targeted = { target = \"position\", range = 20, final_close_in_distance = "
                     "4 }, action_list = { start_target_actions = { <actions\\ability\\delay> { "
                     "delay = 1 } } }");
        WriteAbility("flare",
                     "activation = \"targeted\", squad_caster = \"one_entity\", "
                     "targeted = { target = \"position\", range = 20, directional_type = "
                     "\"user_specified_no_facing\" }");
        WriteAbility("timed", "activation = \"timed\", squad_caster = \"one_entity\"");
        WriteAbility("tag",
                     "activation = \"targeted\", squad_caster = \"one_entity\", "
                     "targeted = { target = \"entity\", range = 20 }");
        m_folder.Write("EBPs/crate.attr", "entity_blueprint_ext = { art_name = \"x\" }\n");
        Begin();
        thrower = SpawnAt("ebps\\grenadier", kVendrake, 0.0f, 0.0f);
        thrower->SetHeading({0.0f, 0.0f, 1.0f});
    }

    uint32_t AbilityID(const char* name) const { return Group(name)->GetID(); }
    static Target Position(float x, float z)
    {
        Target target;
        target.SetPosition({x, 0.0f, z});
        return target;
    }
    static Target Direction(float x, float z)
    {
        Target target;
        target.SetDirection({x, 0.0f, z});
        return target;
    }
    WorldCommand Order(uint32_t ability, const Target& target, uint32_t player = kVendrake,
                       bool skip = false) const
    {
        WorldCommand command(CMD_Ability, WorldCommand::PT_Immediate, player);
        command.AddReceiver(WorldCommandReceiver::RT_Entity, thrower->GetID());
        AbilityCommandData data;
        data.abilityID = ability;
        data.flag = true;
        data.value = skip;
        data.target = target;
        EXPECT_TRUE(PackCustomData(command, data));
        return command;
    }
    StateAbility* State() const
    {
        return dynamic_cast<StateAbility*>(thrower->GetController()->QIState(ESID_Ability));
    }
    AbilityContainer& Container() const
    {
        return dynamic_cast<AbilityExt*>(thrower->GetController()->QI(EXTID_Ability))
            ->GetAbilities();
    }

    Entity* thrower = nullptr;
};

// Kinds 26 to 29, and the orders that do not decode.
TEST_F(StateAbilityTest, DecodesTheFourKindsAndRefusesTheRest)
{
    const uint32_t grenade = AbilityID("ability\\grenade");
    AbilityOrder order;
    ASSERT_TRUE(StateAbility::DecodeAbilityOrder(Order(grenade, Position(3.0f, 4.0f)), order));
    EXPECT_EQ(order.ability, Group("ability\\grenade"));
    EXPECT_FALSE(order.directional);
    EXPECT_EQ(order.primary[0], Position(3.0f, 4.0f));

    // Kind 29: the second pair lacks a direction, so only the first pair is kept.
    WorldCommand pairs(CMD_Ability, WorldCommand::PT_Immediate, kVendrake);
    AbilityTargetListData list;
    list.abilityID = grenade;
    list.targets = {Position(1.0f, 1.0f), Position(2.0f, 2.0f), Position(3.0f, 3.0f), Target(),
                    Target()};
    list.directions = {Direction(1.0f, 0.0f), Position(9.0f, 9.0f), Direction(0.0f, 1.0f), Target(),
                       Target()};
    ASSERT_TRUE(PackCustomData(pairs, list, AbilityTargetListData::kKindWithDirections));
    ASSERT_TRUE(StateAbility::DecodeAbilityOrder(pairs, order));
    EXPECT_TRUE(order.directional);
    EXPECT_EQ(order.primary[0], Position(1.0f, 1.0f));
    EXPECT_EQ(order.primary[1].GetKind(), Target::TK_None);
    // Kind 28: copied up to the first empty target.
    WorldCommand targets(CMD_Ability, WorldCommand::PT_Immediate, kVendrake);
    ASSERT_TRUE(PackCustomData(targets, list));
    ASSERT_TRUE(StateAbility::DecodeAbilityOrder(targets, order));
    EXPECT_EQ(order.primary[2], Position(3.0f, 3.0f));
    EXPECT_EQ(order.primary[3].GetKind(), Target::TK_None);
    // Kind 27 carries the direction.
    WorldCommand directed(CMD_Ability, WorldCommand::PT_Immediate, kVendrake);
    AbilityCommandData one;
    one.abilityID = grenade;
    one.target = Position(5.0f, 5.0f);
    one.direction = Direction(0.0f, 1.0f);
    ASSERT_TRUE(PackCustomData(directed, one, AbilityCommandData::kKindWithDirection));
    ASSERT_TRUE(StateAbility::DecodeAbilityOrder(directed, order));
    EXPECT_TRUE(order.directional);
    EXPECT_EQ(order.secondary[0], Direction(0.0f, 1.0f));

    testsupport::TraceCapture trace;
    EXPECT_FALSE(StateAbility::DecodeAbilityOrder(Order(4242, Position(1.0f, 1.0f)), order));
    EXPECT_FALSE(StateAbility::DecodeAbilityOrder(
        Order(AbilityID("ability\\timed"), Position(1.0f, 1.0f)), order));
    EXPECT_FALSE(StateAbility::DecodeAbilityOrder(Order(grenade, Target()), order));
    EXPECT_GE(trace.Count("Command 13 refused: ability"), 3u);
}

// Each target of an order becomes the ability's own: an entity on a position ability its
// position, a position on an entity ability nothing, target by target; an order whose first
// target the ability cannot take is refused.
TEST_F(StateAbilityTest, OrderTargetsBecomeTheAbilitysTargets)
{
    Entity* crate = SpawnAt("ebps\\crate", kVendrake, 6.0f, 2.0f);
    Target onCrate;
    onCrate.SetEntity(*crate);
    AbilityOrder order;
    ASSERT_TRUE(
        StateAbility::DecodeAbilityOrder(Order(AbilityID("ability\\grenade"), onCrate), order));
    EXPECT_EQ(order.primary[0], Position(6.0f, 2.0f));

    WorldCommand list(CMD_Ability, WorldCommand::PT_Immediate, kVendrake);
    AbilityTargetListData data;
    data.abilityID = AbilityID("ability\\tag");
    data.targets = {onCrate, Position(1.0f, 1.0f), onCrate, Target(), Target()};
    ASSERT_TRUE(PackCustomData(list, data));
    ASSERT_TRUE(StateAbility::DecodeAbilityOrder(list, order));
    EXPECT_EQ(order.primary[0], onCrate);
    EXPECT_EQ(order.primary[1].GetKind(), Target::TK_None);
    EXPECT_EQ(order.primary[2], onCrate);
    EXPECT_EQ(order.primary[3].GetKind(), Target::TK_None);

    testsupport::TraceCapture trace;
    EXPECT_FALSE(StateAbility::DecodeAbilityOrder(
        Order(AbilityID("ability\\tag"), Position(1.0f, 1.0f)), order));
    EXPECT_EQ(trace.Count("the ability takes no such target"), 1u);
}

// The skip-cost flag is dropped unless cheats are allowed; another player's order is refused
// outside campaign matches; an identical order is absorbed.
TEST_F(StateAbilityTest, SkipFlagOwnerAndAbsorbedOrders)
{
    const uint32_t grenade = AbilityID("ability\\grenade");
    AbilityOrder order;
    m_setup.SetGameType(ModWorld::kCompetitiveGameTypes & 0x10);
    ASSERT_TRUE(StateAbility::DecodeAbilityOrder(
        Order(grenade, Position(1.0f, 1.0f), kVendrake, true), order));
    EXPECT_FALSE(order.skipCost);
    m_setup.SetGameType(0);
    ASSERT_TRUE(StateAbility::DecodeAbilityOrder(
        Order(grenade, Position(1.0f, 1.0f), kVendrake, true), order));
    EXPECT_TRUE(order.skipCost);

    StateAbility* state = State();
    ASSERT_NE(state, nullptr);
    const WorldCommand foreign = Order(grenade, Position(2.0f, 2.0f), kOrdovar);
    EXPECT_FALSE(state->AcceptsCommand(&foreign));
    m_setup.SetGameType(2);
    EXPECT_TRUE(state->AcceptsCommand(&foreign));
    m_setup.SetGameType(0);

    m_world->DoCommand(Order(grenade, Position(2.0f, 2.0f)));
    Step(1);
    ASSERT_TRUE(state->IsActive());
    EXPECT_TRUE(state->HandleCommand(Order(grenade, Position(2.0f, 2.0f)), false));
    EXPECT_FALSE(state->HandleCommand(Order(grenade, Position(2.0f, 3.0f)), false));
}

// A foreign order (taken in a campaign) credits its player only while that player may control
// the caster and is still in the match; the owner's own order credits nobody.
TEST_F(StateAbilityTest, AForeignOrderCreditsItsPlayerOnlyWhileItMayControlTheCaster)
{
    struct ControlRules final : ModWorldRules
    {
        bool CanPlayerControlEntity(uint32_t playerID, const Entity&) const override
        {
            return playerID == allowed;
        }
        uint32_t allowed = 0;
    };
    struct Installed
    {
        explicit Installed(const ModMatchRules& rules) : previous(ModMatchRules::Instance())
        {
            ModMatchRules::SetInstance(&rules);
        }
        ~Installed() { ModMatchRules::SetInstance(&previous); }
        const ModMatchRules& previous;
    };
    ControlRules rules;
    const Installed installed(rules);
    m_setup.SetGameType(2);
    StateAbility* state = State();
    ASSERT_NE(state, nullptr);
    const uint32_t grenade = AbilityID("ability\\grenade");

    m_world->DoCommand(Order(grenade, Position(0.0f, 3.0f), kOrdovar));
    ASSERT_TRUE(state->IsActive());
    EXPECT_EQ(state->GetPlayerToCredit(), 0u);  // Ordovar may not control the thrower
    rules.allowed = kOrdovar;
    m_world->DoCommand(Order(grenade, Position(0.0f, 2.0f), kOrdovar));
    EXPECT_EQ(state->GetPlayerToCredit(), kOrdovar);
    rules.allowed = kVendrake;
    m_world->DoCommand(Order(grenade, Position(0.0f, 2.5f)));
    EXPECT_EQ(state->GetPlayerToCredit(), 0u);  // the owner's own order
    rules.allowed = kOrdovar;
    m_world->GetPlayerFromID(kOrdovar)->KillPlayer(0);
    m_world->DoCommand(Order(grenade, Position(0.0f, 1.5f), kOrdovar));
    EXPECT_EQ(state->GetPlayerToCredit(), 0u);  // eliminated
    m_setup.SetGameType(0);
}

// The receiver must own the ability when the order says so; without the flag only outside
// campaign games while cheats are not allowed.
TEST_F(StateAbilityTest, TheOrderSaysWhetherOwnershipIsChecked)
{
    const uint32_t grenade = AbilityID("ability\\grenade");
    struct Case
    {
        const char* name;
        bool flag;
        uint32_t gameType;
        bool checked;
    };
    const Case cases[] = {
        {"flagged in a campaign", true, 2, true},
        {"a campaign", false, 2, false},
        {"a multiplayer campaign", false, 8, false},
        {"a skirmish", false, ModWorld::kCompetitiveGameTypes & 0x10, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_setup.SetGameType(c.gameType);
        WorldCommand command = Order(grenade, Position(1.0f, 1.0f));
        AbilityCommandData data;
        ASSERT_TRUE(UnpackCustomData(command, data));
        data.flag = c.flag;
        ASSERT_TRUE(PackCustomData(command, data));
        AbilityOrder order;
        ASSERT_TRUE(StateAbility::DecodeAbilityOrder(command, order));
        EXPECT_EQ(order.checkOwnership, c.checked);
    }
    m_setup.SetGameType(0);
}

// A close-in distance larger than the distance walks onto the target point; within it the
// entity only turns; a target within 0.001 needs no facing.
TEST_F(StateAbilityTest, CloseInAndFacing)
{
    const AbilityBag& bag = *RequireAbilityBag(*Group("ability\\grenade"));
    EXPECT_FALSE(StateAbility::AbilityNeedsFacing(*thrower, bag, Position(0.0005f, 0.0f)));
    EXPECT_FALSE(StateAbility::AbilityNeedsFacing(*thrower, bag, Position(0.0f, 3.0f)));
    EXPECT_TRUE(StateAbility::AbilityNeedsFacing(*thrower, bag, Position(3.0f, 0.0f)));

    StateAbility* state = State();
    ASSERT_NE(state, nullptr);
    const uint32_t grenade = AbilityID("ability\\grenade");
    m_world->DoCommand(Order(grenade, Position(0.0f, 3.0f)));
    EXPECT_EQ(state->GetCurrentState(), StateAbility::STATE_ABILITY);  // in reach, facing
    EXPECT_NE(Container().FindAbility(Group("ability\\grenade")), nullptr);

    thrower->SetPosition({10.0f, 0.0f, 0.0f});
    m_world->DoCommand(Order(grenade, Position(10.0f, 7.0f)));
    EXPECT_EQ(state->GetCurrentState(), StateAbility::STATE_MOVE);
    auto* move = dynamic_cast<StateMove*>(thrower->GetController()->QIState(ESID_Move));
    ASSERT_NE(move, nullptr);
    EXPECT_TRUE(move->IsActive());
    EXPECT_NEAR(move->GetTarget().GetPosition().z, 4.0f, 1e-4f);  // closes in by 4 of 7 m
}

// "user_specified_no_facing": the entity faces the target, not the ordered direction.
TEST_F(StateAbilityTest, NoFacingDirectionFacesTheTarget)
{
    WorldCommand command(CMD_Ability, WorldCommand::PT_Immediate, kVendrake);
    command.AddReceiver(WorldCommandReceiver::RT_Entity, thrower->GetID());
    AbilityCommandData data;
    data.abilityID = AbilityID("ability\\flare");
    data.target = Position(0.0f, 5.0f);      // straight ahead
    data.direction = Direction(1.0f, 0.0f);  // to the side
    ASSERT_TRUE(PackCustomData(command, data, AbilityCommandData::kKindWithDirection));
    m_world->DoCommand(command);
    StateAbility* state = State();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->GetCurrentState(), StateAbility::STATE_ABILITY);  // no turn needed
}

// The ability runs and finishes; the state keeps waiting until it is replaced or asked to end.
TEST_F(StateAbilityTest, TheStateWaitsAfterTheAbilityFinished)
{
    StateAbility* state = State();
    ASSERT_NE(state, nullptr);
    m_world->DoCommand(Order(AbilityID("ability\\grenade"), Position(0.0f, 3.0f)));
    ASSERT_TRUE(state->IsAbilityActivated());
    EXPECT_TRUE(state->IsAbilityRunning());
    Step(40);
    EXPECT_TRUE(state->IsActive());
    EXPECT_FALSE(state->IsAbilityRunning());
    EXPECT_EQ(state->GetCurrentState(), StateAbility::STATE_ABILITY);
    state->RequestExit();
    Step(1);
    EXPECT_FALSE(state->IsActive());
}
}  // namespace
