/*
 * Turns an ability's attribute tables into typed fields, then answers cost, recharge, range and
 * use-count questions from them. Load reads the tables in a fixed order, because later steps use
 * earlier results: the user interface needs the activation, and the consistency rules need the
 * targeting, cost, action lists and squad caster. PostLoadValidate then checks the action lists
 * and the references to other blueprint groups. The getters leave the loaded fields alone and
 * apply player, entity or squad modifiers to copies. Bad data mostly ends in a warning with a
 * fallback value, and some combinations also set the disabled flag.
 */
#include "game/gamemod/simulation/propertybags/abilitybag.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>

#include "engine/base/stringhelpers.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/ipbgdependencycollector.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/propertysystem/propgroupreaders.h"
#include "engine/corvane/simconversions.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/propertybags/areaoutlinearrowbag.h"
#include "game/gamemod/simulation/propertybags/areaoutlinecirclebag.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"

const PropertyBagKey AbilityBag::kKey{"ability_bag"};

namespace
{
// These two numbers go to GetPropertyBagGroup in the place where other calls pass a BGT_ value, so
// they choose which kind of group an indicator may name.
constexpr int32_t kCircleOutlines = 22;
constexpr int32_t kArrowOutlines = 23;
// Length limits handed to the string reads and to CutUtf8. A field that is built up after reading,
// such as the "_off" icon name, is cut again to its limit.
constexpr size_t kMaxNameLength = 127;
constexpr size_t kMaxTextLength = 255;
constexpr size_t kMaxShortLength = 31;
constexpr size_t kMaxAreaSelectionLength = 63;
constexpr size_t kMaxSuperTypeLength = 95;
constexpr size_t kMaxRelativeNameLength = 127;
constexpr const char* kIconPrefix = "data:ui/textures/";

// Player ability-cost modifier slots and the owner modifiers of the getters.
constexpr uint32_t kPowerCostModifier = 0;
constexpr uint32_t kRequisitionCostModifier = 1;
constexpr uint32_t kGrakkaCostModifier = 2;
constexpr uint32_t kRechargeModifier = 3;
// Entity and squad slots are numbered apart from the player slots and from each other, so equal
// numbers do not clash: 2 is grakka in the player call but recharge in the squad call.
constexpr uint32_t kEntityGrakkaModifier = 32;
constexpr uint32_t kSquadGrakkaModifier = 4;
constexpr uint32_t kEntityRechargeModifier = 30;
constexpr uint32_t kSquadRechargeModifier = 2;
constexpr uint32_t kSquadEnergyCostModifier = 17;

// Returns the position of the name in the list, ignoring case, so the order of each caller's array
// is the numeric value that gets stored. With the activation names, "Toggled" gives 1; reordering
// or inserting a name changes what existing data means.
int32_t ParseByName(std::string_view name, std::span<const char* const> names, int32_t otherwise)
{
    // A string_view need not end in a null character, which the C-string comparison needs, hence
    // the copy.
    const std::string text(name);
    for (size_t i = 0; i < names.size(); ++i)
    {
        if (ast::StringEqualNoCase(text.c_str(), names[i]))
        {
            return static_cast<int32_t>(i);
        }
    }
    return otherwise;
}

// Reads a time written in seconds and stores it in simulation ticks. The minimum, maximum and
// default are therefore all in seconds, while the fields filled from here are in ticks.
int32_t ReadTicks(const AttributesInterface& attributes, std::string_view name, float minimum,
                  float maximum, float defaultSeconds)
{
    float seconds = defaultSeconds;
    prop::GetFloatWithDefault(attributes, name, minimum, maximum, defaultSeconds, seconds);
    return SecondsToTicks()(seconds);
}

// Maps a target name to a bit mask: 1 position, 2 entity, 4 squad, 8 squad entity. Combined names
// are sums, so "entity_and_position" is 2 + 1 = 3 and "any" is 15; "preferred_position" is 3 plus
// a further bit of 16. Unlike ParseByName, the match is case-sensitive.
int32_t ParseTargetKinds(const AttributesInterface& attributes, const std::string& name)
{
    constexpr std::array<std::pair<const char*, int32_t>, 8> kKinds = {{
        {"entity", 2},
        {"squad", 4},
        {"position", 1},
        {"squad_entity", 8},
        {"entity_and_position", 3},
        {"entity_and_squad_entity", 10},
        {"any", 15},
        {"preferred_position", 19},
    }};
    for (const auto& [text, kinds] : kKinds)
    {
        if (name == text)
        {
            return kinds;
        }
    }
    // An empty name matches no entry either, so an ability without a target gets this warning and
    // a mask of 0.
    prop::Warning(attributes, "invalid ability modal target type '%s'", name.c_str());
    return 0;
}

dca::Key ReadKey(const AttributesInterface& attributes, std::string_view name,
                 std::string_view defaultText, size_t maxLength)
{
    std::string text;
    prop::GetStringWithDefault(attributes, name, defaultText, maxLength, text);
    return dca::GetKey(text);
}

// The cut comes after the prefix is added, so the limit covers the whole path. An empty path stays
// empty, which keeps "no icon" distinct from a bare folder.
void PrefixIconPath(std::string& path)
{
    if (!path.empty())
    {
        path = kIconPrefix + path;
        CutUtf8(path, AbilityBag::kMaxIconPathLength);
    }
}

// Drops an indicator that is missing or has no bag of the kind it must have.
template <class Bag>
void ValidateIndicator(const PropertyBagGroup*& indicator, const PropertyBagGroup& group,
                       const char* message)
{
    if (indicator != nullptr && Query<Bag>(*indicator) != nullptr)
    {
        return;
    }
    // A null indicator is an ordinary case and stays silent; the note is logged just for a group
    // that exists but lacks the required bag.
    if (indicator != nullptr)
    {
        dbContent::LogMessage(dbContent::MT_Note, dbContent::CT_Blueprint,
                              group.GetFilename().c_str(), "%s", message);
    }
    indicator = nullptr;
}

// How many whole times `amount` covers `price` (above 0), within 0..INT32_MAX.
int32_t CoveredTimes(float amount, float price)
{
    const float times = std::floor(amount / price);
    // Written as a negated comparison so that NaN also lands here, along with zero and negative
    // results.
    if (!(times > 0.0f))
    {
        return 0;
    }
    // 2147483648 is 2^31, the first float value too large for int32_t. Converting it or anything
    // above would be undefined behaviour, so the result is capped before the cast.
    return times >= 2147483648.0f ? INT32_MAX : static_cast<int32_t>(times);
}
}  // namespace

