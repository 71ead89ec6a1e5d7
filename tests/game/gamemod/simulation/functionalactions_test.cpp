// The functional leaf actions and the status actions beside them: damage and heal amounts,
// energy changes and transfers, the remove-target rule for units with health, simulation
// variables holding numbers or targets, team colours handed to the presentation, and teleports
// with their content messages.

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>

#include "combatblueprints.h"
#include "effectactionfixture.h"
#include "engine/corvane/controller/extension.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/util/attrib/attrtext.h"
#include "game/gamemod/simulation/actions/applymodifiersaction.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/functional/contextmap.h"
#include "game/gamemod/simulation/actions/modifyenergyaction.h"
#include "game/gamemod/simulation/actions/setsimvaractioninfo.h"
#include "game/gamemod/simulation/actions/teleportaction.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/animator/animatorrecordingsink.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/extensions/squadenergyext.h"
#include "game/gamemod/simulation/modifiers/modifiermanager.h"
#include "game/gamemod/simulation/propertybags/simvarcont.h"
#include "game/gamemod/simulation/propertybags/squadenergyextinfo.h"
#include "support/contentcapture.h"

namespace
{
using namespace FunctionalActions;
using simtest::EffectActionTest;
using testsupport::ContentCapture;

// The value goes into the text unchanged, so "30" gives a float constant holding 30; callers nest
// the result as the amount or value of an action.
std::string Number(const char* value)
{
    return std::string(R"(<types\actions\value_constants\float> { constant = )") + value + " }";
}
// Names an entry of the environment map that is looked up when the action runs, not when the text
// is read. The tests use the name "absent", which is never put in the map, for a value that cannot
// resolve.
std::string Key(const char* name)
{
    return std::string(R"(<types\actions\key> { name = ")") + name + "\" }";
}

// Fixture with two squads of two: own acts as the owner of the actions and foes is the usual
// target. Tests write an action as text, read it through the loader and execute it against the
// shared context. Keys put in the context's environment stay there for the later runs of the same
// test until they are overwritten or erased.
class FunctionalActionTest : public EffectActionTest
{
protected:
    void SetUp() override
    {
        EffectActionTest::SetUp();
        unit = sim.blueprints.Make("ebps\\ember", {"health_ext", "modifier_ext"});
        // Expected health values below count from these 100 points, for example 100 - 30 = 70.
        sim.blueprints.SetValue(unit, "health_ext", "hitpoints", 100.0f);
        // A squad blueprint whose energy bag allows at most 100 and regenerates nothing.
        line = sim.blueprints.Make("sbps\\embers",
                                   {"squad_modifier_ext", "squad_energy_ext", "squad_loadout_ext",
                                    "squad_ui_ext", "squad_formation_ext"},
                                   BGT_Squad);
        auto energy = std::make_unique<SquadEnergyExtInfo>();
        energy->startingEnergy = 100.0f;
        // With no regeneration, the exact energy comparisons depend on nothing but the amounts
        // that the tests set and the actions change.
        energy->regenRate = 0.0f;
        // Make hands out a pointer to const, hence the cast. The bag has to be in the blueprint
        // before the squads are spawned from it, because GiveEnergy expects to find an energy
        // extension on them.
        const_cast<PropertyBagGroup&>(*line).AddBag(SquadEnergyExtInfo::kKey, std::move(energy));
        own = sim.SpawnSquad(line, unit, simtest::kPlayerA, 2, 0.0f, 0.0f);
        foes = sim.SpawnSquad(line, unit, simtest::kEnemy, 2, 5.0f, 0.0f);
        // The environment starts empty, so the key "it" does not resolve at first and actions fall
        // back to the target passed to Run. Tests add keys through GetEnvironment.
        context.SetEnvironment(std::make_shared<ContextMap>());
    }
    // A description of the text form, read and validated.
    ActionInfo* Read(const std::string& text)
    {
        // The text is wrapped as the single entry of a table called "list", which is then loaded
        // and validated as an action list. The returned pointer refers into lists and stays usable
        // until the fixture ends; it is null when the loader kept nothing from the text.
        AttributeTree tree;
        AttrReadError error;
        // The method returns a value, so the ASSERT macros, which need a void function, cannot be
        // used here; after a failed parse the method carries on and the test is still marked as
        // failed.
        EXPECT_TRUE(AttrText::Parse("attrib 1\nlist = {" + text + "}\n", tree, error))
            << error.message;
        AttributesInterface attributes(tree, "abilities\\functional");
        attributes.EnterTable("list");
        // A fresh list for every call keeps the descriptions from earlier calls alive, so a test
        // may hold several at once.
        lists.emplace_back();
        LoadActionList(lists.back(), attributes, ActionInfoRegistry::Global(), true);
        ValidateActionList(ActionInfoRegistry::Global(), group, lists.back());
        return lists.back().empty() ? nullptr : lists.back()[0];
    }
    // Reads the text again on each call and executes it once with own as the owner. What Execute
    // returns is dropped, so tests that need the result, or another context, call Read and Execute
    // themselves. The null check ends only this method, not the test that called it.
    void Run(const std::string& text, const Target& target)
    {
        ActionInfo* info = Read(text);
        ASSERT_NE(info, nullptr) << text;
        info->Execute(ConstOwnerPointer(own), target, context);
    }
    // The index is a position in the squad's member list, not an entity id. The member must still
    // be in the world and have a health extension, since the result is dereferenced directly.
    HealthExt& Health(const Squad& squad, size_t index) const
    {
        return *dynamic_cast<HealthExt*>(sim.world.GetEntityFromID(squad.GetMemberIDs()[index])
                                             ->GetController()
                                             ->QI(EXTID_Health));
    }
    // Sets a known starting energy and returns the extension itself, so the caller can keep the
    // reference and read later changes through it.
    static SquadEnergyExt& GiveEnergy(Squad& squad, float amount)
    {
        SquadEnergyExt* held = FindSquadEnergyExt(&squad);
        EXPECT_NE(held, nullptr);
        held->SetEnergy(amount);
        return *held;
    }

