// The AI's live ratings: a weapon's damage per armour type (the melee swing cycle, the damage
// family's multipliers, suppression), an entity's hit points on its armour type (capped at 10)
// scaled by its health, and a squad's sum of members counted as one squad.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/squad/squad.h"
#include "game/gamemod/ai/aiclassrating.h"
#include "game/gamemod/simulation/combatblueprints.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/squadcombatbehaviourextinfo.h"
#include "game/gamemod/simulation/propertybags/weapondamagebag.h"
#include "game/gamemod/simulation/propertybags/weaponfamilybag.h"
#include "game/gamemod/simulation/simworld.h"

namespace
{
using simtest::TestWeaponBlueprints;

// Every test builds its weapons and units in one SimWorld and rates them through the free Compute
// functions. The weapon bags made here point at the fixture's own family bag, and that at its
// damage bag, by plain address, so those pointers are good only while the fixture lives. The
// expected numbers therefore all go back to the two multipliers set in the constructor.
class LiveRatingTest : public ::testing::Test
{
protected:
    LiveRatingTest()
    {
        // The position in the list is the armour type: type 0 takes half damage and type 1 double.
        // Types past the end of the list count as 1, which the first test reads at index 10.
        damage.armourDamageMultipliers.push_back(0.5f);
        damage.armourDamageMultipliers.push_back(2.0f);
        family.damageBag = &damage;
    }

    // A ranged weapon of 10 damage a 5-tick cycle that suppresses, of the family above.
    const PropertyBagGroup* Rifle()
    {
        // Make hands out a const group, so the bag has to be cast before the family and the
        // suppression values can be filled in. Each test calls this once, so the blueprint name is
        // used once per world.
        const PropertyBagGroup* rifle = weapons.Make("weapons\\rifle", 10.0f, 5, 30.0f);
        auto& bag = const_cast<WeaponBag&>(*RequireWeaponBag(*rifle));
        bag.familyBag = &family;
        bag.suppressionRadius = 4.0f;
        // The mean is (1 + 1 + 0 + 0) / 4 = 0.5, above 0, and the radius of 4 is above 1, so both
        // conditions for a suppressive weapon hold.
        bag.damageCourageRangeModifier = {1.0f, 1.0f, 0.0f, 0.0f};
        return rifle;
    }

