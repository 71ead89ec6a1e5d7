#pragma once

// Squad parallel sub-state: moves the members towards a destination in formation. The
// movement subsystem's formation movement arrives behind this interface; until then each
// newcomer gets one entity move to the destination plus its slot's fixed offset from the
// squad's formation (SquadFormationExt, no offset without one). A member is held while it is
// farther than the outer radius from the destination and has not yet been ordered since the
// target was set, or its move is still under way; once inside the outer radius (or its move
// ended) the next link of the chain gets it.
//
// Sync token: the base's, then "Target" (section), "Outer", "Inner", "OrderedCount",
// "Ordered" (each id), "DisableDestForm".

#include <cstdint>
#include <vector>

#include "engine/corvane/state/squadparallelstate.h"
#include "engine/corvane/target/target.h"

class Squad;

class FormationMovementState : public SquadParallelState
{
public:
    explicit FormationMovementState(const Squad& squad);

    // The destination and the two arrival distances; forgets who was ordered.
    void SetTarget(const Target& target, float outerRadius, float innerRadius);
    const Target& GetTarget() const { return m_target; }
    float GetOuterRadius() const { return m_outerRadius; }
    float GetInnerRadius() const { return m_innerRadius; }
    // Set when the destination formation should not run during this move; no condition of the
    // stand-in sets it.
    bool ShouldDisableDestinationFormation() const { return m_disableDestinationFormation; }
    // The member the formation follows: the squad's leader when the target was set.
    uint32_t GetLeaderID() const { return m_leaderID; }
    // The spot of the member of that slot: destination plus the formation's offset.
    Math::Vector3f GetSlotSpot(uint32_t slot) const;

    bool HasWorkFor(const Entity& member) const override;
    void Enter() override;
    void Update(const std::vector<Entity*>& members) override;
    void GetSyncToken(CRCBlock& block) const override;

private:
    bool WasOrdered(uint32_t id) const;
    // The member's slot: its place among the squad's spawned members.
    uint32_t GetSlot(uint32_t id) const;

    const Squad& m_squad;
    Target m_target;
    float m_outerRadius = 0.0f;
    float m_innerRadius = 0.0f;
    uint32_t m_leaderID = 0;
    std::vector<uint32_t> m_ordered;  // ascending
    bool m_disableDestinationFormation = false;
};