    const PropertyBagGroup* unit = nullptr;
    const PropertyBagGroup* line = nullptr;
    Squad* own = nullptr;
    Squad* foes = nullptr;
    // Shared by every Run in a test, which is why the order in which keys are set and erased
    // matters.
    ActionExecuteContext context;
    // A std::list leaves its existing elements in place when it grows, so pointers obtained
    // through earlier Read calls are not disturbed by later ones.
    std::list<ActionList> lists;
};

// The steps build on each other: damage to the whole squad, a heal of one member through "it",
// then refused calls that must leave the health values alone.
TEST_F(FunctionalActionTest, DamageAndHealByTheirAmounts)
{
    const std::string damage = R"(<actions\functional\actions\strength\damage> { target = )";
    const std::string heal = R"(<actions\functional\actions\strength\heal> { target = )";
    // "it" is absent: the given target, every member of the squad with the full amount.
    Run(damage + Key("it") + ", amount = " + Number("30") +
            R"(, application_type = "apply_damage" })",
        Of(*foes));
    // The amount is not shared out among the members: each goes from 100 to 70.
    EXPECT_EQ(Health(*foes, 0).GetHealth(), 70.0f);
    EXPECT_EQ(Health(*foes, 1).GetHealth(), 70.0f);
    (*context.GetEnvironment())[GetReservedKeys().it] =
        MakeValue(Of(*sim.world.GetEntityFromID(foes->GetMemberIDs()[1])));
    // The squad is still the target passed in, but "it" now resolves to its second member and
    // takes precedence, so that member alone goes from 70 to 82.
    Run(heal + Key("it") + ", amount = " + Number("12") + " }", Of(*foes));
    EXPECT_EQ(Health(*foes, 0).GetHealth(), 70.0f);
    EXPECT_EQ(Health(*foes, 1).GetHealth(), 82.0f);
    // An amount that is no number is reported, and nothing happens.
    const ContentCapture capture;
    Run(damage + Key("it") + ", amount = " + Key("absent") +
            R"(, application_type = "apply_damage" })",
        Of(*foes));
    Run(heal + Key("it") + ", amount = " + Key("absent") + " }", Of(*foes));
    EXPECT_EQ(capture.Count("DamageTargetAction damage amount must be number type."), 1u);
    EXPECT_EQ(capture.Count("HealTargetAction heal amount must be number type."), 1u);
    // While "it" resolves, the target passed to Run is ignored. The key has to go so that the
    // position below reaches the damage action.
    context.GetEnvironment()->erase(GetReservedKeys().it);
    Target place;
    place.SetPosition({1.0f, 0.0f, 1.0f});
    Run(damage + Key("it") + ", amount = " + Number("5") +
            R"(, application_type = "apply_damage" })",
        place);
    EXPECT_EQ(capture.Count("DamageTargetAction applied to an invalid target, must be entity."),
              1u);
    // Still the value from the heal, so none of the refused calls changed it.
    EXPECT_EQ(Health(*foes, 1).GetHealth(), 82.0f);
}

TEST_F(FunctionalActionTest, EnergyChangesAndTransfers)
{
    // The caster starts with 10 and the target with 4; both references are used through the whole
    // test.
    SquadEnergyExt& mine = GiveEnergy(*own, 10.0f);
    SquadEnergyExt& theirs = GiveEnergy(*foes, 4.0f);
    const std::string change = R"(<actions\functional\actions\strength\charge_energy> { target = )";
    // This functional change adds to the target without charging the caster: 4 + 3 = 7, while the
    // caster keeps its 10.
    Run(change + Key("it") + ", amount = " + Number("3") + " }", Of(*foes));
    Run(change + Key("it") + ", amount = " + Number("0") + " }", Of(*foes));  // nothing
    EXPECT_EQ(theirs.GetEnergy(), 7.0f);
    // The energies are not reset between rows, so each expected pair follows from the row before
    // it, and reordering the rows would change the numbers.
    struct Case
    {
        const char* adjust;
        bool toCaster;
        float mine;
        float theirs;
    };
    // Starting from 10 for the caster and 7 for the target: 7 + 5 = 12; then 4 moves, giving 6 and
    // 16; then 20 is asked but the caster has 6, giving 0 and 22; finally 8 flows back, giving 8
    // and 14.
    const Case cases[] = {
        {"5", false, 10.0f, 12.0f},  // plain: the target gains
        {"4", true, 6.0f, 16.0f},    // moved from the caster
        {"20", true, 0.0f, 22.0f},   // never more than the caster has
        {"-8", true, 8.0f, 14.0f},   // a drain into the caster
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.adjust);
        Run(std::string(R"(<actions\ability\modify_energy_action> { energy_adjust = )") + c.adjust +
                ", give_difference_to_caster = " + (c.toCaster ? "true" : "false") + " }",
            Of(*foes));
        EXPECT_EQ(mine.GetEnergy(), c.mine);
        EXPECT_EQ(theirs.GetEnergy(), c.theirs);
    }
    // The target's maximum (100) takes only 2 of the 4 the caster can give: the caster pays 2.
    theirs.SetEnergy(98.0f);
    mine.SetEnergy(4.0f);
    Run(R"(<actions\ability\modify_energy_action> { energy_adjust = 10, )"
        R"(give_difference_to_caster = true })",
        Of(*foes));
    EXPECT_EQ(theirs.GetEnergy(), 100.0f);
    EXPECT_EQ(mine.GetEnergy(), 2.0f);
    // Plain gains and the functional change stop at the maximum too.
    Run(R"(<actions\ability\modify_energy_action> { energy_adjust = 5 })", Of(*foes));
    // The target is already full, so neither the 5 above nor this 7 may show in the result.
    Run(change + Key("it") + ", amount = " + Number("7") + " }", Of(*foes));
    EXPECT_EQ(theirs.GetEnergy(), 100.0f);
}

