/*
 * Decides which extensions an object gets, by pairing each extension id with a test on the
 * object's blueprint and a factory. Most tests ask BlueprintAccess for one named bag; others
 * combine bags, read a value as well, or accept any blueprint that is not null. The rows sit in
 * two constant arrays, which the accessors hand out as spans, so nothing is copied and the address
 * of a row can serve as its identity, as the registry uses it.
 */
#include "game/gamemod/simulation/extensions/extensiontable.h"

#include <array>
#include <string_view>

#include "game/gamemod/simulation/cover/coverext.h"
#include "game/gamemod/simulation/cover/objcoverext.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/abilityext.h"
#include "game/gamemod/simulation/extensions/actionapplyext.h"
#include "game/gamemod/simulation/extensions/attentionext.h"
#include "game/gamemod/simulation/extensions/attentiongenext.h"
#include "game/gamemod/simulation/extensions/attributionext.h"
#include "game/gamemod/simulation/extensions/camouflageext.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/extensions/costext.h"
#include "game/gamemod/simulation/extensions/crushext.h"
#include "game/gamemod/simulation/extensions/directfireext.h"
#include "game/gamemod/simulation/extensions/elementext.h"
#include "game/gamemod/simulation/extensions/flightext.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/hitobjectext.h"
#include "game/gamemod/simulation/extensions/holdableext.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/extensions/knockbackext.h"
#include "game/gamemod/simulation/extensions/levelingext.h"
#include "game/gamemod/simulation/extensions/meleeext.h"
#include "game/gamemod/simulation/extensions/mineext.h"
#include "game/gamemod/simulation/extensions/modifierapplyext.h"
#include "game/gamemod/simulation/extensions/modifierext.h"
#include "game/gamemod/simulation/extensions/movetypeext.h"
#include "game/gamemod/simulation/extensions/movingext.h"
#include "game/gamemod/simulation/extensions/ooctargetext.h"
#include "game/gamemod/simulation/extensions/postureext.h"
#include "game/gamemod/simulation/extensions/productionqueueext.h"
#include "game/gamemod/simulation/extensions/projectileext.h"
#include "game/gamemod/simulation/extensions/repairengineerext.h"
#include "game/gamemod/simulation/extensions/repairstationext.h"
#include "game/gamemod/simulation/extensions/resourceext.h"
#include "game/gamemod/simulation/extensions/sightext.h"
#include "game/gamemod/simulation/extensions/squadabilityext.h"
#include "game/gamemod/simulation/extensions/squadactionapplyext.h"
#include "game/gamemod/simulation/extensions/squadattentionext.h"
#include "game/gamemod/simulation/extensions/squadcaptureext.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/extensions/squadcombatstanceext.h"
#include "game/gamemod/simulation/extensions/squadenergyext.h"
#include "game/gamemod/simulation/extensions/squadformationext.h"
#include "game/gamemod/simulation/extensions/squadholdableext.h"
#include "game/gamemod/simulation/extensions/squaditemslotext.h"
#include "game/gamemod/simulation/extensions/squadjumpext.h"
#include "game/gamemod/simulation/extensions/squadlevelingext.h"
#include "game/gamemod/simulation/extensions/squadloadoutext.h"
#include "game/gamemod/simulation/extensions/squadmodifierext.h"
#include "game/gamemod/simulation/extensions/squadmovetypeext.h"
#include "game/gamemod/simulation/extensions/squadproductionqueueext.h"
#include "game/gamemod/simulation/extensions/squaduiext.h"
#include "game/gamemod/simulation/extensions/squadupgradeext.h"
#include "game/gamemod/simulation/extensions/squadwargearext.h"
#include "game/gamemod/simulation/extensions/strategicpointext.h"
#include "game/gamemod/simulation/extensions/syncdeathext.h"
#include "game/gamemod/simulation/extensions/typeext.h"
#include "game/gamemod/simulation/extensions/upgradeext.h"
#include "game/gamemod/simulation/extensions/walkablesurfaceext.h"
#include "game/gamemod/simulation/extensions/wargeardropext.h"
#include "game/gamemod/simulation/extensions/wargearext.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"

