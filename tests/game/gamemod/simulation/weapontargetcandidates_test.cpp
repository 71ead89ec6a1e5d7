// Weapon target selection: ground targets, the order of the candidates (score, then the order
// they were found in, so ties go to the nearest and then the lowest id), the owner and
// camouflage rules of automatic fire, the cover that forbids shooting, the damage table, and the
// range tests.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/target/target.h"
#include "game/gamemod/simulation/combatblueprints.h"
#include "game/gamemod/simulation/controllers/modsquadcontroller.h"
#include "game/gamemod/simulation/cover/coverext.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/player/camouflagerecord.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/propertybags/coverextinfo.h"
#include "game/gamemod/simulation/propertybags/objcoverextinfo.h"
#include "game/gamemod/simulation/propertybags/weapondamagebag.h"
#include "game/gamemod/simulation/propertybags/weaponfamilybag.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/weapon/rangedweapon.h"
#include "game/gamemod/simulation/weapon/weaponservices.h"
#include "game/gamemod/simulation/weapon/weapontargetcandidates.h"
#include "support/tracecapture.h"

namespace
{
using simtest::kEnemy;
using simtest::kPlayerA;
using simtest::TestWeaponBlueprints;

// Target priorities by entity id, and by squad id for squad members.
class PriorityModifiers : public BlueprintCostModifiers
{
public:
    PriorityModifiers() { Install(this); }
    ~PriorityModifiers() override { Install(nullptr); }
    PriorityModifiers(const PriorityModifiers&) = delete;
    PriorityModifiers& operator=(const PriorityModifiers&) = delete;
    float ModifyEntityValue(float value, const Entity* entity, uint32_t index) const override
    {
        auto at = entities.find(entity->GetID());
        return index == kTargetPriorityModifier && at != entities.end() ? value + at->second
                                                                        : value;
    }
    float ModifySquadValue(float value, const Squad* squad, uint32_t index) const override
    {
        if (squad == nullptr)  // the weapons ask for entities outside squads too
        {
            return value;
        }
        auto at = squads.find(squad->GetID());
        return index == kTargetPrioritySquadModifier && at != squads.end() ? value + at->second
                                                                           : value;
    }
    std::map<uint32_t, float> entities;
    std::map<uint32_t, float> squads;
};

class FakeCamouflage : public EntityExtension, public CamouflageRecord
{
public:
    explicit FakeCamouflage(EntityController& controller) : EntityExtension(controller, EXTF_None)
    {
    }
    int32_t GetExtensionID() const override { return EXTID_Camouflage; }
    const char* GetName() const override { return "FakeCamouflage"; }
    int32_t GetCamouflageState() const override { return kCamouflaged; }
};

class WeaponTargetTest : public ::testing::Test
{
protected:
    WeaponTargetTest()
    {
        sim.world.GetCollisionSystem().SetPlayArea(128.0f, 128.0f);
        sim.world.UnLockRandom();
        rifle = weapons.Make("weapons\\rifle", 10.0f, 5, 30.0f);
        mortar = weapons.Make("weapons\\mortar", 10.0f, 5, 30.0f,
                              [](WeaponBag& bag) { bag.attackGround = true; });
        unit = Unit("rifleman", rifle);
        squadBlueprint = sim.SquadBlueprint("squad");
    }
    const PropertyBagGroup* Unit(const std::string& name, const PropertyBagGroup* weapon)
    {
        const PropertyBagGroup* blueprint = simtest::MakeCombatUnit(
            sim.blueprints, name, 100.0f, {{TestWeaponBlueprints::Entry(weapon)}});
        // The close-enemy scan's reach.
        sim.blueprints.SetValue(blueprint, "combat_ext", "max_range", 30.0f);
        return blueprint;
    }
    static const Weapon* WeaponOf(const Entity& entity)
    {
        return CombatExt::Of(entity)->GetActiveWeapons().front();
    }
    static Target On(const Entity& entity)
    {
        Target target;
        target.SetEntity(entity);
        return target;
    }
    Entity* Find(const Entity& holder, float& score)
    {
        Target found;
        const bool ok = FindWeaponTarget(Target{}, WeaponOf(holder), found, score);
        EXPECT_EQ(ok, found.GetKind() == Target::TK_Entity);
        return ok ? found.GetEntity() : nullptr;
    }

