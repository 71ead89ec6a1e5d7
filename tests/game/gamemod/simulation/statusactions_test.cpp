// The status and ownership actions and the target-changing composites: what each changes, what
// its running state gives back when it is stopped or destroyed, and where the sub-actions of
// the convert-target and target-offset actions run.

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "effectactionfixture.h"
#include "engine/corvane/simconversions.h"
#include "game/gamemod/simulation/actions/changeownershipaction.h"
#include "game/gamemod/simulation/actions/changetargettypeaction.h"
#include "game/gamemod/simulation/actions/converttargetactioninfo.h"
#include "game/gamemod/simulation/actions/findopenspaceactioninfo.h"
#include "game/gamemod/simulation/actions/gobeserkaction.h"
#include "game/gamemod/simulation/actions/grantremoveupgradeaction.h"
#include "game/gamemod/simulation/actions/setcrushmodeaction.h"
#include "game/gamemod/simulation/actions/setretreatdisabledaction.h"
#include "game/gamemod/simulation/actions/spawnsquadaction.h"
#include "game/gamemod/simulation/actions/subactionstate.h"
#include "game/gamemod/simulation/actions/suppressionaction.h"
#include "game/gamemod/simulation/actions/targetoffsetactioninfo.h"
#include "game/gamemod/simulation/actions/worshipaction.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/crushext.h"
#include "game/gamemod/simulation/extensions/postureext.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/extensions/squadupgradeext.h"
#include "game/gamemod/simulation/extensions/typeext.h"
#include "game/gamemod/simulation/propertybags/squadupgradeextinfo.h"
#include "game/gamemod/simulation/propertybags/upgradebag.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/upgrades/upgradecontainer.h"
#include "game/gamemod/simulation/weapon/weaponcoverlookups.h"
#include "savebytes.h"
#include "scopedfamilies.h"
#include "support/contentcapture.h"

namespace
{
using simtest::EffectActionTest;
using testsupport::ContentCapture;
using testsupport::Probe;

// Drives the actions through one common path: script attributes are read into an action object,
// the action is executed with an owner and a target, and the outcome is checked on the squads,
// their extensions and the state that comes back. A null state means nothing keeps running, either
// because the change is permanent or because the action was refused. A non-null state holds
// something to undo or sub-actions to run, so the tests stop or destroy it and look again. SetUp
// builds two squads from one shared unit blueprint, and the tests reach members and sub-action
// targets through the two helpers.
class StatusActionTest : public EffectActionTest
{
protected:
    void SetUp() override
    {
        // The base has to run first, because the lines below already build blueprints and spawn
        // squads in sim.
        EffectActionTest::SetUp();
        // Both squads use this one blueprint. Its posture extension is what the suppression test
        // reads on the members.
        unit = sim.blueprints.Make("ebps\\ember", {"health_ext", "posture_ext", "moving_ext"});
        const PropertyBagGroup* line =
            sim.SquadBlueprint("sbps\\embers", {"squad_combat_behaviour_ext"});
        // Two members, so a test can target one of them and check that the other was reached as
        // well.
        own = sim.SpawnSquad(line, unit, simtest::kPlayerA, 2, 0.0f, 0.0f);
        foe = sim.SpawnSquad(sim.SquadBlueprint("sbps\\foes", {"squad_combat_behaviour_ext"}), unit,
                             simtest::kEnemy, 1, 5.0f, 0.0f);
    }
    // Goes from the squad's ID list to the live entity in the world. The index isn't checked here,
    // so it must be below the squad's member count.
    Entity* Member(const Squad& squad, size_t index) const
    {
        return sim.world.GetEntityFromID(squad.GetMemberIDs()[index]);
    }
    // The target of the first running sub-action of a composite's state.
    static Target FirstSubTarget(Action& state)
    {
        // The cast is to a reference, so a state that isn't a SubActionState throws std::bad_cast
        // and fails the test instead of being misread.
        auto& groups = dynamic_cast<SubActionState&>(state).GetUpdater().GetGroups();
        // With no group, or a first group without actions, a default Target comes back. The
        // callers' comparisons then fail without indexing into an empty list.
        return groups.empty() || groups[0].actions.empty() ? Target()
                                                           : groups[0].actions[0]->GetTarget();
    }

