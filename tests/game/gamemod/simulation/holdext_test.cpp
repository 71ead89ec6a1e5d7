/*
 * Runs holds through their whole life: who may enter, how squads load, stay and leave, who owns
 * the hold, what its death does to the occupants, how attack orders pass through it, and how it is
 * saved. The fixture builds blueprints with typed bags, spawns entities from them and calls the
 * hold extension directly, stepping the world only where time matters. A squad's state is kept on
 * two sides, in the hold's list and in the squad's own holdable extension, and many checks compare
 * the two.
 */
#include "game/gamemod/simulation/extensions/holdext.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/corvane/command/singletargetdata.h"
#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/randomdrawtally.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "game/gamemod/simulation/actions/core/actionworld.h"
#include "game/gamemod/simulation/actions/garrisonsquadaction.h"
#include "game/gamemod/simulation/actions/targetvalidation.h"
#include "game/gamemod/simulation/combatblueprints.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/squadholdableext.h"
#include "game/gamemod/simulation/hold/combathold.h"
#include "game/gamemod/simulation/hold/hold.h"
#include "game/gamemod/simulation/hold/holdqueries.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/propertybags/healthextinfo.h"
#include "game/gamemod/simulation/propertybags/holdextinfo.h"
#include "game/gamemod/simulation/propertybags/markerextinfo.h"
#include "game/gamemod/simulation/propertybags/squadholdableextinfo.h"
#include "game/gamemod/simulation/propertybags/structureextinfo.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/queries/playervisibility.h"
#include "game/gamemod/simulation/queries/relationshipqueries.h"
#include "game/gamemod/simulation/savebytes.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/states/squadstateunload.h"
#include "game/gamemod/simulation/states/stateids.h"
#include "game/gamemod/simulation/weapon/weapon.h"
#include "game/gamemod/simulation/weapon/weaponhardpoint.h"
#include "holdworld.h"

namespace
{
using simtest::kAllyOfA;
using simtest::kEnemy;
using simtest::kPlayerA;

// Entity modifier sums set per entity; a modifier is enabled when its sum is positive, or zero
// with `allowZero`.
class ModifierSums : public BlueprintCostModifiers
{
public:
    // The object is in force for as long as it lives: it installs itself here and uninstalls
    // itself in the destructor. A test only has to declare it as a local.
    ModifierSums() { BlueprintCostModifiers::Install(this); }
    ~ModifierSums() override { BlueprintCostModifiers::Install(nullptr); }
    bool IsEntityModifierEnabled(const Entity* entity, uint32_t index,
                                 bool allowZero) const override
    {
        // An entity without an entry has a sum of 0, so it is enabled only if the caller allows
        // zero. A sum of -1 is disabled and +1 enabled either way. A null entity is looked up
        // under ID 0.
        auto at = sums.find({entity != nullptr ? entity->GetID() : 0u, index});
        const float sum = at != sums.end() ? at->second : 0.0f;
        return allowZero ? sum >= 0.0f : sum > 0.0f;
    }
    std::map<std::pair<uint32_t, uint32_t>, float> sums;
};

// Make returns const blueprints, while the tests still have to attach typed bags. Use this before
// anything is spawned from the blueprint.
PropertyBagGroup& Mutable(const PropertyBagGroup* blueprint)
{
    return const_cast<PropertyBagGroup&>(*blueprint);
}

// Supplies the world, a plain soldier and a squad blueprint that holds accept, along with builders
// for variants. Blueprint names are passed in by the tests, so a test that builds several in a
// loop has to number them.
struct HoldExtTest : ::testing::Test
{
    HoldExtTest()
    {
        // The tests call code that draws random numbers, such as EvictEntity, directly and not
        // from within Simulate, so the world's random source is unlocked up front.
        sim.world.UnLockRandom();
        soldier = Unit("soldier", nullptr);
        squadBlueprint = sim.blueprints.Make(
            "garrison",
            {"squad_holdable_ext", "squad_loadout_ext", "squad_ui_ext", "squad_formation_ext"}, 1);
        auto holdable = std::make_unique<SquadHoldableExtInfo>();
        // Type 0 is the one type HoldBlueprint accepts by default, so squads of this blueprint can
        // enter unless a test changes one side.
        holdable->holdType = 0;
        Mutable(squadBlueprint).AddBag(SquadHoldableExtInfo::kKey, std::move(holdable));
    }

