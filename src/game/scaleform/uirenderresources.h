#pragma once

// The render resources the Flash movies share (the "ui" shader and its buffers). Started by the
// "UI System" start-up step and released by its unload. Main thread.

namespace UIRenderResources
{
void Startup();
void Shutdown();
bool IsStarted();
}  // namespace UIRenderResources