// Units with a health extension stay in place (the blueprint rule); one without is removed,
// and a squad left empty goes with it.
TEST_F(FunctionalActionTest, RemoveTargetSparesUnitsWithHealth)
{
    // Made without any extension, so it has no health and the rule that spares units does not
    // apply to it.
    const PropertyBagGroup* marker = sim.blueprints.Make("ebps\\marker", {});
    Squad* markers = sim.SpawnSquad(sim.SquadBlueprint("sbps\\markers"), marker, simtest::kPlayerA,
                                    1, 9.0f, 0.0f);
    // The id is taken beforehand because the squad is expected to be gone after the removal, when
    // its pointer must no longer be used.
    const uint32_t markersID = markers->GetID();
    const std::string remove =
        R"(<actions\functional\actions\misc\remove_target> { target = )" + Key("it") + " }";
    Run(remove, Of(*foes));
    EXPECT_EQ(foes->GetMemberIDs().size(), 2u);
    Run(remove, Of(*markers));
    EXPECT_EQ(sim.world.GetSquadFromID(markersID), nullptr);
}

TEST_F(FunctionalActionTest, TeamColoursGoThroughTheHandOffMemberByMember)
{
    // The dispatcher is a single shared instance, so anything queued before this point is dropped
    // to keep it out of the first comparison.
    AnimatorDispatch::Instance().Clear();
    // Flushes into a new sink on each call, so a result holds just what was handed over since the
    // previous call. The second comparison below relies on this: it expects one line and not
    // three.
    const auto handedOver = []
    {
        AnimatorRecordingSink sink;
        AnimatorDispatch::Instance().Flush(sink);
        return sink.Describe();
    };
    Run(R"(<actions\functional\actions\misc\set_team_colour> { target = )" + Key("it") +
            R"(, chapter_name = "vendrake_tide" })",
        Of(*foes));
    // The recorded lines begin with the entity id, and they are expected in the order of the
    // squad's member list.
    const std::string first = std::to_string(foes->GetMemberIDs()[0]);
    const std::string second = std::to_string(foes->GetMemberIDs()[1]);
    EXPECT_EQ(handedOver(), (std::vector<std::string>{first + " team colour vendrake_tide",
                                                      second + " team colour vendrake_tide"}));
    // Without a name the standard scheme; an entity target colours that entity.
    const Entity& member = *sim.world.GetEntityFromID(own->GetMemberIDs()[1]);
    // The table is empty, so both the target and the colour name come from defaults: the target
    // passed to Run and the standard scheme.
    Run(R"(<actions\functional\actions\misc\set_team_colour> {})", Of(member));
    EXPECT_EQ(handedOver(), (std::vector<std::string>{std::to_string(member.GetID()) +
                                                      " team colour ordovar_iron_guard"}));
    const ContentCapture capture;
    Target place;
    place.SetPosition({1.0f, 0.0f, 1.0f});
    Run(R"(<actions\functional\actions\misc\set_team_colour> {})", place);
    EXPECT_EQ(
        capture.Count("SetTeamColourAction applied to an invalid target, must be entity or squad."),
        1u);
    // The refused position must not leave anything in the queue either.
    EXPECT_TRUE(handedOver().empty());
}