// The position in this list must agree with the AA_ values. An unlisted name gives AA_Unknown, on
// which Load disables the ability.
int32_t ParseAbilityActivation(std::string_view name)
{
    constexpr std::array<const char*, 4> kNames = {"always_on", "toggled", "timed", "targeted"};
    return ParseByName(name, kNames, AbilityBag::AA_Unknown);
}

// The position in this list must agree with the SC_ values, since the result is compared with
// SC_Unknown and handed to each action's AcceptsOwnerType.
int32_t ParseSquadCaster(std::string_view name)
{
    constexpr std::array<const char*, 4> kNames = {"squad", "all_entities", "any_entities",
                                                   "one_entity"};
    return ParseByName(name, kNames, AbilityBag::SC_Unknown);
}

// The fallback is 0, the same value as "none", so a misspelt name acts as no direction and raises
// no warning here. PostLoadValidate tests the numbers 1 to 4 directly, so the order matters there
// too.
int32_t ParseDirectionalType(std::string_view name)
{
    constexpr std::array<const char*, 5> kNames = {"none", "user_specified",
                                                   "user_specified_no_facing", "executer_to_target",
                                                   "target_to_executer"};
    return ParseByName(name, kNames, 0);
}

// Reads the "targeted" table whatever the activation is, so abilities of other kinds get these
// defaults as well. Load must call it before ApplyConsistencyRules, which checks isDefaultAction.
void AbilityBag::ReadTargeting(AttributesInterface& attributes)
{
    attributes.EnterTable("targeted");
    prop::GetFloatWithDefault(attributes, "range", 0.0f, 100000.0f, 0.0f, range);
    prop::GetBoolWithDefault(attributes, "can_interrupt", false, canInterrupt);
    prop::GetBoolWithDefault(attributes, "can_retreat_interrupt", false, canRetreatInterrupt);
    prop::GetBoolWithDefault(attributes, "range_ignore", false, rangeIgnore);
    prop::GetBoolWithDefault(attributes, "range_ignore_after_ability_start", false,
                             rangeIgnoreAfterAbilityStart);
    std::string adjust;
    prop::GetStringWithDefault(attributes, "target_adjust", "nil", kMaxTextLength, adjust);
    // A single recognised text, compared without regard to case, turns the flag on; anything else,
    // including the default "nil", leaves it false.
    targetAdjust = ast::StringEqualNoCase(adjust.c_str(), "hit_ground_and_wall_at_target");
    prop::GetBoolWithDefault(attributes, "line_of_sight_ignore", true, lineOfSightIgnore);
    prop::GetBoolWithDefault(attributes, "can_target_in_fow", false, canTargetInFOW);
    prop::GetBoolWithDefault(attributes, "move_back", false, moveBack);
    prop::GetFloatWithDefault(attributes, "move_back_distance", 0.0f, 1000.0f, 10.0f,
                              moveBackDistance);
    prop::GetBoolWithDefault(attributes, "facing_ignore", false, facingIgnore);
    prop::GetFloatWithDefault(attributes, "facing_angle", 2.0f, 360.0f, 5.0f, facingAngle);
    prop::GetFloatWithDefault(attributes, "caster_close_in_distance", 0.0f, 1000.0f, 2.0f,
                              casterCloseInDistance);
    prop::GetFloatWithDefault(attributes, "final_close_in_distance", 0.0f, 1000.0f, 0.0f,
                              finalCloseInDistance);
    prop::GetBoolWithDefault(attributes, "is_default_action", false, isDefaultAction);
    prop::GetFloatWithDefault(attributes, "min_range", 0.0f, 1000000000.0f, 0.0f, minRange);
    prop::GetBoolWithDefault(attributes, "unconscious_ignore", true, unconsciousIgnore);
    prop::GetBoolWithDefault(attributes, "chase_target", false, chaseTarget);
    std::string target;
    prop::GetStringWithDefault(attributes, "target", "", kMaxTextLength, target);
    targetKinds = ParseTargetKinds(attributes, target);
    std::string directional;
    prop::GetStringWithDefault(attributes, "directional_type", "none", kMaxTextLength, directional);
    directionalType = ParseDirectionalType(directional);
    prop::GetIntWithDefault(attributes, "number_of_targets", 1, 5, 1, numberOfTargets);
    prop::GetFloatWithDefault(attributes, "proxy_caster_range", -1.0f, 100000.0f, -1.0f,
                              proxyCasterRange);
    // A proxy range needs several targets, so this test has to follow the reading of
    // numberOfTargets. With a range of 20 and one target, the range goes back to -1, the same
    // value as when the field is absent.
    if (proxyCasterRange > 0.0f && numberOfTargets <= 1)
    {
        proxyCasterRange = -1.0f;
        dbContent::LogMessage(dbContent::MT_Note, dbContent::CT_Blueprint,
                              attributes.GetRelativeName().c_str(),
                              "proxy_caster_range needs number_of_targets > 1.");
    }
    attributes.LeaveTable();
}

