#pragma once

// The attack button of the core actions (core_btn04, key "attack"): a targeting binding. Its
// Execute starts targeting; a pick on a unit the acting squads may attack orders an attack on
// it (SCMD_Attack), otherwise a ground pick orders an attack-move to the point inside the
// world (SCMD_AttackMove). Its targeting ends when it is unbound.

#include "game/gamemodui/bindings/bindingcoreactions.h"

class BindingAttackMove : public BindingCoreAction
{
public:
    explicit BindingAttackMove(BindingHost* host);

    // Binding
    bool IsActive(const BindingUpdateContext& context) override;
    // Releases the hot-key widgets, then ends its targeting.
    void Unbind() override;
    void Execute(const BindingUpdateContext& context) override;
    // Always "atk_mv".
    void UpdateTargetCursor(const BindingUpdateContext& context) override;
    // False (targeting goes on) when no acting squad takes the order.
    bool OnTargetPicked(const BindingUpdateContext& context, const BindingPick* pick,
                        uint32_t entityId, uint8_t hitFlag, uint8_t queueHeld) override;

private:
    Dictionary::Key m_cursor;
};
