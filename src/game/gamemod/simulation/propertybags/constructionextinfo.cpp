/*
 * Reads the "construction_ext" table of an entity blueprint into plain fields, then checks those
 * fields against each other and against other bags of the same blueprint. Load turns names into
 * menu indexes, group pointers and keys, and converts units, so later readers see ticks, radians
 * and fractions. PostLoadValidate relies on what Load has filled in and may still change it: it
 * settles contradictory flags and drops a slot item that loaded badly. Bad data is logged and
 * loading goes on. CollectDependencies and HasConstructionMenu only read the result.
 */
#include "game/gamemod/simulation/propertybags/constructionextinfo.h"

#include <algorithm>
#include <string>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/ipbgdependencycollector.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/propertysystem/propgroupreaders.h"
#include "engine/corvane/simconversions.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/costextinfo.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"

const PropertyBagKey ConstructionExtInfo::kKey{"construction_ext"};

namespace
{
constexpr int32_t kSlotItems = 12;
constexpr size_t kMaxNameLength = 255;
constexpr size_t kMaxPlacementTypeLength = 31;
constexpr size_t kMaxSquadNameLength = 259;
constexpr uint32_t kOpaqueBlack = 0xff000000u;
constexpr uint32_t kHalfGrey = 0x80808080u;

// The range and the default of 0 apply to seconds, before the conversion, so callers pass the
// maximum in seconds: 10000 for "recharge_time", 100 for "construction_transition_time".
int32_t ReadTicks(AttributesInterface& attributes, const char* key, float maximum)
{
    float seconds = 0.0f;
    prop::GetFloatWithDefault(attributes, key, 0.0f, maximum, 0.0f, seconds);
    return SecondsToTicks()(seconds);
}

// The group of a blueprint name of any type; null for an empty name or one no group has.
const PropertyBagGroup* FindGroup(const std::string& name)
{
    // Without a manager a name resolves to null just as an unknown one does, so callers need a
    // single test for both.
    const PropertyBagGroupManager* manager = PropertyBagGroupManager::Instance();
    return name.empty() || manager == nullptr ? nullptr : manager->GetGroup(name);
}

// The prefix picks one family of keys in the current table: "valid" reads valid_diffuse,
// valid_texture, valid_scale and valid_thickness. The scale and thickness defaults match the
// initialisers of GhostLook; only the default colour differs between looks, so the caller passes
// it.
void ReadGhostLook(AttributesInterface& attributes, const std::string& prefix,
                   uint32_t defaultColour, ConstructionExtInfo::GhostLook& look)
{
    prop::LoadColourLegacy(attributes, prefix + "_diffuse", defaultColour, look.diffuse);
    prop::GetStringWithDefault(attributes, prefix + "_texture", "", kMaxNameLength, look.texture);
    prop::GetFloatWithDefault(attributes, prefix + "_scale", 1.0f, look.scale);
    prop::GetFloatWithDefault(attributes, prefix + "_thickness", 0.25f, look.thickness);
}

// The comparison is exact, so a spelling such as "tp_wall" reaches the last branch, is noted in
// the log and becomes PT_Structure. Leaving the key out gives "tp_structure" and no note. The
// output is set on every path.
void ReadPlacementType(AttributesInterface& attributes, int32_t& out)
{
    std::string type;
    prop::GetStringWithDefault(attributes, "placement_type", "tp_structure",
                               kMaxPlacementTypeLength, type);
    if (type == "tp_structure")
    {
        out = ConstructionExtInfo::PT_Structure;
    }
    else if (type == "tp_fence")
    {
        out = ConstructionExtInfo::PT_Fence;
    }
    else if (type == "tp_field")
    {
        out = ConstructionExtInfo::PT_Field;
    }
    else
    {
        dbContent::LogMessage(
            dbContent::MT_Note, dbContent::CT_Blueprint, attributes.GetRelativeName().c_str(),
            "WARNING: Invalid placement type %s, setting to 'structure'", type.c_str());
        out = ConstructionExtInfo::PT_Structure;
    }
}
}  // namespace

void ConstructionExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    // Static because menus is a reference that may be bound to it; without a family manager the
    // menu names are looked up in this empty table.
    static const FamilyTable kNoFamily;
    const FamilyManager* families = FamilyManager::Instance();
    const FamilyTable& menus =
        families != nullptr ? families->GetFamily(FamilyManager::kTypeConstructionMenu) : kNoFamily;
    // Entries are appended below, so a second Load on the same bag would otherwise keep the old
    // menus as well.
    constructionMenus.clear();
    attributes.EnterTable("construction_menus");
    const size_t count = attributes.GetChildCount();
    for (size_t i = 0; i < count; ++i)
    {
        attributes.EnterChild(i);
        std::string type;
        prop::GetStringWithDefault(attributes, "construction_type", "", kMaxNameLength, type);
        ConstructionMenu menu;
        prop::GetIntWithDefault(attributes, "priority", 0, menu.priority);
        // Leave the child before the checks below: both can continue the loop, and an entry left
        // open would make the next EnterChild start from the wrong table.
        attributes.LeaveTable();
        // An entry without a type is skipped silently; only a name that was written but is not
        // known earns a warning.
        if (type.empty())
        {
            continue;
        }
        menu.menuType = FindFamilyTypeIndex(menus, type);
        // A negative index means the family has no such type. The entry is dropped, so
        // constructionMenus can be shorter than the table, but it keeps the table's order and
        // holds no negative menuType.
        if (menu.menuType < 0)
        {
            dbContent::LogMessage(dbContent::MT_Note, dbContent::CT_Blueprint,
                                  attributes.GetRelativeName().c_str(),
                                  "WARNING: ConstructionExtInfo: Invalid construction menu id. "
                                  "Family(%s)",
                                  type.c_str());
            continue;
        }
        constructionMenus.push_back(menu);
    }
    attributes.LeaveTable();

    prop::GetBoolWithDefault(attributes, "can_self_construct", false, canSelfConstruct);
    prop::GetBoolWithDefault(attributes, "switch_to_self_construction_after_construction_start",
                             false, switchToSelfConstructionAfterConstructionStart);
    // The zero amount stands for a missing "gift" table, while the maximum is both the upper limit
    // and the value of a key left out of a table that is there: gift = { power = 50 } also grants
    // 100000 of the three other resources.
    const ResourceAmount noGift;
    const ResourceAmount maxGift{kMaxGift, kMaxGift, kMaxGift, kMaxGift};
    ReadResourceAmountRanged(attributes, noGift, "gift", maxGift, gift);
    prop::GetIntWithDefault(attributes, "max_engineers", 0, 1000, 6, maxEngineers);
    prop::GetBoolWithDefault(attributes, "use_refund_percentage", true, useRefundPercentage);
    float percentage = 100.0f;
    prop::GetFloatWithDefault(attributes, "cancel_refund_percentage", 0.0f, 100.0f, 100.0f,
                              percentage);
    // The blueprint holds a percentage and the field a fraction: 75 becomes 0.75, and a key left
    // out gives the full refund of 1.
    cancelRefundPercentage = percentage * 0.01f;
    rechargeTime = ReadTicks(attributes, "recharge_time", 10000.0f);
    buildingFacingArrow =
        prop::GetPropertyBagGroup(attributes, "building_facing_arrow", BGT_Entity);
    prop::GetBoolWithDefault(attributes, "can_set_facing", false, canSetFacing);
    float crushPercent = 0.0f;
    prop::GetFloatWithDefault(attributes, "crushability_threshold", 0.0f, 100.0f, 0.0f,
                              crushPercent);
    // Written as 0 to 100, kept as 0 to 1. The default 0 means the setting is off, which is why
    // PostLoadValidate tests for values above 0 and resets to 0.
    crushabilityThreshold = PercentageToProbability()(crushPercent);
    // Both displays start again from their default state, so nothing from an earlier load can
    // remain in them.
    uiSetFacing = FacingArrowDisplay{};
    ReadFacingArrowDisplay(uiSetFacing, "ui_setfacing", attributes);
    uiSetFacingSecondary = FacingArrowDisplay{};
    ReadFacingArrowDisplay(uiSetFacingSecondary, "ui_setfacing_secondary", attributes);
    prop::GetBoolWithDefault(attributes, "show_range_ui", false, showRangeUI);
    attributes.EnterTable("show_range_reticule");
    ReadRangeReticuleDisplay(showRangeReticule, attributes);
    attributes.LeaveTable();
    attributes.EnterTable("user_interface");
    prop::GetIntWithDefault(attributes, "icon_index", -1, 6, -1, iconIndex);
    attributes.LeaveTable();
    float degrees = 0.0f;
    prop::GetFloatWithDefault(attributes, "orientation", -360.0f, 360.0f, 0.0f, degrees);
    // The limits of one full turn either way are in degrees and apply before the conversion; 180
    // is stored as about 3.14.
    orientation = DegreesToRadians()(degrees);
    prop::GetFloatWithDefault(attributes, "replace_ghost_distance", 0.0f, 50.0f, 5.0f,
                              replaceGhostDistance);
    prop::GetBoolWithDefault(attributes, "must_be_in_line_of_sight", false, mustBeInLineOfSight);
    prop::GetBoolWithDefault(attributes, "snap_to_grid", true, snapToGrid);
    ReadPlacementType(attributes, placementType);
    prop::GetFloatWithDefault(attributes, "spacing_distance", 0.0f, spacingDistance);
    // The offset may be at most half the spacing, so with a spacing of 4 the limit is 2. Without
    // spacing the key is not read at all and the offset is 0, hence the reset first.
    // spacingDistance must already be read here.
    spacingMaxOffset = 0.0f;
    if (spacingDistance > 0.0f)
    {
        prop::GetFloatWithDefault(attributes, "spacing_max_offset", 0.0f, spacingDistance * 0.5f,
                                  0.0f, spacingMaxOffset);
    }

    std::string squadName;
    prop::GetStringWithDefault(attributes, "on_construction_squad", "", kMaxSquadNameLength,
                               squadName);
    onConstructionSquad = FindGroup(squadName);
    // FindGroup accepts a name of any group type, so a name that belongs to something other than a
    // squad is turned into null here. It then gets the same warning as an unknown name, and users
    // of the field need only test for null.
    if (onConstructionSquad != nullptr && onConstructionSquad->GetType() != BGT_Squad)
    {
        onConstructionSquad = nullptr;
    }
    if (!squadName.empty() && onConstructionSquad == nullptr)
    {
        dbContent::LogMessage(dbContent::MT_Note, dbContent::CT_Blueprint,
                              attributes.GetRelativeName().c_str(),
                              "WARNING: construction_ext.on_construction_squad squad name \"%s\" "
                              "failed to load",
                              squadName.c_str());
    }
    ActionInfoRegistry& registry = ActionInfoRegistry::Global();
    LoadActionListInTable(onConstructionActions, attributes, registry, "on_construction_actions");
    LoadActionListInTable(onConstructionStartActions, attributes, registry,
                          "on_construction_start_actions");
    prop::GetBoolWithDefault(attributes, "random_rotation", false, randomRotation);
    prop::GetBoolWithDefault(attributes, "force_construction", false, forceConstruction);
    prop::GetBoolWithDefault(attributes, "instant_death_on_cancel", false, instantDeathOnCancel);
    std::string stateName;
    prop::GetStringWithDefault(attributes, "construction_state_name", "", kMaxNameLength,
                               stateName);
    // An empty name gives a default key rather than the key of an empty string.
    constructionStateName = stateName.empty() ? dca::Key{} : dca::GetKey(stateName);
    constructionTransitionTime = ReadTicks(attributes, "construction_transition_time", 100.0f);
    // The three looks share one table and differ by prefix. The first two default to opaque black,
    // the secondary one to a half transparent grey.
    ReadGhostLook(attributes, "valid", kOpaqueBlack, ghost[GK_Valid]);
    ReadGhostLook(attributes, "invalid", kOpaqueBlack, ghost[GK_Invalid]);
    ReadGhostLook(attributes, "invalid_secondary", kHalfGrey, ghost[GK_InvalidSecondary]);
    prop::GetBoolWithDefault(attributes, "automatic_placement", false, automaticPlacement);
    // These keys live in the "animation" table; it has to be left again before "use_slot_item",
    // which belongs to the bag's own table.
    attributes.EnterTable("animation");
    prop::LoadDCAKey(attributes, "state_machine_name", stateMachineName);
    prop::LoadDCAKeyFromAnyString(attributes, "placement_state", placementState);
    prop::LoadDCAKeyFromAnyString(attributes, "construction_state", constructionState);
    prop::LoadDCAKeyFromAnyString(attributes, "construction_done_state", constructionDoneState);
    attributes.LeaveTable();

    std::string itemName;
    prop::GetStringWithDefault(attributes, "use_slot_item", "", kMaxNameLength, itemName);
    useSlotItem = FindGroup(itemName);
    // This catches only names that resolve to no group. Whether the group itself loaded well is
    // asked in PostLoadValidate.
    if (!itemName.empty() && useSlotItem == nullptr)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                              attributes.GetRelativeName().c_str(),
                              "Error loading accessory slot item (%s), file may not exist or have "
                              "problems loading",
                              itemName.c_str());
    }
}

