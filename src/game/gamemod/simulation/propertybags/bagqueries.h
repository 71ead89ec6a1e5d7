/*
 * Gives simulation code typed, read-only access to the property bags held by a blueprint group.
 * The base layer takes a group by reference and lets the bag class, passed as template argument,
 * select what is looked up. The other layers differ in how they reach the group: the tuning
 * getters settle on one fixed group, the pointer wrappers test for null first, and the entity
 * wrappers start from the entity's blueprint. The last functions leave blueprints behind and fetch
 * live extensions from a squad or entity. A group handed to a plain query must be of the bag's own
 * group type, since a mismatch is fatal there.
 */
#pragma once

// One query per bag kind, named Require or Query and the class (Require for the kinds
// registered as required, Query for the others; a few keep older names), over the Require and
// Query templates of PropertyBagGroup; the getters of the single tuning blueprint; and
// wrappers that answer null for a null group.

#include "engine/corvane/propertysystem/entityextinfo.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"
#include "game/gamemod/simulation/propertybags/achievementsdata.h"
#include "game/gamemod/simulation/propertybags/actionapplyextinfo.h"
#include "game/gamemod/simulation/propertybags/actioninstancebag.h"
#include "game/gamemod/simulation/propertybags/aituninginfo.h"
#include "game/gamemod/simulation/propertybags/areaoutlinearrowbag.h"
#include "game/gamemod/simulation/propertybags/areaoutlinecirclebag.h"
#include "game/gamemod/simulation/propertybags/bastiondata.h"
#include "game/gamemod/simulation/propertybags/buildinginfo.h"
#include "game/gamemod/simulation/propertybags/camouflageextinfo.h"
#include "game/gamemod/simulation/propertybags/camouflagefxbag.h"
#include "game/gamemod/simulation/propertybags/camouflagestancebag.h"
#include "game/gamemod/simulation/propertybags/campaigndata.h"
#include "game/gamemod/simulation/propertybags/combatextinfo.h"
#include "game/gamemod/simulation/propertybags/combatinfo.h"
#include "game/gamemod/simulation/propertybags/constructionextinfo.h"
#include "game/gamemod/simulation/propertybags/controloverrideextinfo.h"
#include "game/gamemod/simulation/propertybags/costextinfo.h"
#include "game/gamemod/simulation/propertybags/coverextinfo.h"
#include "game/gamemod/simulation/propertybags/coverinfo.h"
#include "game/gamemod/simulation/propertybags/crusheeextinfo.h"
#include "game/gamemod/simulation/propertybags/crushextinfo.h"
#include "game/gamemod/simulation/propertybags/directfirebag.h"
#include "game/gamemod/simulation/propertybags/directfireextinfo.h"
#include "game/gamemod/simulation/propertybags/engineerextinfo.h"
#include "game/gamemod/simulation/propertybags/extremedeathextinfo.h"
#include "game/gamemod/simulation/propertybags/flightextinfo.h"
#include "game/gamemod/simulation/propertybags/fogofwarinfo.h"
#include "game/gamemod/simulation/propertybags/formationbag.h"
#include "game/gamemod/simulation/propertybags/healthextinfo.h"
#include "game/gamemod/simulation/propertybags/hitmaterialbag.h"
#include "game/gamemod/simulation/propertybags/hitobjectextinfo.h"
#include "game/gamemod/simulation/propertybags/holdableextinfo.h"
#include "game/gamemod/simulation/propertybags/holdextinfo.h"
#include "game/gamemod/simulation/propertybags/holdinfo.h"
#include "game/gamemod/simulation/propertybags/impassextinfo.h"
#include "game/gamemod/simulation/propertybags/jumpextinfo.h"
#include "game/gamemod/simulation/propertybags/knockbackextinfo.h"
#include "game/gamemod/simulation/propertybags/leaderextinfo.h"
#include "game/gamemod/simulation/propertybags/levelingdata.h"
#include "game/gamemod/simulation/propertybags/levelingextinfo.h"
#include "game/gamemod/simulation/propertybags/lineofsightextinfo.h"
#include "game/gamemod/simulation/propertybags/markerextinfo.h"
#include "game/gamemod/simulation/propertybags/materialbag.h"
#include "game/gamemod/simulation/propertybags/meleeextinfo.h"
#include "game/gamemod/simulation/propertybags/mineextinfo.h"
#include "game/gamemod/simulation/propertybags/modifierapplyextinfo.h"
#include "game/gamemod/simulation/propertybags/moraleinfo.h"
#include "game/gamemod/simulation/propertybags/movetypebag.h"
#include "game/gamemod/simulation/propertybags/movingextinfo.h"
#include "game/gamemod/simulation/propertybags/multiplayerinfo.h"
#include "game/gamemod/simulation/propertybags/objcoverextinfo.h"
#include "game/gamemod/simulation/propertybags/ooctargetextinfo.h"
#include "game/gamemod/simulation/propertybags/outofcontroltuninginfo.h"
#include "game/gamemod/simulation/propertybags/passtypebag.h"
#include "game/gamemod/simulation/propertybags/pathfindinginfo.h"
#include "game/gamemod/simulation/propertybags/playerinfo.h"
#include "game/gamemod/simulation/propertybags/populationextinfo.h"
#include "game/gamemod/simulation/propertybags/posturebag.h"
#include "game/gamemod/simulation/propertybags/postureextinfo.h"
#include "game/gamemod/simulation/propertybags/prerequisiteextinfo.h"
#include "game/gamemod/simulation/propertybags/projectileextinfo.h"
#include "game/gamemod/simulation/propertybags/racebag.h"
#include "game/gamemod/simulation/propertybags/repairengineerextinfo.h"
#include "game/gamemod/simulation/propertybags/repairstationextinfo.h"
#include "game/gamemod/simulation/propertybags/resourceextinfo.h"
#include "game/gamemod/simulation/propertybags/sightextinfo.h"
#include "game/gamemod/simulation/propertybags/simanimationinfo.h"
#include "game/gamemod/simulation/propertybags/slotitembag.h"
#include "game/gamemod/simulation/propertybags/soundinfo.h"
#include "game/gamemod/simulation/propertybags/spawnerextinfo.h"
#include "game/gamemod/simulation/propertybags/squadabilityextinfo.h"
#include "game/gamemod/simulation/propertybags/squadactionapplyextinfo.h"
#include "game/gamemod/simulation/propertybags/squadavailabilityextinfo.h"
#include "game/gamemod/simulation/propertybags/squadcaptureextinfo.h"
#include "game/gamemod/simulation/propertybags/squadcombatbehaviourextinfo.h"
#include "game/gamemod/simulation/propertybags/squadenergyextinfo.h"
#include "game/gamemod/simulation/propertybags/squadformationextinfo.h"
#include "game/gamemod/simulation/propertybags/squadholdableextinfo.h"
#include "game/gamemod/simulation/propertybags/squadinfo.h"
#include "game/gamemod/simulation/propertybags/squadjumpextinfo.h"
#include "game/gamemod/simulation/propertybags/squadlevelingextinfo.h"
#include "game/gamemod/simulation/propertybags/squadloadoutextinfo.h"
#include "game/gamemod/simulation/propertybags/squadnamebag.h"
#include "game/gamemod/simulation/propertybags/squadplanbag.h"
#include "game/gamemod/simulation/propertybags/squadreinforceextinfo.h"
#include "game/gamemod/simulation/propertybags/squaduiextinfo.h"
#include "game/gamemod/simulation/propertybags/squadupgradeextinfo.h"
#include "game/gamemod/simulation/propertybags/squadwargearextinfo.h"
#include "game/gamemod/simulation/propertybags/squadworshipextinfo.h"
#include "game/gamemod/simulation/propertybags/startingmarkerextinfo.h"
#include "game/gamemod/simulation/propertybags/strategicpointextinfo.h"
#include "game/gamemod/simulation/propertybags/structureextinfo.h"
#include "game/gamemod/simulation/propertybags/stubbags.h"
#include "game/gamemod/simulation/propertybags/syncdeathextinfo.h"
#include "game/gamemod/simulation/propertybags/synckillextinfo.h"
#include "game/gamemod/simulation/propertybags/turningbehaviorbag.h"
#include "game/gamemod/simulation/propertybags/typeextinfo.h"
#include "game/gamemod/simulation/propertybags/uiextinfo.h"
#include "game/gamemod/simulation/propertybags/uiinfo.h"
#include "game/gamemod/simulation/propertybags/uiselectionbag.h"
#include "game/gamemod/simulation/propertybags/undulateextinfo.h"
#include "game/gamemod/simulation/propertybags/upgradebag.h"
#include "game/gamemod/simulation/propertybags/upgradeextinfo.h"
#include "game/gamemod/simulation/propertybags/victorypointinfo.h"
#include "game/gamemod/simulation/propertybags/walkablesurfaceextinfo.h"
#include "game/gamemod/simulation/propertybags/wargear.h"
#include "game/gamemod/simulation/propertybags/wargeardropextinfo.h"
#include "game/gamemod/simulation/propertybags/wargearextinfo.h"
#include "game/gamemod/simulation/propertybags/wargearinfo.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/propertybags/weapondamagebag.h"
#include "game/gamemod/simulation/propertybags/weaponfamilybag.h"
#include "game/gamemod/simulation/propertybags/worldinfo.h"