    // These pointers are set again in SetUp for each test, since gtest builds a new fixture object
    // per test. The fixture doesn't delete them.
    const PropertyBagGroup* unit = nullptr;
    Squad* own = nullptr;
    Squad* foe = nullptr;
};

// Pairs a non-zero level with zero, so the test shows both that zero clears the posture suggestion
// and that 0.5 leaves it alone.
TEST_F(StatusActionTest, SuppressionZeroClearsEveryMembersSuggestion)
{
    for (const char* level : {"0.5", "0"})
    {
        SCOPED_TRACE(level);
        for (size_t i = 0; i < 2; ++i)
        {
            // Suggested anew in both passes, so the outcome for "0" doesn't depend on what the
            // pass for "0.5" left behind.
            GetEntityPostureExt(Member(*own, i))->SuggestPosture(PostureExt::Prone, 5.0f);
        }
        auto* action = Read<SuppressionAction>(SuppressionAction::kTemplatePath, [&](AttrBuilder& b)
                                               { b.Number("suppression", level); });
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->GetExecutionMask(), 2u);
        // An entity target reaches its squad.
        EXPECT_EQ(action->Execute(ConstOwnerPointer(foe), Of(*Member(*own, 0)),
                                  DefaultActionExecuteContext()),
                  nullptr);
        // For "0.5" the members keep Prone from the loop above; for "0" they must be back at
        // NoPosture.
        const uint32_t expected = std::string(level) == "0" ? uint32_t{PostureExt::NoPosture}
                                                            : uint32_t{PostureExt::Prone};
        // Only member 0 was the target, so finding the same posture on member 1 shows that the
        // whole squad was handled.
        for (size_t i = 0; i < 2; ++i)
        {
            EXPECT_EQ(GetEntityPostureExt(Member(*own, i))->GetSuggestedPosture(), expected);
        }
    }
}

// Covers two actions with opposite subjects: disabling retreat changes the target squad, berserk
// changes the owner's squad. Both undo their change through the state they return.
TEST_F(StatusActionTest, RunningStatesGiveTheirChangeBack)
{
    SquadCombatBehaviourExt* behaviour = GetSquadCombatBehaviourExt(foe);
    ASSERT_NE(behaviour, nullptr);
    // Setting "enabled" to true switches the disabling on, which is why CanRetreat turns false
    // below.
    auto* retreat = Read<SetRetreatDisabledAction>(SetRetreatDisabledAction::kTemplatePath,
                                                   [](AttrBuilder& b) { b.Bool("enabled", true); });
    ASSERT_NE(retreat, nullptr);
    EXPECT_EQ(retreat->Execute(ConstOwnerPointer(), Of(*foe), DefaultActionExecuteContext()),
              nullptr);  // no owner
    // The returned state holds the change, so it must be kept alive for as long as the squad is to
    // be denied its retreat.
    std::unique_ptr<Action> state =
        retreat->Execute(ConstOwnerPointer(own), Of(*foe), DefaultActionExecuteContext());
    ASSERT_NE(state, nullptr);
    EXPECT_FALSE(behaviour->CanRetreat());
    EXPECT_TRUE(GetSquadCombatBehaviourExt(own)->CanRetreat());  // the owner's squad untouched
    // Destroyed without a Stop call first: the destructor alone must give the permission back.
    state.reset();
    EXPECT_TRUE(behaviour->CanRetreat());  // the target's permission is back

    // Berserk: duration 0 lasts until stopped; one second counts its ticks down.
    struct Case
    {
        const char* seconds;
        int updates;  // updates answering true before the end (-1: still running after 100)
    };
    // The expected count for one second comes from SecondsToTicks, so the test follows the
    // simulation's tick rate instead of a fixed number.
    for (const Case c : {Case{"0", -1}, Case{"1", SecondsToTicks()(1.0f)}})
    {
        SCOPED_TRACE(c.seconds);
        auto* berserk = Read<GoBeserkAction>(GoBeserkAction::kTemplatePath, [&](AttrBuilder& b)
                                             { b.Number("duration", c.seconds); });
        ASSERT_NE(berserk, nullptr);
        std::unique_ptr<Action> running =
            berserk->Execute(ConstOwnerPointer(own), Of(*foe), DefaultActionExecuteContext());
        ASSERT_NE(running, nullptr);
        EXPECT_TRUE(GetSquadCombatBehaviourExt(own)->IsBerserk());
        EXPECT_FALSE(behaviour->IsBerserk());  // the owner goes berserk, not the target
        int updates = 0;
        // The bound ends the loop for the endless case and is tested first, so Update isn't called
        // a 101st time. The timed case leaves the loop when Update answers false.
        while (updates < 100 && running->Update())
        {
            ++updates;
        }
        // A count of -1 stands for the endless case, which must have used up all 100 updates. The
        // timed case must have answered true once per tick of its second.
        EXPECT_EQ(updates, c.updates < 0 ? 100 : c.updates);
        // One pass stops a state that is still running and the other a state that has run out;
        // berserk must be off after both.
        running->Stop();
        EXPECT_FALSE(GetSquadCombatBehaviourExt(own)->IsBerserk());
    }
}