TEST_F(FunctionalActionTest, SimVariablesHoldNumbersOrTargets)
{
    // Builds the same action each time with a different value, so the runs below all write the
    // variable "zeal".
    const auto set = [](const std::string& value)
    {
        return R"(<actions\functional\actions\misc\set_sim_variable> { target = )" + Key("it") +
               ", value = " + value + R"(, sim_variable = "zeal" })";
    };
    // One reference is kept for all the runs, so the checks see what each run leaves behind in the
    // squad's container.
    SimVarCont& table = *GetSimVarContainer(Of(*foes));
    Run(set(Number("4")), Of(*foes));
    EXPECT_EQ(table.GetSimVar(0), 4.0f);
    (*context.GetEnvironment())[Dictionary::Instance().GetKey("mark")] = MakeValue(Of(*own));
    // A target value goes into a list of its own beside the numbers, so the 4 written before can
    // remain.
    Run(set(Key("mark")), Of(*foes));
    EXPECT_EQ(table.GetSimVar(0), 4.0f);  // the number stays
    ASSERT_EQ(table.targets.size(), 1u);
    EXPECT_EQ(table.targets[0].second, Of(*own));
    Run(set(Key("absent")), Of(*foes));
    // A value that does not resolve is not skipped: the number drops from 4 to 0.
    EXPECT_EQ(table.GetSimVar(0), 0.0f);
    const ContentCapture capture;
    Target place;
    place.SetPosition({1.0f, 0.0f, 1.0f});
    Run(set(Number("1")), place);
    EXPECT_EQ(capture.Count("Expected target with sim var container."), 1u);
    // Reading is enough here, because an unknown variable name is reported while the description
    // is loaded and validated, before anything executes.
    Read(R"(<actions\functional\actions\misc\set_sim_variable> { target = )" + Key("it") +
         ", value = " + Number("1") + R"(, sim_variable = "nothing" })");
    EXPECT_EQ(capture.Count("Invalid Sim Variable (nothing)."), 1u);
}

