/*
 * Checks the lookups that tell which weapon an entity or squad is using, whether a weapon can
 * suppress, and which damage, courage and accuracy multipliers a target's cover gives. The fixture
 * builds a two-member squad, an enemy shooter and a damage bag in a simulated world, and installs
 * a fake cover source that the lookups read. Cover cases first set the fake's ground, objects and
 * own cover, then read the three multipliers back together. The hold case also moves the squad
 * through its hold states, since these decide whether the hold's cover replaces the rest.
 */
#include "game/gamemod/simulation/weapon/weaponcoverlookups.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/weapon/rangedweapon.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "game/gamemod/simulation/cover/coverqueries.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/extensions/postureext.h"
#include "game/gamemod/simulation/extensions/squadholdableext.h"
#include "game/gamemod/simulation/fakerecords.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/propertybags/weapondamagebag.h"
#include "game/gamemod/simulation/scopedfamilies.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/weapon/weapon.h"

namespace
{
// Cover known by entity id and by the x of a position, and the cover objects between a target
// and any shooter.
class TestCover : public CoverQueries
{
public:
    // Installation is global, so the fake answers from here until the destructor clears the
    // pointer; two live instances would overwrite each other.
    TestCover() { CoverQueries::Install(this); }
    ~TestCover() override { CoverQueries::Install(nullptr); }
    int32_t GetEntityCoverType(const Entity& entity) const override
    {
        auto at = current.find(entity.GetID());
        return at != current.end() ? at->second : kNoCover;
    }
    int32_t GetCoverTypeAt(const Math::Vector2f& position) const override
    {
        // Only x decides. The cover cases get unknown ground by setting terrain to kNoCover, not
        // by moving the target past x = 50.
        return position.x < 50.0f ? terrain : kNoCover;
    }
    void CollectBlockingObjCoverTypes(const Entity&, const Math::Vector3f&,
                                      std::vector<int32_t>& types) const override
    {
        // Appends in list order and ignores both the target and the position, so the objects apply
        // to whatever pair the lookup asks about.
        types.insert(types.end(), objects.begin(), objects.end());
    }
    std::map<uint32_t, int32_t> current;
    int32_t terrain = 0;
    std::vector<int32_t> objects;
};

// Answers yes to both questions for every squad, so the hold's view never changes between cases
// and only the state kept in the squad's own holdable extension can make a difference.
class Holding : public HoldExt
{
public:
    explicit Holding(EntityController& controller) : HoldExt(controller) {}
    bool IsSquadHeld(const Squad&) const override { return true; }
    bool IsSquadLoading(const Squad&) const override { return true; }
};

// The caller owns the group, while a weapon entry refers to it by raw pointer. Tests therefore
// declare their blueprints before the weapons made from them, so that the weapons are destroyed
// first.
std::unique_ptr<PropertyBagGroup> WeaponBlueprint(const char* name, bool melee, uint32_t id)
{
    auto group = std::make_unique<PropertyBagGroup>(name, name, 9, id);
    auto bag = std::make_unique<WeaponBag>();
    bag->isMelee = melee;
    group->AddBag(WeaponBag::kKey, std::move(bag));
    group->SetLoadComplete();
    return group;
}

struct LookupTest : ::testing::Test
{
    LookupTest()
    {
        // The cover extension matters as much as the combat one: an entity without it gets no
        // multipliers written at all, as the bare entity in a later test shows.
        soldier = sim.blueprints.Make("soldier", {"combat_ext", "cover_ext"});
        squad = sim.SpawnSquad(sim.SquadBlueprint("line", {"squad_holdable_ext"}), soldier,
                               simtest::kPlayerA, 2, 0.0f, 0.0f);
        target = sim.world.GetEntityFromID(squad->GetMemberIDs()[0]);
        shooter = sim.Spawn(soldier, simtest::kEnemy, 0.0f, 20.0f);
        // Multipliers by cover type 0 (open), 1 (light), 2 (heavy), 3 (garrison).
        damage.coverDamageMultipliers = {1.0f, 0.75f, 0.5f, 0.25f};
        // Above index 0 no value occurs twice across the three lists, so a result shows which list
        // and which type it came from: type 2 reads 0.5, 0.6, 0.7. Index 0 is 1.0 throughout, the
        // same as the result for a type outside the lists.
        damage.coverCourageDamageMultipliers = {1.0f, 0.8f, 0.6f, 0.4f};
        damage.coverAccuracyMultipliers = {1.0f, 0.9f, 0.7f, 0.3f};
    }
    // Returns an enabled weapon that is not yet mounted. The caller keeps ownership and hands raw
    // pointers to SetActiveWeapons.
    std::unique_ptr<Weapon> MakeWeapon(Entity& owner, const PropertyBagGroup* blueprint,
                                       int32_t hardpoint)
    {
        CombatExtInfo::WeaponEntry entry;
        entry.weapon = blueprint;
        CombatExtInfo::HardpointInfo info;
        info.index = hardpoint;
        auto weapon = std::make_unique<RangedWeapon>(*owner.GetController(), entry, info);
        weapon->SetEnabled(true);
        return weapon;
    }
    // The three multipliers, -1 where nothing was written.
    std::vector<float> Multipliers(const Entity* from)
    {
        float d = -1.0f;
        float k = -1.0f;
        float a = -1.0f;
        // The two lookups take their entities in opposite order: target then shooter here, shooter
        // then target in the accuracy call.
        GetCoverDamageMultipliers(damage, *target, from, &d, &k);
        GetCoverAccuracyMultiplier(from, *target, damage, &a);
        return {d, k, a};
    }

