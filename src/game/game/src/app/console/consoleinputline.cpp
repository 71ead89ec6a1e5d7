/*
 * Holds one editable line and turns key events and direct calls into changes of its text, cursor
 * and anchor. The text stays within m_maxLength and both positions stay within the text. SetText
 * enforces this for the setters and for ReplaceSelection, while HandleEvent edits m_text in place
 * and checks the bounds itself.
 */
#include "game/game/src/app/console/consoleinputline.h"

#include <algorithm>

#include "engine/platform/keynames.h"

void ConsoleInputLine::SetMaxLength(size_t maxLength)
{
    // The new limit must be stored first because SetText cuts by it. Raising the limit leaves the
    // text unchanged.
    m_maxLength = maxLength;
    SetText(std::u16string(m_text));
}

void ConsoleInputLine::SetText(std::u16string_view text)
{
    m_text.assign(text.substr(0, std::min(text.size(), m_maxLength)));
    m_cursor = std::min(m_cursor, m_text.size());
    m_anchor = std::min(m_anchor, m_text.size());
}

void ConsoleInputLine::SetTextAtEnd(std::u16string_view text)
{
    SetText(text);
    m_cursor = m_anchor = m_text.size();
}

void ConsoleInputLine::SetCursor(size_t cursor, size_t anchor)
{
    m_cursor = std::min(cursor, m_text.size());
    m_anchor = std::min(anchor, m_text.size());
}

void ConsoleInputLine::ReplaceSelection(std::u16string_view text)
{
    const size_t start = SelectionStart();
    std::u16string replaced = m_text.substr(0, start);
    replaced += text;
    // Measured before the tail is appended, so the cursor lands behind the inserted text even when
    // the limit cuts it. With limit 3, replacing "bc" in "abcd" by "XYZ" gives "aXY" and cursor 3.
    const size_t behind = std::min(replaced.size(), m_maxLength);
    replaced += m_text.substr(SelectionEnd());
    SetText(replaced);
    m_cursor = m_anchor = behind;
}

void ConsoleInputLine::DeleteSelection()
{
    // Saved first, since SelectionStart and SelectionEnd depend on the cursor and anchor that
    // change below.
    const size_t start = SelectionStart();
    m_text.erase(start, SelectionEnd() - start);
    m_cursor = m_anchor = start;
}

// Does no clamping: callers must pass a position from 0 to the text's size. Without extend the
// anchor follows, which drops the selection.
ConsoleInputLine::Use ConsoleInputLine::Move(size_t cursor, bool extend)
{
    m_cursor = cursor;
    if (!extend)
    {
        m_anchor = cursor;
    }
    return kMoved;
}

ConsoleInputLine::Use ConsoleInputLine::HandleEvent(const Plat::InputEvent& event)
{
    if (event.device != Plat::InputDevice_Keyboard)
    {
        return kNotUsed;
    }
    // Handled before the press filter below, because a release must clear the flag too.
    if (event.key == Plat::Key_Control || event.key == Plat::Key_Shift)
    {
        bool& held = event.key == Plat::Key_Control ? m_controlHeld : m_shiftHeld;
        if (event.type == Plat::InputEvent_KeyPress)
        {
            held = true;
        }
        else if (event.type == Plat::InputEvent_KeyRelease)
        {
            held = false;
        }
        return kNotUsed;
    }
    if (event.type != Plat::InputEvent_KeyPress)
    {
        return kNotUsed;
    }
    const bool extend = m_shiftHeld && m_selectionEnabled;
    switch (event.key)
    {
        case Plat::Key_Backspace:
            if (HasSelection())
            {
                DeleteSelection();
            }
            else if (m_cursor > 0)
            {
                // With "abc" and cursor 2, the step back to 1 makes the erase remove "b".
                --m_cursor;
                m_text.erase(m_cursor, 1);
                m_anchor = m_cursor;
            }
            return kEdited;
        case Plat::Key_Delete:
            if (HasSelection())
            {
                DeleteSelection();
            }
            else if (m_cursor < m_text.size())
            {
                m_text.erase(m_cursor, 1);
            }
            return kEdited;
        case Plat::Key_Left:
            if (extend)
            {
                return Move(m_cursor > 0 ? m_cursor - 1 : 0, true);
            }
            // An arrow without Shift collapses the selection to its edge: with cursor 4 and anchor
            // 1, Left goes to 1 and Right to 4.
            if (HasSelection())
            {
                return Move(SelectionStart(), false);
            }
            return Move(m_cursor > 0 ? m_cursor - 1 : 0, false);
        case Plat::Key_Right:
            if (extend)
            {
                return Move(std::min(m_cursor + 1, m_text.size()), true);
            }
            if (HasSelection())
            {
                return Move(SelectionEnd(), false);
            }
            return Move(std::min(m_cursor + 1, m_text.size()), false);
        case Plat::Key_Home:
            return Move(0, extend);
        case Plat::Key_End:
            return Move(m_text.size(), extend);
        default:
            break;
    }
    // Tested after the switch, so the editing and movement keys work with Control held too.
    if (m_controlHeld)
    {
        return kNotUsed;
    }
    const char16_t character = Plat::Input::Key2Char(event.key, m_shiftHeld);
    if (character == 0)
    {
        return kNotUsed;
    }
    // Deleting before the length check lets a full line accept a character typed over a selection.
    if (HasSelection())
    {
        DeleteSelection();
    }
    if (m_text.size() < m_maxLength)
    {
        m_text.insert(m_cursor, 1, character);
        m_anchor = ++m_cursor;
    }
    return kEdited;
}
