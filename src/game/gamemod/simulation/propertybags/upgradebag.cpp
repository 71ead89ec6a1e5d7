/*
 * Loads an upgrade's blueprint data and answers what the upgrade costs and how long it takes for a
 * given owner. Load turns the attribute tables into members, and PostLoadValidate then checks the
 * action lists that Load filled and looks for circular requirements. The cost and time queries
 * start from those members and pass them through the shared BlueprintCostModifiers. Whether a
 * re-equip block was given, decided once in Load, selects which cost and time the current queries
 * use.
 */
#include "game/gamemod/simulation/propertybags/upgradebag.h"

#include <array>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propgroupreaders.h"
#include "engine/corvane/simconversions.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/prerequisites/upgradeprerequisite.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/propertybags/wargear.h"

const PropertyBagKey UpgradeBag::kKey{"upgrade_bag"};

namespace
{
constexpr size_t kMaxOwnerTypeLength = 255;
constexpr size_t kMaxUsageLength = 254;
constexpr size_t kMaxWargearKindLength = 255;
constexpr const char* kIconPrefix = "data:ui/textures/";

// Player upgrade-cost modifier slots.
constexpr uint32_t kPowerCostModifier = 0;
// The requisition and power slots also serve the squad modifiers in ModifyCost.
constexpr uint32_t kRequisitionCostModifier = 1;
constexpr uint32_t kTimeModifier = 2;

// Serves both the first purchase and the re-equip block, so the two have the same layout, limits
// and defaults.
void ReadTimeCost(AttributesInterface& attributes, std::string_view table, int32_t& time,
                  ResourceAmount& cost, float& energy)
{
    attributes.EnterTable(table);
    const ResourceAmount most{UpgradeBag::kMaxCost, UpgradeBag::kMaxCost, UpgradeBag::kMaxCost,
                              UpgradeBag::kMaxCost};
    ReadResourceAmountRanged(attributes, ResourceAmount{}, "cost", most, cost);
    // A cost table that leaves a resource out costs the most of it; that is kept, but told.
    if (attributes.HasTable("cost"))
    {
        // The keys are looked up inside the cost table, which has to be left again because
        // time_seconds and energy sit beside it. Without a cost table there are no warnings.
        attributes.EnterTable("cost");
        for (const char* key : {"requisition", "power", "popcap", "grakka"})
        {
            if (!attributes.HasValue(key))
            {
                prop::Warning(attributes, "%s is not given and costs %g", key,
                              static_cast<double>(UpgradeBag::kMaxCost));
            }
        }
        attributes.LeaveTable();
    }
    float seconds = 0.0f;
    // Limited to 0..600 seconds before the conversion; the member itself is kept in ticks.
    prop::GetFloatWithDefault(attributes, "time_seconds", 0.0f, 600.0f, 0.0f, seconds);
    time = SecondsToTicks()(seconds);
    // Energy left out counts as 1, not 0.
    prop::GetFloatWithDefault(attributes, "energy", 0.0f, 10000.0f, 1.0f, energy);
    attributes.LeaveTable();
}

// Button indices and tiers are written from 1.
int32_t ReadOneBased(const AttributesInterface& attributes, std::string_view name)
{
    // A written 3 becomes 2, and a missing value becomes 0. Zero and negative values are kept as
    // they are, so 0 and 1 both give 0 while -1 stays -1.
    int32_t value = 1;
    prop::GetIntWithDefault(attributes, name, 1, value);
    return value > 0 ? value - 1 : value;
}
}  // namespace

// The match is case-sensitive. An empty or unknown name gives OT_Other; OT_None has to be written
// out as "none".
int32_t ParseUpgradeOwnerType(std::string_view name)
{
    if (name == "none")
    {
        return UpgradeBag::OT_None;
    }
    if (name == "self")
    {
        return UpgradeBag::OT_Self;
    }
    if (name == "player")
    {
        return UpgradeBag::OT_Player;
    }
    return UpgradeBag::OT_Other;
}

// Case-sensitive too; an empty or unknown name gives MU_None, which makes Load skip the button,
// tier and wargear fields.
int32_t ParseMultiplayerUsage(std::string_view name)
{
    if (name == "wargear")
    {
        return UpgradeBag::MU_Wargear;
    }
    if (name == "tech")
    {
        return UpgradeBag::MU_Tech;
    }
    if (name == "squad")
    {
        return UpgradeBag::MU_Squad;
    }
    return UpgradeBag::MU_None;
}

