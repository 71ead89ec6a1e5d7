// The damage action: its death chances, the amounts by application type, one death draw per
// victim, the resistance a hit is scaled by, what is never damaged, the victim's modifiers of a
// simulated weapon hit, the courage its squad loses and the extreme kill a killing hit ends in.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "effectactionfixture.h"
#include "engine/corvane/controller/extension.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/randomdrawtally.h"
#include "engine/util/fourletterid.h"
#include "game/gamemod/simulation/actions/damageaction.h"
#include "game/gamemod/simulation/actions/damageupgradeaction.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/projectileext.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/extensions/squadlevelingext.h"
#include "game/gamemod/simulation/propertybags/attributepoints.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/propertybags/extremedeathextinfo.h"
#include "game/gamemod/simulation/propertybags/levelingextinfo.h"
#include "game/gamemod/simulation/propertybags/levelxptable.h"
#include "game/gamemod/simulation/propertybags/projectileextinfo.h"
#include "game/gamemod/simulation/propertybags/squadcombatbehaviourextinfo.h"
#include "game/gamemod/simulation/propertybags/squadlevelingextinfo.h"
#include "support/contentcapture.h"
#include "support/probeactions.h"

namespace
{
using simtest::EffectActionTest;
using Keys = std::vector<std::pair<std::string, std::string>>;

class DamageActionTest : public EffectActionTest
{
protected:
    void SetUp() override
    {
        EffectActionTest::SetUp();
        const PropertyBagGroup* unit = sim.blueprints.Make("ebps\\trooper", {"health_ext"});
        sim.blueprints.SetValue(unit, "health_ext", "hitpoints", 100.0f);
        attacker = sim.Spawn(unit, simtest::kEnemy, 0.0f, 0.0f);
        squad = sim.SpawnSquad(sim.SquadBlueprint("sbps\\troopers"), unit, simtest::kPlayerA, 3,
                               3.0f, 0.0f);
        crate = sim.Spawn(sim.blueprints.Make("ebps\\crate", {}), simtest::kPlayerA, 9.0f, 0.0f);
        sim.world.UnLockRandom();  // as during a simulation step
    }

    // Numbers and texts (quoted in the key list as '...') and the death chances.
    template <class Description = DamageAction>
    Description* ReadDamage(const Keys& keys, const char* ragdoll = nullptr,
                            const char* gib = nullptr)
    {
        return Read<Description>(Description::kTemplatePath,
                                 [&](AttrBuilder& b)
                                 {
                                     for (const auto& [key, value] : keys)
                                     {
                                         if (value.front() == '\'')
                                         {
                                             b.String(key, value.substr(1, value.size() - 2));
                                         }
                                         else if (value == "true" || value == "false")
                                         {
                                             b.Bool(key, value == "true");
                                         }
                                         else
                                         {
                                             b.Number(key, value);
                                         }
                                     }
                                     if (ragdoll != nullptr)
                                     {
                                         b.BeginTable("death_type")
                                             .Number("ragdoll", ragdoll)
                                             .Number("gibbing", gib)
                                             .EndTable();
                                     }
                                 });
    }
    static HealthExt& Health(const Entity& entity)
    {
        return *dynamic_cast<HealthExt*>(entity.GetController()->QI(EXTID_Health));
    }
    Entity& Member(size_t index) const
    {
        return *sim.world.GetEntityFromID(squad->GetMemberIDs()[index]);
    }

