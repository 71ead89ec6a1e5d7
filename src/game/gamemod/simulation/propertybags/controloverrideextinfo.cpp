/*
 * Defines the key of a bag whose Load reads nothing.
 */
#include "game/gamemod/simulation/propertybags/controloverrideextinfo.h"

const PropertyBagKey ControlOverrideExtInfo::kKey{"control_override_ext"};