// The kind is the name's index in kWargearKindNames, so reordering that table changes the numbers.
// An unknown name gives kWargearNone.
int32_t ParseWargearKind(std::string_view name)
{
    for (size_t i = 0; i < kWargearKindNames.size(); ++i)
    {
        if (name == kWargearKindNames[i])
        {
            return static_cast<int32_t>(i);
        }
    }
    return kWargearNone;
}

void UpgradeBag::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    ReadUIInfoTexts(ui, attributes, "ui_info");
    ReadSpeechBlock(speech, attributes, "speech");
    prop::GetBoolWithDefault(attributes, "ui_titlecard", false, uiTitlecard);
    prop::GetIntWithDefault(attributes, "ui_group_position", 0, INT32_MAX, 0, uiGroupPosition);

    ReadTimeCost(attributes, "time_cost", time, cost, energy);
    // The string value of the re-equip table itself decides whether the block counts. When it is
    // empty the block is not read, and the cost and time queries fall back to the ordinary
    // members.
    std::string reequipTemplate;
    attributes.GetTableValue("time_cost_reequip", reequipTemplate, kMaxIconPathLength);
    hasReequipCost = !reequipTemplate.empty();
    if (hasReequipCost)
    {
        ReadTimeCost(attributes, "time_cost_reequip", reequipTime, reequipCost, reequipEnergy);
    }

    LoadPrerequisites(attributes, "requirements", requirements);

    ActionInfoRegistry& registry = ActionInfoRegistry::Global();
    // Both kill lists sit inside on_kill_actions, so two tables have to be left before the next
    // list is read from the top level.
    attributes.EnterTable("on_kill_actions");
    attributes.EnterTable("on_self");
    LoadActionList(onKillSelfActions, attributes, registry, true);
    attributes.LeaveTable();
    attributes.EnterTable("on_target");
    LoadActionList(onKillTargetActions, attributes, registry, true);
    attributes.LeaveTable();
    attributes.LeaveTable();
    attributes.EnterTable("while_constructing_actions");
    LoadActionList(whileConstructingActions, attributes, registry, true);
    attributes.LeaveTable();
    attributes.EnterTable("actions");
    LoadActionList(actions, attributes, registry, true);
    attributes.LeaveTable();

    prop::GetIntWithDefault(attributes, "local_max_limit", 0, INT32_MAX, 1, localMaxLimit);
    prop::GetIntWithDefault(attributes, "global_max_limit", 0, INT32_MAX, 0, globalMaxLimit);
    prop::GetBoolWithDefault(attributes, "validate_actions", false, validateActions);
    prop::GetBoolWithDefault(attributes, "ui_event_cue", true, uiEventCue);
    prop::GetBoolWithDefault(attributes, "ui_display_when_purchased", true, uiDisplayWhenPurchased);

    std::string owner;
    prop::GetStringWithDefault(attributes, "owner_type", "", kMaxOwnerTypeLength, owner);
    // A missing owner_type arrives here as an empty string and so becomes OT_Other.
    ownerType = ParseUpgradeOwnerType(owner);

    attributes.EnterTable("user_interface");
    prop::GetStringWithDefault(attributes, "icon_file_path", "", kMaxIconPathLength, iconFilePath);
    attributes.LeaveTable();

    std::string usage;
    // The usage is the table's own value, so it is read from outside; the fields that depend on it
    // are read after entering the table.
    attributes.GetTableValue("multiplayer_usage", usage, kMaxUsageLength);
    multiplayerUsage = ParseMultiplayerUsage(usage);
    attributes.EnterTable("multiplayer_usage");
    if (multiplayerUsage == MU_Wargear)
    {
        heroBlueprint = prop::GetPropertyBagGroup(attributes, "hero_blueprint", BGT_Squad);
        std::string kind;
        prop::GetStringWithDefault(attributes, "wargear_type", "", kMaxWargearKindLength, kind);
        wargearKind = ParseWargearKind(kind);
    }
    // Wargear, tech and squad upgrades all have a button index, but only tech has a tier. Fields
    // that don't apply to the usage are not touched.
    if (multiplayerUsage != MU_None)
    {
        buttonIndex = ReadOneBased(attributes, "button_index");
    }
    if (multiplayerUsage == MU_Tech)
    {
        techTier = ReadOneBased(attributes, "tech_tier");
    }
    attributes.LeaveTable();

    // The prefix is added only to a given name, so an upgrade without an icon keeps an empty path.
    // The cut comes last because the prefix counts towards the limit.
    if (!iconFilePath.empty())
    {
        iconFilePath = kIconPrefix + iconFilePath;
        CutUtf8(iconFilePath, kMaxIconPathLength);
    }
    prop::GetBoolWithDefault(attributes, "serializable", false, serializable);
}