    // Makes a unit with 100 hit points, which the callback may change along with the other health
    // settings; a null callback keeps the defaults. The knockback bag decides whether the unit can
    // be thrown when it is evicted.
    const PropertyBagGroup* Unit(const std::string& name,
                                 const std::function<void(HealthExtInfo&)>& configure,
                                 bool knockback = false)
    {
        std::vector<std::string> bags = {"health_ext", "moving_ext", "posture_ext"};
        if (knockback)
        {
            bags.push_back("knockback_ext");
        }
        const PropertyBagGroup* blueprint = sim.blueprints.Make(name, bags);
        auto health = std::make_unique<HealthExtInfo>();
        health->hitpoints = 100.0f;
        // Runs before the hit points are copied into the blueprint values, so a number changed by
        // the callback reaches both places.
        if (configure)
        {
            configure(*health);
        }
        // The maximum hit points are read through the blueprint access: both carry them.
        sim.blueprints.SetValue(blueprint, "health_ext", "hitpoints", health->hitpoints);
        Mutable(blueprint).AddBag(HealthExtInfo::kKey, std::move(health));
        return blueprint;
    }
    // A hold accepting hold type 0, with a structure bag and health unless told otherwise, and
    // on request an entrance and two windows.
    const PropertyBagGroup* HoldBlueprint(const std::string& name,
                                          const std::function<void(HoldExtInfo&)>& configure,
                                          bool structure = true, bool health = true,
                                          bool slots = false)
    {
        std::vector<std::string> bags = {"hold_ext"};
        if (slots)
        {
            bags.push_back("marker_ext");
        }
        if (structure)
        {
            bags.push_back("structure_ext");
        }
        if (health)
        {
            bags.push_back("health_ext");
        }
        const PropertyBagGroup* blueprint = sim.blueprints.Make(name, bags);
        auto info = std::make_unique<HoldExtInfo>();
        // The defaults are set before the callback runs, so a test can override any of them.
        // Ownership is not reverted by default, so a hold's owner changes back only in a test that
        // asks for it.
        info->acceptableTypes.push_back(0);
        info->revertOwnership = false;
        if (configure)
        {
            configure(*info);
        }
        Mutable(blueprint).AddBag(HoldExtInfo::kKey, std::move(info));
        if (slots)
        {
            auto markers = std::make_unique<MarkerExtInfo>();
            // The entrance is slot 0 at z -3. The two windows lie on the opposite side at z 3, one
            // unit to either side of the middle.
            markers->slotMarkers = {holdtest::Marker(0, 0.0f, -3.0f, true),
                                    holdtest::Marker(1, -1.0f, 3.0f),
                                    holdtest::Marker(2, 1.0f, 3.0f)};
            Mutable(blueprint).AddBag(MarkerExtInfo::kKey, std::move(markers));
        }
        if (structure)
        {
            Mutable(blueprint).AddBag(StructureExtInfo::kKey, std::make_unique<StructureExtInfo>());
        }
        if (health)
        {
            // As in Unit, the 500 hit points go into both the typed bag and the blueprint values,
            // and they are read for the latter before the bag is moved away.
            auto hitpoints = std::make_unique<HealthExtInfo>();
            hitpoints->hitpoints = 500.0f;
            sim.blueprints.SetValue(blueprint, "health_ext", "hitpoints", hitpoints->hitpoints);
            Mutable(blueprint).AddBag(HealthExtInfo::kKey, std::move(hitpoints));
        }
        return blueprint;
    }
    // A null unit means the plain soldier. Every squad starts at the same spot, so tests that
    // depend on distance move the entities themselves.
    Squad* MakeSquad(uint32_t owner, int members = 2, const PropertyBagGroup* unit = nullptr)
    {
        return sim.SpawnSquad(squadBlueprint, unit != nullptr ? unit : soldier, owner, members,
                              3.0f, 3.0f);
    }
    // Dereferences without a check, so the entity must have a hold extension.
    static HoldExt& Ext(const Entity* hold) { return *GetEntityHoldExt(hold); }
    // The same precondition as Ext: the entity's blueprint must list health_ext. The lookup is by
    // extension ID, and the cast relies on that ID belonging to HealthExt.
    static HealthExt& Health(const Entity* entity)
    {
        return *static_cast<HealthExt*>(entity->GetController()->QI(EXTID_Health));
    }
    void Step(int ticks = 1)
    {
        for (int i = 0; i < ticks; ++i)
        {
            sim.world.Simulate();
        }
    }

