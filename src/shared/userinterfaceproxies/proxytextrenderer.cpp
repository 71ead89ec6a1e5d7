#include "shared/userinterfaceproxies/proxytextrenderer.h"

#include <atomic>

namespace
{
std::atomic<ProxyTextRenderer*> g_textRenderer{nullptr};
}  // namespace

ProxyTextRenderer* ProxyTextRenderer::Instance()
{
    return g_textRenderer.load();
}

void ProxyTextRenderer::SetInstance(ProxyTextRenderer* renderer)
{
    g_textRenderer.store(renderer);
}
