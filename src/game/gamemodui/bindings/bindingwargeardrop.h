#pragma once

// Picks up a wargear drop: while the pointer is over an entity that carries a wargear drop and
// no other binding targets, a click on it (handed to the world view no further) orders the
// local player to take the wargear at the next frame, unless the pointer has left the drop by
// then. Bound to no panel. Main thread.

#include <cstdint>

#include "game/gamemodui/bindings/bindinghoveredentityclick.h"

class BindingWargearDrop : public BindingHoveredEntityClick
{
public:
    // `hovered` null reads the in-game interface's selection.
    explicit BindingWargearDrop(BindingHost* host, HoveredEntitySource hovered = nullptr);

    // Binding
    bool IsActive(const BindingUpdateContext& context) override;
    void Update(const BindingUpdateContext& context) override;
    bool OnInput(const Plat::InputEvent* event) override;
};
