/*
 * Null-tolerant shortcuts from game objects to their blueprint data and extensions. The tuning
 * getters start from the one tuning group, the next set takes a group from the caller, and two
 * more find the group through an entity. The last functions ask a squad's or entity's controller
 * for an extension by number. A missing link along the way gives null rather than a crash, so
 * callers must test the result.
 */
#include "game/gamemod/simulation/propertybags/bagqueries.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"

namespace
{
// Common path of the tuning getters. Require takes a reference, so the group pointer has to be
// tested before it is dereferenced; without a tuning group the answer is null.
template <class Bag>
const Bag* RequireTuning()
{
    const PropertyBagGroup* group = GetTuningGroup();
    return group != nullptr ? Require<Bag>(*group) : nullptr;
}
}  // namespace

// The template argument alone decides which bag comes back, here and in the getters down to
// GetPathfindingTuning. It has to agree with the return type, or the pointer would not convert.
const ModTuning::AchievementsData* GetAchievementsTuningBag()
{
    return RequireTuning<ModTuning::AchievementsData>();
}

const ModTuning::AttentionInfo* GetAttentionTuningBag()
{
    return RequireTuning<ModTuning::AttentionInfo>();
}

const ModTuning::BastionData* GetBastionTuningBag()
{
    return RequireTuning<ModTuning::BastionData>();
}

const ModTuning::BuildingInfo* GetBuildingInfoTuningBag()
{
    return RequireTuning<ModTuning::BuildingInfo>();
}

const ModTuning::CampaignData* GetCampaignTuningBag()
{
    return RequireTuning<ModTuning::CampaignData>();
}

const ModTuning::CoverInfo* GetCoverTuningBag()
{
    return RequireTuning<ModTuning::CoverInfo>();
}

const ModTuning::FogOfWarInfo* GetFogOfWarTuningBag()
{
    return RequireTuning<ModTuning::FogOfWarInfo>();
}

const ModTuning::HoldInfo* GetHoldTuningBag()
{
    return RequireTuning<ModTuning::HoldInfo>();
}

const ModTuning::LevelingData* GetLevelingTuningBag()
{
    return RequireTuning<ModTuning::LevelingData>();
}

const ModTuning::MoraleInfo* GetMoraleTuningBag()
{
    return RequireTuning<ModTuning::MoraleInfo>();
}

const ModTuning::MultiplayerInfo* GetMultiplayerTuningBag()
{
    return RequireTuning<ModTuning::MultiplayerInfo>();
}

const ModTuning::OutOfControlTuningInfo* GetOutOfControlTuningBag()
{
    return RequireTuning<ModTuning::OutOfControlTuningInfo>();
}

const ModTuning::PlayerInfo* GetPlayerTuningBag()
{
    return RequireTuning<ModTuning::PlayerInfo>();
}

const ModTuning::SimAnimationInfo* GetSimAnimatorInfoTuningBag()
{
    return RequireTuning<ModTuning::SimAnimationInfo>();
}

const ModTuning::SoundInfo* GetSoundTuningBag()
{
    return RequireTuning<ModTuning::SoundInfo>();
}

const ModTuning::UIInfo* GetUITuningBag()
{
    return RequireTuning<ModTuning::UIInfo>();
}

const ModTuning::VictoryPoint* GetVictoryPointTuningBag()
{
    return RequireTuning<ModTuning::VictoryPoint>();
}

const ModTuning::WargearInfo* GetWargearTuningBag()
{
    return RequireTuning<ModTuning::WargearInfo>();
}

// Lacks the TuningBag ending of most getters above, as do the two after it, but takes the same
// path through the tuning group.
const ModTuning::WorldInfo* GetWorldTuningInfo()
{
    return RequireTuning<ModTuning::WorldInfo>();
}

const ModTuning::CombatInfo* GetCombatInfo()
{
    return RequireTuning<ModTuning::CombatInfo>();
}

const ModTuning::PathfindingInfo* GetPathfindingTuning()
{
    return RequireTuning<ModTuning::PathfindingInfo>();
}

// The null test guards the dereference, so a caller can pass on the result of a failed group
// lookup unchecked. The same pattern repeats in the group getters below.
const SquadLoadoutExtInfo* QuerySquadLoadoutExt(const PropertyBagGroup* group)
{
    return group != nullptr ? RequireSquadLoadoutExtInfo(*group) : nullptr;
}