// Works on the fields Load has set and on other bags of the same group, so it must run after Load.
// Contradictions between flags are resolved here by changing fields, which means values are final
// only after this call.
void ConstructionExtInfo::PostLoadValidate(const PropertyBagGroup& group)
{
    const char* file = group.GetFilename().c_str();
    ActionInfoRegistry& registry = ActionInfoRegistry::Global();
    ValidateActionList(registry, group, onConstructionActions);
    ValidateActionList(registry, group, onConstructionStartActions);
    // The facing chosen by the player wins: random rotation would overwrite it, so that flag is
    // the one cleared.
    if (canSetFacing && randomRotation)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, file,
                              "'construction_ext' has two conflicting flags set (Random rotation "
                              "vs. User-assigned rotation)!");
        randomRotation = false;
    }
    const CostExtInfo* cost = QueryCostExtInfo(group);
    // A blueprint without "cost_ext" passes. Since "time_seconds" defaults to 0, a "cost_ext" that
    // leaves it out is reported too. The time is only reported, not changed.
    if (cost != nullptr && cost->time <= 0)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, file,
                              "'cost_ext' has build time set to zero!");
    }
    // Clearing the pointer here also keeps the type check below from looking into a group that
    // loaded with problems, so such an item is reported once.
    if (useSlotItem != nullptr && !useSlotItem->IsLoadedWithoutProblems())
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, file,
                              "Error loading accessory slot item (%s), file may not exist or have "
                              "problems loading",
                              useSlotItem->GetFilename().c_str());
        useSlotItem = nullptr;
    }
    if (useSlotItem != nullptr &&
        (useSlotItem->GetType() != kSlotItems || Query<SlotItemBag>(*useSlotItem) == nullptr))
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, file,
                              "Error loading accessory slot item (%s), file exists but is not the "
                              "proper type, it needs to be a slot item.",
                              useSlotItem->GetFilename().c_str());
    }
    // An entity with a walkable surface may not be crushable. Resetting the threshold here also
    // means the check against forceConstruction below finds 0 and does not report the same value a
    // second time.
    if (QueryWalkableSurfaceExtInfo(group) != nullptr && crushabilityThreshold > 0.0f)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, file,
                              "'construction_ext' flag 'can_crush_until_built' conflicts with "
                              "'walkable_surface_ext' (value reset to 0)!");
        crushabilityThreshold = 0.0f;
    }
    // Forced construction takes precedence, so the threshold is what gives way.
    if (forceConstruction && crushabilityThreshold > 0.0f)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, file,
                              "'construction_ext' has two conflicting flags set (force "
                              "construction vs. can crush until built)!");
        crushabilityThreshold = 0.0f;
    }
}

void ConstructionExtInfo::CollectDependencies(IPBGDependencyCollector& collector) const
{
    collector.AddActionList(&onConstructionActions);
    collector.AddActionList(&onConstructionStartActions);
    // Either pointer may be null, as both settings are optional and Load clears a squad that does
    // not resolve.
    for (const PropertyBagGroup* group : {buildingFacingArrow, onConstructionSquad})
    {
        if (group != nullptr)
        {
            collector.AddGroup(group);
        }
    }
}

// Expects an index into the construction menu family, as Load stores it, not a position in
// constructionMenus. Load keeps no negative index, so -1 finds nothing. Duplicate entries make no
// difference.
bool ConstructionExtInfo::HasConstructionMenu(int32_t menuType) const
{
    return std::any_of(constructionMenus.begin(), constructionMenus.end(),
                       [menuType](const ConstructionMenu& menu)
                       { return menu.menuType == menuType; });
}
