#pragma once

// The common part of the bindings that act on a click on the entity under the pointer (remote
// detonation, wargear pick-up): the hovered-entity source, the entity the binding is active
// for, and the click, which is taken at the next frame's update and dropped when the pointer
// has left that entity by then or the binding is unbound. Main thread.

#include <cstdint>
#include <functional>

#include "game/gamemodui/bindings/binding.h"

class BindingHoveredEntityClick : public Binding
{
public:
    // The id of the entity under the pointer; 0 or the invalid entity id for none.
    using HoveredEntitySource = std::function<uint32_t()>;

    // Binding
    // Also drops a click not yet ordered: it was meant for an entity the pointer has left.
    void Unbind() override;

    uint32_t GetEntityId() const { return m_entityId; }
    bool IsClicked() const { return m_clicked; }

protected:
    // `hovered` null reads the in-game interface's selection.
    BindingHoveredEntityClick(BindingHost* host, HoveredEntitySource hovered);

    uint32_t HoveredEntity() const { return m_hovered(); }
    void SetEntityId(uint32_t id) { m_entityId = id; }
    void Click() { m_clicked = true; }
    // The click of this frame, cleared: true only when there was one and the pointer is still
    // over the entity the binding is active for.
    bool TakeClick();

private:
    HoveredEntitySource m_hovered;
    uint32_t m_entityId;
    bool m_clicked = false;
};
