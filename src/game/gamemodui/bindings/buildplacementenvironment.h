#pragma once

// What a build button reads of and does to the rest of the game while it places a structure:
// the ground under the cursor, the placement and construction checks of the simulation, the
// ghost visuals that follow the cursor, the ghost manager that keeps planned structures, and
// the event cue of a refused automatic placement. The default one
// (MakeDefaultBuildPlacementEnvironment) uses the running game; tests give their own. Main
// thread, between simulation steps.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/math/matrix.h"
#include "engine/math/vector.h"

class BindingHost;
class CommandIssueProxy;
class Entity;
class ModPlayer;
class PropertyBagGroup;
class Squad;

// One spot of a laid-out line of structures.
struct BuildPlacementSpot
{
    Math::Matrix43f transform;
    bool ok = false;
};

class BuildPlacementEnvironment
{
public:
    virtual ~BuildPlacementEnvironment() = default;

    // The ground point under the cursor; false when the cursor is over no ground.
    virtual bool GetCursorPosition(Math::Vector3f& out) const = 0;
    // The simulation's placement answer for the structure at the transform (0: it may stand
    // there); `revealed` whether the spot is revealed to the player; `builder` the entity
    // whose range limits the spot (null: none).
    virtual int32_t CheckPlacement(const PropertyBagGroup& structure, const ModPlayer* player,
                                   const Math::Matrix43f& transform, bool global, bool revealed,
                                   const Entity* builder) = 0;
    // Whether the position is revealed to the player.
    virtual bool IsRevealed(const ModPlayer* player, const Math::Vector3f& position) const = 0;
    // The spots of a line of the structure between two points, appended.
    virtual void PlanLine(const PropertyBagGroup& structure, const ModPlayer* player,
                          const Math::Vector3f& from, const Math::Vector3f& to,
                          std::vector<BuildPlacementSpot>& out) = 0;
    // The construction check by the squad (else the entity, else the player itself) against
    // the proxy's predicted resources (null proxy: the player's own); the construction reason
    // codes appended. True when the structure can be built.
    virtual bool CheckConstruction(const CommandIssueProxy* proxy, const ModPlayer* player,
                                   const Squad* squad, const Entity* entity,
                                   const PropertyBagGroup& structure,
                                   std::vector<int32_t>& reasons) = 0;

    // Ghost visuals (handles; 0 is none)
    // A new visual of the structure's art at the identity transform; 0 when it has none.
    virtual uint64_t CreateGhostVisual(const PropertyBagGroup& structure) = 0;
    virtual void SetGhostTransform(uint64_t ghost, const Math::Matrix43f& transform) = 0;
    // False when the visual has no animator to colour.
    virtual bool SetGhostColour(uint64_t ghost, uint32_t argb) = 0;
    virtual void SetGhostVisible(uint64_t ghost, bool visible) = 0;
    // Puts the ghost's animator into the state of the state machine.
    virtual void SetGhostState(uint64_t ghost, const PropertyBagGroup& structure) = 0;
    // Hands the visual back; the caller never touches it again.
    virtual void ReleaseGhostVisual(uint64_t ghost) = 0;

    // The ghost manager: the visual becomes a planned structure of the player. False when the
    // manager did not keep it (its bookkeeping removed the new plan at once).
    virtual bool AddPlannedStructure(uint32_t player, const PropertyBagGroup& structure,
                                     uint64_t ghost, const Math::Matrix43f& transform) = 0;
    // The HUD's setting that hides planned-structure ghosts.
    virtual bool AreGhostsHidden() const = 0;
    // Shows the UI tuning's event cue of the type.
    virtual void RaiseEventCue(int32_t cueType) = 0;
};

// The running game's environment: the simulation's checks for the local player, ghost visuals
// through the animator dispatch, the in-game UI's ghost manager and the host's event-cue
// binding. The cursor comes from `cursor`; without one, from the in-game UI's selection (the
// ground under the pointer).
std::unique_ptr<BuildPlacementEnvironment> MakeDefaultBuildPlacementEnvironment(
    BindingHost* host, std::function<bool(Math::Vector3f&)> cursor);
