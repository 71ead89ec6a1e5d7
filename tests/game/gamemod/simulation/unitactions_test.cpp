// The order, stance and filter actions in a small match: an evacuation pushes the units near
// the executer away and leaves the far ones, a taunt keeps an enemy squad fighting the
// executer until it stops, the hold switch reaches a switched-off hold, and a filter upgrade
// runs its list on every squad of its blueprint, including squads spawned later, until it is
// removed.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/attrtext.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/evacuatefromaction.h"
#include "game/gamemod/simulation/actions/filteraction.h"
#include "game/gamemod/simulation/actions/filteractionstate.h"
#include "game/gamemod/simulation/actions/holdaction.h"
#include "game/gamemod/simulation/actions/registereffectactions.h"
#include "game/gamemod/simulation/actions/replacesquadaction.h"
#include "game/gamemod/simulation/actions/tauntactioninfo.h"
#include "game/gamemod/simulation/combatblueprints.h"
#include "game/gamemod/simulation/controllers/spawnhelpers.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/player/playerunitarrivals.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/states/squadstatecombat.h"
#include "game/gamemod/simulation/states/stateevacuate.h"
#include "game/gamemod/simulation/states/stateids.h"
#include "simworld.h"
#include "support/contentcapture.h"
#include "support/probeactions.h"

namespace
{
using simtest::kEnemy;
using simtest::kPlayerA;

// Reads one action description of the text form through the table.
class ActionReader
{
public:
    // Registration has to come before the first `Read`, which looks up the action names of its
    // text in the registry. `Probes()` is a log shared by the whole process, so it is emptied
    // here; otherwise the update and stop counts of the filter tests would include entries from
    // earlier tests.
    ActionReader()
    {
        GameActions::RegisterEffectActionCreators();
        testsupport::RegisterProbeActions();
        testsupport::Probes() = {};
    }
    // Wraps the text in a one-table document, loads that table into a new list and returns the
    // first action, or nullptr if the list came out empty. The list stays in `lists`, so a
    // returned pointer remains usable after later reads and for as long as the reader lives.
    ActionInfo* Read(const std::string& text)
    {
        AttributeTree tree;
        AttrReadError error;
        // EXPECT and not ASSERT, because an ASSERT macro needs a function that returns void. After
        // a parse error the load still runs, and the failure shows up beside whatever the test
        // goes on to report.
        EXPECT_TRUE(AttrText::Parse("attrib 1\nlist = {" + text + "}\n", tree, error))
            << error.message;
        AttributesInterface attributes(tree, "abilities\\unit_actions");
        attributes.EnterTable("list");
        lists.push_back(std::make_unique<ActionList>());
        LoadActionList(*lists.back(), attributes, ActionInfoRegistry::Global(), true);
        return lists.back()->empty() ? nullptr : lists.back()->front();
    }
    // Each list sits behind its own pointer, so growing the vector in a later `Read` does not move
    // a list that was handed out before.
    std::vector<std::unique_ptr<ActionList>> lists;
};

// Holds a world, a reader and two plain blueprints. Each test spawns its own units, reads an
// action from text and calls `CheckTarget` and `Execute` by hand, so nothing happens between two
// checks unless the test calls `Step` or `Update`.
class UnitActions : public ::testing::Test
{
protected:
    // The walker gets its speed and turn rate before any test spawns one. The evacuation test
    // relies on them, since its units have to cover real ground within 30 ticks.
    UnitActions()
    {
        sim.world.GetCollisionSystem().SetPlayArea(128.0f, 128.0f);
        walker = sim.blueprints.Make("ebps\\walker", {"moving_ext"});
        sim.blueprints.SetValue(walker, "moving_ext", "speed_max", 5.0f);
        sim.blueprints.SetValue(walker, "moving_ext", "rotation_rate", 3.0f);
        line = sim.SquadBlueprint("sbps\\line");
    }
    void Step(int ticks)
    {
        for (int i = 0; i < ticks; ++i)
        {
            sim.world.Simulate();
        }
    }
    static Target SquadTarget(const Squad& squad)
    {
        Target target;
        target.SetSquad(squad);
        return target;
    }