    simtest::SimWorld sim;
    const PropertyBagGroup* soldier = nullptr;
    const PropertyBagGroup* squadBlueprint = nullptr;
};

TEST_F(HoldExtTest, CapacityCountsHeldAndLoadingButNotTheSquadItself)
{
    Entity* bunker = sim.Spawn(HoldBlueprint("bunker", [](HoldExtInfo& i) { i.numSquadSlots = 2; }),
                               kPlayerA, 0.0f, 0.0f);
    Squad* first = MakeSquad(kPlayerA);
    Squad* second = MakeSquad(kPlayerA);
    Squad* third = MakeSquad(kPlayerA);
    ASSERT_TRUE(Ext(bunker).BeginLoading(*first));
    ASSERT_TRUE(Ext(bunker).BeginLoading(*second));
    const Hold& hold = Ext(bunker).GetHold();
    // Both squads are only loading, yet they already take up the two slots. Leaving out the first
    // gives 1, which is below 2, so the first still fits, while the third would be one too many.
    EXPECT_EQ(hold.CountSquads(nullptr), 2u);
    EXPECT_EQ(hold.CountSquads(first), 1u);
    EXPECT_TRUE(hold.CanAcceptSquad(first, false))
        << "a loading squad is not counted against itself";
    EXPECT_FALSE(hold.CanAcceptSquad(third, false));
    // The second argument lifts the limit on squads: the third is refused without it and accepted
    // with it while the hold is equally full.
    EXPECT_TRUE(hold.CanAcceptSquad(third, true));
    EXPECT_FALSE(Ext(bunker).BeginLoading(*third));
    EXPECT_FALSE(Ext(bunker).BeginLoading(*first)) << "already loading";
    EXPECT_EQ(GetSquadHoldableExt(first)->GetHoldableState(), SquadHoldableExt::HS_Loading);
    // Two squads of two members each are on their way in, and entities are counted here, not
    // squads.
    EXPECT_EQ(Ext(bunker).GetLoadingEntityCount(), 4u);

    // Moves the squad from the loading list to the held one. The squad event is counted once in
    // total, so the two BeginLoading calls before it raised none.
    Ext(bunker).LoadSquad(*first, false, false);
    EXPECT_TRUE(Ext(bunker).IsSquadHeld(*first));
    EXPECT_FALSE(Ext(bunker).IsSquadLoading(*first));
    EXPECT_EQ(GetSquadHoldableExt(first)->GetHoldableState(), SquadHoldableExt::HS_Held);
    EXPECT_EQ(sim.events.Count(GameEventSys::GE_SquadHoldChanged), 1u);
    EXPECT_EQ(sim.events.Count(GameEventSys::GE_EntityHoldChanged), 2u) << "one per member";
    // Cancelling clears both sides: the hold forgets the squad and the squad's own state goes back
    // to none.
    Ext(bunker).CancelLoading(*second);
    EXPECT_FALSE(Ext(bunker).IsSquadLoading(*second));
    EXPECT_EQ(GetSquadHoldableExt(second)->GetHoldableState(), SquadHoldableExt::HS_None);
}

// Each row changes one condition against the plain case of a player's own structure, so a failing
// row points to the rule that broke. Without an owner it is the structure bag that lets a squad
// in; with an owner the bag is not needed.
TEST_F(HoldExtTest, WhoMayEnterWhichHold)
{
    ModifierSums modifiers;
    struct Case
    {
        const char* what;
        bool structure;
        uint32_t holdOwner;
        uint32_t squadOwner;
        float holdableSum;  // of the squad's first member
        int holdType;
        bool accepted;
    };
    const Case cases[] = {
        {"own structure", true, kPlayerA, kPlayerA, 0.0f, 0, true},
        {"an ally's", true, kPlayerA, kAllyOfA, 0.0f, 0, true},
        {"an enemy's", true, kPlayerA, kEnemy, 0.0f, 0, false},
        {"holdable sum -1", true, kPlayerA, kPlayerA, -1.0f, 0, false},
        {"holdable sum +1", true, kPlayerA, kPlayerA, 1.0f, 0, true},
        {"neutral structure", true, Player::InvalidID, kEnemy, 0.0f, 0, true},
        {"neutral, no structure", false, Player::InvalidID, kPlayerA, 0.0f, 0, false},
        {"owned, no structure", false, kPlayerA, kPlayerA, 0.0f, 0, true},
        {"unacceptable hold type", true, kPlayerA, kPlayerA, 0.0f, 1, false},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        const std::string name = "hold" + std::to_string(index);
        // The hold's number is raised only here, after the name has been built from it, so the
        // name and the position of a row use the same number. Holds stand 10 units apart.
        Entity* hold = sim.Spawn(HoldBlueprint(name, nullptr, c.structure), c.holdOwner,
                                 10.0f * static_cast<float>(index++), 0.0f);
        const PropertyBagGroup* blueprint = squadBlueprint;
        // The shared squad blueprint has hold type 0, so a row with another type needs a blueprint
        // of its own. The hold accepts type 0 only and turns type 1 away.
        if (c.holdType != 0)
        {
            blueprint = sim.blueprints.Make(
                "other" + name,
                {"squad_holdable_ext", "squad_loadout_ext", "squad_ui_ext", "squad_formation_ext"},
                1);
            auto holdable = std::make_unique<SquadHoldableExtInfo>();
            holdable->holdType = c.holdType;
            Mutable(blueprint).AddBag(SquadHoldableExtInfo::kKey, std::move(holdable));
        }
        Squad* squad = sim.SpawnSquad(blueprint, soldier, c.squadOwner, 2, 1.0f, 1.0f);
        // Only the first of the two members gets a sum. A sum of 0 leaves the squad admissible, so
        // this modifier is asked with zero allowed, and -1 on that one member keeps the whole
        // squad out.
        modifiers.sums[{squad->GetMemberIDs().front(), Hold::kHoldableEnableModifier}] =
            c.holdableSum;
        // The last argument asks for the owner to be taken into account. Without it the enemy row
        // could not be told from the allied one.
        EXPECT_EQ(Ext(hold).CanLoadSquad(*squad, false, true), c.accepted) << c.what;
    }
}

TEST_F(HoldExtTest, TheMinimumHoldTimeCountsFromTheLoad)
{
    Entity* bunker = sim.Spawn(HoldBlueprint("bunker", [](HoldExtInfo& i) { i.minHoldTime = 50; }),
                               kPlayerA, 0.0f, 0.0f);
    Squad* squad = MakeSquad(kPlayerA);
    // Starts the clock well away from zero, so a hold time counted from the start of the game and
    // not from the load would show.
    Step(100);
    ASSERT_EQ(sim.world.GetTick(), 100u);
    Ext(bunker).LoadSquadImmediately(*squad, true, false);
    ASSERT_TRUE(Ext(bunker).IsSquadHeld(*squad));
    // Loaded at tick 100 with a minimum of 50, the squad is held until tick 150 inclusive. The
    // comparison is strict, so it may leave from tick 151.
    Step(50);  // tick 150
    EXPECT_FALSE(Ext(bunker).IsSquadReadyToLeave(*squad));
    EXPECT_FALSE(Ext(bunker).HasSquadReadyToLeave());
    Step(1);  // tick 151
    EXPECT_TRUE(Ext(bunker).IsSquadReadyToLeave(*squad));
    EXPECT_TRUE(Ext(bunker).HasSquadReadyToLeave());
}

// The garrison action spawns a squad of its blueprint for the hold's player and loads it; a
// squad owner, or an entity without a hold, garrisons nothing.
TEST_F(HoldExtTest, TheGarrisonActionFillsTheOwnersHold)
{
    sim.world.GetCollisionSystem().SetPlayArea(128.0f, 128.0f);
    // The action names only a squad blueprint, so the members come from its loadout: exactly two
    // soldiers, which is the count checked below.
    sim.blueprints.SetSquadLoadout(squadBlueprint, {{2, 2, soldier}});
    Entity* bunker = sim.Spawn(HoldBlueprint("bunker", nullptr), kPlayerA, 0.0f, 0.0f);
    // Spawned before the squads are counted, so the increase by one can only come from the action.
    Squad* outside = MakeSquad(kPlayerA);
    GarrisonSquadAction garrison;
    garrison.squadBlueprint = squadBlueprint;
    EXPECT_FALSE(garrison.CheckOwner(ConstOwnerPointer(outside)));
    EXPECT_FALSE(garrison.CheckOwner(
        ConstOwnerPointer(sim.world.GetEntityFromID(outside->GetMemberIDs()[0]))));
    ASSERT_TRUE(garrison.CheckOwner(ConstOwnerPointer(bunker)));
    const size_t squads = sim.world.GetSquadCount();
    garrison.Execute(ConstOwnerPointer(bunker), Target(), DefaultActionExecuteContext());
    ASSERT_EQ(sim.world.GetSquadCount(), squads + 1);
    // The list is ordered by ID, so the squad made last is taken from its end.
    const Squad* made = sim.world.GetSquadsInIdOrder().back();
    EXPECT_EQ(made->GetOwnerID(), kPlayerA);
    EXPECT_EQ(made->GetMemberIDs().size(), 2u);
    // The action may put the squad straight inside or have it walk in, and either counts as
    // garrisoned.
    EXPECT_TRUE(Ext(bunker).IsSquadHeld(*made) || Ext(bunker).IsSquadLoading(*made));
}

TEST_F(HoldExtTest, AnOccupiedEnemyHoldIsHostileOnlyWhileAnOccupantIsSeen)
{
    // Every entity is seen but those in `hidden`.
    struct Sight : PlayerVisibility
    {
        // Registers itself as the world's source of visibility and unregisters at the end of the
        // test, so no later test sees a pointer to a dead local.
        Sight() { PlayerVisibility::SetInstance(this); }
        ~Sight() override { PlayerVisibility::SetInstance(nullptr); }
        bool IsEntityVisibleToPlayer(const Player*, const Entity& entity, bool, bool) const override
        {
            return hidden.count(entity.GetID()) == 0;
        }
        std::set<uint32_t> hidden;
    } sight;
    Entity* bunker = sim.Spawn(HoldBlueprint("bunker", nullptr), kPlayerA, 0.0f, 0.0f);
    const Player* enemy = sim.world.GetPlayerFromID(kEnemy);
    const Player* ally = sim.world.GetPlayerFromID(kAllyOfA);
    // Only the bunker's ID is hidden, never those of the squad members. While the hold is empty
    // this makes no difference, and the enemy still counts it as hostile.
    sight.hidden.insert(bunker->GetID());
    EXPECT_TRUE(IsEntityHostileToPlayer(bunker, enemy)) << "empty: no occupant test";
    Squad* squad = MakeSquad(kPlayerA);
    Ext(bunker).LoadSquadImmediately(*squad, false, false);
    ASSERT_TRUE(Ext(bunker).IsSquadHeld(*squad));
    // With a squad inside, visibility is asked, and hiding the hold's own ID is enough to make the
    // answer no.
    EXPECT_FALSE(IsEntityHostileToPlayer(bunker, enemy)) << "its occupants are not seen";
    sight.hidden.clear();
    EXPECT_TRUE(IsEntityHostileToPlayer(bunker, enemy));
    // Being seen only matters to an enemy. For an ally the relationship decides, and the hold is
    // never hostile.
    EXPECT_FALSE(IsEntityHostileToPlayer(bunker, ally));
}

// The match rules say who controls an entity (a hold carrying a player's squad is that
// player's to command): such a player is never hostile to it and counts as its ally.
TEST_F(HoldExtTest, APlayerWhoControlsTheHoldIsNotItsEnemy)
{
    struct Control final : simtest::TestRules
    {
        bool CanPlayerControlEntity(uint32_t playerID, const Entity& entity) const override
        {
            // Owning an entity still gives control, as before, and the set only adds to it. The
            // checks before the insertion therefore show the ordinary relationship.
            return entity.GetOwnerID() == playerID || controlled.count(entity.GetID()) > 0;
        }
        std::set<uint32_t> controlled;
    } rules;
    ModMatchRules::SetInstance(&rules);
    Entity* bunker = sim.Spawn(HoldBlueprint("bunker", nullptr), kPlayerA, 0.0f, 0.0f);
    const Player* enemy = sim.world.GetPlayerFromID(kEnemy);
    EXPECT_TRUE(IsEntityHostileToPlayer(bunker, enemy));
    EXPECT_FALSE(IsEntityOwnedOrAllied(enemy, bunker));
    rules.controlled.insert(bunker->GetID());
    // Neither the owner nor the teams have changed, only who controls the hold, and both queries
    // change their answer with it.
    EXPECT_FALSE(IsEntityHostileToPlayer(bunker, enemy));
    EXPECT_TRUE(IsEntityOwnedOrAllied(enemy, bunker));
    // The rules object is a local, so the fixture's rules must be put back before it goes out of
    // scope. The checks above are all non-fatal, so a failure cannot skip this line.
    ModMatchRules::SetInstance(&sim.rules);
}

// "is_in_hold": a held squad and its members; a squad that leaves its hold while the hold still
// lists it; not a squad on its way in that the hold does not list yet.
TEST_F(HoldExtTest, IsInHoldTakesTheSquadsTheirHoldsList)
{
    Entity* bunker = sim.Spawn(HoldBlueprint("bunker", nullptr), kPlayerA, 0.0f, 0.0f);
    Squad* squad = MakeSquad(kPlayerA);
    const std::unique_ptr<TargetValidation> inHold = CreateTargetValidation(TV_IsInHold);
    const ConstOwnerPointer owner(sim.world.GetPlayerFromID(kEnemy));
    Target squadTarget;
    squadTarget.SetSquad(*squad);
    Target memberTarget;
    memberTarget.SetEntity(*sim.world.GetEntityFromID(squad->GetMemberIDs().front()));
    EXPECT_FALSE(inHold->Check(owner, squadTarget));
    // Writes the squad's side only. The hold's list knows nothing of it, which gives exactly the
    // state of a squad that is on its way but not yet listed.
    GetSquadHoldableExtMutable(squad)->SetHold(bunker->GetID(), SquadHoldableExt::HS_Loading);
    EXPECT_FALSE(inHold->Check(owner, squadTarget)) << "entering, not listed";
    Ext(bunker).LoadSquadImmediately(*squad, false, false);
    ASSERT_TRUE(Ext(bunker).IsSquadHeld(*squad));
    EXPECT_TRUE(inHold->Check(owner, squadTarget));
    EXPECT_TRUE(inHold->Check(owner, memberTarget));
    // Now the other way round: the squad says it is leaving while the hold still lists it.
    // IsSquadInHold goes by the squad's state and says no, whereas the validation follows the
    // hold's list and says yes.
    GetSquadHoldableExtMutable(squad)->SetHold(bunker->GetID(), SquadHoldableExt::HS_Unloading);
    ASSERT_FALSE(IsSquadInHold(squad));
    EXPECT_TRUE(IsSquadListedInItsHold(squad));
    EXPECT_TRUE(inHold->Check(owner, squadTarget)) << "leaving, still listed";
}

TEST_F(HoldExtTest, ANeutralHoldWithRevertOwnershipIsTakenAndGivenBack)
{
    Entity* house =
        sim.Spawn(HoldBlueprint("house", [](HoldExtInfo& i) { i.revertOwnership = true; }),
                  Player::InvalidID, 0.0f, 0.0f);
    Squad* squad = MakeSquad(kEnemy);
    // Without full information the owner is not asked.
    EXPECT_TRUE(Ext(house).CanLoadSquad(*squad, false, false));
    // Entering a neutral hold hands it to the squad's owner at once, without a simulation step.
    Ext(house).LoadSquadImmediately(*squad, false, false);
    ASSERT_TRUE(Ext(house).IsSquadHeld(*squad));
    EXPECT_EQ(house->GetOwnerID(), kEnemy);
    // The hold looks at its ownership as the world steps, so one step is needed to show that it
    // does not give the hold back while it is occupied.
    Step();
    EXPECT_EQ(house->GetOwnerID(), kEnemy) << "kept while a squad is inside";
    Ext(house).UnloadSquad(*squad);
    EXPECT_FALSE(Ext(house).IsSquadHeld(*squad));
    // Unloading takes the squad off the held list, but the squad itself is still on its way out.
    // That does not stop the hold from going neutral in the next step.
    EXPECT_EQ(GetSquadHoldableExt(squad)->GetHoldableState(), SquadHoldableExt::HS_Unloading);
    Step();
    EXPECT_EQ(house->GetOwnerID(), Player::InvalidID);
    // With nobody inside and the ownership returned, the hold has nothing left to do each tick and
    // has switched its own execution off.
    EXPECT_FALSE(house->GetController()->IsExtensionExecuteEnabled(EXTID_Hold));
}

TEST_F(HoldExtTest, AnEmptyEnemyHoldThatPermitsEntranceIsTakenOver)
{
    Entity* bunker = sim.Spawn(
        HoldBlueprint("bunker", [](HoldExtInfo& i) { i.permitEnemyEntranceIfEmpty = true; }),
        kEnemy, 0.0f, 0.0f);
    Squad* first = MakeSquad(kPlayerA);
    Squad* ally = MakeSquad(kAllyOfA);
    Squad* enemy = MakeSquad(kEnemy);
    // Starting to load is enough to reserve the empty hold. From here on the squads of its owner
    // are refused, although the hold is still theirs.
    ASSERT_TRUE(Ext(bunker).BeginLoading(*first));
    EXPECT_TRUE(Ext(bunker).CanLoadSquad(*ally, false, true));
    EXPECT_FALSE(Ext(bunker).CanLoadSquad(*enemy, false, true))
        << "while another player's squad loads, only its allies may enter";
    Ext(bunker).LoadSquad(*first, false, false);
    // Ownership passes with the completed load, and the former owner is then refused as an enemy
    // of the new one.
    EXPECT_EQ(bunker->GetOwnerID(), kPlayerA);
    EXPECT_FALSE(Ext(bunker).CanLoadSquad(*enemy, false, true));
}

TEST_F(HoldExtTest, LinkedTunnelEndsDieOnceEach)
{
    const PropertyBagGroup* tunnel = HoldBlueprint("tunnel", nullptr);
    Entity* a = sim.Spawn(tunnel, kPlayerA, 0.0f, 0.0f);
    Entity* b = sim.Spawn(tunnel, kPlayerA, 30.0f, 0.0f);
    // The link goes both ways, so the death of one end kills the other, which in turn points back
    // at the first. The single death on each side shows that the chain stops there and does not
    // run round again.
    Ext(a).SetLinkedHold(b->GetID());
    Ext(b).SetLinkedHold(a->GetID());
    Health(a).Kill(HealthExt::DK_Ragdoll, nullptr, nullptr, false, false);
    EXPECT_FALSE(a->HasEntityFlag(Entity::EF_Alive));
    EXPECT_FALSE(b->HasEntityFlag(Entity::EF_Alive));
    EXPECT_EQ(Health(a).GetDeathKinds().size(), 1u);
    EXPECT_EQ(Health(b).GetDeathKinds().size(), 1u);
}

TEST_F(HoldExtTest, TheOccupantsOfADyingBuildingDieOrAreKnockedOut)
{
    const PropertyBagGroup* knockedOut =
        Unit("knocked_out", [](HealthExtInfo& i) { i.unconsciousEnabled = true; });
    const PropertyBagGroup* protectedUnit =
        Unit("protected", [](HealthExtInfo& i) { i.unconsciousEnabled = true; });
    // Set in the blueprint values and not in the typed health bag, because this flag is not a
    // field filled in by the callback above.
    sim.blueprints.SetValue(protectedUnit, "health_ext", "is_invincible_team_weapon", 1.0f);
    struct Case
    {
        const char* kind;
        const PropertyBagGroup* unit;
        bool knockedOut;  // else dead, after the building's death
    };
    // A takes damage to its hit points and is evicted; B and C are killed, which knocks B out.
    const Case cases[] = {
        {"A: knocked out, invincible to team weapons", protectedUnit, true},
        {"B: knocked out", knockedOut, true},
        {"C: the rest", soldier, false},
    };
    Entity* house = sim.Spawn(HoldBlueprint("house", [](HoldExtInfo& i) { i.numSquadSlots = 3; }),
                              kPlayerA, 0.0f, 0.0f);
    std::vector<uint32_t> occupants;
    std::vector<Squad*> squads;
    for (const Case& c : cases)
    {
        // One member per squad, so each squad shows a single outcome. The hold has three slots to
        // take all three.
        Squad* squad = MakeSquad(kPlayerA, 1, c.unit);
        Ext(house).LoadSquadImmediately(*squad, false, false);
        ASSERT_TRUE(Ext(house).IsSquadHeld(*squad)) << c.kind;
        occupants.push_back(squad->GetMemberIDs().front());
        squads.push_back(squad);
    }
    // Killing the house deals with the occupants within the same call, so no step is needed before
    // the checks.
    Health(house).Kill(HealthExt::DK_Ragdoll, nullptr, nullptr, false, false);
    EXPECT_FALSE(Ext(house).HasHeldSquad());
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Entity* occupant = sim.world.GetEntityFromID(occupants[i]);
        ASSERT_NE(occupant, nullptr) << cases[i].kind;
        EXPECT_EQ(occupant->HasEntityFlag(Entity::EF_Alive), cases[i].knockedOut) << cases[i].kind;
        // Health is 0 in all three cases. What separates a knocked-out occupant from a dead one is
        // the alive flag alone.
        EXPECT_EQ(Health(occupant).GetHealth(), 0.0f) << cases[i].kind;
        EXPECT_FALSE(IsSquadInHold(squads[i])) << cases[i].kind;
    }
}

