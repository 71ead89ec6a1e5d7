// How a squad picks an enemy by itself: the priority table of the combat tuning (a weapon
// family against armour types, ties to the preferred squad, else the first), the weighted
// score (distance, engagement, the melee band and facing, modifiers; ties to the later), the
// weapon's effectiveness against a target, and what the gathering lets through (modes,
// empty sets, a blocked line of fire, remembered attackers).
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/basestate.h"
#include "engine/corvane/target/target.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/simulation/combatblueprints.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/extensions/meleeext.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/holdextinfo.h"
#include "game/gamemod/simulation/propertybags/meleeextinfo.h"
#include "game/gamemod/simulation/propertybags/registergamebagkinds.h"
#include "game/gamemod/simulation/propertybags/structureextinfo.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/propertybags/weapondamagebag.h"
#include "game/gamemod/simulation/propertybags/weaponfamilybag.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/states/squadtargetsearch.h"
#include "game/gamemod/simulation/states/stateids.h"
#include "game/gamemod/simulation/testshotlinemap.h"

namespace
{
using simtest::kEnemy;
using simtest::kPlayerA;
using simtest::TestWeaponBlueprints;

// ScoreModifiers reacts to this index alone; a query under another index gets its value back
// unchanged.
constexpr uint32_t kTargetScoreModifier = 48;
// Armour values are positions in the type_armour list that the fixture writes to attributes.attr,
// so infantry is 0 and vehicle is 1. Reordering that list would break the priority table tests as
// well as the damage multipliers.
constexpr uint32_t kInfantry = 0;
constexpr uint32_t kVehicle = 1;

// Multiplies the target score of chosen entities.
class ScoreModifiers : public BlueprintCostModifiers
{
public:
    // The object registers its own address on construction and clears the registration on
    // destruction, so it has to outlive each score computed through it.
    ScoreModifiers() { Install(this); }
    ~ScoreModifiers() override { Install(nullptr); }
    // A copy would clear the installed pointer in its destructor while the original is still in
    // use, so copying is ruled out.
    ScoreModifiers(const ScoreModifiers&) = delete;
    ScoreModifiers& operator=(const ScoreModifiers&) = delete;
    float ModifyEntityValue(float value, const Entity* entity, uint32_t index) const override
    {
        // Entities without an entry keep a factor of 1 in effect, so a test names just the ones it
        // wants to favour. The entity is dereferenced without a check and must not be null.
        auto at = factors.find(entity->GetID());
        return index == kTargetScoreModifier && at != factors.end() ? value * at->second : value;
    }
    // Keyed by entity id. A factor of 2 turns a score of 1.6 into 3.2.
    std::map<uint32_t, float> factors;
};

// A squad state that only answers the retreat state's id.
class Retreating : public BaseState
{
public:
    Retreating() : BaseState(SSID_Retreat, "Retreating")
    {
        // The one internal state answers each event with NO_TRANSITION, so the state never leaves
        // by itself and the squad keeps reporting the retreat id.
        AddInternalState(
            0, 0, IK_Plain, [](const Event&) { return NO_TRANSITION; }, "Run");
    }
};

class SquadTargetSearchTest : public ::testing::Test
{
protected:
    // The order matters here: the files are written first, then the family manager is created and
    // the folder loaded, then the family groups are looked up, and last come the weapons and units
    // that refer to them.
    SquadTargetSearchTest()
    {
        // The tuning: rifles (small arms) rate vehicles 5, infantry 1.
        folder.Write("attributes.attr",
                     "type_armour = { \"infantry\", \"vehicle\" }\n"
                     "type_unit_class = { \"line\", \"non_threatening\" }\n");
        folder.Write("weapons/Weapon_Family/small_arms.attr", "weapon_family_bag = {}\n");
        folder.Write("weapons/Weapon_Family/flamers.attr", "weapon_family_bag = {}\n");
        // Each of these tables is written empty. The combat table is left out of the list because
        // it follows with real content below.
        std::string tuning;
        for (const char* key :
             {"achievements", "attention",      "bastion",     "building_info", "campaign",
              "cover",        "fog_of_war",     "hold",        "leveling",      "morale",
              "multiplayer",  "out_of_control", "pathfinding", "player",        "sim_animator_info",
              "sound",        "squad",          "ui",          "victory_point", "wargear",
              "world"})
        {
            tuning += std::string(key) + " = {}\n";
        }
        // The two families are rated in opposite ways: small arms prefer vehicles (5 over 1),
        // flamers prefer infantry (9 over 0). The leader test depends on this, since the picked
        // target then reveals whose weapon decided. The doubled backslashes reach the file as
        // single ones, matching the group names looked up below.
        folder.Write("Tuning/tuning.attr",
                     tuning +
                         "combat = { targetting_priority = { family_type_vs_armour_type = {\n"
                         "  { weapon_family = \"weapons\\weapon_family\\small_arms\",\n"
                         "    armour_type_priorities = { infantry = 1, vehicle = 5 } },\n"
                         "  { weapon_family = \"weapons\\weapon_family\\flamers\",\n"
                         "    armour_type_priorities = { infantry = 9, vehicle = 0 } } } } }\n");
        // An EXPECT is used because the ASSERT macros return from the function, which a
        // constructor does not allow. A failure here is recorded but the set-up goes on.
        EXPECT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
        folder.Load();  // the files lack their other tables
        smallArms =
            PropertyBagGroupManager::Instance()->GetGroup("weapons\\weapon_family\\small_arms");
        flamers = PropertyBagGroupManager::Instance()->GetGroup("weapons\\weapon_family\\flamers");

        sim.world.GetCollisionSystem().SetPlayArea(128.0f, 128.0f);
        sim.world.UnLockRandom();
        rifle = weapons.Make("weapons\\rifle", 10.0f, 50, 30.0f);
        // The family decides which row of the priority table applies to the rifle. It is written
        // through a const_cast because blueprints are handed out as const.
        const_cast<WeaponBag*>(Query<WeaponBag>(*rifle))->weaponFamily = smallArms;
        // The rifle must exist by now, as Unit arms each blueprint with it.
        infantry = Unit("infantry", kInfantry, false);
        vehicle = Unit("vehicle", kVehicle, false);
        brawler = Unit("brawler", kInfantry, true);
        squadBlueprint = sim.SquadBlueprint("squad", {"squad_combat_behaviour_ext"});
    }
    // This body runs before the members are destroyed, so the family manager goes while the world
    // and the weapon blueprints still exist. The test framework builds a new fixture for each
    // test, so Create and Destroy stay paired.
    ~SquadTargetSearchTest() override { FamilyManager::Destroy(); }