    // Declared before `reader`, so the world is built first and destroyed last: the action lists
    // are gone before the blueprints and world they were used with. The constructor body needs the
    // world as well.
    simtest::SimWorld sim;
    ActionReader reader;
    const PropertyBagGroup* walker = nullptr;
    const PropertyBagGroup* line = nullptr;
};

// Traces the target point by hand. For the unit at (1, 0) the direction is +x and the distance 3 +
// 0.5 = 3.5, giving (3.5, 0), which falls in the cell centred on (3.5, 0.5). At (0, -2) the same
// distance gives (0, -3.5) and the centre (0.5, -3.5). A unit on the centre has no direction of
// its own, so +z is the fixed fallback.
TEST(EvacuateFromAction, ThePointLiesJustBeyondTheRadiusStraightAwayOnTheGrid)
{
    struct Case
    {
        const char* name;
        Math::Vector2f at;
        bool inside;
        float x, z;
    };
    // Radius 3 from the origin; the unit's half extents 0.3 and 0.4 add 0.5; cell centres.
    const Case cases[] = {
        {"along +x", {1.0f, 0.0f}, true, 3.5f, 0.5f},
        {"along -z", {0.0f, -2.0f}, true, 0.5f, -3.5f},
        {"on the centre: towards +z", {0.0f, 0.0f}, true, 0.5f, 3.5f},
        {"beyond the radius", {3.5f, 0.0f}, false, 0.0f, 0.0f},
    };
    corvanetest::TestWorld world;
    world.GetCollisionSystem().SetPlayArea(64.0f, 64.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Math::Vector3f point;
        ASSERT_EQ(EvacuateFromAction::EvacuationPoint({0.0f, 0.0f}, c.at, 3.0f, 0.3f, 0.4f, point),
                  c.inside);
        // The last row has no point to compare: a unit 3.5 away is beyond the radius of 3 and gets
        // false, so its zeros are mere fillers.
        if (c.inside)
        {
            EXPECT_FLOAT_EQ(point.x, c.x);
            EXPECT_FLOAT_EQ(point.z, c.z);
        }
    }
}

// The near members stand at x = 1 and x = 2, inside the radius of 4 around the caster, and the far
// one at x = 12. State is checked straight after `Execute`, positions only after the ticks.
TEST_F(UnitActions, AnEvacuationPushesTheNearUnitsAwayAndLeavesTheFarOnes)
{
    Entity* caster = sim.Spawn(walker, kPlayerA, 0.0f, 0.0f);
    Squad* near = sim.SpawnSquad(line, walker, kEnemy, 2, 1.0f, 0.0f, 1.0f);
    Squad* far = sim.SpawnSquad(line, walker, kEnemy, 1, 12.0f, 0.0f);
    // With both radii at 4 there is no span between them, so the outcome can be checked against a
    // single number.
    ActionInfo* evacuate =
        reader.Read(R"(<actions\ability\evacuate_from> { min_radius = 4, max_radius = 4 })");
    ASSERT_NE(evacuate, nullptr);
    const ConstOwnerPointer owner(caster);
    // The action works on a squad given as its target. The owner alone is refused, and so is a
    // bare position, even one like (1, 0, 0) that lies well inside the radius.
    EXPECT_FALSE(evacuate->CheckOwner(owner));
    ASSERT_TRUE(evacuate->CheckTarget(owner, SquadTarget(*near)));
    Target position;
    position.SetPosition({1.0f, 0.0f, 0.0f});
    EXPECT_FALSE(evacuate->CheckTarget(owner, position));
    evacuate->Execute(owner, SquadTarget(*near), DefaultActionExecuteContext());
    // `Execute` is called on the far squad too, without asking `CheckTarget` first. The distance
    // is therefore judged per unit while executing, and a unit out of reach is passed over without
    // an error.
    evacuate->Execute(owner, SquadTarget(*far), DefaultActionExecuteContext());
    // No tick has run yet: the members enter the evacuate state inside `Execute` itself.
    for (const Entity* member : GetSquadMembers(near, false))
    {
        EXPECT_TRUE(IsEntityInState(member, ESID_Evacuate)) << member->GetID();
    }
    EXPECT_FALSE(IsEntityInState(GetSquadMembers(far, false)[0], ESID_Evacuate));
    // Time to walk from x = 1 and x = 2 past x = 4. The check is a lower bound because the precise
    // goal also depends on the unit's extents and the grid.
    Step(30);
    for (const Entity* member : GetSquadMembers(near, false))
    {
        EXPECT_GT(member->GetPosition().x, 4.0f) << "pushed beyond the radius";
    }
    EXPECT_FLOAT_EQ(GetSquadMembers(far, false)[0]->GetPosition().x, 12.0f);
}

// Bad radii are repaired at load and not refused: a minimum of 5 with a maximum of 2 yields one
// report and a maximum of 5. An empty table yields 0 and 1.
TEST_F(UnitActions, EvacuationRadiiAreCheckedAtLoad)
{
    // Must exist before the first `Read`, since the report is made while the action loads. Its
    // counts add up over the whole test.
    testsupport::ContentCapture content;
    auto* swapped = static_cast<EvacuateFromAction*>(
        reader.Read(R"(<actions\ability\evacuate_from> { min_radius = 5, max_radius = 2 })"));
    ASSERT_NE(swapped, nullptr);
    EXPECT_EQ(content.Count(EvacuateFromAction::kInvalidRadii), 1u);
    EXPECT_FLOAT_EQ(swapped->maxRadius, 5.0f) << "the maximum becomes the minimum";
    auto* defaults =
        static_cast<EvacuateFromAction*>(reader.Read(R"(<actions\ability\evacuate_from> {})"));
    EXPECT_FLOAT_EQ(defaults->minRadius, 0.0f);
    EXPECT_FLOAT_EQ(defaults->maxRadius, 1.0f);
    ActionInfo* none =
        reader.Read(R"(<actions\ability\evacuate_from> { min_radius = 0, max_radius = 0 })");
    Entity* caster = sim.Spawn(walker, kPlayerA, 0.0f, 0.0f);
    Squad* near = sim.SpawnSquad(line, walker, kEnemy, 1, 0.0f, 0.0f);
    // Two zero radii load without a report but leave nothing to evacuate from: the target is
    // refused even though the squad stands on the caster's own spot.
    EXPECT_FALSE(none->CheckTarget(ConstOwnerPointer(caster), SquadTarget(*near)))
        << "both radii 0";
    // Still the one report from the swapped radii, so neither the defaults nor the zero radii
    // added another.
    EXPECT_EQ(content.Count(EvacuateFromAction::kInvalidRadii), 1u);
}

// Each action accepts a target only if it would change something. The bunker starts with its hold
// on, so the sequence is: on refused, off accepted and run, off refused, on accepted and run.
TEST_F(UnitActions, TheHoldSwitchReachesASwitchedOffHold)
{
    const PropertyBagGroup* bunker = sim.blueprints.Make("ebps\\bunker", {"hold_ext"});
    Entity* entity = sim.Spawn(bunker, kPlayerA, 5.0f, 5.0f);
    Target target;
    target.SetEntity(*entity);
    // An empty table leaves `switch_on` false, so this one switches the hold off.
    auto* off = static_cast<HoldAction*>(reader.Read(R"(<actions\upgrade\hold_action> {})"));
    auto* on = static_cast<HoldAction*>(
        reader.Read(R"(<actions\upgrade\hold_action> { switch_on = true })"));
    ASSERT_NE(off, nullptr);
    ASSERT_NE(on, nullptr);
    EntityController& controller = *entity->GetController();
    EXPECT_FALSE(on->CheckTarget({}, target)) << "already on";
    ASSERT_TRUE(off->CheckTarget({}, target));
    off->Execute({}, target, DefaultActionExecuteContext());
    // While switched off, the hold is hidden from `QI`. A null result here therefore does not mean
    // that the entity has no hold, and `on->CheckTarget` below has to find it some other way, or
    // it could never be switched back on.
    EXPECT_EQ(controller.QI(EXTID_Hold), nullptr);
    EXPECT_FALSE(off->CheckTarget({}, target)) << "already off";
    ASSERT_TRUE(on->CheckTarget({}, target));
    on->Execute({}, target, DefaultActionExecuteContext());
    EXPECT_NE(controller.QI(EXTID_Hold), nullptr) << "switched on again";
    // The counterpart to the switched-off bunker: a walker's `QI` would find no hold either, yet
    // here both actions have to refuse.
    Target plain;
    plain.SetEntity(*sim.Spawn(walker, kPlayerA, 0.0f, 0.0f));
    EXPECT_FALSE(on->CheckTarget({}, plain)) << "no hold at all";
    EXPECT_FALSE(off->CheckTarget({}, plain));
}

// The taunt has two parts, tested in turn: `Execute` limits which targets the enemy squad may
// take, and `Update` gives it the order to fight the executer. `Stop` lifts the limit again.
TEST_F(UnitActions, ATauntKeepsTheEnemySquadOnTheExecuterUntilItStops)
{
    simtest::TestWeaponBlueprints weapons;
    const PropertyBagGroup* musket = weapons.Make("weapons\\musket", 1.0f, 8, 40.0f);
    const PropertyBagGroup* soldier = simtest::MakeCombatUnit(
        sim.blueprints, "ebps\\soldier", 500.0f, {{simtest::TestWeaponBlueprints::Entry(musket)}},
        nullptr, {"moving_ext"});
    sim.blueprints.SetValue(soldier, "moving_ext", "speed_max", 2.0f);
    const PropertyBagGroup* fighters =
        sim.SquadBlueprint("sbps\\fighters", {"squad_combat_behaviour_ext"});
    Squad* taunter = sim.SpawnSquad(fighters, soldier, kPlayerA, 2, 0.0f, 0.0f);
    Squad* other = sim.SpawnSquad(fighters, soldier, kPlayerA, 1, 0.0f, 10.0f);
    Squad* enemy = sim.SpawnSquad(fighters, soldier, kEnemy, 2, 15.0f, 0.0f);
    Step(1);  // the squads take up their first states
    ActionInfo* taunt = reader.Read(R"(<actions\ability\taunt_action> {})");
    ASSERT_NE(taunt, nullptr);
    const ConstOwnerPointer owner(taunter);
    ASSERT_TRUE(taunt->CheckTarget(owner, SquadTarget(*enemy)));
    // The returned action is the running taunt. The test owns it and drives `Update` and `Stop`
    // itself, so the world does not advance in between.
    std::unique_ptr<Action> state =
        taunt->Execute(owner, SquadTarget(*enemy), DefaultActionExecuteContext());
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(std::string(state->GetName()), "TauntAction");
    const SquadCombatBehaviourExt* behaviour = GetSquadCombatBehaviourExt(enemy);
    ASSERT_NE(behaviour, nullptr);
    // The limit is in force as soon as `Execute` returns, before the first `Update`: another squad
    // of the same player is excluded, the taunter is not.
    EXPECT_TRUE(behaviour->IsExcludedByExclusiveTarget(SquadTarget(*other)));
    EXPECT_FALSE(behaviour->IsExcludedByExclusiveTarget(SquadTarget(*taunter)));

    // True means the taunt goes on. This first update also puts the enemy into combat with the
    // taunter.
    ASSERT_TRUE(state->Update());
    const BaseState* current = enemy->GetController()->GetStateProcessor().GetCurrentState();
    ASSERT_NE(current, nullptr);
    // Has to be an ASSERT: the cast below is unchecked and valid only for a combat state.
    ASSERT_EQ(current->GetStateID(), SSID_Combat);
    EXPECT_EQ(static_cast<const SquadStateCombat*>(current)->GetTarget(), SquadTarget(*taunter));
    // Already fighting the executer: no new order, the same fight goes on.
    ASSERT_TRUE(state->Update());
    EXPECT_EQ(enemy->GetController()->GetStateProcessor().GetCurrentState(), current);

    state->Stop();
    // The squad the enemy was barred from is a permitted target again, so the exclusion does not
    // outlive the taunt.
    EXPECT_FALSE(behaviour->IsExcludedByExclusiveTarget(SquadTarget(*other)));
}

// Adds two squad blueprints that field the same walkers, so a filter can tell their squads apart
// only by the squad blueprint, not by the units in them.
class FilterActions : public UnitActions
{
protected:
    FilterActions()
    {
        rifles = sim.SquadBlueprint("sbps\\rifle_line");
        scouts = sim.SquadBlueprint("sbps\\scouts");
        sim.blueprints.SetSquadLoadout(rifles, {{3, 2, walker}});
        sim.blueprints.SetSquadLoadout(scouts, {{3, 2, walker}});
    }

