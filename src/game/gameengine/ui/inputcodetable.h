#pragma once

// The input bindings: for each binding id the key combinations that trigger it, each a list
// of key codes (Plat::InputKey values). The application creates the table when the front end
// starts and destroys it when the front end shuts; the in-game UI asks it whether a key event
// or the held keys trigger a binding.

#include <cstdint>
#include <map>
#include <vector>

#include "engine/platform/input.h"

class InputCodeTable
{
public:
    using Combination = std::vector<int32_t>;

    // Filled with the program's fixed bindings.
    InputCodeTable();

    // True when the binding has a combination one of whose keys is the event's key.
    bool Matches(int32_t bindingId, const Plat::InputEvent& event) const;
    // As Matches, and only for events of that type.
    bool Matches(int32_t bindingId, Plat::InputEventType type, const Plat::InputEvent& event) const;
    // True when every key of one of the binding's combinations is held (an empty combination
    // counts as held).
    bool IsHeld(int32_t bindingId) const;

    void SetBinding(int32_t bindingId, std::vector<Combination> combinations);
    const std::vector<Combination>* FindBinding(int32_t bindingId) const;

private:
    std::map<int32_t, std::vector<Combination>> m_bindings;
};
