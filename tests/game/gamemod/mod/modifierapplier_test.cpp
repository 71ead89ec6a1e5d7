// Modifiers in play: the value functions over the holders that apply (the owner's blueprint
// tables, the entity's and squad's modifier extensions), their limits, and the application of
// modifiers to entities, squads and players with its durations and its undoing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "blueprintfolder.h"
#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/util/crc/crcblock.h"
#include "game/gameengine/worldchunktest.h"
#include "game/gamemod/mod/appliedmodifierlist.h"
#include "game/gamemod/mod/modblueprintcostmodifiers.h"
#include "game/gamemod/mod/modifierapplier.h"
#include "game/gamemod/mod/modifiertargetvalidate.h"
#include "game/gamemod/mod/modifiervalues.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworldrules.h"
#include "game/gamemod/simulation/events/modevents.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/extensions/modifierapplyext.h"
#include "game/gamemod/simulation/extensions/modifierext.h"
#include "game/gamemod/simulation/extensions/productionqueueext.h"
#include "game/gamemod/simulation/extensions/squadmodifierext.h"
#include "game/gamemod/simulation/fakerecords.h"
#include "game/gamemod/simulation/modifiers/modifier.h"
#include "game/gamemod/simulation/modifiers/modifiermanager.h"
#include "game/gamemod/simulation/prerequisites/targetkinds.h"
#include "game/gamemod/simulation/production/productionqueue.h"
#include "game/gamemod/simulation/propertybags/costextinfo.h"
#include "game/gamemod/simulation/propertybags/holdextinfo.h"
#include "game/gamemod/simulation/propertybags/modifierapplyextinfo.h"
#include "game/gamemod/simulation/propertybags/resourceextinfo.h"
#include "game/gamemod/simulation/propertybags/squadholdableextinfo.h"
#include "game/gamemod/simulation/propertybags/structureextinfo.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/savebytes.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/testmodifiers.h"
#include "game/gamemod/simulation/weapon/meleeweapon.h"
#include "game/gamemod/simulation/weapon/rangedweapon.h"
#include "support/tracelines.h"

namespace
{
// One past the enemy's id, so the ModPlayer added by the fixture shares no id with
// simtest::kEnemy. The observer test at the end spawns units for both and needs them told apart.
constexpr uint32_t kModPlayer = simtest::kEnemy + 1;

using simtest::MakeModifier;

// Gives each test a fresh world with one ModPlayer, two blueprints and a list of applied records.
// A test either adds a modifier straight to a table, which leaves no record and is undone by its
// handle, or goes through ApplyModifierToTarget, which hands a record to `receiver` and so to
// `list`.
class ModifierTest : public ::testing::Test
{
protected:
    ModifierTest()
    {
        // Player() casts what the world holds under this id to ModPlayer, so the player has to be
        // of that type and has to be added before a test calls it.
        sim.world.AddPlayer(std::make_unique<ModPlayer>(kModPlayer));
        // The installed pointer refers to a member of this fixture, which is why the destructor
        // withdraws it before the members go.
        BlueprintCostModifiers::Install(&values);
        // modifier_ext gives the unit its own entity and weapon tables, which Ext() relies on.
        // There is no health_ext here, so the health test makes a blueprint of its own.
        unit = sim.blueprints.Make("unit", {"modifier_ext", "moving_ext"});
        squadBlueprint = sim.SquadBlueprint("squad", {"squad_modifier_ext"});
        // The target argument goes unused because a record already carries its target, which tests
        // read back through GetTarget(). The lambda captures the fixture, so it may not be called
        // once the fixture is gone.
        receiver = [this](std::unique_ptr<AppliedModifier> record, const Target&)
        { list.Add(std::move(record)); };
    }
    // Takes back the global hooks and drops leftover records before the members are destroyed.
    ~ModifierTest() override
    {
        // Discard forgets the records without undoing their modifiers, whereas Clear undoes them.
        // By now the test's local modifiers and any local vector the refresh hook captured are
        // already destroyed, so an undo here would work with dead objects.
        list.Discard();
        BlueprintCostModifiers::Install(nullptr);
        // The spawner test installs a hook that writes to a vector on its own stack. Resetting it
        // here, even for tests that set none, keeps a later application from calling into that
        // vector.
        SetProductionQueueRefresh(nullptr);
    }

    // The cast result is dereferenced without a check. That holds because the constructor put a
    // ModPlayer under kModPlayer.
    ModPlayer& Player() { return *dynamic_cast<ModPlayer*>(sim.world.GetPlayerFromID(kModPlayer)); }
    // Dereferences the extension unchecked, so the entity's blueprint must list "modifier_ext".
    static ModifierExt& Ext(const Entity& entity) { return *GetEntityModifierExt(&entity); }
    // The modifier manager's record of +2 to entity modifier 10; `definition` is left as its.
    static const Modifier* ManagedSightModifier(Modifier::Definition& definition)
    {
        // Goes through ModifierManager::Instance(), so the test must have called Create() first.
        // With the +2 a base value of 1 reads 3 when the modifier is applied once and 5 when it is
        // wrongly applied twice, which is what the tests look for.
        definition.value = 2.0f;
        definition.kindIndex = 10;
        definition.applicationType = Modifier::AT_Entity;
        definition.targetFamily = Modifier::TF_Entity;
        definition.usageType = Modifier::UT_Addition;
        return ModifierManager::Instance()->GetOrCreateModifier(definition, "");
    }
    static Target TargetOf(const Entity& entity)
    {
        Target target;
        target.SetEntity(entity);
        return target;
    }
    static Target TargetOf(const Squad& squad)
    {
        Target target;
        target.SetSquad(squad);
        return target;
    }

