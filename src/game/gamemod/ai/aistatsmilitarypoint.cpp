/*
 * Keeps one entity's record as a target and prices it for the computer players. The constructor
 * and each statistics update run Update, which asks IsValid first and only then reads the
 * position, rating and kind, because the classification helpers dereference the blueprint
 * unchecked. The kind from ClassifyKind later picks the importance weight in GetValidTargetValue.
 * Blueprint answers and entity ratings sit in function-local memos shared by all records, so
 * several records of one entity cost one computation in a thinking turn. An invalid or destroyed
 * record withdraws its values from the threat maps.
 */
#include "game/gamemod/ai/aistatsmilitarypoint.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/debug/content.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/ai/aiplayersettings.h"
#include "game/gamemod/ai/aithreatmap.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/scripting/veskhandletable.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/resourceextinfo.h"
#include "game/gamemod/simulation/propertybags/strategicpointextinfo.h"
#include "game/gamemod/simulation/propertybags/typeextinfo.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/queries/healthrecord.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/weapon/weapon.h"

namespace
{
// The strategic-point kind: 0 a point that yields power, 1 another strategic point, 2 a victory
// point, 3 none.
int32_t StrategicPointKind(const Entity& entity)
{
    // Needs an entity whose blueprint is a loaded entity blueprint; Update reaches this only after
    // IsValid has checked that.
    const PropertyBagGroup& blueprint = *entity.GetBlueprint();
    const StrategicPointExtInfo* point = QueryStrategicPointExtInfo(blueprint);
    if (point == nullptr)
    {
        return 3;
    }
    if (point->isVictoryPoint)
    {
        return 2;
    }
    const ResourceExtInfo* resource = QueryResourceExtInfo(blueprint);
    if (resource == nullptr)
    {
        // A strategic point without resource data counts as none here, so ClassifyKind goes on to
        // its upgrade test.
        return 3;
    }
    // Both conditions are needed for kind 0: with main resource 1 but a total of 0 at index 1, the
    // point is kind 1 and ends up as a requisition point.
    return resource->mainResource == 1 && resource->GetTotalResources(entity)[1] > 0.0f ? 0 : 1;
}

// Bag queries on a blueprint of another kind of group, or one not loaded yet, stop the program;
// such a blueprint is broken data, and the point is left out with a content message instead.
bool IsQueryableEntityBlueprint(const Entity& entity)
{
    const PropertyBagGroup* blueprint = entity.GetBlueprint();
    if (blueprint == nullptr)
    {
        // Without a blueprint there is no file name to report, so this case stays silent.
        return false;
    }
    if (blueprint->GetType() == BGT_Entity && blueprint->IsLoadComplete())
    {
        return true;
    }
    // Once per blueprint: the statistics ask again every update.
    static std::vector<const PropertyBagGroup*> reported;
    if (std::find(reported.begin(), reported.end(), blueprint) == reported.end())
    {
        reported.push_back(blueprint);
        dbContent::LogMessage(
            dbContent::MT_Error, dbContent::CT_Blueprint, blueprint->GetFilename().c_str(),
            "Not a loaded entity blueprint: entity %u is no military point.", entity.GetID());
    }
    return false;
}

// An entity's rating and kind as worked out in the current thinking turn: the records of an
// entity in its owner's statistics and in its ally's work them out once. Lookup only.
struct EntityFacts
{
    AIClassRating rating;
    int32_t kind = AIStatsMilitaryPoint::MPK_None;
};

const EntityFacts& FactsOf(const Entity& entity)
{
    static AITurnMemo<uint32_t, EntityFacts> s_facts;
    return s_facts.Get(entity.GetID(),
                       [&entity]
                       {
                           EntityFacts facts;
                           // The rating comes first because ClassifyKind decides by its ranged
                           // damage.
                           facts.rating = ComputeEntityClassRating(entity);
                           facts.kind = AIStatsMilitaryPoint::ClassifyKind(entity, facts.rating);
                           return facts;
                       });
}

// No construction site unless a strategic point or a structure: asked once per blueprint in a
// thinking turn (outside one, every time).
bool MayBlueprintBeMilitaryPoint(const PropertyBagGroup& blueprint)
{
    static AITurnMemo<const PropertyBagGroup*, bool> s_answers;
    return s_answers.Get(&blueprint,
                         [&blueprint]
                         {
                             // Anything without construction data passes at once; the two other
                             // queries matter only for what can be a construction site.
                             return QueryConstructionExtInfo(blueprint) == nullptr ||
                                    QueryStrategicPointExtInfo(blueprint) != nullptr ||
                                    QueryStructureExtInfo(blueprint) != nullptr;
                         });
}

// What the kind of a point reads of its blueprint: asked once per blueprint in a thinking turn
// (outside one, every time), since the statistics classify every entity of every player.
struct BlueprintKinds
{
    bool hq = false;
    bool spawner = false;
    bool mover = false;  // moves and is no structure
    bool upgrade = false;
};

const BlueprintKinds& KindsOf(const PropertyBagGroup& blueprint)
{
    static AITurnMemo<const PropertyBagGroup*, BlueprintKinds> s_kinds;
    return s_kinds.Get(&blueprint,
                       [&blueprint]
                       {
                           BlueprintKinds kinds;
                           const TypeExtInfo* type = GetTypeExtInfoOrNull(&blueprint);
                           kinds.hq = type != nullptr && type->IsHQ();
                           kinds.spawner = QuerySpawnerExtInfo(blueprint) != nullptr;
                           // Structures are excluded even when they have moving data, so an armed
                           // one is rated as an immobile defence.
                           kinds.mover = QueryMovingExtInfo(blueprint) != nullptr &&
                                         QueryStructureExtInfo(blueprint) == nullptr;
                           kinds.upgrade = QueryUpgradeExtInfo(blueprint) != nullptr;
                           return kinds;
                       });
}

uint32_t CurrentTick()
{
    const ModWorld* world = ModWorld::Instance();
    return world != nullptr ? world->GetTick() : 0;
}
}  // namespace

