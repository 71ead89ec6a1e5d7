#pragma once

// The shader statistics display of the world view: advanced every rendered frame; while
// switched on it redraws the "ShaderStats" debug-render group once a second. Main thread.

namespace ShaderStatsDisplay
{
void Advance(float seconds);
void SetEnabled(bool on);
bool IsEnabled();
// Redraws since the process started.
int GetRedrawCount();
}  // namespace ShaderStatsDisplay