// Needs the four action lists from Load. A circular requirement is only logged as an error; the
// requirements themselves are left unchanged.
void UpgradeBag::PostLoadValidate(const PropertyBagGroup& group)
{
    ActionInfoRegistry& registry = ActionInfoRegistry::Global();
    ValidateActionList(registry, group, actions);
    ValidateActionList(registry, group, onKillSelfActions);
    ValidateActionList(registry, group, onKillTargetActions);
    ValidateActionList(registry, group, whileConstructingActions);
    if (UpgradeRequirementsComeBackTo(group))
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                              group.GetFilename().c_str(),
                              "UpgradePrerequisites (%s) has circular dependency (requirement "
                              "reason may need: display_and_usage_and_produce.",
                              group.GetFilename().c_str());
    }
}

ResourceAmount UpgradeBag::ModifyCost(const ResourceAmount& base, uint32_t upgradeID,
                                      const ConstOwnerPointer& owner) const
{
    const BlueprintCostModifiers& modifiers = BlueprintCostModifiers::Instance();
    const Player* player = owner.GetOwningPlayer();
    // Starting from the base carries over the resources that have no modifier here, popcap and
    // grakka, unchanged.
    ResourceAmount result = base;
    result.requisition = modifiers.ModifyPlayerUpgradeCost(kRequisitionCostModifier, player,
                                                           upgradeID, base.requisition);
    result.power =
        modifiers.ModifyPlayerUpgradeCost(kPowerCostModifier, player, upgradeID, base.power);
    if (const Squad* squad = owner.GetSquad())
    {
        // The squad step is given the player step's result, not the base, so the two add up: if
        // the player's modifiers turn 100 into 80, the squad's work on 80. An owner without a
        // squad keeps the player's figure.
        result.requisition =
            modifiers.ModifySquadUpgradeCost(squad, kRequisitionCostModifier, result.requisition);
        result.power = modifiers.ModifySquadUpgradeCost(squad, kPowerCostModifier, result.power);
    }
    return result;
}

ResourceAmount UpgradeBag::GetCostForOwner(uint32_t upgradeID, const ConstOwnerPointer& owner) const
{
    return ModifyCost(cost, upgradeID, owner);
}

// With a re-equip block the price comes from that block, otherwise it is the same as
// GetCostForOwner. Both go through the same modifiers.
ResourceAmount UpgradeBag::GetCurrentCostForOwner(uint32_t upgradeID,
                                                  const ConstOwnerPointer& owner) const
{
    return hasReequipCost ? ModifyCost(reequipCost, upgradeID, owner)
                          : GetCostForOwner(upgradeID, owner);
}

int32_t UpgradeBag::GetTimeForPlayer(const Player* player, uint32_t upgradeID) const
{
    // Times are stored in ticks but modified in seconds, hence the conversion there and back. Only
    // player modifiers apply; no squad is consulted.
    const float seconds = TicksToSeconds()(hasReequipCost ? reequipTime : time);
    return SecondsToTicks()(BlueprintCostModifiers::Instance().ModifyPlayerUpgradeCost(
        kTimeModifier, player, upgradeID, seconds));
}

PopulationPair UpgradeBag::GatherActionPopulation(const Player* player) const
{
    // Sums up only the main action list; the on-kill and while-constructing lists are not counted.
    PopulationPair population;
    GatherAllFromActionList(actions, ConstOwnerPointer(player), AQ_Population, &population);
    return population;
}
