/*
 * Loads the global wargear tuning and picks the items that drop. Load reads the tables and sizes
 * one drop list per drop type; PostLoadValidate then fills those lists from the loaded wargear
 * blueprints, so a selection made before it finds nothing. Both selection methods start from a
 * level window around the requested level, gather the items that pass IsCandidate, and widen the
 * window upwards until something is found. They then choose a list by weight and a random item
 * from it. The candidate lists are members reused by later calls, so each selection clears them
 * first.
 */
#include "game/gamemod/simulation/propertybags/wargearinfo.h"

#include <algorithm>
#include <string>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/propertysystem/propgroupreaders.h"
#include "engine/corvane/simconversions.h"
#include "engine/corvane/simmanager.h"
#include "engine/debug/content.h"
#include "engine/debug/format.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "engine/util/fourletterid.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"

namespace
{
constexpr size_t kLabelLength = 255;
constexpr size_t kMaxGroupName = 254;
// Drop types that PostLoadValidate expects in the family table; a missing one is reported as a
// load error.
constexpr std::array<const char*, 3> kRequiredDropTypes = {"boss", "mission_reward", "none"};

const FamilyTable* DropTypeFamily()
{
    const FamilyManager* families = FamilyManager::Instance();
    return families != nullptr ? &families->GetFamily(FamilyManager::kUnitWargearDropType)
                               : nullptr;
}

// Gives 0 when there is no family manager. The drop lists are then empty, and SelectDrop returns
// null for any drop type.
size_t DropTypeCount()
{
    const FamilyTable* family = DropTypeFamily();
    return family != nullptr ? family->typeNames.size() : 0;
}

// Writes the error to the content log and, when the group manager exists, also records it there
// under the blueprint's file name.
void AddLoadError(const PropertyBagGroup& group, const std::string& text)
{
    dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, group.GetFilename().c_str(),
                          "%s", text.c_str());
    if (PropertyBagGroupManager* manager = PropertyBagGroupManager::Instance())
    {
        manager->AddLoadError(group.GetFilename(), text);
    }
}

// The number of non-empty lists among the first n, with the sum of their weights.
template <class Lists, class Weight>
int32_t CountFilledLists(const Lists& lists, Weight weight, size_t n, float& sum)
{
    int32_t count = 0;
    sum = 0.0f;
    for (size_t i = 0; i < n; ++i)
    {
        if (!lists[i].empty())
        {
            ++count;
            sum += weight(i);
        }
    }
    return count;
}

// The first list whose running total of weights reaches x, or the last non-empty one.
template <class Lists, class Weight>
size_t ChooseList(const Lists& lists, Weight weight, int32_t count, float x)
{
    float total = 0.0f;
    int32_t seen = 0;
    for (size_t i = 0; i < lists.size(); ++i)
    {
        if (lists[i].empty())
        {
            continue;
        }
        total += weight(i);
        ++seen;
        // The second condition ends the walk at the last filled list even if the total has not
        // reached x, so a positive `count` always yields a filled list.
        if (total >= x || seen >= count)
        {
            return i;
        }
    }
    return lists.size();
}
}  // namespace

// A missing channel counts as 1, so an absent colour comes out white. The conversion to bytes cuts
// off the fraction: 0.5 becomes 127.
Math::Colour LoadMessageColour(AttributesInterface& attributes, std::string_view table)
{
    std::array<float, 3> values{1.0f, 1.0f, 1.0f};
    attributes.EnterTable(table);
    prop::GetFloatWithDefault(attributes, "red", 1.0f, values[0]);
    prop::GetFloatWithDefault(attributes, "green", 1.0f, values[1]);
    prop::GetFloatWithDefault(attributes, "blue", 1.0f, values[2]);
    attributes.LeaveTable();
    for (float& value : values)
    {
        // NaN clamps to 0 too, so the conversion below is always in range.
        value = value >= 0.0f ? std::min(value, 1.0f) : 0.0f;
    }
    Math::Colour colour;
    colour.red = static_cast<uint8_t>(values[0] * 255.0f);
    colour.green = static_cast<uint8_t>(values[1] * 255.0f);
    colour.blue = static_cast<uint8_t>(values[2] * 255.0f);
    colour.alpha = 255;
    return colour;
}

