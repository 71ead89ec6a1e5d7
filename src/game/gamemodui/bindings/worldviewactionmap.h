#pragma once

// The world view's actions and the keys they are bound to: whether an input event belongs to
// an action and whether an action's keys are held. The game session's key table answers when
// there is one; without it a private table with the program's fixed bindings does.

#include <cstdint>
#include <memory>

#include "engine/platform/input.h"

class InputCodeTable;
class UIInterface;

class WorldViewActionMap
{
public:
    static constexpr int32_t kCancelDrag = 0, kSelectModifier = 18, kSelect = 19, kOrder = 20;

    // The action is the binding id of the game UI's key table.
    explicit WorldViewActionMap(const UIInterface* gameUI = nullptr);
    ~WorldViewActionMap();
    WorldViewActionMap(const WorldViewActionMap&) = delete;
    WorldViewActionMap& operator=(const WorldViewActionMap&) = delete;

    bool IsActionEvent(int32_t action, const Plat::InputEvent& event) const;
    bool IsActionHeld(int32_t action) const;

private:
    const UIInterface* m_gameUI;
    std::unique_ptr<InputCodeTable> m_fixed;  // only without a game UI
};
