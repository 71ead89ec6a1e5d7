#pragma once

// A widget showing a text (and its colour) in its clip. Sends only changes unless forced.

#include <cstdint>

#include "engine/localizer/locstring.h"
#include "game/scaleform/sfwidget.h"

class SFText : public SFWidget
{
public:
    // Clears the clip's text at once.
    SFText(SFMovie* movie, const char* clipPath);

    // A non-empty text is sent when forced or when it differs from the stored one; a null or
    // empty text is sent when forced or when the stored text is not empty.
    void SetText(const char16_t* text, bool force = false);
    const LocString& GetText() const { return m_text; }
    // Sent unless this colour was the last one sent.
    void SetTextColor(uint32_t colour);

private:
    LocString m_text;
    uint32_t m_colour = 0xFFFFFFFF;
    bool m_colourUnsent = true;
};
