#pragma once

// A progress dial: a clip of 101 frames, frame 1 at no progress and frame 101 at full, told of
// a new frame only when the frame changes.

#include <cstdint>
#include "game/scaleform/sfwidget.h"

class SFProgressDial : public SFWidget
{
public:
    // Shows frame 1.
    SFProgressDial(SFMovie* movie, const char* clipPath);

    // progress in [0, 1] (clamped): shows frame trunc(maximum * progress) + 1 when it differs
    // from the frame of the previous progress.
    void SetProgress(float progress);
    float GetProgress() const { return m_progress; }

private:
    int32_t FrameOf(float progress) const;

    int32_t m_maximum = 100;
    float m_progress = 0.0f;
};