    // The squad filter on the rifle line (set after the load: the test's blueprints are not
    // in the blueprint database).
    FilterAction* Filter(bool future)
    {
        auto* filter = static_cast<FilterAction*>(reader.Read(
            std::string(R"(<actions\upgrade\filter_action> { apply_to_future_units = )") +
            (future ? "true" : "false") + R"(, target_info = <types\targets\all> {},
                actions = { <actions\test\probe> { tag = "bonus", lifetime = -1 } } })"));
        if (filter != nullptr)
        {
            // The text names no blueprint, so the load leaves the kind at none. Once
            // `squadBlueprint` is set, `GetFilterKind` reports the squad filter: the kind follows
            // from the fields as they are when asked.
            EXPECT_EQ(filter->GetFilterKind(), FilterAction::FK_None);
            filter->squadBlueprint = rifles;
        }
        return filter;
    }
    Squad* Spawn(const PropertyBagGroup* blueprint, uint32_t player, float x)
    {
        // Spawns through the game's own helper, not through `sim.SpawnSquad`. The filter has to
        // learn of a new squad within this call, because the tests look at the covered squads
        // right after it, with no update in between.
        return SpawnSquadAt(blueprint, player, 0, {x, 0.0f, 20.0f}, {x, 0.0f, 30.0f}, nullptr,
                            {{3, 2, walker}}, false);
    }
    // The squads the filter's running list stands on, in group order.
    static std::vector<uint32_t> Covered(const FilterActionState& state)
    {
        std::vector<uint32_t> ids;
        for (const ActionGroup& group : state.GetUpdater().GetGroups())
        {
            for (const auto& action : group.actions)
            {
                const Squad* squad = action->GetTarget().GetSquad();
                // An action without a squad is kept as 0 and not skipped, so a wrong target shows
                // up in the comparison of ids.
                ids.push_back(squad != nullptr ? squad->GetID() : 0);
            }
        }
        return ids;
    }

