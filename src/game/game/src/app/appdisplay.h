#pragma once

// The "Graphics" start-up step: chooses the render device and the display mode from the
// settings, starts the renderer on them, applies gamma, fills in the quality settings on a
// first start and fits every quality setting to what the device and the machine can carry,
// and remembers the device chosen. Failures show a message box (title 2855; texts 2850 no
// hardware, 2852 renderer set-up, 2853 no full-screen mode, 2854 no working mode) and fail
// the step. Main thread.

#include <cstdint>

#include "engine/prismel/devicetypes.h"

namespace AppDisplay
{
// The step's load (`reapply` false) and the re-apply on a running renderer (true).
bool SetUpDisplay(bool reapply);
// The step's unload: the gamma callback is unregistered, the renderer shut down.
void ShutdownDisplay();

// The step's load and unload as entry functions.
bool LoadGraphics();
void UnloadGraphics();

// Fits every quality setting to the device (storing the levels that change), then applies the
// device rules of the post-processing and soft-particle settings.
void FitQualitySettings(const pm::DeviceCaps& caps);
// The fifth requirement value (capability level A) of a quality level; levels beyond the
// highest count as the highest.
int32_t GetQualityRequirementA(size_t index, int32_t level);
int32_t GetQualityHighestLevel(size_t index);
}  // namespace AppDisplay
