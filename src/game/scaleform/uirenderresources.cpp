/*
 * Holds one glyph source and one renderer for all movies and hands them to the kit loader wrapped
 * in a render configuration. Startup fills both pointers only for a GL device but installs a
 * configuration either way; Shutdown releases them and clears the started flag, so the pair can
 * run again.
 */
#include "game/scaleform/uirenderresources.h"

#include "engine/prismel/device.h"
#include "game/scaleform/sffontglue.h"
#include "game/scaleform/sfrenderer.h"
#include "kits/gfx/gfx.h"

namespace
{
bool g_started = false;
GFxPtr<SFFontGlue> g_glyphs;
GFxPtr<SFRenderer> g_renderer;
}  // namespace

namespace UIRenderResources
{
void Startup()
{
    if (g_started)
    {
        return;
    }
    g_started = true;
    const pm::Device* device = pm::Device::Instance();
    if (device != nullptr && device->IsGL())
    {
        g_glyphs = GFxPtr<SFFontGlue>(GFxNew<SFFontGlue>());
        g_renderer = GFxPtr<SFRenderer>(GFxNew<SFRenderer>(g_glyphs.Get()));
    }
    InstallRenderConfig(GFxLoader::GetCurrent());
}

void Shutdown()
{
    if (!g_started)
    {
        return;
    }
    GFxLoader* loader = GFxLoader::GetCurrent();
    // Only a configuration that still names this renderer is taken off; one that carries another
    // renderer stays on the loader.
    if (loader != nullptr && g_renderer && loader->GetRenderConfig() != nullptr &&
        loader->GetRenderConfig()->GetRenderer() == g_renderer.Get())
    {
        loader->SetRenderConfig(nullptr);
    }
    g_renderer.Reset();
    g_glyphs.Reset();
    g_started = false;
}

bool IsStarted()
{
    return g_started;
}

void InstallRenderConfig(GFxLoader* loader)
{
    if (loader == nullptr)
    {
        return;
    }
    // Flags of the configuration being replaced carry over; a loader without one starts from 0.
    const uint32_t flags =
        loader->GetRenderConfig() != nullptr ? loader->GetRenderConfig()->GetFlags() : 0;
    GFxPtr<GFxRenderConfig> config(
        GFxNew<GFxRenderConfig>(g_renderer.Get(), g_glyphs.Get(), flags));
    loader->SetRenderConfig(config.Get());
}

SFRenderer* GetRenderer()
{
    return g_renderer.Get();
}

SFFontGlue* GetGlyphSource()
{
    return g_glyphs.Get();
}
}  // namespace UIRenderResources