    TestWeaponBlueprints weapons;
    simtest::SimWorld sim;
    PriorityModifiers priorities;
    const PropertyBagGroup* rifle = nullptr;
    const PropertyBagGroup* mortar = nullptr;
    const PropertyBagGroup* unit = nullptr;
    const PropertyBagGroup* squadBlueprint = nullptr;
};

TEST_F(WeaponTargetTest, AGroundTargetNeedsAttackGround)
{
    const Entity* rifleman = sim.Spawn(unit, kPlayerA, 0.0f, 0.0f);
    const Entity* gunner = sim.Spawn(Unit("gunner", mortar), kPlayerA, 2.0f, 0.0f);
    Target ground;
    ground.SetPosition({10.0f, 0.0f, 5.0f});
    Target found;
    float score = 7.0f;
    EXPECT_TRUE(FindWeaponTarget(ground, WeaponOf(*rifleman), found, score));
    EXPECT_EQ(score, -1.0f);
    EXPECT_EQ(found.GetKind(), Target::TK_None);
    EXPECT_TRUE(FindWeaponTarget(ground, WeaponOf(*gunner), found, score));
    EXPECT_EQ(score, 0.0f);
    EXPECT_EQ(found, ground);
    EXPECT_FALSE(FindWeaponTarget(ground, nullptr, found, score));

    // The match's cheat switch lets the rifle take the ground too, and the rifleman's combat
    // extension takes a ground attack; off again, the rifle refuses it.
    class AllAttackGround : public ModMatchRules
    {
    public:
        bool DoAllWeaponsAttackGround() const override { return true; }
    } cheat;
    const ModMatchRules& rules = ModMatchRules::Instance();
    ModMatchRules::SetInstance(&cheat);
    EXPECT_TRUE(FindWeaponTarget(ground, WeaponOf(*rifleman), found, score));
    EXPECT_EQ(score, 0.0f);
    EXPECT_EQ(found, ground);
    EXPECT_TRUE(CombatExt::Of(*rifleman)->CanAttackGround());
    ModMatchRules::SetInstance(&rules);
    EXPECT_TRUE(FindWeaponTarget(ground, WeaponOf(*rifleman), found, score));
    EXPECT_EQ(found.GetKind(), Target::TK_None);
    EXPECT_FALSE(CombatExt::Of(*rifleman)->CanAttackGround());
}

TEST_F(WeaponTargetTest, BestScoreThenNearestThenLowestId)
{
    const Entity* holder = sim.Spawn(unit, kPlayerA, 0.0f, 0.0f);
    Entity* east = sim.Spawn(unit, kEnemy, 10.0f, 0.0f);
    Entity* west = sim.Spawn(unit, kEnemy, -10.0f, 0.0f);  // as near as east, a higher id
    Entity* near = sim.Spawn(unit, kEnemy, 0.0f, 6.0f);
    sim.Spawn(unit, kEnemy, 0.0f, 50.0f);  // beyond the reach of 30
    float score = 0.0f;
    // Every score is 0: the nearest.
    EXPECT_EQ(Find(*holder, score), near);
    EXPECT_EQ(score, 0.0f);
    // Below 0 it is taken last; then equal distances go by id.
    priorities.entities[near->GetID()] = -1000.0f;
    EXPECT_EQ(Find(*holder, score), east);
    // A higher priority wins wherever it stands; the jitter never reorders 5 against 0.
    priorities.entities[west->GetID()] = 5.0f;
    EXPECT_EQ(Find(*holder, score), west);
    EXPECT_GE(score, 4.5f);
    EXPECT_LE(score, 5.5f);
    // Nothing in reach.
    const Entity* lonely = sim.Spawn(unit, kPlayerA, 60.0f, -60.0f);
    EXPECT_EQ(Find(*lonely, score), nullptr);
    EXPECT_EQ(score, -1.0f);
}

TEST_F(WeaponTargetTest, AShooterInCoverThatForbidsShootingFindsNoTarget)
{
    // A soldier with a real shooting weapon, and a crate whose cover allows or forbids shooting.
    const PropertyBagGroup* soldier =
        simtest::MakeCombatUnit(sim.blueprints, "soldier", 100.0f,
                                {{TestWeaponBlueprints::Entry(rifle)}}, nullptr, {"cover_ext"});
    auto coverInfo = std::make_unique<CoverExtInfo>();
    coverInfo->entries.resize(1);
    const_cast<PropertyBagGroup&>(*soldier).AddBag(CoverExtInfo::kKey, std::move(coverInfo));
    auto Crate = [&](const std::string& name, bool forbids)
    {
        const PropertyBagGroup* blueprint = sim.blueprints.Make(name, {"obj_cover_ext"});
        const_cast<PropertyBagGroup&>(*blueprint)
            .AddBag(ObjCoverExtInfo::kKey, std::make_unique<ObjCoverExtInfo>());
        sim.blueprints.SetValue(blueprint, "obj_cover_ext", "cant_shoot_from_cover",
                                forbids ? 1.0f : 0.0f);
        return sim.Spawn(blueprint, kPlayerA, 1.0f, 1.0f);
    };
    const Entity* open = Crate("crate", false);
    const Entity* closed = Crate("bunker_slit", true);
    Entity* holder = sim.Spawn(soldier, kPlayerA, 0.0f, 0.0f);
    Entity* enemy = sim.Spawn(unit, kEnemy, 10.0f, 0.0f);
    sim.Spawn(unit, kEnemy, 0.0f, 12.0f);
    CombatExtInfo::HardpointInfo hardpoint;
    RangedWeapon weapon(*holder->GetController(), TestWeaponBlueprints::Entry(rifle), hardpoint);
    weapon.SetEnabled(true);
    CoverExt& cover = *CoverExt::Of(*holder);
    struct Case
    {
        const char* name;
        uint32_t object;
        bool finds;
    };
    for (const Case& c : {Case{"in the open", 0u, true}, Case{"at a crate", open->GetID(), true},
                          Case{"at a slit that forbids it", closed->GetID(), false}})
    {
        cover.ApplyCover({0u, c.object});
        Target found;
        float score = 0.0f;
        EXPECT_EQ(FindWeaponTarget(Target{}, &weapon, found, score), c.finds) << c.name;
        EXPECT_EQ(found.GetKind() == Target::TK_Entity && found.GetEntity() == enemy, c.finds)
            << c.name;
    }
    // The weapon's own test of a target says the same: no line of fire from that cover.
    EXPECT_EQ(weapon.CheckTarget(On(*enemy)), WeaponRecord::AT_NoLineOfFire);
    cover.ApplyCover({0u, open->GetID()});
    EXPECT_EQ(weapon.CheckTarget(On(*enemy)), WeaponRecord::AT_CanAttack);
}

TEST_F(WeaponTargetTest, SquadHolderChoosesAmongItsCloseEnemies)
{
    Squad* riflemen = sim.SpawnSquad(squadBlueprint, unit, kPlayerA, 2, 0.0f, 0.0f);
    Squad* grunts = sim.SpawnSquad(squadBlueprint, unit, kEnemy, 3, 15.0f, 0.0f);
    Entity* crate = sim.Spawn(unit, Player::InvalidID, 3.0f, 0.0f);  // unowned, nearest
    riflemen->GetController()->RefreshStateProcessingRequired();
    for (int tick = 0; tick < 12; ++tick)
    {
        sim.world.Simulate();
    }
    const Entity* holder = sim.world.GetEntityFromID(riflemen->GetMemberIDs()[0]);
    const auto* controller = dynamic_cast<const ModSquadController*>(riflemen->GetController());
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->GetCloseEnemies().GetCount(), 3u);  // the crate has no owner
    float score = 0.0f;
    EXPECT_EQ(Find(*holder, score), sim.world.GetEntityFromID(grunts->GetMemberIDs()[0]));
    // The squad's priority applies to its members; the best member of a squad target.
    priorities.squads[grunts->GetID()] = 3.0f;
    Target squadTarget;
    squadTarget.SetSquad(*grunts);
    Target member;
    ASSERT_TRUE(ScoreWeaponTarget(score, WeaponOf(*holder), squadTarget, member));
    // The jitter sets members of one priority apart.
    ASSERT_NE(member.GetEntity(), nullptr);
    EXPECT_TRUE(grunts->HasEntity(member.GetEntity()->GetID()));
    EXPECT_GE(score, 2.7f);
    // An unowned object is never auto-targeted, even when it was asked for.
    WeaponTargetCandidates candidates(*WeaponOf(*holder), On(*crate));
    candidates.Consider(crate);
    EXPECT_EQ(candidates.GetPairs().size(), 1u);
    EXPECT_EQ(candidates.PickBest(), nullptr);
    WeaponTargetCandidates unasked(*WeaponOf(*holder), Target{});
    unasked.Consider(crate);
    EXPECT_TRUE(unasked.GetPairs().empty());
}