// "player" names a player by id (a number truncated) or by a target's owner; an unknown id
// leaves the unit without a player; outside an environment nothing happens.
TEST_F(FunctionalActionTest, ChangeOwnerTakesAnIdOrATargetsPlayer)
{
    const auto change = [](const char* player)
    {
        return R"(<actions\functional\actions\misc\change_owner> { target = )" + Key("it") +
               ", player = " + Key(player) + " }";
    };
    ContextMap& environment = *context.GetEnvironment();
    // Truncation gives 1001, the id of the ally expected below; rounding would give 1002 and miss
    // it.
    environment[Dictionary::Instance().GetKey("ally_id")] = MakeValue(1001.9f);
    // An integer is accepted as an id as well as a float. This one belongs to no player in the
    // world.
    environment[Dictionary::Instance().GetKey("stranger")] = MakeValue(int32_t{4242});
    environment[Dictionary::Instance().GetKey("mine")] = MakeValue(Of(*own));
    Entity* member = sim.world.GetEntityFromID(foes->GetMemberIDs()[1]);
    Run(change("ally_id"), Of(*member));  // an entity goes with its squad
    EXPECT_EQ(foes->GetOwnerID(), simtest::kAllyOfA);
    EXPECT_EQ(member->GetOwnerID(), simtest::kAllyOfA);
    // The key holds a squad instead of a number, so the new owner is the player who owns that
    // squad.
    Run(change("mine"), Of(*foes));
    EXPECT_EQ(foes->GetOwnerID(), simtest::kPlayerA);
    Run(change("stranger"), Of(*foes));
    EXPECT_EQ(foes->GetOwnerID(), Player::InvalidID);
    const ContentCapture capture;
    Target place;
    place.SetPosition({1.0f, 0.0f, 1.0f});
    Run(change("mine"), place);
    EXPECT_EQ(capture.Count("ChangeOwnerAction applied to an invalid target, must be unit."), 1u);
    ActionInfo* info = Read(change("mine"));
    ASSERT_NE(info, nullptr);
    // Executed by hand because Run always passes the fixture's context, which has an environment.
    info->Execute(ConstOwnerPointer(own), Of(*foes), DefaultActionExecuteContext());
    EXPECT_EQ(capture.Count("ChangeOwnerAction must be inside a functional action environment."),
              1u);
    // The owner is still the one left by the unknown id. Had either refused call gone through,
    // "mine" would have made it player A.
    EXPECT_EQ(foes->GetOwnerID(), Player::InvalidID);
}

// An entity executer's weapons lock on the target (an empty one that resolves clears the lock);
// an executer that is neither entity nor squad is reported.
TEST_F(FunctionalActionTest, ForcedTargetLocksAnEntitysWeapons)
{
    simtest::TestWeaponBlueprints weapons;
    const PropertyBagGroup* rifle = weapons.Make("weapons\\rifle", 5.0f, 5, 30.0f);
    const PropertyBagGroup* shooter = simtest::MakeCombatUnit(
        sim.blueprints, "ebps\\shooter", 100.0f, {{simtest::TestWeaponBlueprints::Entry(rifle)}});
    Entity* gunner = sim.Spawn(shooter, simtest::kPlayerA, 1.0f, 1.0f);
    const CombatExt* combat = CombatExt::Of(*gunner);
    ASSERT_NE(combat, nullptr);
    ContextMap& environment = *context.GetEnvironment();
    // The executer comes from the environment, so it is the gunner's weapons that lock, although
    // Run still passes own as the owner.
    environment[GetReservedKeys().executer] = MakeValue(Of(*gunner));
    const std::string force = R"(<actions\functional\actions\tactical\force_target> {})";
    Run(force, Of(*foes));  // no "_target": the given target
    EXPECT_EQ(combat->GetLockedTarget(), Of(*foes));
    // The key is present and holds an empty target, which differs from a missing key: the action
    // uses the empty target and does not fall back to the one passed to Run.
    environment[GetReservedKeys().target] = MakeValue(Target());
    Run(force, Of(*foes));
    EXPECT_EQ(combat->GetLockedTarget().GetKind(), Target::TK_None);
    const ContentCapture capture;
    Target place;
    place.SetPosition({3.0f, 0.0f, 3.0f});
    environment[GetReservedKeys().executer] = MakeValue(place);
    Run(force, Of(*foes));
    EXPECT_EQ(capture.Count("ForcedTargetAction applied to an invalid target, must be squad."), 1u);
    // An executer that resolves to an empty target is refused, not replaced by the owner.
    environment[GetReservedKeys().executer] = MakeValue(Target());
    environment[GetReservedKeys().target] = MakeValue(Of(*foes));
    Run(force, Of(*foes));
    // The capture counts from its creation, so this total includes the refusal of the position
    // above.
    EXPECT_EQ(capture.Count("ForcedTargetAction applied to an invalid target, must be squad."), 2u);
}

