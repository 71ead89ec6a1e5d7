// The owner-level ability questions: the one-entity caster with its tie and knock-back
// penalty, the owner-level use check with its target scan, the target an entity makes for an
// ability, the default ability for a target (and the default action that casts it), the
// facing angle, the retreat queries, the outline aim of "hit_ground_and_wall_at_target" and the
// fired mark of the running instance.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "abilityworld.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "game/gamemod/simulation/abilities/ability.h"
#include "game/gamemod/simulation/abilities/abilitycasters.h"
#include "game/gamemod/simulation/abilities/abilitycontainer.h"
#include "game/gamemod/simulation/abilities/abilityowners.h"
#include "game/gamemod/simulation/abilities/abilityqueries.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/jumpaction.h"
#include "game/gamemod/simulation/actions/replaceabilityaction.h"
#include "game/gamemod/simulation/actions/worshipaction.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/customdata/commandrecords.h"
#include "game/gamemod/simulation/extensions/abilityext.h"
#include "game/gamemod/simulation/extensions/squadabilityext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/states/squadabilitytrigger.h"
#include "game/gamemod/simulation/states/squadstateability.h"
#include "game/gamemod/simulation/states/stateknockback.h"
#include "game/gamemod/simulation/weapon/weaponservices.h"

namespace
{
using checkstest::kOrdovar;
using checkstest::kVendrake;

class AbilityQueriesTest : public abilitytest::AbilityWorld
{
protected:
    void SetUp() override
    {
        AbilityWorld::SetUp();
        m_folder.Write("EBPs/caster.attr",
                       "entity_blueprint_ext = { art_name = \"x\" }\n"
                       "moving_ext = { speed_max = 4, rotation_rate = 270 }\n"
                       "knockback_ext = { stand_up_time = 1 }\n"
                       "ability_ext = { abilities = { \"ability\\toss\", \"ability\\mark\", "
                       "\"ability\\rally\" } }\n");
        m_folder.Write("EBPs/crate.attr", "entity_blueprint_ext = { art_name = \"x\" }\n");
        m_folder.Write("SBPs/casters.attr",
                       "squad_loadout_ext = {}\nsquad_ui_ext = {}\nsquad_formation_ext = {}\n"
                       "squad_ability_ext = { abilities = { \"ability\\toss\", "
                       "\"ability\\mark\", \"ability\\rally\" } }\n");
        const std::string run =
            ", action_list = { start_target_actions = { <actions\\ability\\delay> { delay = 1 } "
            "} }";
        WriteAbility("toss",
                     "activation = \"targeted\", squad_caster = \"one_entity\", targeted = { "
                     "target = \"entity_and_position\", range = 40, target_adjust = "
                     "\"hit_ground_and_wall_at_target\" }" +
                         run);
        WriteAbility("mark",
                     "activation = \"targeted\", squad_caster = \"all_entities\", "
                     "can_work_in_retreat = true, stop_ability_on_retreat = false, targeted = { "
                     "target = \"entity\", range = 40, "
                     "is_default_action = true }" +
                         run);
        WriteAbility("rally",
                     "activation = \"targeted\", squad_caster = \"all_entities\", targeted = { "
                     "target = \"position\", range = 40 }" +
                         run);
        WriteAbility("hail",
                     "activation = \"targeted\", squad_caster = \"all_entities\", targeted = { "
                     "target = \"squad\", range = 40 }" +
                         run);
        WriteAbility("stray",
                     "activation = \"targeted\", squad_caster = \"all_entities\", targeted = { "
                     "target = \"position\", range = 40 }" +
                         run);
        WriteAbility("beacon",
                     "activation = \"always_on\", action_list = { start_self_actions = { "
                     "<actions\\ability\\delay> { delay = 100 } } }");
        Begin();
        squad = m_world->CreateSquad(Group("sbps\\casters"), kVendrake);
        for (int i = 0; i < 3; ++i)
        {
            squad->AddEntity(*SpawnAt("ebps\\caster", kVendrake, static_cast<float>(i), 0.0f));
        }
    }
    Entity* Member(size_t i) const { return m_world->GetEntityFromID(squad->GetMemberIDs()[i]); }
    static Target At(float x, float z)
    {
        Target target;
        target.SetPosition({x, 0.0f, z});
        return target;
    }
    uint32_t OneEntityCaster(const Target& target) const
    {
        const Squad* squadCaster = nullptr;
        std::vector<uint32_t> casters{99u};  // emptied first
        if (!SelectAbilityCasters(squadCaster, *squad, *Group("ability\\toss"), true, casters,
                                  target, false, false) ||
            casters.size() != 1)
        {
            return 0;
        }
        return casters.front();
    }
    const AbilityBag& Bag(const char* name) const { return *RequireAbilityBag(*Group(name)); }
    Squad* squad = nullptr;
};

// The member nearest the target casts; of equal keys the earlier member wins, and a member in
// knock-back competes with twice its squared distance plus 100.
TEST_F(AbilityQueriesTest, OneEntityCasterTieAndKnockBackPenalty)
{
    EXPECT_EQ(OneEntityCaster(At(10.0f, 0.0f)), Member(2)->GetID());
    EXPECT_EQ(OneEntityCaster(At(1.0f, 5.0f)), Member(1)->GetID());
    EXPECT_EQ(OneEntityCaster(At(0.5f, 0.0f)), Member(0)->GetID()) << "a tie: the earlier";
    auto* knockback =
        static_cast<StateKnockback*>(Member(1)->GetController()->QIState(ESID_Knockback));
    ASSERT_NE(knockback, nullptr);
    ASSERT_TRUE(StateKnockback::StartKnockbackToPosition({1.0f, 0.0f, 0.5f}, knockback, 0, 0.0f,
                                                         0.4f, 2, 0.0f, {}));
    Step(1);
    ASSERT_TRUE(IsEntityInKnockback(*Member(1)));
    // Member 1 stands 25 (squared) from the target: 150 against the others' 26.
    const Math::Vector3f at = Member(1)->GetPosition();
    const Target fiveAhead = At(at.x, at.z + 5.0f);
    const float side = Math::LengthSq(Member(0)->GetPosition() - fiveAhead.GetPosition());
    ASSERT_LT(side, 2.0f * 25.0f + 100.0f);
    EXPECT_NE(OneEntityCaster(fiveAhead), Member(1)->GetID());
}

// Ownership, the target scan up to the first empty target (a position inside the world lets it
// go on to the next), and a squad that is no caster of a member-cast ability resolving its
// members.
TEST_F(AbilityQueriesTest, OwnerLevelUseCheck)
{
    const OwnerWithPlayer owner{ConstOwnerPointer(squad), nullptr};
    struct Case
    {
        const char* name;
        const char* ability;
        Target second;
        bool firstEmpty;
        bool usable;
        int32_t code;  // expected among the reasons; 0 none
    };
    const Case cases[] = {
        {"owned, in the world", "ability\\rally", Target(), false, true, 0},
        {"not owned", "ability\\stray", Target(), false, false, AR_NotACaster},
        {"second target outside", "ability\\rally", At(500.0f, 0.0f), false, false,
         AR_InvalidOwnerOrTarget},
        // Within the ability's range of the squad, but past the world's edge (32 m).
        {"second target just outside", "ability\\rally", At(34.0f, 0.0f), false, false,
         AR_InvalidOwnerOrTarget},
        {"a list that starts empty", "ability\\rally", At(500.0f, 0.0f), true, true, 0},
    };
    for (const Case& c : cases)
    {
        AbilityTargets targets;
        if (!c.firstEmpty)
        {
            targets[0] = At(4.0f, 4.0f);
        }
        targets[1] = c.second;
        UseReasonList reasons;
        const bool usable =
            CanUseAbility(owner, Group(c.ability), c.firstEmpty ? nullptr : targets.data(), true,
                          false, false, reasons);
        EXPECT_EQ(usable, c.usable) << c.name;
        if (c.code != 0)
        {
            EXPECT_NE(std::find(reasons.begin(), reasons.end(), c.code), reasons.end()) << c.name;
        }
    }
    UseReasonList reasons;
    EXPECT_TRUE(CanUseAbility({ConstOwnerPointer(Member(0)), nullptr}, Group("ability\\rally"),
                              nullptr, true, false, false, reasons));
    EXPECT_FALSE(CanUseAbility(owner, nullptr, nullptr, true, false, false, reasons));
    UseReasonList costOnly;
    costOnly.push_back(AR_CannotAfford);
    costOnly.push_back(AR_NeedRequisition);
    EXPECT_TRUE(AreOnlyCostReasons(costOnly));
    costOnly.push_back(AR_CasterBusy);
    EXPECT_FALSE(AreOnlyCostReasons(costOnly));
}

// The target an entity makes: by the ability's kinds, and empty for a gone or dead entity
// without a position kind.
TEST_F(AbilityQueriesTest, MakeAbilityTargetByKinds)
{
    Entity* loner = SpawnAt("ebps\\crate", kVendrake, 8.0f, 8.0f);
    const Math::Vector3f spot{3.0f, 0.0f, 3.0f};
    Target out;
    // "entity" on a squad member: no squad_entity bit, no squad bit, no position bit: nothing.
    EXPECT_FALSE(MakeAbilityTarget(Member(0), Bag("ability\\mark"), out, &spot));
    // "entity" on an entity without squad: the entity.
    ASSERT_TRUE(MakeAbilityTarget(loner, Bag("ability\\mark"), out, &spot));
    EXPECT_EQ(out.GetKind(), Target::TK_Entity);
    // "entity_and_position" on a member: the position.
    ASSERT_TRUE(MakeAbilityTarget(Member(0), Bag("ability\\toss"), out, &spot));
    EXPECT_EQ(out.GetKind(), Target::TK_Position);
    EXPECT_FLOAT_EQ(out.GetPosition().x, 3.0f);
    EXPECT_FALSE(MakeAbilityTarget(Member(0), Bag("ability\\toss"), out, nullptr));
    loner->ClearEntityFlag(Entity::EF_Alive);
    EXPECT_FALSE(MakeAbilityTarget(loner, Bag("ability\\mark"), out, &spot));
    // By id, from an order's target; no ability of that id gives nothing.
    EXPECT_TRUE(MakeTargetForAbility(At(3.0f, 3.0f), out, Group("ability\\rally")->GetID()));
    EXPECT_EQ(out.GetKind(), Target::TK_Position);
    EXPECT_FALSE(MakeTargetForAbility(At(3.0f, 3.0f), out, 0xFFFFFFu));
    EXPECT_EQ(out.GetKind(), Target::TK_None);
    // A squad target is its squad for a squad ability, its position for a position ability and
    // nothing for an ability on lone entities.
    Target onSquad;
    onSquad.SetSquad(*squad);
    ASSERT_TRUE(MakeTargetForAbility(onSquad, out, Group("ability\\hail")->GetID()));
    EXPECT_EQ(out.GetSquad(), squad);
    ASSERT_TRUE(MakeTargetForAbility(onSquad, out, Group("ability\\rally")->GetID()));
    EXPECT_EQ(out.GetKind(), Target::TK_Position);
    EXPECT_FALSE(MakeTargetForAbility(onSquad, out, Group("ability\\mark")->GetID()));
    // A first member in its death time does not stand for the squad: the next living one does,
    // and a squad with no living member leaves a squad ability nothing.
    Member(0)->ClearEntityFlag(Entity::EF_Alive);
    ASSERT_TRUE(MakeTargetForAbility(onSquad, out, Group("ability\\hail")->GetID()));
    EXPECT_EQ(out.GetSquad(), squad);
    Member(1)->ClearEntityFlag(Entity::EF_Alive);
    Member(2)->ClearEntityFlag(Entity::EF_Alive);
    EXPECT_FALSE(MakeTargetForAbility(onSquad, out, Group("ability\\hail")->GetID()));
    for (size_t i = 0; i < 3; ++i)
    {
        Member(i)->SetEntityFlag(Entity::EF_Alive);
    }
    // The squad-level test over an order's targets.
    EXPECT_TRUE(CanSquadUseAbilityOnTargets(*squad, *Group("ability\\rally"), {At(4.0f, 4.0f)},
                                            true, false));
    EXPECT_FALSE(CanSquadUseAbilityOnTargets(*squad, *Group("ability\\stray"), {At(4.0f, 4.0f)},
                                             true, false));
}

// The squad's default ability for an entity, the default command it answers, and the default
// action with single-target data that casts it.
TEST_F(AbilityQueriesTest, DefaultAbilityForATargetAndTheDefaultAction)
{
    Entity* crate = SpawnAt("ebps\\crate", kVendrake, 4.0f, 4.0f);
    AbilityTargets onCrate;
    onCrate[0].SetEntity(*crate);
    EXPECT_EQ(FindDefaultAbilityForTarget(*squad, onCrate), Group("ability\\mark"));
    const AbilityTargets onGround{At(4.0f, 4.0f)};
    EXPECT_EQ(FindDefaultAbilityForTarget(*squad, onGround), nullptr);
    auto* state = dynamic_cast<SquadStateAbility*>(squad->GetController()->QIState(SSID_Ability));
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->DefaultCommand(crate, crate->GetPosition()), uint32_t{SCMD_Ability});
    EXPECT_EQ(state->DefaultCommand(nullptr, {4.0f, 0.0f, 4.0f}), 0u);