TEST_F(WeaponTargetTest, CamouflagedHolderRevealsItselfOnlyForItsPriority)
{
    Squad* scouts = sim.SpawnSquad(squadBlueprint, unit, kPlayerA, 1, 0.0f, 0.0f);
    Entity* scout = sim.world.GetEntityFromID(scouts->GetMemberIDs()[0]);
    EntityController& controller = *scout->GetController();
    controller.RemoveExtension(EXTID_Camouflage);
    controller.AddExtension(std::make_unique<FakeCamouflage>(controller));
    Entity* zero = sim.Spawn(unit, kEnemy, 10.0f, 0.0f);
    Entity* below = sim.Spawn(unit, kEnemy, 12.0f, 0.0f);
    priorities.entities[below->GetID()] = -1.0f;
    const Weapon* weapon = WeaponOf(*scout);
    EXPECT_TRUE(CanWeaponAutoTarget(zero, scout, weapon, scout->GetPosition(), true));
    EXPECT_FALSE(CanWeaponAutoTarget(below, scout, weapon, scout->GetPosition(), true));
    // Out of reach or unowned: never.
    Entity* far = sim.Spawn(unit, kEnemy, 50.0f, 0.0f);
    EXPECT_FALSE(CanWeaponAutoTarget(far, scout, weapon, scout->GetPosition(), true));
}