// These three appear below only as pointers in declarations, so forward declarations are enough.
// The bag headers above are included in full because the templates need the complete classes, for
// example to read Bag::kGroupType.
class Entity;
class Extension;
class Squad;

// Per kind
inline const EntityExtInfo* RequireEntityExtInfo(const PropertyBagGroup& group)
{
    return Require<EntityExtInfo>(group);
}
// Takes a reference, so the caller must already hold a real group. Code that has only a pointer,
// possibly null, should call GetAbilityExtInfoOrNull instead of dereferencing it here.
inline const AbilityExtInfo* QueryAbilityExtInfo(const PropertyBagGroup& group)
{
    return Query<AbilityExtInfo>(group);
}
// SquadActionApplyExtInfo is a separate class with its own query further down. The two results are
// unrelated types, so mixing them up in an assignment fails to compile, but passing the wrong
// group does not.
inline const ActionApplyExtInfo* QueryActionApplyExtInfo(const PropertyBagGroup& group)
{
    return Query<ActionApplyExtInfo>(group);
}
// No header in the include list is named after AttentionGenExtInfo, so the class arrives through
// one of the others; keep that in mind before pruning includes. ModTuning::AttentionInfo is a
// different bag, read with the Require form.
inline const AttentionGenExtInfo* QueryAttentionGenExtInfo(const PropertyBagGroup& group)
{
    return Query<AttentionGenExtInfo>(group);
}
inline const CamouflageExtInfo* QueryCamouflageExtInfo(const PropertyBagGroup& group)
{
    return Query<CamouflageExtInfo>(group);
}
// Not to be confused with ModTuning::CombatInfo, which GetCombatInfoFromGroup and GetCombatInfo
// return. This one is read with Query from the group passed in, not from the tuning blueprint.
inline const CombatExtInfo* QueryCombatExtInfo(const PropertyBagGroup& group)
{
    return Query<CombatExtInfo>(group);
}
inline const ConstructionExtInfo* QueryConstructionExtInfo(const PropertyBagGroup& group)
{
    return Query<ConstructionExtInfo>(group);
}
inline const ControlOverrideExtInfo* QueryControlOverrideExtInfo(const PropertyBagGroup& group)
{
    return Query<ControlOverrideExtInfo>(group);
}
inline const CostExtInfo* QueryCostExtInfo(const PropertyBagGroup& group)
{
    return Query<CostExtInfo>(group);
}
// Three classes have cover in their name: this one, ObjCoverExtInfo and ModTuning::CoverInfo. The
// first two use Query on a caller's group, while the third uses Require and also has a tuning
// getter.
inline const CoverExtInfo* QueryCoverExtInfo(const PropertyBagGroup& group)
{
    return Query<CoverExtInfo>(group);
}
inline const CrushExtInfo* QueryCrushExtInfo(const PropertyBagGroup& group)
{
    return Query<CrushExtInfo>(group);
}
// Differs from QueryCrushExtInfo by two letters only. Both accept the same argument, so a slip
// shows up at compile time only where the result is stored in a typed pointer and not in an auto
// variable.
inline const CrusheeExtInfo* QueryCrusheeExtInfo(const PropertyBagGroup& group)
{
    return Query<CrusheeExtInfo>(group);
}
// The query for the similarly named DirectFireBag is RequireDirectFireBag, which uses the other
// template. The two are separate lookups, and one cannot stand in for the other.
inline const DirectFireExtInfo* QueryDirectFireExtInfo(const PropertyBagGroup& group)
{
    return Query<DirectFireExtInfo>(group);
}
// RepairEngineerExtInfo has its own query, so a result from this one says nothing about whether
// the group also carries the repair variant. Code interested in both has to ask twice.
inline const EngineerExtInfo* QueryEngineerExtInfo(const PropertyBagGroup& group)
{
    return Query<EngineerExtInfo>(group);
}
inline const ExtremeDeathExtInfo* QueryExtremeDeathExtInfo(const PropertyBagGroup& group)
{
    return Query<ExtremeDeathExtInfo>(group);
}
inline const FlightExtInfo* QueryFlightExtInfo(const PropertyBagGroup& group)
{
    return Query<FlightExtInfo>(group);
}
inline const HazardExtInfo* QueryHazardExtInfo(const PropertyBagGroup& group)
{
    return Query<HazardExtInfo>(group);
}
inline const HealthExtInfo* QueryHealthExtInfo(const PropertyBagGroup& group)
{
    return Query<HealthExtInfo>(group);
}
inline const HitObjectExtInfo* QueryHitObjectExtInfo(const PropertyBagGroup& group)
{
    return Query<HitObjectExtInfo>(group);
}
// HoldExtInfo and HoldableExtInfo, queried next, are two bags looked up independently.
// ModTuning::HoldInfo is a third, reached through RequireHoldInfo or GetHoldTuningBag.
inline const HoldExtInfo* QueryHoldExtInfo(const PropertyBagGroup& group)
{
    return Query<HoldExtInfo>(group);
}
inline const HoldableExtInfo* QueryHoldableExtInfo(const PropertyBagGroup& group)
{
    return Query<HoldableExtInfo>(group);
}
inline const ImpassExtInfo* QueryImpassExtInfo(const PropertyBagGroup& group)
{
    return Query<ImpassExtInfo>(group);
}
inline const JumpExtInfo* QueryJumpExtInfo(const PropertyBagGroup& group)
{
    return Query<JumpExtInfo>(group);
}
inline const KnockbackExtInfo* QueryKnockbackExtInfo(const PropertyBagGroup& group)
{
    return Query<KnockbackExtInfo>(group);
}
inline const LeaderExtInfo* QueryLeaderExtInfo(const PropertyBagGroup& group)
{
    return Query<LeaderExtInfo>(group);
}
// One of the older names: in spite of the Get prefix it runs Query, exactly like its neighbours,
// and not Require. Treat its result as you would that of any function here with the Query prefix.
inline const LevelingExtInfo* GetLevelingExtInfo(const PropertyBagGroup& group)
{
    return Query<LevelingExtInfo>(group);
}
inline const LineOfSightExtInfo* QueryLineOfSightExtInfo(const PropertyBagGroup& group)
{
    return Query<LineOfSightExtInfo>(group);
}
inline const MarkerExtInfo* QueryMarkerExtInfo(const PropertyBagGroup& group)
{
    return Query<MarkerExtInfo>(group);
}
inline const MeleeExtInfo* QueryMeleeExtInfo(const PropertyBagGroup& group)
{
    return Query<MeleeExtInfo>(group);
}
inline const MineExtInfo* QueryMineExtInfo(const PropertyBagGroup& group)
{
    return Query<MineExtInfo>(group);
}
// ModifierApplyExtInfo and the ModifierExtInfo below are separate bags with separate lookups.
// SquadModifierExtInfo is a third, with its own query among the squad functions.
inline const ModifierApplyExtInfo* QueryModifierApplyExtInfo(const PropertyBagGroup& group)
{
    return Query<ModifierApplyExtInfo>(group);
}
inline const ModifierExtInfo* QueryModifierExtInfo(const PropertyBagGroup& group)
{
    return Query<ModifierExtInfo>(group);
}
inline const MovingExtInfo* QueryMovingExtInfo(const PropertyBagGroup& group)
{
    return Query<MovingExtInfo>(group);
}
// When the starting point is an entity and not a group, GetEntityObjCoverExtInfo covers the steps
// from entity to blueprint and the null cases on the way.
inline const ObjCoverExtInfo* QueryObjCoverExtInfo(const PropertyBagGroup& group)
{
    return Query<ObjCoverExtInfo>(group);
}
inline const OOCTargetExtInfo* QueryOOCTargetExtInfo(const PropertyBagGroup& group)
{
    return Query<OOCTargetExtInfo>(group);
}
inline const PopulationExtInfo* QueryPopulationExtInfo(const PropertyBagGroup& group)
{
    return Query<PopulationExtInfo>(group);
}
// Both posture lookups use Query: this one for PostureExtInfo and QueryPostureBag for PostureBag.
// They are different classes, so choose by the data needed and by the type of the group in hand.
inline const PostureExtInfo* QueryPostureExtInfo(const PropertyBagGroup& group)
{
    return Query<PostureExtInfo>(group);
}
inline const ProjectileExtInfo* QueryProjectileExtInfo(const PropertyBagGroup& group)
{
    return Query<ProjectileExtInfo>(group);
}
inline const RepairEngineerExtInfo* QueryRepairEngineerExtInfo(const PropertyBagGroup& group)
{
    return Query<RepairEngineerExtInfo>(group);
}
inline const RepairStationExtInfo* QueryRepairStationExtInfo(const PropertyBagGroup& group)
{
    return Query<RepairStationExtInfo>(group);
}
// The squad counterpart is SquadPrerequisiteExtInfo, but its function is called
// QuerySquadRequirementExtInfo, so a search for the word prerequisite among the function names
// finds this one only.
inline const PrerequisiteExtInfo* QueryPrerequisiteExtInfo(const PropertyBagGroup& group)
{
    return Query<PrerequisiteExtInfo>(group);
}
inline const ResourceExtInfo* QueryResourceExtInfo(const PropertyBagGroup& group)
{
    return Query<ResourceExtInfo>(group);
}
inline const SightExtInfo* QuerySightExtInfo(const PropertyBagGroup& group)
{
    return Query<SightExtInfo>(group);
}
inline const SpawnerExtInfo* QuerySpawnerExtInfo(const PropertyBagGroup& group)
{
    return Query<SpawnerExtInfo>(group);
}
inline const StartingMarkerExtInfo* QueryStartingMarkerExtInfo(const PropertyBagGroup& group)
{
    return Query<StartingMarkerExtInfo>(group);
}
// GetStrategicPointExtInfo returns the same class for an entity pointer. Use this form when the
// group is already known, and that one when the entity may be null or have no blueprint.
inline const StrategicPointExtInfo* QueryStrategicPointExtInfo(const PropertyBagGroup& group)
{
    return Query<StrategicPointExtInfo>(group);
}
inline const StructureExtInfo* QueryStructureExtInfo(const PropertyBagGroup& group)
{
    return Query<StructureExtInfo>(group);
}
inline const SyncDeathExtInfo* QuerySyncDeathExtInfo(const PropertyBagGroup& group)
{
    return Query<SyncDeathExtInfo>(group);
}
inline const SyncKillExtInfo* QuerySyncKillExtInfo(const PropertyBagGroup& group)
{
    return Query<SyncKillExtInfo>(group);
}
inline const TypeExtInfo* QueryTypeExtInfo(const PropertyBagGroup& group)
{
    return Query<TypeExtInfo>(group);
}
// UIExtInfo, SquadUIExtInfo and ModTuning::UIInfo are three classes. This is the only one of them
// read with Query; the other two use Require.
inline const UIExtInfo* QueryUIExtInfo(const PropertyBagGroup& group)
{
    return Query<UIExtInfo>(group);
}
inline const UndulateExtInfo* QueryUndulateExtInfo(const PropertyBagGroup& group)
{
    return Query<UndulateExtInfo>(group);
}
// Three lookups are close in name: UpgradeExtInfo here, SquadUpgradeExtInfo among the squad
// queries, and UpgradeBag through RequireUpgradeBag. Each names its own class as template
// argument, and the last uses Require.
inline const UpgradeExtInfo* QueryUpgradeExtInfo(const PropertyBagGroup& group)
{
    return Query<UpgradeExtInfo>(group);
}
inline const WalkableSurfaceExtInfo* QueryWalkableSurfaceExtInfo(const PropertyBagGroup& group)
{
    return Query<WalkableSurfaceExtInfo>(group);
}
inline const WargearDropExtInfo* QueryWargearDropExtInfo(const PropertyBagGroup& group)
{
    return Query<WargearDropExtInfo>(group);
}
// Several classes share the wargear name. WargearExtInfo, WargearDropExtInfo and
// SquadWargearExtInfo go through Query, while Wargear and ModTuning::WargearInfo go through
// Require, so check the return type before picking a function.
inline const WargearExtInfo* QueryWargearExtInfo(const PropertyBagGroup& group)
{
    return Query<WargearExtInfo>(group);
}
// Of the squad kinds ending in ExtInfo, only this one and the two that follow use Require; the
// rest use Query. If a kind's registration changes between required and optional, its function
// here has to change template with it.
inline const SquadUIExtInfo* RequireSquadUIExtInfo(const PropertyBagGroup& group)
{
    return Require<SquadUIExtInfo>(group);
}
inline const SquadLoadoutExtInfo* RequireSquadLoadoutExtInfo(const PropertyBagGroup& group)
{
    return Require<SquadLoadoutExtInfo>(group);
}
// Older name for the Require form. The words Get and Required together mean the same as the plain
// Require prefix on the two functions above.
inline const SquadFormationExtInfo* GetRequiredSquadFormationExtInfo(const PropertyBagGroup& group)
{
    return Require<SquadFormationExtInfo>(group);
}
// Reads blueprint data from a group. The running squad's ability extension is another object,
// fetched from the squad with QuerySquadExt3.
inline const SquadAbilityExtInfo* QuerySquadAbilityExtInfo(const PropertyBagGroup& group)
{
    return Query<SquadAbilityExtInfo>(group);
}
inline const SquadActionApplyExtInfo* QuerySquadActionApplyExtInfo(const PropertyBagGroup& group)
{
    return Query<SquadActionApplyExtInfo>(group);
}
inline const SquadAvailabilityExtInfo* QuerySquadAvailabilityExtInfo(const PropertyBagGroup& group)
{
    return Query<SquadAvailabilityExtInfo>(group);
}
inline const SquadCaptureExtInfo* QuerySquadCaptureExtInfo(const PropertyBagGroup& group)
{
    return Query<SquadCaptureExtInfo>(group);
}
inline const SquadCombatBehaviourExtInfo* QuerySquadCombatBehaviourExtInfo(
    const PropertyBagGroup& group)
{
    return Query<SquadCombatBehaviourExtInfo>(group);
}
// This is the energy data of a blueprint group, const and reached without any squad. The live
// energy extension of one squad comes from QuerySquadExt16.
inline const SquadEnergyExtInfo* QuerySquadEnergyExtInfo(const PropertyBagGroup& group)
{
    return Query<SquadEnergyExtInfo>(group);
}
inline const SquadHoldableExtInfo* QuerySquadHoldableExtInfo(const PropertyBagGroup& group)
{
    return Query<SquadHoldableExtInfo>(group);
}
// Mind the word order: SquadItemSlotExtInfo is read with Query here, while SlotItemBag is a
// different class read with RequireSlotItemBag.
inline const SquadItemSlotExtInfo* QuerySquadItemSlotExtInfo(const PropertyBagGroup& group)
{
    return Query<SquadItemSlotExtInfo>(group);
}
inline const SquadJumpExtInfo* QuerySquadJumpExtInfo(const PropertyBagGroup& group)
{
    return Query<SquadJumpExtInfo>(group);
}
inline const SquadLevelingExtInfo* QuerySquadLevelingExtInfo(const PropertyBagGroup& group)
{
    return Query<SquadLevelingExtInfo>(group);
}
inline const SquadModifierExtInfo* QuerySquadModifierExtInfo(const PropertyBagGroup& group)
{
    return Query<SquadModifierExtInfo>(group);
}
inline const SquadReinforceExtInfo* QuerySquadReinforceExtInfo(const PropertyBagGroup& group)
{
    return Query<SquadReinforceExtInfo>(group);
}
// The function says requirement but the class says prerequisite; both refer to this one bag.
// GetSquadRequirementExtInfoOrNull returns the same class and keeps the same wording.
inline const SquadPrerequisiteExtInfo* QuerySquadRequirementExtInfo(const PropertyBagGroup& group)
{
    return Query<SquadPrerequisiteExtInfo>(group);
}
inline const SquadUpgradeExtInfo* QuerySquadUpgradeExtInfo(const PropertyBagGroup& group)
{
    return Query<SquadUpgradeExtInfo>(group);
}
// Older, shortened name that runs Query on SquadWargearExtInfo. The missing Info in the name does
// not make it a runtime extension: the result is const bag data from the group.
inline const SquadWargearExtInfo* GetSquadWargearExt(const PropertyBagGroup& group)
{
    return Query<SquadWargearExtInfo>(group);
}
inline const SquadWorshipExtInfo* QuerySquadWorshipExtInfo(const PropertyBagGroup& group)
{
    return Query<SquadWorshipExtInfo>(group);
}
// From here to RequireWorldBag the classes live in the ModTuning namespace and all use Require.
// With one exception, RequireSquadInfo, each class also has a getter without arguments further
// down, which supplies the tuning blueprint as the group.
inline const ModTuning::AchievementsData* RequireAchievementsData(const PropertyBagGroup& group)
{
    return Require<ModTuning::AchievementsData>(group);
}
inline const ModTuning::AttentionInfo* RequireAttentionInfo(const PropertyBagGroup& group)
{
    return Require<ModTuning::AttentionInfo>(group);
}
// The name says bag, yet the returned class is ModTuning::BastionData. GetBastionTuningBag gives
// the same class without needing a group.
inline const ModTuning::BastionData* RequireBastionBag(const PropertyBagGroup& group)
{
    return Require<ModTuning::BastionData>(group);
}
inline const ModTuning::BuildingInfo* RequireBuildingInfo(const PropertyBagGroup& group)
{
    return Require<ModTuning::BuildingInfo>(group);
}
inline const ModTuning::CampaignData* RequireCampaignData(const PropertyBagGroup& group)
{
    return Require<ModTuning::CampaignData>(group);
}
// The suffix sets it apart from GetCombatInfo, which takes no argument and reads the tuning
// blueprint. It is a Require lookup in spite of the Get prefix.
inline const ModTuning::CombatInfo* GetCombatInfoFromGroup(const PropertyBagGroup& group)
{
    return Require<ModTuning::CombatInfo>(group);
}
inline const ModTuning::CoverInfo* RequireCoverInfo(const PropertyBagGroup& group)
{
    return Require<ModTuning::CoverInfo>(group);
}
inline const ModTuning::FogOfWarInfo* RequireFogOfWarInfo(const PropertyBagGroup& group)
{
    return Require<ModTuning::FogOfWarInfo>(group);
}
inline const ModTuning::HoldInfo* RequireHoldInfo(const PropertyBagGroup& group)
{
    return Require<ModTuning::HoldInfo>(group);
}
// LevelingData is neither LevelingExtInfo nor SquadLevelingExtInfo. Those two are read with Query
// from a caller's group, and have no tuning getter.
inline const ModTuning::LevelingData* RequireLevelingData(const PropertyBagGroup& group)
{
    return Require<ModTuning::LevelingData>(group);
}
inline const ModTuning::MoraleInfo* RequireMoraleInfo(const PropertyBagGroup& group)
{
    return Require<ModTuning::MoraleInfo>(group);
}
inline const ModTuning::MultiplayerInfo* RequireMultiplayerInfo(const PropertyBagGroup& group)
{
    return Require<ModTuning::MultiplayerInfo>(group);
}
inline const ModTuning::OutOfControlTuningInfo* RequireOutOfControlTuningInfo(
    const PropertyBagGroup& group)
{
    return Require<ModTuning::OutOfControlTuningInfo>(group);
}
// Another older name for a Require lookup. The version bound to the tuning blueprint is
// GetPathfindingTuning, which has no Bag or Info in its name either.
inline const ModTuning::PathfindingInfo* GetRequiredPathfindingInfo(const PropertyBagGroup& group)
{
    return Require<ModTuning::PathfindingInfo>(group);
}
inline const ModTuning::PlayerInfo* RequirePlayerInfo(const PropertyBagGroup& group)
{
    return Require<ModTuning::PlayerInfo>(group);
}
// A second name for RequirePlayerInfo. It forwards instead of repeating the template call, so the
// two cannot drift apart if the lookup changes.
inline const ModTuning::PlayerInfo* RequirePlayerBag(const PropertyBagGroup& group)
{
    return RequirePlayerInfo(group);
}
inline const ModTuning::SimAnimationInfo* RequireSimAnimationInfo(const PropertyBagGroup& group)
{
    return Require<ModTuning::SimAnimationInfo>(group);
}
inline const ModTuning::SoundInfo* RequireSoundInfo(const PropertyBagGroup& group)
{
    return Require<ModTuning::SoundInfo>(group);
}
// The one ModTuning class without a tuning getter in this header. A caller that wants it from the
// tuning blueprint has to take the group from GetTuningGroup, check it for null, and pass it in.
inline const ModTuning::SquadInfo* RequireSquadInfo(const PropertyBagGroup& group)
{
    return Require<ModTuning::SquadInfo>(group);
}
inline const ModTuning::UIInfo* RequireUIInfo(const PropertyBagGroup& group)
{
    return Require<ModTuning::UIInfo>(group);
}
// The class is plain VictoryPoint although its header is called victorypointinfo.h, so there is no
// VictoryPointInfo type to look for.
inline const ModTuning::VictoryPoint* RequireVictoryPoint(const PropertyBagGroup& group)
{
    return Require<ModTuning::VictoryPoint>(group);
}
inline const ModTuning::WargearInfo* RequireWargearInfo(const PropertyBagGroup& group)
{
    return Require<ModTuning::WargearInfo>(group);
}
// Named after a bag but returns ModTuning::WorldInfo. GetWorldTuningInfo is the form without a
// group.
inline const ModTuning::WorldInfo* RequireWorldBag(const PropertyBagGroup& group)
{
    return Require<ModTuning::WorldInfo>(group);
}
// The functions from here on are for bags outside the ModTuning namespace. Require and Query are
// mixed in this stretch, so the prefix has to be read on each one and cannot be assumed from the
// Bag suffix.
inline const FormationBag* RequireFormationBag(const PropertyBagGroup& group)
{
    return Require<FormationBag>(group);
}
inline const TurningBehaviorBag* RequireTurningBehaviorBag(const PropertyBagGroup& group)
{
    return Require<TurningBehaviorBag>(group);
}
inline const RaceBag* RequireRaceBag(const PropertyBagGroup& group)
{
    return Require<RaceBag>(group);
}
inline const UpgradeBag* RequireUpgradeBag(const PropertyBagGroup& group)
{
    return Require<UpgradeBag>(group);
}
// AbilityBag is a different class from AbilityExtInfo and SquadAbilityExtInfo. It is fetched with
// Require, whereas both of those are fetched with Query.
inline const AbilityBag* RequireAbilityBag(const PropertyBagGroup& group)
{
    return Require<AbilityBag>(group);
}
inline const MaterialBag* RequireMaterialBag(const PropertyBagGroup& group)
{
    return Require<MaterialBag>(group);
}
// WeaponBag, WeaponFamilyBag and WeaponDamageBag are three independent lookups. Having one of them
// does not lead to the others; each needs a group that holds that particular bag.
inline const WeaponBag* RequireWeaponBag(const PropertyBagGroup& group)
{
    return Require<WeaponBag>(group);
}
inline const WeaponFamilyBag* RequireWeaponFamilyBag(const PropertyBagGroup& group)
{
    return Require<WeaponFamilyBag>(group);
}
inline const WeaponDamageBag* RequireWeaponDamageBag(const PropertyBagGroup& group)
{
    return Require<WeaponDamageBag>(group);
}
inline const SlotItemBag* RequireSlotItemBag(const PropertyBagGroup& group)
{
    return Require<SlotItemBag>(group);
}
inline const PassTypeBag* RequirePassTypeBag(const PropertyBagGroup& group)
{
    return Require<PassTypeBag>(group);
}
// A second name for RequirePassTypeBag, kept as a forward so that both names give the identical
// result. MoveTypeBag, below, is a separate bag.
inline const PassTypeBag* RequirePassabilityBag(const PropertyBagGroup& group)
{
    return RequirePassTypeBag(group);
}
inline const MoveTypeBag* RequireMoveTypeBag(const PropertyBagGroup& group)
{
    return Require<MoveTypeBag>(group);
}
inline const HitMaterialBag* RequireHitMaterialBag(const PropertyBagGroup& group)
{
    return Require<HitMaterialBag>(group);
}
inline const CamouflageStanceBag* RequireCamouflageStanceBag(const PropertyBagGroup& group)
{
    return Require<CamouflageStanceBag>(group);
}
inline const SquadNameBag* RequireSquadNameBag(const PropertyBagGroup& group)
{
    return Require<SquadNameBag>(group);
}
// Uses Query, unlike the functions directly before and after it. Changing it to Require to match
// them would alter how the lookup treats this kind.
inline const PostureBag* QueryPostureBag(const PropertyBagGroup& group)
{
    return Query<PostureBag>(group);
}
inline const UISelectionBag* RequireUISelectionBag(const PropertyBagGroup& group)
{
    return Require<UISelectionBag>(group);
}
// Returns the Wargear class itself, which has no suffix. QueryWargearBag is the form for a pointer
// that may be null.
inline const Wargear* RequireWargear(const PropertyBagGroup& group)
{
    return Require<Wargear>(group);
}
inline const AreaOutlineCircleBag* QueryAreaOutlineCircleBag(const PropertyBagGroup& group)
{
    return Query<AreaOutlineCircleBag>(group);
}
inline const AreaOutlineArrowBag* QueryAreaOutlineArrowBag(const PropertyBagGroup& group)
{
    return Query<AreaOutlineArrowBag>(group);
}
inline const SquadDistributionBag* RequireSquadDistributionBag(const PropertyBagGroup& group)
{
    return Require<SquadDistributionBag>(group);
}
// CamouflageFxBag is the only kind in this header offered in both forms. Here the caller states
// that the bag is required; QueryCamouflageFxBag below is for callers that treat it as optional.
inline const CamouflageFxBag* RequireCamouflageFxBag(const PropertyBagGroup& group)
{
    return Require<CamouflageFxBag>(group);
}
inline const CamouflageFxBag* QueryCamouflageFxBag(const PropertyBagGroup& group)
{
    return Query<CamouflageFxBag>(group);
}
inline const SquadPlanBag* RequireSquadPlanBag(const PropertyBagGroup& group)
{
    return Require<SquadPlanBag>(group);
}
// Although its name resembles the ModTuning classes, AITuningInfo is outside that namespace, uses
// Query, and has no getter tied to the tuning blueprint.
inline const AITuningInfo* QueryAITuningInfo(const PropertyBagGroup& group)
{
    return Query<AITuningInfo>(group);
}
inline const DirectFireBag* RequireDirectFireBag(const PropertyBagGroup& group)
{
    return Require<DirectFireBag>(group);
}
inline const ActionInstanceBag* RequireActionInstanceBag(const PropertyBagGroup& group)
{
    return Require<ActionInstanceBag>(group);
}