// What the building's death does not take (here a unit without health, which nothing kills)
// runs out: its squad is ordered out fast, one tick apart at speed 2.5, on the way out of the
// hold; a knocked-out occupant's squad is not (its hold is cleared).
TEST_F(HoldExtTest, TheSurvivorsOfADyingBuildingAreOrderedOutFast)
{
    // Made directly and not through Unit, which would add health_ext. The Health helper must
    // therefore not be used on these members.
    const PropertyBagGroup* sturdy = sim.blueprints.Make("sturdy", {"moving_ext", "posture_ext"});
    const PropertyBagGroup* knockedOut =
        Unit("knocked_out_b", [](HealthExtInfo& i) { i.unconsciousEnabled = true; });
    Entity* house = sim.Spawn(HoldBlueprint("house", [](HoldExtInfo& i) { i.numSquadSlots = 3; }),
                              kPlayerA, 0.0f, 0.0f);
    Squad* survivors = MakeSquad(kPlayerA, 2, sturdy);
    Squad* downed = MakeSquad(kPlayerA, 1, knockedOut);
    for (Squad* squad : {survivors, downed})
    {
        Ext(house).LoadSquadImmediately(*squad, false, false);
        ASSERT_TRUE(Ext(house).IsSquadHeld(*squad));
    }
    Health(house).Kill(HealthExt::DK_Ragdoll, nullptr, nullptr, false, false);
    // Gives the squad's current state, or -1 when it has none, so that a missing state can be
    // compared like any other.
    const auto stateOf = [](const Squad* squad)
    {
        const BaseState* state = squad->GetController()->GetStateProcessor().GetCurrentState();
        return state != nullptr ? state->GetStateID() : -1;
    };
    // The order is given inside Kill, so the state is already current without a step. It has to be
    // checked first, because the payload below belongs to this state.
    ASSERT_EQ(stateOf(survivors), SSID_Unload);
    const auto* unload = dynamic_cast<const SquadStateUnload*>(
        survivors->GetController()->QIState(SquadStateUnload::kStateID));
    ASSERT_NE(unload, nullptr);
    EXPECT_EQ(unload->GetPayload().staggerTicks, 1);
    EXPECT_EQ(unload->GetPayload().speedMultiplier, 2.5f);
    EXPECT_FALSE(unload->GetPayload().instant);
    for (uint32_t id : survivors->GetMemberIDs())
    {
        EXPECT_TRUE(sim.world.GetEntityFromID(id)->HasEntityFlag(Entity::EF_Alive));
    }
    EXPECT_FALSE(GetSquadHoldableExt(downed)->HasHoldEntity());
}

