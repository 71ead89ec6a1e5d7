/*
 * Draws a view it does not own into an off-screen target and resolves the result into a texture
 * that can be sampled. SetupTarget has to make both surfaces first, as Render returns without
 * drawing while either is missing. Render points the view at the wrappers m_colour and m_depth,
 * and the view stays attached to them between frames until the destructor detaches it.
 */
#include "game/viz/pipscene.h"

#include "engine/prismel/device.h"
#include "engine/prismel/shaderglobals.h"
#include "engine/util/dictionary.h"
#include "engine/util/systemconfig.h"
#include "game/viz/vizmanager.h"
#include "game/viz/worldscene.h"

namespace
{
int32_t Setting(const char* name)
{
    if (!SystemConfig::IsInitialized())
    {
        return SystemConfig::kUnset;
    }
    return SystemConfig::Instance().GetSetting(Dictionary::Instance().GetKey(name));
}

void SetBoolGlobal(const char* name, bool value)
{
    pm::ShaderGlobals::Declare(name, pm::ShaderGlobals::kTypeBool);
    pm::ShaderGlobals::SetBool(name, value);
}
}  // namespace

PIPScene::PIPScene(Viz::View* view) : m_view(view) {}

PIPScene::~PIPScene()
{
    // The view was given the addresses of m_colour and m_depth, which die with this scene, so it
    // has to let go of them first.
    if (m_view != nullptr)
    {
        m_view->SetRenderTarget(nullptr);
        m_view->SetDepthStencil(nullptr);
    }
    m_target.Release();
}

bool PIPScene::SetupTarget(int32_t width, int32_t height)
{
    m_target.Release();
    const bool wide = Setting("PostProcessing") >= 2;
    const bool multisample = Setting("AntiAliasing") >= 1;
    return m_target.Setup(WorldScene::kTargetName, width, height, multisample,
                          wide ? pm::kSurfaceRGBA16F : pm::kSurfaceRGBA8,
                          wide ? pm::kSurfaceRGBA16FTexture : pm::kSurfaceRGBA8Texture,
                          WorldScene::kTextureName);
}

void PIPScene::Render()
{
    pm::Device* device = pm::Device::Instance();
    Viz::Manager* manager = Viz::Manager::Instance();
    if (m_view == nullptr || device == nullptr || manager == nullptr ||
        m_target.GetTarget() == nullptr || m_target.GetTexture() == nullptr)
    {
        return;
    }
    // Fetched again for each draw, because SetupTarget replaces the surface behind the wrapper.
    m_colour.surface = m_target.GetTarget();
    m_depth.surface = device->GetFrameDepthStencil();
    m_view->SetRenderTarget(&m_colour);
    m_view->SetDepthStencil(&m_depth);

    SetBoolGlobal("g_bFogOfWar", false);
    SetBoolGlobal("giantShadowMapEnabled", false);
    pm::ShaderGlobals::Declare("fogLayerBaseHeight", pm::ShaderGlobals::kTypeFloat);
    pm::ShaderGlobals::SetFloat("fogLayerBaseHeight", 0.0f);

    manager->RenderView(m_view);
    // The view drew into the target surface; the texture receives this frame's picture only here,
    // so the resolve has to follow RenderView.
    device->ResolveInto(*m_target.GetTarget(), *m_target.GetTexture());

    SetBoolGlobal("g_bFogOfWar", true);
}
