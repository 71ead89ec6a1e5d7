#pragma once

// Squad state 15: the squad's jumpers jump to a point. The squad first walks within jumping
// distance (nested squad move), then runs the chain JumpMoveToState, DelayState, JumpState,
// JumpDoneState (processor options (true, true)) until every member has jumped or been let go.
// Only squads whose blueprint has "squad_jump_ext" accept SCMD_Jump.
//
// The order: single-target or flag-target data (kinds 1, 6): the target's position, jump order
// 0 and the bag's "jump_info"; jump data (kind 37): its target, jump information, order and
// skip_facing. The target is clamped inside the world. Jump order 0: every member waits a
// random delay of up to "jump_delay_max"; 1: the leader takes off at once; 2: only the leader
// waits. In range: the squad within jump_distance_max x 1.3 of the target on the ground.
//
// The jump distance the move closes in to is limited by the squad's energy: (energy -
// "energy_cost", at least 0) / "energy_per_distance" when the squad has energy and a non-zero
// energy per distance. The landing spots face the ground direction from the squad to the
// target; a target on the squad's own position faces (0, 1). The done link's time-out stays 0
// and never ends the chain early.
//
// Sync token: section "SquadStateJump": the core part, the processor's token,
// "m_TargetPosition", "m_JumpOrder".

#include <cstdint>
#include <memory>

#include "engine/math/vector.h"
#include "game/gamemod/simulation/propertybags/jumpinfo.h"
#include "game/gamemod/simulation/states/delaystate.h"
#include "game/gamemod/simulation/states/jumpdonestate.h"
#include "game/gamemod/simulation/states/jumpmovetostate.h"
#include "game/gamemod/simulation/states/jumpstate.h"
#include "game/gamemod/simulation/states/modsquadparallelstateprocessor.h"
#include "game/gamemod/simulation/states/modsquadstate.h"
#include "game/gamemod/simulation/states/stateids.h"

class SquadStateJump : public ModSquadState
{
public:
    static constexpr int32_t kStateID = SSID_Jump;
    enum InternalState : int32_t
    {
        STATE_MOVE = 0,
        STATE_JUMP = 1,
    };
    static constexpr float kRangeFactor = 1.3f;

    explicit SquadStateJump(SquadController& controller);
    static std::unique_ptr<BaseState> Create(SquadController& controller);

    bool AcceptsCommand(const WorldCommand* command) const override;
    bool HandleCommand(const WorldCommand& command, bool queued) override;
    uint32_t DefaultCommand(const Entity* target, const Math::Vector3f& position) const override;
    int32_t Begin(const WorldCommand* command) override;
    void GetSyncToken(CRCBlock& block) const override;

    const Math::Vector3f& GetTargetPosition() const { return m_targetPosition; }
    int32_t GetJumpOrder() const { return m_jumpOrder; }
    const JumpInfo& GetJumpInfo() const { return m_jumpInfo; }
    // The jump distance the squad's energy allows (jump_distance_max when it has no limit).
    float GetEffectiveJumpDistance() const;
    bool IsInRange() const;
    const JumpMoveToState& GetMoveTo() const { return m_moveTo; }
    const DelayState& GetDelay() const { return m_delay; }
    const JumpState& GetJump() const { return m_jump; }
    const JumpDoneState& GetDone() const { return m_done; }

private:
    void SetUpChain();
    int32_t OnMove(const Event& event);
    int32_t OnJump(const Event& event);

    JumpMoveToState m_moveTo;
    DelayState m_delay;
    JumpState m_jump;
    JumpDoneState m_done;
    ModSquadParallelStateProcessor m_processor;
    Math::Vector3f m_targetPosition{0.0f, 0.0f, 0.0f};
    int32_t m_jumpOrder = 0;
    JumpInfo m_jumpInfo;
};