    Entity* attacker = nullptr;
    Squad* squad = nullptr;
    Entity* crate = nullptr;
};

// Chances summing above 1 are scaled down to 1; the gib chance becomes the cumulative
// threshold, and a draw picks ragdoll below the ragdoll chance, gib below the threshold.
TEST_F(DamageActionTest, DeathChancesNormalise)
{
    struct Case
    {
        const char* ragdoll;
        const char* gib;
        float storedRagdoll;
        float threshold;
        float draw;
        int32_t kind;
    };
    const Case cases[] = {
        {"0.75", "0.75", 0.5f, 1.0f, 0.99f, DamageAction::DK_Gib},
        {"0.75", "0.75", 0.5f, 1.0f, 0.49f, DamageAction::DK_Ragdoll},
        {"0.2", "0.3", 0.2f, 0.5f, 0.2f, DamageAction::DK_Gib},
        {"0.2", "0.3", 0.2f, 0.5f, 0.5f, DamageAction::DK_Normal},
        {"0.2", "0.3", 0.2f, 0.5f, 0.1999f, DamageAction::DK_Ragdoll},
        {"0", "0", 0.0f, 0.0f, 0.0f, DamageAction::DK_Normal},
    };
    for (const Case& c : cases)
    {
        const DamageAction* info = ReadDamage({}, c.ragdoll, c.gib);
        ASSERT_NE(info, nullptr);
        EXPECT_FLOAT_EQ(info->ragdollChance, c.storedRagdoll) << c.ragdoll << " " << c.gib;
        EXPECT_FLOAT_EQ(info->gibThreshold, c.threshold) << c.ragdoll << " " << c.gib;
        EXPECT_EQ(info->DeathKindOf(c.draw), c.kind) << c.draw;
    }
}

// Unknown names are reported and fall back; the damage type is needed only to simulate a hit.
TEST_F(DamageActionTest, ReadsItsNames)
{
    testsupport::ContentCapture content;
    const DamageAction* info = ReadDamage(
        {{"application_type", "'SET_HP_DAMAGE'"}, {"leveling_weapon_type_damage", "'Melee'"}});
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->applicationType, DamageAction::AT_SetHpDamage);
    EXPECT_EQ(info->levelingWeaponType, DamageAction::LW_Melee);
    EXPECT_EQ(content.Count(), 0u);
    info =
        ReadDamage({{"application_type", "'smite'"}, {"leveling_weapon_type_damage", "'thrown'"}});
    EXPECT_EQ(info->applicationType, DamageAction::AT_ApplyDamage);
    EXPECT_EQ(info->levelingWeaponType, DamageAction::LW_Unapplicable);
    EXPECT_EQ(content.Count("Invalid damage_action_application_type"), 1u);
    EXPECT_EQ(content.Count("Unknown leveling extension weapon type modifier"), 1u);
    ReadDamage({{"application_type", "'simulate_weapon_hit'"}});
    EXPECT_EQ(content.Count("Invalid damage_type for damage_action"), 1u);
}