// The mode is set on a single entity and lasts only as long as the state object, which is
// destroyed at the end of each pass so that the next one starts from Crush_Off.
TEST_F(StatusActionTest, CrushModeHoldsUntilTheStateGoes)
{
    // A blueprint of its own is needed, because the fixture's unit has no crush extension.
    const PropertyBagGroup* tank = sim.blueprints.Make("ebps\\tank", {"health_ext", "crush_ext"});
    Entity* entity = sim.Spawn(tank, simtest::kPlayerA, 10.0f, 10.0f);
    CrushExt* crush = CrushExt::Of(*entity);
    ASSERT_NE(crush, nullptr);
    struct Case
    {
        const char* name;
        int32_t mode;
    };
    // The first two names are spelled in different letter case and still resolve. The unknown name
    // "juggernaut" is not refused: the action is read with mode 0.
    for (const Case c : {Case{"CRUSH_Heavy", CrushExt::Crush_Heavy},
                         Case{"crush_light", CrushExt::Crush_Light}, Case{"juggernaut", 0}})
    {
        SCOPED_TRACE(c.name);
        auto* action = Read<SetCrushModeAbilityAction>(SetCrushModeAbilityAction::kTemplatePath,
                                                       [&](AttrBuilder& b)
                                                       { b.String("crush_mode", c.name); });
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->crushMode, c.mode);
        // A squad is not a valid target for this action, which works on an entity.
        EXPECT_FALSE(action->CheckTarget(ConstOwnerPointer(own), Of(*own)));
        std::unique_ptr<Action> state =
            action->Execute(ConstOwnerPointer(own), Of(*entity), DefaultActionExecuteContext());
        ASSERT_NE(state, nullptr);
        // Holds for the unknown name too: the action still runs and sets mode 0 on the entity.
        EXPECT_EQ(crush->GetCrushMode(), c.mode);
        // Destruction alone switches crushing off; Stop isn't called here.
        state.reset();
        EXPECT_EQ(crush->GetCrushMode(), CrushExt::Crush_Off);
    }
}

// Follows one squad through a chain of owners: enemy to player A and back, then for good to the
// ally, then to no player and back to the ally. Each step starts from the owner the previous one
// left, so the order of the blocks matters.
TEST_F(StatusActionTest, ChangeOwnershipGivesTheSquadBackWhenTimeRunsOut)
{
    // Without a change_type the action is refused at reading, and so is "Enemy" with a capital
    // letter.
    EXPECT_EQ(Read<ChangeOwnershipAction>(ChangeOwnershipAction::kTemplatePath), nullptr);
    EXPECT_EQ(Read<ChangeOwnershipAction>(ChangeOwnershipAction::kTemplatePath,
                                          [](AttrBuilder& b) { b.String("change_type", "Enemy"); }),
              nullptr);  // compared exactly
    auto* self = Read<ChangeOwnershipAction>(ChangeOwnershipAction::kTemplatePath,
                                             [](AttrBuilder& b)
                                             {
                                                 b.String("change_type", "self");
                                                 b.Number("duration", "5");
                                             });
    ASSERT_NE(self, nullptr);
    // An entity target is promoted to its squad: the squad and every member change hands.
    std::unique_ptr<Action> state =
        self->Execute(ConstOwnerPointer(own), Of(*Member(*foe, 0)), DefaultActionExecuteContext());
    ASSERT_NE(state, nullptr);
    // The state keeps the promoted target, the squad, and not the member that was passed in.
    EXPECT_EQ(state->GetTarget(), Of(*foe));
    EXPECT_EQ(foe->GetOwnerID(), simtest::kPlayerA);
    EXPECT_EQ(Member(*foe, 0)->GetOwnerID(), simtest::kPlayerA);
    const int32_t ticks = SecondsToTicks()(5.0f);
    // Starts at 1 so that the last call, the one answering false, is counted too. With N ticks
    // Update answers true N - 1 times and false on the Nth, whereas the berserk state above
    // answers true N times.
    int updates = 1;
    while (state->Update())
    {
        ++updates;
    }
    EXPECT_EQ(updates, ticks);
    state->Stop();  // as the updater does with a finished action
    EXPECT_EQ(foe->GetOwnerID(), simtest::kEnemy);
    EXPECT_EQ(Member(*foe, 0)->GetOwnerID(), simtest::kEnemy);
    // The squad is handed to player A again by hand, so a second give-back from the destructor
    // would show up as a return to the enemy.
    ChangeTargetOwner(sim.world.GetPlayerFromID(simtest::kPlayerA), Of(*foe), true);
    state.reset();  // given back once only
    EXPECT_EQ(foe->GetOwnerID(), simtest::kPlayerA);
    // Restores the enemy as owner, so the permanent change below starts from the original
    // situation.
    ChangeTargetOwner(sim.world.GetPlayerFromID(simtest::kEnemy), Of(*foe), true);

    // Without a duration the change is permanent; "ally" draws among the owner's allies.
    auto* ally =
        Read<ChangeOwnershipAction>(ChangeOwnershipAction::kTemplatePath,
                                    [](AttrBuilder& b) { b.String("change_type", "ally"); });
    ASSERT_NE(ally, nullptr);
    // Unlocked before the "ally" action runs, because that action draws a random number to pick
    // the player.
    sim.world.UnLockRandom();
    const uint32_t draws = sim.world.GetRandomDrawCount();
    // Null here although the change took place: without a duration there is nothing to give back
    // later, so no state is made.
    EXPECT_EQ(ally->Execute(ConstOwnerPointer(own), Of(*foe), DefaultActionExecuteContext()),
              nullptr);
    EXPECT_EQ(foe->GetOwnerID(), simtest::kAllyOfA);
    // One choice costs exactly one draw. An extra draw would shift the random sequence for
    // whatever draws next.
    EXPECT_EQ(sim.world.GetRandomDrawCount(), draws + 1);
    auto* neutral = Read<ChangeOwnershipAction>(
        ChangeOwnershipAction::kTemplatePath,
        [](AttrBuilder& b) { b.String("change_type", "neutral").Number("duration", "2"); });
    ASSERT_NE(neutral, nullptr);
    // "neutral" needs no owner, since no player has to be derived from one. An empty owner passes
    // both the check and the execution.
    EXPECT_TRUE(neutral->CheckTarget(ConstOwnerPointer(), Of(*foe)));
    std::unique_ptr<Action> held =
        neutral->Execute(ConstOwnerPointer(), Of(*foe), DefaultActionExecuteContext());
    ASSERT_NE(held, nullptr);
    // Being neutral is expressed as the invalid player ID, not as a separate player.
    EXPECT_EQ(foe->GetOwnerID(), Player::InvalidID);
    held->Stop();  // stopping its group gives it back at once
    // The squad returns to whoever held it just before this action, which is the ally from the
    // permanent change and not the original enemy.
    EXPECT_EQ(foe->GetOwnerID(), simtest::kAllyOfA);
}

