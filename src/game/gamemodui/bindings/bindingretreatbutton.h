#pragma once

// The retreat button of the core actions (core_btn03) and its two hot keys, "retreat" and
// "retreat_queue": the button shows while the selection may be ordered and is enabled while
// one of the acting squads may retreat. Either key (or the button) sends the retreat to every
// acting squad that may; the queue modifier held at that moment queues it. Main thread.

#include "game/gamemodui/bindings/bindingcoreactions.h"

class BindingRetreatButton : public BindingCoreAction
{
public:
    explicit BindingRetreatButton(BindingHost* host);

    // Binding
    // "retreat", then "retreat_queue" as a second key; the hot-key text shows the first.
    void RefreshHotkeys() override;
    // False in a survival game, without the right to command or with a single entity;
    // otherwise true when an acting squad may retreat.
    bool IsActive(const BindingUpdateContext& context) override;
    // SCMD_Retreat to the acting squads that may retreat, queued while the queue modifier is
    // held; nothing when none may.
    void Execute(const BindingUpdateContext& context) override;
};