// The amounts by kind: plain damage (a negative one heals without a levelling weapon type),
// a share of the maximum, and set-HP that leaves the entity at maximum - damage.
TEST_F(DamageActionTest, AmountsByApplicationType)
{
    struct Case
    {
        Keys keys;
        float before;
        float after;
    };
    const Case cases[] = {
        {{{"damage", "30"}}, 100.0f, 70.0f},
        {{{"damage", "-25"}}, 50.0f, 75.0f},  // kept as designed: healing through damage
        {{{"damage", "0.5"}, {"percentage", "true"}}, 80.0f, 30.0f},
        {{{"damage", "0"}, {"application_type", "'set_hp_damage'"}}, 40.0f, 100.0f},
        {{{"damage", "30"}, {"application_type", "'set_hp_damage'"}}, 90.0f, 70.0f},
        {{{"damage", "-10"},
          {"application_type", "'simulate_weapon_hit'"},
          {"leveling_weapon_type_damage", "'range'"}},
         50.0f,
         50.0f},  // a weapon-kind hit never heals
        {{{"damage", "500"}}, 100.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        const DamageAction* info = ReadDamage(c.keys);
        ASSERT_NE(info, nullptr);
        Health(Member(0)).SetHealth(c.before);
        info->Execute(ConstOwnerPointer(attacker), Of(Member(0)), DefaultActionExecuteContext());
        EXPECT_FLOAT_EQ(Health(Member(0)).GetHealth(), c.after) << c.keys.front().second;
    }
}

// A squad target damages every member with its own draw; resistance scales each hit, a total
// above 1 gives immunity and no heal; an entity without health and other targets take nothing.
TEST_F(DamageActionTest, SquadsDrawPerMemberAndResistanceScales)
{
    const DamageAction* info = ReadDamage({{"damage", "40"}});
    ASSERT_NE(info, nullptr);
    Health(Member(1)).GetDamageResistances().Add(nullptr, 0.5f);
    Health(Member(2)).GetDamageResistances().Add(nullptr, 1.5f);
    const uint32_t before = sim.world.GetRandomDrawCount();
    EXPECT_EQ(info->Execute(ConstOwnerPointer(attacker), Of(*squad), DefaultActionExecuteContext()),
              nullptr);
    EXPECT_EQ(sim.world.GetRandomDrawCount() - before, 3u);
    EXPECT_FLOAT_EQ(Health(Member(0)).GetHealth(), 60.0f);
    EXPECT_FLOAT_EQ(Health(Member(1)).GetHealth(), 80.0f);
    Health(Member(2)).SetHealth(90.0f);
    info->Execute(ConstOwnerPointer(attacker), Of(Member(2)), DefaultActionExecuteContext());
    EXPECT_FLOAT_EQ(Health(Member(2)).GetHealth(), 90.0f);

    info->Execute(ConstOwnerPointer(attacker), Of(*crate), DefaultActionExecuteContext());
    Member(0).ClearEntityFlag(Entity::EF_Alive);
    info->ExecuteOnTarget(Of(Member(0)));
    EXPECT_FLOAT_EQ(Health(Member(0)).GetHealth(), 60.0f);  // not alive: untouched
    testsupport::ContentCapture content;
    Target position;
    position.SetPosition({1.0f, 0.0f, 1.0f});
    info->Execute(ConstOwnerPointer(attacker), position, DefaultActionExecuteContext());
    EXPECT_EQ(content.Count("DamageAction applied to an invalid target"), 1u);

    const DamageUpgradeAction* upgrade = ReadDamage<DamageUpgradeAction>({{"damage", "5"}});
    ASSERT_NE(upgrade, nullptr);
    upgrade->Execute(ConstOwnerPointer(attacker), Of(Member(1)), DefaultActionExecuteContext());
    EXPECT_FLOAT_EQ(Health(Member(1)).GetHealth(), 77.5f);
}

// The victim player's damage multiplier scales every hit but a set-HP one; the owner's entity
// is recorded as the last attacker; a kicker sends game event 92 per damaged entity with the
// amount dealt.
TEST_F(DamageActionTest, PlayerMultiplierAttackerAndKicker)
{
    sim.rules.damageReceived = 0.5f;
    const DamageAction* kicker = ReadDamage({{"damage", "40"}, {"show_health_kicker", "true"}});
    const DamageAction* setHp =
        ReadDamage({{"damage", "10"}, {"application_type", "'set_hp_damage'"}});
    ASSERT_TRUE(kicker != nullptr && setHp != nullptr);
    kicker->Execute(ConstOwnerPointer(attacker), Of(*squad), DefaultActionExecuteContext());
    EXPECT_FLOAT_EQ(Health(Member(0)).GetHealth(), 80.0f);
    EXPECT_EQ(Health(Member(0)).GetLastAttackerID(), attacker->GetID());
    ASSERT_EQ(sim.events.Count(GameEventSys::GE_DamageKicker), 3u);
    for (const auto& event : sim.events.events)
    {
        if (event.id == GameEventSys::GE_DamageKicker)
        {
            EXPECT_FLOAT_EQ(event.amount, 20.0f);
        }
    }
    EXPECT_EQ(sim.events.events.back().entityID, Member(2).GetID());
    setHp->Execute(ConstOwnerPointer(attacker), Of(Member(0)), DefaultActionExecuteContext());
    EXPECT_FLOAT_EQ(Health(Member(0)).GetHealth(), 90.0f);  // maximum - 10, not halved
    EXPECT_EQ(sim.events.Count(GameEventSys::GE_DamageKicker), 3u);
}
// Halves the damage every entity receives (entity modifier 18) and doubles the courage damage
// every squad receives (squad modifier 1).
class ReceivedModifiers final : public BlueprintCostModifiers
{
public:
    float ModifyEntityValue(float value, const Entity*, uint32_t index) const override
    {
        return index == 18 ? value * 0.5f : value;
    }
    float ModifySquadValue(float value, const Squad*, uint32_t index) const override
    {
        return index == 1 ? value * 2.0f : value;
    }
};

// Only a simulated weapon hit takes the victim's damage modifiers; the courage damage of every
// kind but set-HP reaches the victim's squad.
TEST_F(DamageActionTest, ASimulatedHitTakesTheVictimsModifiersAndCourageReachesItsSquad)
{
    ReceivedModifiers modifiers;
    BlueprintCostModifiers::Install(&modifiers);
    const PropertyBagGroup* troop = sim.blueprints.Make(
        "sbps\\nervous",
        {"squad_loadout_ext", "squad_ui_ext", "squad_formation_ext", "squad_combat_behaviour_ext"},
        1);
    auto behaviourInfo = std::make_unique<SquadCombatBehaviourExtInfo>();
    behaviourInfo->canBeSuppressed = true;
    behaviourInfo->startingCourage = 100.0f;
    behaviourInfo->courageRegenRate = 0.0f;
    const_cast<PropertyBagGroup&>(*troop).AddBag(SquadCombatBehaviourExtInfo::kKey,
                                                 std::move(behaviourInfo));
    Squad* nervous =
        sim.SpawnSquad(troop, Member(0).GetBlueprint(), simtest::kPlayerA, 1, 0.0f, 6.0f);
    SquadCombatBehaviourExt* behaviour = GetSquadCombatBehaviourExt(nervous);
    ASSERT_NE(behaviour, nullptr);
    Entity& victim = *sim.world.GetEntityFromID(nervous->GetMemberIDs().front());
    testsupport::ContentCapture content;  // a simulated hit without a damage type is reported
    const struct
    {
        const char* application;
        float health;
        float courage;
    } cases[] = {
        {"'simulate_weapon_hit'", 80.0f, 80.0f},
        {"'apply_damage'", 60.0f, 90.0f},
        {"'set_hp_damage'", 60.0f, 100.0f},
    };
    for (const auto& c : cases)
    {
        const DamageAction* info = ReadDamage(
            {{"damage", "40"}, {"courage_damage", "10"}, {"application_type", c.application}});
        ASSERT_NE(info, nullptr);
        Health(victim).SetHealth(100.0f);
        behaviour->SetCourage(100.0f);
        info->Execute(ConstOwnerPointer(attacker), Of(victim), DefaultActionExecuteContext());
        EXPECT_FLOAT_EQ(Health(victim).GetHealth(), c.health) << c.application;
        EXPECT_FLOAT_EQ(behaviour->GetCourage(), c.courage) << c.application;
    }
    BlueprintCostModifiers::Install(nullptr);
}

// "extreme_kills" is read in order (an unknown id gives -1); a hit that kills a victim with an
// extreme death ends in the kill its list picks ('XKIL'), a hit that does not kill draws none.
TEST_F(DamageActionTest, AKillingHitEndsInTheExtremeKillOfItsList)
{
    const DamageAction* read = Read<DamageAction>(DamageAction::kTemplatePath,
                                                  [](AttrBuilder& b)
                                                  {
                                                      b.BeginTable("extreme_kills")
                                                          .BeginTable()
                                                          .Number("chance_to_use", "0.25")
                                                          .String("extremekill_id", "ek_none")
                                                          .EndTable()
                                                          .BeginTable()
                                                          .EndTable()
                                                          .EndTable();
                                                  });
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->extremeKills.size(), 2u);
    EXPECT_FLOAT_EQ(read->extremeKills[0].chanceToUse, 0.25f);
    EXPECT_EQ(read->extremeKills[0].extremeKillID, -1);
    EXPECT_FLOAT_EQ(read->extremeKills[1].chanceToUse, 1.0f);

    const auto* shatter =
        Read<testsupport::ProbeActionInfo>(testsupport::ProbeActionInfo::kTemplatePath,
                                           [](AttrBuilder& b) { b.String("tag", "shatter"); });
    ASSERT_NE(shatter, nullptr);
    const PropertyBagGroup* brittle = sim.blueprints.Make("ebps\\brittle", {"health_ext"});
    sim.blueprints.SetValue(brittle, "health_ext", "hitpoints", 100.0f);
    auto extreme = std::make_unique<ExtremeDeathExtInfo>();
    extreme->tableOfDeath.resize(1);
    extreme->tableOfDeath[0].enabled = true;
    extreme->tableOfDeath[0].actionsToRun = {const_cast<testsupport::ProbeActionInfo*>(shatter)};
    const_cast<PropertyBagGroup&>(*brittle).AddBag(ExtremeDeathExtInfo::kKey, std::move(extreme));
    const struct
    {
        const char* damage;
        uint32_t draws;  // 'XKIL'
        size_t shattered;
    } cases[] = {{"30", 0u, 0u}, {"500", 1u, 1u}};
    for (const auto& c : cases)
    {
        DamageAction* info = ReadDamage({{"damage", c.damage}});
        ASSERT_NE(info, nullptr);
        info->extremeKills = {{1.0f, 0}};
        Entity* victim = sim.Spawn(brittle, simtest::kPlayerA, 0.0f, 12.0f);
        testsupport::Probes() = {};
        RandomDrawTally tally;
        SetRandomDrawTally(sim.world, &tally);
        info->Execute(ConstOwnerPointer(attacker), Of(*victim), DefaultActionExecuteContext());
        SetRandomDrawTally(sim.world, nullptr);
        EXPECT_EQ(tally[FourLetterID("XKIL").GetValue()], c.draws) << c.damage;
        EXPECT_EQ(testsupport::Probes().Times("shatter", "execute").size(), c.shattered)
            << c.damage;
    }
}

