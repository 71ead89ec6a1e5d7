// The line of fire over a can-shoot grid: the walk from the aim point back to the shooter, what
// blocks and what is left out, the targets that are always blocked or always clear, the shot
// classification from a place, and where a direct hit lands on the target's box.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/target/target.h"
#include "game/gamemod/simulation/combat/lineoffire.h"
#include "game/gamemod/simulation/combatblueprints.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/testshotlinemap.h"
#include "game/gamemod/simulation/weapon/weaponhardpoint.h"

namespace
{
using simtest::kEnemy;
using simtest::kPlayerA;

// Each test gets a new scene: a two-man rifle squad at the origin, an enemy squad 20 units away
// along +x, and an empty shot grid. Tests add obstacles to the grid and then ask about the line
// between the two squads, so most lines run along x at z = 0.
class LineOfFireTest : public ::testing::Test
{
protected:
    LineOfFireTest()
    {
        // The play area has the same 64 by 64 extent as the grid below and is centred on the world
        // origin, so a cell is one unit wide and its index is the floor of the coordinate plus 32:
        // x = 0.5 falls in column 32, x = -2.5 in column 29.
        sim.world.GetCollisionSystem().SetPlayArea(64.0f, 64.0f);
        // The last argument is the range that the classification test measures against: a target
        // 31 units away is out of reach.
        rifle = weapons.Make("weapons\\rifle", 10.0f, 5, 30.0f);
        unit = simtest::MakeCombatUnit(sim.blueprints, "rifleman", 100.0f,
                                       {{simtest::TestWeaponBlueprints::Entry(rifle)}});
        wall = sim.blueprints.Make("wall", {"line_of_sight_ext"});
        sim.blueprints.SetValue(wall, "line_of_sight_ext", "is_shot_blocking", 1.0f);
        squadBlueprint = sim.SquadBlueprint("squad");
        shooters = sim.SpawnSquad(squadBlueprint, unit, kPlayerA, 2, 0.0f, 0.0f);
        shooter = sim.world.GetEntityFromID(shooters->GetMemberIDs()[0]);
        enemies = sim.SpawnSquad(squadBlueprint, unit, kEnemy, 2, 20.0f, 0.0f);
        victim = sim.world.GetEntityFromID(enemies->GetMemberIDs()[0]);
    }
    // Spawns an ownerless wall and enters its ID in the grid's blocker set. Both halves matter: a
    // wall whose ID is taken out of the set still stands in the world but no longer stops a shot.
    Entity* Blocker(float x, float z)
    {
        Entity* entity = sim.Spawn(wall, Player::InvalidID, x, z);
        map.blockers.insert(entity->GetID());
        return entity;
    }
    static Target On(const Entity& entity)
    {
        Target target;
        target.SetEntity(entity);
        return target;
    }
    static Target On(const Squad& squad)
    {
        Target target;
        target.SetSquad(squad);
        return target;
    }
    static Target At(float x, float z)
    {
        Target target;
        target.SetPosition({x, 0.0f, z});
        return target;
    }

