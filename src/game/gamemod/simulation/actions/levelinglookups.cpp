/*
 * Answers which experience tables and attribute allocation set apply to a game, and what an entity
 * is worth in experience. The game type bits from the match rules choose between skirmish,
 * survival and campaign data, and a registered callback tells the expansion campaign from the
 * first one. Outside campaigns a squad blueprint may bring its own tables. The experience value
 * and the automatic attribute points build on these choices.
 */
#include "game/gamemod/simulation/actions/levelinglookups.h"

#include <cmath>

#include "engine/corvane/controller/extension.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/world.h"
#include "game/gamemod/simulation/actions/core/levelingtarget.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/propertybags/costextinfo.h"
#include "game/gamemod/simulation/propertybags/levelingbase.h"
#include "game/gamemod/simulation/propertybags/squadlevelingextinfo.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"

namespace
{
constexpr uint32_t kCampaignBits = 0x2 | 0x8;
// Equals kSkirmishSetBits and kSurvivalBits together (0x14 | 0x60), so survival games share the
// skirmish tables but have an allocation set of their own.
constexpr uint32_t kSkirmishTableBits = 0x74;
constexpr uint32_t kFreeForAllBits = 0x780;
constexpr uint32_t kSkirmishSetBits = 0x14;
constexpr uint32_t kSurvivalBits = 0x60;
constexpr uint32_t kExperienceGrantedSquadModifier = 16;
constexpr uint32_t kExperienceGrantedEntityModifier = 56;

// Shared by all lookups here; while it is null, every campaign counts as the ordinary one.
ExpansionCampaignSource g_expansionCampaignSource = nullptr;

bool IsCampaignGame()
{
    return (ModMatchRules::Instance().GetGameType() & kCampaignBits) != 0;
}

const Squad* SquadOf(const Entity& entity)
{
    return g_World != nullptr && entity.GetSquadID() != Squad::InvalidID
               ? g_World->GetSquadFromID(entity.GetSquadID())
               : nullptr;
}

const Leveling::LevelingBase* SquadLeveling(const Squad* squad)
{
    const SquadController* controller = squad != nullptr ? squad->GetController() : nullptr;
    return controller != nullptr
               ? ExtensionCast<const Leveling::LevelingBase*>(controller->QI(SEXTID_Leveling))
               : nullptr;
}
}  // namespace

const LevelXPTableSet& SelectLevelingTables(const ModTuning::LevelingData& data, uint32_t gameType,
                                            bool expansionCampaign)
{
    // Skirmish wins over campaign when bits of both are set: 0x6 holds 0x4 and 0x2 and gives the
    // skirmish tables. A type with no known bit, such as 0, gives them as well.
    if ((gameType & (kSkirmishTableBits | kFreeForAllBits)) != 0 || (gameType & kCampaignBits) == 0)
    {
        return data.skirmish;
    }
    return expansionCampaign ? data.xp2Campaign : data.campaign;
}

bool IsExpansionCampaignGame(uint32_t gameType)
{
    // The callback is asked only in campaign games and only once it has been set.
    return (gameType & kCampaignBits) != 0 && g_expansionCampaignSource != nullptr &&
           g_expansionCampaignSource();
}

void SetExpansionCampaignSource(ExpansionCampaignSource source)
{
    g_expansionCampaignSource = source;
}

const LevelXPTableSet* GetActiveLevelingTables()
{
    const ModTuning::LevelingData* data = GetLevelingTuningBag();
    if (data == nullptr)
    {
        return nullptr;
    }
    const uint32_t gameType = ModMatchRules::Instance().GetGameType();
    // Points into the tuning bag, so the caller does not own the tables.
    return &SelectLevelingTables(*data, gameType, IsExpansionCampaignGame(gameType));
}

// The order of the tests settles mixed types: skirmish or free-for-all first, then survival, then
// campaign. For example 0x42 holds a survival and a campaign bit and gives AAS_Survival.
int32_t SelectAttributeAllocationSet(uint32_t gameType, bool expansionCampaign)
{
    if ((gameType & (kSkirmishSetBits | kFreeForAllBits)) != 0)
    {
        return AAS_Skirmish;
    }
    if ((gameType & kSurvivalBits) != 0)
    {
        return AAS_Survival;
    }
    if ((gameType & kCampaignBits) != 0)
    {
        return expansionCampaign ? AAS_ExpansionCampaign : AAS_Campaign;
    }
    return AAS_Skirmish;
}

