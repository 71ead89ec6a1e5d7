/*
 * Reads a wargear blueprint, builds its icon path and display texts, and answers which slot,
 * weapons and models it has for a squad, what it drops as and what recycling it yields. Load fills
 * the fields and compiles the buffs into action lists; PostLoadValidate then validates those lists
 * and completes the texts, for which the race and weapon blueprints must be loaded. Queries taking
 * a squad blueprint look for that squad's override first and use the common fields otherwise.
 * ActionLists fixes the one order of lists that loading, validation and dependency collection
 * share.
 */
#include "game/gamemod/simulation/propertybags/wargear.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "engine/base/asciicase.h"
#include "engine/base/stringhelpers.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/ipbgdependencycollector.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/propertysystem/propgroupreaders.h"
#include "engine/debug/content.h"
#include "engine/localizer/localizer.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/core/slotitemmodifier.h"
#include "game/gamemod/simulation/modifiers/modifiermanager.h"
#include "game/gamemod/simulation/prerequisites/binaryexprprerequisite.h"
#include "game/gamemod/simulation/prerequisites/prerequisitekind.h"
#include "game/gamemod/simulation/prerequisites/requirementstextpredicate.h"
#include "game/gamemod/simulation/prerequisites/requirementtexts.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/expendableaction.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/uiextinfo.h"
#include "game/gamemod/simulation/propertybags/wargearbuff.h"
#include "game/gamemod/simulation/propertybags/wargearinfo.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"

const PropertyBagKey Wargear::kKey{"wargear"};

