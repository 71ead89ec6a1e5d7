#pragma once

// Entity state 0: a structure while it is built. Made only for entities whose blueprint has
// "construction_ext"; entered at once when the structure is placed under construction
// (SpawnStructureUnderConstruction), never through a command. Entering begins the
// construction (ConstructionExt::BeginConstruction) unless it is under way already; each
// update applies the builders' work of the step, and the state ends once the construction is
// complete (or the structure lost its ConstructionExt or its construction).
//
// Leaving clears the construction-enabled flag unless the structure builds itself. A structure
// that is still alive with construction left keeps the flag: it left the state on an order
// (a stop), and its builders must not be locked out; the extension then applies their work in
// its own step.
//
// One internal state, "STATE_DEFAULT". Sync token: the frame of ModState with no values.

#include <cstdint>
#include <memory>

#include "game/gamemod/simulation/states/modentitystate.h"
#include "game/gamemod/simulation/states/stateids.h"

class ConstructionExt;
class EntityController;

class StateStructureBuilding : public ModEntityState
{
public:
    static constexpr int32_t kStateID = ESID_StructureBuilding;
    static constexpr int32_t STATE_DEFAULT = 0;

    explicit StateStructureBuilding(EntityController& controller);
    static std::unique_ptr<BaseState> Create(EntityController& controller);

    bool EverAcceptsCommands() const override { return false; }

private:
    ConstructionExt* GetConstruction() const;
    int32_t OnDefault(const Event& event);
};

// Spawns the entity where it stands and, when it has a building state, makes that the running
// state at once; a structure without one begins its construction directly. Returns the entity.
Entity& SpawnStructureUnderConstruction(Entity& entity);
