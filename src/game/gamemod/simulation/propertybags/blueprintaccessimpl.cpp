/*
 * Answers the simulation's questions about a blueprint by finding one of its bags by key text and
 * reading a value from it. FindBag is the common entry, and a null or still loading blueprint ends
 * there as "no bag". A bag with a reader of its own is recognised by the address of its type key,
 * then cast and read through the NamedBagValues table or a dedicated method. Other values come
 * from the bag's BagValueTable, if it offers one, and the caller's fallback is the last resort. No
 * state is kept here beyond the constant table.
 */
#include "game/gamemod/simulation/propertybags/blueprintaccessimpl.h"

#include <vector>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/simconversions.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/bagvaluetable.h"
#include "game/gamemod/simulation/propertybags/buildinginfo.h"
#include "game/gamemod/simulation/propertybags/combatextinfo.h"
#include "game/gamemod/simulation/propertybags/combatinfo.h"
#include "game/gamemod/simulation/propertybags/constructionextinfo.h"
#include "game/gamemod/simulation/propertybags/costextinfo.h"
#include "game/gamemod/simulation/propertybags/coverextinfo.h"
#include "game/gamemod/simulation/propertybags/engineerextinfo.h"
#include "game/gamemod/simulation/propertybags/healthextinfo.h"
#include "game/gamemod/simulation/propertybags/hitobjectextinfo.h"
#include "game/gamemod/simulation/propertybags/holdextinfo.h"
#include "game/gamemod/simulation/propertybags/holdinfo.h"
#include "game/gamemod/simulation/propertybags/knockbackextinfo.h"
#include "game/gamemod/simulation/propertybags/lineofsightextinfo.h"
#include "game/gamemod/simulation/propertybags/meleeextinfo.h"
#include "game/gamemod/simulation/propertybags/movingextinfo.h"
#include "game/gamemod/simulation/propertybags/objcoverextinfo.h"
#include "game/gamemod/simulation/propertybags/postureextinfo.h"
#include "game/gamemod/simulation/propertybags/simanimationinfo.h"
#include "game/gamemod/simulation/propertybags/squadcaptureextinfo.h"
#include "game/gamemod/simulation/propertybags/squadcombatbehaviourextinfo.h"
#include "game/gamemod/simulation/propertybags/squadformationextinfo.h"
#include "game/gamemod/simulation/propertybags/squadloadoutextinfo.h"
#include "game/gamemod/simulation/propertybags/strategicpointextinfo.h"
#include "game/gamemod/simulation/propertybags/structureextinfo.h"
#include "game/gamemod/simulation/propertybags/typeextinfo.h"