// Each entry's value resolves when the action runs; an entry whose value does not resolve is left
// out, one refused at load is reported. Without "permanent" the runner's state comes back even
// with nothing to apply.
TEST_F(FunctionalActionTest, ApplyModifiersResolvesEachValue)
{
    // The manager exists for this test alone; it is destroyed at the end, once the runner has been
    // taken out.
    ASSERT_TRUE(ModifierManager::Create());
    // Records what one call of the runner received. Inside this test the name hides the fixture's
    // Run method, so the actions are executed directly.
    struct Run
    {
        std::vector<float> values;
        bool permanent = false;
        Target target;
    };
    // The runner captures this vector by reference, so it has to be taken out again before the
    // test returns and the vector is destroyed.
    std::vector<Run> runs;
    ::ApplyModifiersAction::SetRunner(
        [&runs](const ::ApplyModifiersAction& action, const ConstOwnerPointer&,
                const Target& target) -> std::unique_ptr<Action>
        {
            Run run{{}, action.permanent, target};
            for (const Modifier* modifier : action.modifiers)
            {
                run.values.push_back(modifier->GetValue());
            }
            runs.push_back(run);
            // The probe action stands in for the state that a lasting application returns, which
            // lets the checks below tell it apart from the null of a permanent one.
            return action.permanent ? nullptr
                                    : std::make_unique<testsupport::ProbeAction>(Target(), target,
                                                                                 "modifiers", -1);
        });
    const auto entry = [](const char* name, const std::string& value)
    {
        return std::string("{ name = \"") + name +
               R"(", application_type = "apply_to_entity", usage_type = "multiplication", value = )" +
               value + " }";
    };
    // Three entries cover the three outcomes: "scale" resolves once it is set, "absent" does not
    // resolve and is left out at run time, and the unknown modifier name is refused at load.
    const auto apply = [&](const char* permanent)
    {
        return R"(<actions\functional\actions\misc\apply_modifiers> { target = )" + Key("it") +
               ", permanent = " + permanent + ", modifiers = { " +
               entry("modifiers\\entity_modifiers\\sight_radius_modifier", Key("scale")) + ", " +
               entry("modifiers\\entity_modifiers\\sight_radius_modifier", Key("absent")) + ", " +
               entry("modifiers\\nothing", Number("2")) + " } }";
    };
    const ContentCapture capture;
    // Both descriptions are read before "scale" is in the environment. The 1.5 seen by the runner
    // therefore shows that values are looked up at execution.
    ActionInfo* lasting = Read(apply("false"));
    ActionInfo* permanent = Read(apply("true"));
    ASSERT_NE(lasting, nullptr);
    ASSERT_NE(permanent, nullptr);
    // One report for each of the two descriptions read, since both contain the unknown name.
    EXPECT_EQ(capture.Count("Modifier 'modifiers\\nothing' is missing!"), 2u);
    (*context.GetEnvironment())[Dictionary::Instance().GetKey("scale")] = MakeValue(1.5f);
    EXPECT_NE(lasting->Execute(ConstOwnerPointer(own), Of(*foes), context), nullptr);
    EXPECT_EQ(permanent->Execute(ConstOwnerPointer(own), Of(*foes), context), nullptr);
    // Outside an environment no value resolves, and the state is still made.
    EXPECT_NE(lasting->Execute(ConstOwnerPointer(own), Of(*foes), DefaultActionExecuteContext()),
              nullptr);
    // The runner is called in all three cases, even in the last one, where it receives no
    // modifiers.
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].values, std::vector<float>{1.5f});
    EXPECT_FALSE(runs[0].permanent);
    EXPECT_EQ(runs[0].target, Of(*foes));
    EXPECT_TRUE(runs[1].permanent);
    EXPECT_TRUE(runs[2].values.empty());
    ::ApplyModifiersAction::SetRunner(nullptr);
    ModifierManager::Destroy();
}

