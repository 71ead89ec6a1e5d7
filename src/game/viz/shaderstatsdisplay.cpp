/*
 * Forwards the frame update and the on/off switch to the ShaderStats singleton and counts the
 * updates that found it enabled.
 */
#include "game/viz/shaderstatsdisplay.h"

#include "game/viz/shaderstats.h"

namespace
{
int g_redraws = 0;
}  // namespace

namespace ShaderStatsDisplay
{
void Advance(float seconds)
{
    ShaderStats& stats = ShaderStats::Instance();
    // Tested before Update, so the state at entry decides the count.
    if (stats.IsEnabled())
    {
        ++g_redraws;  // the display is rebuilt every update
    }
    stats.Update(seconds);
}

void SetEnabled(bool on)
{
    if (on)
    {
        ShaderStats::Instance().Enable();
    }
    else
    {
        ShaderStats::Instance().Disable();
    }
}

bool IsEnabled()
{
    return ShaderStats::Instance().IsEnabled();
}

int GetRedrawCount()
{
    return g_redraws;
}
}  // namespace ShaderStatsDisplay
