/*
 * Drives a clip's picture and flat fill through calls into the movie, remembering what was last
 * sent.
 */
#include "game/scaleform/sfimage.h"

#include <string_view>

#include "engine/base/asciicase.h"
#include "game/scaleform/sfcalls.h"

SFImage::SFImage(SFMovie* movie, const char* clipPath) : SFWidget(movie, clipPath) {}

void SFImage::SetImage(const char* name)
{
    // Cut before comparing: an over-long name given twice then equals its stored, already cut form
    // and is not loaded again.
    const std::string_view text =
        std::string_view(name != nullptr ? name : "").substr(0, kMaxImageName);
    if (text.empty())
    {
        if (!m_image.empty())
        {
            m_image.clear();
            SFCallLoadMovie("", GetClipPath(), this);
        }
        return;
    }
    if (base::EqualsNoCase(text, m_image))
    {
        return;
    }
    m_image.assign(text);
    SFCallLoadMovie(m_image.c_str(), GetClipPath(), this);
}

void SFImage::SetColour(uint32_t colour, bool force)
{
    if (m_colourSent && colour == m_colour && !force)
    {
        return;
    }
    // Recorded before the call, for the next comparison.
    m_colour = colour;
    m_colourSent = true;
    SFCallFillMovieClipColor(GetClipPath(), this, colour);
}
