/*
 * Reads a material's priority from the blueprint database, looked up afresh on each call, so it
 * follows a reload of the blueprints. An empty name, a missing database or an unknown material
 * gives 0.
 */
#include "game/gamemod/mod/modmaterialprioritizer.h"

#include <string>

#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"

int ModMaterialPrioritizer::GetPriority(std::string_view materialName) const
{
    const PropertyBagGroupManager* database = PropertyBagGroupManager::Instance();
    if (materialName.empty() || database == nullptr)
    {
        return 0;
    }
    // The database names its groups by path without extension.
    const PropertyBagGroup* group = database->GetGroup("Material\\" + std::string(materialName));
    if (group == nullptr)
    {
        return 0;
    }
    // A value out of range on either side becomes the maximum, so -1 gives kMaxPriority, not 0.
    const int priority = RequireMaterialBag(*group)->priority;
    return priority >= 0 && priority <= MaterialBag::kMaxPriority ? priority
                                                                  : MaterialBag::kMaxPriority;
}
