/*
 * Keeps the AI player's record of one strategic point and answers what kind it is, who owns it and
 * whether it can be captured. The constructor searches once for an enabler, and NeedsEnabler,
 * CanBeCapturedBy and GetEnablerCost build on what it found. The point is held through an entity
 * pointer that can become null, so the queries fetch the entity anew and have an answer for when
 * it is gone. GetCaptureType and IsConsideredPoint also exist as static functions, so an entity
 * can be classified before it has a record.
 */
#include "game/gamemod/ai/aicapturepoint.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/entityextinfo.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/ai/aithinkingturn.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/mod/modifiervalues.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/scripting/veskhandletable.h"
#include "game/gamemod/simulation/actions/areainfoutil.h"
#include "game/gamemod/simulation/extensions/resourceext.h"
#include "game/gamemod/simulation/extensions/strategicpointext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/resourceextinfo.h"
#include "game/gamemod/simulation/propertybags/strategicpointextinfo.h"
#include "game/gamemod/simulation/queries/playerbits.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"

namespace
{
constexpr uint32_t kCaptureEnabledModifier = 36;

bool IsFreeForAllMatch()
{
    // The game type is tested as a set of bits: one of bits 7 to 10 (0x780) is enough, so 0x100
    // matches and 0x40 does not. Without a setup the match does not count as free-for-all.
    const ModSetup* setup = ModSetup::Instance();
    return setup != nullptr && (static_cast<uint32_t>(setup->GetRecord().gameType) &
                                AICapturePoint::kFreeForAllMask) != 0;
}

// The first ability of the list whose group carries an ability bag; null when none.
const PropertyBagGroup* FirstAbilityWithBag(const AbilityExtInfo* abilities)
{
    if (abilities == nullptr)
    {
        return nullptr;
    }
    for (const PropertyBagGroup* ability : abilities->abilities)
    {
        // Null entries, groups of another type and groups still loading are passed over without
        // ending the search, and Query runs only on a loaded ability group.
        if (ability != nullptr && ability->GetType() == AbilityBag::kGroupType &&
            ability->IsLoadComplete() && Query<AbilityBag>(*ability) != nullptr)
        {
            return ability;
        }
    }
    return nullptr;
}

const AbilityExtInfo* AbilitiesOf(const Entity& entity)
{
    return entity.GetBlueprint() != nullptr ? QueryAbilityExtInfo(*entity.GetBlueprint()) : nullptr;
}

// The entities through which a victory point may be enabled: alive and spawned, taking control
// overrides and applying actions, with an ability that has its bag.
class CollectCapturePointEnablersFunctor final : public AreaInfoUtil::Functor
{
public:
    bool Accept(const Entity* entity) const override
    {
        if (entity == nullptr || !entity->HasEntityFlag(Entity::EF_Alive | Entity::EF_Spawned) ||
            entity->GetBlueprint() == nullptr)
        {
            return false;
        }
        const PropertyBagGroup& blueprint = *entity->GetBlueprint();
        return QueryControlOverrideExtInfo(blueprint) != nullptr &&
               QueryActionApplyExtInfo(blueprint) != nullptr &&
               FirstAbilityWithBag(AbilitiesOf(*entity)) != nullptr;
    }
    // Ownership is no criterion for an enabler, so the mask takes in both the player and the
    // non-player bits.
    uint32_t GetQueryMask() const override { return kAllPlayerBits | kAllNonPlayerBits; }
};
}  // namespace

AICapturePoint::AICapturePoint(AIManagerBase* manager, const Entity& entity, AIPlayer* player,
                               CommandProxy* proxy)
    : AIResource(entity.GetID(), manager, player), m_entity(&entity), m_proxy(proxy)
{
    FindEnabler();
}

AICapturePoint::~AICapturePoint()
{
    // Released here so that the handle table keeps no entry for a destroyed record.
    VeskHandleTable<AICapturePoint>::Instance().Release(this);
}

void AICapturePoint::FindEnabler()
{
    const Entity* point = m_entity.Get();
    const StrategicPointExtInfo* info = point != nullptr && point->GetBlueprint() != nullptr
                                            ? QueryStrategicPointExtInfo(*point->GetBlueprint())
                                            : nullptr;
    // Leaving here keeps the enabler empty and its ability null. Only the constructor runs this
    // search, so NeedsEnabler then stays false for the life of the record.
    if (!IsFreeForAllMatch() || info == nullptr || !info->isVictoryPoint)
    {
        return;
    }
    const std::unique_ptr<AreaInfo> area = NewCircleAreaInfo(kEnablerRadius);
    EntityGroupTemp found;
    CollectEntitiesInArea(CollectCapturePointEnablersFunctor(), found, *area, point->GetPosition(),
                          Math::Vector3f{0.0f, 0.0f, 1.0f});
    if (found.size() == 0)
    {
        return;
    }
    // The first entity collected is taken, without comparing distances.
    const Entity* enabler = found[0];
    // Accept has already required such an ability. Entity and ability are stored together, so a
    // record has either both or neither at this point.
    if (const PropertyBagGroup* ability = FirstAbilityWithBag(AbilitiesOf(*enabler)))
    {
        m_enabler = ConstEntityPointer(enabler);
        m_enablerAbility = ability;
    }
}

