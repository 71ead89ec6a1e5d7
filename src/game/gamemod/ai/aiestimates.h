#pragma once

// Estimates the computer player's tasks make before they commit a squad: how long a squad
// needs to build or capture something, how fast a group moves, and whether a structure serves
// as a reinforcement point. Stateless and read-only; times in seconds (ticks x 0.1).

#include <vector>

class AICapturePoint;
class AISquad;
class AIStatsMilitaryPoint;
class Entity;
class Player;
class PropertyBagGroup;
class Squad;

// The blueprint's cost_ext build time (ticks) through the player's production-cost modifier 4;
// 0 for a null blueprint, one without cost_ext, or a result not above 0.
float GetBuildTimeForPlayer(const PropertyBagGroup* blueprint, const Player* player);
// The summed "construction_rate_multiplier" of the entities whose blueprint has engineer_ext.
float GetEngineerPower(const std::vector<const Entity*>& entities);
// The build time for the squad's owner over the engineer power of its spawned members, in
// seconds; 0 for a null squad, no build time or no engineer power.
float EstimateBuildSeconds(const PropertyBagGroup* blueprint, const Squad* squad);

// A construction order of a player: the structure blueprint and, per structure of the order,
// the structure entity once placed (null before).
struct AIConstructionOrder
{
    const PropertyBagGroup* blueprint = nullptr;
    std::vector<const Entity*> structures;
};
// The work left on the order (the construction left of each placed structure, the build time
// for the squad's owner of each one not placed yet) over the engineer power building its placed
// structures, in seconds; 0 for a null order, one without structures, or no power.
float EstimateConstructionOrderSeconds(const Squad* squad, const AIConstructionOrder* order);

// The capture left on the point over the squad's capture rate there, in seconds, when the squad
// is the point's first capturer; 0 otherwise, for a null squad and for a target that is null
// or not valid.
float EstimateCaptureSeconds(const AICapturePoint* target, const Squad* squad);

// The least maximum speed of the squad's members that move (the modified speed for those with
// posture_ext, moving_ext's "speed_max" for the others); the largest float when none moves, 0
// for a null or invalid squad.
float GetSlowestEntitySpeed(const AISquad* squad);

// The structure is valid, stands where its owner's game team can reinforce, and its blueprint
// has structure_ext and a spawner.
bool CanReinforceFromStructure(const AIStatsMilitaryPoint* structure);