namespace
{
// The entity's type bag when `bagKey` names it.
const TypeExtInfo* FindTypeExtInfo(const PropertyBagGroup* blueprint, std::string_view bagKey)
{
    // The null test has to come before GetType. The group type is checked as well as the key
    // because the static_cast verifies nothing itself: a bag of the same key on another type of
    // group need not be a TypeExtInfo.
    return bagKey == TypeExtInfo::kKey.text && blueprint != nullptr &&
                   blueprint->GetType() == TypeExtInfo::kGroupType
               ? static_cast<const TypeExtInfo*>(BlueprintAccessImpl::FindBag(blueprint, bagKey))
               : nullptr;
}

const BagValueTable* FindValueTable(const PropertyBagGroup* blueprint, std::string_view bagKey)
{
    // BagValues is a separate interface that a bag may implement beside PropertyBag, so only a
    // dynamic_cast can reach it. The result is null both when there is no bag and when the bag
    // offers no table.
    const auto* values =
        dynamic_cast<const BagValues*>(BlueprintAccessImpl::FindBag(blueprint, bagKey));
    return values != nullptr ? &values->GetValueTable() : nullptr;
}

// A value the simulation reads by name from a bag with a reader of its own.
struct NamedBagValue
{
    // Address of the bag class's static key, used as the identity of the type; FindBagValue
    // compares the pointers and not the text.
    const PropertyBagKey* bag;
    // Matched as a whole and by exact spelling. The slashes in names such as
    // "time_cost/cost/power" are plain characters, and no nested table is walked.
    const char* field;
    // Casts its argument without a check, so it may be called only with a bag whose type key is
    // the one in `bag`.
    float (*get)(const PropertyBag& bag);
};

// Bag is given by the caller and Get is deduced from the lambda, whose value is ignored: only its
// type matters. The wrapper creates a new Get when it is called, so a getter must capture nothing;
// one with captures can't be default-constructed and won't compile.
template <class Bag, class Get>
NamedBagValue Named(const char* field, Get)
{
    // This lambda captures nothing either, which lets it convert to the plain function pointer in
    // NamedBagValue. The cast to float turns booleans into 1 or 0, and integers beyond 16777216
    // may be rounded.
    return {&Bag::kKey, field, [](const PropertyBag& bag) {
                return static_cast<float>(Get{}(static_cast<const Bag&>(bag)));
            }};
}

// The fidget step of a posture; the default step before the bag has read its postures.
float FidgetDistance(const ModTuning::SimAnimationInfo& bag, size_t posture)
{
    // The size test matters because a bag can be asked before its fidgets are filled; indexing an
    // empty list would be undefined.
    return posture < bag.fidgets.size() ? bag.fidgets[posture].fidgetDistance
                                        : ModTuning::SimAnimationInfo::Fidget{}.fidgetDistance;
}

const std::vector<NamedBagValue>& NamedBagValues()
{
    // Built once, on the first call, and constant from then on. Each entry also fixes the unit the
    // caller gets, so changing how a bag stores a value means checking its getter here:
    // capture_time is passed on in ticks, while window_approach_speed_heavy_weapon is converted
    // back to seconds. A field name may occur under several bags, as orient_to_terrain does for
    // MovingExtInfo and StructureExtInfo, because the bag's type is matched too. A field without
    // an entry is still looked for in the bag's BagValueTable by FindValue.
    static const std::vector<NamedBagValue> kValues = {
        Named<CombatExtInfo>("max_range",
                             [](const CombatExtInfo& b) { return b.GetMaxWeaponRange(); }),
        Named<CoverExtInfo>("has_speed_modifiers",
                            [](const CoverExtInfo& b) { return b.hasSpeedModifiers; }),
        Named<HealthExtInfo>("hitpoints", [](const HealthExtInfo& b) { return b.hitpoints; }),
        Named<HitObjectExtInfo>("hit_percentage",
                                [](const HitObjectExtInfo& b) { return b.hitPercentage; }),
        Named<HitObjectExtInfo>("pass_through",
                                [](const HitObjectExtInfo& b) { return b.passThrough; }),
        Named<HoldExtInfo>("cover_type", [](const HoldExtInfo& b) { return b.coverType; }),
        Named<HoldExtInfo>("shared_hold", [](const HoldExtInfo& b) { return b.sharedHold; }),
        Named<WalkableSurfaceExtInfo>(
            "model_resource_valid", [](const WalkableSurfaceExtInfo& b) { return b.modelLoaded; }),
        Named<KnockbackExtInfo>("ability", [](const KnockbackExtInfo& b) { return b.chances[0]; }),
        Named<KnockbackExtInfo>("weapon", [](const KnockbackExtInfo& b) { return b.chances[1]; }),
        Named<KnockbackExtInfo>("domino", [](const KnockbackExtInfo& b) { return b.chances[2]; }),
        Named<KnockbackExtInfo>("light_weapon",
                                [](const KnockbackExtInfo& b) { return b.chances[3]; }),
        Named<KnockbackExtInfo>("medium_weapon",
                                [](const KnockbackExtInfo& b) { return b.chances[4]; }),
        Named<HealthExtInfo>("is_meleeable", [](const HealthExtInfo& b) { return b.meleeable; }),
        Named<HealthExtInfo>("delete_when_dead",
                             [](const HealthExtInfo& b) { return b.deleteWhenDead; }),
        Named<HealthExtInfo>("death_fade_time",
                             [](const HealthExtInfo& b) { return b.deathFadeTime; }),
        Named<HealthExtInfo>("keep_wreck_ownership",
                             [](const HealthExtInfo& b) { return b.keepWreckOwnership; }),
        Named<HealthExtInfo>("wreck_offset_x",
                             [](const HealthExtInfo& b) { return b.wreckOffset.x; }),
        Named<HealthExtInfo>("wreck_offset_z",
                             [](const HealthExtInfo& b) { return b.wreckOffset.y; }),
        Named<MovingExtInfo>("speed_max", [](const MovingExtInfo& b) { return b.speedMax; }),
        Named<MovingExtInfo>("rotation_rate",
                             [](const MovingExtInfo& b) { return b.rotationRate; }),
        Named<MovingExtInfo>("acceleration", [](const MovingExtInfo& b) { return b.acceleration; }),
        Named<MovingExtInfo>("deceleration", [](const MovingExtInfo& b) { return b.deceleration; }),
        Named<MovingExtInfo>("skid_look_ahead_time",
                             [](const MovingExtInfo& b) { return b.skidLookAheadTime; }),
        Named<MovingExtInfo>("disable_walker_sliding",
                             [](const MovingExtInfo& b) { return b.disableWalkerSliding; }),
        Named<MovingExtInfo>("orient_to_terrain",
                             [](const MovingExtInfo& b) { return b.orientToTerrain; }),
        Named<MovingExtInfo>("pass_type", [](const MovingExtInfo& b) { return b.passType; }),
        Named<MovingExtInfo>("jumping_enable",
                             [](const MovingExtInfo& b) { return b.jumpingEnabled; }),
        Named<MovingExtInfo>("jump_pass_type",
                             [](const MovingExtInfo& b) { return b.jumpPassType; }),
        Named<SquadCombatBehaviourExtInfo>("melee_leash_distance",
                                           [](const SquadCombatBehaviourExtInfo& b)
                                           { return b.meleeLeashDistance; }),
        Named<SquadCombatBehaviourExtInfo>("melee_idle_leash_distance",
                                           [](const SquadCombatBehaviourExtInfo& b)
                                           { return b.meleeIdleLeashDistance; }),
        Named<SquadCombatBehaviourExtInfo>("idle_leash_distance",
                                           [](const SquadCombatBehaviourExtInfo& b)
                                           { return b.idleLeashDistance; }),
        Named<SquadCombatBehaviourExtInfo>("call_for_help_distance",
                                           [](const SquadCombatBehaviourExtInfo& b)
                                           { return b.callForHelpDistance; }),
        Named<SquadFormationExtInfo>("idle_cover_search_radius", [](const SquadFormationExtInfo& b)
                                     { return b.idleCoverSearchRadius; }),
        Named<SquadFormationExtInfo>("move_dest_cover_search_radius",
                                     [](const SquadFormationExtInfo& b)
                                     { return b.moveDestCoverSearchRadius; }),
        Named<ModTuning::CombatInfo>("target_scan_min_distance", [](const ModTuning::CombatInfo& b)
                                     { return b.targetScanMinDistance; }),
        Named<ModTuning::CombatInfo>("suppression_recovery_threshold",
                                     [](const ModTuning::CombatInfo& b)
                                     { return b.suppressionRecoveryThreshold; }),
        Named<ModTuning::CombatInfo>("squad_selectable_while_hunkered",
                                     [](const ModTuning::CombatInfo& b)
                                     { return b.squadSelectableWhileHunkered; }),
        Named<ModTuning::CombatInfo>("damage_taken_during_sync_kills",
                                     [](const ModTuning::CombatInfo& b)
                                     { return b.damageTakenDuringSyncKills; }),
        Named<ModTuning::CombatInfo>("grant_to_owner_fraction_on_kill",
                                     [](const ModTuning::CombatInfo& b)
                                     { return b.grantToOwnerFractionOnKill; }),
        Named<MeleeExtInfo>("melee_base_size",
                            [](const MeleeExtInfo& b) { return b.meleeBaseSize; }),
        Named<LineOfSightExtInfo>("is_shot_blocking",
                                  [](const LineOfSightExtInfo& b) { return b.isShotBlocking; }),
        Named<ObjCoverExtInfo>("cant_shoot_from_cover",
                               [](const ObjCoverExtInfo& b) { return b.cantShootFromCover; }),
        Named<PostureExtInfo>("can_fidget", [](const PostureExtInfo& b) { return b.canFidget; }),
        Named<SquadCaptureExtInfo>("can_capture",
                                   [](const SquadCaptureExtInfo& b) { return b.canCapture; }),
        Named<SquadCaptureExtInfo>("can_uncapture",
                                   [](const SquadCaptureExtInfo& b) { return b.canUncapture; }),
        Named<SquadCaptureExtInfo>("capture_rate_multiplier", [](const SquadCaptureExtInfo& b)
                                   { return b.captureRateMultiplier; }),
        Named<CostExtInfo>("time", [](const CostExtInfo& b) { return b.time; }),  // ticks
        Named<CostExtInfo>("energy", [](const CostExtInfo& b) { return b.energy; }),
        Named<CostExtInfo>("time_cost/cost/requisition",
                           [](const CostExtInfo& b) { return b.cost.requisition; }),
        Named<CostExtInfo>("time_cost/cost/power",
                           [](const CostExtInfo& b) { return b.cost.power; }),
        Named<CostExtInfo>("time_cost/cost/popcap",
                           [](const CostExtInfo& b) { return b.cost.popcap; }),
        Named<CostExtInfo>("time_cost/cost/grakka",
                           [](const CostExtInfo& b) { return b.cost.grakka; }),
        Named<ConstructionExtInfo>("use_refund_percentage", [](const ConstructionExtInfo& b)
                                   { return b.useRefundPercentage; }),
        Named<ConstructionExtInfo>("cancel_refund_percentage",  // a fraction, 0..1
                                   [](const ConstructionExtInfo& b)
                                   { return b.cancelRefundPercentage; }),
        Named<ConstructionExtInfo>("crushability_threshold", [](const ConstructionExtInfo& b)
                                   { return b.crushabilityThreshold; }),
        Named<ConstructionExtInfo>("instant_death_on_cancel", [](const ConstructionExtInfo& b)
                                   { return b.instantDeathOnCancel; }),
        Named<ConstructionExtInfo>("max_engineers",
                                   [](const ConstructionExtInfo& b) { return b.maxEngineers; }),
        Named<ConstructionExtInfo>("construction_transition_time",  // ticks
                                   [](const ConstructionExtInfo& b)
                                   { return b.constructionTransitionTime; }),
        Named<ConstructionExtInfo>("switch_to_self_construction_after_construction_start",
                                   [](const ConstructionExtInfo& b)
                                   { return b.switchToSelfConstructionAfterConstructionStart; }),
        Named<StructureExtInfo>("snap_to_terrain",
                                [](const StructureExtInfo& b) { return b.snapToTerrain; }),
        Named<StructureExtInfo>("orient_to_terrain",
                                [](const StructureExtInfo& b) { return b.orientToTerrain; }),
        Named<EngineerExtInfo>("construction_rate_multiplier", [](const EngineerExtInfo& b)
                               { return b.constructionRateMultiplier; }),
        Named<ModTuning::BuildingInfo>(
            "build_decrease", [](const ModTuning::BuildingInfo& b) { return b.buildDecrease; }),
        Named<ModTuning::BuildingInfo>("start_health_percent", [](const ModTuning::BuildingInfo& b)
                                       { return b.startHealthPercent; }),
        Named<ModTuning::BuildingInfo>("no_build_distance", [](const ModTuning::BuildingInfo& b)
                                       { return b.noBuildDistance; }),
        Named<ModTuning::BuildingInfo>("break_formation_distance",
                                       [](const ModTuning::BuildingInfo& b)
                                       { return b.breakFormationDistance; }),
        Named<ModTuning::BuildingInfo>("requisition_back_percentage",
                                       [](const ModTuning::BuildingInfo& b)
                                       { return b.salvageRefund.requisition; }),
        Named<ModTuning::BuildingInfo>("power_back_percentage", [](const ModTuning::BuildingInfo& b)
                                       { return b.salvageRefund.power; }),
        // The fidget step of each posture (prone, crouch, stand), as the fidget moves ask.
        Named<ModTuning::SimAnimationInfo>("fidget_distance_prone",
                                           [](const ModTuning::SimAnimationInfo& b)
                                           { return FidgetDistance(b, 0); }),
        Named<ModTuning::SimAnimationInfo>("fidget_distance_crouch",
                                           [](const ModTuning::SimAnimationInfo& b)
                                           { return FidgetDistance(b, 1); }),
        Named<ModTuning::SimAnimationInfo>("fidget_distance_stand",
                                           [](const ModTuning::SimAnimationInfo& b)
                                           { return FidgetDistance(b, 2); }),
        Named<ModTuning::HoldInfo>("window_approach_speed_regular_weapon",
                                   [](const ModTuning::HoldInfo& b)
                                   { return b.windowApproachSpeedRegularWeapon; }),
        // In seconds, as it is written (the bag keeps ticks).
        Named<ModTuning::HoldInfo>(
            "window_approach_speed_heavy_weapon", [](const ModTuning::HoldInfo& b)
            { return TicksToSeconds()(static_cast<int32_t>(b.windowApproachSpeedHeavyWeapon)); }),
        // Both times in ticks, as the bag keeps them.
        Named<StrategicPointExtInfo>("capture_time",
                                     [](const StrategicPointExtInfo& b) { return b.captureTime; }),
        Named<StrategicPointExtInfo>(
            "uncapture_time", [](const StrategicPointExtInfo& b) { return b.uncaptureTime; }),
        Named<StrategicPointExtInfo>("secure_radius",
                                     [](const StrategicPointExtInfo& b) { return b.secureRadius; }),
    };
    return kValues;
}

// The menu types of a structure's or an engineer's construction menus, in their order.
std::vector<int32_t> FindConstructionMenus(const PropertyBagGroup* blueprint,
                                           std::string_view bagKey)
{
    // A missing bag, or one of any other type, fails both tests below and gives an empty list.
    const PropertyBag* bag = BlueprintAccessImpl::FindBag(blueprint, bagKey);
    std::vector<int32_t> menus;
    // The two bag classes are told apart by key address, which is what makes each static_cast
    // valid. Their menu lists are separate members of unrelated types, hence one loop for each.
    if (bag != nullptr && &bag->GetTypeKey() == &ConstructionExtInfo::kKey)
    {
        for (const auto& menu : static_cast<const ConstructionExtInfo*>(bag)->constructionMenus)
        {
            menus.push_back(menu.menuType);
        }
    }
    else if (bag != nullptr && &bag->GetTypeKey() == &EngineerExtInfo::kKey)
    {
        for (const auto& menu : static_cast<const EngineerExtInfo*>(bag)->constructionMenus)
        {
            menus.push_back(menu.menuType);
        }
    }
    return menus;
}

// False when the bag is none of those with readers of their own, or has no such value.
bool FindBagValue(const PropertyBagGroup* blueprint, std::string_view bagKey,
                  std::string_view field, float& out)
{
    // `out` is written only on success, so the caller's initial value survives every false return.
    const PropertyBag* bag = BlueprintAccessImpl::FindBag(blueprint, bagKey);
    if (bag == nullptr)
    {
        return false;
    }
    // Taken once, outside the loop, since the bag's type is the same for every entry it is
    // compared with.
    const PropertyBagKey* const type = &bag->GetTypeKey();
    for (const NamedBagValue& value : NamedBagValues())
    {
        // The pointer comparison comes first, so text is compared only for entries of the right
        // bag type. It also guards the unchecked cast inside value.get: without it a getter could
        // read a different class's memory.
        if (type == value.bag && field == value.field)
        {
            out = value.get(*bag);
            return true;
        }
    }
    return false;
}

// Whether `text` (null: none) reads `key`: compared as far as the first difference, without
// measuring `text` first (the simulation looks bags up by name many times a step).
bool IsText(std::string_view key, const char* text)
{
    if (text == nullptr)
    {
        return false;
    }
    // Stops at the first mismatch. Key "cost_ext" against text "cost" ends at i = 4, where the
    // text has its terminator. The explicit test for '\0' covers a key that itself contains a zero
    // character, which would otherwise match the terminator and let the loop read past the end of
    // the text.
    for (size_t i = 0; i < key.size(); ++i)
    {
        if (text[i] != key[i] || text[i] == '\0')
        {
            return false;
        }
    }
    // All of the key has matched, so the text must end here too. Key "cost_ext" against
    // "cost_ext2" passes the loop but finds '2' at position 8 and is refused. An empty key matches
    // only an empty text.
    return text[key.size()] == '\0';
}

float FindValue(const PropertyBagGroup* blueprint, std::string_view bagKey, std::string_view field,
                float fallback)
{
    // Tried first: a bag with a named getter for the field answers from its parsed members, in the
    // unit chosen there, even if it also offers a value table.
    float bagValue = fallback;
    if (FindBagValue(blueprint, bagKey, field, bagValue))
    {
        return bagValue;
    }
    // Reached when the bag is absent, has no named getter for this field, or is of a type
    // NamedBagValues doesn't list. The bag is looked up afresh, and a missing one gives a null
    // table and so the fallback.
    const BagValueTable* table = FindValueTable(blueprint, bagKey);
    float value = fallback;
    return table != nullptr && table->Find(field, value) ? value : fallback;
}
}  // namespace