// The owners' weapon-kind damage modifiers: an entity's melee hit x2, its ranged hit x3, a
// squad's hit + 5, each then plus `addition`; the kind asked for is kept.
class WeaponKindModifiers final : public BlueprintCostModifiers
{
public:
    float ModifyEntityWeaponDamage(int32_t kind, float value, const Entity*) const override
    {
        asked = kind;
        return value * (kind == 0 ? 2.0f : 3.0f) + addition;
    }
    float ModifySquadWeaponDamage(const Squad*, int32_t kind, float value) const override
    {
        asked = kind;
        return value + 5.0f + addition;
    }
    float addition = 0.0f;
    mutable int32_t asked = -1;
};

// A simulated hit with a levelling weapon type passes through the owner's damage modifiers of
// that kind (its squad's for a squad owner); a result below 0 does no harm. Without an owner,
// without the type or for another application nothing is modified.
TEST_F(DamageActionTest, AWeaponKindHitTakesTheOwnersDamageModifiers)
{
    WeaponKindModifiers modifiers;
    BlueprintCostModifiers::Install(&modifiers);
    testsupport::ContentCapture content;  // no damage type
    Squad* owners = sim.SpawnSquad(sim.SquadBlueprint("sbps\\owners"), attacker->GetBlueprint(),
                                   simtest::kEnemy, 1, 0.0f, -6.0f);
    const struct
    {
        const char* application;
        const char* weaponType;
        OwnerPointer owner;
        float addition;
        float after;
        int32_t asked;
    } cases[] = {
        {"'simulate_weapon_hit'", "'melee'", OwnerPointer(attacker), 0.0f, 60.0f, 0},
        {"'simulate_weapon_hit'", "'range'", OwnerPointer(attacker), 0.0f, 40.0f, 1},
        {"'simulate_weapon_hit'", "'melee'", OwnerPointer(owners), 0.0f, 75.0f, 0},
        {"'simulate_weapon_hit'", "'range'", OwnerPointer(attacker), -100.0f, 100.0f, 1},
        {"'simulate_weapon_hit'", "'melee'", OwnerPointer(), 0.0f, 80.0f, -1},
        {"'simulate_weapon_hit'", "'unapplicable'", OwnerPointer(attacker), 0.0f, 80.0f, -1},
        {"'apply_damage'", "'melee'", OwnerPointer(attacker), 0.0f, 80.0f, -1},
    };
    for (const auto& c : cases)
    {
        const DamageAction* info = ReadDamage({{"damage", "20"},
                                               {"application_type", c.application},
                                               {"leveling_weapon_type_damage", c.weaponType}});
        ASSERT_NE(info, nullptr);
        modifiers.addition = c.addition;
        modifiers.asked = -1;
        Health(Member(0)).SetHealth(100.0f);
        info->Execute(c.owner, Of(Member(0)), DefaultActionExecuteContext());
        EXPECT_FLOAT_EQ(Health(Member(0)).GetHealth(), c.after)
            << c.application << " " << c.weaponType << " " << c.addition;
        EXPECT_EQ(modifiers.asked, c.asked) << c.application << " " << c.weaponType;
    }
    BlueprintCostModifiers::Install(nullptr);
}

