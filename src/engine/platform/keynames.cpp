/*
 * Translates between key codes, key names, key combos and typed characters by searching small
 * constant tables. A text such as "Ctrl+Shift+A" becomes a ComboKey, which can be turned back into
 * text or matched against a key press event. Matching is the one step that depends on changing
 * state: it asks IsKeyPressed which modifiers are held, so it relies on Poll having run.
 */
#include "engine/platform/keynames.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <initializer_list>

namespace Plat::Input
{
namespace
{
// The names are string literals, so a pointer returned by GetKeyName stays valid for the whole
// run.
struct KeyName
{
    InputKey key;
    const char* name;
};

// Every nameable key, one name each.
constexpr KeyName kKeyNames[] = {
    {Key_Backspace, "Backspace"},
    {Key_Tab, "Tab"},
    {Key_Enter, "Enter"},
    {Key_Escape, "Escape"},
    {Key_Space, "Space"},
    {Key_Apostrophe, "Apostrophe"},
    {Key_Comma, "Comma"},
    {Key_Minus, "Minus"},
    {Key_Period, "Period"},
    {Key_Slash, "Slash"},
    {Key_0, "0"},
    {Key_1, "1"},
    {Key_2, "2"},
    {Key_3, "3"},
    {Key_4, "4"},
    {Key_5, "5"},
    {Key_6, "6"},
    {Key_7, "7"},
    {Key_8, "8"},
    {Key_9, "9"},
    {Key_Semicolon, "Semicolon"},
    {Key_Equals, "Equals"},
    {Key_A, "A"},
    {Key_B, "B"},
    {Key_C, "C"},
    {Key_D, "D"},
    {Key_E, "E"},
    {Key_F, "F"},
    {Key_G, "G"},
    {Key_H, "H"},
    {Key_I, "I"},
    {Key_J, "J"},
    {Key_K, "K"},
    {Key_L, "L"},
    {Key_M, "M"},
    {Key_N, "N"},
    {Key_O, "O"},
    {Key_P, "P"},
    {Key_Q, "Q"},
    {Key_R, "R"},
    {Key_S, "S"},
    {Key_T, "T"},
    {Key_U, "U"},
    {Key_V, "V"},
    {Key_W, "W"},
    {Key_X, "X"},
    {Key_Y, "Y"},
    {Key_Z, "Z"},
    {Key_LeftBracket, "LeftBracket"},
    {Key_Backslash, "Backslash"},
    {Key_RightBracket, "RightBracket"},
    {Key_Grave, "Grave"},
    {Key_Up, "Up"},
    {Key_Down, "Down"},
    {Key_Left, "Left"},
    {Key_Right, "Right"},
    {Key_Control, "Ctrl"},
    {Key_Shift, "Shift"},
    {Key_Alt, "Alt"},
    {Key_Insert, "Insert"},
    {Key_Delete, "Delete"},
    {Key_Home, "Home"},
    {Key_End, "End"},
    {Key_CapsLock, "CapsLock"},
    {Key_NumLock, "NumLock"},
    {Key_ScrollLock, "ScrollLock"},
    {Key_PageUp, "PageUp"},
    {Key_PageDown, "PageDown"},
    {Key_F1, "F1"},
    {Key_F2, "F2"},
    {Key_F3, "F3"},
    {Key_F4, "F4"},
    {Key_F5, "F5"},
    {Key_F6, "F6"},
    {Key_F7, "F7"},
    {Key_F8, "F8"},
    {Key_F9, "F9"},
    {Key_F10, "F10"},
    {Key_F11, "F11"},
    {Key_F12, "F12"},
    {Key_PrintScreen, "PrintScreen"},
    {Key_Pause, "Pause"},
    {Key_Numpad0, "Numpad0"},
    {Key_Numpad1, "Numpad1"},
    {Key_Numpad2, "Numpad2"},
    {Key_Numpad3, "Numpad3"},
    {Key_Numpad4, "Numpad4"},
    {Key_Numpad5, "Numpad5"},
    {Key_Numpad6, "Numpad6"},
    {Key_Numpad7, "Numpad7"},
    {Key_Numpad8, "Numpad8"},
    {Key_Numpad9, "Numpad9"},
    {Key_NumpadAdd, "NumpadAdd"},
    {Key_NumpadSubtract, "NumpadSubtract"},
    {Key_NumpadMultiply, "NumpadMultiply"},
    {Key_NumpadDivide, "NumpadDivide"},
    {Key_NumpadDecimal, "NumpadDecimal"},
    {Key_NumpadEnter, "NumpadEnter"},
    {Key_MouseLeft, "MouseLeft"},
    {Key_MouseRight, "MouseRight"},
    {Key_MouseMiddle, "MouseMiddle"},
    {Key_MouseX1, "MouseX1"},
    {Key_MouseX2, "MouseX2"},
    {Key_ScrollLeft, "ScrollLeft"},
    {Key_ScrollRight, "ScrollRight"},
    {Key_ScrollUp, "ScrollUp"},
    {Key_ScrollDown, "ScrollDown"},
    {Key_Windows, "Win"},
};

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    // The sizes are compared first because std::equal gets no end for b and would read past a
    // shorter one.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char x, char y)
                      {
                          // std::tolower is undefined for negative values other than EOF, which a
                          // plain char may hold, hence the casts.
                          return std::tolower(static_cast<unsigned char>(x)) ==
                                 std::tolower(static_cast<unsigned char>(y));
                      });
}