// Scans the blueprint's bags in order and returns the first whose key text matches. The pointer
// refers to a bag held by the blueprint, so callers must not delete it. The class isn't checked
// here; a caller that casts the result has to compare its type key first.
const PropertyBag* BlueprintAccessImpl::FindBag(const PropertyBagGroup* blueprint,
                                                std::string_view bagKey)
{
    // A blueprint that is still loading counts as having no bags, so nobody reads one that is half
    // filled. An answer obtained that early is a fallback and can differ once loading is complete.
    if (blueprint == nullptr || !blueprint->IsLoadComplete())
    {
        return nullptr;
    }
    for (size_t i = 0; i < blueprint->GetBagCount(); ++i)
    {
        if (IsText(bagKey, blueprint->GetBagKey(i).text))
        {
            return &blueprint->GetBag(i);
        }
    }
    return nullptr;
}

bool BlueprintAccessImpl::HasBag(const PropertyBagGroup* blueprint, std::string_view bagKey) const
{
    // False therefore also covers a blueprint that hasn't finished loading.
    return FindBag(blueprint, bagKey) != nullptr;
}

float BlueprintAccessImpl::GetValue(const PropertyBagGroup* blueprint, std::string_view bagKey,
                                    std::string_view field, float fallback) const
{
    // The type bag is handled apart from the named values, and its two fields are returned as
    // numbers cast from the members.
    if (const TypeExtInfo* type = FindTypeExtInfo(blueprint, bagKey))
    {
        if (field == "armor_type")
        {
            return static_cast<float>(type->armourType);
        }
        if (field == "armour_class")
        {
            return static_cast<float>(type->armourClass);
        }
        // Ends the search here: for a type bag, any other field gives the fallback without going
        // through FindValue.
        return fallback;
    }
    return FindValue(blueprint, bagKey, field, fallback);
}