namespace
{
constexpr size_t kMaxNameLength = 255;

// The position of a name is the value cast to the matching enum, so these arrays must keep the
// order of their enums. In kQualityNames "epic" is at index 2, and that same number later picks
// the recycling multiplier.
constexpr std::array<std::string_view, 3> kForceStanceNames = {"dont_care", "melee", "range"};
constexpr std::array<std::string_view, 4> kQualityNames = {"common", "rare", "epic", "legendary"};
constexpr std::array<std::string_view, 3> kLeaderEquipTypeNames = {"leader_only",
                                                                   "leader_preferred", "no_leader"};

// The index of the text among the names (ignoring case unless `exactCase`); -1 when absent.
template <size_t N>
int32_t FindName(const std::array<std::string_view, N>& names, std::string_view text,
                 bool exactCase)
{
    for (size_t i = 0; i < N; ++i)
    {
        if (exactCase ? text == names[i] : base::EqualsNoCase(text, names[i]))
        {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// The named value of the key: its index among the names, or `fallback` with the message when
// the key is absent or names none of them.
template <size_t N>
int32_t ReadNamed(const AttributesInterface& attributes, std::string_view key,
                  const std::array<std::string_view, N>& names, bool exactCase, int32_t fallback,
                  const char* message)
{
    std::string text;
    prop::GetStringWithDefault(attributes, key, "", kMaxNameLength, text);
    const int32_t index = FindName(names, text, exactCase);
    if (index >= 0)
    {
        return index;
    }
    dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                          attributes.GetRelativeName().c_str(), "%s", message);
    return fallback;
}

// Reads a list of localised lines, joined by a line break, within the text limit.
LocString ReadJoinedLines(AttributesInterface& attributes, std::string_view table)
{
    std::u16string text;
    attributes.EnterTable(table);
    // The break depends on the position and not on the content, so an empty line in the middle
    // still leaves its break. Once the limit is reached, further lines add nothing.
    for (size_t i = 0; i < attributes.GetChildCount(); ++i)
    {
        if (i > 0)
        {
            AppendCappedText(text, u"\n", kWargearMaxTextLength);
        }
        AppendCappedText(text, prop::GetLocStringAtIndex(attributes, i).GetText(),
                         kWargearMaxTextLength);
    }
    attributes.LeaveTable();
    return LocString(text);
}

// Replaces the keys with those of the names listed in the table, in order. Empty names are
// dropped, so a position in the result need not match the position in the data: "a", "", "b" gives
// two keys.
void ReadKeyList(AttributesInterface& attributes, std::string_view table,
                 std::vector<dca::Key>& keys)
{
    keys.clear();
    attributes.EnterTable(table);
    for (size_t i = 0; i < attributes.GetChildCount(); ++i)
    {
        std::string text;
        prop::GetStringAtIndexWithDefault(attributes, i, "", kMaxNameLength, text);
        if (!text.empty())
        {
            keys.push_back(dca::GetKey(text));
        }
    }
    attributes.LeaveTable();
}

// The weapon blueprints of the list "weapons": empty names are skipped; a name that matches no
// weapon blueprint keeps its place as a null weapon, which equipping and the weapon queries
// skip.
void ReadWeapons(AttributesInterface& attributes, std::vector<const PropertyBagGroup*>& weapons)
{
    weapons.clear();
    attributes.EnterTable("weapons");
    weapons.reserve(attributes.GetChildCount());
    for (size_t i = 0; i < attributes.GetChildCount(); ++i)
    {
        std::string weaponName;
        prop::GetStringAtIndexWithDefault(attributes, i, "", 511, weaponName);
        if (weaponName.empty())
        {
            continue;
        }
        const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
        const PropertyBagGroup* group = groups != nullptr ? groups->GetGroup(weaponName) : nullptr;
        // The group is looked up by name alone, so its type is tested as well. This keeps the rule
        // the weapon queries rely on when they ask for a weapon bag: an entry is either null or a
        // weapon blueprint.
        weapons.push_back(group != nullptr && group->GetType() == BGT_Weapon ? group : nullptr);
    }
    attributes.LeaveTable();
}

// Both names are the same chapter's, ignoring ASCII case; an empty name is no chapter's.
bool SameChapter(std::u16string_view a, std::u16string_view b)
{
    // Testing a alone is enough, since an empty b then differs in size from a non-empty a.
    if (a.empty() || a.size() != b.size())
    {
        return false;
    }
    // Only A to Z are folded; accented letters have to match exactly.
    const auto lower = [](char16_t c)
    { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; };
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (lower(a[i]) != lower(b[i]))
        {
            return false;
        }
    }
    return true;
}

// The damage of a weapon's card: a whole number (cut toward zero) from 50 up, else one
// decimal place, never below 0.1.
std::u16string DamageText(float damage)
{
    char16_t buffer[32] = {};
    // A damage of 72.9 takes this branch and shows as 72, while 0.04 takes the other and is raised
    // to 0.1.
    if (damage >= 50.0f)
    {
        Localizer::ConvertNumber2Localized(static_cast<int64_t>(damage), buffer, std::size(buffer));
    }
    else
    {
        Localizer::ConvertNumber2Localized(std::max(damage, 0.1f), 1, buffer, std::size(buffer));
    }
    return buffer;
}

// Slots count from 1 in the data and from 0 in memory; 0 and 1 are both the first.
int32_t ReadSlot(const AttributesInterface& attributes)
{
    int32_t value = 0;
    prop::GetIntWithDefault(attributes, "slot", 0, value);
    // 3 becomes 2 and 1 becomes 0; a negative value passes through unchanged, so -1 stays -1.
    return value >= 1 ? value - 1 : value;
}
}  // namespace

// Fills the fields from the blueprint's table, emptying lists first so that a repeated load does
// not add to the previous one. Some steps lean on earlier ones: the race check needs the override
// model, the level text needs the level, and the buffs need the action lists already loaded. All
// reads share one cursor, so each table or child entered must be left again before the next key is
// read, also when entering it failed.
void Wargear::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    const std::string& source = attributes.GetRelativeName();
    ReadKeyList(attributes, "render_models", renderModels);
    ReadKeyList(attributes, "fx_actions", fxActions);
    {
        std::string tag;
        prop::GetStringWithDefault(attributes, "wargear_tag", "", kMaxNameLength, tag);
        const FamilyManager* families = FamilyManager::Instance();
        const FamilyTable* tags =
            families != nullptr ? &families->GetFamily(FamilyManager::kWargearTag) : nullptr;
        const int32_t index = tags != nullptr ? FindFamilyTypeIndex(*tags, tag) : -1;
        if (index >= 0)
        {
            wargearTag = index;
        }
        else
        {
            dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, source.c_str(),
                                  "%s", "Invalid wargear_tag, default to 0.");
            // The family's own default index is preferred; 0 is used when there is no family
            // manager or that default is negative.
            wargearTag = tags != nullptr && tags->defaultIndex >= 0 ? tags->defaultIndex : 0;
        }
    }
    prop::LoadDCAKey(attributes, "animation_template", animationTemplate);
    prop::LoadDCAKey(attributes, "override_drop_entity_model", overrideDropEntityModel);
    kind = static_cast<WargearKind>(
        ReadNamed(attributes, "type", kWargearKindNames, false, kWargearNone, "type is malformed"));
    consumableType = ReadNamed(attributes, "type_consumable", kWargearConsumableNames, false, 0,
                               "typeConsumable is malformed");
    name = prop::GetLocString(attributes, "name");
    basicStatistics = ReadJoinedLines(attributes, "basic_statistics_strings");
    bonusStatistics = ReadJoinedLines(attributes, "bonus_statistics_strings");
    negativeStatistics = ReadJoinedLines(attributes, "negative_statistics_strings");
    description = ReadJoinedLines(attributes, "description_strings");
    slot = ReadSlot(attributes);
    prop::GetBoolWithDefault(attributes, "can_destroy", true, canDestroy);
    ReadSpeechBlock(speech, attributes, "speech");
    prop::GetBoolWithDefault(attributes, "apply_grant_action_to_all_squads", false,
                             applyGrantActionToAllSquads);
    prop::GetBoolWithDefault(attributes, "apply_grant_action_to_all_teammates", false,
                             applyGrantActionToAllTeammates);
    prop::GetIntWithDefault(attributes, "defence", 0, defence);
    prop::GetIntWithDefault(attributes, "squad_wargear_count", 0, squadWargearCount);
    // A negative count in the data is taken as 0.
    squadWargearCount = std::max(squadWargearCount, 0);
    forceStance = static_cast<WargearForceStance>(
        ReadNamed(attributes, "force_stance", kForceStanceNames, false, kWargearStanceDontCare,
                  "force_stance is malformed, using WST_DontCare"));
    prop::GetBoolWithDefault(attributes, "terminator_armor", false, terminatorArmour);
    prop::GetBoolWithDefault(attributes, "exclusive", false, exclusive);
    prop::GetBoolWithDefault(attributes, "unique", false, unique);
    prop::GetIntWithDefault(attributes, "level", 1, level);
    race = prop::GetPropertyBagGroup(attributes, "race", BGT_Race);
    // GetDropEntityModel uses the override or else searches the tuning data by race, so with
    // neither there is no model to find. The error is only logged and the blueprint still loads.
    if (!overrideDropEntityModel.IsValid() && race == nullptr)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, source.c_str(), "%s",
                              "If race is empty then override_drop_entity_model must be set");
    }
    prop::GetBoolWithDefault(attributes, "ignore_level_requirement_when_dropping", false,
                             ignoreLevelRequirementWhenDropping);
    leaderEquipType = static_cast<WargearLeaderEquipType>(ReadNamed(
        attributes, "leader_equip_type", kLeaderEquipTypeNames, false, kWargearLeaderPreferred,
        "leader_equip_type is malformed, using WLET_LeaderPreferred"));
    // Unlike the other named values read here, the quality is compared with exact case: "rare"
    // gives the second value, while "Rare" is reported and becomes common.
    quality = static_cast<WargearQuality>(ReadNamed(attributes, "quality", kQualityNames, true,
                                                    kWargearCommon,
                                                    "quality is malformed, using WQ_Common"));
    ReadWeapons(attributes, weapons);

    attributes.EnterTable("owner_modifiers");
    ownerModifiers.clear();
    LoadModifierList(ownerModifiers, attributes);
    attributes.LeaveTable();
    ActionInfoRegistry& registry = ActionInfoRegistry::Global();
    // Paired by position with the result of ActionLists. A name moved here without moving the list
    // there would load one event's actions into the list of another.
    static constexpr std::array<std::string_view, 12> kListNames = {
        "on_equip_entity_actions",
        "on_remove_entity_actions",
        "on_equip_squad_actions",
        "on_remove_squad_actions",
        "on_grant_entity_actions",
        "on_grant_player_actions",
        "slot_item_on_equip_squad_actions",
        "slot_item_on_remove_squad_actions",
        "on_take_hit_range",
        "on_take_hit_melee",
        "on_take_hit_range_attacker",
        "on_take_hit_melee_attacker"};
    const std::array<ActionList*, 12> lists = ActionLists();
    for (size_t i = 0; i < lists.size(); ++i)
    {
        LoadActionListInTable(*lists[i], attributes, registry, kListNames[i]);
    }

    attributes.EnterTable("ui");
    prop::GetStringWithDefault(attributes, "decorator_name", "", kMaxNameLength, decoratorName);
    prop::GetStringWithDefault(attributes, "replacement_decorator", "", kMaxNameLength,
                               replacementDecorator);
    prop::GetBoolWithDefault(attributes, "combination_decorator", false, combinationDecorator);
    prop::GetStringWithDefault(attributes, "icon_name", "", kMaxNameLength, iconName);
    attributes.EnterTable("traits");
    // One trait is made for each child before any is read, so a child that is no table keeps its
    // place as a default trait and the later ones keep their positions.
    traits.assign(attributes.GetChildCount(), Trait());
    for (size_t i = 0; i < traits.size(); ++i)
    {
        Trait& trait = traits[i];
        if (attributes.EnterChild(i))
        {
            trait.name = prop::GetLocString(attributes, "trait_name");
            trait.description = prop::GetLocString(attributes, "trait_description");
            prop::GetStringWithDefault(attributes, "trait_icon", "", kMaxNameLength, trait.icon);
            prop::GetBoolWithDefault(attributes, "minion_trait", false, trait.minionTrait);
        }
        attributes.LeaveTable();
    }
    attributes.LeaveTable();
    attributes.LeaveTable();

    levelText.Clear();
    // A level of 0 or below leaves the level text empty.
    if (level >= 1)
    {
        char16_t buffer[16] = {};
        Localizer::FormatText(buffer, std::size(buffer), 9036325u, level);
        levelText = LocString(std::u16string(buffer));
    }

    // Drop types name entries of their family; a name it does not hold is reported and left
    // out, so that no drop table is indexed with -1.
    droppedBy.clear();
    const FamilyManager* families = FamilyManager::Instance();
    attributes.EnterTable("dropped_by");
    for (size_t i = 0; i < attributes.GetChildCount(); ++i)
    {
        // This local hides the member of the same name, which was read above and must not be
        // overwritten here.
        std::string name;
        prop::GetStringAtIndexWithDefault(attributes, i, "", kMaxNameLength, name);
        // Without a family manager each listed name gives -1, so each is warned about and
        // droppedBy stays empty.
        const int32_t index =
            families != nullptr
                ? FindFamilyTypeIndex(families->GetFamily(FamilyManager::kUnitWargearDropType),
                                      name)
                : -1;
        if (index >= 0)
        {
            droppedBy.push_back(index);
        }
        else
        {
            prop::Warning(attributes, "dropped_by: '%s' is no unit_wargear_drop_type",
                          name.c_str());
        }
    }
    attributes.LeaveTable();

    validCampaigns.clear();
    attributes.EnterTable("valid_campaigns");
    for (size_t i = 0; i < attributes.GetChildCount(); ++i)
    {
        std::string name;
        prop::GetStringAtIndexWithDefault(attributes, i, "", kMaxNameLength, name);
        if (!name.empty())
        {
            validCampaigns.push_back(Dictionary::Instance().GetKey(name));
        }
    }
    attributes.LeaveTable();

    requirements.clear();
    requirementsText.Clear();
    levelRequirementText.Clear();
    if (attributes.HasTable("requirements"))
    {
        LoadPrerequisites(attributes, "requirements", requirements);
        for (const std::shared_ptr<const Prerequisite>& requirement : requirements)
        {
            LocString text;
            // Only the kinds handled here put anything into the texts; the rest are still kept in
            // requirements. The texts are made once, at load time, with an empty owner, so they
            // cannot depend on who carries the item.
            switch (requirement->GetKindBit())
            {
                case PK_SquadType:
                case PK_SquadTypeAndUpgrade:
                    GetRequirementText(text, *requirement, ConstOwnerPointer());
                    break;
                case PK_Leveling:
                    // Written straight to its own member. The local text stays empty, so a level
                    // requirement does not replace the requirements text below.
                    GetRequirementText(levelRequirementText, *requirement, ConstOwnerPointer());
                    break;
                case PK_BinaryExpr:
                {
                    // The cast is unchecked and relies on the kind bit: a prerequisite reporting
                    // PK_BinaryExpr has to be a BinaryExprPrerequisite.
                    const auto& binary = static_cast<const BinaryExprPrerequisite&>(*requirement);
                    BuildBinaryRequirementText(text, binary.GetOperation(), ConstOwnerPointer(),
                                               binary.GetLeft(), binary.GetRight(),
                                               &GetFrontendRequirementsTextPredicate());
                    break;
                }
                default:
                    break;
            }
            if (!text.IsEmpty())
            {
                // A later requirement with a text replaces an earlier one.
                Localizer::FormatText(requirementsText, 9044936u, text.GetText());
            }
        }
    }

    // The buffs compile into the lists they belong to.
    LoadWargearBuffList(onEquipBuffs, attributes, "on_equip_buffs");
    LoadWargearBuffList(onTakeHitRangeBuffs, attributes, "on_take_hit_range_buffs");
    LoadWargearBuffList(onTakeHitMeleeBuffs, attributes, "on_take_hit_melee_buffs");
    // Runs after the loop above has loaded the action lists, since the buffs join lists that
    // already hold the blueprint's own actions. The buff lists are kept as well, because
    // PostLoadValidate takes the help texts from them.
    InstallWargearBuffs(onEquipBuffs, onEquipEntityActions, source);
    InstallWargearBuffs(onTakeHitRangeBuffs, onTakeHitRangeActions, source);
    InstallWargearBuffs(onTakeHitMeleeBuffs, onTakeHitMeleeActions, source);

    attributes.EnterTable("online_level_render_models");
    levelRenderModels.assign(attributes.GetChildCount(), LevelRenderModel());
    for (size_t i = 0; i < levelRenderModels.size(); ++i)
    {
        LevelRenderModel& record = levelRenderModels[i];
        if (attributes.EnterChild(i))
        {
            prop::LoadDCAKey(attributes, "render_model", record.renderModel);
            // Both bounds default to 0, so a record without them applies at level 0 only, and one
            // with just a minimum of 5 has the range 5 to 0, which no level meets.
            prop::GetIntWithDefault(attributes, "minimum_level", 0, record.minimumLevel);
            prop::GetIntWithDefault(attributes, "maximum_level", 0, record.maximumLevel);
        }
        attributes.LeaveTable();
    }
    attributes.LeaveTable();
    attributes.EnterTable("chapter_render_models");
    chapterRenderModels.assign(attributes.GetChildCount(), ChapterRenderModel());
    for (size_t i = 0; i < chapterRenderModels.size(); ++i)
    {
        ChapterRenderModel& record = chapterRenderModels[i];
        if (attributes.EnterChild(i))
        {
            prop::LoadDCAKey(attributes, "render_model", record.renderModel);
            std::string chapter;
            prop::GetStringWithDefault(attributes, "chapter_key_name", "",
                                       ChapterRenderModel::kMaxNameLength, chapter);
            // Stored as UTF-16 because SameChapter compares it unit by unit with the chapter name
            // a caller passes.
            record.chapterKeyName = ast::Utf8ToWideString(chapter);
        }
        attributes.LeaveTable();
    }
    attributes.LeaveTable();

    expendableActions.clear();
    if (attributes.HasTable("expendable_actions"))
    {
        attributes.EnterTable("expendable_actions");
        for (size_t i = 0; i < attributes.GetChildCount(); ++i)
        {
            attributes.EnterChild(i);
            std::unique_ptr<ExpendableAction> action =
                CreateExpendableAction(ReadTemplateName(attributes));
            // A template for which no action is created is left out, so the list holds no null
            // entries for its users to test.
            if (action != nullptr)
            {
                action->Load(attributes);
                expendableActions.push_back(std::move(action));
            }
            attributes.LeaveTable();
        }
        attributes.LeaveTable();
    }

    // Overrides naming no squad blueprint are left out.
    squadOverrides.clear();
    if (attributes.HasTable("multi_squads"))
    {
        attributes.EnterTable("multi_squads");
        for (size_t i = 0; i < attributes.GetChildCount(); ++i)
        {
            attributes.EnterChild(i);
            // An override stands alone and does not inherit from the common fields. If it omits
            // "exclusive" it is not exclusive even when the wargear is, if it omits "slot" it
            // takes slot 0, and if it omits "weapons" the squad gets none.
            SquadOverride entry;
            entry.squadBlueprint = prop::GetPropertyBagGroup(attributes, "sbp", BGT_Squad);
            prop::GetBoolWithDefault(attributes, "exclusive", false, entry.exclusive);
            entry.slot = ReadSlot(attributes);
            ReadKeyList(attributes, "render_models", entry.renderModels);
            prop::LoadDCAKey(attributes, "animation_template", entry.animationTemplate);
            ReadWeapons(attributes, entry.weapons);
            if (entry.squadBlueprint != nullptr)
            {
                squadOverrides.push_back(std::move(entry));
            }
            attributes.LeaveTable();
        }
        attributes.LeaveTable();
    }
}