    WorldCommand command(SCMD_DefaultAction, WorldCommand::PT_Immediate, kVendrake);
    command.AddReceiver(WorldCommandReceiver::RT_Squad, squad->GetID());
    Target onCrateTarget;
    onCrateTarget.SetEntity(*crate);
    ASSERT_TRUE(SetCommandSingleTargetData(command, onCrateTarget));
    ASSERT_TRUE(state->AcceptsCommand(&command));
    m_world->DoCommand(command);
    ASSERT_TRUE(state->IsActive());
    EXPECT_EQ(state->GetAbility(), Group("ability\\mark"));
}

// The angle to the forward axis in the entity's frame, and the retreat queries.
TEST_F(AbilityQueriesTest, FacingAngleAndRetreatQueries)
{
    struct Case
    {
        Math::Vector3f local;
        float degrees;
    };
    const Case cases[] = {{{0.0f, 0.0f, 2.0f}, 0.0f},
                          {{3.0f, 0.0f, 0.0f}, 90.0f},
                          {{0.0f, 0.0f, -1.0f}, 180.0f},
                          {{0.0f, 0.0f, 1e-7f}, 0.0f}};
    for (const Case& c : cases)
    {
        EXPECT_NEAR(AngleToForwardDegrees(c.local), c.degrees, 0.01f);
    }
    EXPECT_TRUE(SquadHasRetreatCastableAbility(*squad));
    EXPECT_TRUE(EntityHasRetreatCastableAbility(*Member(0)));
    EXPECT_TRUE(AnySquadHasRetreatCastableAbility({squad}));
    Entity* crate = SpawnAt("ebps\\crate", kVendrake, 8.0f, 8.0f);
    EXPECT_FALSE(EntityHasRetreatCastableAbility(*crate));
    EXPECT_FALSE(AnyEntityHasRetreatCastableAbility({crate}));
    EXPECT_FALSE(AnySquadHasRetreatCastableAbility({}));
}

