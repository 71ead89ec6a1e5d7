#pragma once

// Remote detonation: while the pointer is over one of the local player's own entities whose
// health data makes it remotely detonated, a left press on it destroys the entity at the next
// frame, unless the pointer has left it by then. Bound to no panel. Main thread.

#include <cstdint>

#include "game/gamemodui/bindings/bindinghoveredentityclick.h"

class BindingRemoteDetonate : public BindingHoveredEntityClick
{
public:
    // `hovered` null reads the in-game interface's selection.
    explicit BindingRemoteDetonate(BindingHost* host, HoveredEntitySource hovered = nullptr);

    // Binding
    bool IsActive(const BindingUpdateContext& context) override;
    void Update(const BindingUpdateContext& context) override;
    bool OnInput(const Plat::InputEvent* event) override;
};
