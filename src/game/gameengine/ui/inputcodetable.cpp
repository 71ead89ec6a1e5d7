/*
 * Keeps a list of alternative key combinations for each binding id and answers whether an event's
 * key belongs to a binding or whether the binding is held now. The constructor seeds the map from
 * a fixed list, and SetBinding can replace entries later. Both questions go through FindBinding,
 * and an id without an entry answers false to either.
 */
#include "game/gameengine/ui/inputcodetable.h"

#include <algorithm>
#include <utility>

namespace
{
struct FixedBinding
{
    int32_t bindingId;
    int32_t key;
};

// The fixed bindings: one single-key combination each.
constexpr FixedBinding kFixedBindings[] = {
    {0, Plat::Key_Escape},  // the world view: cancel a drag
    {3, Plat::Key_Apostrophe},
    {18, Plat::Key_Shift},  // the world view: add to or toggle the selection
    {19, Plat::Key_MouseLeft},
    {20, Plat::Key_MouseRight},
    // The world view's pause key set.
    {1001, Plat::Key_Pause},
};
}  // namespace

InputCodeTable::InputCodeTable()
{
    for (const FixedBinding& binding : kFixedBindings)
    {
        m_bindings[binding.bindingId].push_back(Combination{binding.key});
    }
}

bool InputCodeTable::Matches(int32_t bindingId, const Plat::InputEvent& event) const
{
    const std::vector<Combination>* combinations = FindBinding(bindingId);
    if (combinations == nullptr)
    {
        return false;
    }
    // One shared key is enough: for a combination of Control and A, an event of either key
    // matches, whether or not the other is held.
    return std::any_of(combinations->begin(), combinations->end(),
                       [&event](const Combination& keys)
                       { return std::find(keys.begin(), keys.end(), event.key) != keys.end(); });
}

bool InputCodeTable::Matches(int32_t bindingId, Plat::InputEventType type,
                             const Plat::InputEvent& event) const
{
    return event.type == type && Matches(bindingId, event);
}

bool InputCodeTable::IsHeld(int32_t bindingId) const
{
    const std::vector<Combination>* combinations = FindBinding(bindingId);
    if (combinations == nullptr)
    {
        return false;
    }
    return std::any_of(combinations->begin(), combinations->end(),
                       [](const Combination& keys)
                       {
                           // Here the whole combination counts: with the alternatives Control+A
                           // and B, holding B is enough but holding Control alone is not.
                           return std::all_of(keys.begin(), keys.end(),
                                              [](int32_t key) {
                                                  return Plat::Input::IsKeyPressed(
                                                      static_cast<Plat::InputKey>(key));
                                              });
                       });
}

void InputCodeTable::SetBinding(int32_t bindingId, std::vector<Combination> combinations)
{
    // The old list is replaced, not extended, so a fixed binding of this id is lost. An empty list
    // leaves the id known but never triggered.
    m_bindings[bindingId] = std::move(combinations);
}

const std::vector<InputCodeTable::Combination>* InputCodeTable::FindBinding(int32_t bindingId) const
{
    const auto found = m_bindings.find(bindingId);
    // The pointer leads into the map: adding other ids leaves it valid, while SetBinding for the
    // same id changes the list it points to.
    return found != m_bindings.end() ? &found->second : nullptr;
}