// The keys that may stand before the last part of a combo name.
bool IsModifier(InputKey key)
{
    return key == Key_Control || key == Key_Shift || key == Key_Alt || key == Key_Windows;
}

// Punctuation keys: the character without and with Shift.
struct PunctuationChar
{
    InputKey key;
    char16_t plain;
    char16_t shifted;
};
// The numpad operators give the same character with and without Shift, so both columns repeat it.
constexpr PunctuationChar kPunctuation[] = {
    {Key_Space, u' ', u' '},          {Key_Apostrophe, u'\'', u'"'},
    {Key_Comma, u',', u'<'},          {Key_Minus, u'-', u'_'},
    {Key_Period, u'.', u'>'},         {Key_Slash, u'/', u'?'},
    {Key_Semicolon, u';', u':'},      {Key_Equals, u'=', u'+'},
    {Key_LeftBracket, u'[', u'{'},    {Key_Backslash, u'\\', u'|'},
    {Key_RightBracket, u']', u'}'},   {Key_Grave, u'`', u'~'},
    {Key_NumpadAdd, u'+', u'+'},      {Key_NumpadSubtract, u'-', u'-'},
    {Key_NumpadMultiply, u'*', u'*'}, {Key_NumpadDivide, u'/', u'/'},
    {Key_NumpadDecimal, u'.', u'.'},
};
// Indexed by the digit: Shift with Key_2 reads index 2, '@'.
constexpr char16_t kShiftedDigits[] = u")!@#$%^&*(";
}  // namespace

// Case is ignored. An empty or unknown name gives Key_None, which GetComboKeyFromName relies on to
// reject bad parts.
InputKey GetKeyFromName(std::string_view name)
{
    for (const KeyName& entry : kKeyNames)
    {
        if (EqualsNoCase(name, entry.name))
        {
            return entry.key;
        }
    }
    return Key_None;
}

const char* GetKeyName(InputKey key)
{
    for (const KeyName& entry : kKeyNames)
    {
        if (entry.key == key)
        {
            return entry.name;
        }
    }
    return "";
}