    const PropertyBagGroup* rifles = nullptr;
    const PropertyBagGroup* scouts = nullptr;
};

// Three squads exist before the filter runs, and one fits: the scouts fail on the blueprint, the
// enemy's rifles on the player. The target is empty because the owning player decides which squads
// are searched.
TEST_F(FilterActions, AFilterUpgradeCoversLaterSquadsAndItsRemovalUndoesEveryEffect)
{
    Squad* first = Spawn(rifles, kPlayerA, 0.0f);
    Squad* scout = Spawn(scouts, kPlayerA, 10.0f);
    Squad* foreign = Spawn(rifles, kEnemy, 20.0f);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(scout, nullptr);
    ASSERT_NE(foreign, nullptr);
    FilterAction* filter = Filter(true);
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->GetFilterKind(), FilterAction::FK_SquadBlueprint);
    const ConstOwnerPointer owner(sim.world.GetPlayerFromID(kPlayerA));
    std::unique_ptr<Action> running =
        filter->Execute(owner, Target{}, DefaultActionExecuteContext());
    ASSERT_NE(running, nullptr);
    auto& state = static_cast<FilterActionState&>(*running);
    EXPECT_TRUE(state.IsObserving());
    // The existing squad is covered by `Execute` itself, without an update.
    EXPECT_EQ(Covered(state), std::vector<uint32_t>{first->GetID()});

