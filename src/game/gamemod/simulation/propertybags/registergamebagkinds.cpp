/*
 * Connects the game's property bag kinds and blueprint folders to the engine's property system.
 * Registration runs once behind a shared flag: it prepares keys, speech constants and action
 * creators, then walks one long list of kinds, and unregistering walks the same list with the
 * opposite switch. Setting up a database is a separate step that gives a manager its base path and
 * its folder-to-type mappings. Both the teardown and the database set-up reset the faction race
 * ids, which loading race blueprints fills in.
 */
#include "game/gamemod/simulation/propertybags/registergamebagkinds.h"

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/pbfrinternal.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/debug/fatal.h"
#include "game/gamemod/simulation/actions/core/registergameactions.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"
#include "game/gamemod/simulation/propertybags/achievementsdata.h"
#include "game/gamemod/simulation/propertybags/actionapplyextinfo.h"
#include "game/gamemod/simulation/propertybags/actioninstancebag.h"
#include "game/gamemod/simulation/propertybags/aituninginfo.h"
#include "game/gamemod/simulation/propertybags/areaoutlinearrowbag.h"
#include "game/gamemod/simulation/propertybags/areaoutlinecirclebag.h"
#include "game/gamemod/simulation/propertybags/bastiondata.h"
#include "game/gamemod/simulation/propertybags/blueprintkeys.h"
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
#include "game/gamemod/simulation/propertybags/factionraceids.h"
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
#include "game/gamemod/simulation/propertybags/speechcodeconstants.h"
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

