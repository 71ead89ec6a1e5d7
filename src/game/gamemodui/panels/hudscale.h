#pragma once

// The HUD scale: how much of its native size a scaled HUD panel keeps on a viewport. Panels
// are drawn for a viewport 1200 pixels high; the player's "UIScale" setting (a percentage)
// shrinks them further. Each panel applies the factor with its own placement rule; the
// top-left rule shared by several panels is ScaleViewportByHUDScale. Main thread.

#include <cstdint>

// viewportHeight / 1200 x the "UIScale" factor x scale, clamped to 0.5..1.0. The factor is
// read from the settings store on the first call that finds one and kept for the rest of the
// run: no setting gives 1, a percentage p gives p / 100 but at least 0.25. A later change of
// the setting takes effect at the next start.
float GetHUDScale(int32_t viewportHeight, float scale);

// The SFMovie::AdjustViewport of panels that sit at the viewport's top-left corner: width and
// height multiplied by GetHUDScale(viewportHeight, scale) and truncated; both offsets 0.
void ScaleViewportByHUDScale(int32_t viewportWidth, int32_t viewportHeight, float scale,
                             int32_t& left, int32_t& top, int32_t& movieWidth,
                             int32_t& movieHeight);

// Where a scaled panel stands in its viewport cell.
enum class HUDPlacement : int32_t
{
    Centre,     // centred both ways
    TopCentre,  // centred along the top edge
};
// Width and height multiplied by `factor` and truncated; the offsets of the placement,
// trunc(viewport x 0.5 - movie x 0.5) in single precision (negative for a movie larger than the
// cell).
void PlaceScaledViewport(float factor, HUDPlacement placement, int32_t viewportWidth,
                         int32_t viewportHeight, int32_t& left, int32_t& top, int32_t& movieWidth,
                         int32_t& movieHeight);

// Forgets the kept "UIScale" factor, so that the next GetHUDScale reads the setting again.
void ResetHUDScaleForTest();
