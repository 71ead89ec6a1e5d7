#pragma once

// Where a retreating squad runs to: one of its player's buildings whose unit type the morale
// tuning lists as a retreat destination (a retreat point), or a headquarters. The player's
// preferred retreat point comes first, then the point nearest by path; allies' points count
// when the player has none, and always in a campaign.
//
// A candidate's distance is first the squared straight 3-D distance from the squad; the nearest
// few are then measured again as the squared length of the pathfinder's path from the squad's
// leader (its first spawned member). A candidate without a path measures the largest float.
// Stateless; simulation thread. Missing squads, owners or leaders give false or an empty target.

#include <cstdint>

#include "engine/base/smallvector.h"
#include "engine/math/vector.h"

class Entity;
class Player;
class Squad;
class Target;

struct RetreatCandidate
{
    Entity* entity = nullptr;
    float distance = 0.0f;
};
using RetreatCandidates = ast::smallvector<RetreatCandidate, 32>;

// Alive and spawned, not under construction, of a unit type the morale tuning lists, and not
// a headquarters when `excludeHQ`.
bool IsValidRetreatPoint(const Entity* entity, bool excludeHQ);

// The target the squad retreats to. `probeOnly` only answers whether there is one (the target
// may stay empty). The target is emptied first.
bool GetRetreatTarget(const Squad* squad, Target& target, bool probeOnly);
bool HasRetreatPoint(const Squad* squad);
// A position; or a retreat point the squad's leader can reach (another player's headquarters
// excluded).
bool IsValidRetreatTarget(const Squad* squad, const Target& target);
// The pathfinder finds a path from the entity towards the target within 3 units.
bool CanPathTo(const Entity* target, const Entity* from);

// Steps of the choice
// Appends the player's retreat points, in id order, with their squared distance from `position`.
void CollectRetreatPoints(RetreatCandidates& list, const Player& player,
                          const Math::Vector3f& position);
// The list sorted ascending: its nearest entries measured by path from the leader (see above).
void RefineByPathDistance(const Entity& leader, RetreatCandidates& list);