// Then the owner's level multiplies the hit: its melee or ranged damage modifier.
TEST_F(DamageActionTest, AWeaponKindHitTakesTheOwnersLevelMultiplier)
{
    const PropertyBagGroup* hero = sim.blueprints.Make("ebps\\hero", {"leveling_ext"});
    auto rows = std::make_unique<LevelingExtInfo>();
    rows->rows.clear();
    for (float modifier : {1.0f, 1.5f, 2.0f})
    {
        AttribLevelRow row;
        row.meleeDamageModifier = modifier;
        row.rangedDamageModifier = modifier + 2.0f;
        rows->rows.push_back(row);
    }
    const_cast<PropertyBagGroup&>(*hero).AddBag(LevelingExtInfo::kKey, std::move(rows));
    const PropertyBagGroup* heroes = sim.blueprints.Make(
        "sbps\\heroes",
        {"squad_loadout_ext", "squad_ui_ext", "squad_formation_ext", "squad_leveling_ext"}, 1);
    auto tables = std::make_unique<SquadLevelingExtInfo>();
    tables->overrideTables = std::make_unique<LevelXPTableSet>();
    std::vector<LevelXPTable::Row>& levels = tables->overrideTables->rows.Rows();
    levels.clear();
    for (float xp : {0.0f, 100.0f, 300.0f, 600.0f})
    {
        levels.push_back({xp, static_cast<uint32_t>(levels.size()), 1.0f, 1.0f});
    }
    tables->maxLevel = 3;
    const_cast<PropertyBagGroup&>(*heroes).AddBag(SquadLevelingExtInfo::kKey, std::move(tables));
    Squad* owners = sim.SpawnSquad(heroes, hero, simtest::kEnemy, 1, 0.0f, -6.0f);
    SquadLevelingExt* leveling = FindSquadLevelingExt(owners);
    ASSERT_NE(leveling, nullptr);
    leveling->GrantExperience(650.0f);
    leveling->AddBonusAttributePoints(AttributePoints::kMelee, 2);  // melee row 2, ranged row 0
    const Entity* owner = sim.world.GetEntityFromID(owners->GetMemberIDs().front());
    testsupport::ContentCapture content;  // no damage type
    const struct
    {
        const char* weaponType;
        float after;
    } cases[] = {{"'melee'", 80.0f}, {"'range'", 70.0f}, {"'unapplicable'", 90.0f}};
    for (const auto& c : cases)
    {
        const DamageAction* info = ReadDamage({{"damage", "10"},
                                               {"application_type", "'simulate_weapon_hit'"},
                                               {"leveling_weapon_type_damage", c.weaponType}});
        ASSERT_NE(info, nullptr);
        Health(Member(0)).SetHealth(100.0f);
        info->Execute(OwnerPointer(owner), Of(Member(0)), DefaultActionExecuteContext());
        EXPECT_FLOAT_EQ(Health(Member(0)).GetHealth(), c.after) << c.weaponType;
    }
}