namespace ModTuning
{
const PropertyBagKey WargearInfo::kKey{"wargear"};

void WargearInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    // Remembers that the key was written, apart from whether it resolves. PostLoadValidate can
    // thus tell a mod without drops from one whose drop entity cannot be found.
    m_hasDropEntity = attributes.HasValue("wargear_drop_entity");
    wargearDropEntity = prop::GetPropertyBagGroup(attributes, "wargear_drop_entity", BGT_Entity);

    dropEntityAttachments.clear();
    attributes.EnterTable("wargear_drop_entity_attachments");
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    for (size_t i = 0; i < attributes.GetChildCount(); ++i)
    {
        std::string label;
        // The label is the race's name and belongs to the current table, so it is read before the
        // child is entered.
        prop::GetFieldLabelAtIndexWithDefault(attributes, i, "", kLabelLength, label);
        std::string name = "racebps\\" + label;
        name.resize(std::min(name.size(), kMaxGroupName));
        const PropertyBagGroup* race = groups != nullptr ? groups->GetGroup(name) : nullptr;
        // A race that is unknown or had load problems is skipped before its child is entered, so
        // there is no table to leave on this path.
        if (race == nullptr || !race->IsLoadedWithoutProblems())
        {
            continue;
        }
        attributes.EnterChild(i);
        WargearDropAttachment attachment;
        attachment.race = race;
        for (size_t kind = 0; kind < kKindCount; ++kind)
        {
            prop::LoadDCAKey(attributes, kWargearKindNames[kind], attachment.keys[kind]);
        }
        dropEntityAttachments.push_back(attachment);
        attributes.LeaveTable();
    }
    attributes.LeaveTable();

    prop::GetIntWithDefault(attributes, "wargear_drop_level_absolute_maximum", 0,
                            dropLevelAbsoluteMaximum);
    // The level window widens one level at a time up to this maximum on every death: a huge
    // maximum would cost millions of steps (and overflow near the int32 end).
    if (dropLevelAbsoluteMaximum < 0 || dropLevelAbsoluteMaximum > kMaxDropLevel)
    {
        const int32_t clamped = std::clamp(dropLevelAbsoluteMaximum, 0, kMaxDropLevel);
        prop::Warning(attributes,
                      "wargear_drop_level_absolute_maximum %d is out of 0..%d, using %d",
                      dropLevelAbsoluteMaximum, kMaxDropLevel, clamped);
        dropLevelAbsoluteMaximum = clamped;
    }
    prop::GetIntWithDefault(attributes, "wargear_drop_level_minimum_offset", 0,
                            dropLevelMinimumOffset);
    prop::GetIntWithDefault(attributes, "wargear_drop_level_maximum_offset", 0,
                            dropLevelMaximumOffset);

    const FamilyTable* family = DropTypeFamily();
    const size_t dropTypes = DropTypeCount();
    attributes.EnterTable("wargear_drop_probabilities");
    // One entry per drop type, starting at 0, so a type the table does not mention has no chance
    // to drop.
    dropProbabilities.assign(dropTypes, 0.0f);
    for (size_t type = 0; type < dropTypes; ++type)
    {
        // `family` may be null, but the type count is then 0 and this line is not reached.
        prop::GetFloatWithDefault(attributes, family->typeNames[type], 0.0f,
                                  dropProbabilities[type]);
    }
    attributes.LeaveTable();

    attributes.EnterTable("wargear_type_drop_probabilities");
    for (size_t kind = 0; kind < kKindCount; ++kind)
    {
        prop::GetFloatWithDefault(attributes, kWargearKindNames[kind], 0.0f,
                                  kindDropProbabilities[kind]);
    }
    attributes.LeaveTable();

    acquiredMessage = prop::GetLocString(attributes, "acquired_message");
    dropMessage = prop::GetLocString(attributes, "drop_message");

    float lifetime = 0.0f;
    prop::GetFloatWithDefault(attributes, "pickup_lifetime", 0.0f, lifetime);
    // Written in seconds in the blueprint, kept in simulation ticks.
    pickupLifetime = SecondsToTicks{}(lifetime);

    attributes.EnterTable("message_colours");
    // The position of a name here is its index in messageColours, which GetMessageColour reads by
    // quality, so the order must match.
    constexpr std::array<const char*, kColourCount> kColourNames = {"common", "rare", "epic",
                                                                    "legendary", "consumable"};
    for (size_t i = 0; i < kColourCount; ++i)
    {
        messageColours[i] = LoadMessageColour(attributes, kColourNames[i]);
    }
    attributes.LeaveTable();

