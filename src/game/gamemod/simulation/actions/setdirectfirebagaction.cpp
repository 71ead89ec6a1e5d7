/*
 * Resolves a blueprint name to a property bag group once, at load, and later points the direct
 * fire extensions of the target's entities at that group. Load rejects a name that finds nothing,
 * while Execute checks that the group really holds a direct fire bag. No running action is
 * returned, so nothing here switches an entity back.
 */
#include "game/gamemod/simulation/actions/setdirectfirebagaction.h"

#include <string>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/targetentities.h"
#include "game/gamemod/simulation/extensions/directfireext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/directfirebag.h"

namespace
{
}  // namespace

bool SetDirectFireBagAction::Load(AttributesInterface& attributes)
{
    std::string name;
    prop::GetStringWithDefault(attributes, "direct_fire_bag", "", kMaxNameLength, name);
    const std::string source = attributes.GetRelativeName();
    // Kept apart from the lookup below so that a missing name and an unknown name log different
    // messages.
    if (name.empty())
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, source.c_str(),
                              "SetDirectFireBagAction: no direct fire bag specified!");
        return false;
    }
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    // Without a manager the pointer becomes null and Load fails with the same message as for an
    // unknown name.
    directFireGroup = groups != nullptr ? groups->GetGroup(name) : nullptr;
    if (directFireGroup == nullptr)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, source.c_str(),
                              "SetDirectFireBagAction: invalid direct fire bag specified!");
        return false;
    }
    return true;
}

std::unique_ptr<Action> SetDirectFireBagAction::Execute(const ConstOwnerPointer&,
                                                        const Target& target,
                                                        const ActionExecuteContext&) const
{
    for (const Entity* entity : GetTargetEntities(target))
    {
        DirectFireExt* directFire = entity != nullptr ? DirectFireExt::Of(*entity) : nullptr;
        // Load accepts a group of whatever kind the manager finds, so the bag is tested here; when
        // it is null the entity keeps its present group.
        if (directFire != nullptr && directFireGroup != nullptr &&
            RequireDirectFireBag(*directFireGroup) != nullptr)
        {
            directFire->SetDirectFireGroup(directFireGroup);
        }
    }
    // Null says nothing about success: it is returned whether or not an entity was switched.
    return nullptr;
}