// Relies on activation being parsed already, for the alternate icon below. Every EnterTable is
// paired with a LeaveTable, since the reads that follow look up names in whichever table is
// current.
void AbilityBag::ReadUserInterface(AttributesInterface& attributes)
{
    attributes.EnterTable("ui");
    attributes.EnterTable("ui_cursor");
    cursorGood = ReadKey(attributes, "cursor_good", "ablty", kMaxTextLength);
    cursorBad = ReadKey(attributes, "cursor_bad", "atk_mv_dsbld", kMaxTextLength);
    attributes.LeaveTable();
    prop::GetBoolWithDefault(attributes, "ui_box_placement", false, boxPlacement);
    prop::GetIntWithDefault(attributes, "ui_box_placement_height", 0, 200, 1, boxPlacementHeight);
    prop::GetIntWithDefault(attributes, "ui_box_placement_width", 0, 200, 1, boxPlacementWidth);
    ReadUIInfoTexts(ui, attributes, "ui_info");
    ReadSpeechBlock(speech, attributes, "speech");
    uiUsageText = prop::GetLocString(attributes, "ui_usage_txt");
    prop::GetStringWithDefault(attributes, "ui_alternate_icon", "", kMaxNameLength, alternateIcon);
    // A toggled ability with no alternate icon of its own derives one from its main icon: "blast"
    // becomes "blast_off". The main icon name comes from ui, so ReadUIInfoTexts has to run first.
    if (alternateIcon.empty() && activation == AA_Toggled)
    {
        alternateIcon = ui.iconName + "_off";
        CutUtf8(alternateIcon, kMaxNameLength);
    }
    prop::GetStringWithDefault(attributes, "ui_area_selection", "", kMaxAreaSelectionLength,
                               areaSelection);
    prop::GetFloatWithDefault(attributes, "ui_area_selection_radius", 0.0f, areaSelectionRadius);
    std::string passability;
    prop::GetStringWithDefault(attributes, "ui_passability_type_required", "", kMaxTextLength,
                               passability);
    // -1 stands for no requirement. The field is read first as text and then as a group, so that
    // an absent value stays quiet while a name that resolves to no group is warned about.
    requiredPassability = -1;
    if (!passability.empty())
    {
        const PropertyBagGroup* group =
            prop::GetPropertyBagGroup(attributes, "ui_passability_type_required", BGT_Passability);
        if (group != nullptr)
        {
            requiredPassability = static_cast<int32_t>(group->GetID());
        }
        else
        {
            prop::Warning(attributes, "WARNING: Invalid pass_type \"%s\"!", passability.c_str());
        }
    }
    std::string group;
    prop::GetStringWithDefault(attributes, "ui_group", "", kMaxTextLength, group);
    if (group == "command_panel")
    {
        uiGroup = UG_CommandPanel;
    }
    else if (group == "inventory")
    {
        uiGroup = UG_Inventory;
    }
    else
    {
        // An absent ui_group ends up here as well, because the empty default equals neither name.
        uiGroup = UG_Invalid;
        prop::Warning(attributes, "WARNING: Invalid ui_group %s", group.c_str());
    }
    prop::GetIntWithDefault(attributes, "ui_group_position", 0, INT32_MAX, 0, uiGroupPosition);
    // The range and placement readers are given no table name and work on the current table, so
    // each is wrapped in its own enter and leave. ReadFacingArrowDisplay is passed its table name
    // instead.
    attributes.EnterTable("ui_reticule");
    ReadRangeReticuleDisplay(rangeReticule, attributes);
    attributes.LeaveTable();
    attributes.EnterTable("ui_range");
    ReadRangeReticuleDisplay(rangeDisplay, attributes);
    attributes.LeaveTable();
    attributes.EnterTable("ui_reticule_placement");
    ReadReticulePlacement(placementReticule, attributes);
    attributes.LeaveTable();
    ReadFacingArrowDisplay(setFacingArrow, "ui_setfacing", attributes);
    modalAction = ReadKey(attributes, "ui_modal_action_name", "", kMaxTextLength);
    modalAltAction = ReadKey(attributes, "ui_modal_action_alt_name", "", kMaxTextLength);
    multiTargetAction0 = ReadKey(attributes, "ui_modal_action_multitarget0", "", kMaxTextLength);
    multiTargetActions = ReadKey(attributes, "ui_modal_action_multitargets", "", kMaxTextLength);
    placementAction = ReadKey(attributes, "ui_placement_action_name", "", kMaxShortLength);
    prop::GetFloatWithDefault(attributes, "ui_reticule_maxheight_radius", 0.0f, 20.0f, 0.0f,
                              reticuleMaxHeightRadius);
    attributes.LeaveTable();
}