namespace GameBlueprints
{
namespace
{
// Ties each blueprint folder to the group type of the blueprints in it, with each group type
// listed once. The closing backslash matters: with it "weapons\Weapon\" is not a prefix of
// "weapons\Weapon_Damage\", so the two folders stay distinct under a prefix comparison. A new
// group type that is loaded from files needs an entry here as well as a bag kind in RegisterAll.
constexpr TypeFolder kTypeFolders[] = {
    {"ui\\area_outlines\\shapes\\circle\\", BGT_AreaOutlineCircle},
    {"ui\\area_outlines\\shapes\\arrow\\", BGT_AreaOutlineArrow},
    {"formation\\", BGT_Formation},
    {"passability\\", BGT_Passability},
    {"move_type_bag\\", BGT_MoveType},
    {"Turn_Plan\\", BGT_TurnPlan},
    {"Hit_Material\\", BGT_HitMaterial},
    {"Material\\", BGT_Material},
    {"Tuning\\", BGT_Tuning},
    {"RaceBPs\\", BGT_Race},
    {"Upgrade\\", BGT_Upgrade},
    {"Damage\\", BGT_Damage},
    {"squad_name_sets\\", BGT_SquadNameSet},
    {"Posture\\", BGT_Posture},
    {"EBPs\\", BGT_Entity},
    {"SBPs\\", BGT_Squad},
    {"Ability\\", BGT_Ability},
    {"weapons\\Weapon\\", BGT_Weapon},
    {"weapons\\Weapon_Damage\\", BGT_WeaponDamage},
    {"weapons\\Weapon_Family\\", BGT_WeaponFamily},
    {"Slot_Item\\", BGT_SlotItem},
    {"Camouflage_stance_type\\", BGT_CamouflageStance},
    {"Camouflage_fx\\", BGT_CamouflageFx},
    {"ui\\selection_bag\\", BGT_UISelection},
    {"wargear\\wargear\\", BGT_Wargear},
    {"squad_distribution\\", BGT_SquadDistribution},
    {"squad_plan\\", BGT_SquadPlan},
    {"ai_tuning\\", BGT_AITuning},
    {"direct_fire\\", BGT_DirectFire},
    {"action_instance\\", BGT_ActionInstance},
};

// True from the start of registration until the kinds are unregistered. It is read and written
// without a lock, so registering and unregistering must not overlap on different threads.
bool g_registered = false;

// Registers or unregisters one kind. A kind is registered exactly once: a second registration
// (the same key and group type already there) is a fatal stop.
template <class Bag>
bool Register(bool register_)
{
    // The switch is a runtime argument, so both branches are instantiated for each Bag, and each
    // type passed here must suit RegisterBag as well as UnregisterBag.
    if (!register_)
    {
        // A kind that cannot be removed is reported to the caller by the result; unlike a double
        // registration it is not fatal here.
        return PBFRInternal::UnregisterBag<Bag>();
    }
    // The registration itself happens inside this condition; only a refusal enters the block.
    if (!PBFRInternal::RegisterBag<Bag>())
    {
        // Both parts of the identity are printed because a key is unique only together with its
        // group type. For RaceBag, whose key is "race_bag" and group type 4, the text reads "Bag
        // kind 'race_bag' of group type 4 is registered twice". The cast gives the variadic call
        // the integer that %d expects.
        dbFatalf("SIM -- Bag kind '%s' of group type %d is registered twice", Bag::kKey.text,
                 static_cast<int32_t>(Bag::kGroupType));
    }
    // When registering, true is the only value this function returns, so a false from RegisterAll
    // can come only from unregistering.
    return true;
}

// Applies one switch to the whole list, so a kind added here is both registered and unregistered
// without a second list to keep in step. Unregistering goes through the kinds in the same order as
// registering, not in reverse. To add a kind, include its header and add one line; listing the
// same kind twice stops the program at the first registration.
bool RegisterAll(bool register_)
{
    // The &= operator always evaluates its right side, unlike &&, so one failure does not skip the
    // kinds after it. If the third of the calls returns false, ok becomes false there and stays
    // false, yet the remaining kinds are still processed.
    bool ok = true;
    ok &= Register<AbilityExtInfo>(register_);
    ok &= Register<ActionApplyExtInfo>(register_);
    // This kind has no included header of its own name, and neither have some others such as
    // HazardExtInfo and SquadItemSlotExtInfo. Their declarations come in through a header named
    // differently, so search for the type and not for a file name.
    ok &= Register<AttentionGenExtInfo>(register_);
    ok &= Register<CamouflageExtInfo>(register_);
    ok &= Register<CombatExtInfo>(register_);
    ok &= Register<ConstructionExtInfo>(register_);
    ok &= Register<ControlOverrideExtInfo>(register_);
    ok &= Register<CostExtInfo>(register_);
    ok &= Register<CoverExtInfo>(register_);
    ok &= Register<CrushExtInfo>(register_);
    ok &= Register<CrusheeExtInfo>(register_);
    ok &= Register<DirectFireExtInfo>(register_);
    ok &= Register<EngineerExtInfo>(register_);
    ok &= Register<ExtremeDeathExtInfo>(register_);
    ok &= Register<FlightExtInfo>(register_);
    ok &= Register<HazardExtInfo>(register_);
    ok &= Register<HealthExtInfo>(register_);
    ok &= Register<HitObjectExtInfo>(register_);
    ok &= Register<HoldExtInfo>(register_);
    ok &= Register<HoldableExtInfo>(register_);
    ok &= Register<ImpassExtInfo>(register_);
    ok &= Register<JumpExtInfo>(register_);
    ok &= Register<KnockbackExtInfo>(register_);
    ok &= Register<LeaderExtInfo>(register_);
    ok &= Register<LevelingExtInfo>(register_);
    ok &= Register<LineOfSightExtInfo>(register_);
    ok &= Register<MarkerExtInfo>(register_);
    ok &= Register<MeleeExtInfo>(register_);
    ok &= Register<MineExtInfo>(register_);
    ok &= Register<ModifierApplyExtInfo>(register_);
    ok &= Register<ModifierExtInfo>(register_);
    ok &= Register<MovingExtInfo>(register_);
    ok &= Register<ObjCoverExtInfo>(register_);
    ok &= Register<OOCTargetExtInfo>(register_);
    ok &= Register<PopulationExtInfo>(register_);
    ok &= Register<PostureExtInfo>(register_);
    ok &= Register<ProjectileExtInfo>(register_);
    ok &= Register<RepairEngineerExtInfo>(register_);
    ok &= Register<RepairStationExtInfo>(register_);
    ok &= Register<PrerequisiteExtInfo>(register_);
    ok &= Register<ResourceExtInfo>(register_);
    ok &= Register<SightExtInfo>(register_);
    ok &= Register<SpawnerExtInfo>(register_);
    ok &= Register<StartingMarkerExtInfo>(register_);
    ok &= Register<StrategicPointExtInfo>(register_);
    ok &= Register<StructureExtInfo>(register_);
    ok &= Register<SyncDeathExtInfo>(register_);
    ok &= Register<SyncKillExtInfo>(register_);
    ok &= Register<TypeExtInfo>(register_);
    ok &= Register<UIExtInfo>(register_);
    ok &= Register<UndulateExtInfo>(register_);
    ok &= Register<UpgradeExtInfo>(register_);
    ok &= Register<WalkableSurfaceExtInfo>(register_);
    ok &= Register<WargearDropExtInfo>(register_);
    ok &= Register<WargearExtInfo>(register_);
    ok &= Register<SquadUIExtInfo>(register_);
    ok &= Register<SquadLoadoutExtInfo>(register_);
    ok &= Register<SquadFormationExtInfo>(register_);
    ok &= Register<SquadAbilityExtInfo>(register_);
    ok &= Register<SquadActionApplyExtInfo>(register_);
    ok &= Register<SquadAvailabilityExtInfo>(register_);
    ok &= Register<SquadCaptureExtInfo>(register_);
    ok &= Register<SquadCombatBehaviourExtInfo>(register_);
    ok &= Register<SquadEnergyExtInfo>(register_);
    ok &= Register<SquadHoldableExtInfo>(register_);
    ok &= Register<SquadItemSlotExtInfo>(register_);
    ok &= Register<SquadJumpExtInfo>(register_);
    ok &= Register<SquadLevelingExtInfo>(register_);
    ok &= Register<SquadModifierExtInfo>(register_);
    ok &= Register<SquadReinforceExtInfo>(register_);
    ok &= Register<SquadPrerequisiteExtInfo>(register_);
    ok &= Register<SquadUpgradeExtInfo>(register_);
    ok &= Register<SquadWargearExtInfo>(register_);
    ok &= Register<SquadWorshipExtInfo>(register_);
    // From here to WorldInfo the kinds live in the ModTuning namespace and need the qualifier, as
    // this function stands outside it.
    ok &= Register<ModTuning::AchievementsData>(register_);
    ok &= Register<ModTuning::AttentionInfo>(register_);
    ok &= Register<ModTuning::BastionData>(register_);
    ok &= Register<ModTuning::BuildingInfo>(register_);
    ok &= Register<ModTuning::CampaignData>(register_);
    ok &= Register<ModTuning::CombatInfo>(register_);
    ok &= Register<ModTuning::CoverInfo>(register_);
    ok &= Register<ModTuning::FogOfWarInfo>(register_);
    ok &= Register<ModTuning::HoldInfo>(register_);
    ok &= Register<ModTuning::LevelingData>(register_);
    ok &= Register<ModTuning::MoraleInfo>(register_);
    ok &= Register<ModTuning::MultiplayerInfo>(register_);
    ok &= Register<ModTuning::OutOfControlTuningInfo>(register_);
    ok &= Register<ModTuning::PathfindingInfo>(register_);
    ok &= Register<ModTuning::PlayerInfo>(register_);
    ok &= Register<ModTuning::SimAnimationInfo>(register_);
    ok &= Register<ModTuning::SoundInfo>(register_);
    ok &= Register<ModTuning::SquadInfo>(register_);
    ok &= Register<ModTuning::UIInfo>(register_);
    ok &= Register<ModTuning::VictoryPoint>(register_);
    ok &= Register<ModTuning::WargearInfo>(register_);
    ok &= Register<ModTuning::WorldInfo>(register_);
    ok &= Register<FormationBag>(register_);
    ok &= Register<TurningBehaviorBag>(register_);
    // RaceBag shows how the two lists in this file meet: its class names BGT_Race as its group
    // type, and the folder table maps "RaceBPs\" to the same type. The type is the only link
    // between the folder and the bag.
    ok &= Register<RaceBag>(register_);
    ok &= Register<UpgradeBag>(register_);
    ok &= Register<AbilityBag>(register_);
    ok &= Register<MaterialBag>(register_);
    ok &= Register<WeaponBag>(register_);
    ok &= Register<WeaponFamilyBag>(register_);
    ok &= Register<WeaponDamageBag>(register_);
    ok &= Register<SlotItemBag>(register_);
    ok &= Register<PassTypeBag>(register_);
    ok &= Register<MoveTypeBag>(register_);
    ok &= Register<HitMaterialBag>(register_);
    ok &= Register<CamouflageStanceBag>(register_);
    ok &= Register<SquadNameBag>(register_);
    ok &= Register<PostureBag>(register_);
    ok &= Register<UISelectionBag>(register_);
    ok &= Register<Wargear>(register_);
    ok &= Register<AreaOutlineCircleBag>(register_);
    ok &= Register<AreaOutlineArrowBag>(register_);
    ok &= Register<SquadDistributionBag>(register_);
    ok &= Register<CamouflageFxBag>(register_);
    ok &= Register<SquadPlanBag>(register_);
    // Unlike the tuning kinds above, this one is not a member of ModTuning, and its folder entry
    // has a group type of its own, BGT_AITuning.
    ok &= Register<AITuningInfo>(register_);
    ok &= Register<DirectFireBag>(register_);
    ok &= Register<ActionInstanceBag>(register_);
    // True only if every call above returned true; the result does not tell which kind failed.
    return ok;
}
}  // namespace

// The span points at the static table without copying it, so it stays valid for the whole run and
// callers can neither change nor need to free it.
std::span<const TypeFolder> GetTypeFolders()
{
    return kTypeFolders;
}

// Can be called repeatedly: only the first call, or the first after UnregisterGameBagKinds, does
// the work.
bool RegisterGameBagKinds()
{
    // Without this early return a second call would register every kind again and end in the fatal
    // stop in Register.
    if (g_registered)
    {
        return true;
    }
    // The results of these two getters are dropped, so they are called here only for the work they
    // do inside. That work and the action creators come before the first kind is registered.
    GetBlueprintKeys();
    GetSpeechCodeConstants();
    GameActions::RegisterActionCreators();
    // Set before the list runs, so a nested call made during registration returns at once and does
    // not register kinds twice.
    g_registered = true;
    return RegisterAll(true);
}

// Undoes the registration of the kinds and may be called when nothing is registered. The keys,
// speech constants and action creators are not undone here; a later RegisterGameBagKinds makes
// those calls again.
void UnregisterGameBagKinds()
{
    if (g_registered)
    {
        // The result is ignored: a kind that fails to unregister neither stops the others nor
        // keeps the flag set.
        RegisterAll(false);
        // Cleared so that the next RegisterGameBagKinds does its full work again.
        g_registered = false;
    }
    // Stands outside the condition, so the race ids are reset even if the kinds were never
    // registered, for instance when only SetUpDatabase has run.
    FactionRaceIds::Reset();
}

// Prepares a manager for loading but loads no blueprint itself. It does not check that the bag
// kinds are registered, so that order is up to the caller.
void SetUpDatabase(PropertyBagGroupManager& manager, const char* basePath)
{
    // A race sets only the entry of its own faction, so without the reset a faction that has no
    // race in the new database would keep the id from the previous one.
    FactionRaceIds::Reset();  // filled again as the race blueprints load
    manager.SetBasePath(basePath);
    // Mappings are handed over in table order, thirty in all. Nothing here removes the mappings of
    // an earlier call, so a second call with the same manager passes each of them again.
    for (const TypeFolder& folder : kTypeFolders)
    {
        manager.AddTypeMapping(folder.folder, folder.type);
    }
}
}  // namespace GameBlueprints
