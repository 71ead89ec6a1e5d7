/*
 * Both bags read their list from a table of the same name through LoadPrerequisites; they differ
 * in key and in the blueprint type they belong to.
 */
#include "game/gamemod/simulation/propertybags/prerequisiteextinfo.h"

const PropertyBagKey PrerequisiteExtInfo::kKey{"requirement_ext"};
const PropertyBagKey SquadPrerequisiteExtInfo::kKey{"squad_requirement_ext"};

namespace
{
constexpr const char* kTableName = "requirement_table";
}

void PrerequisiteExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    LoadPrerequisites(attributes, kTableName, requirements);
}

void SquadPrerequisiteExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    LoadPrerequisites(attributes, kTableName, requirements);
}
