#pragma once

// Names of keys and key combinations, and the characters that keys type.
//
// A combination is written as its modifiers, then its key, joined by "+": "F5", "Ctrl+F5",
// "Ctrl+Shift+Grave". Reading ignores case and the order of the modifiers; the modifiers are
// "Ctrl", "Shift", "Alt" and "Win", each at most once. A combination is stored with its
// modifiers in ascending key-code order, so one combination has one record and one name.
// Key names are the words of the table in keynames.cpp: letters and digits as themselves,
// "F1".."F12", "Up", "PageDown", "Grave", "Numpad7", "MouseLeft" and so on.

#include <string>
#include <string_view>

#include "engine/platform/input.h"

namespace Plat::Input
{
// Key_None for a name the table does not hold.
InputKey GetKeyFromName(std::string_view name);
// Empty for Key_None and codes outside the table.
const char* GetKeyName(InputKey key);

// The combination a name stands for; an empty combination (`IsEmpty`) for an unknown key, an
// unknown or repeated modifier, an empty part or a name with more than three modifiers.
ComboKey GetComboKeyFromName(std::string_view name);
// The name in the form above; empty for an empty combination.
std::string GetComboKeyName(const ComboKey& combo);
// The event is a press of the combination's key while exactly its modifiers are held (as of
// the last Poll): "F5" is not pressed by Ctrl+F5.
bool IsComboKeyPressed(const ComboKey& combo, const InputEvent& event);

// The character a key types, with Shift held or not (a US keyboard layout); 0 for keys that
// type nothing.
char16_t Key2Char(InputKey key, bool shift);
}  // namespace Plat::Input