int32_t AICapturePoint::GetCaptureType(const Entity* entity)
{
    const PropertyBagGroup* blueprint = entity != nullptr ? entity->GetBlueprint() : nullptr;
    // A non-null `point` proves that the entity exists too, which the dereference for `yield`
    // below relies on.
    const StrategicPointExtInfo* point =
        blueprint != nullptr ? QueryStrategicPointExtInfo(*blueprint) : nullptr;
    const ResourceExtInfo* resources =
        blueprint != nullptr ? QueryResourceExtInfo(*blueprint) : nullptr;
    // Read only: the extension's yield is a const question.
    const ResourceExt* yield =
        point != nullptr ? GetEntityResourceExt(const_cast<Entity&>(*entity)) : nullptr;
    if (point == nullptr || resources == nullptr || yield == nullptr)
    {
        return CPT_INVALID;
    }
    // Tested before the yield, so a victory point that also gives power is still reported as
    // CPT_VictoryPoint.
    if (point->isVictoryPoint)
    {
        return CPT_VictoryPoint;
    }
    if (resources->mainResource == static_cast<int32_t>(ResourceAmount::RK_Power))
    {
        ResourceExt::Amounts now{};
        // The amount is the present one, so the type can change during a match: a point whose main
        // resource is power but which yields 0 now falls through to CPT_RequisitionPoint.
        yield->GetAvailable(now, ResourceExtInfo::kNoOwner);
        if (now[ResourceAmount::RK_Power] > 0.0f)
        {
            return CPT_PowerPoint;
        }
    }
    return CPT_RequisitionPoint;
}

bool AICapturePoint::IsConsideredPoint(const Entity* entity)
{
    const PropertyBagGroup* blueprint = entity != nullptr ? entity->GetBlueprint() : nullptr;
    if (blueprint == nullptr)
    {
        return false;
    }
    // The registry asks for every entity in each thinking turn: the blueprint's answer once.
    static AITurnMemo<const PropertyBagGroup*, bool> s_pointBlueprints;
    const bool pointBlueprint =
        s_pointBlueprints.Get(blueprint,
                              [blueprint]
                              {
                                  if (QueryStrategicPointExtInfo(*blueprint) == nullptr)
                                  {
                                      return false;
                                  }
                                  const EntityExtInfo* info = Query<EntityExtInfo>(*blueprint);
                                  // A blueprint without the entity bag passes; only a bag with
                                  // spatialBucket off rules it out.
                                  return info == nullptr || info->spatialBucket;
                              });
    // Only the blueprint's part is memoised. Entities that share a blueprint can differ in being
    // alive and spawned, so that is asked for each one.
    return pointBlueprint && IsEntityAliveAndSpawned(entity);
}

const StrategicPointExt* AICapturePoint::GetStrategicPoint() const
{
    return GetEntityStrategicPointExt(m_entity.Get());
}

uint32_t AICapturePoint::GetOwnerTeam() const
{
    const Entity* entity = m_entity.Get();
    const ModWorld* world = ModWorld::Instance();
    // The owner is tested before the alliance lookup, so InvalidID is not passed to GetGameTeamID.
    if (entity == nullptr || GetStrategicPoint() == nullptr || world == nullptr ||
        entity->GetOwnerID() == Player::InvalidID)
    {
        return kNeutralTeam;
    }
    return static_cast<uint32_t>(world->GetAlliance().GetGameTeamID(entity->GetOwnerID()));
}

float AICapturePoint::GetCaptureProgress() const
{
    const StrategicPointExt* ext = GetStrategicPoint();
    return ext != nullptr ? ext->GetProgressFraction() : 0.0f;
}

bool AICapturePoint::IsValid() const
{
    return IsEntityAliveAndSpawned(m_entity.Get());
}

Math::Vector3f AICapturePoint::GetPosition() const
{
    const Entity* entity = m_entity.Get();
    // A vanished entity gives a default vector that looks like an ordinary position, so a caller
    // that must tell the two apart has to ask IsValid first.
    return entity != nullptr ? entity->GetPosition() : Math::Vector3f{};
}

bool AICapturePoint::NeedsEnabler() const
{
    // The enabler is read through its pointer on each call, so the answer turns false once that
    // entity is gone, even though m_enablerAbility stays set.
    return IsFreeForAllMatch() && m_enabler.Get() != nullptr && m_enablerAbility != nullptr &&
           !IsEntityModifierEnabled(m_entity.Get(), kCaptureEnabledModifier, true);
}

bool AICapturePoint::CanBeCapturedBy(const Player& player) const
{
    const StrategicPointExt* ext = GetEntityStrategicPointExt(m_entity.Get());
    if (!IsValid() || ext == nullptr)
    {
        return false;
    }
    // Computed once because it is used twice: CanCapture is told about it, and it waives the
    // modifier test. With the modifier off, a free-for-all victory point that has an enabler can
    // still pass, while the same point without one is refused.
    const bool needsEnabler = NeedsEnabler();
    return ext->CanCapture(needsEnabler, &player) &&
           (needsEnabler || IsEntityModifierEnabled(m_entity.Get(), kCaptureEnabledModifier, true));
}

ResourceAmount AICapturePoint::GetEnablerCost() const
{
    const AIPlayer* host = GetAIPlayer();
    if (m_enablerAbility == nullptr || host == nullptr)
    {
        return {};
    }
    // The bag is used without a null test because FindEnabler stores only an ability whose bag
    // FirstAbilityWithBag has already found.
    return Query<AbilityBag>(*m_enablerAbility)
        ->GetCostForOwner(m_enablerAbility->GetID(), OwnerPointer(host->GetPlayer()));
}