namespace
{
// Finds the override for a squad blueprint, comparing pointers. The first match wins, so a second
// entry for the same blueprint has no effect. Null, also the answer for a null blueprint, tells
// the caller to use the common fields. The result points into squadOverrides and is valid only
// while that vector is unchanged.
const Wargear::SquadOverride* FindOverride(const Wargear& wargear,
                                           const PropertyBagGroup* squadBlueprint)
{
    if (squadBlueprint == nullptr)
    {
        return nullptr;
    }
    for (const Wargear::SquadOverride& entry : wargear.squadOverrides)
    {
        if (entry.squadBlueprint == squadBlueprint)
        {
            return &entry;
        }
    }
    return nullptr;
}
}  // namespace

// Defined here, where ExpendableAction is a complete type, as deleting one through a unique_ptr
// requires.
Wargear::Wargear() = default;
Wargear::~Wargear() = default;

// Gives the addresses of this object's lists, valid as long as the object lives. The order must
// match kListNames in Load. A new action list has to be added in both places, or it is neither
// loaded nor validated nor searched for dependencies.
std::array<ActionList*, 12> Wargear::ActionLists()
{
    return {&onEquipEntityActions,          &onRemoveEntityActions,
            &onEquipSquadActions,           &onRemoveSquadActions,
            &onGrantEntityActions,          &onGrantPlayerActions,
            &slotItemOnEquipSquadActions,   &slotItemOnRemoveSquadActions,
            &onTakeHitRangeActions,         &onTakeHitMeleeActions,
            &onTakeHitRangeAttackerActions, &onTakeHitMeleeAttackerActions};
}