    Squad* later = Spawn(rifles, kPlayerA, 30.0f);
    Spawn(scouts, kPlayerA, 40.0f);
    Spawn(rifles, kEnemy, 50.0f);
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(Covered(state), (std::vector<uint32_t>{first->GetID(), later->GetID()}))
        << "the squad produced later gets the bonus, other kinds and players do not";
    state.Update();
    // One update of the filter reaches the probe on each covered squad: one for `first` and one
    // for `later`.
    EXPECT_EQ(testsupport::Probes().Times("bonus", "update").size(), 2u);

    state.Stop();
    EXPECT_EQ(testsupport::Probes().Times("bonus", "stop").size(), 2u) << "old and new undone";
    EXPECT_TRUE(Covered(state).empty());
    EXPECT_FALSE(state.IsObserving());
    // The count is shared by all observers, so 0 shows that `Stop` gave up the filter's attachment
    // and that nothing is left watching for the next test.
    EXPECT_EQ(PlayerUnitArrivals::GetAttachmentCount(), 0u);
    Spawn(rifles, kPlayerA, 60.0f);
    EXPECT_TRUE(Covered(state).empty()) << "no longer watching";
}

// The squad present at `Execute` is covered as before, but the filter never attaches as an
// observer, so the count stays at 1 after the second spawn.
TEST_F(FilterActions, WithoutFutureUnitsLaterSquadsAreLeftAlone)
{
    Spawn(rifles, kPlayerA, 0.0f);
    FilterAction* filter = Filter(false);
    std::unique_ptr<Action> running =
        filter->Execute(ConstOwnerPointer(sim.world.GetPlayerFromID(kPlayerA)), Target{},
                        DefaultActionExecuteContext());
    auto& state = static_cast<FilterActionState&>(*running);
    EXPECT_FALSE(state.IsObserving());
    Spawn(rifles, kPlayerA, 10.0f);
    EXPECT_EQ(Covered(state).size(), 1u);
}

