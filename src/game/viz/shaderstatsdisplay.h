#pragma once

// The shader statistics display of the world view, as the application's frame drives it: a
// front for ShaderStats (shaderstats.h). Advance is its once-a-frame update; switching it
// on and off is ShaderStats' Enable and Disable. Main thread.

namespace ShaderStatsDisplay
{
void Advance(float seconds);
void SetEnabled(bool on);
bool IsEnabled();
// Updates made while switched on, since the process started.
int GetRedrawCount();
}  // namespace ShaderStatsDisplay
