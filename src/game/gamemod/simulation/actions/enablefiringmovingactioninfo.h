#pragma once

// Lets an entity, or every member of a squad, fire on the move while its running action lasts:
// two weapon modifiers on "hardpoint_01" are applied to the target, one that needs no set-up
// ("setup_modifier", value 0) and one that lifts the ban on firing while moving
// ("disable_moving_firing_modifier", value -1). Stopping takes them back.
//
//   <actions\ability\enable_moving_firing_action> {},
//
// The weapons look at the modifiers whenever they decide to fire, so a unit on the move starts
// or stops firing at its next decision.

#include <memory>
#include <vector>

#include "game/gamemod/simulation/actions/actioncommand.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"

class AppliedModifierSet;
class Modifier;

class EnableFiringMovingActionInfo final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\enable_moving_firing_action";

    // Takes the two shared modifiers from the modifier manager (none without one).
    EnableFiringMovingActionInfo();

    bool Load(AttributesInterface&) override { return true; }
    // The running action always; the modifiers on an entity or squad target.
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    const std::vector<const Modifier*>& GetModifiers() const { return m_modifiers; }

private:
    std::vector<const Modifier*> m_modifiers;  // set-up, then moving fire
};

class EnableFiringMovingAction final : public ActionCommand
{
public:
    EnableFiringMovingAction(const Target& owner, const Target& target,
                             std::unique_ptr<AppliedModifierSet> applied);
    ~EnableFiringMovingAction() override;

    // Takes the modifiers back while the target is valid.
    void Stop() override;
    const char* GetName() const override { return "EnableFiringMovingAction"; }
    size_t GetAppliedCount() const;

private:
    std::unique_ptr<AppliedModifierSet> m_applied;
};