// An owner's hit marks the victim in combat and attacked now, also when it heals; a projectile
// owner's hit is recorded as its shooter's. Without an owner nothing is marked.
TEST_F(DamageActionTest, AnOwnersHitMarksTheVictimAndAProjectileNamesItsShooter)
{
    const DamageAction* heal = ReadDamage({{"damage", "-10"}});
    ASSERT_NE(heal, nullptr);
    sim.world.Simulate();
    sim.world.Simulate();
    sim.world.UnLockRandom();
    const auto now = static_cast<int32_t>(sim.world.GetTick());
    ASSERT_GT(now, 0);
    HealthExt& victim = Health(Member(0));
    victim.SetHealth(50.0f);
    const int32_t before = victim.GetInCombatTime();
    heal->ExecuteOnTarget(Of(Member(0)));
    EXPECT_FLOAT_EQ(victim.GetHealth(), 60.0f);
    EXPECT_EQ(victim.GetInCombatTime(), before);
    heal->Execute(OwnerPointer(attacker), Of(Member(0)), DefaultActionExecuteContext());
    EXPECT_FLOAT_EQ(victim.GetHealth(), 70.0f);
    EXPECT_EQ(victim.GetInCombatTime(), now);
    EXPECT_EQ(victim.GetBeAttackedTick(), now);
    EXPECT_EQ(victim.GetLastAttackerID(), attacker->GetID());

    const PropertyBagGroup* shellBlueprint = sim.blueprints.Make("ebps\\shell", {"projectile_ext"});
    const_cast<PropertyBagGroup&>(*shellBlueprint)
        .AddBag(ProjectileExtInfo::kKey, std::make_unique<ProjectileExtInfo>());
    Entity* shell = sim.Spawn(shellBlueprint, simtest::kEnemy, 0.0f, 3.0f);
    ProjectileExt* projectile = ProjectileExt::Of(*shell);
    ASSERT_NE(projectile, nullptr);
    Entity* shooter = sim.Spawn(attacker->GetBlueprint(), simtest::kEnemy, 0.0f, -3.0f);
    projectile->SetShooter(sim.world.GetPlayerFromID(simtest::kEnemy), shooter);
    heal->Execute(OwnerPointer(shell), Of(Member(1)), DefaultActionExecuteContext());
    EXPECT_EQ(Health(Member(1)).GetLastAttackerID(), shooter->GetID());
}
}  // namespace