// Reuses the order of the other overload so that it is written only once. The cast does no harm,
// as that overload only takes addresses. The copy is needed because an array of pointers does not
// convert to an array of pointers to const.
std::array<const ActionList*, 12> Wargear::ActionLists() const
{
    std::array<ActionList*, 12> lists = const_cast<Wargear*>(this)->ActionLists();
    std::array<const ActionList*, 12> out{};
    std::copy(lists.begin(), lists.end(), out.begin());
    return out;
}

// Builds what depends on other blueprints: the icon path from the race, the help text from the
// first weapon, and the statistics with their buff lines. The statistics are extended in place, so
// this must run once after each Load; a second run would append the same buff lines again.
void Wargear::PostLoadValidate(const PropertyBagGroup& group)
{
    // The icon: the race's texture folder (known once the races have loaded).
    const std::string& relative = group.GetFilename();
    // Takes the part behind the last backslash: "wargear\axe" gives "axe". A name without a
    // backslash, or ending in one, is used whole.
    const size_t slash = relative.rfind('\\');
    const std::string shortName = slash != std::string::npos && slash + 1 < relative.size()
                                      ? relative.substr(slash + 1)
                                      : relative;
    // An icon name from the data wins over the blueprint's short name. With no icon name and the
    // short name "axe", the path ends in "icon_wargear/axe".
    iconPath =
        BuildRaceUITexturePath(race) + "icon_wargear/" + (!iconName.empty() ? iconName : shortName);
    iconPath.resize(std::min(iconPath.size(), kMaxNameLength));
    for (ActionList* list : ActionLists())
    {
        // The buffs were compiled into these lists during Load, so their actions are validated
        // along with the ones written in the blueprint.
        ValidateActionList(ActionInfoRegistry::Global(), group, *list);
    }
    // Work goes on in copies, which start with the lines from the blueprint so that the buff lines
    // follow them. They are written back at the end.
    std::u16string bonus = bonusStatistics.GetText();
    std::u16string negative = negativeStatistics.GetText();
    CollectBuffHelpTexts(bonus, onEquipBuffs, {});
    CollectBuffDrawbackHelpTexts(negative, onEquipBuffs, {});
    // Each kind of hit has its heading, then its buffs' lines.
    const auto addTakeHitLines = [&bonus](const WargearBuffList& buffs, uint32_t heading)
    {
        // Without buffs the heading is left out too, so none stands over an empty section.
        if (buffs.empty())
        {
            return;
        }
        if (!bonus.empty())
        {
            AppendCappedText(bonus, u"\n", kWargearMaxTextLength);
        }
        AppendCappedText(bonus, Localizer::GetString(heading).GetText(), kWargearMaxTextLength);
        CollectBuffHelpTexts(bonus, buffs, {});
    };
    addTakeHitLines(onTakeHitRangeBuffs, 9076282u);
    addTakeHitLines(onTakeHitMeleeBuffs, 9076283u);

    // The help text by kind: a weapon's damage, an armour's rating; the basic lines alone for
    // any other kind, and for a weapon whose first weapon names no weapon blueprint.
    const WeaponBag* firstWeapon =
        kind == kWargearWeapon && !weapons.empty() && weapons.front() != nullptr
            ? RequireWeaponBag(*weapons.front())
            : nullptr;
    if (firstWeapon != nullptr)
    {
        Localizer::FormatText(helpText, u"%1BASIC% \n%2DAMAGE% %3DPS%", basicStatistics,
                              DamageText(firstWeapon->damageHp), Localizer::GetString(9129413u));
        const auto addLine = [](std::u16string& text, std::u16string_view line)
        {
            if (line.empty())
            {
                return;
            }
            if (!text.empty())
            {
                AppendCappedText(text, u"\n", kWargearMaxTextLength);
            }
            AppendCappedText(text, line, kWargearMaxTextLength);
        };
        // Only the first weapon contributes on-hit lines, placed after those of the buffs; further
        // weapons in the list do not show up in the texts.
        addLine(bonus, firstWeapon->onHitHelpText);
        addLine(negative, firstWeapon->onHitDrawbackText);
    }
    else if (kind == kWargearArmour)
    {
        Localizer::FormatText(helpText, u"%1BASIC% \n%2RATING% %3DAMAGE%", basicStatistics,
                              Localizer::GetString(9060976u), defence);
    }
    else
    {
        helpText = basicStatistics;
    }
    // The help text keeps the limit of the lines it is made of.
    if (helpText.GetText().size() > kWargearMaxTextLength)
    {
        std::u16string capped;
        AppendCappedText(capped, helpText.GetText(), kWargearMaxTextLength);
        helpText = LocString(capped);
    }
    bonusStatistics = LocString(bonus);
    negativeStatistics = LocString(negative);
}