// Unlike the other filter tests, this one needs blueprints that can be found by name, so it writes
// a small mod to disk and loads it.
TEST_F(UnitActions, BothBlueprintFiltersGivenKeepTheEntityFilterWithAWarning)
{
    testsupport::BlueprintFolder folder;
    folder.Write("attributes.attr", "type_construction_menu = { \"core\" }\n");
    ASSERT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
    folder.Write("EBPs/rifleman.attr", "entity_blueprint_ext = {}\n");
    folder.Write("SBPs/rifle_line.attr",
                 "squad_loadout_ext = { unit_list = { { type = \"ebps\\rifleman\", max = 1, "
                 "num = 1 } } }\nsquad_formation_ext = {}\nsquad_ui_ext = {}\n");
    ASSERT_TRUE(folder.Load());
    // Started after the folder has loaded, so only messages from reading the actions are counted.
    testsupport::ContentCapture content;
    // A raw string keeps `\r` in `sbps\rifle_line` as a backslash and a letter. The expected
    // messages are ordinary literals and need the backslash doubled.
    auto* filter = static_cast<FilterAction*>(reader.Read(
        R"(<actions\upgrade\filter_action> { entity_type = "ebps\rifleman",
            squad_type = "sbps\rifle_line", unit_class_type = "", actions = {} })"));
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->GetFilterKind(), FilterAction::FK_EntityBlueprint);
    // The squad filter is dropped, not just outranked: its pointer stays null although the
    // blueprint exists.
    EXPECT_EQ(filter->squadBlueprint, nullptr);
    EXPECT_EQ(content.Count("A entity filter was already specified the entity filter will be "
                            "used - the squad filter sbps\\rifle_line will be ignored"),
              1u);
    reader.Read(R"(<actions\upgrade\filter_action> { squad_type = "sbps\nowhere" })");
    EXPECT_EQ(content.Count("Could not find the entity blueprint for sbps\\nowhere"), 1u);
    // The mod's `attributes.attr` declares no unit classes, so this name has nothing to match.
    reader.Read(R"(<actions\upgrade\filter_action> { unit_class_type = "dragon" })");
    EXPECT_EQ(content.Count("Warning: FilterAction - The unit type dragon, is invalid."), 1u);
    FamilyManager::Destroy();
}
}  // namespace

namespace
{
// The arithmetic per rule: proportional gives 40 / 100 * 200 = 80, and with an old maximum of 0
// there is no ratio, so the new maximum of 50 is used. Direct increase gives 40 + (150 - 100) =
// 90. With a lower maximum the difference of -70 is not applied and 40 stays, even above the new
// maximum of 30.
TEST(ReplaceSquadAction, HealthIsCarriedOverByEachRule)
{
    struct Case
    {
        const char* name;
        int32_t rule;
        float current, oldMaximum, newMaximum, expected;
    };
    const Case cases[] = {
        {"kept", ReplaceSquadAction::HR_Keep, 40.0f, 100.0f, 200.0f, 40.0f},
        {"proportional", ReplaceSquadAction::HR_Proportional, 40.0f, 100.0f, 200.0f, 80.0f},
        {"proportional from 0", ReplaceSquadAction::HR_Proportional, 1e-6f, 0.0f, 50.0f, 50.0f},
        {"direct increase", ReplaceSquadAction::HR_DirectIncrease, 40.0f, 100.0f, 150.0f, 90.0f},
        {"direct, lower maximum", ReplaceSquadAction::HR_DirectIncrease, 40.0f, 100.0f, 30.0f,
         40.0f},
        {"set to maximum", ReplaceSquadAction::HR_SetToMaximum, 40.0f, 100.0f, 150.0f, 150.0f},
    };
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(
            ReplaceSquadAction::CarryHealth(c.rule, c.current, c.oldMaximum, c.newMaximum),
            c.expected)
            << c.name;
    }
}

