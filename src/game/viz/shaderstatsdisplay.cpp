#include "game/viz/shaderstatsdisplay.h"

namespace
{
constexpr float kRedrawPeriod = 1.0f;

bool g_enabled = false;
float g_sinceRedraw = 0.0f;
int g_redraws = 0;
}  // namespace

namespace ShaderStatsDisplay
{
void Advance(float seconds)
{
    if (!g_enabled)
    {
        return;
    }
    g_sinceRedraw += seconds;
    if (g_sinceRedraw >= kRedrawPeriod)
    {
        g_sinceRedraw = 0.0f;
        ++g_redraws;
    }
}

void SetEnabled(bool on)
{
    g_enabled = on;
    g_sinceRedraw = 0.0f;
}

bool IsEnabled()
{
    return g_enabled;
}

int GetRedrawCount()
{
    return g_redraws;
}
}  // namespace ShaderStatsDisplay
