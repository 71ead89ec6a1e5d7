#pragma once

// Entity state 14: carries an entity through a jump or a teleport to a target position. It
// remembers where the jump began, which a saved game writes in place of the entity's position
// in flight (the flight itself is not saved, so a loaded entity stands where it took off).
//
// The flight, its timing, actions and animations arrive with the jump itself behind this
// interface; here the state runs until it is asked to end.

#include <cstdint>

#include "engine/math/vector.h"
#include "game/gamemod/simulation/states/modentitystate.h"
#include "game/gamemod/simulation/states/stateids.h"

class Entity;
class EntityController;

class StateJump : public ModEntityState
{
public:
    static constexpr int32_t kStateID = ESID_Jump;

    explicit StateJump(EntityController& controller);

    // Records the entity's position as the jump's start, then runs.
    void Enter(const WorldCommand* command) override;

    const Math::Vector3f& GetJumpStartPosition() const { return m_jumpStart; }

    // The start of the entity's running jump; false when its jump state is not active.
    static bool GetActiveJumpStart(const Entity& entity, Math::Vector3f& start);

private:
    Math::Vector3f m_jumpStart{0.0f, 0.0f, 0.0f};
};