// Reports the weapons of the common list and of each squad override, then what the action lists
// refer to. Null weapons stand for names that matched nothing and are skipped. A weapon listed in
// several places is passed on once for each.
void Wargear::CollectDependencies(IPBGDependencyCollector& collector) const
{
    for (const PropertyBagGroup* weapon : weapons)
    {
        if (weapon != nullptr)
        {
            collector.AddGroup(weapon);
        }
    }
    for (const SquadOverride& entry : squadOverrides)
    {
        for (const PropertyBagGroup* weapon : entry.weapons)
        {
            if (weapon != nullptr)
            {
                collector.AddGroup(weapon);
            }
        }
    }
    for (const ActionList* list : ActionLists())
    {
        collector.AddActionList(list);
    }
}

int32_t Wargear::GetSlot(const PropertyBagGroup* squadBlueprint) const
{
    const SquadOverride* entry = FindOverride(*this, squadBlueprint);
    return entry != nullptr ? entry->slot : slot;
}

bool Wargear::IsExclusive(const PropertyBagGroup* squadBlueprint) const
{
    const SquadOverride* entry = FindOverride(*this, squadBlueprint);
    return entry != nullptr ? entry->exclusive : exclusive;
}

// The reference points into this object and lasts as long as the list is unchanged. The list can
// hold null entries, which the caller has to skip, and is empty for a squad whose override names
// no weapons.
const std::vector<const PropertyBagGroup*>& Wargear::GetWeapons(
    const PropertyBagGroup* squadBlueprint) const
{
    const SquadOverride* entry = FindOverride(*this, squadBlueprint);
    return entry != nullptr ? entry->weapons : weapons;
}