    // Declared first and therefore destroyed last: the records in `list` and the modifiers in
    // `owned` go while the world's entities still exist.
    simtest::SimWorld sim;
    ModBlueprintCostModifiers values;
    const PropertyBagGroup* unit = nullptr;
    const PropertyBagGroup* squadBlueprint = nullptr;
    // Update() counts the records' durations down, Clear() takes the modifiers off their targets,
    // and Discard() only drops the records and leaves the tables as they are.
    AppliedModifierList list;
    AppliedModifierReceiver receiver;
    // Keeps modifiers alive that a helper lambda creates and adds by pointer, so they outlast the
    // lambda's own scope until the test has read its values.
    std::vector<std::unique_ptr<Modifier>> owned;
};

// Follows one value, the maximum health at index 0, through the owner's blueprint table and the
// entity's own table, and shows that the health extension keeps the computed maximum until told
// otherwise.
TEST_F(ModifierTest, MaximumHealthSetUpTimesAndTargetabilityReadTheirModifiers)
{
    const PropertyBagGroup* soldier =
        sim.blueprints.Make("soldier", {"modifier_ext", "health_ext"});
    // The owner's table for the blueprint counts from the soldier's first day.
    auto tougher =
        MakeModifier(Modifier::AT_EntityType, Modifier::TF_Entity, 0, Modifier::UT_Addition, 25.0f);
    // Applied before the spawn, so the entity starts with both its maximum and its current health
    // at 50 + 25 = 75.
    Player().ApplyBlueprintModifier(ModPlayer::BM_Entity, tougher.get(), soldier->GetID());
    Entity* entity = sim.Spawn(soldier, kModPlayer, 0.0f, 0.0f);
    auto* health = dynamic_cast<HealthExt*>(entity->GetController()->QI(EXTID_Health));
    ASSERT_NE(health, nullptr);
    EXPECT_EQ(health->GetMaxHealth(), 75.0f);  // the default 50 hit points, plus 25
    EXPECT_EQ(health->GetHealth(), 75.0f);
    // The entity's own table counts once the maximum is computed anew.
    auto doubled = MakeModifier(Modifier::AT_Entity, Modifier::TF_Entity, 0,
                                Modifier::UT_Multiplication, 2.0f);
    // Adding to the table directly does not reach the maximum already computed, so the next line
    // still reads 75. After InvalidateCaches() both tables count: (50 + 25) × 2 = 150.
    Ext(*entity).GetEntityModifiers().AddModifier(doubled.get());
    EXPECT_EQ(health->GetMaxHealth(), 75.0f);
    health->InvalidateCaches();
    EXPECT_EQ(health->GetMaxHealth(), 150.0f);
    // Raising the maximum does not heal: the current health stays at the 75 it had.
    EXPECT_EQ(health->GetHealth(), 75.0f);

    // The combat helpers' weapon and enable questions reach the same tables.
    auto instant = MakeModifier(Modifier::AT_Weapon, Modifier::TF_Weapon, 29,
                                Modifier::UT_Multiplication, 0.0f);
    // A multiplier of 0 turns 20 into 0 for index 29. Index 30 stays at 20, so the entry is found
    // by its exact index.
    Ext(*entity).GetWeaponModifiers().AddModifier(instant.get());
    EXPECT_EQ(values.ModifyWeaponValue(nullptr, 1, 20.0f, entity, 29), 0.0f);
    EXPECT_EQ(values.ModifyWeaponValue(nullptr, 1, 20.0f, entity, 30), 20.0f);
    // No modifier with index 16 exists, so the count is zero and the last argument alone decides
    // the answer.
    EXPECT_TRUE(values.IsEntityModifierEnabled(entity, 16, true));
    EXPECT_FALSE(values.IsEntityModifierEnabled(entity, 16, false));
}

// The result is (value + sum of additions) × product of multipliers, gathered from the owner's
// table for the blueprint, the entity's table and its squad's table. The sum and the multiplier
// are each limited to ±10000 before they are used; the result itself is not, as the 10100 row
// shows.
TEST_F(ModifierTest, TheValueFunctionsCombineEveryHolderAndLimitBothTotals)
{
    Entity* entity = sim.Spawn(unit, kModPlayer, 0.0f, 0.0f);
    Squad* squad = sim.world.CreateSquad(squadBlueprint, kModPlayer);
    squad->AddEntity(*entity);
    const uint32_t kSight = 10;
    struct Case
    {
        const char* name;
        // Each row applies all four modifiers. An addition of 0 and a multiplier of 1 change
        // nothing, so a row can leave a holder out by giving it that value.
        float playerAdd, entityAdd, squadAdd, entityMul, value, expected;
    };
    // First row: (4 + 1 + 2 + 3) × 2 = 20. Second: 8000 + 5000 = 13000 is cut to 10000, and 100
    // more gives 10100. Fifth: (123 + 7) × 0 = 0. Last: 20001 is cut to 10000, times 1.
    const Case cases[] = {
        {"every holder adds, then multiplies", 1.0f, 2.0f, 3.0f, 2.0f, 4.0f, 20.0f},
        {"additions limited to +10000", 8000.0f, 5000.0f, 0.0f, 1.0f, 100.0f, 10100.0f},
        {"additions limited to -10000", -8000.0f, -5000.0f, 0.0f, 1.0f, 0.0f, -10000.0f},
        {"a multiplier of -2 turns 50 into -100", 0.0f, 0.0f, 0.0f, -2.0f, 50.0f, -100.0f},
        {"a multiplier of 0 gives 0 for any value", 7.0f, 0.0f, 0.0f, 0.0f, 123.0f, 0.0f},
        {"multiplier limited to 10000", 0.0f, 0.0f, 0.0f, 20001.0f, 1.0f, 10000.0f},
    };
    for (const Case& c : cases)
    {
        auto playerAdd = MakeModifier(Modifier::AT_EntityType, Modifier::TF_Entity, kSight,
                                      Modifier::UT_Addition, c.playerAdd);
        auto entityAdd = MakeModifier(Modifier::AT_Entity, Modifier::TF_Entity, kSight,
                                      Modifier::UT_Addition, c.entityAdd);
        auto squadAdd = MakeModifier(Modifier::AT_Squad, Modifier::TF_Entity, kSight,
                                     Modifier::UT_Addition, c.squadAdd);
        auto entityMul = MakeModifier(Modifier::AT_Entity, Modifier::TF_Entity, kSight,
                                      Modifier::UT_Multiplication, c.entityMul);
        // Each application returns a handle, and the removal below needs that handle together with
        // the same modifier, table and blueprint id. All four are kept so the next row starts from
        // neutral tables.
        const uint32_t h1 =
            Player().ApplyBlueprintModifier(ModPlayer::BM_Entity, playerAdd.get(), unit->GetID());
        const uint32_t h2 = Ext(*entity).GetEntityModifiers().AddModifier(entityAdd.get());
        const uint32_t h3 =
            GetSquadModifierExt(squad)->GetEntityModifiers().AddModifier(squadAdd.get());
        const uint32_t h4 = Ext(*entity).GetEntityModifiers().AddModifier(entityMul.get());
        EXPECT_EQ(ModifyEntityValue(c.value, entity, kSight), c.expected) << c.name;
        // The object installed for the cost code must give the same answer as the free function.
        EXPECT_EQ(values.ModifyEntityValue(c.value, entity, kSight), c.expected) << c.name;
        Player().RemoveBlueprintModifier(ModPlayer::BM_Entity, playerAdd.get(), unit->GetID(), h1);
        Ext(*entity).GetEntityModifiers().RemoveModifier(h2, entityAdd.get());
        GetSquadModifierExt(squad)->GetEntityModifiers().RemoveModifier(h3, squadAdd.get());
        Ext(*entity).GetEntityModifiers().RemoveModifier(h4, entityMul.get());
        // The row with multiplier 0 is the demanding one: a product of 0 cannot be divided back,
        // and yet 123 has to return once the modifier is off. The limited rows test the same for
        // sums beyond 10000.
        EXPECT_EQ(ModifyEntityValue(c.value, entity, kSight), c.value) << "all undone";
    }
    // A sum read once is kept with the entity; it still follows the entity out of its squad
    // and back.
    auto squadSight =
        MakeModifier(Modifier::AT_Squad, Modifier::TF_Entity, kSight, Modifier::UT_Addition, 4.0f);
    const uint32_t sightHandle =
        GetSquadModifierExt(squad)->GetEntityModifiers().AddModifier(squadSight.get());
    // This read comes first on purpose: it makes the entity keep the sum, 1 + 4 = 5, so the next
    // two reads show that leaving and rejoining the squad replace what was kept.
    EXPECT_EQ(ModifyEntityValue(1.0f, entity, kSight), 5.0f);
    ASSERT_TRUE(squad->RemoveEntity(*entity));
    EXPECT_EQ(ModifyEntityValue(1.0f, entity, kSight), 1.0f) << "out of the squad";
    ASSERT_TRUE(squad->AddEntity(*entity));
    EXPECT_EQ(ModifyEntityValue(1.0f, entity, kSight), 5.0f) << "back in the squad";
    GetSquadModifierExt(squad)->GetEntityModifiers().RemoveModifier(sightHandle, squadSight.get());
    auto squadHealth =
        MakeModifier(Modifier::AT_Squad, Modifier::TF_Entity, 0, Modifier::UT_Multiplication, 2.0f);
    auto ownerHealth =
        MakeModifier(Modifier::AT_EntityType, Modifier::TF_Entity, 0, Modifier::UT_Addition, 5.0f);
    auto availability =
        MakeModifier(Modifier::AT_SquadType, Modifier::TF_Squad, 5, Modifier::UT_Addition, 2.0f);
    GetSquadModifierExt(squad)->GetEntityModifiers().AddModifier(squadHealth.get());
    // The entry goes into the entity tables but under the squad blueprint's id, and the squad's
    // maximum health finds it there: (100 + 5) × 2 = 210, with the doubling from the squad's own
    // extension.
    Player().ApplyBlueprintModifier(ModPlayer::BM_Entity, ownerHealth.get(),
                                    squadBlueprint->GetID());
    Player().ApplyBlueprintModifier(ModPlayer::BM_Squad, availability.get(),
                                    squadBlueprint->GetID());
    EXPECT_EQ(ModifySquadMaxHealth(100.0f, squad), 210.0f);
    // 3 + 2 = 5 from the owner's squad table. An id that has no table gives the value back
    // unchanged, without an error.
    EXPECT_EQ(ModifySquadBlueprintValue(&Player(), squadBlueprint->GetID(), 5, 3.0f), 5.0f);
    EXPECT_EQ(ModifySquadBlueprintValue(&Player(), squadBlueprint->GetID() + 100, 5, 3.0f), 3.0f)
        << "a blueprint without a table is neutral";
    // A null entity, player or squad has no holders to ask, so the value comes back as it went in.
    // Callers need no check of their own.
    EXPECT_EQ(ModifyEntityValue(7.0f, nullptr, kSight), 7.0f);
    EXPECT_EQ(ModifyPlayerValue(nullptr, 0, 7.0f), 7.0f);
    EXPECT_EQ(ModifySquadValue(7.0f, nullptr, 0), 7.0f);
}

// An enable modifier is a count, not a factor. At zero the caller's flag decides, and a count
// below zero means disabled whatever the flag says.
TEST_F(ModifierTest, EnableCountsAndWeaponKindGates)
{
    Entity* entity = sim.Spawn(unit, kModPlayer, 0.0f, 0.0f);
    EXPECT_FALSE(IsEntityModifierEnabled(entity, 13, false)) << "no sources: not enabled";
    EXPECT_TRUE(IsEntityModifierEnabled(entity, 13, true)) << "unless zero is allowed";
    EXPECT_TRUE(IsEntityModifierEnabled(nullptr, 13, true));
    // One source of -1 brings the count to -1, so the answer is false even though zero is allowed.
    auto disable =
        MakeModifier(Modifier::AT_Entity, Modifier::TF_Entity, 13, Modifier::UT_Enable, -1.0f);
    Ext(*entity).GetEntityModifiers().AddModifier(disable.get());
    EXPECT_FALSE(IsEntityModifierEnabled(entity, 13, true));

    // Melee damage (14) counts only for melee weapons; general damage (7) folds it in.
    auto melee = MakeModifier(Modifier::AT_Entity, Modifier::TF_Weapon, 14,
                              Modifier::UT_Multiplication, 2.0f);
    auto range =
        MakeModifier(Modifier::AT_Entity, Modifier::TF_Weapon, 1, Modifier::UT_Addition, 5.0f);
    // Both go into the entity's weapon table; the weapon kind passed to each query decides whether
    // the melee entry counts.
    Ext(*entity).GetWeaponModifiers().AddModifier(melee.get());
    Ext(*entity).GetWeaponModifiers().AddModifier(range.get());
    // Index 14 asked for a ranged weapon is gated out and leaves 10; for a melee weapon it gives
    // 10 × 2 = 20. Asking for index 7 must give the same pair, because 14 is folded in under the
    // same gate.
    EXPECT_EQ(ModifyWeaponValue(nullptr, WK_Ranged, 10.0f, entity, 14), 10.0f);
    EXPECT_EQ(ModifyWeaponValue(nullptr, WK_Melee, 10.0f, entity, 14), 20.0f);
    EXPECT_EQ(ModifyWeaponValue(nullptr, WK_Melee, 10.0f, entity, 7), 20.0f);
    EXPECT_EQ(ModifyWeaponValue(nullptr, WK_Ranged, 10.0f, entity, 7), 10.0f);
    // Index 23 has no modifier of its own here. It picks up the +5 from index 1, giving 10 + 5 =
    // 15.
    EXPECT_EQ(ModifyWeaponValue(nullptr, WK_Projectile, 10.0f, entity, 23), 15.0f)
        << "the maximum range follows the range";
    ModifierContainer weapon(31);
    // The same modifier now sits in the weapon's container and in the entity's table, and both
    // count: 10 + 5 + 5 = 20.
    weapon.AddModifier(range.get());
    EXPECT_EQ(ModifyWeaponValue(&weapon, WK_Ranged, 10.0f, entity, 1), 20.0f);
}

// A weapon object settles the kind if there is one. Otherwise the blueprint does, with melee asked
// before projectile and ranged as the rest, also when both are null. The kind then selects which
// damage entries join the general one.
TEST_F(ModifierTest, WeaponsTheirKindsDamageAndEnableCounts)
{
    Entity* entity = sim.Spawn(unit, kModPlayer, 0.0f, 0.0f);
    Squad* squad = sim.world.CreateSquad(squadBlueprint, kModPlayer);
    squad->AddEntity(*entity);
    const CombatExtInfo::HardpointInfo hardpoint;
    // Both weapons get default entries and start with empty modifier tables, so what they answer
    // later comes from what this test adds.
    RangedWeapon rifle(*entity->GetController(), CombatExtInfo::WeaponEntry{}, hardpoint);
    MeleeWeapon sword(*entity->GetController(), CombatExtInfo::WeaponEntry{}, hardpoint);
    WeaponBag meleeBlueprint;
    meleeBlueprint.isMelee = true;
    const WeaponBag rangedBlueprint;
    WeaponBag projectileBlueprint;  // fires the unit as its projectile
    projectileBlueprint.projectile = unit;
    // Meets both conditions at once, to fix the order in which they are tested.
    WeaponBag meleeWithProjectile;
    meleeWithProjectile.projectile = unit;
    meleeWithProjectile.isMelee = true;
    EXPECT_EQ(GetWeaponKind(&sword, nullptr), WK_Melee);
    EXPECT_EQ(GetWeaponKind(&rifle, &meleeBlueprint), WK_Ranged) << "the weapon decides";
    EXPECT_EQ(GetWeaponKind(nullptr, &meleeBlueprint), WK_Melee);
    EXPECT_EQ(GetWeaponKind(nullptr, &rangedBlueprint), WK_Ranged);
    EXPECT_EQ(GetWeaponKind(nullptr, &projectileBlueprint), WK_Projectile);
    EXPECT_EQ(GetWeaponKind(nullptr, &meleeWithProjectile), WK_Melee) << "melee comes first";
    EXPECT_EQ(GetWeaponKind(nullptr, nullptr), WK_Ranged);

    auto meleeDamage = MakeModifier(Modifier::AT_Entity, Modifier::TF_Weapon, 14,
                                    Modifier::UT_Multiplication, 2.0f);
    auto damage =
        MakeModifier(Modifier::AT_Squad, Modifier::TF_Weapon, 7, Modifier::UT_Addition, 1.0f);
    auto range =
        MakeModifier(Modifier::AT_Weapon, Modifier::TF_Weapon, 1, Modifier::UT_Addition, 4.0f);
    auto projectileDamage = MakeModifier(Modifier::AT_Entity, Modifier::TF_Weapon, 16,
                                         Modifier::UT_Multiplication, 3.0f);
    // The modifiers are spread over three holders: the entity has ×2 at 14 and ×3 at 16, the squad
    // has +1 at 7, and the sword has +4 at 1. Each expected value below shows which holders were
    // asked.
    Ext(*entity).GetWeaponModifiers().AddModifier(meleeDamage.get());
    Ext(*entity).GetWeaponModifiers().AddModifier(projectileDamage.get());
    GetSquadModifierExt(squad)->GetWeaponModifiers().AddModifier(damage.get());
    sword.GetModifiers().AddModifier(range.get());
    struct Case
    {
        const char* name;
        // `got` is computed while the array is being initialised, so every modifier a row depends
        // on has to be in its table before the array.
        float got, expected;
    };
    // Melee damage is (10 + 1) × 2 = 22 and projectile damage (10 + 1) × 3 = 33. Asking the squad
    // alone gives 10 + 1 = 11, without the entity's ×2. Index 16 asked directly gives 10 × 3 = 30:
    // the +1 belongs to index 7 and does not flow back.
    const Case cases[] = {
        {"melee damage folds in entry 14", ModifyEntityWeaponDamage(WK_Melee, 10.0f, entity),
         22.0f},
        {"ranged damage leaves 14 out", ModifyEntityWeaponDamage(WK_Ranged, 10.0f, entity), 11.0f},
        {"no entity, no sources", ModifyEntityWeaponDamage(WK_Melee, 10.0f, nullptr), 10.0f},
        {"the squad's table alone", ModifySquadWeaponDamage(squad, WK_Melee, 10.0f), 11.0f},
        {"the sword's own range", ModifyWeaponValue(&sword, nullptr, 10.0f, entity, 1), 14.0f},
        {"the maximum range follows it", ModifyWeaponValue(&sword, nullptr, 10.0f, nullptr, 23),
         14.0f},
        {"the rifle has none", ModifyWeaponValue(&rifle, nullptr, 10.0f, nullptr, 1), 10.0f},
        {"a melee blueprint's damage",
         ModifyWeaponValue(nullptr, &meleeBlueprint, 10.0f, entity, 7), 22.0f},
        {"a projectile blueprint's damage folds in entry 16",
         ModifyWeaponValue(nullptr, &projectileBlueprint, 10.0f, entity, 7), 33.0f},
        {"entry 16 alone passes the projectile gate",
         ModifyWeaponValue(nullptr, &projectileBlueprint, 10.0f, entity, 16), 30.0f},
        {"a ranged blueprint leaves 16 out",
         ModifyWeaponValue(nullptr, &rangedBlueprint, 10.0f, entity, 16), 10.0f},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.got, c.expected) << c.name;
    }

