/*
 * Maps command numbers to alternative key combinations, which the constructor fills in from a
 * fixed list. IsCommandHeld judges by the platform's current key state, while IsCommandEvent looks
 * only at the event it is given. An unknown command answers false to both.
 */
#include "game/gameengine/ui/keycommandtable.h"

#include <algorithm>

namespace
{
// A key may serve several commands: the left mouse button stands under both 5 and 19.
struct FixedKey
{
    int32_t command;
    int32_t key;
};

// One single-key combination per entry; command 18 has two.
constexpr FixedKey kFixedKeys[] = {
    {0, Plat::Key_Escape},       {1, Plat::Key_Pause},     {2, Plat::Key_Backspace},
    {3, Plat::Key_Apostrophe},   {4, Plat::Key_Alt},       {5, Plat::Key_MouseLeft},
    {6, Plat::Key_MouseRight},   {7, Plat::Key_PageUp},    {8, Plat::Key_PageDown},
    {9, Plat::Key_MouseMiddle},  {10, Plat::Key_Left},     {11, Plat::Key_Right},
    {12, Plat::Key_Up},          {13, Plat::Key_Down},     {14, Plat::Key_ScrollLeft},
    {15, Plat::Key_ScrollRight}, {16, Plat::Key_ScrollUp}, {17, Plat::Key_ScrollDown},
    {18, Plat::Key_Control},     {18, Plat::Key_Shift},    {19, Plat::Key_MouseLeft},
    {20, Plat::Key_MouseRight},
};
}  // namespace

KeyCommandTable::KeyCommandTable()
{
    for (const FixedKey& entry : kFixedKeys)
    {
        // A repeated command gains a further alternative: 18 ends with Control and Shift as two
        // combinations, and either one is enough.
        m_commands[entry.command].push_back(Combination{entry.key});
    }
}

const std::vector<KeyCommandTable::Combination>* KeyCommandTable::FindCommand(int32_t command) const
{
    const auto found = m_commands.find(command);
    // Points into the map, so it is good only as long as the table and that entry exist.
    return found != m_commands.end() ? &found->second : nullptr;
}

bool KeyCommandTable::IsCommandHeld(int32_t command) const
{
    const std::vector<Combination>* combinations = FindCommand(command);
    // The null test comes first because the search follows the pointer. One combination with all
    // its keys down is enough.
    return combinations != nullptr &&
           std::any_of(combinations->begin(), combinations->end(),
                       [](const Combination& keys)
                       {
                           return std::all_of(keys.begin(), keys.end(),
                                              [](int32_t key) {
                                                  return Plat::Input::IsKeyPressed(
                                                      static_cast<Plat::InputKey>(key));
                                              });
                       });
}

bool KeyCommandTable::IsCommandEvent(int32_t command, const Plat::InputEvent& event) const
{
    const std::vector<Combination>* combinations = FindCommand(command);
    return combinations != nullptr &&
           std::any_of(combinations->begin(), combinations->end(),
                       [&event](const Combination& keys)
                       {
                           // An event carries a single key, so each key of the combination must
                           // equal it. A Shift event matches command 18 through its second
                           // combination; a combination of two different keys matches no event,
                           // and an empty one matches any.
                           return std::all_of(keys.begin(), keys.end(),
                                              [&event](int32_t key) { return key == event.key; });
                       });
}

bool KeyCommandTable::IsCommandEventOfType(int32_t command, Plat::InputEventType type,
                                           const Plat::InputEvent& event) const
{
    // The type is compared first, so an event of another type is turned down without a lookup.
    return event.type == type && IsCommandEvent(command, event);
}
