#pragma once

// The walks over a controller's states that the entity and squad command prioritisers share:
// each takes one of their tables of state ids (highest priority first) and skips the ids the
// controller has no state of.

#include <cstdint>
#include <span>

#include "engine/math/vector.h"

class BaseState;
class ControllerBase;
class Entity;
class ModState;
class PropertyBagGroup;
class WorldCommand;

namespace StatePriorities
{
// The first state that accepts the command; a null command asks for a state that may serve as
// the idle state. Null when none does.
ModState* FindAcceptingState(const ControllerBase& controller, std::span<const int32_t> ids,
                             const WorldCommand* command);
// The first state that accepts a null command. A controller that has states of the table but
// none of them accepts stops the program ("MOD -- No idle state for controller %s", the
// blueprint's name); a controller with no state of the table at all gets null.
BaseState* FindIdleState(const ControllerBase& controller, std::span<const int32_t> ids,
                         const PropertyBagGroup* blueprint);
// The first non-zero DefaultCommand of the states; 0 none.
uint32_t FindDefaultCommand(const ControllerBase& controller, std::span<const int32_t> ids,
                            const Entity* target, const Math::Vector3f& position);
// The first id of the preference list that occurs among the candidates; 0 none (also for no
// candidates).
uint32_t PickPreferred(std::span<const uint32_t> preference, std::span<const uint32_t> candidates);
}  // namespace StatePriorities
