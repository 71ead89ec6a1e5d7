/*
 * Answers key questions from one of two sources, chosen once at construction: the game UI or a
 * private table.
 */
#include "game/gamemodui/bindings/worldviewactionmap.h"

#include "game/gameengine/ui/inputcodetable.h"
#include "game/gamemodui/uiinterface.h"

// Exactly one source is set, which is why the queries may dereference m_fixed whenever m_gameUI is
// null.
WorldViewActionMap::WorldViewActionMap(const UIInterface* gameUI)
    : m_gameUI(gameUI), m_fixed(gameUI == nullptr ? std::make_unique<InputCodeTable>() : nullptr)
{
}

// Defined here because destroying the unique_ptr needs the complete InputCodeTable, which the
// header only forward-declares.
WorldViewActionMap::~WorldViewActionMap() = default;

bool WorldViewActionMap::IsActionEvent(int32_t action, const Plat::InputEvent& event) const
{
    return m_gameUI != nullptr ? m_gameUI->KeyEventMatchesBinding(action, event)
                               : m_fixed->Matches(action, event);
}

bool WorldViewActionMap::IsActionHeld(int32_t action) const
{
    return m_gameUI != nullptr ? m_gameUI->IsBindingHeld(action) : m_fixed->IsHeld(action);
}