// The new blueprint has a single entry with a count of 1, yet three veterans are expected: one
// replacement per old member, whatever the loadout's numbers say. Health goes by proportion, so 25
// of 100 becomes 50 of 200.
TEST_F(UnitActions, AThreeManSquadBecomesASquadOfTheOneEntryBlueprint)
{
    const PropertyBagGroup* recruit = sim.blueprints.Make("ebps\\recruit", {"health_ext"});
    sim.blueprints.SetValue(recruit, "health_ext", "hitpoints", 100.0f);
    const PropertyBagGroup* veteran = sim.blueprints.Make("ebps\\veteran", {"health_ext"});
    sim.blueprints.SetValue(veteran, "health_ext", "hitpoints", 200.0f);
    const PropertyBagGroup* recruits = sim.SquadBlueprint("sbps\\recruits");
    sim.blueprints.SetSquadLoadout(recruits, {{3, 3, recruit}});
    const PropertyBagGroup* veterans = sim.SquadBlueprint("sbps\\veterans");
    sim.blueprints.SetSquadLoadout(veterans, {{1, 1, veteran}});
    Squad* squad = sim.SpawnSquad(recruits, recruit, kPlayerA, 3, 2.0f, 3.0f, 2.0f);
    for (Entity* member : GetSquadMembers(squad, false))
    {
        dynamic_cast<HealthExt*>(member->GetController()->QI(EXTID_Health))->SetHealth(25.0f);
    }
    // The second member lies unconscious: its replacement is struck down too.
    HealthExt* downed = dynamic_cast<HealthExt*>(
        GetSquadMembers(squad, false)[1]->GetController()->QI(EXTID_Health));
    // Enabled before the kill, so that the blow leaves the member unconscious; the ASSERT below
    // makes sure the rest of the test starts from that state.
    downed->SetUnconsciousEnabled(true);
    downed->Kill(0, nullptr, nullptr, true, false);
    ASSERT_TRUE(downed->IsUnconscious());
    testsupport::ContentCapture content;
    auto* replace = static_cast<ReplaceSquadAction*>(reader.Read(
        R"(<actions\upgrade\replace_squad_action> { health_change_type = "Proportional" })"));
    ASSERT_NE(replace, nullptr);
    // The text names no squad to create, which is reported once at load. The action still loads,
    // and `CheckTarget` refuses until the field is set by hand.
    EXPECT_EQ(content.Count("which does not exist in the game."), 1u);
    EXPECT_FALSE(replace->CheckTarget({}, SquadTarget(*squad))) << "no squad to create";
    replace->squadToCreate = veterans;
    ASSERT_TRUE(replace->CheckTarget({}, SquadTarget(*squad)));
    std::unique_ptr<Action> state =
        replace->Execute({}, SquadTarget(*squad), DefaultActionExecuteContext());
    ASSERT_NE(state, nullptr);
    EXPECT_FALSE(state->Update()) << "one update";
    EXPECT_TRUE(GetSquadMembers(squad, false).empty()) << "every member replaced";
    Squad* made = nullptr;
    // The action does not hand back the squad it made, so it is looked up by its blueprint.
    for (Squad* candidate : sim.world.GetSquadsInIdOrder())
    {
        made = candidate->GetBlueprint() == veterans ? candidate : made;
    }
    ASSERT_NE(made, nullptr);
    const std::vector<Entity*> members = GetSquadMembers(made, true);
    ASSERT_EQ(members.size(), 3u);
    for (size_t i = 0; i < members.size(); ++i)
    {
        EXPECT_EQ(members[i]->GetBlueprint(), veteran);
        // The recruits were spawned from x = 2 at a spacing of 2, so the veterans must stand at 2,
        // 4 and 6: each takes the place of the member with the same index.
        EXPECT_FLOAT_EQ(members[i]->GetPosition().x, 2.0f + 2.0f * static_cast<float>(i));
        const HealthExt& health =
            *dynamic_cast<HealthExt*>(members[i]->GetController()->QI(EXTID_Health));
        // Member 1 replaces the unconscious recruit: it has 0 health and one recorded death, while
        // the others have 50 and none.
        EXPECT_FLOAT_EQ(health.GetHealth(), i == 1 ? 0.0f : 50.0f) << i;
        EXPECT_EQ(health.GetDeathKinds().size(), i == 1 ? 1u : 0u) << i;
    }
}
}  // namespace