TEST_F(WeaponTargetTest, DamageTableAndAFamilyWithoutDamageType)
{
    WeaponDamageBag damage;
    damage.armourDamageMultipliers = {0.0f, 0.5f};
    WeaponFamilyBag family;
    family.damageBag = &damage;
    const PropertyBagGroup* pistol = weapons.Make("weapons\\pistol", 10.0f, 5, 30.0f);
    const_cast<WeaponBag*>(Query<WeaponBag>(*pistol))->familyBag = &family;
    const Entity* holder = sim.Spawn(Unit("pistolier", pistol), kPlayerA, 0.0f, 0.0f);
    auto armoured = [&](const std::string& name, float armour)
    {
        const PropertyBagGroup* blueprint = Unit(name, rifle);
        sim.blueprints.SetValue(blueprint, "type_ext", "armor_type", armour);
        return sim.Spawn(blueprint, kEnemy, 10.0f, 0.0f);
    };
    const Entity* immune = armoured("immune", 0.0f);
    const Entity* hurt = armoured("hurt", 1.0f);
    const Entity* unlisted = armoured("unlisted", 4.0f);
    const Entity* untyped = sim.Spawn(sim.blueprints.Make("rock", {}), kEnemy, 5.0f, 0.0f);
    const Weapon* weapon = WeaponOf(*holder);
    struct Case
    {
        const Entity* target;
        bool attacksOccupants;
        bool damaged;
    };
    const Case cases[] = {
        {immune, true, false},  // an empty target of a 0 entry: its occupants are none
        {immune, false, false}, {hurt, true, true},     {unlisted, true, true},
        {untyped, true, false}, {nullptr, true, false},
    };
    for (const Case& c : cases)
    {
        family.attacksOccupants = c.attacksOccupants;
        EXPECT_EQ(CanWeaponDamageEntity(weapon, c.target), c.damaged)
            << (c.target != nullptr ? c.target->GetID() : 0) << " " << c.attacksOccupants;
    }
    // The search passes over the immune one.
    float score = 0.0f;
    Target found;
    ASSERT_TRUE(FindWeaponTarget(Target{}, weapon, found, score));
    EXPECT_NE(found.GetEntity(), immune);
    // No damage type: everything is damaged, traced once per weapon blueprint.
    testsupport::TraceCapture trace("No weapon damage");
    const Entity* rifleman =
        sim.Spawn(Unit("untraced", weapons.Make("weapons\\untraced_rifle", 10.0f, 5, 30.0f)),
                  kPlayerA, 0.0f, 5.0f);
    EXPECT_TRUE(CanWeaponDamageEntity(WeaponOf(*rifleman), immune));
    EXPECT_TRUE(CanWeaponDamageEntity(WeaponOf(*rifleman), hurt));
    EXPECT_EQ(trace.Count(), 1u);
}

