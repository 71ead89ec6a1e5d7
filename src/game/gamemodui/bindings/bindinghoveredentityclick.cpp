/*
 * Remembers a click on an entity until the derived binding takes it, and lets it count only if the
 * pointer is still there.
 */
#include "game/gamemodui/bindings/bindinghoveredentityclick.h"

#include <utility>

#include "engine/corvane/entity/entity.h"
#include "game/gamemodui/modui.h"
#include "game/gamemodui/newselectioncl.h"

namespace
{
uint32_t InterfaceHoveredEntity()
{
    const ModUI* ui = ModUI::Instance();
    const NewSelectionCL* selection = ui != nullptr ? ui->GetSelection() : nullptr;
    return selection != nullptr ? selection->GetHoveredEntityID() : Entity::InvalidID;
}
}  // namespace

BindingHoveredEntityClick::BindingHoveredEntityClick(BindingHost* host, HoveredEntitySource hovered)
    : Binding(host),
      m_hovered(hovered ? std::move(hovered) : HoveredEntitySource(InterfaceHoveredEntity)),
      m_entityId(Entity::InvalidID)
{
}

void BindingHoveredEntityClick::Unbind()
{
    m_clicked = false;
    Binding::Unbind();
}

bool BindingHoveredEntityClick::TakeClick()
{
    const bool clicked = m_clicked;
    // Cleared whatever the outcome, so a click that fails the test cannot fire later. The
    // InvalidID check matters when nothing is hovered: both ids could then be equal.
    m_clicked = false;
    return clicked && m_entityId != Entity::InvalidID && m_hovered() == m_entityId;
}
