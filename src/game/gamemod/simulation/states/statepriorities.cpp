/*
 * Walks tables of ids in table order and stops at the first entry that qualifies, so the order of
 * the caller's table alone decides the winner. FindAcceptingState and FindDefaultCommand look each
 * id up in the controller and need a ModState behind it; FindIdleState builds on the former, and
 * PickPreferred compares plain ids.
 */
#include "game/gamemod/simulation/states/statepriorities.h"

#include <algorithm>

#include "engine/corvane/controller/controllerbase.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/debug/fatal.h"
#include "game/gamemod/simulation/states/modstate.h"

namespace StatePriorities
{
ModState* FindAcceptingState(const ControllerBase& controller, std::span<const int32_t> ids,
                             const WorldCommand* command)
{
    for (int32_t id : ids)
    {
        auto* state = ExtensionCast<ModState*>(controller.QIState(id));
        if (state != nullptr && state->AcceptsCommand(command))
        {
            return state;
        }
    }
    return nullptr;
}

BaseState* FindIdleState(const ControllerBase& controller, std::span<const int32_t> ids,
                         const PropertyBagGroup* blueprint)
{
    if (ModState* idle = FindAcceptingState(controller, ids, nullptr))
    {
        return idle;
    }
    // The raw QIState result counts here, without the ModState cast, so a state of another kind
    // also makes the table count as present and leads to the fatal stop instead of null.
    const bool hasAny =
        std::any_of(ids.begin(), ids.end(),
                    [&controller](int32_t id) { return controller.QIState(id) != nullptr; });
    if (!hasAny)
    {
        return nullptr;
    }
    const char* name = blueprint != nullptr ? blueprint->GetFilename().c_str() : "<none>";
    dbFatalf("MOD -- No idle state for controller %s", name);
}

uint32_t FindDefaultCommand(const ControllerBase& controller, std::span<const int32_t> ids,
                            const Entity* target, const Math::Vector3f& position)
{
    for (int32_t id : ids)
    {
        const auto* state = ExtensionCast<const ModState*>(controller.QIState(id));
        const uint32_t command = state != nullptr ? state->DefaultCommand(target, position) : 0;
        if (command != 0)
        {
            return command;
        }
    }
    return 0;
}

uint32_t PickPreferred(std::span<const uint32_t> preference, std::span<const uint32_t> candidates)
{
    // The outer loop runs over the preferences, so the order of the candidates has no influence:
    // preference {5, 9} with candidates {9, 5} gives 5.
    for (uint32_t id : preference)
    {
        if (std::find(candidates.begin(), candidates.end(), id) != candidates.end())
        {
            return id;
        }
    }
    return 0;
}
}  // namespace StatePriorities
