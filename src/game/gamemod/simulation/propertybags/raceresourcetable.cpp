/*
 * Fills a race's economy from its blueprint by walking nested tables: the population pairs are
 * read in place, while the income cap and resource amounts go through shared readers. Every
 * EnterTable has its LeaveTable, so the caller's current table is current again at the end.
 */
#include "game/gamemod/simulation/propertybags/raceresourcetable.h"

#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"

void RaceResourceTable::Read(AttributesInterface& attributes, std::string_view section)
{
    attributes.EnterTable(section);  // an absent table reads every default

    attributes.EnterTable("race_population_cap_table");
    prop::GetIntWithDefault(attributes, "base_personnel_cap", 0, basePopulationCap.personnel);
    prop::GetIntWithDefault(attributes, "base_vehicle_cap", 0, basePopulationCap.vehicle);
    prop::GetIntWithDefault(attributes, "max_personnel_cap", 0, maxPopulationCap.personnel);
    prop::GetIntWithDefault(attributes, "max_vehicle_cap", 0, maxPopulationCap.vehicle);
    attributes.LeaveTable();

    attributes.EnterTable("population_upkeep_threshold");
    // The first two numbers are the allowed range and the third is the default, so an absent
    // threshold reads as 0.
    prop::GetIntWithDefault(attributes, "personnel", 0, 1000, 0, upkeepThreshold.personnel);
    prop::GetIntWithDefault(attributes, "vehicle", 0, 1000, 0, upkeepThreshold.vehicle);
    attributes.LeaveTable();

    ReadIncomeCap(attributes, "income_cap", incomeCap);
    // The default is a fresh ResourceAmount, so values left from an earlier read are not kept.
    ReadResourceAmount(attributes, "starting_resources", ResourceAmount{}, startingResources);
    ReadResourceAmount(attributes, "resource_max_cap", ResourceAmount{}, resourceMaxCap);

    attributes.LeaveTable();
}
