/*
 * Goes through the children of "squad_type_names" by position and files each shown name under the
 * index its label has in the squad type family. The family has to be loaded first.
 */
#include "game/gamemod/simulation/propertybags/squadinfo.h"

#include <string>

#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"

namespace ModTuning
{
const PropertyBagKey SquadInfo::kKey{"squad"};

void SquadInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    attributes.EnterTable("squad_type_names");
    const size_t count = attributes.GetChildCount();
    squadTypeNames.assign(count, LocString());
    for (size_t i = 0; i < count; ++i)
    {
        std::string label;
        if (!attributes.GetChildLabel(i, label, FamilyManager::kMaxNameLength))
        {
            continue;
        }
        const int32_t index = FindFamilyTypeIndex(FamilyManager::kSquadType, label);
        if (index >= 0 && static_cast<size_t>(index) < count)
        {
            // The text is read at the child's position but stored at the type's index. With three
            // children of type indices 2, 0 and 5, places 2 and 0 are filled, 5 is dropped and
            // place 1 stays empty.
            squadTypeNames[static_cast<size_t>(index)] = prop::GetLocStringAtIndex(attributes, i);
        }
    }
    attributes.LeaveTable();
}
}  // namespace ModTuning
