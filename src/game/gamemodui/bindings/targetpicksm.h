#pragma once

// The world view while a HUD binding picks a target: the select action confirms the pick at
// the pointer (the world point, the unit under it), the order action cancels. The callbacks
// come from the binding through the world view; either may be empty. UI thread.

#include <cstdint>

#include "engine/platform/input.h"

struct TargetingCallbacks;
struct WorldViewContext;

class TargetPickSM
{
public:
    // Both outlive the sub-machine.
    TargetPickSM(const WorldViewContext& context, TargetingCallbacks& callbacks);

    // Presses and double-clicks while active; true when consumed.
    bool OnInput(const Plat::InputEvent& event);
    // The pick callback's answer for the pointer's world point and unit; without a pick
    // callback true and nothing else.
    bool Pick();
    // Calls the cancel callback, then drops both; nothing without a cancel callback.
    void Cancel();
    void SetActive(bool on) { m_active = on; }
    bool IsActive() const { return m_active; }

private:
    const WorldViewContext& m_context;
    TargetingCallbacks& m_callbacks;
    bool m_active = false;
};
