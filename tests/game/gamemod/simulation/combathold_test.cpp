/*
 * Checks how a garrisoned building finds enemies for its occupants: when it scans, whom it keeps,
 * in what order, and when it drops an ordered target. The fixture builds blueprints for a
 * building, a rifleman and a target, and a test spawns the building, wraps it in a slot manager
 * and then in a combat hold, and adds occupants. Results are read back as entity ids after a tick
 * or a direct scan. The scan depends on world state, so positions, owners and armour types are
 * picked so that one condition at a time decides the outcome.
 */
#include "game/gamemod/simulation/hold/combathold.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/player.h"
#include "engine/corvane/target/target.h"
#include "game/gamemod/simulation/combatblueprints.h"
#include "game/gamemod/simulation/hold/holdslot.h"
#include "game/gamemod/simulation/hold/holdslotmanager.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/markerextinfo.h"
#include "game/gamemod/simulation/propertybags/sightextinfo.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/propertybags/weapondamagebag.h"
#include "game/gamemod/simulation/propertybags/weaponfamilybag.h"
#include "game/gamemod/simulation/simworld.h"

namespace
{
using simtest::kAllyOfA;
using simtest::kEnemy;
using simtest::kPlayerA;

struct CombatHoldTest : ::testing::Test
{
    CombatHoldTest()
    {
        building = sim.blueprints.Make("building", {"marker_ext"});
        GiveAllRoundSlots(building);
        rifle = weapons.Make("weapons\\rifle", 1.0f, 5, 10.0f);
        rifleman = simtest::MakeCombatUnit(sim.blueprints, "rifleman", 100.0f,
                                           {{simtest::TestWeaponBlueprints::Entry(rifle)}}, nullptr,
                                           {"moving_ext"});
        sim.blueprints.SetValue(rifleman, "combat_ext", "max_range", 10.0f);
        // The target gets an armour type because an enemy without one counts 0 for the occupants'
        // weapons and the scan would leave it out.
        target = Typed("target", 0);
    }
    // Two combat slots back to back, each firing over its half of the ground: between them
    // every enemy around the hold is in some slot's field of fire.
    static void GiveAllRoundSlots(const PropertyBagGroup* blueprint)
    {
        auto markers = std::make_unique<MarkerExtInfo>();
        SlotMarker front;
        front.index = 0;
        front.position = {0.0f, 2.0f, 0.0f};
        front.fieldOfFire = 180;
        // The copy shares position and field of fire, so just the index and the facing have to be
        // changed.
        SlotMarker back = front;
        back.index = 1;
        // As a quaternion a half turn has w = cos 90° = 0 and y = sin 90° = 1.
        back.orientation = {0.0f, 1.0f, 0.0f, 0.0f};  // turned about the up axis: facing -z
        markers->slotMarkers = {front, back};
        // Make hands out const blueprints, hence the cast. The bag's ownership moves to the
        // blueprint, so markers is empty afterwards.
        const_cast<PropertyBagGroup&>(*blueprint).AddBag(MarkerExtInfo::kKey, std::move(markers));
    }
    // A blueprint of the armour type.
    const PropertyBagGroup* Typed(const std::string& name, int32_t armourType)
    {
        const PropertyBagGroup* blueprint = sim.blueprints.Make(name, {"type_ext"});
        sim.blueprints.SetValue(blueprint, "type_ext", "armor_type",
                                static_cast<float>(armourType));
        return blueprint;
    }
    // Takes the id from the caller because the first scan's tick depends on it. It spawns whatever
    // building points to at the time of the call, so a test can swap the blueprint first.
    Entity* SpawnWithID(uint32_t id, uint32_t owner, float x = 0.0f)
    {
        Entity* entity = sim.world.CreateEntityWithID(id, building, owner, {x, 0.0f, 0.0f});
        entity->SetEntityFlag(Entity::EF_Alive);
        sim.world.SpawnEntity(*entity, {x, 0.0f, 0.0f});
        return entity;
    }
    simtest::SimWorld sim;
    simtest::TestWeaponBlueprints weapons;
    // Borrowed pointers: rifle comes from weapons, the other three from sim.blueprints, so they
    // are good only as long as the fixture.
    const PropertyBagGroup* rifle = nullptr;
    const PropertyBagGroup* building = nullptr;
    const PropertyBagGroup* rifleman = nullptr;
    const PropertyBagGroup* target = nullptr;
};

TEST_F(CombatHoldTest, TheFirstScanComesAfterTheIdsShareOfTheDelay)
{
    struct Case
    {
        uint32_t id;
        int32_t delay;
        uint32_t ticksToFirstScan;
    };
    // The expected tick is delay - (id mod delay): 5 - 2 = 3 for id 17, 5 - 0 = 5 for id 20. With
    // the delay raised to 1 the remainder is 0 and the first tick scans.
    const Case cases[] = {
        {17, 5, 3},   // 17 mod 5 = 2
        {20, 5, 5},   // 20 mod 5 = 0
        {23, 0, 1},   // a delay below 1 counts as 1
        {29, -4, 1},  //
    };
    for (const Case& c : cases)
    {
        // All cases share one world, so the holds are spread out: ids 17 and 20 stand at x = 680
        // and 800, the closest pair.
        Entity* hold = SpawnWithID(c.id, kPlayerA, static_cast<float>(c.id) * 40.0f);
        HoldSlotManager combatSlots(*hold);
        CombatHold combat(*hold, c.delay, combatSlots);
        EXPECT_GE(combat.GetScanDelay(), 1u);
        // An empty hold's Tick returns false, which would stop the test at the assertion in the
        // loop.
        combat.AddEntity(*sim.Spawn(rifleman, kPlayerA, hold->GetPosition().x, 0.0f));
        uint32_t ticks = 0;
        uint32_t before = combat.GetTicksUntilScan();
        // The cap ends the loop if no scan ever shows; it lies well above the longest delay of 5.
        while (ticks < 20)
        {
            ASSERT_TRUE(combat.Tick());
            ++ticks;
            // Despite its name the value is expected to climb between scans and drop back at one.
            // Id 17 with delay 5 starts at 2 and goes 3, 4, 0, which is three ticks. The test for
            // 0 is needed for a delay of 1, where the value starts at 0 and never gets lower.
            if (combat.GetTicksUntilScan() < before || combat.GetTicksUntilScan() == 0)
            {
                break;
            }
            before = combat.GetTicksUntilScan();
        }
        EXPECT_EQ(ticks, c.ticksToFirstScan) << c.id << " " << c.delay;
    }
}

TEST_F(CombatHoldTest, AnUnownedHoldOrOneWithoutOccupantsNeverScans)
{
    Entity* neutral = SpawnWithID(40, Player::InvalidID);
    sim.Spawn(target, kEnemy, 3.0f, 0.0f);
    HoldSlotManager combatSlots(*neutral);
    CombatHold combat(*neutral, 1, combatSlots);
    // With an occupant inside and an enemy 3 away, the missing owner is the one thing left to keep
    // this hold from scanning.
    combat.AddEntity(*sim.Spawn(rifleman, kPlayerA, 0.0f, 0.0f));
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_FALSE(combat.Tick());
    }
    EXPECT_FALSE(combat.ScanCloseEnemies());
    EXPECT_TRUE(combat.GetCloseEnemies().empty());