// "Grant" in any case grants, once per container; any other "do" removes the completed copy. An
// entity target reaches its squad's container.
TEST_F(StatusActionTest, GrantRemoveUpgradeOnTheSquadsContainer)
{
    // The upgrade and the squad blueprint are assembled in code, so the bags that would otherwise
    // come from data are added by hand below.
    const PropertyBagGroup* upgrade = sim.blueprints.Make("upgrade\\tempered_plates", {}, 5);
    auto bag = std::make_unique<UpgradeBag>();
    bag->ownerType = UpgradeBag::OT_Self;
    // Make hands out a const group, so the constness is cast away to attach the bag. Ownership of
    // the bag moves into the group.
    const_cast<PropertyBagGroup&>(*upgrade).AddBag(UpgradeBag::kKey, std::move(bag));
    const PropertyBagGroup* line = sim.SquadBlueprint("sbps\\plated", {"squad_upgrade_ext"});
    // The squad blueprint gets default upgrade settings under the extension's own key, and this
    // must happen before the squad is spawned from it.
    const_cast<PropertyBagGroup&>(*line).AddBag(SquadUpgradeExtInfo::kKey,
                                                std::make_unique<SquadUpgradeExtInfo>());
    Squad* plated = sim.SpawnSquad(line, unit, simtest::kPlayerA, 2, 20.0f, 0.0f);
    const UpgradeContainer& container = FindSquadUpgradeExt(plated)->GetUpgrades();
    // Reads the action for a given "do" word. The script sets no upgrades; the list is filled in
    // directly with the one built above.
    const auto read = [&](const char* mode)
    {
        auto* action = Read<GrantRemoveUpgradeAction>(
            GrantRemoveUpgradeAction::kTemplatePath, [&](AttrBuilder& b) { b.String("do", mode); });
        EXPECT_NE(action, nullptr);
        action->upgrades = {upgrade};
        return action;
    };
    GrantRemoveUpgradeAction* grant = read("Grant");
    ASSERT_NE(grant, nullptr);
    EXPECT_FALSE(grant->remove);
    // Runs the same grant twice on the same container, so the count of 1 below shows that the
    // second grant added nothing.
    for (int i = 0; i < 2; ++i)
    {
        grant->Execute(ConstOwnerPointer(own), Of(*Member(*plated, 1)),
                       DefaultActionExecuteContext());
    }
    EXPECT_EQ(container.CountUpgrade(upgrade), 1u);
    // "revoke" has no special meaning. It stands for any word other than "grant", and all of those
    // select removal.
    GrantRemoveUpgradeAction* strip = read("revoke");
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(strip->remove);
    // Here the squad itself is the target, while the grant went through a member. Both have to
    // arrive at the same container.
    strip->Execute(ConstOwnerPointer(own), Of(*plated), DefaultActionExecuteContext());
    EXPECT_EQ(container.CountUpgrade(upgrade), 0u);
    // A position has no container.
    Target place;
    place.SetPosition({1.0f, 0.0f, 1.0f});
    // Checked on the grant action, but the point is the lookup: a bare position yields an empty
    // list, so there is nothing to work on.
    EXPECT_TRUE(grant->CollectContainers(place).empty());
}

