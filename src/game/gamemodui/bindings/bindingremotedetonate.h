#pragma once

// Remote detonation: while the pointer is over one of the local player's own entities whose
// health data makes it remotely detonated, a left press on it destroys the entity at the next
// frame, unless the pointer has left it by then. Bound to no panel. Main thread.

#include <cstdint>
#include <functional>

#include "game/gamemodui/bindings/binding.h"

class BindingRemoteDetonate : public Binding
{
public:
    // The id of the entity under the pointer; 0 or the invalid entity id for none.
    using HoveredEntitySource = std::function<uint32_t()>;

    // `hovered` null reads the in-game interface's selection.
    explicit BindingRemoteDetonate(BindingHost* host, HoveredEntitySource hovered = nullptr);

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
