// The stat summary of a campaign squad: the leader's level rows and wargear, the passive
// abilities and unlocked level upgrades summed into eight stat pairs, the friendly health of
// the campaign's difficulty, and the bonus ladder of each attribute category.

#include "game/gamemod/campaign/campaignsquadstats.h"

#include <algorithm>
#include <array>

#include "engine/debug/content.h"
#include "game/gamemod/campaign/campaignsquad.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/simulation/actions/levelinglookups.h"
#include "game/gamemod/simulation/actions/requirementaction.h"
#include "game/gamemod/simulation/extensions/squadstatmodifiersummary.h"
#include "game/gamemod/simulation/prerequisites/levelingprerequisite.h"
#include "game/gamemod/simulation/prerequisites/prerequisite.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/combatextinfo.h"
#include "game/gamemod/simulation/propertybags/levelingextinfo.h"
#include "game/gamemod/simulation/propertybags/levelxptable.h"
#include "game/gamemod/simulation/propertybags/simvarcont.h"
#include "game/gamemod/simulation/propertybags/squadabilityextinfo.h"
#include "game/gamemod/simulation/propertybags/squadlevelingextinfo.h"
#include "game/gamemod/simulation/propertybags/upgradebag.h"
#include "game/gamemod/simulation/propertybags/wargear.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/propertybags/worldinfo.h"

