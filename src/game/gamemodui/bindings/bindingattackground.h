#pragma once

// The attack-ground button of the core actions (core_btn02, key "attackground"): a targeting
// binding. Its Execute starts targeting; a ground pick orders the able acting squads to attack
// the point (SCMD_Attack), leaving out a squad whose set-up weapon cannot reach that close.

#include "game/gamemodui/bindings/bindingcoreactions.h"

class BindingAttackGround : public BindingCoreAction
{
public:
    explicit BindingAttackGround(BindingHost* host);

    // Binding
    bool IsActive(const BindingUpdateContext& context) override;
    void Execute(const BindingUpdateContext& context) override;
    // "crsr_atk" over a point the first active squad can attack, else "crsr_dsbld".
    void UpdateTargetCursor(const BindingUpdateContext& context) override;
    // Only a ground hit counts; false (targeting goes on) when no squad may attack the point.
    bool OnTargetPicked(const BindingUpdateContext& context, const BindingPick* pick,
                        uint32_t entityId, uint8_t hitFlag, uint8_t queueHeld) override;

private:
    Dictionary::Key m_validCursor;
    Dictionary::Key m_invalidCursor;
};
