#pragma once

// Small pieces the game history panels share: reading the index texts their movies send and
// the popup of a player they list. Main thread.

#include <cstdint>
#include <string_view>

#include "game/gamemodui/panels/messageboxmanager.h"

class BaseForm;

namespace GameHistory
{
// One whole decimal number ("12", " -3"; nothing but blanks after it), within 32 bits.
bool ReadEntryIndex(const char* text, int32_t& out);
// One integer as C's "%i" reads it: "0x1f" hexadecimal, "017" octal, else decimal. `out` is
// -1 unless the text is such a number.
bool ParseSlotIndex(const char* text, int32_t& out);
// The popup of a listed player, titled with his name: his profile item and, while the
// account is connected, his statistics item on `owner` (the statistics page `context`, -1 the
// default). False without the front end's popup menu.
bool ShowUserPopup(BaseForm& owner, std::u16string_view name, uint64_t userId, int32_t context);
// The popup of the statistics panel: titled with the name, his profile item only.
bool ShowGamerCardPopup(std::u16string_view name, uint64_t userId);

// A front-end message box whose reply goes to a panel: closed without a reply when the panel
// goes before the player answers.
class PanelMessageBox
{
public:
    PanelMessageBox() = default;
    ~PanelMessageBox() { Close(); }
    PanelMessageBox(const PanelMessageBox&) = delete;
    PanelMessageBox& operator=(const PanelMessageBox&) = delete;

    // Opens the box on the front end's manager (false without one); one still open is closed
    // first. A reply of null opens a box without one.
    bool Open(uint32_t title, uint32_t text, int32_t button1, int32_t button2,
              MessageBoxManager::ResultDelegate reply);
    // The reply has come: the manager has closed the box.
    void Answered() { m_boxId = -1; }
    void Close();
    bool IsOpen() const { return m_boxId >= 0; }

private:
    int32_t m_boxId = -1;
};
}  // namespace GameHistory
