/*
 * Reads the four ratings by walking a name table in step with the array, so a name's position
 * decides which rating it fills.
 */
#include "game/gamemod/simulation/propertybags/unitratings.h"

#include <iterator>

#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"

namespace
{
constexpr float kRatingLimit = 9.9f;
constexpr const char* kRatingNames[] = {"vs_infantry", "vs_lightarmor", "vs_heavyarmor",
                                        "vs_structures"};
// This checks only the count; the order of the names must be kept by hand to match UnitRatings.
static_assert(std::size(kRatingNames) == std::tuple_size_v<UnitRatings>);
}  // namespace

void ReadUnitRatings(UnitRatings& ratings, AttributesInterface& attributes)
{
    attributes.EnterTable("ui_unit_ratings");
    for (size_t i = 0; i < ratings.size(); ++i)
    {
        prop::GetFloatWithDefault(attributes, kRatingNames[i], -kRatingLimit, kRatingLimit, 0.0f,
                                  ratings[i]);
    }
    attributes.LeaveTable();
}