    // Enable counts add up over the three tables without gates: 14 counts on a ranged weapon.
    auto enable =
        MakeModifier(Modifier::AT_Weapon, Modifier::TF_Weapon, 14, Modifier::UT_Enable, 1.0f);
    // One modifier object may sit in several tables at once; each table counts it separately.
    rifle.GetModifiers().AddModifier(enable.get());
    Ext(*entity).GetWeaponModifiers().AddModifier(enable.get());
    GetSquadModifierExt(squad)->GetWeaponModifiers().AddModifier(enable.get());
    // Weapon, entity and squad give 1 + 1 + 1 = 3. Without the weapon's table 2 remain. Without
    // the entity the squad is lost too, since it is reached through the entity, and 1 remains.
    EXPECT_EQ(GetWeaponModifierEnableCount(&rifle.GetModifiers(), 14, entity), 3.0f);
    EXPECT_EQ(GetWeaponModifierEnableCount(nullptr, 14, entity), 2.0f);
    EXPECT_EQ(GetWeaponModifierEnableCount(&rifle.GetModifiers(), 14, nullptr), 1.0f);
    EXPECT_EQ(GetWeaponModifierEnableCount(nullptr, 14, nullptr), 0.0f);

    auto availability =
        MakeModifier(Modifier::AT_SquadType, Modifier::TF_Squad, 5, Modifier::UT_Addition, 2.0f);
    Player().ApplyBlueprintModifier(ModPlayer::BM_Squad, availability.get(),
                                    squadBlueprint->GetID());
    // 1 + 2 = 3 from the player's squad table. A blueprint without an entry and a null player both
    // leave the count at 1.
    EXPECT_EQ(ModifySquadAvailabilityCount(&Player(), squadBlueprint->GetID(), 1.0f), 3.0f);
    EXPECT_EQ(ModifySquadAvailabilityCount(&Player(), squadBlueprint->GetID() + 7, 1.0f), 1.0f);
    EXPECT_EQ(ModifySquadAvailabilityCount(nullptr, squadBlueprint->GetID(), 1.0f), 1.0f);
}

