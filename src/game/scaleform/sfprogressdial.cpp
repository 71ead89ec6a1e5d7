#include "game/scaleform/sfprogressdial.h"

SFProgressDial::SFProgressDial(SFMovie* movie, const char* clipPath) : SFWidget(movie, clipPath)
{
    SetFrame(1, false);
}

void SFProgressDial::SetProgress(float progress)
{
    // The comparisons also turn NaN into 0.
    progress = progress > 1.0f ? 1.0f : (progress >= 0.0f ? progress : 0.0f);
    const float old = m_progress;
    m_progress = progress;
    const int32_t frame = FrameOf(progress);
    if (frame != FrameOf(old))
    {
        SetFrame(frame, false);
    }
}

int32_t SFProgressDial::FrameOf(float progress) const
{
    // In float: 100 * 0.01f is exactly 1 there, and the frame 2 that the dial must show.
    return static_cast<int32_t>(static_cast<float>(m_maximum) * progress) + 1;
}