// Members of the original armour type take the new one for good; others keep theirs. The type
// read back from a save is the changed one.
TEST_F(StatusActionTest, ChangeTargetTypeTurnsTheMatchingUnits)
{
    // Drops the family data currently held, so the set declared next is the one the names are
    // looked up in.
    FamilyManager::Destroy();
    // The position in this list is the type's number: infantry 0, heavy 1, vehicle 2. The
    // expectations below use these numbers.
    const simtest::ScopedFamilies families(
        "ArmourTypes", "attrib 1\ntype_armour = { \"infantry\", \"heavy\", \"vehicle\" }\n");
    ASSERT_TRUE(families.IsLoaded());
    const ContentCapture capture;
    // Each pair has one bad name and one good one, so each message can be tied to its own
    // attribute: "titan" is unknown as new_type, and the empty name is unknown as original_type.
    for (const std::pair<const char*, const char*>& names :
         {std::pair{"infantry", "titan"}, std::pair{"", "heavy"}})
    {
        SCOPED_TRACE(names.first);
        EXPECT_EQ(Read<ChangeTargetTypeAction>(ChangeTargetTypeAction::kTemplatePath,
                                               [&](AttrBuilder& b)
                                               {
                                                   b.String("original_type", names.first);
                                                   b.String("new_type", names.second);
                                               }),
                  nullptr);
    }
    EXPECT_EQ(capture.Count("Invalid type (titan) for 'new_type' in ChangeTargetTypeAction."), 1u);
    EXPECT_EQ(capture.Count("Invalid type () for 'original_type' in ChangeTargetTypeAction."), 1u);
    // "Infantry" with a capital still resolves to entry 0, so the lookup ignores case.
    auto* change = Read<ChangeTargetTypeAction>(ChangeTargetTypeAction::kTemplatePath,
                                                [](AttrBuilder& b)
                                                {
                                                    b.String("original_type", "Infantry");
                                                    b.String("new_type", "heavy");
                                                });
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->GetExecutionMask(), 2u);
    EXPECT_EQ(change->originalType, 0);
    EXPECT_EQ(change->newType, 1);

    const PropertyBagGroup* trooper = sim.blueprints.Make("ebps\\trooper", {"type_ext"});
    const PropertyBagGroup* walker = sim.blueprints.Make("ebps\\walker", {"type_ext"});
    // 2 is the index of "vehicle", which makes the walker a member that doesn't match. The trooper
    // sets no type and reads as 0, infantry.
    sim.blueprints.SetValue(walker, "type_ext", "armor_type", 2.0f);
    Squad* mixed = sim.SpawnSquad(sim.SquadBlueprint("sbps\\mixed"), trooper, simtest::kPlayerA, 2,
                                  20.0f, 0.0f);
    // Joins after the two troopers and so becomes member 2 of the squad.
    mixed->AddEntity(*sim.Spawn(walker, simtest::kPlayerA, 24.0f, 0.0f));
    // Stands outside the mixed squad, to show that the first execution stays within its target and
    // to serve as a single-entity target afterwards.
    Entity* lone = sim.Spawn(trooper, simtest::kEnemy, 30.0f, 0.0f);
    // Reads the type from the entity's extension, not from the blueprint. The change is made per
    // entity, and other troopers from the same blueprint must keep their value.
    const auto armour = [](const Entity& entity) {
        return ExtensionCast<const TypeExt*>(entity.GetController()->QI(EXTID_Type))
            ->GetArmorType();
    };
    // A permanent change, so no state comes back.
    EXPECT_EQ(change->Execute(ConstOwnerPointer(own), Of(*mixed), DefaultActionExecuteContext()),
              nullptr);
    EXPECT_EQ(armour(*Member(*mixed, 0)), 1u);
    EXPECT_EQ(armour(*Member(*mixed, 1)), 1u);
    EXPECT_EQ(armour(*Member(*mixed, 2)), 2u);  // a vehicle stays one
    EXPECT_EQ(armour(*lone), 0u);
    change->Execute(ConstOwnerPointer(own), Of(*lone), DefaultActionExecuteContext());
    EXPECT_EQ(armour(*lone), 1u);
    // A fresh trooper loaded from the changed one's save is heavy too.
    const std::vector<uint8_t> bytes = simtest::SaveBytes(*lone->GetController());
    // A new trooper starts as infantry, so a type of 1 after loading can only have come from the
    // saved bytes.
    Entity* copy = sim.Spawn(trooper, simtest::kEnemy, 32.0f, 0.0f);
    ASSERT_TRUE(simtest::LoadBytes(*copy->GetController(), bytes));
    EXPECT_EQ(armour(*copy), 1u);
}