// Fills the bag from the attributes in one pass. The checks that need several fields at once wait
// until the end, in ApplyConsistencyRules, and references to other groups are checked later in
// PostLoadValidate.
void AbilityBag::Load(AttributesInterface& attributes, const PropertyBagGroup& group)
{
    relativeName = attributes.GetRelativeName();
    CutUtf8(relativeName, kMaxRelativeNameLength);

    const FamilyManager* families = FamilyManager::Instance();
    const FamilyTable* superTypes =
        families != nullptr ? &families->GetFamily(FamilyManager::kTypeAbilitySuper) : nullptr;
    // Without a super_type entry the family's default index stands; without a family manager the
    // value is -1.
    superType = superTypes != nullptr ? superTypes->defaultIndex : -1;
    attributes.EnterTable("ability_type");
    if (attributes.HasTable("super_type") && superTypes != nullptr)
    {
        // Set as soon as the entry exists, even if its name turns out to be empty or unknown, so
        // the flag says that a super type was given and not that it was found.
        hasSuperType = true;
        std::string name;
        attributes.GetTableValue("super_type", name, kMaxSuperTypeLength);
        const int32_t found = FindFamilyTypeIndex(*superTypes, name);
        const bool isDefault = superTypes->defaultName != nullptr &&
                               ast::StringEqualNoCase(name.c_str(), superTypes->defaultName);
        // Only a known name other than the default takes its own index. An empty name or the
        // default's name falls to "tp_unknown" silently, and an unknown name falls there with a
        // warning.
        if (!name.empty() && !isDefault && found >= 0)
        {
            superType = found;
        }
        else
        {
            if (!name.empty() && !isDefault)
            {
                prop::Warning(attributes,
                              "Invalid family '%s' in '%s'. Did you add the family to the family "
                              "scripts?",
                              name.c_str(), "super_type");
            }
            superType = FindFamilyTypeIndex(*superTypes, "tp_unknown");
        }
    }
    attributes.LeaveTable();

    initialDelay = ReadTicks(attributes, "initial_delay_time", 0.0f, kLongestTimeSeconds, 0.0f);
    // The unlimited value is both the lower bound and the default, so leaving out duration_time
    // means an ability with no time limit.
    duration = ReadTicks(attributes, "duration_time", kUnlimitedDurationSeconds,
                         kLongestTimeSeconds, kUnlimitedDurationSeconds);
    recharge = ReadTicks(attributes, "recharge_time", 0.0f, 10000.0f, 0.0f);
    entityBusyTime = ReadTicks(attributes, "entity_busy_time", 0.0f, kLongestTimeSeconds, 0.0f);
    // The recharge is never shorter than the duration: a 5 second recharge on a 20 second ability
    // is stored as 20 seconds. Both are already in ticks here, so duration has to be read first.
    recharge = std::max(recharge, duration);

    std::string activationName;
    prop::GetStringWithDefault(attributes, "activation", "nil", kMaxTextLength, activationName);
    activation = ParseAbilityActivation(activationName);
    // The rest of the bag is still loaded after this; disabled is just a flag that the later rules
    // may set as well.
    if (activation == AA_Unknown)
    {
        prop::Warning(attributes,
                      "WARNING: Unknown ability activation type (%s), see 'activation' field in "
                      "ability bag.  Ability disabled.",
                      activationName.c_str());
        disabled = true;
    }
    prop::GetBoolWithDefault(attributes, "stop_ability_on_retreat", true, stopAbilityOnRetreat);
    prop::GetBoolWithDefault(attributes, "can_work_in_retreat", false, canWorkInRetreat);
    prop::GetBoolWithDefault(attributes, "disable_ability_on_worship", true,
                             disableAbilityOnWorship);
    // Both calls depend on their place: the user interface reads the activation set above, and the
    // consistency rules at the end read what the targeting stored.
    ReadTargeting(attributes);
    ReadUserInterface(attributes);

    prop::GetBoolWithDefault(attributes, "castable_in_buildings_or_holds", false,
                             castableInBuildingsOrHolds);
    prop::GetBoolWithDefault(attributes, "army_builder", false, armyBuilder);
    prop::GetBoolWithDefault(attributes, "global_recharge", false, globalRecharge);
    prop::GetBoolWithDefault(attributes, "initial_recharge", false, initialRecharge);
    std::string refund;
    prop::GetStringWithDefault(attributes, "refundability", "", kMaxTextLength, refund);
    // 1 is refundable, 2 is not refundable, and 0 leaves it to the actions. An absent field and
    // "use_actions" both give 0 quietly; other text also gives 0 but is warned about.
    refundability = refund == "refundable" ? 1 : refund == "not_refundable" ? 2 : 0;
    if (refundability == 0 && !refund.empty() && refund != "use_actions")
    {
        prop::Warning(attributes, "Unrecognized ability refundability type: %s", refund.c_str());
    }

    ActionInfoRegistry& registry = ActionInfoRegistry::Global();
    attributes.EnterTable("action_list");
    // Pairs each table name with the member it fills, so the four lists load in the same way.
    // ApplyConsistencyRules walks these lists and must run after them.
    const std::pair<const char*, ActionList*> lists[] = {
        {"start_target_actions", &startTargetActions},
        {"start_self_actions", &startSelfActions},
        {"end_target_actions", &endTargetActions},
        {"end_self_actions", &endSelfActions},
    };
    for (const auto& [name, list] : lists)
    {
        attributes.EnterTable(name);
        LoadActionList(*list, attributes, registry, true);
        attributes.LeaveTable();
    }
    attributes.LeaveTable();

    prop::GetBoolWithDefault(attributes, "casters_can_evacuate", false, castersCanEvacuate);
    prop::GetBoolWithDefault(attributes, "disable_direct_fire_while_active", true,
                             disableDirectFireWhileActive);
    prop::GetBoolWithDefault(attributes, "disable_combat", false, disableCombat);
    prop::GetBoolWithDefault(attributes, "engage_combat", false, engageCombat);
    prop::GetBoolWithDefault(attributes, "validate_actions", false, validateActions);
    LoadPrerequisites(attributes, "requirements", requirements);
    LoadPrerequisites(attributes, "requirements_to_reveal", requirementsToReveal);
    LoadPrerequisites(attributes, "requirements_to_sustain", requirementsToSustain);
    LoadPrerequisites(attributes, "requirements_on_target_to_sustain",
                      requirementsOnTargetToSustain);
    // The cost must be in place before ApplyConsistencyRules, which clears it for always-on
    // abilities.
    ReadResourceAmount(attributes, "cost", ResourceAmount{}, cost);
    prop::GetFloatWithDefault(attributes, "energy_cost", 0.0f, 10000.0f, 0.0f, energyCost);
    prop::GetFloatWithDefault(attributes, "limit_break_points_cost", 0.0f, FLT_MAX, 0.0f,
                              limitBreakPointsCost);

    std::string caster;
    prop::GetStringWithDefault(attributes, "squad_caster", "nil", kMaxTextLength, caster);
    squadCaster = ParseSquadCaster(caster);
    // An unknown caster gives a warning but does not itself disable the ability. The value is
    // still passed to every action's AcceptsOwnerType in the consistency rules, where a refusal
    // does.
    if (squadCaster == SC_Unknown)
    {
        prop::Warning(attributes,
                      "WARNING: Unknown ability squad caster type (%s), see 'squad_caster' field "
                      "in ability bag",
                      caster.c_str());
    }
    toggledRechargeOn = ReadTicks(attributes, "toggled_recharge_time_on", 0.0f, 10000.0f, 0.0f);
    toggledRechargeOff = ReadTicks(attributes, "toggled_recharge_time_off", 0.0f, 10000.0f, 0.0f);

    attributes.EnterTable("user_interface");
    prop::GetStringWithDefault(attributes, "icon_file_path", "", kMaxIconPathLength, iconFilePath);
    prop::GetIntWithDefault(attributes, "icon_index", 0, iconIndex);
    prop::GetBoolWithDefault(attributes, "is_global_mp", false, isGlobalMP);
    prop::GetBoolWithDefault(attributes, "is_per_entity_cost", false, isPerEntityCost);
    // The indicators are stored as found. Whether each group carries the right kind of outline bag
    // is settled in PostLoadValidate.
    maxRangeIndicator =
        prop::GetPropertyBagGroup(attributes, "max_range_indicator", kCircleOutlines);
    minRangeIndicator =
        prop::GetPropertyBagGroup(attributes, "min_range_indicator", kCircleOutlines);
    directionIndicator =
        prop::GetPropertyBagGroup(attributes, "direction_indicator", kArrowOutlines);
    prop::GetFloatWithDefault(attributes, "direction_indicator_length", 0.0f, FLT_MAX, 0.0f,
                              directionIndicatorLength);
    attributes.LeaveTable();
    overrideAbilityPlan =
        prop::GetPropertyBagGroup(attributes, "override_ability_plan", BGT_SquadPlan);
    incomingMunitionTypeOverride =
        ReadKey(attributes, "incoming_munition_type_override", "", kMaxTextLength);

    ApplyConsistencyRules(attributes, group);
    // The prefix is added once, here. Running it again on the same text would put a second prefix
    // in front of the first.
    PrefixIconPath(iconFilePath);
}

