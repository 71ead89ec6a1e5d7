#pragma once

// The motion a cinematic actor hands over to the entity that remains of it when the cinematic
// ends: the actor's named values ("velocity", "direction" in degrees) and its "Locomotion"
// state keep the new entity walking on as the actor did, along a two-point path from the
// actor's place to twice the velocity ahead. Simulation thread.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/math/matrix.h"

class Entity;
class GroundDynamics;

// What a cinematic actor names: float values and texts, looked up by name without case.
struct CinematicParameters
{
    std::vector<std::pair<std::string, float>> values;
    std::vector<std::pair<std::string, std::string>> texts;

    // The first value of that name; false, `out` untouched, without one.
    bool FindNamedFloatParameter(std::string_view name, float& out) const;
    // The text "Locomotion"; null without one.
    const std::string* FindLocomotionParameter() const;
};

// Without a "velocity" nothing happens. Otherwise the dynamics' speed becomes the velocity, a
// walker with a locomotion table takes the named locomotion state's posture as the one it asks
// for (unless the name is none of its states) and holds its posture decision for 20 ticks at
// least, and the dynamics follow the path from the transform's position along its forward
// direction (turned by "direction" degrees). Non-finite values do nothing.
void ApplyCinematicLocomotion(const CinematicParameters& command, Entity& entity,
                              GroundDynamics& dynamics, const Math::Matrix43f& transform);