dca::Key Wargear::GetAnimationTemplate(const PropertyBagGroup* squadBlueprint) const
{
    const SquadOverride* entry = FindOverride(*this, squadBlueprint);
    return entry != nullptr ? entry->animationTemplate : animationTemplate;
}

// Replaces the contents of out with the squad's own models, or the common ones without an
// override, then adds the models for the level. Level models do not depend on the squad. Both ends
// of a range count: a record from 3 to 5 is added at 3, 4 and 5 but not at 6.
void Wargear::GetRenderModels(const PropertyBagGroup* squadBlueprint, int32_t level,
                              std::vector<dca::Key>& out) const
{
    const SquadOverride* entry = FindOverride(*this, squadBlueprint);
    const std::vector<dca::Key>& own = entry != nullptr ? entry->renderModels : renderModels;
    out.assign(own.begin(), own.end());
    for (const LevelRenderModel& record : levelRenderModels)
    {
        if (record.minimumLevel <= level && level <= record.maximumLevel)
        {
            out.push_back(record.renderModel);
        }
    }
}

// Replaces the contents of out, leaving it empty when no chapter matches or the chapter name is
// empty. CollectPrecacheRenderModels depends on that empty result to choose the level models.
void Wargear::GetChapterRenderModels(std::u16string_view chapterName,
                                     std::vector<dca::Key>& out) const
{
    out.clear();
    for (const ChapterRenderModel& record : chapterRenderModels)
    {
        if (SameChapter(record.chapterKeyName, chapterName))
        {
            out.push_back(record.renderModel);
        }
    }
}

