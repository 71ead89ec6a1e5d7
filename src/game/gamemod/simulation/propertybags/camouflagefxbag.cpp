/*
 * Loads the four action lists of a shared camouflage effect, checks them after loading and hands
 * them to the dependency collector. Load and PostLoadValidate both go through the global action
 * registry, and validation edits the lists that Load filled. A further list would have to be named
 * in all three methods.
 */
#include "game/gamemod/simulation/propertybags/camouflagefxbag.h"

#include <array>

#include "engine/corvane/propertysystem/ipbgdependencycollector.h"
#include "engine/util/attrib/attributesinterface.h"

const PropertyBagKey CamouflageFxBag::kKey{"camouflage_fx_bag"};

void CamouflageFxBag::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    ActionInfoRegistry& registry = ActionInfoRegistry::Global();
    // Each pair ties a member to its table key, so the loop below fills the members directly
    // through the pointers.
    const std::array<std::pair<ActionList*, const char*>, 4> lists = {{
        {&onConcealedActions, "on_concealed_actions"},
        {&onPartiallyRevealedActions, "on_partially_revealed_actions"},
        {&onRevealedActions, "on_revealed_actions"},
        {&onOffActions, "on_off_actions"},
    }};
    for (const auto& [list, key] : lists)
    {
        LoadActionListInTable(*list, attributes, registry, key);
    }
}

void CamouflageFxBag::PostLoadValidate(const PropertyBagGroup& group)
{
    ActionInfoRegistry& registry = ActionInfoRegistry::Global();
    for (ActionList* list :
         {&onConcealedActions, &onPartiallyRevealedActions, &onRevealedActions, &onOffActions})
    {
        ValidateActionList(registry, group, *list);
    }
}

void CamouflageFxBag::CollectDependencies(IPBGDependencyCollector& collector) const
{
    for (const ActionList* list :
         {&onConcealedActions, &onPartiallyRevealedActions, &onRevealedActions, &onOffActions})
    {
        collector.AddActionList(list);
    }
}
