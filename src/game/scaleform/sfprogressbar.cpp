/*
 * Drives a three-part bar clip: a new fraction resizes the mask and moves the endcap to x = mask
 * width, and a new colour tints the image. Unchanged values send nothing to the movie.
 */
#include "game/scaleform/sfprogressbar.h"

#include <cmath>

#include "game/scaleform/sfcalls.h"

namespace
{
constexpr size_t kMaxPath = 255;

std::string CutPath(std::string path)
{
    if (path.size() > kMaxPath)
    {
        path.resize(kMaxPath);
    }
    return path;
}
}  // namespace

SFProgressBar::SFProgressBar(SFMovie* movie, const char* clipPath)
    : SFWidget(movie, clipPath),
      m_maskPath(CutPath(GetClipPath() + "/mask")),
      m_imagePath(CutPath(GetClipPath() + "/image")),
      m_endcapPath(CutPath(GetClipPath() + "/endcap"))
{
    const float width = SFCallGetMovieClipWidth(m_maskPath, this);
    m_fullWidth = std::isfinite(width) && width > 0.0f ? width : 0.0f;
    // m_progress starts at 0, so SetProgress(0) alone would return at once and leave the mask at
    // full width; passing through 1 first makes the 0 count as a change.
    SetProgress(1.0f);
    SetProgress(0.0f);
    SetColour(0xFFFFFFFF);
}

void SFProgressBar::SetProgress(float fraction)
{
    // The comparisons also turn NaN into 0.
    fraction = fraction > 1.0f ? 1.0f : (fraction >= 0.0f ? fraction : 0.0f);
    if (fraction == m_progress)
    {
        return;
    }
    m_progress = fraction;
    if (m_fullWidth <= 0.0f)
    {
        return;  // no mask to size
    }
    float x = 0.0f;
    float y = 0.0f;
    const bool hasEndcap = SFCallGetMovieClipPosition(m_endcapPath, this, x, y);
    // A mask 200 wide at 0.25 becomes 50, and the endcap moves to x = 50 with its y kept.
    const float width = m_fullWidth * fraction;
    SFCallSetMovieClipWidth(m_maskPath, this, width);
    if (hasEndcap)
    {
        SFCallSetMovieClipPosition(m_endcapPath, this, width, y);
    }
}

void SFProgressBar::SetColour(uint32_t colour)
{
    if (colour == m_colour)
    {
        return;
    }
    m_colour = colour;
    SFCallTintMovieClipColor(m_imagePath, this, colour);
}