// The tuning blueprint: the group of type 7 with id 0, else the one at the empty-group id;
// null when neither exists. Each getter is the Require form on that group.
const PropertyBagGroup* GetTuningGroup();
// None of these getters takes an argument, so a caller cannot aim them at another group; the
// Require functions above do that. The results are const, which keeps the shared tuning values
// read-only for ordinary callers.
const ModTuning::AchievementsData* GetAchievementsTuningBag();
const ModTuning::AttentionInfo* GetAttentionTuningBag();
const ModTuning::BastionData* GetBastionTuningBag();
// Keeps Info in its name, unlike its neighbours. It returns the class that RequireBuildingInfo
// reads.
const ModTuning::BuildingInfo* GetBuildingInfoTuningBag();
const ModTuning::CampaignData* GetCampaignTuningBag();
const ModTuning::CoverInfo* GetCoverTuningBag();
const ModTuning::FogOfWarInfo* GetFogOfWarTuningBag();
const ModTuning::HoldInfo* GetHoldTuningBag();
const ModTuning::LevelingData* GetLevelingTuningBag();
const ModTuning::MoraleInfo* GetMoraleTuningBag();
const ModTuning::MultiplayerInfo* GetMultiplayerTuningBag();
const ModTuning::OutOfControlTuningInfo* GetOutOfControlTuningBag();
const ModTuning::PlayerInfo* GetPlayerTuningBag();
// The name says animator where the class says animation; the bag is the same
// ModTuning::SimAnimationInfo that RequireSimAnimationInfo returns.
const ModTuning::SimAnimationInfo* GetSimAnimatorInfoTuningBag();
const ModTuning::SoundInfo* GetSoundTuningBag();
const ModTuning::UIInfo* GetUITuningBag();
const ModTuning::VictoryPoint* GetVictoryPointTuningBag();
const ModTuning::WargearInfo* GetWargearTuningBag();
const ModTuning::WorldInfo* GetWorldTuningInfo();
// Reads the tuning blueprint like the getters above, though the word tuning is absent from the
// name. Do not use it as a shortcut for a group of your own; that is what GetCombatInfoFromGroup
// is for.
const ModTuning::CombatInfo* GetCombatInfo();
const ModTuning::PathfindingInfo* GetPathfindingTuning();