const LevelXPTableSet* GetLevelingTablesForEntity(const Entity* entity)
{
    // Campaign games skip the squad lookup because squad overrides do not count there.
    if (IsCampaignGame() || entity == nullptr)
    {
        return GetActiveLevelingTables();
    }
    const Squad* squad = SquadOf(*entity);
    return squad != nullptr ? GetLevelingTablesForSquad(squad) : GetActiveLevelingTables();
}

const LevelXPTableSet* GetLevelingTablesForSquad(const Squad* squad)
{
    if (!IsCampaignGame() && squad != nullptr && squad->GetBlueprint() != nullptr)
    {
        const SquadLevelingExtInfo* info = QuerySquadLevelingExtInfo(*squad->GetBlueprint());
        if (info != nullptr && info->overrideTables != nullptr)
        {
            // The squad's blueprint info keeps ownership; the caller gets a plain pointer to its
            // tables.
            return info->overrideTables.get();
        }
    }
    return GetActiveLevelingTables();
}

float GetExperienceValue(const Entity* entity)
{
    const PropertyBagGroup* blueprint = entity != nullptr ? entity->GetBlueprint() : nullptr;
    const CostExtInfo* cost = blueprint != nullptr ? QueryCostExtInfo(*blueprint) : nullptr;
    if (cost == nullptr)
    {
        return 0.0f;
    }
    const BlueprintCostModifiers& modifiers = BlueprintCostModifiers::Instance();
    // The entity is known to be non-null here, since a null one has no cost info and has already
    // returned.
    const Squad* squad = SquadOf(*entity);
    float factor = squad != nullptr
                       ? modifiers.ModifySquadValue(1.0f, squad, kExperienceGrantedSquadModifier)
                       : 1.0f;
    factor = modifiers.ModifyEntityValue(factor, entity, kExperienceGrantedEntityModifier);
    if (factor == 0.0f)
    {
        return 0.0f;
    }
    if (const Leveling::LevelingBase* leveling = SquadLeveling(squad))
    {
        if (const LevelXPTableSet* tables = GetLevelingTablesForEntity(entity))
        {
            // The level is the squad's, so an entity without a squad keeps its factor. With 100
            // points, modifiers that come to 1.5 and a row value of 1.2, the result is 180.
            factor *= tables->rows.GetRow(leveling->GetLevel()).xpAwardModifier;
        }
    }
    return cost->xpPoints * factor;
}

void GetAutoAllocatedAttributePoints(const SquadLevelingExtInfo& blueprint, uint32_t gameType,
                                     const LevelXPTable& table, AttributePoints& out,
                                     uint32_t level)
{
    // The selected set is used as an index, so this order must match the AAS_ values.
    const AutoAllocationList* sets[] = {&blueprint.skirmish, &blueprint.survival,
                                        &blueprint.campaign, &blueprint.xp2Campaign};
    const AutoAllocationList& set =
        *sets[SelectAttributeAllocationSet(gameType, IsExpansionCampaignGame(gameType))];
    // Fractions of a point are dropped after multiplying, not per level: level 5 with a sum of 1.5
    // gives 7.5 and so 7 points.
    const float points = std::trunc(static_cast<float>(level) * set.sum);
    // Converting a float outside the range of uint32_t is undefined, so both ends are caught
    // first. 4294967040 is the largest float below 2^32.
    const uint32_t budget = points <= 0.0f            ? 0u
                            : points >= 4294967040.0f ? UINT32_MAX
                                                      : static_cast<uint32_t>(points);
    Leveling::AutoAllocatePoints(set.entries, table, level, budget,
                                 static_cast<uint32_t>(blueprint.primaryCount),
                                 blueprint.autoAllocateDiscretionaryPoints, out);
}

Leveling::LevelingBase* GetLevelingData(const Entity* entity)
{
    return entity != nullptr ? GetEntityLevelingBase(*entity) : nullptr;
}

// A null entity and one without leveling data both answer 0, so callers need no check of their
// own.
uint32_t GetLevel(const Entity* entity)
{
    const Leveling::LevelingBase* leveling = GetLevelingData(entity);
    return leveling != nullptr ? leveling->GetLevel() : 0;
}