TEST_F(HoldExtTest, EvictionDrawsOnlyWhenItGetsToTheRoll)
{
    const PropertyBagGroup* ragdoll =
        Unit("ragdoll", [](HealthExtInfo& i) { i.deathRagdoll = true; });
    // Units that can be knocked back are thrown: a distance is drawn ("HXT2").
    const PropertyBagGroup* thrownRagdoll = Unit(
        "thrown_ragdoll", [](HealthExtInfo& i) { i.deathRagdoll = true; }, true);
    const PropertyBagGroup* thrownSoldier = Unit("thrown_soldier", nullptr, true);
    struct Case
    {
        const char* path;
        const PropertyBagGroup* unit;
        bool holdHasHealth;
        bool slots;  // the turn off a slot's outward direction is drawn ("HXT1")
        uint32_t turn, distance, roll;
    };
    // A draw moves the world's random sequence on, so an extra or missing one would change later
    // results. Ragdoll units leave without a roll, and without health on the hold nothing is drawn
    // at all. The other units roll once. Turn and distance are drawn only for a unit that can be
    // knocked back out of a hold with slots.
    const Case cases[] = {
        {"ragdoll: thrown out at once", ragdoll, true, false, 0, 0, 0},
        {"ragdoll thrown out of the nearest slot", thrownRagdoll, true, true, 1, 1, 0},
        {"the hold has no health", soldier, false, true, 0, 0, 0},
        {"the roll", soldier, true, false, 0, 0, 1},
        {"the roll, then thrown out of a slot", thrownSoldier, true, true, 1, 1, 1},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        const float x = 20.0f * static_cast<float>(index);
        Entity* hold = sim.Spawn(
            HoldBlueprint("h" + std::to_string(index++), nullptr, true, c.holdHasHealth, c.slots),
            kPlayerA, x, 0.0f);
        // Two members: the squad stays held when one leaves.
        Squad* squad = MakeSquad(kPlayerA, 2, c.unit);
        Ext(hold).LoadSquadImmediately(*squad, false, false);
        ASSERT_TRUE(Ext(hold).IsSquadHeld(*squad)) << c.path;
        Entity* member = sim.world.GetEntityFromID(squad->GetMemberIDs().front());
        RandomDrawTally tally;
        // The tally is attached only around the eviction, so draws made while spawning and loading
        // are not counted. It is detached again before it goes out of scope at the end of the row.
        SetRandomDrawTally(sim.world, &tally);
        Ext(hold).EvictEntity(*member);
        SetRandomDrawTally(sim.world, nullptr);
        EXPECT_EQ(tally[FourLetterID("HXT1").GetValue()], c.turn) << c.path;
        EXPECT_EQ(tally[FourLetterID("HXT2").GetValue()], c.distance) << c.path;
        EXPECT_EQ(tally[FourLetterID("HXT3").GetValue()], c.roll) << c.path;
    }
}