// Null-safe wrappers
// The bag of a group of the bag's own group type; null for a null group or a group of another
// type (which the plain query refuses as fatal).
template <class Bag>
const Bag* QueryOfGroupType(const PropertyBagGroup* group)
{
    // The order of the tests matters. The null test must precede GetType, and the type test must
    // precede Query. For a bag whose kGroupType is 7, a group of type 7 reaches Query, while a
    // group of type 5 gives null without Query being called.
    return group != nullptr && group->GetType() == Bag::kGroupType ? Query<Bag>(*group) : nullptr;
}
// Has the Query prefix although the reference version of this lookup is
// RequireSquadLoadoutExtInfo. The prefix reflects that a null group is accepted, not a different
// bag.
const SquadLoadoutExtInfo* QuerySquadLoadoutExt(const PropertyBagGroup* group);
// Entity-side UIExtInfo and squad-side SquadUIExtInfo have separate wrappers with almost the same
// name. Since both take the same pointer type, only the return type tells them apart.
const UIExtInfo* GetUIExtInfoOrNull(const PropertyBagGroup* group);
// Returns Wargear, not WargearExtInfo or WargearInfo, despite the added Bag in the name.
const Wargear* QueryWargearBag(const PropertyBagGroup* group);
const SquadUIExtInfo* GetSquadUIExtInfoOrNull(const PropertyBagGroup* group);
const WeaponBag* GetWeaponBagOrNull(const PropertyBagGroup* group);
const SquadPrerequisiteExtInfo* GetSquadRequirementExtInfoOrNull(const PropertyBagGroup* group);
const SpawnerExtInfo* GetSpawnerExtInfoOrNull(const PropertyBagGroup* group);
const LeaderExtInfo* GetLeaderExtInfoOrNull(const PropertyBagGroup* group);
const TypeExtInfo* GetTypeExtInfoOrNull(const PropertyBagGroup* group);
const AbilityExtInfo* GetAbilityExtInfoOrNull(const PropertyBagGroup* group);
inline const UpgradeBag* GetUpgradeBagOrNull(const PropertyBagGroup* group)
{
    // Only the null case is filtered. A group that exists goes straight to RequireUpgradeBag with
    // no test of its type, so this is narrower than QueryOfGroupType and the caller must still
    // pass a group of the right type.
    return group != nullptr ? RequireUpgradeBag(*group) : nullptr;
}

