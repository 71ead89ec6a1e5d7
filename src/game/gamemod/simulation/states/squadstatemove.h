#pragma once

// The squad's move state (squad state 1): SCMD_Move, or another state through Start, sends the
// squad's members to a target. Each member keeps its place relative to the squad's centre and
// moves there through its own dynamics; the state ends when no member is still moving (all
// arrived, or have no dynamics), and stops the members when it is left early. A new SCMD_Move
// while it runs takes the new target.
//
// The movement subsystem's formations, paths and approach behaviours arrive behind this
// interface; the distances and the flag given to Start are kept for them.

#include <cstdint>
#include <memory>

#include "engine/corvane/target/target.h"
#include "game/gamemod/simulation/states/modsquadstate.h"
#include "game/gamemod/simulation/states/stateids.h"

class SquadStateMove : public ModSquadState
{
public:
    static constexpr int32_t kStateID = SSID_Move;

    explicit SquadStateMove(SquadController& controller);
    // The registry's creator.
    static std::unique_ptr<BaseState> Create(SquadController& controller);

    // SCMD_Move carrying one set target (SingleTargetData).
    bool AcceptsCommand(const WorldCommand* command) const override;
    // With a command: its target, no distances, the flag clear. Without: what Start set.
    void Enter(const WorldCommand* command) override;
    // A new SCMD_Move while the state runs takes the new target.
    bool HandleCommand(const WorldCommand& command, bool queued) override;

    // Sets the target, the two distances and the flag, then begins the state; answers the
    // internal state it begins in (NO_TRANSITION when it ended at once).
    int32_t Start(const Target& target, float stopDistance, float approachDistance, bool flag);

    const Target& GetTarget() const { return m_target; }
    float GetStopDistance() const { return m_stopDistance; }
    float GetApproachDistance() const { return m_approachDistance; }
    bool GetFlag() const { return m_flag; }

protected:
    // The target, both distances, the flag.
    void GetStateSyncValues(CRCBlock& block) const override;

private:
    enum InternalState : int32_t
    {
        IS_Moving = 0,
    };

    int32_t OnMoving(const Event& event);
    // Gives every member its goal: the target plus its offset from the squad's centre.
    void OrderMembers();
    void StopMembers();
    bool AnyMemberMoving() const;

    Target m_target;
    float m_stopDistance = 0.0f;
    float m_approachDistance = 0.0f;
    bool m_flag = false;
};