namespace
{
using BlueprintList = std::vector<const PropertyBagGroup*>;
using Stats = CampaignSquadStats;

// The game-type bit of a campaign match: the earned-points rule allocates by the campaign set.
constexpr uint32_t kCampaignGameType = 0x2;
constexpr const char* kBonusSource = "required_leveling";
constexpr const char* kDifficultySource = "campaign_difficulty";

// The squad's level table; a squad without one (or with an empty one) stays at level 0.
const LevelXPTable& LevelTableOf(const LevelXPTable* table)
{
    return table != nullptr && !table->Rows().empty() ? *table : GetLevelZeroTable();
}

// Adds a modifier summary (started at add 0, multiply 1) into the stats: additions add,
// multipliers multiply.
void AddSummary(const SquadStatModifierSummary& summary, Stats& stats)
{
    const std::array<const SquadStatModifierSummary::Pair*, Stats::Stat_Count> pairs = {
        &summary.maxHealth,    &summary.healthRegeneration,
        &summary.maxEnergy,    &summary.energyRegeneration,
        &summary.meleeSkill,   &summary.meleeDamage,
        &summary.rangedDamage, &summary.defence};
    for (size_t i = 0; i < pairs.size(); ++i)
    {
        stats.stats[i].add += pairs[i]->addition;
        stats.stats[i].multiply *= pairs[i]->multiplier;
    }
}

// What an action does to the stats: a modifier action's modifiers, a target action's children
// (unless it leaves its caster out), a requirement action's children when its requirements
// (those for display) pass for the squad's record.
void ApplyActionStatEffects(const ActionInfo* action, const PrerequisiteRecord& record,
                            Stats& stats)
{
    SquadStatModifierSummary summary;
    SumActionModifiers(action, summary, &record);
    AddSummary(summary, stats);
}

void ApplyModifierRecords(const std::vector<const Modifier*>& modifiers, Stats& stats)
{
    SquadStatModifierSummary summary;
    SumModifierList(modifiers, summary);
    AddSummary(summary, stats);
}

// The squad's requirement record with its leader's weapons.
PrerequisiteRecord RequirementRecordWithLeaderWeapons(const CampaignSquad& squad)
{
    BlueprintList leaderWeapons;
    squad.GetLeaderWeapons(leaderWeapons);
    return squad.BuildRequirementRecord(std::move(leaderWeapons));
}

// A melee weapon's damage over its swing cycle goes to melee damage, any other weapon's
// damage-rate estimate to ranged damage.
void AddWeaponDamage(const PropertyBagGroup* weapon, Stats& stats)
{
    const WeaponBag* bag = QueryOfGroupType<WeaponBag>(weapon);
    if (bag == nullptr)
    {
        return;
    }
    const Stats::Stat stat = bag->isMelee ? Stats::Stat_MeleeDamage : Stats::Stat_RangedDamage;
    stats.stats[stat].add += bag->GetEffectiveDamageRate();
}

// The requirement when it is a levelling requirement that counts only discretionary points.
const LevelingPrerequisite* AsDiscretionaryLeveling(const Prerequisite* requirement)
{
    const auto* leveling = dynamic_cast<const LevelingPrerequisite*>(requirement);
    return leveling != nullptr && leveling->considerOnlyDiscretionaryPoints ? leveling : nullptr;
}

// Whether a passive ability counts for the points and level: always on, and either without
// requirements or with exactly one discretionary levelling requirement that the points and
// level meet. Any other requirement list leaves the ability out.
bool PassiveAbilityCounts(const AbilityBag& ability, const AttributePoints& points, int32_t level)
{
    if (ability.activation != AbilityBag::AA_AlwaysOn)
    {
        return false;
    }
    if (ability.requirements.empty())
    {
        return true;
    }
    if (ability.requirements.size() != 1)
    {
        return false;
    }
    const LevelingPrerequisite* leveling = AsDiscretionaryLeveling(ability.requirements[0].get());
    return leveling != nullptr &&
           leveling->AttributePointsInRange(static_cast<int32_t>(points.Get(leveling->category))) &&
           leveling->levelThreshold <= level;
}

// Marks the bonus ladder from the discretionary levelling requirements of the category: the
// rung of each one's minimum points gets the bonus's UI info and the requirement's text, and
// is achieved when the points lie in the requirement's range. A rung awarded twice keeps the
// later bonus.
void AddLevelBonusesFromRequirements(uint32_t category, const UIInfoData& ui,
                                     const PrerequisiteList& requirements, int32_t points,
                                     std::vector<LevelBonusEntry>& table)
{
    for (const std::shared_ptr<const Prerequisite>& requirement : requirements)
    {
        const LevelingPrerequisite* leveling = AsDiscretionaryLeveling(requirement.get());
        if (leveling == nullptr || leveling->category != category)
        {
            continue;
        }
        const int32_t level = leveling->attribPointsMin;
        if (level < 0 || static_cast<size_t>(level) >= table.size())
        {
            dbContent::LogMessage(
                dbContent::MT_Error, dbContent::CT_Blueprint, kBonusSource,
                "specified leveling attribute points threshold is larger than max levels.");
            continue;
        }
        LevelBonusEntry& entry = table[static_cast<size_t>(level)];
        if (entry.awarded)
        {
            dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, kBonusSource,
                                  "multiple bonuses awarded for level %d.", level);
        }
        entry.awarded = true;
        entry.locked = false;
        entry.uiInfo = ui;
        leveling->GetFailureText(entry.requirementText, ConstOwnerPointer());
        entry.achieved = leveling->AttributePointsInRange(points);
    }
}

// The friendly health multiplier of the campaign in play at its difficulty; 1 outside a
// campaign. A campaign the world tuning does not list is played at the normal difficulty's
// health: 1, the "medium" multiplier of our tuning and what an entry gives every difficulty it
// leaves out.
float FriendHealthMultiplier(const CampaignState* state)
{
    if (state == nullptr)
    {
        return 1.0f;
    }
    const ModTuning::WorldInfo* world = GetWorldTuningInfo();
    const CampaignDifficultyMultipliers* difficulty =
        world != nullptr ? world->GetCampaignDifficulty(state->GetCampaignId()) : nullptr;
    if (difficulty == nullptr)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Campaign, kDifficultySource,
                              "No difficulty entry for campaign '%s'; squad health keeps the "
                              "normal difficulty's multiplier 1.",
                              state->GetCampaignId());
        return 1.0f;
    }
    return difficulty->GetFriendHealth(state->GetDifficulty());
}
}  // namespace

void CampaignSquadStats::Reset()
{
    stats.fill(StatPair{});
    for (std::vector<LevelBonusEntry>& table : bonusTables)
    {
        table.clear();
    }
}