// Splits the name at each '+'; the last part is the key and those before it are its modifiers.
// "Shift+Ctrl+A" gives key A, keyCount 3 and modifiers 133 and 132, sorted to 132 and 133, the
// same combo as "Ctrl+Shift+A". Any bad part rejects the whole name, returning a combo with no key
// and keyCount 0.
ComboKey GetComboKeyFromName(std::string_view name)
{
    ComboKey empty;
    empty.keyCount = 0;
    std::array<InputKey, 4> parts{};
    size_t count = 0;
    for (size_t start = 0;;)
    {
        // Since '+' only separates, "Ctrl+" leaves an empty last part and is rejected; the numpad
        // plus key has to be written "NumpadAdd".
        const size_t plus = name.find('+', start);
        const std::string_view part = name.substr(
            start, plus == std::string_view::npos ? std::string_view::npos : plus - start);
        const InputKey key = GetKeyFromName(part);
        // The count is tested before the store below, so a fifth part is refused instead of
        // overrunning the array.
        if (key == Key_None || count == parts.size())
        {
            return empty;
        }
        parts[count++] = key;
        if (plus == std::string_view::npos)
        {
            break;
        }
        start = plus + 1;
    }
    ComboKey combo;
    combo.keyCount = static_cast<int32_t>(count);
    // The key may itself be a modifier: "Ctrl+Shift" means Shift pressed while Ctrl is held.
    combo.key = parts[count - 1];
    for (size_t index = 0; index + 1 < count; ++index)
    {
        const InputKey modifier = parts[index];
        // Marks the end of the modifiers accepted so far, so the search finds only earlier
        // duplicates, as in "Ctrl+Ctrl+A".
        const auto end = combo.modifiers + index;
        if (!IsModifier(modifier) || modifier == combo.key ||
            std::find(combo.modifiers, end, modifier) != end)
        {
            return empty;
        }
        combo.modifiers[index] = modifier;
    }
    // Sorts just the filled slots, giving equal combos equal contents whatever order they were
    // written in.
    std::sort(combo.modifiers, combo.modifiers + (count - 1));
    return combo;
}

// Writes the modifiers before the key, the order GetComboKeyFromName expects, so a combo parsed
// from text can be parsed again from this name. An empty combo gives an empty string.
std::string GetComboKeyName(const ComboKey& combo)
{
    if (combo.IsEmpty())
    {
        return {};
    }
    std::string name;
    for (int32_t index = 1; index < combo.keyCount && index <= 3; ++index)
    {
        name += GetKeyName(combo.GetCode(index));
        name += '+';
    }
    return name + GetKeyName(combo.key);
}

// Matches only a KeyPress event, so a double-click does not trigger a combo. The modifiers are
// judged by the key state as of the last Poll, not by anything stored in the event.
bool IsComboKeyPressed(const ComboKey& combo, const InputEvent& event)
{
    if (combo.IsEmpty() || event.type != InputEvent_KeyPress || event.key != combo.key)
    {
        return false;
    }
    // Exactly the named modifiers: "Grave" and "Ctrl+Grave" are told apart.
    for (const InputKey modifier : {Key_Control, Key_Shift, Key_Alt, Key_Windows})
    {
        // A modifier used as the combo's key is held by its own press and would otherwise count as
        // an unnamed extra.
        if (modifier == combo.key)
        {
            continue;
        }
        // With a keyCount of 1 the modifier slots are disregarded, whatever they hold.
        const bool named =
            std::find(combo.modifiers, combo.modifiers + 3, modifier) != combo.modifiers + 3 &&
            combo.keyCount > 1;
        // Fails both ways: a named modifier that is up, or an unnamed one that is down.
        if (IsKeyPressed(modifier) != named)
        {
            return false;
        }
    }
    return true;
}

char16_t Key2Char(InputKey key, bool shift)
{
    if (key >= Key_A && key <= Key_Z)
    {
        // Letter codes are the ASCII capitals, so Shift returns the code itself; without it, Key_C
        // gives 67 - 65 + 97 = 99, 'c'.
        return static_cast<char16_t>(shift ? key : key - Key_A + u'a');
    }
    if (key >= Key_0 && key <= Key_9)
    {
        return shift ? kShiftedDigits[key - Key_0] : static_cast<char16_t>(key);
    }
    if (key >= Key_Numpad0 && key <= Key_Numpad9)
    {
        // Shift makes no difference to the numpad digits.
        return static_cast<char16_t>(u'0' + (key - Key_Numpad0));
    }
    for (const PunctuationChar& entry : kPunctuation)
    {
        if (entry.key == key)
        {
            return shift ? entry.shifted : entry.plain;
        }
    }
    // Zero means the key types no character, as for Key_Enter or Key_F1.
    return 0;
}
}  // namespace Plat::Input