    // Builds a rifle-armed unit blueprint with the given armour index. With melee set it also gets
    // the melee extension together with its info bag, which supplies the base size that the melee
    // band test measures by.
    const PropertyBagGroup* Unit(const std::string& name, uint32_t armour, bool melee)
    {
        const PropertyBagGroup* blueprint = simtest::MakeCombatUnit(
            sim.blueprints, name, 1000.0f, {{TestWeaponBlueprints::Entry(rifle)}}, nullptr,
            melee ? std::vector<std::string>{"melee_ext"} : std::vector<std::string>{});
        sim.blueprints.SetValue(blueprint, "combat_ext", "max_range", 30.0f);
        sim.blueprints.SetValue(blueprint, "type_ext", "armor_type", static_cast<float>(armour));
        if (melee)
        {
            auto info = std::make_unique<MeleeExtInfo>();
            info->meleeBaseSize = MeleeExtInfo::kSmallBaseSize;
            const_cast<PropertyBagGroup&>(*blueprint).AddBag(MeleeExtInfo::kKey, std::move(info));
        }
        return blueprint;
    }
    // Members stand 2 apart. Two of them placed at (0, 0) therefore have their centre at (1, 0),
    // the point from which the weighted score tests measure their distances.
    Squad* MakeSquad(const PropertyBagGroup* unit, uint32_t owner, float x, float z, int count = 1)
    {
        Squad* squad = sim.SpawnSquad(squadBlueprint, unit, owner, count, x, z, 2.0f);
        squad->GetController()->RefreshStateProcessingRequired();
        return squad;
    }
    // The squad must have at least one member, since the first id is read without a check.
    Entity* First(const Squad& squad) { return sim.world.GetEntityFromID(squad.GetMemberIDs()[0]); }
    // Lets the squads scan their close enemies.
    void Scan()
    {
        for (int tick = 0; tick < 11; ++tick)
        {
            sim.world.Simulate();
        }
    }