float BlueprintAccessImpl::GetTuningValue(std::string_view bagKey, std::string_view field,
                                          float fallback) const
{
    // Goes straight to FindValue, with no type bag step. A null tuning group is no special case,
    // because FindBag turns it into "no bag" and the fallback comes back.
    return FindValue(GetTuningGroup(), bagKey, field, fallback);
}

std::vector<int32_t> BlueprintAccessImpl::GetIndexList(const PropertyBagGroup* blueprint,
                                                       std::string_view bagKey,
                                                       std::string_view field) const
{
    // The type bag has just one list. It is copied element by element into 32-bit integers, and
    // any other field name gives an empty result.
    if (const TypeExtInfo* type = FindTypeExtInfo(blueprint, bagKey))
    {
        return field == "unit_type_list"
                   ? std::vector<int32_t>(type->unitTypes.begin(), type->unitTypes.end())
                   : std::vector<int32_t>{};
    }
    // Decided by the field name alone, before the value table is tried. A bag that is neither of
    // the two construction types gets an empty list here, whatever its table holds under that
    // name.
    if (field == "construction_menus")
    {
        return FindConstructionMenus(blueprint, bagKey);
    }
    const BagValueTable* table = FindValueTable(blueprint, bagKey);
    // Points into the bag's own table; the return below copies it, so the caller's list doesn't
    // depend on the bag's lifetime.
    const std::vector<int32_t>* list = table != nullptr ? table->FindList(field) : nullptr;
    return list != nullptr ? *list : std::vector<int32_t>{};
}