// A worship action needs a formation blueprint: without one, or with a name that is none, it
// is refused with its message.
TEST_F(StatusActionTest, WorshipActionWithoutAFormationIsRefused)
{
    // Created before the reads, so that it sees the messages they log.
    const ContentCapture capture;
    // A missing name and an unknown name are separate failures with separate messages; each must
    // appear exactly once.
    EXPECT_EQ(Read<WorshipAction>(WorshipAction::kTemplatePath), nullptr);
    EXPECT_EQ(Read<WorshipAction>(WorshipAction::kTemplatePath, [](AttrBuilder& b)
                                  { b.String("formation_bag", "formation\\nowhere"); }),
              nullptr);
    EXPECT_EQ(capture.Count("WorshipAction: no formation bag specified!"), 1u);
    EXPECT_EQ(capture.Count("WorshipAction: invalid formation bag specified!"), 1u);
}

// One member entity is the input in all cases; only the promotion word changes which target the
// sub-actions get.
TEST_F(StatusActionTest, ConvertTargetRunsOnThePromotedTarget)
{
    struct Case
    {
        const char* promotion;
        Target expected;
    };
    Target player;
    player.SetPlayer(*sim.world.GetPlayerFromID(simtest::kEnemy));
    const Target entity = Of(*Member(*foe, 0));
    // "PLAYER" in capitals still works, so the word is matched without regard to case. "none" and
    // "entity" both pass the entity through as it is.
    for (const Case& c : {Case{"squad", Of(*foe)}, Case{"PLAYER", player}, Case{"none", entity},
                          Case{"entity", entity}})
    {
        SCOPED_TRACE(c.promotion);
        auto* convert = Read<ConvertTargetActionInfo>(ConvertTargetActionInfo::kTemplatePath,
                                                      [&](AttrBuilder& b)
                                                      {
                                                          b.String("target_promotion", c.promotion);
                                                          b.BeginTable("sub_actions");
                                                          // The probe gives the composite one sub-action,
                                                          // whose target can then be read back.
                                                          Probe(b, "converted", {});
                                                          b.EndTable();
                                                      });
        ASSERT_NE(convert, nullptr);
        std::unique_ptr<Action> state =
            convert->Execute(ConstOwnerPointer(own), entity, DefaultActionExecuteContext());
        ASSERT_NE(state, nullptr);
        // The promoted target must be on the composite's own state as well as on its sub-action,
        // not just on one of them.
        EXPECT_EQ(state->GetTarget(), c.expected);
        EXPECT_EQ(FirstSubTarget(*state), c.expected);
    }
}

// Caster and reference are placed so that the possible directions differ: the caster at (2, 3)
// faces +x, and the reference at (2, 7) lies in +z from it.
TEST_F(StatusActionTest, TargetOffsetPlacesThePoint)
{
    // An area of 64 by 64 around the origin reaches from -32 to 32, which gives the clamped case
    // its limit of 31.5.
    sim.world.GetCollisionSystem().SetPlayArea(64.0f, 64.0f);
    Entity* caster = sim.Spawn(unit, simtest::kPlayerA, 2.0f, 3.0f);
    caster->SetHeading({1.0f, 0.0f, 0.0f});
    Entity* reference = sim.Spawn(unit, simtest::kEnemy, 2.0f, 7.0f);
    // Faces -z, against the direction from caster to target, so a result along +z can't come from
    // this heading.
    reference->SetHeading({0.0f, 0.0f, -1.0f});
    struct Case
    {
        const char* method;
        float offsetX;
        float offsetY;
        Math::Vector3f point;
    };
    const ContentCapture capture;
    // offset_x runs along the chosen direction and offset_y across it. In the second case the
    // point starts at the target (2, 7), goes 1 along +z to z 8, and offset_y 2 moves x from 2 to
    // 4. In the clamped case x would be 2 + 100 = 102 and is held at 31.5.
    for (const Case& c : {
             // 5 ahead of the caster along its facing
             Case{"from_caster_pos_in_caster_facing_dir", 5.0f, 0.0f, {7.0f, 0.0f, 3.0f}},
             // from the target away from the caster (+z), 2 to the side (-x)
             Case{"from_target_pos_in_caster_to_target_dir", 1.0f, 2.0f, {4.0f, 0.0f, 8.0f}},
             Case{"From_Target_Pos_In_X_Dir", 3.0f, 0.0f, {5.0f, 0.0f, 7.0f}},
             // no input direction, and the reference became a position: along +z
             Case{"from_target_pos_in_input_dir", 2.0f, 0.0f, {2.0f, 0.0f, 9.0f}},
             // clamped inside the world (half a cell inside its edge)
             Case{"from_target_pos_in_x_dir", 100.0f, 0.0f, {31.5f, 0.0f, 7.0f}},
             // an unknown method is the first
             Case{"sideways", 1.0f, 0.0f, {2.0f, 0.0f, 8.0f}},
         })
    {
        SCOPED_TRACE(c.method);
        auto* offset =
            Read<TargetOffsetActionInfo>(TargetOffsetActionInfo::kTemplatePath,
                                         [&](AttrBuilder& b)
                                         {
                                             b.String("method", c.method);
                                             b.Number("offset_x", std::to_string(c.offsetX));
                                             b.Number("offset_y", std::to_string(c.offsetY));
                                             b.BeginTable("sub_actions");
                                             Probe(b, "offset", {});
                                             b.EndTable();
                                         });
        ASSERT_NE(offset, nullptr);
        std::unique_ptr<Action> state = offset->Execute(ConstOwnerPointer(caster), Of(*reference),
                                                        DefaultActionExecuteContext());
        ASSERT_NE(state, nullptr);
        const Target point = FirstSubTarget(*state);
        // Asserted before the position is read, since only a position target has the coordinates
        // compared below.
        ASSERT_EQ(point.GetKind(), Target::TK_Position);
        EXPECT_NEAR(point.GetPosition().x, c.point.x, 1e-5f);
        EXPECT_NEAR(point.GetPosition().z, c.point.z, 1e-5f);
    }
    // The unknown word only logs a message: the action was still read and executed in its pass.
    EXPECT_EQ(capture.Count("Invalid method sideways"), 1u);
    // A player reference has no point.
    Target player;
    player.SetPlayer(*sim.world.GetPlayerFromID(simtest::kEnemy));
    // Read without attributes, so it also shows that the method, the offsets and the sub-actions
    // are optional.
    auto* plain = Read<TargetOffsetActionInfo>(TargetOffsetActionInfo::kTemplatePath);
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->CheckTarget(ConstOwnerPointer(caster), player));
    EXPECT_TRUE(plain->CheckTarget(ConstOwnerPointer(caster), Of(*reference)));
}