void CampaignSquad::ComputeStats(CampaignSquadStats& out, const AttributePoints* points) const
{
    const AttributePoints& assigned =
        points != nullptr ? *points : m_totalDiscretionaryAttributePoints;
    out.Reset();
    const PropertyBagGroup* effective = GetEffectiveBlueprint();
    if (const PropertyBagGroup* leader = GetLeaderUnit(effective))
    {
        AddLeaderStats(leader, out);
    }

    const PrerequisiteRecord record = RequirementRecordWithLeaderWeapons(*this);
    const SquadAbilityExtInfo* abilities =
        effective != nullptr ? QuerySquadAbilityExtInfo(*effective) : nullptr;
    const std::vector<const PropertyBagGroup*> none;
    for (const PropertyBagGroup* group : abilities != nullptr ? abilities->abilities : none)
    {
        const AbilityBag* ability = QueryOfGroupType<AbilityBag>(group);
        if (ability == nullptr || !PassiveAbilityCounts(*ability, assigned, record.level))
        {
            continue;
        }
        for (const ActionInfo* action : ability->startSelfActions)
        {
            ApplyActionStatEffects(action, record, out);
        }
    }
    for (const PropertyBagGroup* upgrade : record.completedUpgrades)
    {
        if (const UpgradeBag* bag = QueryOfGroupType<UpgradeBag>(upgrade))
        {
            for (const ActionInfo* action : bag->actions)
            {
                ApplyActionStatEffects(action, record, out);
            }
        }
    }

    for (uint32_t category = 0; category < CampaignSquadStats::kBonusTableCount; ++category)
    {
        BuildLevelBonusTable(category, static_cast<int32_t>(assigned.Get(category)),
                             out.bonusTables[category]);
    }

    const float friendHealth = FriendHealthMultiplier(GetCampaignState());
    for (size_t i = 0; i < out.stats.size(); ++i)
    {
        CampaignSquadStats::StatPair& pair = out.stats[i];
        pair.add *= pair.multiply;
        if (i == CampaignSquadStats::Stat_HealthMax)
        {
            pair.add *= friendHealth;
        }
        pair.multiply = 1.0f;
    }
}