TurnPlan BlueprintAccessImpl::GetTurnPlan(const PropertyBagGroup* blueprint) const
{
    // The key text finds the bag and the key address then confirms its class, so the cast is made
    // only on a real MovingExtInfo.
    const PropertyBag* bag = FindBag(blueprint, MovingExtInfo::kKey.text);
    const MovingExtInfo* moving = bag != nullptr && &bag->GetTypeKey() == &MovingExtInfo::kKey
                                      ? static_cast<const MovingExtInfo*>(bag)
                                      : nullptr;
    const PropertyBagGroup* turnPlan = moving != nullptr ? moving->turnPlan : nullptr;
    TurnPlan plan;
    // The two flags are separate so that a caller can tell "no turn plan wanted" (named false)
    // from "a plan is named but can't be used" (named true, bagFound false).
    plan.named = moving != nullptr && !moving->turnPlanName.empty();
    // Since FindBag makes the check, a turn plan group that exists but is still loading counts as
    // not found.
    plan.bagFound = turnPlan != nullptr && FindBag(turnPlan, "turn_plan_bag") != nullptr;
    return plan;
}

const PostureLocomotionTable* BlueprintAccessImpl::GetPostureLocomotion(
    const PropertyBagGroup* blueprint) const
{
    const PropertyBag* bag = FindBag(blueprint, PostureExtInfo::kKey.text);
    const PostureExtInfo* posture = bag != nullptr && &bag->GetTypeKey() == &PostureExtInfo::kKey
                                        ? static_cast<const PostureExtInfo*>(bag)
                                        : nullptr;
    // Two links can be missing, the posture_ext bag itself or the posture bag it refers to, and
    // either gives null. Otherwise the address of the table inside that bag is returned without a
    // copy, so it must not outlive the bag.
    return posture != nullptr && posture->postureBag != nullptr
               ? &posture->postureBag->GetLocomotionTable()
               : nullptr;
}