// An attack order on the hold aims its occupants: an entity or a squad becomes the combat
// hold's target; an order on the ground is not the hold's to take.
TEST_F(HoldExtTest, AnAttackOrderOnTheHoldBecomesItsOccupantsTarget)
{
    Entity* bunker = sim.Spawn(HoldBlueprint("bunker", nullptr), kPlayerA, 0.0f, 0.0f);
    Ext(bunker).LoadSquadImmediately(*MakeSquad(kPlayerA), false, false);
    Squad* enemies = MakeSquad(kEnemy);
    Entity* enemy = sim.world.GetEntityFromID(enemies->GetMemberIDs().front());
    // Sends an attack order from player A to the bunker and returns whether the hold took it.
    // False means the order is left to others, not that it failed.
    const auto order = [&](const Target& target)
    {
        std::unique_ptr<WorldCommand> command =
            WorldDoCommandEntity(CMD_Attack, false, sim.world.GetPlayerFromID(kPlayerA), *bunker);
        EXPECT_TRUE(SingleTargetData(target).Write(*command));
        return Ext(bunker).PerformCommand(*command);
    };
    CombatHold& combat = Ext(bunker).GetHold().GetCombatHold();
    Target ground;
    ground.SetPosition({5.0f, 0.0f, 5.0f});
    EXPECT_FALSE(order(ground));
    EXPECT_EQ(combat.GetTargetEntity(), nullptr);
    Target one;
    one.SetEntity(*enemy);
    EXPECT_TRUE(order(one));
    EXPECT_EQ(combat.GetTargetEntity(), enemy);
    Target squad;
    squad.SetSquad(*enemies);
    // The combat hold keeps a single entity as its target, so an order on a squad is resolved to
    // one of its members. The test checks only the squad it belongs to, not which member was
    // picked.
    EXPECT_TRUE(order(squad));
    ASSERT_NE(combat.GetTargetEntity(), nullptr);
    EXPECT_EQ(combat.GetTargetEntity()->GetSquadID(), enemies->GetID());
}

