#include "game/gamemod/simulation/propertybags/wargear.h"

#include "engine/util/attrib/attributesinterface.h"

void Wargear::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    requirements.clear();
    if (attributes.HasTable("requirements"))
    {
        LoadPrerequisites(attributes, "requirements", requirements);
    }
}