// "hit_ground_and_wall_at_target" aims an entity order at the point of the target's ground
// outline nearest the first member; the casters' effects mark the running instance fired.
TEST_F(AbilityQueriesTest, OutlineAimAndTheFiredMark)
{
    Entity* crate = SpawnAt("ebps\\crate", kVendrake, 0.0f, 10.0f);
    crate->SetSize({1.0f, 1.0f, 2.0f});
    WorldCommand command(SCMD_Ability, WorldCommand::PT_Immediate, kVendrake);
    command.AddReceiver(WorldCommandReceiver::RT_Squad, squad->GetID());
    AbilityCommandData data;
    data.abilityID = Group("ability\\toss")->GetID();
    data.flag = true;
    data.target.SetEntity(*crate);
    ASSERT_TRUE(PackCustomData(command, data));
    m_world->DoCommand(command);
    auto* state = dynamic_cast<SquadStateAbility*>(squad->GetController()->QIState(SSID_Ability));
    ASSERT_TRUE(state != nullptr && state->IsActive());
    std::string text;
    state->AppendDebugString(text);
    EXPECT_NE(text.find("TargetType(2)"), std::string::npos) << text;
    EXPECT_NE(text.find("Position<0.0, 0.0, 8.0>"), std::string::npos) << text;

    // Run until a caster's instance exists, then mark it through the squad's state.
    Ability* instance = nullptr;
    for (int tick = 0; tick < 100 && instance == nullptr; ++tick)
    {
        Step(1);
        for (uint32_t id : squad->GetMemberIDs())
        {
            Ability* found =
                FindAbilityInstance(*m_world->GetEntityFromID(id), *Group("ability\\toss"));
            instance = found != nullptr ? found : instance;
        }
    }
    ASSERT_NE(instance, nullptr);
    EXPECT_FALSE(instance->HasFired());
    MarkSquadAbilityTriggered(*Member(0), true);
    EXPECT_TRUE(instance->HasFired());
}
}  // namespace