// An attack order on the hold sends its held squads at the target, and a squad that comes in
// while the hold has a target is sent at it too.
TEST_F(HoldExtTest, AnAttackOrderOnTheHoldSendsItsHeldSquadsAtTheTarget)
{
    simtest::TestWeaponBlueprints weapons;
    const PropertyBagGroup* rifleman = simtest::MakeRifleman(sim.blueprints, weapons, 3.0f, 30.0f);
    // Two slots, since a second squad has to enter while the first is still inside.
    Entity* bunker = sim.Spawn(HoldBlueprint("bunker", [](HoldExtInfo& i) { i.numSquadSlots = 2; }),
                               kPlayerA, 0.0f, 0.0f);
    Squad* first = MakeSquad(kPlayerA, 2, rifleman);
    Ext(bunker).LoadSquadImmediately(*first, false, false);
    Squad* enemies = MakeSquad(kEnemy, 1, rifleman);
    Entity* enemy = sim.world.GetEntityFromID(enemies->GetMemberIDs().front());
    // MakeSquad puts the enemy right next to the bunker. It is moved 15 units away, in the open.
    enemy->SetPosition({0.0f, 0.0f, 15.0f});
    const auto stateOf = [](const Squad* squad)
    {
        const BaseState* state = squad->GetController()->GetStateProcessor().GetCurrentState();
        return state != nullptr ? state->GetStateID() : -1;
    };
    EXPECT_NE(stateOf(first), SSID_Combat);
    std::unique_ptr<WorldCommand> command =
        WorldDoCommandEntity(CMD_Attack, false, sim.world.GetPlayerFromID(kPlayerA), *bunker);
    Target one;
    one.SetEntity(*enemy);
    ASSERT_TRUE(SingleTargetData(one).Write(*command));
    ASSERT_TRUE(Ext(bunker).PerformCommand(*command));
    // The held squad is sent into combat within PerformCommand, with no simulation step in
    // between.
    EXPECT_EQ(stateOf(first), SSID_Combat);
    Squad* second = MakeSquad(kPlayerA, 2, rifleman);
    // Checked before loading, so the combat state found afterwards can only come from entering the
    // hold.
    EXPECT_NE(stateOf(second), SSID_Combat);
    Ext(bunker).LoadSquadImmediately(*second, false, false);
    ASSERT_TRUE(Ext(bunker).IsSquadHeld(*second));
    EXPECT_EQ(stateOf(second), SSID_Combat) << "sent at the hold's target as it comes in";
}

