/*
 * Reads the list of ticker values from the tuning blueprint and answers lookups by option index.
 * Load cuts a long list and fills an empty one with the default, so a lookup after it has an
 * element 0 to fall back on.
 */
#include "game/gamemod/simulation/propertybags/victorypointinfo.h"

#include <cstdint>

#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"

const PropertyBagKey ModTuning::VictoryPoint::kKey{"victory_point"};

void ModTuning::VictoryPoint::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    tickerOptionValues.clear();
    // An absent table is an empty frame of no children; the frame is left either way.
    attributes.EnterTable("ticker_option_values");
    {
        size_t count = attributes.GetChildCount();
        if (count > kMaxTickerValues)
        {
            prop::Warning(attributes, "%zu ticker option values, only the first %zu are kept",
                          count, kMaxTickerValues);
            count = kMaxTickerValues;
        }
        tickerOptionValues.resize(count);
        for (size_t i = 0; i < count; ++i)
        {
            prop::GetFloatAtIndexWithDefault(attributes, i, kDefaultTickerValue,
                                             tickerOptionValues[i]);
        }
    }
    attributes.LeaveTable();
    if (tickerOptionValues.empty())
    {
        tickerOptionValues.push_back(kDefaultTickerValue);
    }
}

float ModTuning::VictoryPoint::GetTickerOptionValue(int32_t index) const
{
    // The list is public and may have been emptied since Load; without this test the fallback to
    // element 0 would read past the end.
    if (tickerOptionValues.empty())
    {
        return kDefaultTickerValue;
    }
    // The sign is tested before the cast, which would turn -1 into a huge index. With three
    // values, 2 gives the third, 3 and -1 the first.
    const bool inside = index >= 0 && static_cast<size_t>(index) < tickerOptionValues.size();
    return tickerOptionValues[inside ? static_cast<size_t>(index) : 0];
}
