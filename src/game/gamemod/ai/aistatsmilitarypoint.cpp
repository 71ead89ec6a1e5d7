#include "game/gamemod/ai/aistatsmilitarypoint.h"

#include <algorithm>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "game/gamemod/ai/aiplayersettings.h"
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
        return 3;
    }
    return resource->mainResource == 1 && resource->GetTotalResources(entity)[1] > 0.0f ? 0 : 1;
}

// The live rating of one entity: its hit points on its armour type and its ranged weapon's
// damage rate against every armour type.
AIClassRating ComputeEntityRating(const Entity& entity)
{
    AIClassRating rating;
    rating.members = 1;
    const HealthExt* health = QueryEntityExt0(&entity);
    const TypeExtInfo* type = QueryTypeExtInfo(*entity.GetBlueprint());
    if (health != nullptr && type != nullptr && health->GetMaxHealth() > 0.0f)
    {
        const size_t armour =
            std::min<size_t>(static_cast<size_t>(std::max(0, type->armourType)), 10);
        rating.durability[armour] = health->GetHealth();
    }
    if (const CombatExt* combat = QueryEntityExt6(&entity))
    {
        const Weapon* ranged = combat->GetRangedWeapon();
        if (ranged != nullptr && ranged->GetWeaponBag() != nullptr)
        {
            rating.rangedDamage.fill(ranged->GetWeaponBag()->GetEffectiveDamageRate());
        }
    }
    return rating;
}
}  // namespace

AIStatsMilitaryPoint::AIStatsMilitaryPoint(const Entity& entity, const Player* owner)
    : AIStatsObject(entity.GetID()), m_owner(owner), m_entity(&entity)
{
    Update();
}

AIStatsMilitaryPoint::~AIStatsMilitaryPoint()
{
    VeskHandleTable<AIStatsMilitaryPoint>::Instance().Release(this);
}

bool AIStatsMilitaryPoint::IsValid() const
{
    return IsMilitaryPointOf(m_entity.Get(), m_owner);
}

void AIStatsMilitaryPoint::Update()
{
    if (!IsValid())
    {
        return;
    }
    const Entity& entity = *m_entity.Get();
    m_position = entity.GetPosition();
    m_rating = ComputeEntityRating(entity);
    m_kind = ClassifyKind(entity, m_rating);
}

void AIStatsMilitaryPoint::SetImportance(float importance)
{
    m_importance = importance;
    m_importanceSet = true;
}

float AIStatsMilitaryPoint::GetTargetValue(const AITargetChoice& weights) const
{
    if (!IsValid())
    {
        return 0.0f;
    }
    if (m_importanceSet)
    {
        return m_importance;
    }
    const size_t kind = static_cast<size_t>(m_kind);
    const float weight = kind < weights.importance.size() ? weights.importance[kind] : 0.0f;
    return m_kind == MPK_HQ ? weight * (2.0f - GetEntityHealthFraction(m_entity.Get())) : weight;
}

bool AIStatsMilitaryPoint::IsMilitaryPointOf(const Entity* entity, const Player* owner)
{
    if (entity == nullptr || entity->GetBlueprint() == nullptr)
    {
        return false;
    }
    const uint32_t ownerID = owner != nullptr ? owner->GetID() : Player::InvalidID;
    if (entity->GetOwnerID() != ownerID || !IsEntityAliveAndSpawned(entity) ||
        IsEntityUnconscious(entity))
    {
        return false;
    }
    const PropertyBagGroup& blueprint = *entity->GetBlueprint();
    return QueryConstructionExtInfo(blueprint) == nullptr ||
           QueryStrategicPointExtInfo(blueprint) != nullptr ||
           QueryStructureExtInfo(blueprint) != nullptr;
}

int32_t AIStatsMilitaryPoint::ClassifyKind(const Entity& entity, const AIClassRating& rating)
{
    const PropertyBagGroup& blueprint = *entity.GetBlueprint();
    const bool rangedDamage = rating.GetTotalRangedDamage() > 0.0f;
    if (IsEntityHQ(&entity))
    {
        return MPK_HQ;
    }
    if (!rangedDamage && QuerySpawnerExtInfo(blueprint) != nullptr)
    {
        return MPK_Spawner;
    }
    if (rangedDamage)
    {
        return QueryMovingExtInfo(blueprint) != nullptr &&
                       QueryStructureExtInfo(blueprint) == nullptr
                   ? MPK_Defence
                   : MPK_ImmobileDefence;
    }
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
    return QueryUpgradeExtInfo(blueprint) != nullptr ? MPK_SupportStructure : MPK_None;
}