// How many records an application to a squad makes depends on the modifier's application type: a
// weapon modifier goes into the squad's own table as one record, an entity modifier into the table
// of each member in the world.
TEST_F(ModifierTest, AWeaponModifierLandsOnceOnASquadAndAnEntityModifierOncePerSpawnedMember)
{
    Squad* squad = sim.SpawnSquad(squadBlueprint, unit, kModPlayer, 3, 0.0f, 0.0f);
    Entity* despawned = sim.world.GetEntityFromID(squad->GetMemberIDs()[2]);
    // The despawned entity stays in the squad's member list, and the loop below still reads it at
    // position 2. It is skipped because it is out of the world, not because the squad lost it.
    sim.world.DespawnEntity(*despawned);
    auto weapon =
        MakeModifier(Modifier::AT_Weapon, Modifier::TF_Weapon, 1, Modifier::UT_Addition, 2.0f);
    auto health =
        MakeModifier(Modifier::AT_Entity, Modifier::TF_Entity, 0, Modifier::UT_Addition, 10.0f);
    ApplyModifierToTarget(weapon.get(), TargetOf(*squad), receiver, 0);
    ASSERT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(list.GetAt(0).GetTarget().GetKind(), Target::TK_Squad);
    EXPECT_EQ(GetSquadModifierExt(squad)->GetWeaponModifiers().GetEntry(1).addition, 2.0f);

    ApplyModifierToTarget(health.get(), TargetOf(*squad), receiver, 0);
    // One weapon record plus one for each of the two members in the world makes 3. With the
    // despawned member included it would be 4.
    ASSERT_EQ(list.GetCount(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        const Entity& member = *sim.world.GetEntityFromID(squad->GetMemberIDs()[i]);
        EXPECT_EQ(Ext(member).GetEntityModifiers().GetEntry(0).addition, i < 2 ? 10.0f : 0.0f);
    }
    EXPECT_EQ(list.GetAt(1).GetEntity()->GetID(), squad->GetMemberIDs()[0]);

    // Clear has to undo both kinds of record, the one against the squad and the ones against its
    // members.
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_TRUE(GetSquadModifierExt(squad)->GetWeaponModifiers().GetEntry(1).IsNeutral());
    EXPECT_TRUE(Ext(*sim.world.GetEntityFromID(squad->GetMemberIDs()[0]))
                    .GetEntityModifiers()
                    .GetEntry(0)
                    .IsNeutral());
}

// Counts how many updates a modifier survives. Durations of 0 and -1 are not counted down, and a
// positive duration d ends during update d, so it holds after d - 1 updates.
TEST_F(ModifierTest, DurationsCountListUpdates)
{
    struct Case
    {
        int32_t duration;
        size_t updatesHeld;  // updates after which the modifier still holds
    };
    // Duration 1 is gone after the first update, so 0 updates hold; duration 3 holds after two.
    // The 100 is the length of the loop and stands for a modifier that did not end within it.
    for (const Case& c : {Case{0, 100}, Case{-1, 100}, Case{1, 0}, Case{3, 2}})
    {
        // A new entity for each case is needed: Discard at the end of the loop leaves the
        // unlimited modifiers in the old entity's table, where they would be counted in the next
        // case.
        Entity* entity = sim.Spawn(unit, kModPlayer, 0.0f, 0.0f);
        auto modifier =
            MakeModifier(Modifier::AT_Entity, Modifier::TF_Entity, 6, Modifier::UT_Addition, 1.0f);
        ApplyModifierToTarget(modifier.get(), TargetOf(*entity), receiver, c.duration);
        size_t held = 0;
        for (size_t update = 0; update < 100; ++update)
        {
            list.Update();
            if (Ext(*entity).GetEntityModifiers().GetEntry(6).IsNeutral())
            {
                break;
            }
            ++held;
        }
        EXPECT_EQ(held, c.updatesHeld) << "duration " << c.duration;
        // An expired record also has to leave the list; neutral tables alone would not show that.
        EXPECT_EQ(list.GetCount(), c.updatesHeld == 100 ? 1u : 0u);
        list.Discard();
    }
}

// Uses the installed hook to see when an application reports a spawner change, then covers two
// cases of finding the real target: a type that names no blueprint, and a player modifier aimed at
// an entity.
TEST_F(ModifierTest, TheSpawnerModifierRefreshesTheQueueAndUnresolvedTypesAreNotApplied)
{
    std::vector<uint32_t> refreshed;
    // The hook holds a reference to a local vector. The fixture's destructor removes it once the
    // test body has ended.
    SetProductionQueueRefresh([&refreshed](const Entity& entity)
                              { refreshed.push_back(entity.GetID()); });
    Entity* entity = sim.Spawn(unit, kModPlayer, 0.0f, 0.0f);
    auto spawner = MakeModifier(Modifier::AT_Entity, Modifier::TF_Entity, kSpawnerEnableModifier,
                                Modifier::UT_Enable, 1.0f);
    ApplyModifierToTarget(spawner.get(), TargetOf(*entity), receiver, 0);
    // One call for putting the modifier on; after Clear the same id appears a second time for
    // taking it off.
    EXPECT_EQ(refreshed, std::vector<uint32_t>{entity->GetID()});
    list.Clear();
    EXPECT_EQ(refreshed, (std::vector<uint32_t>{entity->GetID(), entity->GetID()}));
    // On a squad it lands on, and refreshes, each spawned member.
    refreshed.clear();
    // Two members give two calls going on and two coming off, the 4 expected below. The order of
    // the first two follows the squad's member list.
    Squad* squad = sim.SpawnSquad(squadBlueprint, unit, kModPlayer, 2, 10.0f, 0.0f);
    ApplyModifierToTarget(spawner.get(), TargetOf(*squad), receiver, 0);
    EXPECT_EQ(refreshed, squad->GetMemberIDs());
    list.Clear();
    EXPECT_EQ(refreshed.size(), 4u) << "and again as each comes off";

    // An entity-type modifier whose type names no blueprint (type id -1).
    auto entityType = MakeModifier(Modifier::AT_EntityType, Modifier::TF_Entity, 6,
                                   Modifier::UT_Addition, 1.0f, "ebps\\nothing");
    // With no blueprint to file it under there is no table to change, so neither a record nor an
    // error is expected.
    ApplyModifierToTarget(entityType.get(), TargetOf(*entity), receiver, 0);
    EXPECT_EQ(list.GetCount(), 0u);

    // A player modifier goes to the owner of the entity aimed at.
    auto income = MakeModifier(Modifier::AT_Player, Modifier::TF_Player, ModPlayer::PM_IncomePower,
                               Modifier::UT_Multiplication, 3.0f);
    // Duration 1, so the first update ends it: the value goes from 1 × 3 = 3 back to 1. The entity
    // serves only to find its owner.
    ApplyModifierToTarget(income.get(), TargetOf(*entity), receiver, 1);
    ASSERT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(ModifyPlayerValue(&Player(), ModPlayer::PM_IncomePower, 1.0f), 3.0f);
    list.Update();
    EXPECT_EQ(ModifyPlayerValue(&Player(), ModPlayer::PM_IncomePower, 1.0f), 1.0f);
}

// A producer's items in a test: a squad order whose cancels are counted, and an order whose
// completion disables the producer's spawner (modifier 42), as an upgrade's modifiers would.
class CountedSpawn : public ProductionItem
{
public:
    explicit CountedSpawn(const PropertyBagGroup* squad) : m_squad(squad) {}
    Kind GetKind() const override { return PITEM_Spawn; }
    const PropertyBagGroup* GetBlueprint() const override { return m_squad; }
    int32_t GetBuildTime(const ProductionOwner&) const override { return 5; }
    int32_t GetPostProductionCount(const ProductionOwner&) const override { return 0; }
    void OnRemoved(const ProductionOwner&) const override { ++removed; }
    // Static because the count has to outlive the item: the producer's rebuild empties the list
    // that owns it, and a member would go with it. Being shared, it must be set to 0 before each
    // step that is measured.
    static inline int removed = 0;

private:
    const PropertyBagGroup* m_squad;
};

class SpawnerSwitch : public ProductionItem
{
public:
    SpawnerSwitch(const PropertyBagGroup* upgrade, const Modifier* disable,
                  const AppliedModifierReceiver& receiver)
        : m_upgrade(upgrade), m_disable(disable), m_receiver(receiver)
    {
    }
    Kind GetKind() const override { return PITEM_Upgrade; }
    const PropertyBagGroup* GetBlueprint() const override { return m_upgrade; }
    int32_t GetBuildTime(const ProductionOwner&) const override { return 2; }
    int32_t GetPostProductionCount(const ProductionOwner&) const override { return 0; }
    // Applies the disabling modifier while the producer is still inside this call, which is the
    // situation under test. If that application rebuilt the lists at once, this item would be
    // destroyed and the increment that follows would write to freed memory.
    int32_t Complete(const ProductionOwner& owner, const Math::Vector3f*, bool) const override
    {
        Target target;
        target.SetEntity(*owner.owner.GetEntity());
        ApplyModifierToTarget(m_disable, target, m_receiver, 0);
        ++m_completions;  // the item must outlive the application
        return PR_Allowed;
    }
    int32_t GetCompletions() const { return m_completions; }

private:
    const PropertyBagGroup* m_upgrade;
    const Modifier* m_disable;
    // Held by reference, so the fixture's receiver must outlive each item. It does, because the
    // lists belong to a world that the fixture declares before the receiver but uses only within
    // the test.
    const AppliedModifierReceiver& m_receiver;
    // Mutable because Complete is const in the interface.
    mutable int32_t m_completions = 0;
};

// Stands in as the source of producible items. It registers itself when constructed and withdraws
// when destroyed, so one must exist for as long as a producer may build its lists.
class SpawnerSwitchBuilder : public ProducibleListBuilder
{
public:
    SpawnerSwitchBuilder(const PropertyBagGroup* squad, const PropertyBagGroup* upgrade,
                         const Modifier* disable, const AppliedModifierReceiver& receiver)
        : m_squad(squad), m_upgrade(upgrade), m_disable(disable), m_receiver(receiver)
    {
        SetInstance(this);
    }
    ~SpawnerSwitchBuilder() override { SetInstance(nullptr); }
    // Makes new items on each call and does not look at the spawner modifier: it offers a squad
    // whenever squads are asked for. An empty squad list later in the test is therefore the
    // producer's decision, not the builder's. Other kinds get nothing.
    void Build(ProductionItem::Kind kind, const ConstOwnerPointer&, ItemList& out) override
    {
        if (kind == ProductionItem::PITEM_Spawn)
        {
            out.push_back(std::make_unique<CountedSpawn>(m_squad));
        }
        else if (kind == ProductionItem::PITEM_Upgrade)
        {
            out.push_back(std::make_unique<SpawnerSwitch>(m_upgrade, m_disable, m_receiver));
        }
    }

private:
    const PropertyBagGroup* m_squad;
    const PropertyBagGroup* m_upgrade;
    const Modifier* m_disable;
    const AppliedModifierReceiver& m_receiver;
};

// An order whose completion disables the producer's spawner leaves the lists alone while it
// completes (the completing item is one of them); the producer's next step cancels the waiting
// squad order and offers no squads. A save taken in between goes on to the same end.
TEST_F(ModifierTest, ASpawnerDisabledOnCompletionRebuildsTheListsInTheProducersNextStep)
{
    // A count of -1 disables the spawner even where zero sources are allowed, as the check after
    // the completion shows.
    auto disable = MakeModifier(Modifier::AT_Entity, Modifier::TF_Entity, kSpawnerEnableModifier,
                                Modifier::UT_Enable, -1.0f);
    // Made before the producer, so it is already registered when the producer's lists are filled.
    // Being declared after `disable`, it is also destroyed before the modifier its items point to.
    SpawnerSwitchBuilder builder(sim.blueprints.Make("sbps\\crew", {}, 1),
                                 sim.blueprints.Make("upgrade\\switch", {}, 5), disable.get(),
                                 receiver);
    Entity& producer = *sim.Spawn(sim.blueprints.Make("barracks", {"spawner_ext", "modifier_ext"}),
                                  kModPlayer, 0.0f, 0.0f);
    auto& ext =
        *dynamic_cast<ProductionQueueExt*>(producer.GetController()->QI(EXTID_ProductionQueue));
    // References to the producer's own lists, not copies, so the later size checks see a rebuild.
    const auto& upgrades = ext.GetProducible(ProductionItem::PITEM_Upgrade);
    const auto& spawns = ext.GetProducible(ProductionItem::PITEM_Spawn);
    ASSERT_EQ(upgrades.size(), 1u);
    ASSERT_EQ(spawns.size(), 1u);
    const auto& toggle = dynamic_cast<const SpawnerSwitch&>(*upgrades[0]);
    // The switch goes in first so that the squad order is still waiting behind it when the spawner
    // is turned off. In the opposite order there would be no waiting order to cancel.
    ASSERT_TRUE(ext.Enqueue(&toggle, nullptr, &Player(), 0));
    ASSERT_TRUE(ext.Enqueue(spawns[0].get(), nullptr, &Player(), 0));
    ext.UpdateExecuteState();  // as the build commands do
    // The producer's step, as its controller runs it while its execution is on (this world's
    // players are no test players, so the world itself is not stepped).
    const auto producerStep = [&]
    {
        // Steps the extension only while its execution is enabled, so a producer that has switched
        // itself off stays untouched, as it would under its controller.
        if (producer.GetController()->IsExtensionExecuteEnabled(EXTID_ProductionQueue))
        {
            ext.OnEvent(SimEvent(SimEvent::SE_Execute));
        }
    };
    CountedSpawn::removed = 0;
    // Stops at the first completion, before another step can run, because the state between the
    // completion and the rebuild is what the next checks and the save need. The limit of 10 keeps
    // a switch that does not complete from looping forever.
    for (int tick = 0; tick < 10 && toggle.GetCompletions() == 0; ++tick)
    {
        producerStep();
    }
    ASSERT_EQ(toggle.GetCompletions(), 1);
    // The modifier already counts while the squad list still has its item. The pending mark is
    // what carries the missing rebuild into the next step.
    EXPECT_FALSE(IsEntityModifierEnabled(&producer, kSpawnerEnableModifier, true));
    EXPECT_EQ(spawns.size(), 1u) << "not rebuilt inside the completion";
    ASSERT_EQ(ext.GetQueued().size(), 1u) << "the squad order waits";
    EXPECT_TRUE(ext.IsSpawnerRebuildPending());
    const worldchunktest::Bytes saved =
        worldchunktest::Write([&](fs::Chunky& chunky) { ext.SaveExt(chunky); });
    CRCBlock atSave;
    // The sync token taken at the moment of the save is compared after the load, to show that the
    // loaded state matches the saved one.
    ext.GetSyncToken(atSave);

    // What one step leaves behind, gathered so that the uninterrupted run and the one resumed from
    // the save can be compared in a single equality.
    struct After
    {
        size_t spawns;
        size_t queued;
        int removed;
        bool pending;
        bool executing;
        uint32_t token;
        bool operator==(const After&) const = default;
    };
    const auto step = [&]
    {
        // Reset here so `removed` counts this step's cancels and not those of an earlier run.
        CountedSpawn::removed = 0;
        producerStep();
        CRCBlock token;
        ext.GetSyncToken(token);
        return After{spawns.size(),
                     ext.GetQueued().size(),
                     CountedSpawn::removed,
                     ext.IsSpawnerRebuildPending(),
                     producer.GetController()->IsExtensionExecuteEnabled(EXTID_ProductionQueue),
                     token.GetCRCValue()};
    };
    // The uninterrupted run goes first. The save is then loaded into the same producer, which
    // takes it back to just before this step so that the step can be repeated.
    const After uninterrupted = step();
    EXPECT_EQ(uninterrupted.spawns, 0u) << "squads are no longer offered";
    EXPECT_EQ(uninterrupted.queued, 0u);
    EXPECT_EQ(uninterrupted.removed, 1) << "the squad order was cancelled";
    EXPECT_FALSE(uninterrupted.pending);
    EXPECT_FALSE(uninterrupted.executing) << "nothing left to do";

    // An ASSERT inside the lambda leaves the lambda, not the test, so the checks after the load
    // still run if it fails.
    worldchunktest::Read(
        saved, [&](fs::Chunky& chunky) { ASSERT_TRUE(ext.LoadExt(chunky, ext.GetSaveVersion())); });
    // Only this extension is loaded, so the game-loaded event is sent by hand. The disabling
    // modifier was never taken off the producer's table, so the spawner is still disabled when the
    // step is repeated.
    ext.OnEvent(SimEvent(SimEvent::SE_GameLoaded));
    EXPECT_TRUE(ext.IsSpawnerRebuildPending()) << "the mark outlives the load";
    EXPECT_EQ(spawns.size(), 1u);
    CRCBlock atLoad;
    ext.GetSyncToken(atLoad);
    EXPECT_EQ(atLoad.GetCRCValue(), atSave.GetCRCValue());
    // The repeated step must cancel the order once, empty both lists, clear the mark, stop
    // executing and end with the same token.
    EXPECT_EQ(step(), uninterrupted);
    list.Discard();
}

TEST_F(ModifierTest, AnEntityTypeModifierGoesToTheOwnersTableOfItsBlueprint)
{
    testsupport::BlueprintFolder folder;
    // Written as EBPs/tank.attr but looked up as "ebps\tank": in lower case, with a backslash and
    // without the extension. The modifier's type name has to use that second form.
    folder.Write("EBPs/tank.attr", "entity_blueprint_ext = { spatial_bucket = true }\n");
    ASSERT_TRUE(folder.Load());
    const PropertyBagGroup* tank = PropertyBagGroupManager::Instance()->GetGroup("ebps\\tank");
    ASSERT_NE(tank, nullptr);
    Entity* entity = sim.Spawn(unit, kModPlayer, 0.0f, 0.0f);
    auto entityType = MakeModifier(Modifier::AT_EntityType, Modifier::TF_Entity, 6,
                                   Modifier::UT_Addition, 3.0f, "ebps\\tank");
    // The entity aimed at is an ordinary unit, not a tank. It only leads to its owner, whose table
    // for the tank blueprint gets the entry, so the record's target is the player.
    ApplyModifierToTarget(entityType.get(), TargetOf(*entity), receiver, 0);
    ASSERT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(list.GetAt(0).GetTarget().GetKind(), Target::TK_Player);
    EXPECT_EQ(Player().GetBlueprintModifier(ModPlayer::BM_Entity, tank->GetID(), 6).addition, 3.0f);
    // 1 + 3 = 4, read through the production cost function, which has to ask the same table.
    EXPECT_EQ(ModifyPlayerProductionCost(&Player(), tank->GetID(), 6, 1.0f), 4.0f);
    list.Clear();
    EXPECT_TRUE(Player().GetBlueprintModifier(ModPlayer::BM_Entity, tank->GetID(), 6).IsNeutral());
}

TEST_F(ModifierTest, AnEmptyReceiverAppliesNothing)
{
    Entity* entity = sim.Spawn(unit, kModPlayer, 0.0f, 0.0f);
    auto modifier =
        MakeModifier(Modifier::AT_Entity, Modifier::TF_Entity, 6, Modifier::UT_Addition, 1.0f);
    // Collects matching trace lines from here on. One line is expected, so the refusal is reported
    // and not silent.
    testsupport::TraceLines traces("MOD -- modifier");
    // Without a receiver there would be no record, and so nothing that could later take the
    // modifier off. The application is therefore refused before it touches the table.
    ApplyModifierToTarget(modifier.get(), TargetOf(*entity), AppliedModifierReceiver{}, 0);
    EXPECT_EQ(traces.Count(), 1u);
    EXPECT_TRUE(Ext(*entity).GetEntityModifiers().GetEntry(6).IsNeutral())
        << "an application nobody records is not made";
}

TEST_F(ModifierTest, TheMaximumSpeedGoesThroughTheRetreatModifierWhileTheSquadRetreats)
{
    sim.blueprints.SetValue(unit, "moving_ext", "speed_max", 4.0f);
    Entity* entity = sim.Spawn(unit, kModPlayer, 0.0f, 0.0f);
    Squad* squad = sim.world.CreateSquad(squadBlueprint, kModPlayer);
    squad->AddEntity(*entity);
    auto speed = MakeModifier(Modifier::AT_Entity, Modifier::TF_Entity, 6,
                              Modifier::UT_Multiplication, 2.0f);
    auto retreatSpeed =
        MakeModifier(Modifier::AT_Entity, Modifier::TF_Entity, 7, Modifier::UT_Addition, -10.0f);
    ApplyModifierToTarget(speed.get(), TargetOf(*entity), receiver, 0);
    // Already applied when the speed is first read, and yet that read gives 4 × 2 = 8. The retreat
    // modifier has to stay out until the squad's active state is the retreat.
    ApplyModifierToTarget(retreatSpeed.get(), TargetOf(*entity), receiver, 0);
    EXPECT_EQ(GetEntityMaxSpeed(*entity), 8.0f);
    auto* retreat = new simtest::RunningState(kSquadStateRetreat);
    squad->GetController()->AddState(retreat, true);
    squad->GetController()->SetActiveState(retreat);
    // With -10 added the result is below zero in either order, 8 - 10 or (4 - 10) × 2, and is
    // raised to 0.
    EXPECT_EQ(GetEntityMaxSpeed(*entity), 0.0f) << "a negative speed gives 0";

    // No speed_max is set for this blueprint, so it is 0. The +5 would otherwise give 5 and make a
    // unit move that is not meant to.
    const PropertyBagGroup* still = sim.blueprints.Make("still", {"modifier_ext", "moving_ext"});
    Entity* other = sim.Spawn(still, kModPlayer, 5.0f, 0.0f);
    auto boost =
        MakeModifier(Modifier::AT_Entity, Modifier::TF_Entity, 6, Modifier::UT_Addition, 5.0f);
    ApplyModifierToTarget(boost.get(), TargetOf(*other), receiver, 0);
    EXPECT_EQ(GetEntityMaxSpeed(*other), 0.0f) << "speed_max 0 stays 0 whatever the modifiers";
}
TEST_F(ModifierTest, CostsAndResourcesGoThroughTheirModifiers)
{
    Entity* entity = sim.Spawn(unit, kModPlayer, 0.0f, 0.0f);
    // Adds a modifier to the entity's own table and keeps it in `owned`, because the table is read
    // long after this call returns.
    auto add = [&](uint32_t index, int32_t usage, float value)
    {
        owned.push_back(
            MakeModifier(Modifier::AT_Entity, Modifier::TF_Entity, index, usage, value));
        Ext(*entity).GetEntityModifiers().AddModifier(owned.back().get());
    };
    add(2, Modifier::UT_Multiplication, 0.5f);   // cost requisition
    add(3, Modifier::UT_Addition, 10.0f);        // cost power
    add(38, Modifier::UT_Addition, 100.0f);      // contained requisition
    add(37, Modifier::UT_Multiplication, 2.0f);  // contained power
    add(40, Modifier::UT_Addition, 1.0f);        // requisition per tick
    add(39, Modifier::UT_Multiplication, 3.0f);  // power per tick

    CostExtInfo cost;
    cost.cost = {100.0f, 50.0f, 2.0f, 1.0f};
    // 100 × 0.5 = 50 and 50 + 10 = 60. The last two resources have no modifier and stay at 2 and
    // 1.
    EXPECT_EQ(cost.GetCostForEntity(*entity), (ResourceAmount{50.0f, 60.0f, 2.0f, 1.0f}));

    owned.push_back(MakeModifier(Modifier::AT_EntityType, Modifier::TF_Entity, 2,
                                 Modifier::UT_Addition, -40.0f));
    // Added only after the entity's cost was checked, so that check saw the entity's own table
    // alone.
    Player().ApplyBlueprintModifier(ModPlayer::BM_Entity, owned.back().get(), unit->GetID());
    // The cost for a player has no entity to ask, so only the blueprint table counts: 100 - 40 =
    // 60, while the power stays at 50 without the entity's +10. A null player gives the plain
    // cost.
    EXPECT_EQ(cost.GetCostForPlayer(*unit, &Player()), (ResourceAmount{60.0f, 50.0f, 2.0f, 1.0f}));
    EXPECT_EQ(cost.GetCostForPlayer(*unit, nullptr), cost.cost);

    ResourceExtInfo resource;
    resource.totalAmountOfResources = {500.0f, 200.0f, 0.0f, 0.0f};
    resource.resourceChoicePerSecond = {2.0f, 1.0f, 1.0f, 0.0f};
    // Factors of 1 keep the team size out of the rates checked for a team of one.
    resource.teamResourceMultipliers.fill(1.0f);
    // 500 + 100 = 600 and 200 × 2 = 400.
    EXPECT_EQ(resource.GetTotalResources(*entity), (ResourceAmount{600.0f, 400.0f, 0.0f, 0.0f}));
    // The rates are 2 + 1 = 3 for resource 0 and 1 × 3 = 3 for resource 1. Resource 2 has no
    // modifier and keeps its 1.
    EXPECT_EQ(resource.GetResourceRate(*entity, 0, 1), 3.0f);
    EXPECT_EQ(resource.GetResourceRate(*entity, 1, 1), 3.0f);
    EXPECT_EQ(resource.GetResourceRate(*entity, 2, 1), 1.0f);
    // Nine is beyond the teams the multipliers cover, and the answer is 0 instead of a read past
    // the array.
    EXPECT_EQ(resource.GetResourceRate(*entity, 1, 9), 0.0f) << "a team of nine yields nothing";
}

// The validity test of an applied modifier, case by case: what it watches must live, a second
// target too once set, and a counter other than 0 and -1 ends it on its last check.
TEST_F(ModifierTest, TheTargetValidatorWatchesWhatItWasAppliedTo)
{
    Entity* soldier = sim.Spawn(unit, kModPlayer, 0.0f, 0.0f);
    Entity* other = sim.Spawn(unit, kModPlayer, 2.0f, 0.0f);
    Squad* squad = sim.SpawnSquad(squadBlueprint, unit, kModPlayer, 2, 5.0f, 0.0f);
    const auto entityModifier =
        MakeModifier(Modifier::AT_Entity, Modifier::TF_Entity, 10, Modifier::UT_Addition, 1.0f);
    const auto squadModifier =
        MakeModifier(Modifier::AT_Squad, Modifier::TF_Squad, 5, Modifier::UT_Addition, 1.0f);
    Target player;
    player.SetPlayer(Player());
    Entity* member = sim.world.GetEntityFromID(squad->GetMemberIDs()[0]);

    struct Case
    {
        const char* what;
        Target target;
        const Modifier* modifier;
        bool valid;
    };
    // The modifier's type does not have to fit the target here: a player is valid with an entity
    // modifier. A position and an empty target fail because there is nothing in them that could be
    // alive.
    const Case cases[] = {
        {"a living entity", TargetOf(*soldier), entityModifier.get(), true},
        {"a squad with living members", TargetOf(*squad), squadModifier.get(), true},
        {"a player in the game", player, entityModifier.get(), true},
        {"a position", PositionTarget({1.0f, 0.0f, 1.0f}), entityModifier.get(), false},
        {"nothing", Target(), entityModifier.get(), false},
    };
    for (const Case& c : cases)
    {
        // Counter 0 means no countdown, so the answer depends on the target alone.
        ModifierTargetValidate validate(c.target, c.modifier, 0);
        EXPECT_EQ(validate.IsValid(), c.valid) << c.what;
    }

    // A squad modifier applied through a member watches the member's squad.
    ModifierTargetValidate throughMember(TargetOf(*member), squadModifier.get(), 0);
    // The target is changed when the validator is made, so what it watches afterwards is the
    // squad's life and not that of the member it came through.
    EXPECT_EQ(throughMember.GetTarget().GetSquad(), squad);
    // The counter: 3 answers valid, valid, then ends.
    ModifierTargetValidate counted(TargetOf(*soldier), entityModifier.get(), 3);
    // IsValid is not a plain query once a counter is set: each call uses up one count. Asking it
    // more than once per update would shorten the modifier's life.
    EXPECT_TRUE(counted.IsValid());
    EXPECT_TRUE(counted.IsValid());
    EXPECT_FALSE(counted.IsValid());
    // A second target must stay alive too.
    ModifierTargetValidate second(TargetOf(*soldier), entityModifier.get(), 0);
    // Both targets are now watched. The first one is still alive below, so the failure comes from
    // the second.
    second.SetSecondTarget(TargetOf(*other));
    EXPECT_TRUE(second.IsValid());
    other->ClearEntityFlag(Entity::EF_Alive);
    EXPECT_FALSE(second.IsValid());

    // Death ends an entity's and, once no member lives, a squad's.
    ModifierTargetValidate onSoldier(TargetOf(*soldier), entityModifier.get(), 0);
    ModifierTargetValidate onSquad(TargetOf(*squad), squadModifier.get(), 0);
    soldier->ClearEntityFlag(Entity::EF_Alive);
    EXPECT_FALSE(onSoldier.IsValid());
    member->ClearEntityFlag(Entity::EF_Alive);
    EXPECT_TRUE(onSquad.IsValid()) << "one member still lives";
    sim.world.GetEntityFromID(squad->GetMemberIDs()[1])->ClearEntityFlag(Entity::EF_Alive);
    EXPECT_FALSE(onSquad.IsValid());
    // An entity that is gone ends it as well.
    ModifierTargetValidate onGone(TargetOf(*other), entityModifier.get(), 0);
    // The validator outlives its entity here, so it has to notice that its target no longer
    // exists.
    ASSERT_TRUE(sim.world.DeleteEntity(other->GetID()));
    EXPECT_FALSE(onGone.IsValid());
}

// An entity with "modifier_apply_ext" applies its modifiers when it is in the world and built,
// once; a step takes back those whose test fails; leaving the world takes back all; passing to
// no player applies them afresh; a saved game resumes without applying them twice.
TEST_F(ModifierTest, AnEntityAppliesItsOwnModifiersOnceWhileTheyHold)
{
    ASSERT_TRUE(ModifierManager::Create());
    ModWorldRules worldRules;
    // The local rules replace the world's until the end of the test. They live on this stack, so
    // sim.rules must be put back before the test returns.
    ModMatchRules::SetInstance(&worldRules);
    Modifier::Definition definition;
    const Modifier* sight = ManagedSightModifier(definition);
    ASSERT_NE(sight, nullptr);
    const PropertyBagGroup* applier =
        sim.blueprints.Make("applier", {"modifier_ext", "modifier_apply_ext", "construction_ext"});
    auto bag = std::make_unique<ModifierApplyExtInfo>();
    bag->modifiers = {sight};
    // The blueprint is still being set up: the bag has to be there before an entity is created
    // from it, or the extension would have no modifiers to apply.
    const_cast<PropertyBagGroup*>(applier)->AddBag(ModifierApplyExtInfo::kKey, std::move(bag));

    // Placed while under construction: nothing until the first step after it is built.
    Entity* entity = sim.world.CreateEntity(applier, kModPlayer, {0.0f, 0.0f, 0.0f});
    entity->SetEntityFlag(Entity::EF_Alive);
    auto* construction =
        dynamic_cast<ConstructionExt*>(entity->GetController()->QI(EXTID_Construction));
    ASSERT_NE(construction, nullptr);
    construction->SetConstructionLeft(1.0f);
    sim.world.SpawnEntity(*entity, {0.0f, 0.0f, 0.0f});
    auto* ext = dynamic_cast<ModifierApplyExt*>(entity->GetController()->QI(EXTID_ModifierApply));
    ASSERT_NE(ext, nullptr);
    // Sends the step to this controller alone, so the test decides when a step happens and the
    // rest of the world stands still.
    const auto step = [&] { entity->GetController()->SendEvent(SimEvent(SimEvent::SE_Execute)); };
    step();
    EXPECT_FALSE(ext->IsApplied());
    EXPECT_EQ(ModifyEntityValue(1.0f, entity, 10), 1.0f);
    construction->SetConstructionLeft(0.0f);
    // Two steps after completion: the first applies the modifier, the second must leave it alone.
    // The value is 1 + 2 = 3; a second application would make it 5.
    step();
    step();
    EXPECT_TRUE(ext->IsApplied());
    EXPECT_EQ(ModifyEntityValue(1.0f, entity, 10), 3.0f) << "applied once";

    // A saved game resumes with the application and does not add a second.
    const std::vector<uint8_t> saved = simtest::SaveBytes(*entity->GetController());
    ASSERT_FALSE(saved.empty());
    // Takes the modifier off before the load, so the 3 read afterwards can only come from the
    // saved bytes.
    entity->GetController()->SendEvent(SimEvent(SimEvent::SE_Removed));
    EXPECT_FALSE(ext->IsApplied());
    EXPECT_EQ(ModifyEntityValue(1.0f, entity, 10), 1.0f);
    ASSERT_TRUE(simtest::LoadBytes(*entity->GetController(), saved));
    // Asked for again because the pointer from before the load is not relied on once the
    // controller has been loaded.
    ext = dynamic_cast<ModifierApplyExt*>(entity->GetController()->QI(EXTID_ModifierApply));
    ASSERT_NE(ext, nullptr);
    step();
    EXPECT_TRUE(ext->IsApplied());
    // The save holds the table entry as well as the record of it. Were the record lost, this step
    // would apply a second time and the value would be 5.
    EXPECT_EQ(ext->GetAppliedCount(), 1u);
    EXPECT_EQ(ModifyEntityValue(1.0f, entity, 10), 3.0f);

    // Passing to no player in a running game applies afresh, still once.
    entity->SetOwnerID(Player::InvalidID);
    SimEvent changed(SimEvent::SE_OwnerChanged);
    entity->GetController()->SendEvent(changed);
    EXPECT_EQ(ext->GetAppliedCount(), 1u);
    EXPECT_EQ(ModifyEntityValue(1.0f, entity, 10), 3.0f);

    // Once its test fails (the entity died) the next step takes it back, and nothing re-applies.
    entity->ClearEntityFlag(Entity::EF_Alive);
    step();
    step();
    EXPECT_EQ(ext->GetAppliedCount(), 0u);
    // IsApplied stays true with no record left. It tells that the applying has been done, not that
    // something still holds, and this is what keeps the second step from applying again.
    EXPECT_TRUE(ext->IsApplied());
    EXPECT_EQ(ModifyEntityValue(1.0f, entity, 10), 1.0f);

    ModMatchRules::SetInstance(&sim.rules);
    ModifierManager::Destroy();
}

// A hold's loading modifiers hold from the first squad that starts to load until no squad loads
// any more, once however many load; a game saved meanwhile resumes with them, not twice.
TEST_F(ModifierTest, AHoldsLoadingModifiersHoldWhileSquadsLoad)
{
    ASSERT_TRUE(ModifierManager::Create());
    ModWorldRules worldRules;
    ModMatchRules::SetInstance(&worldRules);
    Modifier::Definition definition;
    const Modifier* sight = ManagedSightModifier(definition);
    ASSERT_NE(sight, nullptr);
    const PropertyBagGroup* bunker =
        sim.blueprints.Make("bunker", {"modifier_ext", "hold_ext", "structure_ext"});
    auto info = std::make_unique<HoldExtInfo>();
    info->acceptableTypes.push_back(0);
    info->revertOwnership = false;
    info->numSquadSlots = 4;
    info->onLoadingModifiers = {sight};
    const_cast<PropertyBagGroup*>(bunker)->AddBag(HoldExtInfo::kKey, std::move(info));
    const_cast<PropertyBagGroup*>(bunker)->AddBag(StructureExtInfo::kKey,
                                                  std::make_unique<StructureExtInfo>());
    const PropertyBagGroup* garrison = sim.blueprints.Make(
        "garrison",
        {"squad_holdable_ext", "squad_loadout_ext", "squad_ui_ext", "squad_formation_ext"}, 1);
    auto holdable = std::make_unique<SquadHoldableExtInfo>();
    // Matches the type 0 in the hold's acceptable types, so the squads are let in.
    holdable->holdType = 0;
    const_cast<PropertyBagGroup*>(garrison)->AddBag(SquadHoldableExtInfo::kKey,
                                                    std::move(holdable));
    Entity* hold = sim.Spawn(bunker, kModPlayer, 0.0f, 0.0f);
    HoldExt& ext = *GetEntityHoldExt(hold);
    Squad* first = sim.SpawnSquad(garrison, unit, kModPlayer, 2, 5.0f, 5.0f);
    Squad* second = sim.SpawnSquad(garrison, unit, kModPlayer, 2, 8.0f, 5.0f);
    // Reads the hold's own value, not that of the loading squads: 1 without the loading modifiers,
    // 3 with them, 5 if they were applied twice.
    const auto sightOf = [&] { return ModifyEntityValue(1.0f, hold, 10); };
    ASSERT_TRUE(ext.BeginLoading(*first));
    EXPECT_EQ(sightOf(), 3.0f);
    ASSERT_TRUE(ext.BeginLoading(*second));
    EXPECT_EQ(sightOf(), 3.0f) << "once";
    // The first squad has finished loading, but the second has not. Taking the modifiers off at
    // each finished squad would fail here.
    ext.LoadSquad(*first, false, false);
    EXPECT_EQ(sightOf(), 3.0f) << "a squad still loads";

    // Saved while one squad is inside and one is still loading, so the save has to carry both the
    // application and the loading squad.
    const std::vector<uint8_t> saved = simtest::SaveBytes(*hold->GetController());
    ext.CancelLoading(*second);
    EXPECT_EQ(sightOf(), 1.0f) << "nobody loads";
    // The cancel above brought the value down to 1, so the 3 after the load is the saved table
    // entry.
    ASSERT_TRUE(simtest::LoadBytes(*hold->GetController(), saved));
    EXPECT_EQ(sightOf(), 3.0f) << "the saved application";
    // Bringing back the loading squad must not run the path that applies the modifiers for a first
    // squad, since the loaded record already stands for them.
    hold->GetController()->SendEvent(SimEvent(SimEvent::SE_GameLoaded));
    EXPECT_TRUE(ext.IsSquadLoading(*second));
    EXPECT_EQ(sightOf(), 3.0f) << "the loading squad comes back without a second application";
    // Saving again gives the same bytes, which shows that the load and its event neither lost nor
    // added anything.
    EXPECT_EQ(simtest::SaveBytes(*hold->GetController()), saved);
    // The last loading squad finishes, and the modifiers come off through the restored record, so
    // its handle has to match the restored table.
    ext.LoadSquad(*second, false, false);
    EXPECT_EQ(sightOf(), 1.0f);

    ModMatchRules::SetInstance(&sim.rules);
    ModifierManager::Destroy();
}

TEST_F(ModifierTest, SavedTablesAndApplicationsComeBackAndEveryCutChangesNothing)
{
    ASSERT_TRUE(ModifierManager::Create());
    Modifier::Definition definition;
    const Modifier* sight = ManagedSightModifier(definition);
    // The definition still has the value 2 and the addition usage from the first modifier; only
    // the type, family and index change for the second.
    definition.applicationType = Modifier::AT_Squad;
    definition.targetFamily = Modifier::TF_Squad;
    definition.kindIndex = 5;
    const Modifier* squadValue = ModifierManager::Instance()->GetOrCreateModifier(definition, "");
    ASSERT_TRUE(sight && squadValue);
    Entity* source = sim.Spawn(unit, kModPlayer, 0.0f, 0.0f);
    Entity* copy = sim.Spawn(unit, kModPlayer, 5.0f, 0.0f);
    Squad* squad = sim.world.CreateSquad(squadBlueprint, kModPlayer);
    Squad* squadCopy = sim.world.CreateSquad(squadBlueprint, kModPlayer);
    // One timed and one unlimited record, so that the durations left are saved in both forms.
    ApplyModifierToTarget(sight, TargetOf(*source), receiver, 3);
    ApplyModifierToTarget(squadValue, TargetOf(*squad), receiver, 0);
    ASSERT_EQ(list.GetCount(), 2u);

    using worldchunktest::Bytes;
    const Bytes entityTables =
        worldchunktest::Write([&](fs::Chunky& c) { Ext(*source).SaveExt(c); });
    const Bytes squadTables =
        worldchunktest::Write([&](fs::Chunky& c) { GetSquadModifierExt(squad)->SaveExt(c); });
    // The list writes no chunk of its own, so the test opens one around it and readRecords opens
    // the same one when loading.
    const Bytes records = worldchunktest::Write(
        [&](fs::Chunky& c)
        {
            c.WriteDataChunk("AMDL", 1);
            list.Save(c);
            c.PopChunk();
        });
    // Returns a reader bound to the given list, so the cut prefixes and the whole save go through
    // the same code.
    const auto readRecords = [](AppliedModifierList& into)
    {
        return [&into](fs::Chunky& c)
        {
            c.ReadDataChunk("AMDL", 1);
            into.Load(c);
            c.PopChunk();
        };
    };
    AppliedModifierList loaded;
    // Each shortened save must be refused. The targets are separate copies that start neutral, so
    // anything left by a half-read table would show in the three checks that follow.
    EXPECT_TRUE(worldchunktest::RefusesEveryPrefix(
        entityTables, [&](fs::Chunky& c) { Ext(*copy).LoadExt(c, 1); }));
    EXPECT_TRUE(worldchunktest::RefusesEveryPrefix(
        squadTables, [&](fs::Chunky& c) { GetSquadModifierExt(squadCopy)->LoadExt(c, 1); }));
    EXPECT_TRUE(worldchunktest::RefusesEveryPrefix(records, readRecords(loaded)));
    EXPECT_EQ(ModifyEntityValue(1.0f, copy, 10), 1.0f) << "a cut changes nothing";
    EXPECT_EQ(ModifySquadValue(1.0f, squadCopy, 5), 1.0f);
    EXPECT_EQ(loaded.GetCount(), 0u);

    worldchunktest::Read(entityTables,
                         [&](fs::Chunky& c) { EXPECT_TRUE(Ext(*copy).LoadExt(c, 1)); });
    worldchunktest::Read(squadTables, [&](fs::Chunky& c)
                         { EXPECT_TRUE(GetSquadModifierExt(squadCopy)->LoadExt(c, 1)); });
    EXPECT_EQ(ModifyEntityValue(1.0f, copy, 10), 3.0f);
    EXPECT_EQ(ModifySquadValue(1.0f, squadCopy, 5), 3.0f);
    // An extension saved before it kept its tables: they stay as they are.
    const Bytes older = worldchunktest::Write(
        [](fs::Chunky& c)
        {
            // An empty extension folder is accepted, and it must neither clear the tables nor add
            // to them: the copy still reads 3 afterwards.
            c.WriteFolderChunk("EXTN", 1);
            c.PopChunk();
        });
    worldchunktest::Read(older,
                         [&](fs::Chunky& c)
                         {
                             c.ReadFolderChunk("EXTN", 1);
                             EXPECT_TRUE(Ext(*copy).LoadExt(c, 1));
                             c.PopChunk();
                         });
    EXPECT_EQ(ModifyEntityValue(1.0f, copy, 10), 3.0f);

    // The records keep their handles, targets and durations left: the timed one is undone by
    // the third update, in the source's table.
    worldchunktest::Read(records, readRecords(loaded));
    ASSERT_EQ(loaded.GetCount(), 2u);
    EXPECT_EQ(loaded.GetAt(0).GetEntity(), source);
    // The handle is what finds the entry in the source's table when the record is undone, so it
    // has to survive the save unchanged.
    EXPECT_EQ(loaded.GetAt(0).GetHandle(), list.GetAt(0).GetHandle());
    EXPECT_EQ(loaded.GetAt(1).GetTarget().GetSquad(), squad);
    // `list` and `loaded` now hold records for the same table entries. The first must forget its
    // own without undoing them, or the entries would be gone before `loaded` gets to them.
    list.Discard();
    loaded.Update();
    loaded.Update();
    EXPECT_EQ(ModifyEntityValue(1.0f, source, 10), 3.0f);
    loaded.Update();
    EXPECT_EQ(ModifyEntityValue(1.0f, source, 10), 1.0f);
    // The timed record has left; the unlimited one for the squad stays until Clear.
    EXPECT_EQ(loaded.GetCount(), 1u);
    loaded.Clear();
    EXPECT_EQ(ModifySquadValue(1.0f, squad, 5), 1.0f);
    ModifierManager::Destroy();
}
}  // namespace

