#pragma once

// Gives an entity with ground dynamics another pass type while its running action lasts
// (PassTypeActionState): both the current and the base pass type of its dynamics.
//
//   <actions\ability\pass_type_action> { pass_type = "passability\\jumper" },
//
// A "pass_type" that names no passability blueprint leaves the pass type at -1; such an action
// never accepts a target.

#include <cstdint>
#include <memory>

#include "game/gamemod/simulation/actions/actionstate.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"

class StraightLineDynamics;

class PassTypeAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\pass_type_action";

    bool Load(AttributesInterface& attributes) override;
    // A pass type, and an entity target whose entity has ground dynamics.
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    // The target entity's ground dynamics (dynamics type 0), else null.
    static StraightLineDynamics* TargetGroundDynamics(const Target& target);

    int32_t passType = -1;
};

// Taking the state down gives the entity back its pass types: the current one its moving
// extension implies now, the base one of its blueprint.
//
// Sync token: section "PassTypeActionState": the target's token, the owner's token, and the
// target the state keeps.
class PassTypeActionState final : public ActionState
{
public:
    PassTypeActionState(const Target& owner, const Target& target);
    ~PassTypeActionState() override;

    bool Update() override { return true; }
    const char* GetName() const override { return "PassTypeActionState"; }
    void GetSyncToken(CRCBlock& block) const override;

private:
    Target m_stored;
};
