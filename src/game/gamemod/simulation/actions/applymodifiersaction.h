#pragma once

// Applies a list of modifiers to its target ("actions\ability\apply_modifiers_action"): for good
// (permanent, kept by the world's applied-modifier list), or for as long as the running state
// keeps them (a duration in ticks, 0 for no limit).
//
//   <actions\ability\apply_modifiers_action> { modifiers = { ... }, duration = 2,
//                                             permanent = false },
//
// The modifier application belongs to the mod; it installs the runner that executes the
// description (without one nothing is applied).

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "game/gamemod/simulation/actions/core/actioninfo.h"

class Modifier;

class ApplyModifiersAction : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\apply_modifiers_action";

    // Runs a description for the owner against the target: the running state, or none.
    using Runner = std::function<std::unique_ptr<Action>(
        const ApplyModifiersAction& action, const ConstOwnerPointer& owner, const Target& target)>;
    static void SetRunner(Runner runner);
    // Rebuilds a running state of a saved game from the state its SaveState wrote.
    using Restorer = std::function<std::unique_ptr<Action>(
        const ApplyModifiersAction& action, const Target& owner, const Target& target,
        fs::Chunky& chunky)>;
    static void SetRestorer(Restorer restorer);

    // "modifiers": the modifier list; "duration" (0 to 10000000 seconds, default 0) and
    // "permanent" (default false).
    bool Load(AttributesInterface& attributes) override;
    // False for nothing, a gone object or a position; otherwise whether the owner is valid.
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    // AQ_Modifiers: appends the modifiers (when an output is given) and answers true.
    bool Gather(const ConstOwnerPointer& owner, int32_t queryKind, const ActionQueryOutput& output,
                int32_t mode) const override;
    uint32_t GetExecutionMask() const override { return 2; }
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;
    // The runner on the target without the target check; none without a runner.
    std::unique_ptr<Action> Run(const ConstOwnerPointer& owner, const Target& target) const;
    // The restorer's state; none without a restorer.
    std::unique_ptr<Action> RestoreRunning(const Target& owner, const Target& target,
                                           fs::Chunky& chunky) const override;

    std::vector<const Modifier*> modifiers;
    int32_t duration = 0;
    bool permanent = false;
};