namespace
{
// The bag lookup behind the key tests below and behind FindMissingRequiredSquadBag, so a change in
// how a bag is found is made in one place.
bool Has(const PropertyBagGroup* blueprint, std::string_view key)
{
    return BlueprintAccess::Instance().HasBag(blueprint, key);
}

// A row stores its test as a plain function pointer, which has no room for a key. The key is
// therefore a template argument, and each key gives a function of its own. This works only with
// named arrays of static storage such as the constants below; a string literal cannot be passed
// here.
template <const char* Key>
bool HasKey(const PropertyBagGroup* blueprint)
{
    return Has(blueprint, Key);
}

// For squad kinds that need no bag of their own: ability, combat stance, move type, attention and
// wargear. A null blueprint is still refused, so even these are not made for a squad without one.
bool Always(const PropertyBagGroup* blueprint)
{
    return blueprint != nullptr;
}

// Entity bag keys
constexpr char kHealth[] = "health_ext";
constexpr char kConstruction[] = "construction_ext";
constexpr char kModifier[] = "modifier_ext";
// Gates two rows, MovingExt and ElementExt, and is also required by HasMoveType and
// HasPostureAndMoving, so a change to this key reaches posture, holdable and move type extensions
// as well.
constexpr char kMoving[] = "moving_ext";
constexpr char kSight[] = "sight_ext";
constexpr char kResource[] = "resource_ext";
// Gates CombatExt and AttributionExt, and HasMelee asks for it too: an entity without it gets none
// of the three.
constexpr char kCombat[] = "combat_ext";
constexpr char kProjectile[] = "projectile_ext";
constexpr char kModifierApply[] = "modifier_apply_ext";
constexpr char kAbility[] = "ability_ext";
constexpr char kStrategicPoint[] = "strategic_point_ext";
// Gives both UpgradeExt and, through HasProductionQueue, a production queue.
constexpr char kUpgrade[] = "upgrade_ext";
constexpr char kType[] = "type_ext";
constexpr char kCamouflage[] = "camouflage_ext";
constexpr char kHold[] = "hold_ext";
constexpr char kActionApply[] = "action_apply_ext";
constexpr char kCrush[] = "crush_ext";
constexpr char kCover[] = "cover_ext";
constexpr char kObjCover[] = "obj_cover_ext";
constexpr char kMine[] = "mine_ext";
constexpr char kRepairEngineer[] = "repair_engineer_ext";
constexpr char kRepairStation[] = "repair_station_ext";
constexpr char kOOCTarget[] = "ooc_target_ext";
constexpr char kCost[] = "cost_ext";
constexpr char kFlight[] = "flight_ext";
constexpr char kWargear[] = "wargear_ext";
constexpr char kWargearDrop[] = "wargear_drop_ext";
constexpr char kSyncDeath[] = "syncdeath_ext";
constexpr char kKnockback[] = "knockback_ext";
constexpr char kAttentionGen[] = "attention_gen_ext";
constexpr char kHitObject[] = "hit_object_ext";
constexpr char kLeveling[] = "leveling_ext";
constexpr char kDirectFire[] = "directfire_ext";

// Either bag is enough: an entity that only researches upgrades gets a queue just as one that
// spawns units does, and one with both bags still gets a single queue, because this is one row.
bool HasProductionQueue(const PropertyBagGroup* blueprint)
{
    return Has(blueprint, "spawner_ext") || Has(blueprint, kUpgrade);
}

// Four conditions must hold together: the cover and moving bags, a non-zero "has_speed_modifiers"
// in the cover bag, and the global pathfinding switch. Both values default to 0, so a missing
// entry counts as off. The last condition is tuning and not blueprint data, so turning it off
// removes the extension from all entities created afterwards.
bool HasMoveType(const PropertyBagGroup* blueprint)
{
    const BlueprintAccess& access = BlueprintAccess::Instance();
    return Has(blueprint, kCover) && Has(blueprint, kMoving) &&
           access.GetValue(blueprint, kCover, "has_speed_modifiers", 0.0f) != 0.0f &&
           access.GetTuningValue("pathfinding", "enable_speed_and_safety_cost_function", 0.0f) !=
               0.0f;
}

// Serves PostureExt directly and is the first half of HasHoldable, so loosening it changes both
// kinds.
bool HasPostureAndMoving(const PropertyBagGroup* blueprint)
{
    return Has(blueprint, "posture_ext") && Has(blueprint, kMoving);
}

// The bag alone is not enough: "model_resource_valid" must also be non-zero, and a missing value
// reads as 0. An entity with the bag but without that value gets no surface extension.
bool HasWalkableSurface(const PropertyBagGroup* blueprint)
{
    return Has(blueprint, "walkable_surface_ext") &&
           BlueprintAccess::Instance().GetValue(blueprint, "walkable_surface_ext",
                                                "model_resource_valid", 0.0f) != 0.0f;
}

// Narrows the posture test by excluding structures. An entity with posture, moving and structure
// bags gets PostureExt but no HoldableExt.
bool HasHoldable(const PropertyBagGroup* blueprint)
{
    return HasPostureAndMoving(blueprint) && !Has(blueprint, "structure_ext");
}

// Melee needs the combat bag as well, so an entity that gets MeleeExt also passes the test of the
// CombatExt row.
bool HasMelee(const PropertyBagGroup* blueprint)
{
    return Has(blueprint, "melee_ext") && Has(blueprint, kCombat);
}

// The row order must stay the id order, because the registry appends the rows as they stand and
// the controllers walk them that way. The array is sized by EXTID_EntityCount: one row too many
// does not compile, while a missing row would leave a zeroed entry at the end whose test and make
// pointers are null, and Create calls them without checking. A new kind thus needs its id, its
// place in the order and its row added together.
const std::array<EntityExtensionEntry, EXTID_EntityCount> s_entityTable = {{
    {EXTID_Health, "HealthExt", 3, &HasKey<kHealth>, &HealthExt::Make},
    {EXTID_Construction, "ConstructionExt", 5, &HasKey<kConstruction>, &ConstructionExt::Make},
    {EXTID_Modifier, "ModifierExt", 0, &HasKey<kModifier>, &ModifierExt::Make},
    {EXTID_Moving, "MovingExt", 2, &HasKey<kMoving>, &MovingExt::Make},
    {EXTID_Sight, "SightExt", 1, &HasKey<kSight>, &SightExt::Make},
    {EXTID_Resource, "ResourceExt", 4, &HasKey<kResource>, &ResourceExt::Make},
    {EXTID_Combat, "CombatExt", 6, &HasKey<kCombat>, &CombatExt::Make},
    {EXTID_ProductionQueue, "ProductionQueueExt", 4, &HasProductionQueue,
     &ProductionQueueExt::Make},
    {EXTID_Projectile, "ProjectileExt", 0, &HasKey<kProjectile>, &ProjectileExt::Make},
    {EXTID_ModifierApply, "ModifierApplyExt", 2, &HasKey<kModifierApply>, &ModifierApplyExt::Make},
    {EXTID_Ability, "AbilityExt", 7, &HasKey<kAbility>, &AbilityExt::Make},
    {EXTID_StrategicPoint, "StrategicPointExt", 2, &HasKey<kStrategicPoint>,
     &StrategicPointExt::Make},
    {EXTID_Upgrade, "UpgradeExt", 0, &HasKey<kUpgrade>, &UpgradeExt::Make},
    {EXTID_Type, "TypeExt", 1, &HasKey<kType>, &TypeExt::Make},
    {EXTID_Camouflage, "CamouflageExt", 2, &HasKey<kCamouflage>, &CamouflageExt::Make},
    {EXTID_Hold, "HoldExt", 4, &HasKey<kHold>, &HoldExt::Make},
    {EXTID_MoveType, "MoveTypeExt", 0, &HasMoveType, &MoveTypeExt::Make},
    {EXTID_Posture, "PostureExt", 0, &HasPostureAndMoving, &PostureExt::Make},
    {EXTID_ActionApply, "ActionApplyExt", 0, &HasKey<kActionApply>, &ActionApplyExt::Make},
    {EXTID_Crush, "CrushExt", 2, &HasKey<kCrush>, &CrushExt::Make},
    {EXTID_Cover, "CoverExt", 2, &HasKey<kCover>, &CoverExt::Make},
    {EXTID_ObjCover, "ObjCoverExt", 0, &HasKey<kObjCover>, &ObjCoverExt::Make},
    {EXTID_Element, "ElementExt", 3, &HasKey<kMoving>, &ElementExt::Make},
    {EXTID_Attention, "AttentionExt", 2, &AttentionExt::IsWanted, &AttentionExt::Make},
    {EXTID_Mine, "MineExt", 2, &HasKey<kMine>, &MineExt::Make},
    {EXTID_RepairEngineer, "RepairEngineerExt", 0, &HasKey<kRepairEngineer>,
     &RepairEngineerExt::Make},
    {EXTID_RepairStation, "RepairStationExt", 2, &HasKey<kRepairStation>, &RepairStationExt::Make},
    {EXTID_WalkableSurface, "WalkableSurfaceExt", 1, &HasWalkableSurface,
     &WalkableSurfaceExt::Make},
    {EXTID_OOCTarget, "OOCTargetExt", 0, &HasKey<kOOCTarget>, &OOCTargetExt::Make},
    {EXTID_Cost, "CostExt", 0, &HasKey<kCost>, &CostExt::Make},
    {EXTID_Holdable, "HoldableExt", 0, &HasHoldable, &HoldableExt::Make},
    {EXTID_Flight, "FlightExt", 0, &HasKey<kFlight>, &FlightExt::Make},
    {EXTID_Melee, "MeleeExt", 2, &HasMelee, &MeleeExt::Make},
    {EXTID_Wargear, "WargearExt", 0, &HasKey<kWargear>, &WargearExt::Make},
    {EXTID_WargearDrop, "WargearDropExt", 6, &HasKey<kWargearDrop>, &WargearDropExt::Make},
    {EXTID_SyncDeath, "SyncDeathExt", 1, &HasKey<kSyncDeath>, &SyncDeathExt::Make},
    {EXTID_Knockback, "KnockbackExt", 0, &HasKey<kKnockback>, &KnockbackExt::Make},
    {EXTID_AttentionGen, "AttentionGenExt", 2, &HasKey<kAttentionGen>, &AttentionGenExt::Make},
    {EXTID_HitObject, "HitObjectExt", 1, &HasKey<kHitObject>, &HitObjectExt::Make},
    {EXTID_Leveling, "LevelingExt", 0, &HasKey<kLeveling>, &LevelingExt::Make},
    {EXTID_DirectFire, "DirectFireExt", 6, &HasKey<kDirectFire>, &DirectFireExt::Make},
    {EXTID_Attribution, "AttributionExt", 0, &HasKey<kCombat>, &AttributionExt::Make},
}};

// Squad bag keys
constexpr char kSquadLoadout[] = "squad_loadout_ext";
// One of the three bags FindMissingRequiredSquadBag asks for, besides gating its own row.
constexpr char kSquadUI[] = "squad_ui_ext";
constexpr char kSquadFormation[] = "squad_formation_ext";
// Gives SquadUpgradeExt and, together with the loadout bag, a squad production queue.
constexpr char kSquadUpgrade[] = "squad_upgrade_ext";
constexpr char kSquadModifier[] = "squad_modifier_ext";
constexpr char kSquadCapture[] = "squad_capture_strategic_point_ext";
constexpr char kSquadItemSlot[] = "squad_item_slot_ext";
constexpr char kSquadCombatBehaviour[] = "squad_combat_behaviour_ext";
constexpr char kSquadActionApply[] = "squad_action_apply_ext";
constexpr char kSquadHoldable[] = "squad_holdable_ext";
constexpr char kSquadJump[] = "squad_jump_ext";
constexpr char kSquadLeveling[] = "squad_leveling_ext";
constexpr char kSquadEnergy[] = "squad_energy_ext";

// The loadout bag is mandatory and one of the two others must join it. A squad with loadout and
// upgrades gets a queue, one with loadout alone does not, and neither does one with reinforcement
// but no loadout.
bool HasSquadProductionQueue(const PropertyBagGroup* blueprint)
{
    return Has(blueprint, kSquadLoadout) &&
           (Has(blueprint, "squad_reinforce_ext") || Has(blueprint, kSquadUpgrade));
}

// The same rules as for the entity table apply, with SEXTID_SquadCount as the size: id order, and
// exactly one row for each id. Ids of the two tables are separate number ranges, so an entity id
// must not be used to look up a squad extension.
const std::array<SquadExtensionEntry, SEXTID_SquadCount> s_squadTable = {{
    {SEXTID_ProductionQueue, "SquadProductionQueueExt", 6, &HasSquadProductionQueue,
     &SquadProductionQueueExt::Make},
    {SEXTID_Modifier, "SquadModifierExt", 0, &HasKey<kSquadModifier>, &SquadModifierExt::Make},
    {SEXTID_Capture, "SquadCaptureExt", 0, &HasKey<kSquadCapture>, &SquadCaptureExt::Make},
    {SEXTID_Ability, "SquadAbilityExt", 6, &Always, &SquadAbilityExt::Make},
    {SEXTID_Upgrade, "SquadUpgradeExt", 0, &HasKey<kSquadUpgrade>, &SquadUpgradeExt::Make},
    {SEXTID_ItemSlot, "SquadItemSlotExt", 6, &HasKey<kSquadItemSlot>, &SquadItemSlotExt::Make},
    {SEXTID_CombatBehaviour, "SquadCombatBehaviourExt", 6, &HasKey<kSquadCombatBehaviour>,
     &SquadCombatBehaviourExt::Make},
    {SEXTID_Formation, "SquadFormationExt", 2, &HasKey<kSquadFormation>, &SquadFormationExt::Make},
    {SEXTID_CombatStance, "SquadCombatStanceExt", 4, &Always, &SquadCombatStanceExt::Make},
    {SEXTID_ActionApply, "SquadActionApplyExt", 2, &HasKey<kSquadActionApply>,
     &SquadActionApplyExt::Make},
    {SEXTID_MoveType, "SquadMoveTypeExt", 6, &Always, &SquadMoveTypeExt::Make},
    {SEXTID_Holdable, "SquadHoldableExt", 4, &HasKey<kSquadHoldable>, &SquadHoldableExt::Make},
    {SEXTID_UI, "SquadUIExt", 0, &HasKey<kSquadUI>, &SquadUIExt::Make},
    {SEXTID_Attention, "SquadAttentionExt", 2, &Always, &SquadAttentionExt::Make},
    {SEXTID_Jump, "SquadJumpExt", 2, &HasKey<kSquadJump>, &SquadJumpExt::Make},
    {SEXTID_Leveling, "SquadLevelingExt", 0, &HasKey<kSquadLeveling>, &SquadLevelingExt::Make},
    {SEXTID_Energy, "SquadEnergyExt", 2, &HasKey<kSquadEnergy>, &SquadEnergyExt::Make},
    {SEXTID_Wargear, "SquadWargearExt", 2, &Always, &SquadWargearExt::Make},
    {SEXTID_Loadout, "SquadLoadoutExt", 0, &HasKey<kSquadLoadout>, &SquadLoadoutExt::Make},
}};
}  // namespace

// The span refers to the static array, so callers may keep pointers to its rows; the registry does
// so and later finds them again by address.
std::span<const EntityExtensionEntry> ExtensionTable::GetEntityTable()
{
    return s_entityTable;
}

std::span<const SquadExtensionEntry> ExtensionTable::GetSquadTable()
{
    return s_squadTable;
}

// Answers with the key itself, so that a caller can name the bag in a message. The pointer refers
// to a constant array and needs no freeing.
const char* ExtensionTable::FindMissingRequiredSquadBag(const PropertyBagGroup* blueprint)
{
    // The order decides which key is reported when several are missing: a blueprint with neither
    // the UI nor the formation bag gives "squad_ui_ext", and the formation bag is reported only
    // once the other is present.
    for (const char* key : {kSquadLoadout, kSquadUI, kSquadFormation})
    {
        if (!Has(blueprint, key))
        {
            return key;
        }
    }
    return nullptr;
}