    Entity* owned = SpawnWithID(60, kPlayerA, 100.0f);
    HoldSlotManager emptySlots(*owned);
    CombatHold empty(*owned, 1, emptySlots);
    EXPECT_FALSE(empty.Tick());
    EXPECT_TRUE(empty.GetCloseEnemies().empty());
}

TEST_F(CombatHoldTest, CloseEnemiesAreNearestFirstTiesByIdAndOnlyEnemies)
{
    Entity* blind = SpawnWithID(45, kPlayerA, 300.0f);
    HoldSlotManager blindSlots(*blind);
    EXPECT_EQ(CombatHold(*blind, 1, blindSlots).GetScanRange(), 0.0f)
        << "no sight and nobody inside reaches anything";
    // A watchtower that sees 10 around it.
    building = sim.blueprints.Make("tower", {"sight_ext", "marker_ext"});
    // The new blueprint needs its own slots, and both bags go on before the hold is spawned from
    // it.
    GiveAllRoundSlots(building);
    auto sight = std::make_unique<SightExtInfo>();
    sight->sightRadius = 10.0f;
    const_cast<PropertyBagGroup&>(*building).AddBag(SightExtInfo::kKey, std::move(sight));
    Entity* hold = SpawnWithID(50, kPlayerA);
    HoldSlotManager combatSlots(*hold);
    CombatHold combat(*hold, 1, combatSlots);
    Entity* occupant = sim.Spawn(rifleman, kPlayerA, 0.0f, 0.0f);
    combat.AddEntity(*occupant);
    // Sight alone would give exactly 10, so an occupant must be able to carry the range beyond it.
    EXPECT_GT(combat.GetScanRange(), 10.0f);
    const uint32_t far = sim.Spawn(target, kEnemy, 8.0f, 0.0f)->GetID();
    const uint32_t tieB = sim.Spawn(target, kEnemy, 0.0f, 4.0f)->GetID();
    const uint32_t tieA = sim.Spawn(target, kEnemy, 0.0f, -4.0f)->GetID();
    // Nearer than any enemy, so it would head the list if owners were not told apart.
    sim.Spawn(target, kAllyOfA, 2.0f, 0.0f);
    sim.Spawn(target, kEnemy, 40.0f, 0.0f);  // out of range
    ASSERT_TRUE(combat.ScanCloseEnemies());
    // The distances are 4, 4 and 8. tieB was spawned before tieA and is expected first, so the
    // letters run against the id order.
    EXPECT_EQ(combat.GetCloseEnemies(), (std::vector<uint32_t>{tieB, tieA, far}));

    // Only enemies some enabled combat slot has in its field of fire: with the back slot
    // disabled the enemy behind the hold goes (the one beside it is still on the front slot's
    // edge); a tower without combat slots sees nobody.
    combatSlots.FindSlot(1)->SetState(HoldSlot::SS_Disabled);
    ASSERT_TRUE(combat.ScanCloseEnemies());
    EXPECT_EQ(combat.GetCloseEnemies(), (std::vector<uint32_t>{tieB, far}));
    combatSlots.FindSlot(1)->SetState(HoldSlot::SS_Enabled);
    const PropertyBagGroup* open = sim.blueprints.Make("open tower", {"sight_ext"});
    const_cast<PropertyBagGroup&>(*open).AddBag(SightExtInfo::kKey,
                                                []
                                                {
                                                    auto info = std::make_unique<SightExtInfo>();
                                                    info->sightRadius = 10.0f;
                                                    return info;
                                                }());
    // It stands where the first tower does, with the same enemies 4 and 8 away and an occupant
    // inside, so the lack of slots alone makes the scan fail.
    Entity* bare = sim.world.CreateEntityWithID(70, open, kPlayerA, {0.0f, 0.0f, 0.0f});
    bare->SetEntityFlag(Entity::EF_Alive);
    sim.world.SpawnEntity(*bare, {0.0f, 0.0f, 0.0f});
    HoldSlotManager noSlots(*bare);
    CombatHold blindTower(*bare, 1, noSlots);
    blindTower.AddEntity(*sim.Spawn(rifleman, kPlayerA, 0.0f, 0.0f));
    EXPECT_FALSE(blindTower.ScanCloseEnemies());

    // The ordered target: a squad's nearest member; gone when its entity dies; forgotten with
    // the last occupant.
    Entity* aimed = sim.world.GetEntityFromID(tieA);
    Target order;
    order.SetEntity(*aimed);
    combat.SetTarget(order);
    EXPECT_EQ(combat.GetTargetEntity(), aimed);
    // Clearing the flag stands in for death: the entity object stays valid, yet the hold must stop
    // returning it.
    aimed->ClearEntityFlag(Entity::EF_Alive);
    EXPECT_TRUE(combat.Tick());
    EXPECT_EQ(combat.GetTargetEntity(), nullptr);
    EXPECT_EQ(combat.GetTicksUntilScan(), 0u) << "the hold looked again at its next tick";
    combat.SetTarget(order);
    combat.RemoveEntity(*occupant);
    EXPECT_EQ(combat.GetTargetEntity(), nullptr);
}

