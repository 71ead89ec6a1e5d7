#pragma once

// The engine's fixed key commands, numbered 0 to 20, each with the key combinations that
// trigger it (a combination is an ordered list of Plat::InputKey codes). The application owns
// one table; the game's UI interface asks it whether a command's keys are held and whether an
// input event triggers a command.

#include <cstdint>
#include <map>
#include <vector>

#include "engine/platform/input.h"

class KeyCommandTable
{
public:
    using Combination = std::vector<int32_t>;

    static constexpr int32_t kCommandCount = 21;

    // Filled with the fixed commands.
    KeyCommandTable();

    // True when every key of some combination of the command is held now; false for an
    // unknown command.
    bool IsCommandHeld(int32_t command) const;
    // True when some combination of the command is empty or consists only of the event's
    // key; false for an unknown command.
    bool IsCommandEvent(int32_t command, const Plat::InputEvent& event) const;
    // As IsCommandEvent, and false when the event is of another type.
    bool IsCommandEventOfType(int32_t command, Plat::InputEventType type,
                              const Plat::InputEvent& event) const;

    // The command's combinations; null for an unknown command.
    const std::vector<Combination>* FindCommand(int32_t command) const;

private:
    std::map<int32_t, std::vector<Combination>> m_commands;
};
