#pragma once

// What the "move_cover" and "move_away" steps share: each arriving member is sent once to a
// spot the step picks (a run, or a jump for members with a melee bag on a 'chance_to_jump'
// draw), and completed once its move or jump has ended; a member without a spot is completed
// at once. Members in a posture transition wait for the next update. Each update the
// reservation grid is cleared and centred on the squad, and every spot picked is reserved, so
// no two members of the squad get one cell in one update. Members are visited in id order.

#include <cstdint>
#include <vector>

#include "engine/math/vector.h"
#include "game/gamemod/simulation/plans/squadplanstate.h"

class Entity;

class PlanStateSpotMove : public SquadPlanState
{
public:
    // The speed range and jump chance of the step, and the tags of its draws.
    struct MoveSettings
    {
        float speedMin = 1.0f;
        float speedMax = 1.0f;
        float chanceToJump = 0.0f;
        uint32_t jumpTag = 0;
        uint32_t speedTag = 0;
    };

    void Update() override;
    void SaveTo(WorldCommandWriteStream& stream) const override;
    void LoadFrom(WorldCommandReadStream& stream) override;

    const std::vector<uint32_t>& GetOrderedMembers() const { return m_ordered; }

protected:
    using SquadPlanState::SquadPlanState;
    virtual MoveSettings GetMoveSettings() const = 0;
    // The member's spot, and the cover object that gives it (0 none); false for no spot.
    virtual bool FindDestination(const Entity& member, Math::Vector2f& destination,
                                 uint32_t& coverObjectID) = 0;
    // Called once per update before the newcomers are looked at.
    virtual void BeginUpdate() {}

private:
    std::vector<uint32_t> m_ordered;  // ascending ids
};