    attributes.EnterTable("buffs");
    prop::GetFloatWithDefault(attributes, "slow_buff_speed", 0.0f, 1.0f, 0.0f, slowBuffSpeed);
    attributes.LeaveTable();

    attributes.EnterTable("recycling");
    prop::GetFloatWithDefault(attributes, "base_reward", 0.0f, recyclingBaseReward);
    constexpr std::array<const char*, 4> kMultiplierNames = {
        "common_multiplier", "rare_multiplier", "epic_multiplier", "legendary_multiplier"};
    for (size_t i = 0; i < kMultiplierNames.size(); ++i)
    {
        // The default of 1 leaves the base reward unchanged for a quality without its own
        // multiplier.
        prop::GetFloatWithDefault(attributes, kMultiplierNames[i], 1.0f, recyclingMultipliers[i]);
    }
    attributes.LeaveTable();

    attributes.EnterTable("wargear_tag_names");
    const size_t tagCount = attributes.GetChildCount();
    // An empty table is only reported; loading goes on with no tag names.
    if (tagCount == 0)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, "wargear_tag_names",
                              "expected >0 wargear tag names. found 0");
    }
    wargearTagNames.clear();
    wargearTagNames.reserve(tagCount);
    for (size_t i = 0; i < tagCount; ++i)
    {
        wargearTagNames.push_back(prop::GetLocStringAtIndex(attributes, i));
    }
    attributes.LeaveTable();

    // Only sized here, with one empty list per drop type. The lists are filled in
    // PostLoadValidate, which goes through the wargear blueprints.
    dropLists.assign(dropTypes, {});

    prop::GetFloatWithDefault(attributes, "max_range_ui", 0.0f, maxRangeUI);
    prop::GetFloatWithDefault(attributes, "max_damage_vs_infantry", 0.0f, maxDamageVsInfantry);
    prop::GetFloatWithDefault(attributes, "max_damage_vs_heavy_infantry", 0.0f,
                              maxDamageVsHeavyInfantry);
    prop::GetFloatWithDefault(attributes, "max_damage_vs_vehicles", 0.0f, maxDamageVsVehicles);
    prop::GetFloatWithDefault(attributes, "max_damage_vs_buildings", 0.0f, maxDamageVsBuildings);
}

// Reports problems without stopping: even after an error about the drop entity or a missing type,
// the drop lists are still built.
void WargearInfo::PostLoadValidate(const PropertyBagGroup& group)
{
    // Emptied before anything else, so a second validation does not enter items twice, and a mod
    // without drops ends up with empty lists.
    for (std::vector<const PropertyBagGroup*>& list : dropLists)
    {
        list.clear();
    }
    if (!m_hasDropEntity)
    {
        return;  // a mod without wargear drops
    }
    if (wargearDropEntity == nullptr || QueryWargearDropExtInfo(*wargearDropEntity) == nullptr)
    {
        AddLoadError(
            group,
            db::Format("GAME wargear drop entity %s must have a wargeardrop extension.",
                       wargearDropEntity != nullptr ? wargearDropEntity->GetFilename().c_str()
                                                    : "(none)"));
    }
    // Without the family tables (a database read on its own) no drop type resolves at all:
    // there is nothing to check.
    const FamilyTable* family = DropTypeFamily();
    for (const char* name : kRequiredDropTypes)
    {
        if (family != nullptr && FindFamilyTypeIndex(*family, name) < 0)
        {
            AddLoadError(group,
                         db::Format("unit_wargear_drop_type must have the type %s defined.", name));
        }
    }
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    const size_t count = groups != nullptr ? groups->GetGroupCount(BGT_Wargear) : 0;
    // Items are entered in ascending id order. Selection picks by position in these lists, so this
    // order decides which item a given roll returns.
    for (uint32_t id = 0; id < count; ++id)
    {
        const PropertyBagGroup* item = groups->GetGroup(BGT_Wargear, id);
        const Wargear* wargear = item != nullptr ? RequireWargear(*item) : nullptr;
        if (wargear == nullptr)
        {
            continue;
        }
        for (size_t type = 0; type < dropLists.size(); ++type)
        {
            // The search tests membership, so an item that names a type twice still enters that
            // list once, while one that names several types enters each of their lists.
            if (std::find(wargear->droppedBy.begin(), wargear->droppedBy.end(),
                          static_cast<int32_t>(type)) != wargear->droppedBy.end())
            {
                dropLists[type].push_back(item);
            }
        }
    }
}