AIStatsMilitaryPoint::AIStatsMilitaryPoint(const Entity& entity, const Player* owner)
    : AIStatsObject(entity.GetID()), m_owner(owner), m_entity(&entity)
{
    Update();
}

AIStatsMilitaryPoint::~AIStatsMilitaryPoint()
{
    // The threat maps are handed this record to release, so it must leave them while its fields
    // are still alive; the script handle goes afterwards.
    ReleaseFromThreatMaps();
    VeskHandleTable<AIStatsMilitaryPoint>::Instance().Release(this);
}

bool AIStatsMilitaryPoint::IsValid() const
{
    return m_valid.Get([this] { return IsMilitaryPointOf(m_entity.Get(), m_owner); });
}

void AIStatsMilitaryPoint::Update()
{
    if (!IsValid())
    {
        // The last position, rating and kind stay in the record; only the threat map values are
        // withdrawn.
        ReleaseFromThreatMaps();
        return;
    }
    const Entity& entity = *m_entity.Get();
    m_position = entity.GetPosition();
    const EntityFacts& facts = FactsOf(entity);
    m_rating = facts.rating;
    m_kind = facts.kind;
    const uint32_t tick = CurrentTick();
    // The last roll tick starts at 0, so a record made at tick 5000 rolls at once and again from
    // tick 5600. Until its first roll each dice value reads 0.
    if (tick - m_lastRollTick >= kDiceTicks)
    {
        for (AIPlayer* host : AIPlayer::GetRegisteredHosts())
        {
            // The registry index is also the array index; a host at 8 or above gets no roll and
            // GetDiceRoll answers 0 for it.
            if (host->GetRegistryIndex() < kMaxAIPlayers)
            {
                m_diceRolls[host->GetRegistryIndex()] = host->GetRandom().GetUnitInclusive();
            }
        }
        m_lastRollTick = tick;
    }
}

void AIStatsMilitaryPoint::ReleaseFromThreatMaps()
{
    // Update comes here on every pass while the record is invalid, and the destructor comes once
    // more; the flag makes the later calls free. Nothing in the class sets it back.
    if (m_released)
    {
        return;
    }
    for (AIPlayer* host : AIPlayer::GetRegisteredHosts())
    {
        if (AIThreatMap* map = host->GetThreatMap())
        {
            map->ReleaseTargetValue(*this);
        }
    }
    // Cleared only after the loop, so that each map still sees the written values and team when it
    // is handed the record.
    m_writtenValues.fill(0.0f);
    m_writtenTeam = kNoTeam;
    m_released = true;
}

