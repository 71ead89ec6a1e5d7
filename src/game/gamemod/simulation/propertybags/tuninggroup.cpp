// The single tuning blueprint, in a file of its own: what needs only the tuning group does not
// link the getters of bagqueries.cpp, one of which shares its name with the survival mode's
// tuning getter.
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"

#include "engine/corvane/propertysystem/propertybaggroupmanager.h"

const PropertyBagGroup* GetTuningGroup()
{
    const PropertyBagGroupManager* manager = PropertyBagGroupManager::Instance();
    if (manager == nullptr)
    {
        return nullptr;
    }
    const PropertyBagGroup* group = manager->GetGroup(BGT_Tuning, 0);
    return group != nullptr
               ? group
               : manager->GetGroup(BGT_Tuning, PropertyBagGroupManager::GetEmptyGroupStartingID());
}
