/*
 * Changing the text also resets the id to 0, because the old id would otherwise claim a string
 * table origin the text lacks.
 */
#include "engine/localizer/locstring.h"

#include <utility>

LocString::LocString(uint32_t id, std::u16string text) : m_id(id), m_text(std::move(text)) {}

LocString::LocString(std::u16string_view text) : m_text(text) {}

const LocString& LocString::EmptyString()
{
    static const LocString empty;
    return empty;
}

void LocString::SetText(std::u16string_view text)
{
    m_id = 0;
    m_text.assign(text);
}

void LocString::Clear()
{
    m_id = 0;
    m_text.clear();
}
