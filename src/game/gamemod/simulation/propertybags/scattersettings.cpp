/*
 * Fills a ScatterSettings from a weapon's scatter section and then brings the values into
 * agreement with each other. Load goes through four tables in turn, each EnterTable paired with a
 * LeaveTable so that the next one opens from the section again. The corrections come after all the
 * reads, since one of them compares values from different tables.
 */
#include "game/gamemod/simulation/propertybags/scattersettings.h"

#include <algorithm>

#include "engine/debug/content.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"

namespace
{
}  // namespace

void ScatterSettings::Load(AttributesInterface& attributes, const char* source)
{
    attributes.EnterTable("angle");
    prop::GetFloatWithDefault(attributes, "angle_scatter", 5.0f, angleScatter);
    prop::GetFloatWithDefault(attributes, "fow_angle_multiplier", 1.0f, fowAngleMultiplier);
    attributes.LeaveTable();
    attributes.EnterTable("distance");
    prop::GetFloatWithDefault(attributes, "distance_scatter_max", 10.0f, distanceScatterMax);
    prop::GetFloatWithDefault(attributes, "distance_scatter_offset", 0.0f, distanceScatterOffset);
    prop::GetFloatWithDefault(attributes, "distance_scatter_ratio", 0.3f, distanceScatterRatio);
    prop::GetFloatWithDefault(attributes, "fow_distance_multiplier", 1.0f, fowDistanceMultiplier);
    attributes.LeaveTable();
    attributes.EnterTable("tilt");
    prop::GetFloatWithDefault(attributes, "max_tilt_angle", 0.0f, maxTiltAngle);
    // max_tilt_angle has to be read first, because it is the upper bound here. A negative maximum
    // counts as 0, which keeps the range from turning over.
    prop::GetFloatWithDefault(attributes, "min_tilt_angle", 0.0f, std::max(maxTiltAngle, 0.0f),
                              0.0f, minTiltAngle);
    prop::GetFloatWithDefault(attributes, "tilt_max_distance", 10.0f, tiltMaxDistance);
    prop::GetFloatWithDefault(attributes, "tilt_scatter_chance", 0.0f, tiltScatterChance);
    attributes.LeaveTable();
    attributes.EnterTable("pattern");
    prop::GetBoolWithDefault(attributes, "burst_pattern_enable", false, burstPatternEnable);
    prop::GetIntWithDefault(attributes, "distance_bracket_count_ground", 1, groundBracketCount);
    prop::GetIntWithDefault(attributes, "distance_bracket_count_air", 0, airBracketCount);
    prop::GetFloatWithDefault(attributes, "delay_bracket_change_chance", 0.0f,
                              delayBracketChangeChance);
    prop::GetBoolWithDefault(attributes, "pattern_direction_forward", true,
                             patternDirectionForward);
    prop::GetBoolWithDefault(attributes, "randomize_starting_pattern_bracket", true,
                             randomizeStartingPatternBracket);
    attributes.LeaveTable();

    // std::clamp needs a lower bound that is not above the upper one, hence the inner max: with a
    // maximum of -5 both bounds are 0 and the minimum becomes 0.
    minTiltAngle = std::clamp(minTiltAngle, 0.0f, std::max(maxTiltAngle, 0.0f));
    // A tilt_max_distance of 10 with a distance_scatter_max of 25 becomes 25.
    tiltMaxDistance = std::max(tiltMaxDistance, distanceScatterMax);
    airBracketCount = std::max(airBracketCount, 0);
    if (groundBracketCount <= 0)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, source,
                              "Scatter pattern has %d ground brackets; 1 is used.",
                              groundBracketCount);
        // Replaced only after the message, which has to show the count as it was read.
        groundBracketCount = 1;
    }
}
