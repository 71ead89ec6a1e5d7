// The ability actions that talk to the UI and to running abilities: the game event action's
// types and its begin and end events, and the stop-ability action on a running toggle.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "abilityworld.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "game/gamemod/simulation/abilities/ability.h"
#include "game/gamemod/simulation/abilities/abilitycontainer.h"
#include "game/gamemod/simulation/abilities/abilityowners.h"
#include "game/gamemod/simulation/actions/armourambushaction.h"
#include "game/gamemod/simulation/actions/core/action.h"
#include "game/gamemod/simulation/actions/gameeventaction.h"
#include "game/gamemod/simulation/actions/speechactions.h"
#include "game/gamemod/simulation/actions/stopabilityaction.h"
#include "game/gamemod/simulation/cover/coverext.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/camouflageext.h"
#include "game/gamemod/simulation/extensions/squadabilityext.h"
#include "game/gamemod/simulation/extensions/squadcombatstanceext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"

namespace
{
using checkstest::kOrdovar;
using checkstest::kVendrake;

// Keeps the events in the order they arrive. `codes` and `players` gain one entry per event,
// `parameters` and `types` only for a `CustomUIGameEvent`, so an index into one pair need not
// match the other pair.
struct EventLog : GameEventSys::Listener
{
    void OnGameEvent(const GameEventSys::Event& event) override
    {
        codes.push_back(event.code);
        players.push_back(event.player);
        // An event of another kind gives null here and leaves `parameters` and `types` as they
        // were.
        if (const auto* custom = dynamic_cast<const CustomUIGameEvent*>(&event))
        {
            parameters.push_back(custom->parameter);
            types.push_back(custom->eventType);
        }
    }
    std::vector<int32_t> parameters;
    std::vector<int32_t> types;
    std::vector<int32_t> codes;
    // Entries may be null: an event sent without a player is still recorded, which keeps this list
    // as long as `codes`.
    std::vector<const Player*> players;
};

class AbilityActionsTest : public abilitytest::AbilityWorld
{
protected:
    void SetUp() override
    {
        AbilityWorld::SetUp();
        m_folder.Write("EBPs/post.attr", "entity_blueprint_ext = { art_name = \"x\" }\n");
        m_folder.Write("SBPs/guards.attr",
                       "squad_loadout_ext = {}\nsquad_ui_ext = {}\nsquad_formation_ext = {}\n"
                       "squad_ability_ext = { abilities = { \"ability\\watch\" } }\n");
        // The long delay is the toggle's only start action; the stop test needs an instance that
        // is still running when it is told to stop.
        WriteAbility("watch",
                     "activation = \"toggled\", squad_caster = \"squad\", targeted = { target = "
                     "\"squad\" }, recharge_time = 2, action_list = { start_self_actions = { "
                     "<actions\\ability\\delay> { delay = 100 } } }");
        // Both actions are left incomplete on purpose: the kicker has only a message, so its
        // defaults show, and the expression has no codes, so it refuses. The speech test reads
        // them by index, kicker first, so keep this order.
        WriteAbility("shout",
                     "activation = \"targeted\", squad_caster = \"squad\", targeted = { target = "
                     "\"position\" }, action_list = { start_target_actions = { "
                     "<actions\\upgrade\\trigger_kicker_action> { kicker_message = { message = "
                     "\"Ambush!\" } }, <actions\\speech\\speech_expression_action> {} } }");
        Begin();
        // Added after `Begin`, so the log holds only what is sent from here on and a test can
        // compare it whole.
        m_events.AddListener(&log);
    }
    void TearDown() override
    {
        // The event system was given the address of a fixture member, so it is taken off before
        // the base class tears the world down.
        m_events.RemoveListener(&log);
        AbilityWorld::TearDown();
    }
    EventLog log;
};

// "artillery_set" is 5, an unknown name 6 (there is no 4); with no begin parameter only the
// end event is sent, when the running state stops while its target is there.
TEST_F(AbilityActionsTest, GameEventTypesAndTheirBeginAndEndEvents)
{
    struct Case
    {
        const char* name;
        int32_t type;
    };
    // The first four names run from 0 to 3. "Leadership" gives 1 despite its capital, not the 6 of
    // an unknown name.
    const Case cases[] = {{"fireup", 0},        {"Leadership", 1},    {"sniped", 2},
                          {"heroic_charge", 3}, {"artillery_set", 5}, {"shouting", 6}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(GameEventActionInfo::ParseEventType(c.name), c.type) << c.name;
    }
    Entity* caster = SpawnAt("ebps\\post", kVendrake, 0.0f, 0.0f);
    Entity* other = SpawnAt("ebps\\post", kOrdovar, 4.0f, 0.0f);
    Target target;
    target.SetEntity(*other);
    GameEventAbilityActionInfo info;
    // `paramBegin` keeps its default, which counts as no begin parameter: `Execute` logs nothing.
    info.eventType = 5;
    info.paramEnd = 3;
    // The caller owns the returned action. One comes back only when an end event is still to be
    // sent, so null is a normal result, as the second half shows.
    std::unique_ptr<Action> running =
        info.Execute(ConstOwnerPointer(caster), target, DefaultActionExecuteContext());
    ASSERT_NE(running, nullptr);
    EXPECT_TRUE(log.parameters.empty()) << "no begin parameter";
    EXPECT_TRUE(running->Update());
    // The end event comes from `Stop`. The log then holds exactly one 3, so neither `Execute` nor
    // `Update` sent anything before it.
    running->Stop();
    EXPECT_EQ(log.parameters, std::vector<int32_t>{3});
    EXPECT_EQ(log.types, std::vector<int32_t>{5});
    // A begin parameter without an end: one event, nothing left running.
    info.paramBegin = 1;
    // -1 means no end parameter. The type stays 5 and the 3 logged above stays too, so the next
    // event makes the list {3, 1}.
    info.paramEnd = -1;
    EXPECT_EQ(info.Execute(ConstOwnerPointer(caster), target, DefaultActionExecuteContext()),
              nullptr);
    EXPECT_EQ(log.parameters, (std::vector<int32_t>{3, 1}));
    // Ownerless or aimed at a player: refused.
    EXPECT_FALSE(info.CheckTarget(ConstOwnerPointer(), target));
    Target player;
    player.SetPlayer(*m_world->GetPlayerFromID(kOrdovar));
    // Each refusal has a single cause: the check above has a good target but no owner, this one a
    // good owner but a player as target.
    EXPECT_FALSE(info.CheckTarget(ConstOwnerPointer(caster), player));
}

// The stop-ability action finds the squad's running toggle and stops it; another blueprint or
// none does nothing.
TEST_F(AbilityActionsTest, StopAbilityStopsTheRunningInstance)
{
    Squad* squad = m_world->CreateSquad(Group("sbps\\guards"), kVendrake);
    squad->AddEntity(*SpawnAt("ebps\\post", kVendrake, 0.0f, 0.0f));
    Step(1);
    SquadAbilityExt* ext = FindSquadAbilityExt(squad);
    ASSERT_NE(ext, nullptr);
    AbilityTargets targets;
    // The squad is both caster and target, as the blueprint's `target = "squad"` asks.
    targets[0].SetSquad(*squad);
    ext->GetAbilities().ActivateAbility(Group("ability\\watch"), targets, true, nullptr);
    Ability* toggle = ext->GetAbilities().FindAbility(Group("ability\\watch"));
    // Activation is not taken for granted: a missing instance ends the test here, before the
    // pointer is used.
    ASSERT_NE(toggle, nullptr);
    ASSERT_EQ(toggle->GetAbilityState(), Ability::kRunning);
    // Compared by address: the lookup from blueprint and owner must lead to the squad extension's
    // own container.
    EXPECT_EQ(GetOwnerAbilityContainer(*Group("ability\\watch"), ConstOwnerPointer(squad)),
              &ext->GetAbilities());

    StopAbilityAction stop;
    Target onSquad;
    onSquad.SetSquad(*squad);
    // The owner is empty in both calls, so the squad whose ability is stopped comes from the
    // target alone.
    stop.Execute(ConstOwnerPointer(), onSquad, DefaultActionExecuteContext());
    EXPECT_EQ(toggle->GetAbilityState(), Ability::kRunning) << "no ability named";
    stop.abilityToStop = Group("ability\\watch");
    stop.Execute(ConstOwnerPointer(), onSquad, DefaultActionExecuteContext());
    // The world is not stepped after the activation, so the change of state is the work of
    // `Execute`. The instance must still exist when that call returns, as `toggle` is read again.
    EXPECT_NE(toggle->GetAbilityState(), Ability::kRunning);
}
}  // namespace

