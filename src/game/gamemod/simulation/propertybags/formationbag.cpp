/*
 * Reads formations and squad distributions and answers queries about them. FormationBag::Load
 * scales the spots and builds two views of them: the flat list in file order, and one row per
 * element with offsets relative to its first spot, which GetSpotOffset turns back into formation
 * space. SquadDistributionBag holds element counts by squad size, and both bags share the element
 * names and ids defined here.
 */
#include "game/gamemod/simulation/propertybags/formationbag.h"

#include <limits>
#include <string>

#include "engine/corvane/simconversions.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"

const PropertyBagKey FormationBag::kKey{"formation_bag"};
const PropertyBagKey SquadDistributionBag::kKey{"squad_distribution_bag"};

namespace
{
// The position in this list is the element id. These strings are also the keys that
// SquadDistributionBag::Load reads, so renaming one changes both blueprint formats.
constexpr std::array<const char*, kFormationElementCount> kElementNames{
    "core", "support", "left_flank", "right_flank"};
constexpr size_t kMaxElementNameLength = 63;
// GetElementRow returns a reference, so the empty result for a bad id needs an object that
// outlives the call.
const PropertyBagVector<Math::Vector2f> kNoRow;
}  // namespace

const char* GetElementName(ElementID id)
{
    return id >= 0 && id < kFormationElementCount ? kElementNames[static_cast<size_t>(id)]
                                                  : nullptr;
}

ElementID GetElementFromName(std::string_view name)
{
    for (size_t i = 0; i < kElementNames.size(); ++i)
    {
        if (!name.empty() && name == kElementNames[i])
        {
            return static_cast<ElementID>(i);
        }
    }
    return -1;
}

void FormationBag::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    constexpr float kLargest = std::numeric_limits<float>::max();
    prop::GetFloatWithDefault(attributes, "scale", 0.0f, 10000000.0f, 0.0f, scale);
    prop::GetFloatWithDefault(attributes, "follower_drift_rate", 0.0f, 50.0f, 0.3f,
                              followerDriftRate);
    prop::GetFloatWithDefault(attributes, "follower_drift_cap", 0.0f, 100.0f, 1.0f,
                              followerDriftCap);
    float degrees = 360.0f;
    prop::GetFloatWithDefault(attributes, "symmetry_angle", 1.0f, 360.0f, 360.0f, degrees);
    symmetryAngle = DegreesToRadians()(degrees);
    float degreesPerSecond = kLargest;
    prop::GetFloatWithDefault(attributes, "turn_rate", 0.0f, kLargest, kLargest, degreesPerSecond);
    // The conversion takes two steps, degrees to radians and then seconds to ticks: 90 degrees per
    // second is first about 1.571 radians per second, then that amount's share for one tick.
    turnRate = PerSecondToPerTick()(DegreesPerSecToRadiansPerSec()(degreesPerSecond));
    prop::GetFloatWithDefault(attributes, "look_ahead_time", 0.0f, 100.0f, 2.5f, lookAheadTime);
    prop::GetFloatWithDefault(attributes, "follower_move_slop", 0.0f, 5.0f, 2.0f, followerMoveSlop);

    attributes.EnterTable("spot_offsets");
    const size_t count = attributes.GetChildCount();
    spots.assign(count, Spot{});
    // The rows are filled by push_back and the first spot of an empty row becomes its anchor, so
    // leftovers from an earlier load would give wrong anchors.
    for (auto& row : elementRows)
    {
        row.clear();
    }
    for (size_t i = 0; i < count; ++i)
    {
        attributes.EnterChild(i);
        Spot& spot = spots[i];
        prop::GetFloatWithDefault(attributes, "x", 0.0f, spot.x);
        prop::GetFloatWithDefault(attributes, "y", 0.0f, spot.y);
        // Scaling comes before the rows are built, so anchors and relative offsets are both in
        // scaled units and must not be multiplied by the scale again.
        spot.x *= scale;
        spot.y *= scale;
        std::string name;
        prop::GetStringWithDefault(attributes, "element", "", kMaxElementNameLength, name);
        const ElementID element = GetElementFromName(name);
        spot.element = element < 0 ? 0 : element;
        PropertyBagVector<Math::Vector2f>& row = elementRows[static_cast<size_t>(spot.element)];
        // With scale 2, the spots (2, 0) and (5, 1) of one element become (4, 0) and (10, 2), and
        // the row holds (4, 0) and (6, 2). GetSpotOffset for k = 1 adds them up to (10, 2) again.
        if (row.empty())
        {
            row.push_back({spot.x, spot.y});
        }
        else
        {
            row.push_back({spot.x - row[0].x, spot.y - row[0].y});
        }
        attributes.LeaveTable();
    }
    attributes.LeaveTable();
    // Element 0 always gets an anchor, even if the file gives spots to other elements only. This
    // origin is not added to spots, so it does not shift the centre.
    if (elementRows[0].empty())
    {
        elementRows[0].push_back({0.0f, 0.0f});
    }
    // At least one spot must exist, or the mean below would divide by zero.
    if (spots.empty())
    {
        spots.push_back(Spot{});
    }
    float sumX = 0.0f;
    float sumY = 0.0f;
    for (const Spot& spot : spots)
    {
        sumX += spot.x;
        sumY += spot.y;
    }
    const float inverse = 1.0f / static_cast<float>(spots.size());
    spotCentre = {sumX * inverse, sumY * inverse};
}

const PropertyBagVector<Math::Vector2f>& FormationBag::GetElementRow(ElementID element) const
{
    return element >= 0 && element < kFormationElementCount
               ? elementRows[static_cast<size_t>(element)]
               : kNoRow;
}

Math::Vector2f FormationBag::GetSpotOffset(ElementID element, size_t k) const
{
    const PropertyBagVector<Math::Vector2f>& row = GetElementRow(element);
    if (row.empty())
    {
        return {0.0f, 0.0f};
    }
    // The anchor is stored in absolute form, so k = 0 must not reach the sum below, which would
    // count it twice.
    if (k == 0 || k >= row.size())
    {
        return row[0];
    }
    return {row[0].x + row[k].x, row[0].y + row[k].y};
}

void SquadDistributionBag::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    // Rows are appended, so old ones have to go first. The position of a row is the squad size it
    // serves, which makes the first row the one for zero members.
    rows.clear();
    attributes.EnterTable("entities_per_element");
    const size_t count = attributes.GetChildCount();
    rows.reserve(count);
    for (size_t k = 0; k < count; ++k)
    {
        attributes.EnterChild(k);
        Row row{};
        for (ElementID e = 0; e < kFormationElementCount; ++e)
        {
            prop::GetIntWithDefault(attributes, GetElementName(e), 0, row[static_cast<size_t>(e)]);
        }
        rows.push_back(row);
        attributes.LeaveTable();
    }
    attributes.LeaveTable();
}

SquadDistributionBag::Row SquadDistributionBag::GetRow(size_t members) const
{
    if (rows.empty())
    {
        return Row{};
    }
    // With five rows, for 0 to 4 members, a squad of 3 gets rows[3] and a squad of 7 gets the row
    // for 4.
    return members < rows.size() ? rows[members] : rows.back();
}