    simtest::SimWorld sim;
    TestWeaponBlueprints weapons;
    WeaponDamageBag damage;
    WeaponFamilyBag family;
};

TEST_F(LiveRatingTest, AWeaponDealsItsRateTimesItsFamilysMultipliers)
{
    struct Case
    {
        const char* what;
        bool melee;
        int32_t cooldown;
        int32_t windUp;
        int32_t windDown;
        float rate;  // per second, before the multipliers; 0: the bag's own damage rate
    };
    // The first row's cycle is cooldown 5 + wind-up 2 + wind-down 3 = 10 ticks, so 12 / 10 * 10 =
    // 12 per second. The second row has a cycle of 0, where a division would have no meaning, and
    // expects the plain damage of 12. The third keeps the same cycle but is ranged, and its 0
    // hands the choice of rate to the bag.
    const Case cases[] = {
        {"melee: damage over the cycle in ticks, times 10", true, 5, 2, 3, 12.0f},
        {"melee without a cycle: the damage itself", true, 0, 0, 0, 12.0f},
        {"ranged: the bag's damage rate", false, 5, 2, 3, 0.0f},
    };
    // The counter runs on through both loops, giving w1 to w3 and then s4 to s6, so no two weapons
    // in this world share a name.
    int made = 0;
    for (const Case& c : cases)
    {
        const PropertyBagGroup* weapon =
            weapons.Make("weapons\\w" + std::to_string(++made), 12.0f, c.cooldown, 2.0f);
        auto& bag = const_cast<WeaponBag&>(*RequireWeaponBag(*weapon));
        bag.isMelee = c.melee;
        bag.windUp = c.windUp;
        bag.windDown = c.windDown;
        bag.familyBag = &family;
        const float rate = c.rate > 0.0f ? c.rate : bag.GetDamageRate();
        // The second argument scales the whole vector. For the melee rows at 0.5 that gives 0.5 *
        // 12 * 0.5 = 3 on armour type 0, 2 * 12 * 0.5 = 12 on type 1 and 12 * 0.5 = 6 where the
        // family lists nothing.
        const AIClassRating::Vector vector = ComputeWeaponDamageVector(weapon, 0.5f);
        EXPECT_FLOAT_EQ(vector[0], 0.5f * rate * 0.5f) << c.what;
        EXPECT_FLOAT_EQ(vector[1], 2.0f * rate * 0.5f) << c.what;
        EXPECT_FLOAT_EQ(vector[10], rate * 0.5f) << c.what << ": 1 past the family's list";
        EXPECT_EQ(IsWeaponMelee(weapon), c.melee) << c.what;
        EXPECT_FALSE(IsWeaponSuppressive(weapon)) << c.what;
    }
    // A missing weapon rates as the value-initialised vector rather than failing, so a caller may
    // pass an empty slot.
    EXPECT_EQ(ComputeWeaponDamageVector(nullptr, 1.0f), AIClassRating::Vector{});

    // Suppressive: a radius above 1 and a positive mean courage modifier.
    struct Suppression
    {
        float radius;
        std::array<float, 4> courage;
        bool suppressive;
    };
    // Each row tests one side of the rule: a mean of 0.25 is enough, a radius of exactly 1 is not,
    // and modifiers of 1 and -1 cancel to a mean of 0, which is not positive.
    for (const Suppression& c : {Suppression{4.0f, {1.0f, 0.0f, 0.0f, 0.0f}, true},
                                 Suppression{1.0f, {1.0f, 1.0f, 1.0f, 1.0f}, false},
                                 Suppression{4.0f, {1.0f, -1.0f, 0.0f, 0.0f}, false}})
    {
        const PropertyBagGroup* weapon =
            weapons.Make("weapons\\s" + std::to_string(++made), 1.0f, 5, 2.0f);
        auto& bag = const_cast<WeaponBag&>(*RequireWeaponBag(*weapon));
        bag.suppressionRadius = c.radius;
        bag.damageCourageRangeModifier = c.courage;
        EXPECT_EQ(IsWeaponSuppressive(weapon), c.suppressive) << c.radius;
    }
}

TEST_F(LiveRatingTest, AnEntityCountsItsHealthOnItsArmourTypeAndItsWeapon)
{
    const PropertyBagGroup* rifle = Rifle();
    struct Case
    {
        float armourType;
        size_t counted;
    };
    // Types 2 and 10 land on their own index. 13 is past the last index and is counted on 10, so
    // an oversized value in a blueprint cannot index outside the vector.
    for (const Case& c : {Case{2.0f, 2}, Case{10.0f, 10}, Case{13.0f, 10}})
    {
        // Two rows share the counted index 10, so the armour type is part of the name as well;
        // without it both would ask for the same blueprint.
        const PropertyBagGroup* unit = simtest::MakeCombatUnit(
            sim.blueprints, "ebps\\unit" + std::to_string(c.counted) + std::to_string(c.armourType),
            200.0f, {{TestWeaponBlueprints::Entry(rifle)}});
        sim.blueprints.SetValue(unit, "type_ext", "armor_type", c.armourType);
        Entity* entity = sim.Spawn(unit, simtest::kPlayerA, 5.0f, 5.0f);
        // QI is asked by extension id and the static_cast relies on that id alone, so the pointer
        // is checked before the health is set through it.
        auto* health = static_cast<HealthExt*>(entity->GetController()->QI(EXTID_Health));
        ASSERT_NE(health, nullptr);
        // 50 of 200 points is a quarter, so the durability is 200 * 0.25 = 50, all of it on one
        // armour type.
        health->SetHealth(50.0f);
        const AIClassRating rating = ComputeEntityClassRating(*entity);
        EXPECT_FLOAT_EQ(rating.durability[c.counted], 50.0f) << "200 at a quarter health";
        EXPECT_FLOAT_EQ(rating.GetStrength(), 50.0f) << c.armourType;
        // The rifle sits on the first hardpoint, so its vector is taken at scale 1 and must match
        // exactly, not just nearly.
        EXPECT_EQ(rating.rangedDamage, ComputeWeaponDamageVector(rifle, 1.0f)) << "armed";
        EXPECT_EQ(rating.meleeDamage, AIClassRating::Vector{}) << "no melee weapon";
        EXPECT_EQ(rating.suppressing, 1);
        EXPECT_EQ(rating.suppressionImmune, 1) << "no squad";
        EXPECT_EQ(rating.members, 1);
    }
}

TEST_F(LiveRatingTest, AWeaponOnALaterHardpointCountsHalf)
{
    const PropertyBagGroup* rifle = Rifle();
    // The outer list holds the hardpoints and the inner ones their weapons. The first is left
    // empty to show that the half goes by the hardpoint's position, not by how many armed ones
    // come before it.
    const PropertyBagGroup* unit = simtest::MakeCombatUnit(
        sim.blueprints, "ebps\\sidearm", 80.0f, {{}, {TestWeaponBlueprints::Entry(rifle)}});
    const AIClassRating rating =
        ComputeEntityClassRating(*sim.Spawn(unit, simtest::kPlayerA, 5.0f, 5.0f));
    const AIClassRating::Vector full = ComputeWeaponDamageVector(rifle, 1.0f);
    // Guards the next check: if the full value were 0, half of it would match whatever the scale
    // was.
    EXPECT_GT(full[1], 0.0f);
    EXPECT_FLOAT_EQ(rating.rangedDamage[1], 0.5f * full[1]) << "the first hardpoint is empty";
    EXPECT_FLOAT_EQ(rating.durability[0], 80.0f);
}

TEST_F(LiveRatingTest, ASquadSumsItsMembersAsOneSquad)
{
    const PropertyBagGroup* rifle = Rifle();
    const PropertyBagGroup* unit = simtest::MakeCombatUnit(sim.blueprints, "ebps\\rifleman", 60.0f,
                                                           {{TestWeaponBlueprints::Entry(rifle)}});
    const std::vector<std::string> bags = {"squad_loadout_ext", "squad_ui_ext",
                                           "squad_formation_ext"};
    // The two squad blueprints have the same bags and differ only in the combat behaviour bag
    // added to the second, so a difference in immunity can come from that bag alone.
    const PropertyBagGroup* plain = sim.blueprints.Make("sbps\\plain", bags, BGT_Squad);
    const PropertyBagGroup* steady = sim.blueprints.Make("sbps\\steady", bags, BGT_Squad);
    auto behaviour = std::make_unique<SquadCombatBehaviourExtInfo>();
    // The flag is set before the bag is moved into the group, since the local pointer is empty
    // afterwards.
    behaviour->canBeSuppressed = true;
    const_cast<PropertyBagGroup*>(steady)->AddBag(SquadCombatBehaviourExtInfo::kKey,
                                                  std::move(behaviour));
    struct Case
    {
        const PropertyBagGroup* squad;
        int count;
        int32_t immune;
    };
    // Three members without the bag sum to an immunity of 3, and one member to 1. With a bag that
    // allows suppression the same three give 0, so the bag replaces the sum instead of adding to
    // it.
    for (const Case& c : {Case{plain, 3, 3}, Case{steady, 3, 0}, Case{plain, 1, 1}})
    {
        const Squad* squad = sim.SpawnSquad(c.squad, unit, simtest::kPlayerA, c.count, 0.0f, 0.0f);
        const AIClassRating rating = ComputeSquadClassRating(*squad);
        // Durability and damage grow with the squad, 3 * 60 = 180 for three riflemen, while the
        // member and suppressing counts below stay at 1 whatever its size.
        EXPECT_FLOAT_EQ(rating.durability[0], 60.0f * static_cast<float>(c.count));
        EXPECT_FLOAT_EQ(rating.rangedDamage[1],
                        ComputeWeaponDamageVector(rifle, 1.0f)[1] * static_cast<float>(c.count));
        EXPECT_EQ(rating.members, 1) << c.count << " members count as one squad";
        EXPECT_EQ(rating.suppressing, 1);
        EXPECT_EQ(rating.suppressionImmune, c.immune)
            << "the blueprint's bag decides; without one the members' sum stays";
        EXPECT_EQ(GetPrimaryArmourType(*c.squad), 0u) << "not in a tuning";
    }
    // A squad created directly in the world has no entities yet, so its member count stays 0
    // instead of the 1 a manned squad gets.
    const Squad* empty = sim.world.CreateSquad(plain, simtest::kPlayerA);
    EXPECT_EQ(ComputeSquadClassRating(*empty).members, 0) << "no members: an empty rating";
}
}  // namespace
