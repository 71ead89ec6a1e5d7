#pragma once

// Squad state 18: runs a squad plan for the squad's members through a SquadPlanProcessor. The
// computer player starts one with SCMD_Plan (kind-38 data: the target and the plan index); the
// combat, melee and ability squad states set one up (Setup) and run it nested. The one internal
// state "STATE_PLAN" starts the processor on entry, updates it each tick, sends the refund
// prevention event (ModEvent_PlanPreventRefund, once per run) when a finished phase asks for
// it, and ends the state when the plan has run out, the target is none or gone, or the state
// is being left; its exit stops the processor.
//
// A plan order is taken only when its data read whole and its index names a loaded plan
// blueprint with at least one phase; anything else is refused with a content warning and the
// squad's current order goes on. A plan set up by another state with such an index ends at
// once.
//
// Sync token: the section "SquadStatePlan": the core part, "PlanID", "isForcedTarget",
// "bPreventedRefund", the target's token, the processor's token. A saved game keeps the plan,
// its phase and every step's members and values.

#include <cstdint>
#include <memory>

#include "engine/corvane/target/target.h"
#include "game/gamemod/simulation/plans/squadplanprocessor.h"
#include "game/gamemod/simulation/states/modsquadstate.h"
#include "game/gamemod/simulation/states/stateids.h"

class SquadStatePlan : public ModSquadState
{
public:
    static constexpr int32_t kStateID = SSID_Plan;
    enum InternalState : int32_t
    {
        STATE_PLAN = 0,
    };

    explicit SquadStatePlan(SquadController& controller);
    static std::unique_ptr<BaseState> Create(SquadController& controller);

    // Reads the target and the plan index of an SCMD_Plan's kind-38 data; false for another
    // kind or a malformed payload.
    static bool ReadPlanCommandData(const WorldCommand& command, Target& target,
                                    int32_t& planIndex);

    // ModState slots
    bool AcceptsCommand(const WorldCommand* command) const override;
    // An order with the running target and plan is absorbed.
    bool HandleCommand(const WorldCommand& command, bool queued) override;
    int32_t Begin(const WorldCommand* command) override;
    void AppendDebugString(std::string& text) const override;
    // The developer drawing of the current phase's steps.
    void DebugRender() const override;
    void GetSyncToken(CRCBlock& block) const override;
    std::vector<uint8_t> SaveMembers() const override;
    bool RestoreMembers(std::span<const uint8_t> bytes) override;

    // For the states that run a plan nested: the target, the forced flag and the plan index of
    // the next entry; clears the refund mark. Answers 0.
    int32_t Setup(const Target& target, bool forced, int32_t planIndex);

    // Queries
    const Target& GetTarget() const { return m_target; }
    int32_t GetPlanIndex() const { return m_planIndex; }
    bool IsForcedTarget() const { return m_forcedTarget; }
    bool IsRefundPrevented() const { return m_refundPrevented; }
    const SquadPlanProcessor& GetProcessor() const { return m_processor; }
    // Refund prevention events sent in this process (for the match summary).
    static uint32_t GetRefundEventCount();
    // Plans started in this process (for the match summary).
    static uint32_t GetRunCount();
    // Plan steps built in this process (for the match summary).
    static uint32_t GetStepCount();
    static void CountStep();

private:
    int32_t OnPlanState(const Event& event);

    SquadPlanProcessor m_processor;
    Target m_target;
    int32_t m_planIndex = -1;
    bool m_forcedTarget = false;
    bool m_refundPrevented = false;
};
