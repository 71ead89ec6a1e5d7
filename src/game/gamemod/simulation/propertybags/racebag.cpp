#include "game/gamemod/simulation/propertybags/racebag.h"

#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"

const PropertyBagKey RaceBag::kKey{"race_bag", true};

void RaceBag::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    prop::GetIntWithDefault(attributes, "race_id", 0, 255, 0, raceId);
    attributes.EnterTable("race_path");
    prop::GetStringWithDefault(attributes, "path_name", "", kMaxPathNameLength, pathName);
    attributes.LeaveTable();
}
