#pragma once

// A bar: its clip's "/mask" child is as wide as the progress (measured full at construction),
// the "/endcap" child sits at the end of it and the "/image" child takes the tint.

#include <cstdint>
#include <string>

#include "game/scaleform/sfwidget.h"

class SFProgressBar : public SFWidget
{
public:
    // Measures the mask, shrinks it to no progress and tints the image white.
    SFProgressBar(SFMovie* movie, const char* clipPath);

    // fraction in 0..1 (NaN and values outside are clamped); nothing when unchanged. A bar
    // whose mask is missing or 0 wide sends nothing.
    void SetProgress(float fraction);
    float GetProgress() const { return m_progress; }
    float GetFullWidth() const { return m_fullWidth; }
    // Tints the image when the colour changed.
    void SetColour(uint32_t colour);

private:
    std::string m_maskPath;
    std::string m_imagePath;
    std::string m_endcapPath;
    float m_fullWidth = 0.0f;
    float m_progress = 0.0f;
    uint32_t m_colour = 0;  // not white, so that the construction's white is sent
};