    // Members are destroyed in reverse order: the modifiers uninstall themselves first, then the
    // world goes, then the weapons and the folder it was built on.
    testsupport::BlueprintFolder folder;
    TestWeaponBlueprints weapons;
    simtest::SimWorld sim;
    ScoreModifiers modifiers;
    const PropertyBagGroup* smallArms = nullptr;
    const PropertyBagGroup* flamers = nullptr;
    const PropertyBagGroup* rifle = nullptr;
    const PropertyBagGroup* infantry = nullptr;
    const PropertyBagGroup* vehicle = nullptr;
    const PropertyBagGroup* brawler = nullptr;
    const PropertyBagGroup* squadBlueprint = nullptr;
};

TEST_F(SquadTargetSearchTest, ThePriorityTablePrefersTheArmourItRatesHighest)
{
    // A failed lookup would leave the rifle without a family and make the results below
    // meaningless, so the test stops here.
    ASSERT_NE(smallArms, nullptr);
    Squad* riflemen = MakeSquad(infantry, kPlayerA, 0.0f, 0.0f, 2);
    Squad* near = MakeSquad(infantry, kEnemy, 8.0f, 0.0f);
    Squad* far = MakeSquad(vehicle, kEnemy, 20.0f, 0.0f);
    Scan();
    // The near infantry rates 1 and the far vehicle 5, so a distance of 8 against 20 does not
    // count. The chosen entity belongs to a squad, and the answer names that squad instead of the
    // single member.
    Target found = FindSquadTarget(*riflemen, kTargetPriority, nullptr);
    ASSERT_EQ(found.GetKind(), Target::TK_Squad);
    EXPECT_EQ(found.GetSquad(), far) << "the vehicle, though farther";
    // Gathered in the close enemies' order: nearest first.
    std::vector<Entity*> candidates;
    GatherTargetCandidates(candidates, *riflemen, kTargetPriority);
    EXPECT_EQ(candidates, (std::vector<Entity*>{First(*near), First(*far)}));
    // Attack-move outside the melee stance is the priority rule.
    found = FindSquadTarget(*riflemen, kTargetAttackMove, nullptr);
    EXPECT_EQ(found.GetSquad(), far);
}

TEST_F(SquadTargetSearchTest, PriorityTiesGoToThePreferredSquadElseTheFirst)
{
    Squad* riflemen = MakeSquad(infantry, kPlayerA, 0.0f, 0.0f, 2);
    const std::vector<Entity*> attackers = {First(*riflemen)};
    Entity* soldier = First(*MakeSquad(infantry, kEnemy, 5.0f, 0.0f));
    Squad* firstVehicles = MakeSquad(vehicle, kEnemy, 10.0f, 0.0f);
    Squad* secondVehicles = MakeSquad(vehicle, kEnemy, 15.0f, 0.0f);
    Entity* first = First(*firstVehicles);
    Entity* second = First(*secondVehicles);
    const std::vector<Entity*> all = {soldier, first, second};
    // Small arms rate the three 1, 5 and 5, so the soldier drops out although it is listed first,
    // and the earlier of the two vehicles is taken.
    EXPECT_EQ(ChooseTargetByPriority(all, attackers, nullptr), first);
    EXPECT_EQ(ChooseTargetByPriority(all, attackers, secondVehicles), second);
    // The list is reversed so that the preferred squad's vehicle comes last. It can win only
    // through the preference, not through its place.
    EXPECT_EQ(ChooseTargetByPriority({second, first}, attackers, firstVehicles), first);
    // The soldier's squad is preferred, but its rating of 1 still loses to 5.
    EXPECT_EQ(ChooseTargetByPriority({soldier, first}, attackers,
                                     sim.world.GetSquadFromID(soldier->GetSquadID())),
              first)
        << "the preferred squad only breaks ties";
    // A lone candidate is taken untested, none gives none; no priority weapon: the first.
    EXPECT_EQ(ChooseTargetByPriority({soldier}, {}, nullptr), soldier);
    EXPECT_EQ(ChooseTargetByPriority({}, attackers, nullptr), nullptr);
    // Without attackers there is no weapon to look up in the table, so the vehicles gain nothing
    // from their higher rating.
    EXPECT_EQ(ChooseTargetByPriority(all, {}, nullptr), soldier);
}

TEST_F(SquadTargetSearchTest, TheWeightedScore)
{
    // Two attackers of path size 1 centred on (1, 0), a melee leash of 20: no weighting, the
    // distance term is 2 - d / 20, the damage term the same 0.1 for all.
    Squad* brawlers = MakeSquad(brawler, kPlayerA, 0.0f, 0.0f, 2);
    // The leash is the R of the distance term. At 4 from the centre the term is 2 - 4 / 20 = 1.8,
    // and at 40 it has fallen to 0.
    GetSquadCombatBehaviourExt(brawlers)->SetMeleeLeashDistance(20.0f);
    const std::vector<Entity*> attackers = {First(*brawlers),
                                            sim.world.GetEntityFromID(brawlers->GetMemberIDs()[1])};
    Entity* near = First(*MakeSquad(brawler, kEnemy, 1.0f, 4.0f));      // d 4: 1.8
    Entity* mirror = First(*MakeSquad(brawler, kEnemy, 1.0f, -4.0f));   // d 4: 1.8
    Entity* farther = First(*MakeSquad(brawler, kEnemy, 1.0f, 10.0f));  // d 10: 1.5
    Entity* beyond = First(*MakeSquad(brawler, kEnemy, 41.0f, 0.0f));   // 2R: 0
    EXPECT_EQ(ChooseBestTarget({farther, near}, attackers, false, false), near);
    // Tested in both orders, to show that the place in the list decides and not some difference
    // between the two mirrored positions.
    EXPECT_EQ(ChooseBestTarget({near, mirror}, attackers, false, false), mirror)
        << "equal scores: the later";
    EXPECT_EQ(ChooseBestTarget({mirror, near}, attackers, false, false), near);
    EXPECT_EQ(ChooseBestTarget({near}, {}, false, false), near);
    EXPECT_EQ(ChooseBestTarget({}, attackers, false, false), nullptr);

    // An attacker's melee target: +1; one fighting an attacker: +0.85.
    MeleeExt::Of(*attackers[1])->SetTarget(farther, false);
    EXPECT_EQ(ChooseBestTarget({farther, near}, attackers, false, false), farther);
    // Each melee target is cleared once its case is done, because a leftover bonus would shift the
    // scores that follow.
    MeleeExt::Of(*attackers[1])->SetTarget(nullptr, false);
    MeleeExt::Of(*beyond)->SetTarget(attackers[0], false);
    EXPECT_EQ(ChooseBestTarget({beyond, farther}, attackers, false, false), farther)
        << "0.85 + 0 + 0.1 is below 1.5 + 0.1";
    MeleeExt::Of(*farther)->SetTarget(attackers[0], false);
    EXPECT_EQ(ChooseBestTarget({farther, near}, attackers, false, false), farther)
        << "1.5 + 0.85 beats 1.8";
    // Spread: the engagement counts 0.75 (the default weighting); 1.5 + 0.64 is still above.
    EXPECT_EQ(ChooseBestTarget({farther, near}, attackers, false, true), farther);
    MeleeExt::Of(*farther)->SetTarget(nullptr, false);
    // With the engagement flag, each melee attacker of the target costs 1.
    MeleeExt::Of(*attackers[0])->SetTarget(near, false);
    MeleeExt::Of(*attackers[1])->SetTarget(near, false);
    // The attackers are asked one at a time. Both candidates are equally distant from either
    // attacker and a tie would go to mirror as the later, so near can win only because it is the
    // attacker's present target.
    EXPECT_EQ(ChooseBestTarget({near, mirror}, {First(*brawlers)}, true, false), near)
        << "its own target stays engaged";
    EXPECT_EQ(ChooseBestTarget({near, mirror}, {attackers[1]}, true, false), near);
    MeleeExt::Of(*attackers[0])->SetTarget(nullptr, false);
    MeleeExt::Of(*attackers[1])->SetTarget(nullptr, false);
    // The score modifier multiplies the whole score.
    modifiers.factors[farther->GetID()] = 2.0f;
    // With the damage term included, near has 1.8 + 0.1 = 1.9, while farther has (1.5 + 0.1) * 2 =
    // 3.2.
    EXPECT_EQ(ChooseBestTarget({near, farther}, attackers, false, false), farther);
}

TEST_F(SquadTargetSearchTest, InTheMeleeBandFrontBeatsBehindWhateverTheDistance)
{
    // A lone attacker puts the centre of the group on its own position, so front, side and behind
    // are all at the same distance from it.
    Squad* single = MakeSquad(brawler, kPlayerA, 0.0f, 0.0f);
    GetSquadCombatBehaviourExt(single)->SetMeleeLeashDistance(20.0f);
    Entity* attacker = First(*single);  // heading +z
    // The attacker and its targets share the same small base size, so the contact distance is
    // twice that size.
    const float contact = 2.0f * MeleeExtInfo::kSmallBaseSize;
    Entity* behind = First(*MakeSquad(brawler, kEnemy, 0.0f, -contact));
    Entity* front = First(*MakeSquad(brawler, kEnemy, 0.0f, contact));
    Entity* side = First(*MakeSquad(brawler, kEnemy, contact, 0.0f));
    Entity* close = First(*MakeSquad(brawler, kEnemy, 0.0f, 0.5f));  // inside the band
    // The front target is placed once in the middle and once at the start, so the rule that ties
    // go to the later cannot explain its win.
    for (const auto& order :
         {std::vector<Entity*>{behind, front, side}, std::vector<Entity*>{front, side, behind}})
    {
        EXPECT_EQ(ChooseBestTarget(order, {attacker}, false, false), front);
    }
    // Side wins although it is listed first, so it scores strictly more than behind.
    EXPECT_EQ(ChooseBestTarget({side, behind}, {attacker}, false, false), side);
    // Out of the band the distance term stays below 2: the band's 3.1 wins.
    EXPECT_EQ(ChooseBestTarget({close, behind}, {attacker}, false, false), behind);
    // The melee choice names the single entity even though it has a squad, unlike the squad search
    // in the priority test, which answers with a squad.
    const Target target = ChooseMeleeTarget(false, *attacker, {close, front});
    ASSERT_EQ(target.GetKind(), Target::TK_Entity);
    EXPECT_EQ(target.GetEntity(), front);
    EXPECT_EQ(ChooseMeleeTarget(false, *attacker, {}).GetKind(), Target::TK_None);
}

TEST_F(SquadTargetSearchTest, TheWeaponEffectivenessAgainstATarget)
{
    // The three bags are linked by plain pointers, so they have to stay alive until the last case
    // has been scored.
    WeaponDamageBag damage;
    // Indexed by armour: infantry takes double damage, vehicles half.
    damage.armourDamageMultipliers = {2.0f, 0.5f};
    WeaponFamilyBag family;
    family.damageBag = &damage;
    family.preferredAutoTargetUnitType = 0;  // "line"
    WeaponBag weapon;
    weapon.familyBag = &family;
    // Line and harmless share the infantry armour, so they start from the same 10 * 2 = 20 and
    // differ only by unit type: the preferred type triples it to 60, the non-threatening one cuts
    // it to a tenth, 2.
    const PropertyBagGroup* line = Unit("line", kInfantry, false);
    sim.blueprints.SetIndexList(line, "type_ext", "unit_type_list", {0});
    const PropertyBagGroup* harmless = Unit("harmless", kInfantry, false);
    sim.blueprints.SetIndexList(harmless, "type_ext", "unit_type_list", {1});
    // Armour 7 lies past the end of the two multipliers. The score then stays at the base value
    // instead of reading outside the table.
    const PropertyBagGroup* odd = Unit("odd", 7, false);
    const struct
    {
        const char* what;
        const PropertyBagGroup* blueprint;
        const WeaponBag* weapon;
        float score;
    } cases[] = {
        {"infantry", infantry, &weapon, 20.0f},
        {"vehicle", vehicle, &weapon, 5.0f},
        {"preferred type", line, &weapon, 60.0f},
        {"non threatening", harmless, &weapon, 2.0f},
        {"armour outside the table", odd, &weapon, 10.0f},
        {"no weapon", vehicle, nullptr, 10.0f},
        {"untyped", sim.blueprints.Make("rock", {}), &weapon, 10.0f},
    };
    for (const auto& c : cases)
    {
        const Entity* entity = sim.Spawn(c.blueprint, kEnemy, 5.0f, 5.0f);
        // The base score is 10 in each case, so a result of 10 means that no factor was applied.
        // This holds for a missing weapon even on a vehicle, which would otherwise be halved.
        EXPECT_FLOAT_EQ(GetTargetPriorityScore(10.0f, c.weapon, *entity), c.score) << c.what;
    }
}

TEST_F(SquadTargetSearchTest, WhatTheGatheringLetsThrough)
{
    Squad* riflemen = MakeSquad(infantry, kPlayerA, 0.0f, 0.0f);
    EXPECT_FALSE(FindSquadTarget(*riflemen, kTargetPriority, nullptr).IsSet()) << "no enemy";
    Squad* enemy = MakeSquad(infantry, kEnemy, 10.0f, 0.0f);
    Scan();
    EXPECT_TRUE(FindSquadTarget(*riflemen, kTargetPriority, nullptr).IsSet());
    // The enemy has been scanned and was found a line earlier, so it is the mode alone that shuts
    // it out.
    EXPECT_FALSE(FindSquadTarget(*riflemen, 0, nullptr).IsSet()) << "mode 0";
    EXPECT_FALSE(FindSquadTarget(*riflemen, kTargetMelee, nullptr).IsSet())
        << "neither in the melee stance nor under melee attack";
    {
        // A closed cell between them: no member has a line of fire.
        simtest::TestShotLineMap map(128, 128);
        // The 128 cells are centred on the origin, so x 5 falls into cell 64 + 5 = 69 and z 0 into
        // cell 64, halfway along the line from (0, 0) to (10, 0).
        map.closed.insert({69, 64});
        std::vector<Entity*> candidates;
        GatherTargetCandidates(candidates, *riflemen, kTargetPriority);
        EXPECT_TRUE(candidates.empty());
        EXPECT_FALSE(FindSquadTarget(*riflemen, kTargetPriority, nullptr).IsSet());
    }
    // A remembered attacker is a candidate within the weapon range, however long ago.
    Squad* sniper = MakeSquad(infantry, kEnemy, 0.0f, 25.0f);
    std::vector<Entity*> candidates;
    GatherTargetCandidates(candidates, *riflemen, kTargetPriority);
    ASSERT_EQ(candidates.size(), 1u) << "not scanned yet";
    GetSquadCombatBehaviourExt(riflemen)->OnAttackedBy(First(*sniper));
    candidates.clear();
    GatherTargetCandidates(candidates, *riflemen, kTargetPriority);
    // The remembered attacker comes after the scanned enemy in the list. The order matters because
    // a priority tie without a preferred squad goes to the first.
    EXPECT_EQ(candidates, (std::vector<Entity*>{First(*enemy), First(*sniper)}));
}
TEST_F(SquadTargetSearchTest, ALeadersWeaponWinsATieOfTargetingPriority)
{
    ASSERT_NE(flamers, nullptr);
    // The flamer is made with the same numbers as the rifle, so their targeting priorities start
    // out equal and only the leader rule can separate them.
    const PropertyBagGroup* flamer = weapons.Make("weapons\\flamer", 10.0f, 50, 30.0f);
    const_cast<WeaponBag*>(Query<WeaponBag>(*flamer))->weaponFamily = flamers;
    const PropertyBagGroup* leader =
        simtest::MakeCombatUnit(sim.blueprints, "leader", 1000.0f,
                                {{TestWeaponBlueprints::Entry(flamer)}}, nullptr, {"leader_ext"});
    // Carries the same flamer as the leader but has no leader extension, which makes it the
    // control for the tie rule.
    const PropertyBagGroup* trooper = simtest::MakeCombatUnit(
        sim.blueprints, "trooper", 1000.0f, {{TestWeaponBlueprints::Entry(flamer)}});
    Entity* rifleman = First(*MakeSquad(infantry, kPlayerA, 0.0f, 0.0f));
    Entity* chief = sim.Spawn(leader, kPlayerA, 2.0f, 0.0f);
    Entity* flamerman = sim.Spawn(trooper, kPlayerA, 4.0f, 0.0f);
    Entity* tank = First(*MakeSquad(vehicle, kEnemy, 10.0f, 0.0f));
    Entity* soldier = First(*MakeSquad(infantry, kEnemy, 12.0f, 0.0f));
    const std::vector<Entity*> candidates = {tank, soldier};
    // The pick tells whose family was used: small arms choose the tank (5 over 1), flamers the
    // soldier (9 over 0). The leader is tried in both places to show that its position among the
    // attackers does not matter.
    const struct
    {
        const char* what;
        std::vector<Entity*> attackers;
        Entity* pick;
    } cases[] = {
        {"equal priorities: the first weapon's family", {rifleman, flamerman}, tank},
        {"the leader's weapon wins the tie", {rifleman, chief}, soldier},
        {"the leader first", {chief, rifleman}, soldier},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(ChooseTargetByPriority(candidates, c.attackers, nullptr), c.pick) << c.what;
    }
    // A leader whose weapon rates lower than the best does not win.
    const_cast<WeaponBag*>(Query<WeaponBag>(*rifle))->targetingPriority = 1.0f;
    EXPECT_EQ(ChooseTargetByPriority(candidates, {chief, rifleman}, nullptr), tank);
}

TEST_F(SquadTargetSearchTest, ARetreatingSquadLosesAHundredPoints)
{
    Squad* brawlers = MakeSquad(brawler, kPlayerA, 0.0f, 0.0f, 2);
    GetSquadCombatBehaviourExt(brawlers)->SetMeleeLeashDistance(20.0f);
    const std::vector<Entity*> attackers = {First(*brawlers),
                                            sim.world.GetEntityFromID(brawlers->GetMemberIDs()[1])};
    Squad* runners = MakeSquad(brawler, kEnemy, 1.0f, 3.0f);
    Entity* runner = First(*runners);
    Entity* far = First(*MakeSquad(brawler, kEnemy, 1.0f, 39.0f));  // 2R - 1: 0.05
    // At a distance of 3 the runner's term is 2 - 3 / 20 = 1.85, far above 0.05. The gap is wide,
    // but much smaller than a hundred points.
    EXPECT_EQ(ChooseBestTarget({runner, far}, attackers, false, false), runner);
    auto* retreat = new Retreating;
    runners->GetController()->AddState(retreat, true);
    // The change takes effect at once, without a simulation tick, so nobody moves and the
    // distances stay those of the first check.
    runners->GetController()->GetStateProcessor().ChangeStateNow(retreat, nullptr);
    // The runner falls to about -98, below even the barely positive score at the edge of the
    // range.
    EXPECT_EQ(ChooseBestTarget({runner, far}, attackers, false, false), far);
    EXPECT_EQ(ChooseBestTarget({runner}, attackers, false, false), runner)
        << "a lone candidate is taken all the same";
}

TEST_F(SquadTargetSearchTest, AnEmptyStructureIsACandidateOnlyAsASharedHold)
{
    const PropertyBagGroup* bunker = simtest::MakeCombatUnit(
        sim.blueprints, "bunker", 1000.0f, {{TestWeaponBlueprints::Entry(rifle)}}, nullptr,
        {"hold_ext", "structure_ext"});
    auto hold = std::make_unique<HoldExtInfo>();
    hold->acceptableTypes.push_back(0);
    hold->numSlots = 4;
    // The bag is handed over to the blueprint here, so its fields have to be filled in beforehand.
    const_cast<PropertyBagGroup&>(*bunker).AddBag(HoldExtInfo::kKey, std::move(hold));
    const_cast<PropertyBagGroup&>(*bunker).AddBag(StructureExtInfo::kKey,
                                                  std::make_unique<StructureExtInfo>());
    Squad* riflemen = MakeSquad(infantry, kPlayerA, 0.0f, 0.0f);
    Entity* structure = sim.Spawn(bunker, kEnemy, 10.0f, 0.0f);
    // Without a hold extension the empty result below would prove nothing about the shared flag.
    ASSERT_NE(GetEntityHoldExt(structure), nullptr);
    Scan();
    std::vector<Entity*> candidates;
    GatherTargetCandidates(candidates, *riflemen, kTargetPriority);
    EXPECT_TRUE(candidates.empty());
    // The blueprint is changed after the structure was spawned and scanned, yet the next gathering
    // accepts it. The flag is thus read at gathering time, and neither a new spawn nor a new scan
    // is needed.
    sim.blueprints.SetValue(bunker, "hold_ext", "shared_hold", 1.0f);
    GatherTargetCandidates(candidates, *riflemen, kTargetPriority);
    EXPECT_EQ(candidates, std::vector<Entity*>{structure});
    const Target found = FindSquadTarget(*riflemen, kTargetPriority, nullptr);
    // The structure was spawned directly and has no squad to name, so the target holds the entity
    // itself.
    ASSERT_EQ(found.GetKind(), Target::TK_Entity) << "an entity without squad";
    EXPECT_EQ(found.GetEntity(), structure);
}

}  // namespace
