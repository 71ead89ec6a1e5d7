#pragma once

// Entity state 4: moves the entity out of another unit's way to a position, then waits the
// pathfinding tuning's "time_to_delay_after_evacuate" ticks. A later request of at least its
// priority may move the target (SetEvacuationTarget); one into the same world cell changes
// nothing.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/corvane/target/target.h"
#include "engine/math/vector.h"
#include "game/gamemod/simulation/states/modentitystate.h"
#include "game/gamemod/simulation/states/stateids.h"

class EntityController;

class StateEvacuate : public ModEntityState
{
public:
    static constexpr int32_t kStateID = ESID_Evacuate;
    enum InternalState : int32_t
    {
        STATE_EVACUATING = 0,
        STATE_DONE_EVACUATING = 1,
    };

    explicit StateEvacuate(EntityController& controller);
    static std::unique_ptr<BaseState> Create(EntityController& controller);

    // CMD_Evacuate with flag-and-target data (kind 6) to a position, for a mobile entity.
    bool AcceptsCommand(const WorldCommand* command) const override;
    int32_t Begin(const WorldCommand* command) override;
    void AppendDebugString(std::string& text) const override;

    // A new evacuation position from another unit's request.
    void SetEvacuationTarget(const Math::Vector3f& position);

    int32_t GetPriority() const { return m_priority; }
    const Target& GetTarget() const { return m_target; }
    bool HasNewTarget() const { return m_newTarget; }
    int32_t GetDoneTick() const { return m_doneTick; }

protected:
    // The target's token, "Priority", "New Target", "EvacuateTimeDone".
    void GetStateSyncValues(CRCBlock& block) const override;

private:
    int32_t OnEvacuating(const Event& event);
    int32_t OnDoneEvacuating(const Event& event);
    void StartEvacuationMove();
    void StopDynamics() const;
    static int32_t GetDelayTicks();

    int32_t m_priority = 0;
    Target m_target;
    bool m_newTarget = false;
    int32_t m_doneTick = 0;
    bool m_moveStarted = false;
};
