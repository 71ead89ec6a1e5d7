#pragma once

// The console's editable line of wide characters: a text of at most `maxLength` characters, a
// cursor and an anchor (the selection lies between them, empty when they are equal). It reads
// keyboard events: Backspace and Delete edit, the arrows, Home and End move (extending the
// selection with Shift held), and other keys type their character while Control is not held.
// Control and Shift are tracked from their own press and release events. Guarded by the
// console's lock.

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/platform/input.h"

class ConsoleInputLine
{
public:
    static constexpr size_t kDefaultMaxLength = 100;

    // How HandleEvent used an event.
    enum Use
    {
        kNotUsed,  // left to the console's own keys
        kEdited,   // Backspace, Delete or a character, even one that changed nothing
        kMoved,    // a cursor movement
    };

    explicit ConsoleInputLine(size_t maxLength = kDefaultMaxLength) : m_maxLength(maxLength) {}

    // Cuts the text to the new length.
    void SetMaxLength(size_t maxLength);
    size_t GetMaxLength() const { return m_maxLength; }
    // Keeps at most `maxLength` characters; cursor and anchor are clamped to the new length.
    void SetText(std::u16string_view text);
    // Sets the text with cursor and anchor at its end.
    void SetTextAtEnd(std::u16string_view text);
    const std::u16string& GetText() const { return m_text; }
    void Clear() { SetText({}); }

    size_t GetCursor() const { return m_cursor; }
    size_t GetAnchor() const { return m_anchor; }
    // Both clamped to the text.
    void SetCursor(size_t cursor, size_t anchor);
    bool HasSelection() const { return m_cursor != m_anchor; }
    bool IsControlHeld() const { return m_controlHeld; }

    // Replaces the selection with `text` (the result cut to `maxLength`); cursor and anchor go
    // behind the inserted text.
    void ReplaceSelection(std::u16string_view text);

    Use HandleEvent(const Plat::InputEvent& event);

private:
    size_t SelectionStart() const { return m_cursor < m_anchor ? m_cursor : m_anchor; }
    size_t SelectionEnd() const { return m_cursor < m_anchor ? m_anchor : m_cursor; }
    void DeleteSelection();
    Use Move(size_t cursor, bool extend);

    std::u16string m_text;
    size_t m_maxLength;
    size_t m_cursor = 0;
    size_t m_anchor = 0;
    bool m_selectionEnabled = true;  // Shift extends the selection
    bool m_controlHeld = false;
    bool m_shiftHeld = false;
};