// The scan keeps only enemies the occupants' weapons are worth something against: the weapon
// family's damage multiplier at the target's armour type, 1 beyond the list or without a damage
// type, nothing for a target without a type.
TEST_F(CombatHoldTest, TheScanKeepsEnemiesTheOccupantsWeaponsCanHurt)
{
    WeaponDamageBag damage;
    damage.armourDamageMultipliers = {0.0f, 0.5f};
    WeaponFamilyBag family;
    family.damageBag = &damage;
    // The occupant's weapon refers to this bag, so the family set here decides its factor. Both
    // bags are locals, and the pointer is cleared again before they go out of scope.
    const_cast<WeaponBag&>(*RequireWeaponBag(*rifle)).familyBag = &family;
    Entity* hold = SpawnWithID(60, kPlayerA, 100.0f);
    HoldSlotManager combatSlots(*hold);
    CombatHold combat(*hold, 1, combatSlots);
    combat.AddEntity(*sim.Spawn(rifleman, kPlayerA, 100.0f, 0.0f));
    struct Case
    {
        const char* what;
        const PropertyBagGroup* blueprint;
        float factor;
    };
    // The armour type indexes the two multipliers: 0 gives 0, 1 gives 0.5, and 5 is past the end
    // and gives 1.
    const Case cases[] = {
        {"armour the rifle does nothing to", Typed("tank", 0), 0.0f},
        {"armour it does half to", Typed("infantry", 1), 0.5f},
        {"an armour type beyond the list", Typed("other", 5), 1.0f},
        {"no type at all", sim.blueprints.Make("rock", {}), 0.0f},
    };
    // The enemies land at x = 97, 99, 101 and 103 with z = 3, at most about 4.2 from the hold and
    // on the front slot's side. This building has no sight, so the reach comes from the occupant.
    float x = 97.0f;
    for (const Case& c : cases)
    {
        Entity* enemy = sim.Spawn(c.blueprint, kEnemy, x, 3.0f);
        x += 2.0f;
        // With a single occupant the sum is just that weapon's factor, and the values are exact in
        // binary, so plain equality works.
        EXPECT_EQ(SumOccupantTargetFactors(combat.GetOccupants(), *enemy), c.factor) << c.what;
        combat.ScanCloseEnemies();
        const std::vector<uint32_t>& found = combat.GetCloseEnemies();
        // Enemies of earlier cases stay in the world, so the check looks for this one's id instead
        // of comparing the whole list.
        EXPECT_EQ(std::find(found.begin(), found.end(), enemy->GetID()) != found.end(),
                  c.factor > 0.0f)
            << c.what;
    }
    const_cast<WeaponBag&>(*RequireWeaponBag(*rifle)).familyBag = nullptr;
    // Armour type 0 gave 0 while the family was set, so a result of 1 can only come from its
    // absence.
    EXPECT_EQ(GetWeaponTargetTypeFactor(RequireWeaponBag(*rifle),
                                        *sim.Spawn(Typed("plain", 0), kEnemy, 0.0f, 50.0f)),
              1.0f)
        << "a family without a damage type counts 1";
    // No weapon at all counts 0, unlike a weapon without a family.
    EXPECT_EQ(GetWeaponTargetTypeFactor(nullptr, *sim.Spawn(target, kEnemy, 0.0f, 60.0f)), 0.0f);
}

TEST(SortByDistanceStable, EqualDistancesGoByIdWhateverTheInputOrder)
{
    simtest::SimWorld sim;
    const PropertyBagGroup* blueprint = sim.blueprints.Make("dot", {});
    Entity* a = sim.Spawn(blueprint, kPlayerA, 1.0f, 0.0f);
    Entity* b = sim.Spawn(blueprint, kPlayerA, -1.0f, 0.0f);
    Entity* c = sim.Spawn(blueprint, kPlayerA, 0.5f, 0.0f);
    // b comes before a at the same distance of 1, so keeping the input order would give c, b, a;
    // only the comparison by id puts a ahead.
    std::vector<Entity*> entities = {b, a, c};
    SortByDistanceStable(entities, 0.0f, 0.0f);
    EXPECT_EQ(entities, (std::vector<Entity*>{c, a, b}));
}
}  // namespace