const UIExtInfo* GetUIExtInfoOrNull(const PropertyBagGroup* group)
{
    return group != nullptr ? QueryUIExtInfo(*group) : nullptr;
}

// The names here don't tell which kind of accessor runs: this one calls a Require function despite
// its Query name, while GetUIExtInfoOrNull calls a Query one. Look at the body before relying on
// the difference.
const Wargear* QueryWargearBag(const PropertyBagGroup* group)
{
    return group != nullptr ? RequireWargear(*group) : nullptr;
}

const SquadUIExtInfo* GetSquadUIExtInfoOrNull(const PropertyBagGroup* group)
{
    return group != nullptr ? RequireSquadUIExtInfo(*group) : nullptr;
}

const WeaponBag* GetWeaponBagOrNull(const PropertyBagGroup* group)
{
    return group != nullptr ? RequireWeaponBag(*group) : nullptr;
}

const SquadPrerequisiteExtInfo* GetSquadRequirementExtInfoOrNull(const PropertyBagGroup* group)
{
    return group != nullptr ? QuerySquadRequirementExtInfo(*group) : nullptr;
}

const SpawnerExtInfo* GetSpawnerExtInfoOrNull(const PropertyBagGroup* group)
{
    return group != nullptr ? QuerySpawnerExtInfo(*group) : nullptr;
}

const LeaderExtInfo* GetLeaderExtInfoOrNull(const PropertyBagGroup* group)
{
    return group != nullptr ? QueryLeaderExtInfo(*group) : nullptr;
}

const TypeExtInfo* GetTypeExtInfoOrNull(const PropertyBagGroup* group)
{
    return group != nullptr ? QueryTypeExtInfo(*group) : nullptr;
}

const AbilityExtInfo* GetAbilityExtInfoOrNull(const PropertyBagGroup* group)
{
    return group != nullptr ? QueryAbilityExtInfo(*group) : nullptr;
}

// Starts from an entity instead of a group: the manager finds the entity's group, and the bag is
// looked up only if there is one.
const StrategicPointExtInfo* GetStrategicPointExtInfo(const Entity* entity)
{
    const PropertyBagGroup* group = PropertyBagGroupManager::GetPropertyBagGroup(entity);
    return group != nullptr ? QueryStrategicPointExtInfo(*group) : nullptr;
}

const ObjCoverExtInfo* GetEntityObjCoverExtInfo(const Entity* entity)
{
    const PropertyBagGroup* group = PropertyBagGroupManager::GetPropertyBagGroup(entity);
    return group != nullptr ? QueryObjCoverExtInfo(*group) : nullptr;
}

namespace
{
// Walks from squad to controller to extension and stops at the first null, so a null squad and a
// squad without a controller both give null. The id is handed to QI unchanged.
Extension* SquadExtension(const Squad* squad, int32_t id)
{
    const SquadController* controller = squad != nullptr ? squad->GetController() : nullptr;
    return controller != nullptr ? controller->QI(id) : nullptr;
}

// The entity counterpart of SquadExtension, with the same two null tests before QI.
Extension* EntityExtension(const Entity* entity, int32_t id)
{
    const EntityController* controller = entity != nullptr ? entity->GetController() : nullptr;
    return controller != nullptr ? controller->QI(id) : nullptr;
}
}  // namespace

// The number in the name is the id passed to QI. The result is the plain Extension base pointer,
// so the caller has to know which concrete type that id stands for.
Extension* QuerySquadExt3(const Squad* squad)
{
    return SquadExtension(squad, 3);
}

Extension* QuerySquadExt4(const Squad* squad)
{
    return SquadExtension(squad, 4);
}

Extension* QuerySquadExt16(const Squad* squad)
{
    return SquadExtension(squad, 16);
}

// Uses the same id as QuerySquadExt3 but puts it to an entity's controller, so the two calls go to
// different objects and aren't interchangeable.
Extension* QueryEntityExt3(const Entity* entity)
{
    return EntityExtension(entity, 3);
}

Extension* QueryEntityExt12(const Entity* entity)
{
    return EntityExtension(entity, 12);
}