// Gathers the models that may be needed when the squad is not known, so the models of each
// override are included. Chapter models take the place of level models and are not combined with
// them. The same key can occur more than once in the result.
void Wargear::CollectPrecacheRenderModels(int32_t level, std::u16string_view chapterName,
                                          std::vector<dca::Key>& out) const
{
    // Has to come first, because this call clears out before filling it.
    GetChapterRenderModels(chapterName, out);
    if (out.empty())
    {
        for (const LevelRenderModel& record : levelRenderModels)
        {
            // A negative level means the level is not known: -1 takes the models of each range,
            // while 4 takes only those whose range holds 4.
            if (level < 0 || (record.minimumLevel <= level && level <= record.maximumLevel))
            {
                out.push_back(record.renderModel);
            }
        }
    }
    out.insert(out.end(), renderModels.begin(), renderModels.end());
    for (const SquadOverride& entry : squadOverrides)
    {
        out.insert(out.end(), entry.renderModels.begin(), entry.renderModels.end());
    }
}

// Does nothing by default; Precache still counts the model names it passes to such a loader.
void Wargear::PrecacheLoader::LoadAnimatorBlueprint(const std::string&) {}

void Wargear::PrecacheLoader::LoadTexture(const std::string&) {}

// Hands the model names and then the decorator textures to the loader. The result counts the model
// names passed on, not the textures and not whether a load succeeded; a model listed twice is
// passed and counted twice.
size_t Wargear::Precache(int32_t level, std::u16string_view chapterName,
                         PrecacheLoader& loader) const
{
    std::vector<dca::Key> models;
    CollectPrecacheRenderModels(level, chapterName, models);
    size_t loaded = 0;
    for (const dca::Key model : models)
    {
        const std::string name = dca::GetString(model);
        // A key that gives no text is neither loaded nor counted.
        if (!name.empty())
        {
            loader.LoadAnimatorBlueprint(name);
            ++loaded;
        }
    }
    const std::string folder = BuildRaceUITexturePath(race);
    const auto loadDecorator = [&](const std::string& stem)
    {
        // Each decorator has three textures that differ by suffix. A decoratorName of "x" asks for
        // "decorators/upgrades/x_self", "x_enemy" and "x_ally" below the race's folder, while a
        // replacement decorator is looked for directly under "decorators/".
        for (const char* suffix : {"_self", "_enemy", "_ally"})
        {
            std::string path = folder + stem + suffix;
            path.resize(std::min(path.size(), kMaxPrecachePathLength));
            loader.LoadTexture(path);
        }
    };
    if (!replacementDecorator.empty())
    {
        loadDecorator("decorators/" + replacementDecorator);
    }
    if (!decoratorName.empty())
    {
        loadDecorator("decorators/upgrades/" + decoratorName);
    }
    return loaded;
}

// Judges by the first weapon of the common list alone, ignoring squad overrides; an empty list or
// a null first entry counts as not melee. WargearSlotsConflict uses this in its strict comparison.
bool Wargear::IsMeleeWeapon() const
{
    return !weapons.empty() && weapons.front() != nullptr &&
           RequireWeaponBag(*weapons.front())->isMelee;
}

// Looks at the whole common list, so an item with both sorts of weapon is true here and in
// HasMeleeWeapon. The null test must come first, as the bag is fetched through the pointer.
bool Wargear::HasRangedWeapon() const
{
    return std::any_of(weapons.begin(), weapons.end(),
                       [](const PropertyBagGroup* weapon)
                       { return weapon != nullptr && !RequireWeaponBag(*weapon)->isMelee; });
}

// Can differ from IsMeleeWeapon: with a ranged weapon first and a melee weapon second, this is
// true and that one false.
bool Wargear::HasMeleeWeapon() const
{
    return std::any_of(weapons.begin(), weapons.end(),
                       [](const PropertyBagGroup* weapon)
                       { return weapon != nullptr && RequireWeaponBag(*weapon)->isMelee; });
}

// Later weapons are not considered, even if the first entry is null and a later one needs setup.
bool Wargear::FirstWeaponNeedsSetup() const
{
    if (weapons.empty() || weapons.front() == nullptr)
    {
        return false;
    }
    const WeaponBag* bag = RequireWeaponBag(*weapons.front());
    return bag->HasSetup();
}

// Adds up the slot item changes of the actions run on equipping: +2 and -1 give 1. Actions of
// other types are passed over, and the actions for removing the item are not consulted. Without
// such modifiers the answer is 0.
int32_t Wargear::GetSlotItemChange() const
{
    int32_t change = 0;
    for (const ActionInfo* action : slotItemOnEquipSquadActions)
    {
        if (const auto* modifier = dynamic_cast<const SlotItemModifier_interface*>(action))
        {
            change += modifier->GetCountChange();
        }
    }
    return change;
}