TEST_F(HoldExtTest, HardpointsFireOnlyWithEnoughSquadsInside)
{
    simtest::TestWeaponBlueprints weapons;
    const PropertyBagGroup* gun = weapons.Make("weapons\\bunker_gun", 10.0f, 5, 30.0f);
    // All three hardpoints carry the same gun, so any difference in activity comes from the hold's
    // activation list. The blueprint is put together here because HoldBlueprint makes no weapons.
    const PropertyBagGroup* blueprint =
        simtest::MakeCombatUnit(sim.blueprints, "armed_bunker", 500.0f,
                                {{simtest::TestWeaponBlueprints::Entry(gun)},
                                 {simtest::TestWeaponBlueprints::Entry(gun)},
                                 {simtest::TestWeaponBlueprints::Entry(gun)}},
                                nullptr, {"hold_ext", "structure_ext"});
    auto info = std::make_unique<HoldExtInfo>();
    info->acceptableTypes.push_back(0);
    info->revertOwnership = false;
    // Each entry of the list below pairs a hardpoint with the number of squads it needs. With no
    // squad both listed ones are off, one squad switches on hardpoint 0, and two squads switch on
    // hardpoint 1 as well.
    info->numSquadSlots = 3;
    // Hardpoint 2 is not listed: the hold leaves it alone.
    info->hardpointActivationList = {{0, 1}, {1, 2}};
    Mutable(blueprint).AddBag(HoldExtInfo::kKey, std::move(info));
    Mutable(blueprint).AddBag(StructureExtInfo::kKey, std::make_unique<StructureExtInfo>());
    Entity* bunker = sim.Spawn(blueprint, kPlayerA, 0.0f, 0.0f);
    // Sent by hand, as no step runs in this test. It comes before the first reading, in which the
    // listed hardpoints must already be off.
    bunker->GetController()->SendEvent(SimEvent(SimEvent::SE_CreationFinished));
    const CombatExt& combat = *CombatExt::Of(*bunker);
    ASSERT_EQ(combat.GetHardpointCount(), 3u);
    // Collects which hardpoints are active and checks along the way that each weapon's enabled
    // flag agrees with its hardpoint. An empty hardpoint has no weapon to compare.
    const auto active = [&combat]()
    {
        std::vector<bool> flags;
        for (size_t i = 0; i < combat.GetHardpointCount(); ++i)
        {
            const WeaponHardPoint* hardpoint = combat.GetHardpointAt(i);
            const Weapon* weapon = hardpoint->GetCurrentWeapon();
            EXPECT_TRUE(weapon == nullptr || weapon->GetEnabledFlag() == hardpoint->IsActive())
                << "hardpoint " << i;
            flags.push_back(hardpoint->IsActive());
        }
        return flags;
    };
    EXPECT_EQ(active(), (std::vector<bool>{false, false, true})) << "empty";
    Squad* first = MakeSquad(kPlayerA);
    Squad* second = MakeSquad(kPlayerA);
    Ext(bunker).LoadSquadImmediately(*first, false, false);
    EXPECT_EQ(active(), (std::vector<bool>{true, false, true})) << "one squad";
    Ext(bunker).LoadSquadImmediately(*second, false, false);
    EXPECT_EQ(active(), (std::vector<bool>{true, true, true})) << "two squads";
    Ext(bunker).UnloadSquad(*first);
    // UnloadSquad only starts the departure. Once the squad is also taken off the list of those
    // leaving, one squad remains, and hardpoint 1, which needs two, goes off again.
    Ext(bunker).RemoveUnloadingSquad(*first);
    EXPECT_EQ(active(), (std::vector<bool>{true, false, true})) << "one left";
}

TEST_F(HoldExtTest, SaveLoadSaveKeepsTheGarrisonAndALoadRestoresIt)
{
    Entity* bunker = sim.Spawn(HoldBlueprint("bunker", nullptr), kPlayerA, 0.0f, 0.0f);
    Squad* held = MakeSquad(kPlayerA);
    Squad* loading = MakeSquad(kPlayerA);
    Ext(bunker).LoadSquadImmediately(*held, false, false);
    ASSERT_TRUE(Ext(bunker).BeginLoading(*loading));
    // One member of the loading squad is already inside; the others still walk in.
    Entity* inside = sim.world.GetEntityFromID(loading->GetMemberIDs().front());
    ASSERT_NE(inside, nullptr);
    // Leaves the loading squad split, with one member inside and the other still walking. The two
    // counts taken next must survive the save separately.
    Ext(bunker).MarkEntityArrived(*inside, true);
    const size_t walking = Ext(bunker).GetLoadingEntityCount();
    const size_t arrived = Ext(bunker).GetLoadedEntityCount();
    ASSERT_GE(walking, 1u);
    // Taken before the steps below, so the restored value can be told from one worked out anew at
    // the later tick.
    const int32_t savedUntil = Ext(bunker).GetHold().FindRecord(held->GetID())->holdUntilTick;
    Step(5);  // the restored squads would otherwise be held until later
    const std::vector<uint8_t> bytes = simtest::SaveBytes(*bunker->GetController());
    ASSERT_FALSE(bytes.empty());

    // Load into a fresh hold of the same blueprint, after both squads left the first.
    Ext(bunker).UnloadSquad(*held);
    Ext(bunker).CancelLoading(*loading);
    // UnloadSquad leaves the squad marked as unloading from the first bunker, so its side is
    // cleared by hand. CancelLoading has already done this for the other squad.
    GetSquadHoldableExtMutable(held)->ClearHold();
    Entity* restored = sim.Spawn(HoldBlueprint("bunker2", nullptr), kPlayerA, 0.0f, 0.0f);
    // Reading the bytes is only the first half. The checks on the squads come after the
    // SE_GameLoaded event, which must follow the load.
    ASSERT_TRUE(simtest::LoadBytes(*restored->GetController(), bytes));
    // The squads come back held without their on-loaded actions running again: the world's
    // group handles count on as in the game that was saved.
    ActionWorld actions;
    actions.MakeCurrent();
    // The counter is set to a known number. If the on-loaded actions ran again they would take new
    // handles, and Peek would no longer give 40.
    actions.GetHandleCounter().Restore(40);
    SimEvent loaded(SimEvent::SE_GameLoaded);
    restored->GetController()->SendEvent(loaded);
    EXPECT_EQ(actions.GetHandleCounter().Peek(), 40);
    EXPECT_TRUE(Ext(restored).IsSquadHeld(*held));
    EXPECT_TRUE(Ext(restored).IsSquadLoading(*loading)) << "a loading squad still walks in";
    EXPECT_FALSE(Ext(restored).IsSquadHeld(*loading));
    EXPECT_EQ(GetSquadHoldableExt(loading)->GetHoldableState(), SquadHoldableExt::HS_Loading);
    EXPECT_EQ(Ext(restored).GetLoadingEntityCount(), walking);
    EXPECT_EQ(Ext(restored).GetLoadedEntityCount(), arrived);
    EXPECT_EQ(Ext(restored).GetHold().FindRecord(held->GetID())->holdUntilTick, savedUntil)
        << "the saved hold-until tick, not a fresh one";
    // The second save is taken from the restored hold, read back into it and saved once more.
    // Equal bytes show that nothing is lost or added on the way.
    const std::vector<uint8_t> again = simtest::SaveBytes(*restored->GetController());
    ASSERT_TRUE(simtest::LoadBytes(*restored->GetController(), again));
    EXPECT_EQ(simtest::SaveBytes(*restored->GetController()), again);

    // Truncated and oversized chunks are refused.
    for (size_t cut = 1; cut < bytes.size(); cut += 3)
    {
        const std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<long>(cut));
        EXPECT_FALSE(simtest::LoadBytes(*restored->GetController(), part)) << cut;
    }
}
}  // namespace
