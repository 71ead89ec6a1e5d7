/*
 * Reads how a squad's attribute points are shared out and limited, and prepares one allocation
 * list per game mode. Load gives each of the five categories a designation, and PostLoadValidate
 * turns designations into fractions, taken from the bag's own override tables or else from the
 * levelling tuning. The lists are built only then because the tuning belongs to another bag.
 * Arrays such as designations are indexed by category, whereas the fractions of a list follow the
 * memory order of the names.
 */
#include "game/gamemod/simulation/propertybags/squadlevelingextinfo.h"

#include <algorithm>
#include <string>

#include "engine/base/stringhelpers.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/propertybags/attributepoints.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/squadupgradeextinfo.h"

const PropertyBagKey SquadLevelingExtInfo::kKey{"squad_leveling_ext"};

namespace
{
constexpr size_t kMaxDesignationLength = 31;
constexpr size_t kMaxTemplateLength = 255;

// The category names in memory order, with their category index.
constexpr std::pair<const char*, uint32_t> kMemoryOrder[5] = {
    {"health", AttributePoints::kHealth},   {"ranged", AttributePoints::kRanged},
    {"melee", AttributePoints::kMelee},     {"energy", AttributePoints::kEnergy},
    {"offense", AttributePoints::kOffense},
};

// Reads the five categories of the table, or logs that it is missing.
template <class ReadOne>
void ReadCategories(AttributesInterface& attributes, const char* table, const char* missing,
                    ReadOne readOne)
{
    // Without the table readOne is never called, so the caller's arrays keep what they held; Load
    // relies on this and sets their defaults beforehand.
    if (!attributes.HasTable(table))
    {
        dbContent::LogMessage(dbContent::MT_Note, dbContent::CT_Blueprint,
                              attributes.GetRelativeName().c_str(), "%s", missing);
        return;
    }
    attributes.EnterTable(table);
    for (const auto& [name, category] : kMemoryOrder)
    {
        readOne(name, category);
    }
    attributes.LeaveTable();
}
}  // namespace

int32_t ParseAllocationDesignation(std::string_view name)
{
    // The copy gives the compare function the terminated string it needs, which a string_view does
    // not promise. Text after 31 characters is cut off, and what matches no designation counts as
    // none.
    const std::string text(name.substr(0, kMaxDesignationLength));
    if (ast::StringEqualNoCase(text.c_str(), "primary"))
    {
        return SquadLevelingExtInfo::kPrimary;
    }
    if (ast::StringEqualNoCase(text.c_str(), "secondary"))
    {
        return SquadLevelingExtInfo::kSecondary;
    }
    if (ast::StringEqualNoCase(text.c_str(), "tertiary"))
    {
        return SquadLevelingExtInfo::kTertiary;
    }
    return SquadLevelingExtInfo::kNone;
}

// Works from the given set and designations alone and rebuilds the list completely, so it can be
// called again for the same list.
void BuildAutoAllocationList(AutoAllocationList& list, const LevelXPTableSet& set,
                             const std::array<int32_t, 5>& designations)
{
    const auto fractionOf = [&set](int32_t designation)
    {
        switch (designation)
        {
            case SquadLevelingExtInfo::kPrimary:
                return set.primary;
            case SquadLevelingExtInfo::kSecondary:
                return set.secondary;
            case SquadLevelingExtInfo::kTertiary:
                return set.tertiary;
            default:
                // A category without a designation stays in the list with fraction 0, so the list
                // has five entries in any case.
                return 0.0f;
        }
    };
    list.entries.clear();
    list.entries.reserve(5);
    list.sum = 0.0f;
    for (size_t i = 0; i < 5; ++i)
    {
        const uint32_t category = kMemoryOrder[i].second;
        const float fraction = fractionOf(designations[category]);
        // Stored by position i in the memory order, while the designation was looked up by
        // category; the two indices must not be mixed.
        list.fractions[i] = fraction;
        // The sum is not scaled to 1. With primary 0.5 and secondary 0.3, one category of each
        // gives 0.8, and two primaries with one secondary give 1.3, since each primary counts in
        // full.
        list.sum += fraction;
        list.entries.push_back({category, fraction, designations[category]});
    }
    // Orders by the numeric value of the designation, then by larger fraction. Entries with the
    // same designation have the same fraction here, so it is the stable sort that decides between
    // them and keeps their memory order; with a plain sort that order would not be guaranteed.
    std::stable_sort(list.entries.begin(), list.entries.end(),
                     [](const AutoAllocationEntry& a, const AutoAllocationEntry& b)
                     {
                         if (a.designation != b.designation)
                         {
                             return a.designation < b.designation;
                         }
                         return a.fraction > b.fraction;
                     });
}

void SquadLevelingExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    // Reset first, because a missing category table skips its reads and would otherwise leave
    // values from an earlier load.
    designations.fill(kNone);
    maxAttributePoints.fill(-1);
    maxBonusAttributePoints.fill(0);
    maxLevel = -1;
    overrideTables.reset();
    prop::GetBoolWithDefault(attributes, "auto_allocate_discretionary_points", false,
                             autoAllocateDiscretionaryPoints);
    prop::GetBoolWithDefault(attributes, "redirect_xp", false, redirectXP);
    ReadCategories(attributes, "auto_allocate_points", "auto_allocation_points table is empty.",
                   [&](const char* name, uint32_t category)
                   {
                       std::string text;
                       prop::GetStringWithDefault(attributes, name, "none", kMaxDesignationLength,
                                                  text);
                       designations[category] = ParseAllocationDesignation(text);
                   });
    ReadCategories(attributes, "max_attribute_points", "max_attribute_points table is empty.",
                   [&](const char* name, uint32_t category)
                   {
                       int32_t value = -1;
                       prop::GetIntWithDefault(attributes, name, -1, 10000, -1, value);
                       // -1 marks a maximum that was not given, while 0 is kept as a real value.
                       maxAttributePoints[category] = value < 0 ? -1 : value;
                   });
    ReadCategories(attributes, "max_bonus_attribute_points",
                   "max_bonus_attribute_points table is empty.",
                   [&](const char* name, uint32_t category) {
                       // Here a missing entry means 0 rather than -1, and negative values are
                       // outside the range.
                       prop::GetIntWithDefault(attributes, name, 0, 1000, 0,
                                               maxBonusAttributePoints[category]);
                   });
    // Counted after the designations are read. With health and melee primary and energy secondary,
    // the counts are 2, 1 and 0.
    primaryCount =
        static_cast<int32_t>(std::count(designations.begin(), designations.end(), kPrimary));
    secondaryCount =
        static_cast<int32_t>(std::count(designations.begin(), designations.end(), kSecondary));
    tertiaryCount =
        static_cast<int32_t>(std::count(designations.begin(), designations.end(), kTertiary));
    int32_t level = -1;
    prop::GetIntWithDefault(attributes, "max_level", -1, 10000, -1, level);
    maxLevel = level < 0 ? -1 : level;
    std::string overrideTemplate;
    // The table's own value, read as text, decides whether there is an override. If it is empty,
    // entries inside the table are not read and overrideTables stays null, which PostLoadValidate
    // takes as the sign to use the tuning.
    attributes.GetTableValue("leveling_override", overrideTemplate, kMaxTemplateLength);
    attributes.EnterTable("leveling_override");
    if (!overrideTemplate.empty())
    {
        overrideTables = std::make_unique<LevelXPTableSet>();
        LoadLevelTableSet(*overrideTables, attributes);
    }
    attributes.LeaveTable();
    // Emptied first so that loading again cannot keep upgrades from the previous load.
    discretionaryUpgrades.clear();
    LoadUpgradeList("discretionary_upgrades", attributes, discretionaryUpgrades);
}

void SquadLevelingExtInfo::PostLoadValidate(const PropertyBagGroup& group)
{
    if (overrideTables != nullptr)
    {
        // One override set serves all four modes, so their lists come out equal, and the tuning is
        // not consulted at all.
        for (AutoAllocationList* list : {&skirmish, &campaign, &survival, &xp2Campaign})
        {
            BuildAutoAllocationList(*list, *overrideTables, designations);
        }
        return;
    }
    const ModTuning::LevelingData* tuning = GetLevelingTuningBag();
    // Missing tuning is only noted; the four lists are left as they were, without entries being
    // built for them.
    if (tuning == nullptr)
    {
        dbContent::LogMessage(dbContent::MT_Note, dbContent::CT_Blueprint,
                              group.GetFilename().c_str(),
                              "squad_leveling_ext: no levelling tuning; nothing is allocated "
                              "automatically.");
        return;
    }
    // The designations are the same for each mode; only the fractions differ, according to the
    // tuning's own set for it.
    BuildAutoAllocationList(skirmish, tuning->skirmish, designations);
    BuildAutoAllocationList(campaign, tuning->campaign, designations);
    BuildAutoAllocationList(survival, tuning->survival, designations);
    BuildAutoAllocationList(xp2Campaign, tuning->xp2Campaign, designations);
}

int32_t SquadLevelingExtInfo::GetMaxAttributePoints(uint32_t category) const
{
    // The category is unsigned, so the upper bound is the only test needed. A result of -1 can
    // mean either an unknown category, such as 5, or a maximum that was not given.
    return category < 5 ? maxAttributePoints[category] : -1;
}