namespace
{
class SquadCastTest : public abilitytest::AbilityWorld
{
protected:
    void SetUp() override
    {
        AbilityWorld::SetUp();
        m_folder.Write("EBPs/plain.attr",
                       "entity_blueprint_ext = { art_name = \"x\" }\n"
                       "moving_ext = { speed_max = 4, rotation_rate = 270 }\n");
        m_folder.Write("SBPs/heroes.attr",
                       "squad_loadout_ext = {}\nsquad_ui_ext = {}\nsquad_formation_ext = {}\n"
                       "squad_ability_ext = { abilities = { \"ability\\flare\" } }\n");
        WriteAbility("flare",
                     "activation = \"targeted\", squad_caster = \"squad\", recharge_time = 30, "
                     "targeted = { target = \"position\", range = 35 }, action_list = { "
                     "start_target_actions = { <actions\\ability\\delay> { delay = 1 } } }");
        Begin();
        squad = m_world->CreateSquad(Group("sbps\\heroes"), kVendrake);
        for (int i = 0; i < 2; ++i)
        {
            squad->AddEntity(*SpawnAt("ebps\\plain", kVendrake, static_cast<float>(i), 0.0f));
        }
    }
    Squad* squad = nullptr;
};

// A squad-cast targeted ability ordered for a squad whose members have no ability extension,
// so no member can take the order: the state runs to its end, but the ability never starts
// (nothing to recharge) and the run is not counted as a cast.
TEST_F(SquadCastTest, ASquadCastAbilityRunsToItsEnd)
{
    WorldCommand command(SCMD_Ability, WorldCommand::PT_Immediate, kVendrake);
    command.AddReceiver(WorldCommandReceiver::RT_Squad, squad->GetID());
    AbilityCommandData data;
    data.abilityID = Group("ability\\flare")->GetID();
    data.flag = true;
    data.target.SetPosition({6.0f, 0.0f, 6.0f});
    ASSERT_TRUE(PackCustomData(command, data));
    const PropertyBagGroup& flare = *Group("ability\\flare");
    EXPECT_FALSE(IsSquadAbilityActive(flare, *squad));
    m_world->DoCommand(command);
    auto* state = dynamic_cast<SquadStateAbility*>(squad->GetController()->QIState(SSID_Ability));
    ASSERT_TRUE(state != nullptr && state->IsActive());
    EXPECT_EQ(state->GetSquadCaster(), squad->GetID());
    EXPECT_TRUE(IsSquadAbilityActive(flare, *squad)) << "its state runs it";
    for (int tick = 0; tick < 200 && state->IsActive(); ++tick)
    {
        Step(1);
    }
    EXPECT_FALSE(state->IsActive());
    EXPECT_FALSE(IsSquadAbilityActive(flare, *squad));
    EXPECT_FALSE(IsAbilityActive(flare, ConstOwnerPointer(squad)));
    // Nothing limits the uses of an ability without "validate_actions".
    EXPECT_EQ(GetAbilityAvailableUses(ConstOwnerPointer(squad), flare), -1);
    EXPECT_EQ(GetSquadAvailableUses(flare, *squad), -1);
    EXPECT_TRUE(state->IsCompleted());
    EXPECT_FALSE(FindSquadAbilityExt(squad)->GetAbilities().IsRecharging(flare));
    EXPECT_EQ(state->GetFinishedCount(), 0u);
}
// A replace-ability action takes one ability off an entity's and a squad's lists and grants
// the other once; granting it again adds nothing.
TEST_F(AbilityQueriesTest, ReplaceAbilitySwapsTheListedAbility)
{
    ReplaceAbilityAction action;
    action.abilityToRemove = Group("ability\\toss");
    action.abilityToAdd = Group("ability\\stray");
    Target member;
    member.SetEntity(*Member(0));
    Target whole;
    whole.SetSquad(*squad);
    for (const Target& target : {member, whole, member})
    {
        action.Execute(ConstOwnerPointer(), target, DefaultActionExecuteContext());
    }
    const AbilityExt& ext = *FindAbilityExt(Member(0));
    EXPECT_FALSE(ext.ListsAbility(Group("ability\\toss")));
    EXPECT_TRUE(ext.ListsAbility(Group("ability\\stray")));
    EXPECT_EQ(ext.GetGrantedAbilities().size(), 1u);
    EXPECT_TRUE(FindAbilityExt(Member(1))->ListsAbility(Group("ability\\toss")));
    const SquadAbilityExt& squadExt = *FindSquadAbilityExt(squad);
    EXPECT_FALSE(squadExt.ListsAbility(Group("ability\\toss")));
    EXPECT_TRUE(squadExt.ListsAbility(Group("ability\\stray")));
    EXPECT_FALSE(EntityOwnsAbility(*Group("ability\\toss"), *Member(0)));
}

// On a player the granted abilities are those in state 1: the removed one leaves the list
// (a locked one stays locked), the added one is granted once and, being always on, starts on
// the player.
TEST_F(AbilityQueriesTest, ReplaceAbilityOnAPlayerSwapsItsGrantedAbility)
{
    ModPlayer& player = Player(kVendrake);
    player.SetAbilityState(Group("ability\\hail"), 1);
    player.SetAbilityState(Group("ability\\rally"), 0);
    Target target;
    target.SetPlayer(player);
    ReplaceAbilityAction action;
    action.abilityToAdd = Group("ability\\beacon");
    for (const char* removed : {"ability\\hail", "ability\\rally"})
    {
        action.abilityToRemove = Group(removed);
        action.Execute(ConstOwnerPointer(), target, DefaultActionExecuteContext());
    }
    EXPECT_EQ(player.GetAbilityState(Group("ability\\hail")), -1);
    EXPECT_EQ(player.GetAbilityState(Group("ability\\rally")), 0);
    EXPECT_EQ(player.GetAbilityState(Group("ability\\beacon")), 1);
    EXPECT_TRUE(PlayerOwnsAbility(*Group("ability\\beacon"), &player));
    ASSERT_EQ(player.GetAbilities().GetActive().size(), 1u);
    EXPECT_EQ(&player.GetAbilities().GetActive().front()->GetBlueprint(), Group("ability\\beacon"));
}

// The squad ability command hands a member-cast ability to its casters through the entity
// ability command: every member for "all_entities", the member nearest the squad for
// "one_entity".
TEST_F(AbilityQueriesTest, TheSquadAbilityCommandReachesTheChosenMembers)
{
    Step(1);
    struct Case
    {
        const char* ability;
        std::vector<size_t> casters;
    };
    const Case cases[] = {{"ability\\mark", {0, 1, 2}}, {"ability\\toss", {1}}};
    for (const Case& c : cases)
    {
        WorldCommand command(SCMD_Ability, WorldCommand::PT_Immediate, kVendrake);
        command.AddReceiver(WorldCommandReceiver::RT_Squad, squad->GetID());
        ASSERT_TRUE(PackCustomData(command, AbilityIdData{Group(c.ability)->GetID(), false}));
        m_world->DoCommand(command);
        std::vector<size_t> casting;
        for (size_t i = 0; i < 3; ++i)
        {
            if (FindAbilityExt(Member(i))->GetAbilities().FindAbility(Group(c.ability)) != nullptr)
            {
                casting.push_back(i);
            }
        }
        EXPECT_EQ(casting, c.casters) << c.ability;
    }
}

// Uses combine to the smaller limit, and -1 (no limit) gives way to any limit.
// The smallest range the providers of a list report: two jumps of 25 and 15 m give 15; a list
// without providers, or with a description that reports no range, gives none.
TEST(AbilityProviderRangeTest, TheSmallestReportedRangeOrNone)
{
    JumpAction far;
    far.jumpInfo.jumpDistanceMax = 25.0f;
    JumpAction near;
    near.jumpInfo.jumpDistanceMax = 15.0f;
    WorshipAction silent;
    const ConstOwnerPointer nobody;
    EXPECT_FLOAT_EQ(GetSmallestProviderRange(nobody, {&far, &silent, &near}), 15.0f);
    EXPECT_FLOAT_EQ(GetSmallestProviderRange(nobody, {&far}), 25.0f);
    EXPECT_EQ(GetSmallestProviderRange(nobody, {&silent}), 3.4028235e38f);
    EXPECT_EQ(GetSmallestProviderRange(nobody, {}), 3.4028235e38f);
}

TEST(AbilityAvailableUsesTest, MinNonNegative)
{
    const int32_t cases[][3] = {{-1, -1, -1}, {-1, 3, 3}, {2, -1, 2}, {2, 5, 2}, {0, 4, 0}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(MinNonNegative(c[0], c[1]), c[2]) << c[0] << " " << c[1];
    }
}
}  // namespace
