#pragma once

// A widget showing a picture in its clip's "/image" child, with an optional flat colour fill.
// Sends only changes.

#include <cstddef>
#include <cstdint>
#include <string>

#include "game/scaleform/sfwidget.h"

class SFImage : public SFWidget
{
public:
    static constexpr size_t kMaxImageName = 255;  // bytes of the picture name kept

    SFImage(SFMovie* movie, const char* clipPath);

    // A non-empty name other than the stored one (ASCII case ignored) is stored and loaded; a
    // null or empty name unloads a stored picture; otherwise nothing.
    void SetImage(const char* name);
    const std::string& GetImage() const { return m_image; }
    // Fills the clip with the colour when it differs from the one last sent, or when forced.
    void SetColour(uint32_t colour, bool force);

private:
    std::string m_image;
    uint32_t m_colour = 0xFFFFFFFF;
    bool m_colourSent = false;  // white is a colour too, not a marker
};