// Checks combinations of fields that the single reads cannot judge, and either corrects a value or
// sets disabled. It also reads the shared timer fields, so the attributes must be back at the
// table where Load began.
void AbilityBag::ApplyConsistencyRules(AttributesInterface& attributes,
                                       const PropertyBagGroup& group)
{
    if (activation == AA_AlwaysOn && cost.Sum() > 0.0f)
    {
        prop::Warning(attributes,
                      "Warning: AbilityBag is of type AlwaysOn and has a cost which should always "
                      "be zero.  Ignoring cost.");
        // Clears the resource cost alone; energyCost and limitBreakPointsCost are separate fields
        // and keep their values.
        cost = ResourceAmount{};
    }
    if (activation == AA_AlwaysOn || activation == AA_Toggled)
    {
        const std::pair<const ActionList*, const char*> lists[] = {
            {&startTargetActions, "start_target_actions."},
            {&startSelfActions, "start_self_actions"},
            {&endTargetActions, "end_target_actions"},
            {&endSelfActions, "end_self_actions"},
        };
        for (const auto& [list, name] : lists)
        {
            // Checks all four lists without stopping at the first hit, so each offending list gets
            // its own warning.
            if (ActionListHasGlobalAction(*list))
            {
                prop::Warning(attributes,
                              "Warning: AbilityBags that are AlwaysOn/Toggled should not contain "
                              "global actions.  Invalidating ability. See %s",
                              name);
                disabled = true;
            }
        }
    }
    // Here the flag is cleared and the ability is disabled too, so this is stricter than the
    // always-on cost above, which is corrected without disabling anything.
    if (activation != AA_Targeted && isDefaultAction)
    {
        isDefaultAction = false;
        prop::Warning(attributes,
                      "Warning: AbilityBags that are not Targeted cannot be default actions.  "
                      "Invalidating ability. See is_default_action or activation.");
        disabled = true;
    }
    prop::GetBoolWithDefault(attributes, "shared_timer_player_wide", false, sharedTimerPlayerWide);
    prop::GetStringWithDefault(attributes, "shared_timer", "", kMaxShortLength, sharedTimerName);
    // The values are ticks, so a time that converts to 0 ticks does not trigger the warning.
    if (activation != AA_Toggled && (toggledRechargeOn >= 1 || toggledRechargeOff >= 1))
    {
        prop::Warning(attributes,
                      "Warning: Non-toggled ability has non-zero toggle recharge fields.  These "
                      "will be ignored.");
    }
    hasSharedTimer = false;
    // sharedTimerIndex holds one of two kinds of number: the ability's own group ID, or an index
    // into the shared timer family. An ability with ID 7 and a shared timer at index 7 both store
    // 7, so hasSharedTimer must be read along with it.
    sharedTimerIndex = static_cast<int32_t>(group.GetID());
    if (!sharedTimerName.empty())
    {
        const FamilyManager* families = FamilyManager::Instance();
        const int32_t index =
            families != nullptr
                ? FindFamilyTypeIndex(families->GetFamily(FamilyManager::kSharedTimers),
                                      sharedTimerName)
                : -1;
        if (index >= 0)
        {
            hasSharedTimer = true;
            sharedTimerIndex = index;
        }
        else
        {
            prop::Warning(attributes,
                          "Warning: shared_timer value refers to non existant shared timer.  "
                          "Ignoring shared_timer field in ability.");
        }
    }
    // stop_ability_on_retreat defaults to true, so data that sets can_work_in_retreat alone loses
    // it here. Both fields have to be written for an ability to work during a retreat.
    if (canWorkInRetreat && stopAbilityOnRetreat)
    {
        canWorkInRetreat = false;
        dbContent::LogMessage(dbContent::MT_Note, dbContent::CT_Blueprint,
                              attributes.GetRelativeName().c_str(),
                              "can_work_in_retreat requires that stop_ability_on_retreat is "
                              "false.  Setting can_work_in_retreat false.");
    }
    const std::pair<const ActionList*, const char*> lists[] = {
        {&startTargetActions, "StartTargetActions"},
        {&startSelfActions, "StartSelfActions"},
        {&endTargetActions, "EndTargetActions"},
        {&endSelfActions, "EndSelfActions"},
    };
    for (const auto& [list, name] : lists)
    {
        for (size_t i = 0; i < list->size(); ++i)
        {
            if (!(*list)[i]->AcceptsOwnerType(squadCaster))
            {
                // The warning counts actions from 1, so the first entry, at i = 0, is reported as
                // number 1.
                prop::Warning(attributes,
                              "Action invalid for squad caster type.  Invalidating ability.  "
                              "List: \"%s\"  Action # %d",
                              name, static_cast<int>(i + 1));
                disabled = true;
            }
        }
    }
}