TEST_F(FunctionalActionTest, TeleportsAndTheirMessages)
{
    const ContentCapture capture;
    auto* back = dynamic_cast<TeleportAction*>(
        Read(R"(<actions\ability\teleport_action> { teleport_action_type = "sideways" })"));
    // An unknown type does not reject the description: it is reported and the mode falls back to
    // the one checked next.
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->mode, TeleportAction::TM_TargetToOriginalTarget);
    EXPECT_EQ(capture.Count("Invalid teleport action type sideways"), 1u);
    Entity* lone = sim.Spawn(unit, simtest::kPlayerA, 2.0f, 2.0f);
    Target there;
    there.SetPosition({12.0f, 0.0f, -3.0f});
    EXPECT_TRUE(TeleportTarget(Of(*lone), there));
    EXPECT_EQ(lone->GetPosition().x, 12.0f);
    EXPECT_EQ(lone->GetPosition().z, -3.0f);
    // An empty destination is refused, and the return value tells the caller so.
    EXPECT_FALSE(TeleportTarget(Of(*lone), Target()));
    // Mode 0 moves only squad targets back to the original target.
    ActionExecuteContext original(nullptr, there, Target());
    back->Execute(ConstOwnerPointer(own), Of(*lone), original);
    EXPECT_FALSE(CanTeleport(Target()));
    EXPECT_TRUE(CanTeleport(there));
    // A squad's teleport counts as its jump: the melee history starts again.
    Squad* jumpers =
        sim.SpawnSquad(sim.SquadBlueprint("sbps\\jumpers", {"squad_combat_behaviour_ext"}), unit,
                       simtest::kPlayerA, 2, -6.0f, 0.0f);
    const SquadCombatBehaviourExt* behaviour = GetSquadCombatBehaviourExt(jumpers);
    ASSERT_NE(behaviour, nullptr);
    // The value before any jump is -1, which cannot be confused with a jump made at tick 0.
    EXPECT_EQ(behaviour->GetLastJumpTime(), -1);
    TeleportTarget(Of(*jumpers), there);  // members without dynamics stay where they are
    // The world is not stepped in this test, so the current tick is still the one at which the
    // teleport happened.
    EXPECT_EQ(behaviour->GetLastJumpTime(), static_cast<int32_t>(sim.world.GetTick()));
}
}  // namespace

namespace
{
// Damage cannot bring a unit below its cap while the invulnerability lasts; a target without a
// health extension is refused.
TEST_F(FunctionalActionTest, InvulnerabilityHoldsTheHealthCap)
{
    // The cap is a fraction of the full health: 0.5 of 100 points is 50. The world is not stepped
    // before the damage, so the duration has not run out.
    Run(R"(<actions\ability\invulnerable_action> { duration = 1, minimum_health_cap = 0.5 })",
        Of(*foes));
    Run(R"(<actions\functional\actions\strength\damage> { target = )" + Key("it") +
            ", amount = " + Number("90") + R"(, application_type = "apply_damage" })",
        Of(*foes));
    // Without the cap, 90 points of damage would leave 10.
    EXPECT_EQ(Health(*foes, 0).GetHealth(), 50.0f);
    EXPECT_EQ(Health(*foes, 1).GetHealth(), 50.0f);
    Run(R"(<actions\functional\actions\strength\damage> { target = )" + Key("it") +
            ", amount = " + Number("20") + R"(, application_type = "apply_damage" })",
        Of(*own));
    // The caster's own squad was not the target of the invulnerability and takes the full damage,
    // 100 - 20 = 80, so the effect is confined to the squad it was applied to.
    EXPECT_EQ(Health(*own, 0).GetHealth(), 80.0f);
    const PropertyBagGroup* marker = sim.blueprints.Make("ebps\\stone", {});
    Entity* stone = sim.Spawn(marker, simtest::kPlayerA, 9.0f, 0.0f);
    ActionInfo* info = Read(R"(<actions\ability\invulnerable_action> { duration = 1 })");
    ASSERT_NE(info, nullptr);
    // The refusal shows in the target check alone, without executing the action.
    EXPECT_FALSE(info->CheckTarget(ConstOwnerPointer(own), Of(*stone)));
    EXPECT_TRUE(info->CheckTarget(ConstOwnerPointer(own), Of(*foes)));
}
}  // namespace