// Wrappers that start from an entity: null for a null entity or one without blueprint.
const StrategicPointExtInfo* GetStrategicPointExtInfo(const Entity* entity);
// A null result covers more than one case, a null entity as well as an entity without a blueprint.
// A caller that must tell these apart has to test the entity itself first.
const ObjCoverExtInfo* GetEntityObjCoverExtInfo(const Entity* entity);

// Wrappers that fetch a runtime extension from a controller by its fixed id: null for a null
// object, one without controller, or one without that extension (squad 3 ability, 4 upgrade,
// 16 energy; entity 3 moving, 12 upgrade). They answer the core's extension until the
// extension classes exist.
Extension* QuerySquadExt3(const Squad* squad);
// Ids belong to the kind of object: upgrade is 4 on a squad but 12 on an entity, and 3 means
// ability on a squad but moving on an entity. Never carry an id over from one side to the other.
Extension* QuerySquadExt4(const Squad* squad);
// The object comes in as const but the extension goes out as a plain pointer, so callers can
// change the extension's state through it. The const on the parameter protects the squad object
// only.
Extension* QuerySquadExt16(const Squad* squad);
Extension* QueryEntityExt3(const Entity* entity);
// The result is the base Extension type, so no upgrade-specific members are reachable without a
// cast. Check for null before use, as an entity need not have this extension.
Extension* QueryEntityExt12(const Entity* entity);