// The indicator checks query bags on other groups, so those groups must already have their bags
// when this runs. It may change the fields: an unsuitable indicator becomes null.
void AbilityBag::PostLoadValidate(const PropertyBagGroup& group)
{
    ActionInfoRegistry& registry = ActionInfoRegistry::Global();
    ValidateActionList(registry, group, startTargetActions);
    ValidateActionList(registry, group, startSelfActions);
    ValidateActionList(registry, group, endTargetActions);
    ValidateActionList(registry, group, endSelfActions);
    ValidateIndicator<AreaOutlineCircleBag>(maxRangeIndicator, group,
                                            "Invalid user_interface\\max_range_indicator");
    ValidateIndicator<AreaOutlineCircleBag>(minRangeIndicator, group,
                                            "Invalid user_interface\\min_range_indicator");
    // Values 1 and 2 are the two user-specified directions. For other directional types the
    // direction indicator is left as loaded, without a check of its bag.
    if (directionalType == 1 || directionalType == 2)
    {
        ValidateIndicator<AreaOutlineArrowBag>(
            directionIndicator, group,
            "Invalid user_interface\\direction_indicator for a directional targeted ability");
    }
    if ((directionalType == 3 || directionalType == 4) && numberOfTargets > 1)
    {
        dbContent::LogMessage(dbContent::MT_Note, dbContent::CT_Blueprint,
                              group.GetFilename().c_str(),
                              "Multi-targets not supported with ExecuterToTarget or "
                              "TargetToExecuter direction types.");
        numberOfTargets = 0;
    }
}

