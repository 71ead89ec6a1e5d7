#pragma once

// The melee-charge button of the core actions (core_btn01, key "attackmelee"): a targeting
// binding. Its Execute starts targeting; a pick orders the able acting squads to charge the
// picked unit's squad (or the unit), or without a target on open ground (SCMD_Melee, never
// queued).

#include "game/gamemodui/bindings/bindingcoreactions.h"

class BindingAttackMelee : public BindingCoreAction
{
public:
    explicit BindingAttackMelee(BindingHost* host);

    // Binding
    bool IsActive(const BindingUpdateContext& context) override;
    void Execute(const BindingUpdateContext& context) override;
    // Always "atk_melee".
    void UpdateTargetCursor(const BindingUpdateContext& context) override;
    // False (targeting goes on) when no acting squad may charge.
    bool OnTargetPicked(const BindingUpdateContext& context, const BindingPick* pick,
                        uint32_t entityId, uint8_t hitFlag, uint8_t queueHeld) override;

private:
    Dictionary::Key m_cursor;
};
