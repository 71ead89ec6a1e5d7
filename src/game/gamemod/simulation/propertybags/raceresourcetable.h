#pragma once

// A race's economy as its blueprint gives it ("mp_resource_info" outside campaign games,
// "campaign_resource_info" in them): population caps, the upkeep thresholds, the income cap,
// the starting resources and the stockpile caps.

#include <string_view>

#include "game/gamemod/simulation/propertybags/resourceamount.h"

class AttributesInterface;

struct RaceResourceTable
{
    PopulationPair basePopulationCap;  // "base_personnel_cap", "base_vehicle_cap"
    PopulationPair maxPopulationCap;   // "max_personnel_cap", "max_vehicle_cap"
    PopulationPair upkeepThreshold;    // "population_upkeep_threshold" (0..1000 each)
    ResourceAmount incomeCap;          // "income_cap", per tick (read per second)
    ResourceAmount startingResources;  // "starting_resources"
    ResourceAmount resourceMaxCap;     // "resource_max_cap"; 0 means no cap

    // Reads the table `section` of the current table.
    void Read(AttributesInterface& attributes, std::string_view section);
};