// Appends as much of the text as the limit allows and tells whether all of it fitted. The limit
// counts UTF-16 units, not characters. With a limit of 10, 8 units present and 5 to add, 2 are
// appended and the answer is false.
bool AppendCappedText(std::u16string& out, std::u16string_view text, size_t limit)
{
    // Returning here also keeps the subtraction below from wrapping round when out is already
    // longer than the limit.
    if (out.size() >= limit)
    {
        return text.empty();
    }
    size_t room = limit - out.size();
    if (text.size() <= room)
    {
        out.append(text);
        return true;
    }
    // Never keep the first half of a pair without its second.
    if (room > 0 && text[room - 1] >= 0xD800 && text[room - 1] <= 0xDBFF)
    {
        // With room for 2 units and a pair starting at the second, only the first unit is
        // appended, so the result ends one short of the limit.
        --room;
    }
    out.append(text.substr(0, room));
    return false;
}

// Tells whether two items compete for the same place on a squad, using slots and exclusiveness as
// that squad's override gives them. An item conflicts with itself whatever its kind. Otherwise the
// kinds must be equal, and the rule then depends on the kind; strict changes the result for
// weapons only. The answer is the same with a and b exchanged.
bool WargearSlotsConflict(const PropertyBagGroup* squadBlueprint, const Wargear& a,
                          const Wargear& b, bool strict)
{
    if (&a == &b)
    {
        return true;
    }
    const int32_t slotA = a.GetSlot(squadBlueprint);
    const int32_t slotB = b.GetSlot(squadBlueprint);
    const bool exclusiveA = a.IsExclusive(squadBlueprint);
    const bool exclusiveB = b.IsExclusive(squadBlueprint);
    // Relies on the order of the enum: kinds after kWargearConsumable do not conflict with another
    // item, so a kind inserted before it would fall under the slot rules below.
    if (a.kind != b.kind || a.kind > kWargearConsumable)
    {
        return false;
    }
    if (a.kind == kWargearWeapon && strict)
    {
        // The strict form wants two weapons of the same sort in the same slot and ignores the
        // leader setting. Two exclusive weapons in slots 0 and 1 do not conflict here, yet do in
        // the looser form below unless the leader settings keep them apart.
        return slotA == slotB && exclusiveA == exclusiveB && a.IsMeleeWeapon() == b.IsMeleeWeapon();
    }
    if (a.kind == kWargearWeapon || a.kind == kWargearArmour)
    {
        // An item only for leaders and one barred to leaders cannot meet on the same bearer, so
        // they do not conflict even in one slot. A leader-preferred item gets no such exception.
        const bool apart =
            (a.leaderEquipType == kWargearLeaderOnly && b.leaderEquipType == kWargearNoLeader) ||
            (a.leaderEquipType == kWargearNoLeader && b.leaderEquipType == kWargearLeaderOnly);
        return !apart && (slotA == slotB || exclusiveA || exclusiveB);
    }
    // The remaining kinds may share a slot: two items in slot 0 conflict only if at least one of
    // them is exclusive, and items in different slots do not conflict.
    return slotA == slotB && (exclusiveA || exclusiveB);
}

// The blueprint's own override comes first; otherwise the tuning data is searched for the race,
// and the first record of that race supplies the model for this kind. The key is INVALID when no
// record fits, which callers have to expect.
dca::Key Wargear::GetDropEntityModel() const
{
    if (overrideDropEntityModel.IsValid())
    {
        return overrideDropEntityModel;
    }
    const ModTuning::WargearInfo* tuning = GetWargearTuningBag();
    // The kind indexes the keys of a record below, so a value outside the kinds the tuning data
    // covers has to stop here.
    if (tuning == nullptr || kind < 0 ||
        static_cast<size_t>(kind) >= ModTuning::WargearInfo::kKindCount)
    {
        return dca::Key::INVALID;
    }
    for (const ModTuning::WargearInfo::WargearDropAttachment& record :
         tuning->dropEntityAttachments)
    {
        // Without the null test, an item with no race would match a record whose race is unset.
        if (record.race != nullptr && record.race == race)
        {
            return record.keys[static_cast<size_t>(kind)];
        }
    }
    return dca::Key::INVALID;
}

// Adds the tuning data's base to the level, multiplies by the factor for the quality and rounds
// down. At level 7 with base 10 and factor 1.5 that is 25.5, so 25. Without tuning data the base
// is 0 and the factor 1, which leaves the level itself.
float Wargear::GetRecyclingReward() const
{
    const ModTuning::WargearInfo* tuning = GetWargearTuningBag();
    const float base = tuning != nullptr ? tuning->recyclingBaseReward : 0.0f;
    // A negative quality would become a huge index and, like one beyond the end of the list, get
    // the factor 1.
    const size_t index = static_cast<size_t>(quality);
    const float multiplier = tuning != nullptr && index < tuning->recyclingMultipliers.size()
                                 ? tuning->recyclingMultipliers[index]
                                 : 1.0f;
    return std::floor((static_cast<float>(level) + base) * multiplier);
}