// Gives a range with 0 <= low <= high <= the absolute maximum. With a maximum of 20 and offsets of
// -2 and 1, level 10 gives 8..11; level 30 is first cut to 20 and gives 18..20. Because high never
// starts above the maximum, the selection loops run at least once.
WargearInfo::Window WargearInfo::LevelWindow(int32_t level) const
{
    // Offsets and levels are read without limits: widen to 64 bits before adding.
    const int64_t top = dropLevelAbsoluteMaximum;
    const int64_t base = std::min<int64_t>(level, top);
    const int64_t low = std::min(top, std::max<int64_t>(0, base + dropLevelMinimumOffset));
    const int64_t high = std::min(top, std::max(low, base + dropLevelMaximumOffset));
    return {static_cast<int32_t>(low), static_cast<int32_t>(high)};
}

// Tests one item against level window, race, kind and campaign. `wargear` is set as soon as the
// bag is found, even if a later test rejects the item, so callers may use it only after a true
// result.
bool WargearInfo::IsCandidate(const PropertyBagGroup* group, const Wargear*& wargear,
                              const Window& window, const PropertyBagGroup* race,
                              const DropWorld& world, bool checkKind) const
{
    wargear = group != nullptr ? RequireWargear(*group) : nullptr;
    if (wargear == nullptr)
    {
        return false;
    }
    if (!wargear->ignoreLevelRequirementWhenDropping &&
        (wargear->level < window.low || wargear->level > window.high))
    {
        return false;
    }
    if (wargear->race != race)
    {
        return false;
    }
    // The range test comes before the shift, because shifting by a negative or too large count is
    // undefined. Kind 3, for example, tests the mask bit with value 8.
    if (checkKind && (wargear->kind < 0 || wargear->kind >= kWargearNone ||
                      (world.wargearDropMask & (1u << wargear->kind)) == 0))
    {
        return false;
    }
    if (world.campaignRunning)
    {
        const std::vector<Dictionary::Key>& campaigns = wargear->validCampaigns;
        // While a campaign runs, an item must list it by name; one that lists no campaign is
        // rejected.
        if (std::find(campaigns.begin(), campaigns.end(), world.campaignName) == campaigns.end())
        {
            return false;
        }
        // A unique item is held back only during a campaign, and only if the caller supplied the
        // function that tells what is already held.
        if (wargear->unique && world.holdsWargear && world.holdsWargear(*group))
        {
            return false;
        }
    }
    return true;
}

// Picks an item of one drop type, grouped by wargear kind so that the kind probabilities decide
// between groups. With `ignoreChance` both the drop roll and the kind mask are bypassed, while
// level, race and campaign still apply. Null means no drop: invalid input, a failed roll, or no
// candidate up to the maximum level.
const PropertyBagGroup* WargearInfo::SelectDrop(SimManager& sim, const DropWorld& world,
                                                const PropertyBagGroup* race, int32_t dropType,
                                                int32_t level, bool ignoreChance)
{
    if (race == nullptr || dropType < 0 || static_cast<size_t>(dropType) >= dropLists.size())
    {
        return nullptr;
    }
    if (!ignoreChance)
    {
        const float chance = static_cast<size_t>(dropType) < dropProbabilities.size()
                                 ? dropProbabilities[static_cast<size_t>(dropType)]
                                 : 0.0f;
        // With a chance of 0.25 a roll of 0.2 goes on and 0.3 ends here. Written as a negated
        // comparison, the first test also stops a NaN chance, and no roll is made for it or for a
        // chance of 0.
        if (!(chance > 0.0f) || sim.GetRand(FourLetterID("GWDT")) > chance)
        {
            return nullptr;
        }
    }
    Window window = LevelWindow(level);
    for (std::vector<const PropertyBagGroup*>& list : m_kindCandidates)
    {
        list.clear();
    }
    int32_t count = 0;
    float sum = 0.0f;
    while (window.high <= dropLevelAbsoluteMaximum)
    {
        for (const PropertyBagGroup* group : dropLists[static_cast<size_t>(dropType)])
        {
            const Wargear* wargear = nullptr;
            // IsCandidate skips its kind test when the chance is ignored, so the range is tested
            // again here, before the kind is used as an index.
            if (IsCandidate(group, wargear, window, race, world, !ignoreChance) &&
                wargear->kind >= 0 && wargear->kind < kWargearNone)
            {
                m_kindCandidates[static_cast<size_t>(wargear->kind)].push_back(group);
            }
        }
        count = CountFilledLists(
            m_kindCandidates, [this](size_t i) { return kindDropProbabilities[i]; }, kKindCount,
            sum);
        if (count > 0)
        {
            break;
        }
        // Moves on to the old top and one level above it: an empty 8..11 is followed by 11..12,
        // then 12..13. Lower levels are not searched again. The candidate lists need no clearing
        // between rounds, since another round only starts when they are all empty.
        window.low = window.high;
        ++window.high;
    }
    if (count == 0)
    {
        return nullptr;
    }
    // Scales the roll to the weights of the filled kinds alone, so the share of an empty kind
    // passes to the others. If those weights are all 0, x is 0 and the first filled kind is taken.
    const float x = sim.GetRand(FourLetterID("GWGT")) * sum;
    const size_t kind = ChooseList(
        m_kindCandidates, [this](size_t i) { return kindDropProbabilities[i]; }, count, x);
    const std::vector<const PropertyBagGroup*>& chosen = m_kindCandidates[kind];
    // The list cannot be empty here, because with a positive count ChooseList returns a filled
    // one.
    return chosen[sim.GetRandMax(static_cast<uint32_t>(chosen.size()), FourLetterID("GWGW"))];
}

