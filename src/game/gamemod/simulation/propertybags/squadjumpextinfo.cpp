/*
 * Reads the jump settings, leaving the nested tables to the shared readers for jump info and
 * reticule. Those read from the current table, so each call stands between EnterTable and
 * LeaveTable, while the requirements are found by name from the bag's own table. The delay's
 * default of 0.3 seconds goes with the field's initial 3 ticks.
 */
#include "game/gamemod/simulation/propertybags/squadjumpextinfo.h"

#include "engine/corvane/simconversions.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"

const PropertyBagKey SquadJumpExtInfo::kKey{"squad_jump_ext"};

void SquadJumpExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    attributes.EnterTable("jump_info");
    ReadJumpInfo(jumpInfo, attributes);
    attributes.LeaveTable();
    float delay = 0.3f;
    prop::GetFloatWithDefault(attributes, "jump_delay_max", 0.3f, delay);
    jumpDelayMax = SecondsToTicks()(delay);
    prop::GetBoolWithDefault(attributes, "test_3d_range", false, test3DRange);
    attributes.EnterTable("ui_reticule");
    ReadRangeReticuleDisplay(uiReticule, attributes);
    attributes.LeaveTable();
    prop::GetFloatWithDefault(attributes, "energy_cost", 0.0f, energyCost);
    prop::GetFloatWithDefault(attributes, "energy_per_distance", 1.0f, energyPerDistance);
    LoadPrerequisites(attributes, "requirements", requirements);
}
