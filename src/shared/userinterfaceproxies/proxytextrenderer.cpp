/*
 * Hands out the text service from an atomic pointer, with a renderer over the font database as the
 * fallback.
 */
#include "shared/userinterfaceproxies/proxytextrenderer.h"

#include <atomic>

#include "shared/font/fontdb.h"
#include "shared/userinterfaceproxies/fontdbtextrenderer.h"

namespace
{
std::atomic<ProxyTextRenderer*> g_textRenderer{nullptr};
}  // namespace

ProxyTextRenderer* ProxyTextRenderer::Instance()
{
    // One load serves both the test and the return, so a concurrent SetInstance cannot turn the
    // result null in between.
    if (ProxyTextRenderer* installed = g_textRenderer.load())
    {
        return installed;
    }
    static FontDBTextRenderer fontDB;
    return FontDB::Instance() != nullptr ? &fontDB : nullptr;
}

void ProxyTextRenderer::SetInstance(ProxyTextRenderer* renderer)
{
    g_textRenderer.store(renderer);
}
