// The database's lookup of the blueprint an entity or a squad was made from.
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"

const PropertyBagGroup* PropertyBagGroupManager::GetPropertyBagGroup(const Entity* entity)
{
    return entity != nullptr ? entity->GetBlueprint() : nullptr;
}

const PropertyBagGroup* PropertyBagGroupManager::GetPropertyBagGroup(const Squad* squad)
{
    return squad != nullptr ? squad->GetBlueprint() : nullptr;
}
