#include "game/gamemod/simulation/prerequisites/ratioprerequisite.h"

#include "engine/util/attrib/attributesinterface.h"
#include "game/gamemod/simulation/prerequisites/prerequisitekind.h"

RatioPrerequisite::RatioPrerequisite(const char* source)
    : PlaceholderPrerequisite(PK_Ratio, "RatioPrerequisite", source)
{
}

bool RatioPrerequisite::IsRatioEntry(const AttributesInterface& attributes)
{
    return attributes.HasValue("structure_name") ||
           (attributes.HasValue("required_structure_name") &&
            attributes.HasValue("required_structure_count") &&
            attributes.HasValue("this_structure_count")) ||
           attributes.HasValue("squad_name") || attributes.HasValue("max_cap") ||
           attributes.HasValue("entity_blueprint_name");
}