    // Members are destroyed in reverse order, so the weapon blueprints outlive the world whose
    // entities carry those weapons.
    simtest::TestWeaponBlueprints weapons;
    simtest::SimWorld sim;
    simtest::TestShotLineMap map{64, 64};
    const PropertyBagGroup* rifle = nullptr;
    const PropertyBagGroup* unit = nullptr;
    const PropertyBagGroup* wall = nullptr;
    const PropertyBagGroup* squadBlueprint = nullptr;
    Squad* shooters = nullptr;
    Squad* enemies = nullptr;
    Entity* shooter = nullptr;
    Entity* victim = nullptr;
};

TEST_F(LineOfFireTest, WalkVisitsEveryCrossedCellFromTheAimPointBack)
{
    // From (0.5, 0.5) world to (3.5, 1.5): grid cells (32, 32) .. (35, 33), walked backwards.
    map.visited.clear();
    // The line passes exactly through the cell corner at (2, 1). There the walk changes row before
    // column, which is why (34, 32) lies between (34, 33) and (33, 32) and no diagonal step
    // appears.
    EXPECT_FALSE(TestShotLine(&map, {0.5f, 0.5f}, {3.5f, 1.5f}, {}, nullptr));
    const std::vector<std::pair<int32_t, int32_t>> expected = {
        {35, 33}, {34, 33}, {34, 32}, {33, 32}, {32, 32}};
    EXPECT_EQ(map.visited, expected);
    // Straight along a row, and a single cell.
    map.visited.clear();
    EXPECT_FALSE(TestShotLine(&map, {-2.5f, 0.5f}, {0.5f, 0.5f}, {}, nullptr));
    // Columns 29 to 32, both ends included, with the aim point's cell first.
    EXPECT_EQ(map.visited.size(), 4u);
    EXPECT_EQ(map.visited.front(), std::make_pair(32, 32));
    EXPECT_EQ(map.visited.back(), std::make_pair(29, 32));
    map.visited.clear();
    // Both ends lie in cell (32, 32), which must be visited once, not twice.
    EXPECT_FALSE(TestShotLine(&map, {0.2f, 0.2f}, {0.7f, 0.9f}, {}, nullptr));
    EXPECT_EQ(map.visited.size(), 1u);
}

TEST_F(LineOfFireTest, BlockersOnTheLineBlockUnlessLeftOut)
{
    // The line is clear before the wall is placed, so the block that follows is the wall's doing.
    EXPECT_FALSE(CheckLineOfFire(shooter, shooter->GetPosition(), On(*victim), nullptr));
    const Entity* wallPiece = Blocker(10.0f, 0.0f);
    Entity* found = nullptr;
    EXPECT_TRUE(CheckLineOfFire(shooter, shooter->GetPosition(), On(*victim), &found));
    EXPECT_EQ(found, wallPiece);
    // A closed cell blocks with no blocker named.
    map.blockers.clear();
    // Column 44 covers x from 12 to 13, between the shooter and the squad at x = 20.
    map.closed.insert({32 + 12, 32});
    // The pointer still holds the wall from the check before, so the null expected next shows that
    // the call resets it.
    EXPECT_TRUE(CheckLineOfFire(shooter, shooter->GetPosition(), On(*enemies), &found));
    EXPECT_EQ(found, nullptr);
    map.closed.clear();
    // The target itself never blocks the shot at it, nor do the members of a target squad.
    map.blockers.insert(victim->GetID());
    EXPECT_FALSE(CheckLineOfFire(shooter, shooter->GetPosition(), On(*victim), nullptr));
    EXPECT_FALSE(CheckLineOfFire(shooter, shooter->GetPosition(), On(*enemies), nullptr));
    // What stands on an aimed position does not block it; the same object blocks a shot beyond.
    map.blockers.clear();
    // The wall reaches from x = 9.5 to 10.5. An aim at 10.4 lands on it, while an aim at 15 has to
    // pass through it.
    Blocker(10.0f, 0.0f);
    EXPECT_FALSE(CheckLineOfFire(shooter, shooter->GetPosition(), At(10.4f, 0.0f), nullptr));
    EXPECT_TRUE(CheckLineOfFire(shooter, shooter->GetPosition(), At(15.0f, 0.0f), nullptr));
}

TEST_F(LineOfFireTest, ACellNamesItsFirstShotBlocker)
{
    // The wall at (10, 0) stands in grid cells 41..42 by 31..32 (half-size 0.5 on a 64 grid).
    Entity* first = Blocker(10.0f, 0.0f);
    Entity* second = Blocker(10.0f, 0.0f);
    map.closed.insert({5, 5});
    struct Case
    {
        const char* name;
        int32_t column;
        int32_t row;
        const Entity* found;
    };
    // Only a cell under a wall yields an entity. A closed cell has none to name, and indexes off
    // the grid, where rows end at 63, give null as well.
    const Case cases[] = {
        {"under two walls: the first", 42, 32, first}, {"open", 20, 20, nullptr},
        {"closed by itself", 5, 5, nullptr},           {"left of the grid", -1, 32, nullptr},
        {"beyond the last row", 42, 64, nullptr},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(FindCellObjectFlagged(c.column, c.row), c.found) << c.name;
    }
    // The deleted wall's ID stays in the blocker set, yet the lookup must pass over it and return
    // the wall that remains.
    sim.world.DeleteEntity(first->GetID());
    EXPECT_EQ(FindCellObjectFlagged(42, 32), second) << "the one left";
    ShotLineMap::SetInstance(nullptr);
    EXPECT_EQ(FindCellObjectFlagged(42, 32), nullptr) << "no map";
    // The expectations above do not leave the test on failure, so the fixture's map is put back
    // either way.
    ShotLineMap::SetInstance(&map);
}

TEST_F(LineOfFireTest, TargetsThatAreAlwaysBlockedOrClear)
{
    // The wall stands between the two squads, so a clear answer below comes from the kind of
    // target and not from an open line.
    Blocker(10.0f, 0.0f);
    Squad* empty = sim.world.CreateSquad(squadBlueprint, kEnemy);
    // Despite its name this target is the living victim. It serves the case without a shooter,
    // where the wall would otherwise block.
    Target gone = On(*victim);
    Entity* other = sim.Spawn(unit, kEnemy, 25.0f, 0.0f);
    Target goneEntity = On(*other);
    // The target is built while the entity exists and the entity is deleted afterwards, leaving a
    // target that refers to nothing.
    sim.world.DeleteEntity(other->GetID());
    Target direction;
    direction.SetDirection({1.0f, 0.0f, 0.0f});
    struct Case
    {
        const char* name;
        const Entity* shooter;
        Target target;
        bool blocked;
    };
    const Case cases[] = {
        {"the shooter itself", shooter, On(*shooter), true},
        {"its own squad", shooter, On(*shooters), true},
        {"an empty squad", shooter, On(*empty), false},
        {"an entity that is gone", shooter, goneEntity, false},
        {"a direction", shooter, direction, false},
        {"no shooter", nullptr, gone, false},
    };
    for (const Case& c : cases)
    {
        // The start position comes from the fixture's shooter, so the case with a null shooter
        // still has a valid place to fire from.
        EXPECT_EQ(CheckLineOfFire(c.shooter, shooter->GetPosition(), c.target, nullptr), c.blocked)
            << c.name;
    }
}

TEST_F(LineOfFireTest, NoMapOrAnEndOutsideTheWorldIsClear)
{
    Blocker(10.0f, 0.0f);
    // The world ends at x = -32, so this start has no cell. The wall would block the line if it
    // were walked.
    EXPECT_FALSE(CheckLineOfFire(shooter, {-40.0f, 0.0f, 0.0f}, On(*victim), nullptr));
    EXPECT_FALSE(TestShotLine(nullptr, {0.0f, 0.0f}, {20.0f, 0.0f}, {}, nullptr));
    ShotLineMap::SetInstance(nullptr);
    EXPECT_FALSE(CheckLineOfFire(shooter, shooter->GetPosition(), On(*victim), nullptr));
    ShotLineMap::SetInstance(&map);
}

TEST_F(LineOfFireTest, ClassifyShotAndFiringFromAPlace)
{
    const Weapon* weapon = CombatExt::Of(*shooter)->GetActiveWeapons().front();
    struct Case
    {
        const char* name;
        Math::Vector3f from;
        Target target;
        int32_t answer;
    };
    // The line from (0, 10) to the victim at (20, 0) passes through (10, 5), while the line from
    // the origin runs along z = 0 and misses the wall.
    Blocker(10.0f, 5.0f);
    // From x = -11 the victim is 31 units away, just over the range of 30. From (0, 10) it is
    // about 22.4 away, so that refusal is due to the wall and not to distance.
    const Case cases[] = {
        {"in range", {0.0f, 0.0f, 0.0f}, On(*victim), WeaponRecord::AT_CanAttack},
        {"beyond 30", {-11.0f, 0.0f, 0.0f}, On(*victim), WeaponRecord::AT_OutOfRange},
        {"behind the wall", {0.0f, 0.0f, 10.0f}, On(*victim), WeaponRecord::AT_NoLineOfFire},
        {"ground without attack_ground",
         {0.0f, 0.0f, 0.0f},
         At(5.0f, 5.0f),
         WeaponRecord::AT_InvalidTarget},
        {"an own member",
         {0.0f, 0.0f, 0.0f},
         On(*sim.world.GetEntityFromID(shooters->GetMemberIDs()[1])),
         WeaponRecord::AT_InvalidTarget},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ClassifyShot(*weapon, c.from, c.target, false, false), c.answer) << c.name;
    }
    // A weapon that ignores the line of sight takes the shot from behind the wall.
    const PropertyBagGroup* lobber = weapons.Make("weapons\\lobber", 10.0f, 5, 30.0f,
                                                  [](WeaponBag& bag) { bag.ignoreLOS = true; });
    const Entity* thrower =
        sim.Spawn(simtest::MakeCombatUnit(sim.blueprints, "thrower", 100.0f,
                                          {{simtest::TestWeaponBlueprints::Entry(lobber)}}),
                  kPlayerA, 0.0f, 10.0f);
    const Weapon* lob = CombatExt::Of(*thrower)->GetActiveWeapons().front();
    EXPECT_EQ(ClassifyShot(*lob, {0.0f, 0.0f, 10.0f}, On(*victim), false, false),
              WeaponRecord::AT_CanAttack);
    // Ignoring the line of sight does not lift the range limit: 31 units is still too far.
    EXPECT_EQ(ClassifyShot(*lob, {-11.0f, 0.0f, 0.0f}, On(*victim), false, false),
              WeaponRecord::AT_OutOfRange);
    EXPECT_TRUE(CheckLineOfFireFromPosition(On(*enemies), shooter, {0.0f, 0.0f, 0.0f}));
    EXPECT_FALSE(CheckLineOfFireFromPosition(On(*enemies), shooter, {0.0f, 0.0f, 10.0f}));
    // This form fires from where the shooter stands, the origin, so the wall is not in the way.
    EXPECT_TRUE(CheckLineOfFireFromEntity(shooter, On(*victim)));
    // Every weapon of every hardpoint counts, not the active ones alone: a lobber on a second
    // hardpoint takes the shot that the rifle cannot take from behind the wall.
    const Entity* pair =
        sim.Spawn(simtest::MakeCombatUnit(sim.blueprints, "pair", 100.0f,
                                          {{simtest::TestWeaponBlueprints::Entry(rifle)},
                                           {simtest::TestWeaponBlueprints::Entry(lobber)}}),
                  kPlayerA, 0.0f, 10.0f);
    CombatExt* pairCombat = CombatExt::Of(*pair);
    ASSERT_EQ(pairCombat->GetHardpointCount(), 2u);
    // Only the rifle on the first hardpoint stays active, so a positive answer next can only come
    // from the lobber on the second.
    pairCombat->SetActiveWeapons({pairCombat->GetHardpointAt(0)->GetWeapons().front().get()});
    EXPECT_TRUE(CheckLineOfFireFromPosition(On(*victim), pair, {0.0f, 0.0f, 10.0f}));
    // Nothing to aim at, or no combat extension: nothing stops it.
    Squad* empty = sim.world.CreateSquad(squadBlueprint, kEnemy);
    EXPECT_TRUE(CheckLineOfFireFromPosition(On(*empty), shooter, {0.0f, 0.0f, 10.0f}));
    // An entity of the wall blueprint carries no weapons. It stands where the rifle's shot was
    // refused, so the answer does not come from a clear line.
    Entity* bare = sim.Spawn(wall, kPlayerA, 0.0f, 10.0f);
    EXPECT_TRUE(CheckLineOfFireFromEntity(bare, On(*victim)));
}

TEST_F(LineOfFireTest, HitPositionLeavesTheBoxOnTheShootersSide)
{
    // Sizes count from the centre to each face, so the box spans 19 to 21 in x and -0.5 to 0.5 in
    // z.
    victim->SetSize({1.0f, 2.0f, 0.5f});
    Math::Vector3f hit;
    ASSERT_TRUE(GetWeaponHitPosition(*victim, *shooter, hit));
    // The shot comes from x = 0 and meets the near face at 20 - 1 = 19, not the far one at 21.
    EXPECT_FLOAT_EQ(hit.x, 19.0f);  // the heading is +z, so the box is 1 wide along x
    EXPECT_FLOAT_EQ(hit.y, 0.0f);
    EXPECT_FLOAT_EQ(hit.z, 0.0f);
    // A shooter inside the target's centre shoots along its own heading.
    ASSERT_TRUE(GetWeaponHitPosition(*victim, *victim, hit));
    // With the same entity at both ends the centres give no direction, so its +z heading is used
    // and the point lies on the front face, 0 + 0.5.
    EXPECT_FLOAT_EQ(hit.z, 0.5f);
}
}  // namespace
