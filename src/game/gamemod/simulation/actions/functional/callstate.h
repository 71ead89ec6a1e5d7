#pragma once

// The running state of the executors: one or more frames (each a run of the steps with its
// context, for a for-each one per member), and steps run one after the other, each after its
// delay and for its duration. A step without duration ends in the first update in which none of
// its children runs any more; one with a duration stops its unfinished children when it ends.
// The children are updated in the update that launches them.

#include <cstdint>
#include <string>
#include <vector>

#include "game/gamemod/simulation/actions/actionstate.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/actions/core/actionupdater.h"
#include "game/gamemod/simulation/actions/core/environment.h"

namespace FunctionalActions
{
struct CallFrame
{
    ContextMapPtr environment;  // the frame's own, or empty
    ActionExecuteContext context;
    // The executer and target are "_executer" and "_target" of the frame's environment.
    bool fromEnvironment = false;
};

struct CallStep
{
    const ActionList* actions = nullptr;
    int32_t delay = 0;     // ticks
    int32_t duration = 0;  // ticks; 0: none
};

class CallState final : public ActionState
{
public:
    CallState(const Target& executer, const Target& target, std::vector<CallFrame> frames,
              std::vector<CallStep> steps);
    // Stops and deletes the children still running.
    ~CallState() override;

    bool Update() override;
    const char* GetName() const override { return "CallState"; }
    void AppendDebugDetails(std::string& text) const override;

    uint32_t GetStepIndex() const { return m_step; }
    const ActionUpdater& GetChildren() const { return m_children; }

private:
    void LaunchStep();
    // The next step: true (counter reset) when there is one.
    bool Advance();

    std::vector<CallFrame> m_frames;
    std::vector<CallStep> m_steps;
    uint32_t m_step = 0;
    ActionUpdater m_children;
    int32_t m_counter = 0;
};

// The executors' own rule for seconds: ticks = (int)(seconds x 10), truncated toward zero.
int32_t ExecutorSecondsToTicks(float seconds);
// A copy of the context one call deeper.
ActionExecuteContext DeeperContext(const ActionExecuteContext& context);
}  // namespace FunctionalActions