// Starts from a copy of the stored cost, so kinds other than the three modified below pass through
// unchanged. The player's modifiers come first; grakka then gets a second one that works on the
// already modified value.
ResourceAmount AbilityBag::GetCostForOwner(uint32_t abilityID, const ConstOwnerPointer& owner) const
{
    const BlueprintCostModifiers& modifiers = BlueprintCostModifiers::Instance();
    const Player* player = owner.GetOwningPlayer();
    ResourceAmount result = cost;
    result.requisition = modifiers.ModifyPlayerAbilityCost(kRequisitionCostModifier, player,
                                                           abilityID, cost.requisition);
    result.power =
        modifiers.ModifyPlayerAbilityCost(kPowerCostModifier, player, abilityID, cost.power);
    result.grakka =
        modifiers.ModifyPlayerAbilityCost(kGrakkaCostModifier, player, abilityID, cost.grakka);
    // An owner with an entity takes the entity modifier, and the squad is asked only when there is
    // none, so at most one of the two applies. Requisition and power have no such second step.
    if (const Entity* entity = owner.GetEntity())
    {
        result.grakka = modifiers.ModifyEntityValue(result.grakka, entity, kEntityGrakkaModifier);
    }
    else if (const Squad* squad = owner.GetSquad())
    {
        result.grakka = modifiers.ModifySquadValue(result.grakka, squad, kSquadGrakkaModifier);
    }
    return result;
}

float AbilityBag::GetEnergyCostForSquad(const Squad* squad) const
{
    return BlueprintCostModifiers::Instance().ModifySquadValue(energyCost, squad,
                                                               kSquadEnergyCostModifier);
}