// Works like SelectDrop, but the caller's weights choose between drop types and there is no roll
// on whether anything drops. The kind mask always applies, and the kind probabilities play no
// part.
const PropertyBagGroup* WargearInfo::SelectWeightedDrop(SimManager& sim, const DropWorld& world,
                                                        const PropertyBagGroup* race,
                                                        const std::vector<float>& weights,
                                                        int32_t level)
{
    if (race == nullptr)
    {
        return nullptr;
    }
    Window window = LevelWindow(level);
    // Drop types without a weight are left out: with six types and four weights only the first
    // four are searched.
    const size_t types = std::min(dropLists.size(), weights.size());
    // Sized for every drop type, though only the first `types` lists are filled. ChooseList walks
    // them all but reads a weight only for a filled list, so it never reads past the end of
    // `weights`; stale entries in the rest would break that.
    m_typeCandidates.resize(dropLists.size());
    for (std::vector<const PropertyBagGroup*>& list : m_typeCandidates)
    {
        list.clear();
    }
    int32_t count = 0;
    float sum = 0.0f;
    while (window.high <= dropLevelAbsoluteMaximum)
    {
        for (size_t type = 0; type < types; ++type)
        {
            // A type with weight 0 stays empty, so it is neither counted nor chosen, and the
            // window goes on widening if only such types have items.
            if (weights[type] == 0.0f)
            {
                continue;
            }
            for (const PropertyBagGroup* group : dropLists[type])
            {
                const Wargear* wargear = nullptr;
                if (IsCandidate(group, wargear, window, race, world, true))
                {
                    m_typeCandidates[type].push_back(group);
                }
            }
        }
        count = CountFilledLists(
            m_typeCandidates, [&weights](size_t i) { return weights[i]; }, types, sum);
        if (count > 0)
        {
            break;
        }
        window.low = window.high;
        ++window.high;
    }
    if (count == 0)
    {
        return nullptr;
    }
    const float x = sim.GetRand(FourLetterID("GWG2")) * sum;
    const size_t type = ChooseList(
        m_typeCandidates, [&weights](size_t i) { return weights[i]; }, count, x);
    const std::vector<const PropertyBagGroup*>& chosen = m_typeCandidates[type];
    return chosen[sim.GetRandMax(static_cast<uint32_t>(chosen.size()), FourLetterID("GWG3"))];
}

Math::Colour WargearInfo::GetMessageColour(const Wargear& wargear) const
{
    if (wargear.kind == kWargearConsumable)
    {
        return messageColours[kColourConsumable];
    }
    // A negative quality turns into a very large number in this conversion, so it fails the test
    // below and gets the common colour like any other unknown quality.
    const auto quality = static_cast<size_t>(wargear.quality);
    return quality < kColourConsumable ? messageColours[quality] : messageColours[kColourCommon];
}

// Appends to the caller's list without clearing it and leaves out invalid keys; a key used by
// several races is added once for each.
void WargearInfo::CollectAttachmentKeys(std::vector<dca::Key>& keys) const
{
    for (const WargearDropAttachment& attachment : dropEntityAttachments)
    {
        for (const dca::Key key : attachment.keys)
        {
            if (key != dca::Key::INVALID)
            {
                keys.push_back(key);
            }
        }
    }
}
}  // namespace ModTuning
