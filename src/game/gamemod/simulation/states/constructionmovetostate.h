#pragma once

// The first link of the squad construction chain: brings each member to its construction spot
// at the structure (the target's entity), or near the structure when it gets no spot. The
// structure must be under construction, owned or allied, and buildable by the member
// (StateConstruction::CanEntityBuild); the member is then given a spot if it can get one
// (ConstructionExt::ClaimConstructionSpot). A member with a spot is not claimed once its
// ground distance to the spot is below 1; one without is not claimed within the outer radius
// of the structure's footprint (IsWithinReachOfStructure). Otherwise the base claim test decides,
// toward the spot or the structure.
//
// Entering marks the members' moves stale; newcomers (and, with reissue, members that left
// their move) get their own entity move, approach 0, to the spot or the structure. Leaving
// releases every member's spot at a structure that is still there.
//
// Sync token: that of CommonMoveToState.

#include <vector>

#include "engine/math/vector.h"
#include "game/gamemod/simulation/states/commonmovetostate.h"

class Entity;
class Squad;

class ConstructionMoveToState : public CommonMoveToState
{
public:
    explicit ConstructionMoveToState(const Squad& squad);

    // The structure while the target names one that exists, else null.
    Entity* GetStructure() const;

    bool HasWorkFor(const Entity& member) const override;
    void Enter() override;
    void Update(const std::vector<Entity*>& members) override;
    void Exit() override;

private:
    // Where the member goes: its spot's position when it holds one, else the structure's.
    Math::Vector3f GoalOf(const Entity& member, const Entity& structure) const;

    const Squad& m_squad;
};

// The member stands within the distance of the structure's footprint (its ground distance to
// the footprint's box, 0 on it). Builders without a spot are measured from the footprint, not
// from its centre: a structure that bars movers keeps them out of its footprint, so they work
// from its edge.
bool IsWithinReachOfStructure(const Entity& member, const Entity& structure, float distance);

// The member's spot at the structure: its world position and direction (the spot's Z axis on
// the ground plane, zero when upright); false when it holds none.
bool GetMemberConstructionSpot(const Entity& member, const Entity& structure,
                               Math::Vector3f& position, Math::Vector3f& direction);