SquadLoadout BlueprintAccessImpl::GetSquadLoadout(const PropertyBagGroup* blueprint) const
{
    // Query is used here instead of FindBag, so the null, loading and group type tests that must
    // precede it are written out, in that order because the later ones dereference the blueprint.
    const SquadLoadoutExtInfo* bag = blueprint != nullptr && blueprint->IsLoadComplete() &&
                                             blueprint->GetType() == SquadLoadoutExtInfo::kGroupType
                                         ? Query<SquadLoadoutExtInfo>(*blueprint)
                                         : nullptr;
    SquadLoadout loadout;
    if (bag == nullptr)
    {
        return loadout;
    }
    // The number of entries is known, so one allocation is enough for the loop below.
    loadout.reserve(bag->unitList.size());
    for (const SquadLoadoutExtInfo::UnitEntry& entry : bag->unitList)
    {
        // The braces fill SquadLoadoutEntry by position: max comes before num, and the order must
        // follow that struct's declaration. Entries stay in the order of unitList.
        loadout.push_back(SquadLoadoutEntry{entry.max, entry.num, entry.entityBlueprint});
    }
    return loadout;
}

const PropertyBagGroup* BlueprintAccessImpl::GetNamedBlueprint(const PropertyBagGroup* blueprint,
                                                               std::string_view bagKey,
                                                               std::string_view field) const
{
    const PropertyBag* bag = FindBag(blueprint, bagKey);
    // Only the health bag has blueprint names that can be asked for here; every other bag gives
    // null, even if its value table holds a text of that name.
    if (bag == nullptr || &bag->GetTypeKey() != &HealthExtInfo::kKey)
    {
        return nullptr;
    }
    const auto& health = static_cast<const HealthExtInfo&>(*bag);
    // Selects the member without copying it; a field other than these two leaves name null, which
    // the return below treats like an empty name.
    const std::string* name = field == "wreck_entity"     ? &health.wreckEntity
                              : field == "rebuilt_entity" ? &health.rebuiltEntity
                                                          : nullptr;
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    // The name is resolved on every call and not cached, so the answer follows what the manager
    // holds at that moment. The group's type isn't checked, and a caller that needs a certain kind
    // has to test it.
    return name != nullptr && !name->empty() && groups != nullptr ? groups->GetGroup(*name)
                                                                  : nullptr;
}