void AIStatsMilitaryPoint::SetImportance(float importance)
{
    m_importance = importance;
    // A separate flag, because 0 is a legitimate importance and must not read as unset.
    m_importanceSet = true;
}

float AIStatsMilitaryPoint::GetTargetValue(const AITargetChoice& weights) const
{
    return IsValid() ? GetValidTargetValue(weights) : 0.0f;
}

float AIStatsMilitaryPoint::GetValidTargetValue(const AITargetChoice& weights) const
{
    // A script's importance replaces the whole computation, so a damaged headquarters gets no
    // health bonus on top of it.
    if (m_importanceSet)
    {
        return std::isnan(m_importance) ? 0.0f : m_importance;
    }
    const size_t kind = static_cast<size_t>(m_kind);
    // A kind beyond the table weighs 0; a negative one turns into a huge index in the cast and
    // fails the same test.
    const float weight = kind < weights.importance.size() ? weights.importance[kind] : 0.0f;
    // A damaged headquarters is worth more: with weight 10 it counts 10 at full health and 17.5 at
    // a quarter, since 2 - 0.25 is 1.75.
    const float value =
        m_kind == MPK_HQ ? weight * (2.0f - GetEntityHealthFraction(m_entity.Get())) : weight;
    return std::isnan(value) ? 0.0f : value;
}

float AIStatsMilitaryPoint::GetTargetValue(const AIPlayer& host) const
{
    return GetTargetValue(host.GetTargetChoice());
}

float AIStatsMilitaryPoint::GetDiceRoll(size_t index) const
{
    return index < kMaxAIPlayers ? m_diceRolls[index] : 0.0f;
}

float AIStatsMilitaryPoint::GetWrittenTargetValue(size_t index) const
{
    return index < kMaxAIPlayers ? m_writtenValues[index] : 0.0f;
}

void AIStatsMilitaryPoint::SetWrittenTargetValue(size_t index, float value)
{
    if (index < kMaxAIPlayers)
    {
        m_writtenValues[index] = value;
    }
}

bool AIStatsMilitaryPoint::IsMilitaryPointOf(const Entity* entity, const Player* owner)
{
    if (entity == nullptr || entity->GetBlueprint() == nullptr)
    {
        return false;
    }
    // For a null owner the comparison below runs against the invalid id, so only entities that
    // nobody owns match.
    const uint32_t ownerID = owner != nullptr ? owner->GetID() : Player::InvalidID;
    // The order matters: the owner test drops foreign entities before a content message could be
    // logged for them, and the blueprint test comes before the extension queries, which stop the
    // program on a blueprint they can't read.
    if (entity->GetOwnerID() != ownerID || !IsQueryableEntityBlueprint(*entity) ||
        !IsEntityAliveAndSpawned(entity) || IsEntityUnconscious(entity))
    {
        return false;
    }
    return MayBlueprintBeMilitaryPoint(*entity->GetBlueprint());
}

// The first match wins, so the order of the tests is the ranking: headquarters, unarmed spawner,
// armed entity, strategic point, upgrade structure. An armed headquarters is still a headquarters,
// while an armed spawner that can't move is an immobile defence.
int32_t AIStatsMilitaryPoint::ClassifyKind(const Entity& entity, const AIClassRating& rating)
{
    const BlueprintKinds& kinds = KindsOf(*entity.GetBlueprint());
    const bool rangedDamage = rating.GetTotalRangedDamage() > 0.0f;
    if (kinds.hq)
    {
        return MPK_HQ;
    }
    if (!rangedDamage && kinds.spawner)
    {
        return MPK_Spawner;
    }
    if (rangedDamage)
    {
        return kinds.mover ? MPK_Defence : MPK_ImmobileDefence;
    }
    // Only unarmed entities get this far; a victory point with ranged damage has already been
    // classed as a defence.
    switch (StrategicPointKind(entity))
    {
        case 0:
            return MPK_PowerPoint;
        case 1:
            return MPK_RequisitionPoint;
        case 2:
            return MPK_VictoryPoint;
        default:
            break;
    }
    return kinds.upgrade ? MPK_SupportStructure : MPK_None;
}