// Separates two kinds of bad input: an unknown entity blueprint refuses the action, while an
// unknown pass type is only reported and the action still runs.
TEST_F(StatusActionTest, FindOpenSpaceRunsOnAFreeSpotNearTheTarget)
{
    sim.world.GetCollisionSystem().SetPlayArea(64.0f, 64.0f);
    const ContentCapture capture;
    EXPECT_EQ(
        Read<FindOpenSpaceActionInfo>(FindOpenSpaceActionInfo::kTemplatePath, [](AttrBuilder& b)
                                      { b.String("entity_blueprint", "ebps\\nothing"); }),
        nullptr);
    EXPECT_EQ(capture.Count("Invalid entity blueprint (ebps\\nothing) in FindOpenSpaceAction."),
              1u);
    // The unknown pass type must leave passType at -1 and still give a usable action, which the
    // rest of the test executes.
    auto* open = Read<FindOpenSpaceActionInfo>(FindOpenSpaceActionInfo::kTemplatePath,
                                               [](AttrBuilder& b)
                                               {
                                                   b.String("pass_type", "passability\\lava");
                                                   b.BeginTable("subactions");
                                                   Probe(b, "open", {});
                                                   b.EndTable();
                                               });
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(capture.Count("Invalid pass type (passability\\lava) in FindOpenSpaceAction."), 1u);
    EXPECT_EQ(open->passType, -1);
    Target place;
    place.SetPosition({-12.0f, 0.0f, 9.0f});
    std::unique_ptr<Action> state =
        open->Execute(ConstOwnerPointer(own), place, DefaultActionExecuteContext());
    ASSERT_NE(state, nullptr);
    const Target spot = FirstSubTarget(*state);
    ASSERT_EQ(spot.GetKind(), Target::TK_Position);
    // The search may settle on any free spot close by, so the point may lie up to 1 unit from the
    // request on each axis.
    EXPECT_NEAR(spot.GetPosition().x, -12.0f, 1.0f);
    EXPECT_NEAR(spot.GetPosition().z, 9.0f, 1.0f);
    // A player has no position to search from.
    Target player;
    player.SetPlayer(*sim.world.GetPlayerFromID(simtest::kEnemy));
    EXPECT_FALSE(open->CheckTarget(ConstOwnerPointer(own), player));
    // Execute turns the target down by itself as well and returns no state, even when CheckTarget
    // wasn't consulted first.
    EXPECT_EQ(open->Execute(ConstOwnerPointer(own), player, DefaultActionExecuteContext()),
              nullptr);
}