namespace
{
// Speech: a warning at a position goes out with no player; an expression needs a squad, and a
// list without codes refuses every target. A kicker block without colour or kind takes the
// defaults and goes to the owner's player.
TEST_F(AbilityActionsTest, SpeechAndKickerEvents)
{
    Target spot;
    spot.SetPosition({5.0f, 0.0f, 5.0f});
    SpeechWarningAction warning;
    EXPECT_FALSE(warning.CheckTarget(ConstOwnerPointer(), spot)) << "no codes";
    // One code is enough: the same target without an owner, refused above, is now accepted.
    warning.codes.SetFirst(ParseSpeechCode("gre"));
    warning.warningRadius = 30.0f;
    ASSERT_TRUE(warning.CheckTarget(ConstOwnerPointer(), spot));
    warning.Execute(ConstOwnerPointer(), spot, DefaultActionExecuteContext());
    // The whole list is compared, so the warning sent exactly one event. Later checks use `back()`
    // because the log keeps growing.
    ASSERT_EQ(log.codes, std::vector<int32_t>{kGameEventSpeechWarning});
    EXPECT_EQ(log.players.back(), nullptr);

    const ActionList& list = RequireAbilityBag(*Group("ability\\shout"))->startTargetActions;
    // Asserted, as the next lines index entries 0 and 1.
    ASSERT_EQ(list.size(), 2u);
    const auto* kicker = dynamic_cast<const TriggerKickerAction*>(list[0]);
    const auto* expression = dynamic_cast<const SpeechExpressionAction*>(list[1]);
    ASSERT_TRUE(kicker != nullptr && expression != nullptr);
    EXPECT_EQ(kicker->kicker.colour, KickerMessage::kDefaultColour);
    EXPECT_EQ(kicker->kicker.kickerType, Dictionary::Instance().GetKey("default_kicker"));
    EXPECT_FALSE(expression->CheckTarget(ConstOwnerPointer(), spot)) << "no speech_codes node";
    SpeechExpressionAction squadLine;
    squadLine.codes.SetFirst(ParseSpeechCode("atk"));
    // This action has a code, so the missing squad is the only reason left to refuse.
    EXPECT_FALSE(squadLine.CheckTarget(ConstOwnerPointer(), spot)) << "no squad";
    Squad* squad = m_world->CreateSquad(Group("sbps\\guards"), kVendrake);
    squad->AddEntity(*SpawnAt("ebps\\post", kVendrake, 0.0f, 0.0f));
    Target onSquad;
    onSquad.SetSquad(*squad);
    // Only the target has changed since the refusal, so the squad is found through the target, not
    // the owner.
    EXPECT_TRUE(squadLine.CheckTarget(ConstOwnerPointer(), onSquad));

    Entity* caster = SpawnAt("ebps\\post", kVendrake, 1.0f, 0.0f);
    // The target is a bare position, so the player checked below can only come from the owner.
    kicker->Execute(ConstOwnerPointer(caster), spot, DefaultActionExecuteContext());
    EXPECT_EQ(log.codes.back(), kGameEventKickerMessage);
    EXPECT_EQ(log.players.back(), m_world->GetPlayerFromID(kVendrake));
}
// An ambush switches on the camouflage of the owner's entities of the identifying type, and
// of no one else's.
class ArmourAmbushTest : public abilitytest::AbilityWorld
{
protected:
    void SetUp() override
    {
        AbilityWorld::SetUp();
        // Every blueprint has the camouflage extension, so one that stays off does so because of
        // the unit's type or owner, not because it is missing.
        const std::string entity =
            "entity_blueprint_ext = { art_name = \"x\" }\ncamouflage_ext = {}\n";
        m_folder.Write("EBPs/tank.attr", entity + "type_ext = { unit_type_list = { \"tank\" } }\n");
        m_folder.Write("EBPs/rifle.attr",
                       entity + "type_ext = { unit_type_list = { \"line\" } }\n");
        m_folder.Write("EBPs/covertank.attr",
                       entity + "type_ext = { unit_type_list = { \"tank\" } }\n" +
                           "cover_ext = { cover_table = { tp_open = {}, tp_heavy = {}, "
                           "tp_smoke = {} } }\n");
        m_folder.Write("SBPs/crew.attr",
                       "squad_loadout_ext = {}\nsquad_ui_ext = {}\nsquad_formation_ext = {}\n");
        // Only `tp_heavy` lets a unit hide; the open and smoke differ from it in nothing but this
        // flag.
        m_folder.Write("Tuning/tuning.attr",
                       "cover = { cover_information = { tp_open = { can_camouflage = false }, "
                       "tp_heavy = { can_camouflage = true }, "
                       "tp_smoke = { can_camouflage = false } } }\npathfinding = {}\n");
        // The order of these lists gives the numbers the tests use: "tank" is unit type 1, and the
        // covers are 0 open, 1 heavy and 2 smoke.
        Begin(
            "type_unit_class = { \"line\", \"tank\" }\n"
            "type_cover = { \"tp_open\", \"tp_heavy\", \"tp_smoke\" }\n");
    }
    static bool Camouflaged(const Entity& entity)
    {
        // Tells only whether the extension is switched on; the number of activations is a separate
        // count, checked on its own below.
        return entity.GetController()->IsEnabledExtension(EXTID_Camouflage);
    }
};

TEST_F(ArmourAmbushTest, OnlyTheOwnersEntitiesOfTheTypeHide)
{
    Entity* tank = SpawnAt("ebps\\tank", kVendrake, 0.0f, 0.0f);
    Entity* rifle = SpawnAt("ebps\\rifle", kVendrake, 4.0f, 0.0f);
    Entity* enemyTank = SpawnAt("ebps\\tank", kOrdovar, 8.0f, 0.0f);
    for (Entity* entity : {tank, rifle, enemyTank})
    {
        // All three start switched off, so a true afterwards comes from the action.
        entity->GetController()->SetEnabledExtension(EXTID_Camouflage, false);
    }
    ArmourAmbushAction action;
    action.identifyingType = 1;  // "tank"
    // The owner is the rifle, which is not of the type: it only tells whose entities are meant.
    // Its player's tank hides, while the rifle itself does not.
    action.Execute(ConstOwnerPointer(static_cast<const Entity*>(rifle)), Target(),
                   DefaultActionExecuteContext());
    EXPECT_TRUE(Camouflaged(*tank));
    EXPECT_FALSE(Camouflaged(*rifle));
    EXPECT_FALSE(Camouflaged(*enemyTank));
    // No type, no owner: nothing.
    ArmourAmbushAction none;
    none.Execute(ConstOwnerPointer(), Target(), DefaultActionExecuteContext());
    EXPECT_FALSE(Camouflaged(*rifle));
}

// A tank standing in cover that lets it hide lies in wait: its camouflage counts one activation
// more, its squad's hold-fire goes to free fire and both are stopped. Cover that does not hide
// (or the open) only switches the camouflage on.
TEST_F(ArmourAmbushTest, InHidingCoverTheTankLiesInWait)
{
    struct Case
    {
        uint32_t coverType;
        bool liesInWait;
    };
    // Cover 1 is the heavy one that hides; 2 and 0 are smoke and open, which do not.
    for (const Case& c : {Case{1, true}, Case{2, false}, Case{0, false}})
    {
        SCOPED_TRACE(c.coverType);
        // Tanks of earlier rounds stay in the world with the same owner and type, so the checks
        // look only at this round's squad and tank.
        Squad* squad = m_world->CreateSquad(Group("sbps\\crew"), kVendrake);
        Entity* tank = SpawnAt("ebps\\covertank", kVendrake, 0.0f, 0.0f);
        squad->AddEntity(*tank);
        CoverExt* cover = CoverExt::Of(*tank);
        CamouflageExt* camouflage = CamouflageExt::Of(*tank);
        SquadCombatStanceExt* stance = GetSquadCombatStance(squad);
        ASSERT_NE(cover, nullptr);
        ASSERT_NE(camouflage, nullptr);
        ASSERT_NE(stance, nullptr);
        // The cover is put straight on the tank, so the terrain need not provide any.
        cover->ApplyCover({c.coverType, 0});
        stance->AddCeaseFire();
        // Added twice so that the 0 expected in hiding cover proves the hold-fire is cleared
        // outright; taking off just one would leave 1.
        stance->AddCeaseFire();
        // Taken before the action, since the check is on the difference: one more in heavy cover,
        // none in the others.
        const int32_t activations = camouflage->GetActivationCount();

        ArmourAmbushAction action;
        action.identifyingType = 1;  // "tank"
        action.Execute(ConstOwnerPointer(static_cast<const Entity*>(tank)), Target(),
                       DefaultActionExecuteContext());
        EXPECT_TRUE(Camouflaged(*tank));
        EXPECT_EQ(camouflage->GetActivationCount(), activations + (c.liesInWait ? 1 : 0));
        EXPECT_EQ(stance->GetCeaseFire(), c.liesInWait ? 0 : 2);
        const WorldCommand* order = squad->GetController()->GetCommandQueue().GetCurrentCommand();
        // Without an order the left side is false, which is what the two covers that do not hide
        // expect, so one line serves all three cases.
        EXPECT_EQ(order != nullptr && order->GetCommandID() == SCMD_Stop, c.liesInWait);
    }
}
}  // namespace
