#pragma once

// The render resources the Flash movies share: the UI renderer and the glyph source of their
// texts. Started by the "UI System" start-up step and released by its unload; main thread.
//
// Startup makes them when a GL device runs (headless: none, and movies draw nothing) and
// installs them, as the render configuration, on the kit loader that exists then; a loader
// made later gets them through InstallRenderConfig. Shutdown takes them off the current loader
// again and releases them (a view still holding them keeps them alive until it goes).

class GFxLoader;
class SFFontGlue;
class SFRenderer;

namespace UIRenderResources
{
void Startup();
void Shutdown();
bool IsStarted();

// Installs a render configuration with the renderer and glyph source on the loader (with none
// of them when they were not made); nothing for a null loader.
void InstallRenderConfig(GFxLoader* loader);

// The shared resources; null before Startup, after Shutdown and without a GL device.
SFRenderer* GetRenderer();
SFFontGlue* GetGlyphSource();
}  // namespace UIRenderResources