// A change of an entity table reaches every entity of the player's list (other blueprints too,
// which ignore it by their own checks), a squad table every squad; upgrade and ability tables,
// other players' units, a body off the list and a player without units hear nothing. An observer
// that detaches itself hears no more, and the others of the same send are still called.
TEST_F(ModifierTest, ModifierChangesReachThePlayersEntitiesOrSquadsOnly)
{
    // Counts the modifier changes it hears. Given an observable, it also detaches itself during
    // the first notice, which changes the list of observers while a send is running.
    class Counter : public ModEventObserver
    {
    public:
        explicit Counter(ModEventObservable* detachFrom = nullptr) : m_detachFrom(detachFrom) {}
        void OnModEvent(const ModEvent& event) override
        {
            heard += event.kind == ModEvent_ModifiersChanged ? 1 : 0;
            if (m_detachFrom != nullptr)
            {
                m_detachFrom->DetachModObserver(this);
                // Cleared so that it detaches only once.
                m_detachFrom = nullptr;
            }
        }
        int heard = 0;

    private:
        ModEventObservable* m_detachFrom;
    };
    const PropertyBagGroup* other = sim.blueprints.Make("other_unit", {"modifier_ext"});
    Entity* mine = sim.Spawn(unit, kModPlayer, 0.0f, 0.0f);
    Entity* mineOther = sim.Spawn(other, kModPlayer, 4.0f, 0.0f);
    Entity* theirs = sim.Spawn(unit, simtest::kEnemy, 8.0f, 0.0f);
    Squad* squad = sim.world.CreateSquad(squadBlueprint, kModPlayer);
    Counter onMine(mine->GetController());
    Counter onMineAfter;
    Counter onOther;
    Counter onTheirs;
    Counter onSquad;
    // onMine is attached before onMineAfter on purpose: when the earlier one drops out during the
    // send, a plain walk over the list could skip the one behind it.
    mine->GetController()->AttachModObserver(&onMine, ModEvent_ModifiersChanged);
    mine->GetController()->AttachModObserver(&onMineAfter, ModEvent_ModifiersChanged);
    mineOther->GetController()->AttachModObserver(&onOther, ModEvent_ModifiersChanged);
    theirs->GetController()->AttachModObserver(&onTheirs, ModEvent_ModifiersChanged);
    squad->GetController()->AttachModObserver(&onSquad, ModEvent_ModifiersChanged);

    auto sight =
        MakeModifier(Modifier::AT_EntityType, Modifier::TF_Entity, 10, Modifier::UT_Addition, 1.0f);
    const uint32_t handle =
        Player().ApplyBlueprintModifier(ModPlayer::BM_Entity, sight.get(), unit->GetID());
    EXPECT_EQ(onMine.heard, 1);
    EXPECT_EQ(onMineAfter.heard, 1);
    // The entry is for the unit blueprint, but this entity has another one and still gets the
    // notice. Whether a change concerns it is for the listener to decide.
    EXPECT_EQ(onOther.heard, 1);
    EXPECT_EQ(onTheirs.heard, 0);
    EXPECT_EQ(onSquad.heard, 0);

    Player().RemoveBlueprintModifier(ModPlayer::BM_Entity, sight.get(), unit->GetID(), handle);
    EXPECT_EQ(onMine.heard, 1) << "detached inside its own notice";
    // Taking a modifier off is announced just as putting it on is.
    EXPECT_EQ(onMineAfter.heard, 2);

    Player().ApplyBlueprintModifier(ModPlayer::BM_Squad, sight.get(), squadBlueprint->GetID());
    EXPECT_EQ(onSquad.heard, 1);
    EXPECT_EQ(onMineAfter.heard, 2);
    Player().ApplyBlueprintModifier(ModPlayer::BM_Upgrade, sight.get(), unit->GetID());
    Player().ApplyBlueprintModifier(ModPlayer::BM_Ability, sight.get(), unit->GetID());
    EXPECT_EQ(onMineAfter.heard, 2);
    EXPECT_EQ(onSquad.heard, 1);

    // onMine is left out of the sum because it has detached itself and can hear nothing more.
    const int before = onMineAfter.heard + onOther.heard + onTheirs.heard + onSquad.heard;
    // Owns no entities or squads and is not added to the world, so both sends have to cope with an
    // empty list.
    ModPlayer nobody(kModPlayer + 7);
    ModPlayer::SendModEventToEntities(nobody, ModEvent(ModEvent_ModifiersChanged));
    ModPlayer::SendModEventToSquads(nobody, ModEvent(ModEvent_ModifiersChanged));
    EXPECT_EQ(onMineAfter.heard + onOther.heard + onTheirs.heard + onSquad.heard, before);

    // A body keeps its owner's id but has left the owner's list.
    ASSERT_TRUE(Player().RemoveEntity(*mineOther));
    ASSERT_EQ(mineOther->GetOwnerID(), kModPlayer);
    const int otherBefore = onOther.heard;
    Player().ApplyBlueprintModifier(ModPlayer::BM_Entity, sight.get(), unit->GetID());
    EXPECT_EQ(onMineAfter.heard, 3);
    EXPECT_EQ(onOther.heard, otherBefore) << "off the list";

    // The counters are locals and are destroyed before the fixture's world, so no controller may
    // keep a pointer to them. Each is detached from each entity, also where it was not attached;
    // onMine has already done this itself.
    for (Entity* entity : {mine, mineOther, theirs})
    {
        entity->GetController()->DetachModObserver(&onMineAfter);
        entity->GetController()->DetachModObserver(&onOther);
        entity->GetController()->DetachModObserver(&onTheirs);
    }
    squad->GetController()->DetachModObserver(&onSquad);
}