void CampaignSquad::AddLeaderStats(const PropertyBagGroup* leader, CampaignSquadStats& stats) const
{
    if (leader == nullptr)
    {
        return;
    }
    // The attribute levels: the points the level earns by the campaign allocation and the
    // squad's own, each no higher than the level table's last level.
    const LevelXPTable& table = LevelTableOf(m_LevelTable);
    AttributePoints earned;
    if (const SquadLevelingExtInfo* leveling = GetLevelingExt())
    {
        GetAutoAllocatedAttributePoints(*leveling, kCampaignGameType, table, earned,
                                        static_cast<uint32_t>(GetLevel()));
    }
    for (uint32_t category = 0; category < AttributePoints::kCategoryCount; ++category)
    {
        const uint64_t sum = static_cast<uint64_t>(earned.Get(category)) +
                             m_totalDiscretionaryAttributePoints.Get(category);
        earned.Set(static_cast<uint32_t>(std::min<uint64_t>(sum, table.GetLastIndex())), category);
    }
    if (const LevelingExtInfo* levels = GetLevelingExtInfo(*leader))
    {
        const AttribLevelRow& health = levels->GetAttribLevel(earned.Get(AttributePoints::kHealth));
        stats.stats[CampaignSquadStats::Stat_HealthMax].add += health.health;
        stats.stats[CampaignSquadStats::Stat_HealthRegeneration].add += health.healthRegeneration;
        const AttribLevelRow& energy = levels->GetAttribLevel(earned.Get(AttributePoints::kEnergy));
        stats.stats[CampaignSquadStats::Stat_EnergyMax].add += energy.energy;
        stats.stats[CampaignSquadStats::Stat_EnergyRegeneration].add += energy.energyRegeneration;
        const AttribLevelRow& melee = levels->GetAttribLevel(earned.Get(AttributePoints::kMelee));
        stats.stats[CampaignSquadStats::Stat_MeleeSkill].add +=
            static_cast<float>(melee.meleeSkill);
        stats.stats[CampaignSquadStats::Stat_MeleeDamage].multiply *= melee.meleeDamageModifier;
        const AttribLevelRow& ranged = levels->GetAttribLevel(earned.Get(AttributePoints::kRanged));
        stats.stats[CampaignSquadStats::Stat_RangedDamage].multiply *= ranged.rangedDamageModifier;
    }

    // The leader's wargear. Requirement actions of its equip lists pass once more when the
    // simulation variables the wargear sets meet them.
    SimVarCont simVars;
    ApplyWargearSimVars(simVars);
    PrerequisiteRecord simVarRecord;
    simVarRecord.simVars = &simVars;
    const PrerequisiteRecord record = RequirementRecordWithLeaderWeapons(*this);
    const PropertyBagGroup* effective = GetEffectiveBlueprint();
    BlueprintList items;
    GetEntityWargear(leader, items);
    for (const PropertyBagGroup* item : items)
    {
        const Wargear* bag = QueryWargearBag(item);
        if (bag == nullptr)
        {
            continue;
        }
        stats.stats[CampaignSquadStats::Stat_Defence].add += static_cast<float>(bag->defence);
        if (bag->kind == kWargearWeapon)
        {
            for (const PropertyBagGroup* weapon : bag->GetWeapons(effective))
            {
                AddWeaponDamage(weapon, stats);
            }
        }
        ApplyModifierRecords(bag->ownerModifiers, stats);
        for (const ActionList* list : {&bag->onEquipEntityActions, &bag->onEquipSquadActions})
        {
            for (const ActionInfo* action : *list)
            {
                ApplyActionStatEffects(action, record, stats);
                const auto* requirement = dynamic_cast<const RequirementAction*>(action);
                if (requirement != nullptr &&
                    CheckPrerequisiteListForRecord(requirement->requirements, simVarRecord, 0,
                                                   Prerequisite::kReasonAll))
                {
                    for (const ActionInfo* child : requirement->subactions)
                    {
                        ApplyActionStatEffects(child, record, stats);
                    }
                }
            }
        }
    }

    if (const CombatExtInfo* combat = QueryCombatExtInfo(*leader))
    {
        for (const CombatExtInfo::HardpointInfo& hardpoint : combat->hardpoints)
        {
            for (const CombatExtInfo::WeaponEntry& entry : hardpoint.weapons)
            {
                AddWeaponDamage(entry.weapon, stats);
            }
        }
    }
}

void CampaignSquad::BuildLevelBonusTable(uint32_t category, int32_t points,
                                         std::vector<LevelBonusEntry>& table) const
{
    table.clear();
    const SquadLevelingExtInfo* leveling = GetLevelingExt();
    if (leveling == nullptr)
    {
        return;
    }
    const int32_t cap = leveling->GetMaxAttributePoints(category);
    const int32_t bonusCap = category < leveling->maxBonusAttributePoints.size()
                                 ? leveling->maxBonusAttributePoints[category]
                                 : 0;
    // Compared unsigned, so a closed category (-1) takes the level table's last level.
    const uint32_t reachable = static_cast<uint32_t>(static_cast<int64_t>(cap) + bonusCap);
    const uint32_t last = std::min(LevelTableOf(m_LevelTable).GetLastIndex(), reachable);
    table.resize(static_cast<size_t>(last) + 1);

    const PropertyBagGroup* effective = GetEffectiveBlueprint();
    if (const SquadAbilityExtInfo* abilities = QuerySquadAbilityExtInfo(*effective))
    {
        for (const PropertyBagGroup* group : abilities->abilities)
        {
            if (const AbilityBag* ability = QueryOfGroupType<AbilityBag>(group))
            {
                AddLevelBonusesFromRequirements(category, ability->ui, ability->requirements,
                                                points, table);
            }
        }
    }
    for (const PropertyBagGroup* upgrade : leveling->discretionaryUpgrades)
    {
        if (const UpgradeBag* bag = QueryOfGroupType<UpgradeBag>(upgrade))
        {
            AddLevelBonusesFromRequirements(category, bag->ui, bag->requirements, points, table);
        }
    }
    for (size_t level = 0; level < table.size(); ++level)
    {
        if (static_cast<int64_t>(level) > cap)
        {
            table[level].locked = true;
        }
    }
}
