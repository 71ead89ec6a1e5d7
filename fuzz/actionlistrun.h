#pragma once

// The run both action-list fuzz targets make of a parsed blueprint text: in a fresh action
// world, each of the first 8 top-level tables is loaded as an action list, validated, executed
// on a position and its running actions advanced for `passes` updates. With `clearRunning`,
// the actions still running are cleared before the world goes.

#include <cstdint>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/attributetree.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/actions/core/actionworld.h"

inline void RunTopLevelActionLists(const AttributeTree& tree, ActionInfoRegistry& registry,
                                   const char* groupName, int passes, bool clearRunning)
{
    const PropertyBagGroup group(groupName, groupName, 0, 0);
    ActionWorld world;
    world.MakeCurrent();
    const AttrNode& root = tree.GetNode(AttributeTree::kRoot);
    for (uint32_t i = 0; i < root.childCount && i < 8; ++i)
    {
        AttributesInterface attributes(tree, group.GetFilename());
        attributes.EnterChild(i);
        ActionList list;
        LoadActionList(list, attributes, registry, true);
        ValidateActionList(registry, group, list);
        Target target;
        target.SetPosition({1.0f, 0.0f, 1.0f});
        ExecuteActionListOnTarget(list, target);
        for (int pass = 0; pass < passes; ++pass)
        {
            world.GetUpdater().Update();
        }
        attributes.LeaveTable();
    }
    if (clearRunning)
    {
        world.GetUpdater().Clear();
    }
}