TEST_F(WeaponTargetTest, RangeTests)
{
    Squad* riflemen = sim.SpawnSquad(squadBlueprint, unit, kPlayerA, 2, 0.0f, 0.0f, 10.0f);
    Squad* grunts = sim.SpawnSquad(squadBlueprint, unit, kEnemy, 2, 35.0f, 0.0f);
    const Entity* first = sim.world.GetEntityFromID(riflemen->GetMemberIDs()[0]);
    Target squadTarget;
    squadTarget.SetSquad(*grunts);
    EXPECT_FALSE(IsWithinDistanceOfTarget(squadTarget, first, 30.0f));
    EXPECT_TRUE(IsWithinDistanceOfTarget(squadTarget, first, 35.0f));
    // The second rifleman stands at 10, within 30 of the grunts.
    EXPECT_FALSE(NoMemberInWeaponRange(riflemen, squadTarget));
    Target far;
    far.SetPosition({80.0f, 0.0f, 0.0f});
    EXPECT_TRUE(NoMemberInWeaponRange(riflemen, far));
    EXPECT_TRUE(NoMemberInWeaponRange(riflemen, Target{}));
    Squad* empty = sim.world.CreateSquad(squadBlueprint, kEnemy);
    Target none;
    none.SetSquad(*empty);
    EXPECT_FALSE(IsWithinDistanceOfTarget(none, first, 1000.0f));
    EXPECT_TRUE(IsCurrentWeaponTargetInRange(first));  // no target
    EXPECT_TRUE(IsCurrentWeaponTargetInRange(nullptr));
}
// The automatic scan of an idle weapon asks the collision grid for what stands in reach: it must
// find what a walk over every entity finds, whether the grid hands over its proxies (few
// entities) or walks its crowded cells (many), and follow entities that moved or went.
TEST_F(WeaponTargetTest, TheAutomaticScanTakesTheNearestInReachThenTheLowestId)
{
    const Entity* holder = sim.Spawn(unit, kPlayerA, 0.0f, 0.0f);
    const auto scan = [&]() -> const Entity*
    {
        Target found;
        return ScanForWeaponTarget(*WeaponOf(*holder), Target{}, found) ? found.GetEntity()
                                                                        : nullptr;
    };
    // Few entities: the grid hands over its proxies.
    sim.Spawn(unit, kEnemy, 0.0f, 30.01f);  // just beyond the reach of 30
    EXPECT_EQ(scan(), nullptr);
    const Entity* rim = sim.Spawn(unit, kEnemy, -30.0f, 0.0f);  // on the rim: in reach
    EXPECT_EQ(scan(), rim);
    Entity* south = sim.Spawn(unit, kEnemy, 0.0f, -20.0f);
    Entity* east = sim.Spawn(unit, kEnemy, 20.0f, 0.0f);  // as near as south, a higher id
    EXPECT_EQ(scan(), south);
    sim.Spawn(unit, kPlayerA, 1.0f, 1.0f);  // a friend, however near, is no target
    EXPECT_EQ(scan(), south);

    // A crowd out of reach in the cells the query reads: the grid walks its buckets.
    for (int i = 0; i < 300; ++i)
    {
        sim.Spawn(unit, kEnemy, 31.0f + static_cast<float>(i % 20) * 1.5f,
                  -30.0f + static_cast<float>(i / 20) * 4.0f);
    }
    EXPECT_EQ(scan(), south);
    // Spawned far off, then walked up close: the grid follows it; despawned, it is gone.
    Entity* walker = sim.Spawn(unit, kEnemy, -60.0f, -60.0f);
    EXPECT_EQ(scan(), south);
    walker->SetPosition({3.0f, 0.0f, 4.0f});
    EXPECT_EQ(scan(), walker);
    sim.world.DespawnEntity(*walker);
    EXPECT_EQ(scan(), south);
    // A dead one is no target; one that walked out of reach neither.
    south->ClearEntityFlag(Entity::EF_Alive);
    EXPECT_EQ(scan(), east);
    east->SetPosition({0.0f, 0.0f, 40.0f});
    EXPECT_EQ(scan(), rim);
}
}  // namespace