    // Declared before the cover fake, so it is built first and destroyed last; the fake is
    // uninstalled while the world still exists.
    simtest::SimWorld sim;
    TestCover cover;
    WeaponDamageBag damage;
    const PropertyBagGroup* soldier = nullptr;
    Squad* squad = nullptr;
    Entity* target = nullptr;
    Entity* shooter = nullptr;
};

TEST_F(LookupTest, EnabledWeaponsAndTheCurrentChoice)
{
    const auto sword = WeaponBlueprint("weapon\\sword", true, 101);
    const auto rifle = WeaponBlueprint("weapon\\rifle", false, 102);
    const auto pistol = WeaponBlueprint("weapon\\pistol", false, 103);
    auto blade = MakeWeapon(*target, sword.get(), 0);
    auto gun = MakeWeapon(*target, rifle.get(), 1);
    auto sidearm = MakeWeapon(*target, pistol.get(), 2);
    CombatExt& combat = *CombatExt::Of(*target);

    // No mounted weapon on either member: the squad has none enabled.
    EXPECT_TRUE(HasNoEnabledWeapon(target));
    EXPECT_TRUE(SquadHasNoEnabledWeapon(squad));
    EXPECT_EQ(GetEntityCurrentWeapon(target), nullptr);
    // A marker that no hardpoint here uses: if the lookup finds no weapon, it must leave the
    // output as it was.
    int32_t hardpoint = -7;
    EXPECT_EQ(GetEntityCurrentWeaponBlueprint(target, &hardpoint), nullptr);
    EXPECT_EQ(hardpoint, -7);

    // The first enabled ranged weapon is the current one; a disabled one is passed over.
    gun->SetEnabled(false);
    // Hardpoint 0 holds a melee weapon and 1 the disabled rifle, so the ranged choice falls to the
    // pistol on hardpoint 2.
    combat.SetActiveWeapons({blade.get(), gun.get(), sidearm.get()});
    EXPECT_EQ(combat.GetMeleeWeapon(), blade.get());
    EXPECT_EQ(combat.GetRangedWeapon(), sidearm.get());
    EXPECT_FALSE(HasNoEnabledWeapon(target));
    EXPECT_FALSE(SquadHasNoEnabledWeapon(squad));
    EXPECT_EQ(GetEntityCurrentWeapon(target), sidearm.get());
    EXPECT_EQ(GetEntityCurrentWeaponBlueprint(target, &hardpoint), sidearm->GetWeaponBag());
    EXPECT_EQ(hardpoint, 2);
    EXPECT_EQ(GetEntityCurrentWeaponBlueprint(target, nullptr), sidearm->GetWeaponBag());

    // A forced weapon wins; the hardpoint is the forced weapon's.
    combat.SetForcedWeapon(blade.get());
    EXPECT_EQ(GetEntityCurrentWeaponBlueprint(target, &hardpoint), blade->GetWeaponBag());
    // The variable still held 2 from the pistol, so 0 proves that it was written again.
    EXPECT_EQ(hardpoint, 0);
    combat.SetForcedWeapon(nullptr);

    // All disabled: none enabled, whatever is mounted.
    blade->SetEnabled(false);
    // The rifle was disabled earlier, so this leaves all three mounted weapons off.
    sidearm->SetEnabled(false);
    EXPECT_TRUE(HasNoEnabledWeapon(target));
    // A squad counts its members spawned or not.
    combat.SetActiveWeapons({});
    Entity* second = sim.world.GetEntityFromID(squad->GetMemberIDs()[1]);
    auto spare = MakeWeapon(*second, rifle.get(), 0);
    CombatExt::Of(*second)->SetActiveWeapons({spare.get()});
    // The first member has no weapons mounted by now, so the squad's answer can only come from
    // this despawned member.
    sim.world.DespawnEntity(*second);
    EXPECT_FALSE(SquadHasNoEnabledWeapon(squad));
    // Without CombatExt or entity, and for a squad without members.
    Entity* rock = sim.Spawn(sim.blueprints.Make("rock", {}), simtest::kPlayerA, 9.0f, 9.0f);
    EXPECT_TRUE(HasNoEnabledWeapon(rock));
    EXPECT_TRUE(HasNoEnabledWeapon(nullptr));
    EXPECT_EQ(GetEntityCurrentWeapon(rock), nullptr);
    EXPECT_TRUE(SquadHasNoEnabledWeapon(
        sim.world.CreateSquad(sim.SquadBlueprint("empty"), simtest::kPlayerA)));
    EXPECT_TRUE(SquadHasNoEnabledWeapon(nullptr));
}

TEST_F(LookupTest, CanWeaponSuppress)
{
    struct Case
    {
        float radius;
        std::array<float, 4> bands;
        bool suppresses;
    };
    // The radius must exceed 1 (1.0 fails, 1.01 passes) and the four bands must add up to more
    // than 0. Bands 1, -1, 0.5, -0.5 sum to 0 and fail although two are positive; 2, -1, 0, 0 sum
    // to 1 and pass.
    const Case cases[] = {
        {5.0f, {1.0f, 1.0f, 1.0f, 1.0f}, true},    {1.0f, {1.0f, 1.0f, 1.0f, 1.0f}, false},
        {1.01f, {0.0f, 0.0f, 0.0f, 0.1f}, true},   {5.0f, {0.0f, 0.0f, 0.0f, 0.0f}, false},
        {5.0f, {1.0f, -1.0f, 0.5f, -0.5f}, false}, {5.0f, {2.0f, -1.0f, 0.0f, 0.0f}, true},
    };
    for (const Case& c : cases)
    {
        WeaponBag bag;
        bag.suppressionRadius = c.radius;
        bag.damageCourageRangeModifier = c.bands;
        EXPECT_EQ(CanWeaponSuppress(&bag), c.suppresses) << c.radius << " " << c.bands[0];
    }
    EXPECT_FALSE(CanWeaponSuppress(nullptr));
}

TEST_F(LookupTest, CoverMultipliersFromTheGroundTheObjectsAndTheOwnCover)
{
    struct Case
    {
        const char* name;
        int32_t terrain;
        std::vector<int32_t> objects;
        // Differs from the ground and from each object in every row, so a lookup that used the
        // wrong source would show up in the numbers.
        int32_t current;
        bool withShooter;
        std::vector<float> expected;  // damage, courage, accuracy
    };
    // With a shooter, damage and courage take the stronger of ground and objects, while accuracy
    // looks at the objects alone. In "weaker objects" ground 2 beats object 1, giving 0.5 and 0.6,
    // but accuracy uses type 1 and gives 0.9. Without a shooter only the target's own cover
    // counts, and a type outside the lists, such as 7 or 9, gives 1.0.
    const Case cases[] = {
        // No object between: the ground under the target for damage, 1.0 for accuracy.
        {"open ground", 1, {}, 2, true, {0.75f, 0.8f, 1.0f}},
        {"objects", 0, {2, 1}, 3, true, {0.5f, 0.6f, 0.7f}},
        {"weaker objects", 2, {1}, 3, true, {0.5f, 0.6f, 0.9f}},
        {"unknown ground", CoverQueries::kNoCover, {7}, 3, true, {1.0f, 1.0f, 1.0f}},
        {"own cover without shooter", 0, {2}, 1, false, {0.75f, 0.8f, 0.9f}},
        {"own cover outside the lists", 0, {}, 9, false, {1.0f, 1.0f, 1.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The fake keeps its values between rows, so each row has to set all three.
        cover.terrain = c.terrain;
        cover.objects = c.objects;
        cover.current[target->GetID()] = c.current;
        EXPECT_EQ(Multipliers(c.withShooter ? shooter : nullptr), c.expected);
    }
    // Without a cover extension nothing is written.
    Entity* bare = sim.Spawn(sim.blueprints.Make("bare", {}), simtest::kPlayerA, 3.0f, 3.0f);
    float d = -1.0f;
    float a = -1.0f;
    GetCoverDamageMultipliers(damage, *bare, shooter, &d, nullptr);
    GetCoverAccuracyMultiplier(shooter, *bare, damage, &a);
    EXPECT_EQ(d, -1.0f);
    EXPECT_EQ(a, -1.0f);
}

TEST_F(LookupTest, UnknownGroundCountsAsTheDefaultCoverType)
{
    // The family's default type "tp_open" is its second name here: unknown ground takes its
    // damage multipliers (1 light), and accuracy still ignores the ground.
    const simtest::ScopedFamilies families(
        "CoverDefaultTest", "attrib 1\ntype_cover = { \"tp_heavy\", \"tp_open\", \"tp_light\" }\n");
    ASSERT_TRUE(families.IsLoaded());
    cover.terrain = CoverQueries::kNoCover;
    cover.objects = {};
    EXPECT_EQ(Multipliers(shooter), (std::vector<float>{0.75f, 0.8f, 1.0f}));
    // A known ground type is used directly and not replaced by the default: index 2 gives 0.5 and
    // 0.6.
    cover.terrain = 2;
    EXPECT_EQ(Multipliers(shooter), (std::vector<float>{0.5f, 0.6f, 1.0f}));
}

TEST_F(LookupTest, ASquadHeldInAHoldTakesTheHoldsCoverOnlyOnceInside)
{
    const PropertyBagGroup* bunkerBlueprint = sim.blueprints.Make("bunker", {"hold_ext"});
    sim.blueprints.SetValue(bunkerBlueprint, "hold_ext", "cover_type", 3.0f);
    Entity* bunker = sim.Spawn(bunkerBlueprint, simtest::kPlayerA, 30.0f, 0.0f);
    simtest::Install<Holding>(*bunker->GetController());
    // Ground 1, own cover 2 and hold cover 3 are all different, so the damage value names its
    // source: 0.75 is the ground, 0.5 the target's own cover, 0.25 the hold.
    cover.terrain = 1;
    cover.current[target->GetID()] = 2;
    SquadHoldableExt& holdable = *GetSquadHoldableExtMutable(squad);
    struct Case
    {
        int32_t state;
        std::vector<float> withShooter;
        std::vector<float> without;
    };
    // While loading or unloading the squad is treated as if outside: ground with a shooter, own
    // cover without one. Once held, the hold's type 3 applies in both cases.
    const Case cases[] = {
        {SquadHoldableExt::HS_Loading, {0.75f, 0.8f, 1.0f}, {0.5f, 0.6f, 0.7f}},
        {SquadHoldableExt::HS_Held, {0.25f, 0.4f, 0.3f}, {0.25f, 0.4f, 0.3f}},
        {SquadHoldableExt::HS_Unloading, {0.75f, 0.8f, 1.0f}, {0.5f, 0.6f, 0.7f}},
    };
    for (const Case& c : cases)
    {
        holdable.SetHold(bunker, c.state);
        EXPECT_EQ(Multipliers(shooter), c.withShooter) << c.state;
        EXPECT_EQ(Multipliers(nullptr), c.without) << c.state;
    }
    // A hold cover type beyond the lists counts as 1.0.
    sim.blueprints.SetValue(bunkerBlueprint, "hold_ext", "cover_type", 12.0f);
    // The loop ended in the unloading state, so the squad must be put back inside before the
    // changed cover type can count.
    holdable.SetHold(bunker, SquadHoldableExt::HS_Held);
    EXPECT_EQ(Multipliers(shooter), (std::vector<float>{1.0f, 1.0f, 1.0f}));
}

TEST_F(LookupTest, PostureExtensionLookup)
{
    // The fixture's soldier blueprint lists only the combat and cover extensions, so there is no
    // posture extension to find.
    EXPECT_EQ(GetEntityPostureExt(target), nullptr);
    EXPECT_EQ(GetEntityPostureExt(nullptr), nullptr);
    const PropertyBagGroup* walker = sim.blueprints.Make("walker", {"posture_ext", "moving_ext"});
    Entity* entity = sim.Spawn(walker, simtest::kPlayerA, 40.0f, 0.0f);
    // Must be an ASSERT, because the next line dereferences the result.
    ASSERT_NE(GetEntityPostureExt(entity), nullptr);
    EXPECT_STREQ(GetEntityPostureExt(entity)->GetName(), "PostureExt");
}
}  // namespace
