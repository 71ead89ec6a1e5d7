#pragma once

// Picks up a wargear drop: while the pointer is over an entity that carries a wargear drop and
// no other binding targets, a click on it (handed to the world view no further) orders the
// local player to take the wargear at the next frame, unless the pointer has left the drop by
// then. Bound to no panel. Main thread.

#include <cstdint>
#include <functional>

#include "game/gamemodui/bindings/binding.h"

class BindingWargearDrop : public Binding
{
public:
    // The id of the entity under the pointer; 0 or the invalid entity id for none.
    using HoveredEntitySource = std::function<uint32_t()>;

    // `hovered` null reads the in-game interface's selection.
    explicit BindingWargearDrop(BindingHost* host, HoveredEntitySource hovered = nullptr);

    // Binding
    bool IsActive(const BindingUpdateContext& context) override;
    // Also drops a click not yet ordered: it was meant for an entity the pointer has left.
    void Unbind() override;
    void Update(const BindingUpdateContext& context) override;
    bool OnInput(const Plat::InputEvent* event) override;

    uint32_t GetEntityId() const { return m_entityId; }
    bool IsClicked() const { return m_clicked; }

private:
    HoveredEntitySource m_hovered;
    uint32_t m_entityId;
    bool m_clicked = false;
};