// Works in seconds between two conversions, because the stored recharge is in ticks while the
// modifiers are applied to seconds. The player's modifier comes first, then the entity's or,
// without an entity, the squad's.
int32_t AbilityBag::GetRechargeTicksForOwner(const ConstOwnerPointer& owner,
                                             uint32_t abilityID) const
{
    const BlueprintCostModifiers& modifiers = BlueprintCostModifiers::Instance();
    const Player* player = owner.GetOwningPlayer();
    // The cheat skips all modifiers and gives no recharge at all.
    if (modifiers.HasReducedBuildTimeCheat(player))
    {
        return 0;
    }
    float seconds = modifiers.ModifyPlayerAbilityCost(kRechargeModifier, player, abilityID,
                                                      TicksToSeconds()(recharge));
    if (const Entity* entity = owner.GetEntity())
    {
        seconds = modifiers.ModifyEntityValue(seconds, entity, kEntityRechargeModifier);
    }
    else if (const Squad* squad = owner.GetSquad())
    {
        seconds = modifiers.ModifySquadValue(seconds, squad, kSquadRechargeModifier);
    }
    // Modifiers may push the time below zero; the clamp turns that into no wait instead of a
    // negative tick count.
    return SecondsToTicks()(std::max(seconds, 0.0f));
}

// The result comes from the start_target_actions list, with the loaded range handed in; the other
// three lists play no part.
float AbilityBag::GetRange(const ConstOwnerPointer& owner) const
{
    return GatherRangeFromActionList(startTargetActions, owner, range);
}

// Combines the limits reported by the start actions with what the player's resources can pay for.
// -1 means no limit is known, either because validateActions is off or because nothing supplied a
// number, and is distinct from 0, which means not even one use.
int32_t AbilityBag::GetAffordableUseCount(const ConstOwnerPointer& owner) const
{
    if (!validateActions)
    {
        return -1;
    }
    RunningMinimum uses;
    GatherAllFromActionList(startSelfActions, owner, AQ_UseCount, &uses);
    GatherAllFromActionList(startTargetActions, owner, AQ_UseCount, &uses);

    ResourceAmount resources;
    bool costIsNonNegative = true;
    for (size_t kind = 0; kind < ResourceAmount::kKinds; ++kind)
    {
        // One negative kind is enough to leave resources out of the count entirely, so the result
        // then rests on the actions alone.
        costIsNonNegative = costIsNonNegative && cost[kind] >= 0.0f;
    }
    const Player* player = owner.GetOwningPlayer();
    if (costIsNonNegative && player != nullptr &&
        BlueprintCostModifiers::Instance().GetPlayerResources(player, resources))
    {
        RunningMinimum covered;
        for (size_t kind = 0; kind < ResourceAmount::kKinds; ++kind)
        {
            // Free kinds set no limit, and skipping them keeps a zero price out of the division in
            // CoveredTimes. With 250 and 50 in stock against prices of 100 and 30, the counts are
            // 2 and 1, so the scarcer kind decides and the answer is 1.
            if (cost[kind] > 0.0f)
            {
                covered.Add(CoveredTimes(resources[kind], cost[kind]));
            }
        }
        // A wholly free ability adds nothing here, so its cost does not appear as a limit of 0.
        if (covered.HasValue())
        {
            uses.Add(covered.Get());
        }
    }
    return uses.HasValue() ? uses.Get() : -1;
}

// Reports the action lists and groups this bag refers to. A new member holding either kind of
// reference has to be added here as well, or the collector will not hear of it.
void AbilityBag::CollectDependencies(IPBGDependencyCollector& collector) const
{
    for (const ActionList* list :
         {&startTargetActions, &startSelfActions, &endTargetActions, &endSelfActions})
    {
        collector.AddActionList(list);
    }
    collector.AddGroup(overrideAbilityPlan);
    collector.AddGroup(maxRangeIndicator);
    collector.AddGroup(minRangeIndicator);
    collector.AddGroup(directionIndicator);
}

// Builds sibling paths by swapping the last part of the icon path: "a/b/icon" gives
// "a/b/state_over" and its two companions. Both slash kinds count as separators, though the new
// part is always joined with a forward slash.
bool MakeIconStatePaths(std::string_view iconPath, std::string& toggledOn, std::string& over,
                        std::string& down)
{
    const size_t separator = iconPath.find_last_of("/\\");
    // Without a folder there is nothing to build on, so the three outputs keep whatever they held
    // and the caller must check the result.
    if (separator == std::string_view::npos)
    {
        return false;
    }
    // The folder is copied before any output is written, so iconPath may safely view one of the
    // output strings.
    const std::string folder(iconPath.substr(0, separator));
    const std::pair<std::string*, const char*> states[] = {
        {&toggledOn, "/state_toggled_on"}, {&over, "/state_over"}, {&down, "/state_down"}};
    for (const auto& [out, state] : states)
    {
        *out = folder + state;
        CutUtf8(*out, AbilityBag::kMaxIconPathLength);
    }
    return true;
}
