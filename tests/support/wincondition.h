#pragma once

// A win condition of the installation, known by its CRC, name and title, for the tests that
// install a mod set-up of their own.

#include <cstdint>

#include "game/gamemod/mod/modsetup.h"

namespace testsupport
{
inline ModWinCondition WinCondition(uint32_t crc, const char* name, const char16_t* title)
{
    ModWinCondition winCondition;
    winCondition.crc = crc;
    winCondition.name = name;
    winCondition.title = title;
    return winCondition;
}
}  // namespace testsupport
