/*
 * Checks a level threshold and, if a category is chosen, a range of attribute points. Load fills
 * the public fields from the attributes, and both checks then read them without changing them. The
 * record check takes its numbers from the stored record, while the owner check asks
 * PrerequisiteOwnerQueries for the current ones. Both share AttributePointsInRange, and a failed
 * record check can add the text built by GetFailureText.
 */
#include "game/gamemod/simulation/prerequisites/levelingprerequisite.h"

#include <array>
#include <string>

#include "engine/base/stringhelpers.h"
#include "engine/localizer/localizer.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/prerequisites/prerequisitekind.h"
#include "game/gamemod/simulation/prerequisites/prerequisiteownerqueries.h"
#include "game/gamemod/simulation/propertybags/attributepoints.h"

namespace
{
constexpr size_t kMaxCategoryLength = 31;
constexpr uint32_t kTextID = 9130054;
constexpr uint32_t kDiscretionaryTextID = 9040025;
// Indexed by category, in the same order as kCategoryNames; a change to one table must be made in
// the other too, or the text names the wrong category.
constexpr std::array<uint32_t, 5> kCategoryNameIDs = {9040026, 9040032, 9040028, 9040030, 9138596};
constexpr std::array<const char*, 5> kCategoryNames = {"health", "energy", "melee", "ranged",
                                                       "offense"};
}  // namespace

// The position of the match in kCategoryNames is the category, so the table's order fixes the
// numbers: "Melee" gives 2. An empty name matches nothing and gives kNone.
uint32_t ParseAttributeCategory(std::string_view name)
{
    // A string_view need not end in a null character, which the C-string comparison needs, hence
    // the copy.
    const std::string text(name);
    for (uint32_t i = 0; i < kCategoryNames.size(); ++i)
    {
        if (ast::StringEqualNoCase(text.c_str(), kCategoryNames[i]))
        {
            return i;
        }
    }
    return AttributePoints::kNone;
}

std::shared_ptr<LevelingPrerequisite> LevelingPrerequisite::Load(AttributesInterface& attributes)
{
    auto requirement = std::make_shared<LevelingPrerequisite>();
    prop::GetIntWithDefault(attributes, "level_threshold", 0, 100000, 0,
                            requirement->levelThreshold);
    prop::GetIntWithDefault(attributes, "attrib_points_min", 0, 100000, 0,
                            requirement->attribPointsMin);
    // The default equals the upper limit, so leaving the key out sets no practical ceiling within
    // the accepted range.
    prop::GetIntWithDefault(attributes, "attrib_points_max", 0, 100000, 100000,
                            requirement->attribPointsMax);
    std::string category;
    prop::GetStringWithDefault(attributes, "attrib_points_category", "", kMaxCategoryLength,
                               category);
    requirement->category = ParseAttributeCategory(category);
    prop::GetBoolWithDefault(attributes, "consider_only_discretionary_points", false,
                             requirement->considerOnlyDiscretionaryPoints);
    return requirement;
}

bool LevelingPrerequisite::IsSatisfiedByRecord(const PrerequisiteRecord& record, int32_t,
                                               std::vector<LocString>* texts) const
{
    bool met = false;
    if (record.level >= levelThreshold)
    {
        if (category == AttributePoints::kNone)
        {
            // Without a category the level alone decides, and the point limits are not looked at.
            met = true;
        }
        else if (considerOnlyDiscretionaryPoints && record.attributePoints != nullptr)
        {
            met = AttributePointsInRange(record.attributePoints->Get(category));
        }
    }
    if (!met && texts != nullptr)
    {
        LocString text;
        // An empty owner will do, because GetFailureText builds its text from the requirement's
        // fields alone.
        GetFailureText(text, ConstOwnerPointer());
        texts->push_back(std::move(text));
    }
    return met;
}

bool LevelingPrerequisite::IsSatisfiedByOwner(const ConstOwnerPointer& owner,
                                              const PropertyBagGroup*, int32_t,
                                              PrerequisiteCaller) const
{
    if (owner.GetKind() != OwnerPointer::OP_Entity && owner.GetKind() != OwnerPointer::OP_Squad)
    {
        return false;
    }
    const auto points = PrerequisiteOwnerQueries::Instance().GetLevelingPoints(owner);
    // The level is widened to 64 bits so that the comparison with the signed threshold is a signed
    // one. Missing points fail before they are dereferenced.
    if (!points || static_cast<int64_t>(points->level) < levelThreshold)
    {
        return false;
    }
    if (category < AttributePoints::kNone)
    {
        // Discretionary points are spent plus bonus, added in 64 bits so that the sum can't
        // overflow 32. With spent 3, bonus 2 and total 9, a range of 4 to 6 passes on the
        // discretionary 5 but fails on the total.
        const int64_t value =
            considerOnlyDiscretionaryPoints
                ? static_cast<int64_t>(points->spent.Get(category)) + points->bonus.Get(category)
                : static_cast<int64_t>(points->total.Get(category));
        if (!AttributePointsInRange(value))
        {
            return false;
        }
    }
    return true;
}

void LevelingPrerequisite::GetFailureText(LocString& out, const ConstOwnerPointer&) const
{
    // The size test keeps the "no category" value, 5, from indexing past the five entries; the
    // name is then empty.
    const LocString categoryName = category < kCategoryNameIDs.size()
                                       ? Localizer::GetString(kCategoryNameIDs[category])
                                       : LocString();
    char16_t level[32];
    char16_t minimum[32];
    Localizer::ConvertNumber2Localized(levelThreshold, level, std::size(level));
    Localizer::ConvertNumber2Localized(attribPointsMin, minimum, std::size(minimum));
    const LocString discretionary =
        considerOnlyDiscretionaryPoints ? Localizer::GetString(kDiscretionaryTextID) : LocString();
    // The arguments are passed by position for the string's placeholders, so their order matters.
    // The maximum is not among them, so the text is the same when a value is too high.
    Localizer::FormatText(out, kTextID, categoryName, level, minimum, discretionary);
}
