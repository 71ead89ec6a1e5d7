/*
 * Keeps the last text and colour sent, and passes a new one to the clip through SFCallSetText or
 * SFCallSetTextColor.
 */
#include "game/scaleform/sftext.h"

#include <string_view>

#include "game/scaleform/sfcalls.h"

SFText::SFText(SFMovie* movie, const char* clipPath) : SFWidget(movie, clipPath)
{
    m_text.SetText(u"!");  // a marker, so that the first empty text is sent
    SetText(u"", false);
}

void SFText::SetText(const char16_t* text, bool force)
{
    const std::u16string_view value(text != nullptr ? text : u"");
    if (!value.empty())
    {
        if (!force && !m_text.IsEmpty() && m_text.GetText() == value)
        {
            return;
        }
        m_text.SetText(value);
    }
    else
    {
        if (!force && m_text.IsEmpty())
        {
            return;
        }
        m_text.Clear();
    }
    SFCallSetText(GetClipPath(), this, m_text.c_str());
}

void SFText::SetTextColor(uint32_t colour)
{
    // The flag lets the first colour through even when it equals the initial 0xFFFFFFFF, which has
    // not been sent yet.
    if (!m_colourUnsent && colour == m_colour)
    {
        return;
    }
    m_colour = colour;
    m_colourUnsent = false;
    SFCallSetTextColor(GetClipPath(), this, colour);
}