// Checks the member count rule on its own first, then real spawns at a position, at a player's
// start and at the origin.
TEST_F(StatusActionTest, SpawnSquadForTheOwnersPlayer)
{
    struct Case
    {
        int32_t spawnCount;
        int32_t units;
        int32_t members;
    };
    // Zero gives no members and a positive count is capped by the units: 6 of 4 gives 4. A
    // negative count is taken off the units, so -1 of 4 gives 3, but never leaves fewer than one:
    // -3 of 2 would be -1 and gives 1.
    for (const Case c : {Case{0, 4, 0}, Case{-3, 4, 1}, Case{-3, 2, 1}, Case{6, 4, 4},
                         Case{2, 4, 2}, Case{-1, 4, 3}})
    {
        SCOPED_TRACE(c.spawnCount);
        EXPECT_EQ(SpawnSquadAction::MemberCount(c.spawnCount, c.units), c.members);
    }
    sim.world.GetCollisionSystem().SetPlayArea(64.0f, 64.0f);
    const PropertyBagGroup* reinforcements = sim.blueprints.Make(
        "sbps\\reinforcements", {"squad_loadout_ext", "squad_ui_ext", "squad_formation_ext"}, 1);
    // The loadout names three of the fixture's unit, and the spawned squad below is expected to
    // have three members.
    sim.blueprints.SetSquadLoadout(reinforcements, {{3, 3, unit}});
    // Read refuses a name that is no squad blueprint; the fixture's blueprints are set in code.
    EXPECT_EQ(Read<SpawnSquadAction>(SpawnSquadAction::kTemplatePath, [](AttrBuilder& b)
                                     { b.String("squad_name", "sbps\\nobody"); }),
              nullptr);
    // Built directly instead of through Read, so the blueprint made in code can be assigned to it.
    SpawnSquadAction spawn;
    spawn.squadBlueprint = reinforcements;
    // The new squad belongs to the owner's player, so an empty owner is turned down.
    EXPECT_FALSE(spawn.CheckOwner(ConstOwnerPointer()));
    ASSERT_TRUE(spawn.CheckOwner(ConstOwnerPointer(own)));
    // The fixture has already spawned two squads, so the counts below are compared with this
    // starting value.
    const size_t before = sim.world.GetSquadCount();
    Target place;
    place.SetPosition({10.5f, 0.0f, -8.5f});
    EXPECT_EQ(spawn.Execute(ConstOwnerPointer(own), place, DefaultActionExecuteContext()), nullptr);
    ASSERT_EQ(sim.world.GetSquadCount(), before + 1);
    // Taking the last squad in ID order as the new one relies on later squads getting higher IDs.
    // The count was asserted first, so the last entry is known to be new.
    const Squad* made = sim.world.GetSquadsInIdOrder().back();
    EXPECT_EQ(made->GetBlueprint(), reinforcements);
    EXPECT_EQ(made->GetOwnerID(), simtest::kPlayerA);
    EXPECT_EQ(made->GetMemberIDs().size(), 3u);
    // The tolerance leaves room for the way the members stand around the requested point.
    EXPECT_NEAR(Of(*made).GetPosition().x, 10.5f, 3.0f);
    // A player target spawns at that player's starting position, any other target at the
    // origin.
    struct Starts final : simtest::TestRules
    {
        bool GetPlayerStartingPosition(uint32_t playerID, Math::Vector3f& out) const override
        {
            if (playerID != simtest::kEnemy)
            {
                return false;
            }
            out = {-12.0f, 0.0f, 12.0f};
            return true;
        }
    } starts;
    // Only the pointer to the local object is handed over, so starts must stay alive for as long
    // as it is the current instance.
    ModMatchRules::SetInstance(&starts);
    Target enemyPlayer;
    enemyPlayer.SetPlayer(*sim.world.GetPlayerFromID(simtest::kEnemy));
    const struct
    {
        Target target;
        Math::Vector3f at;
    } cases[] = {
        {enemyPlayer, {-12.0f, 0.0f, 12.0f}},
        {Target(), {0.0f, 0.0f, 0.0f}},
    };
    // Iterates by reference on purpose: the pointer difference below gives the case's index only
    // if c is the array element itself and not a copy.
    for (const auto& c : cases)
    {
        spawn.Execute(ConstOwnerPointer(own), c.target, DefaultActionExecuteContext());
        // One squad came from the position spawn and one more comes per case, so case 0 expects
        // before + 2 and case 1 before + 3.
        ASSERT_EQ(sim.world.GetSquadCount(), before + 1 + static_cast<size_t>(&c - cases + 1));
        const Squad* at = sim.world.GetSquadsInIdOrder().back();
        EXPECT_NEAR(Of(*at).GetPosition().x, c.at.x, 3.0f) << static_cast<int>(c.target.GetKind());
        EXPECT_NEAR(Of(*at).GetPosition().z, c.at.z, 3.0f) << static_cast<int>(c.target.GetKind());
        // The target player decides only where the squad appears. Even at the enemy's start it
        // belongs to the owner's player.
        EXPECT_EQ(at->GetOwnerID(), simtest::kPlayerA);
    }
    // Puts the fixture's rules back before starts goes out of scope; otherwise the global pointer
    // would refer to a destroyed object.
    ModMatchRules::SetInstance(&sim.rules);
}
}  // namespace
