/*
 * Gives the world view its colour and depth targets and has the view manager draw it into them.
 * Setup registers the device callbacks and runs OnResize, which picks the colour surface, passes
 * it to the view through HandTargets and then lets the view remake its soft-particle target.
 * Render asks GetColourTarget for the surface again, draws, and resolves into the texture when a
 * later scene is to read it. The view holds pointers to the scene's own m_colour and m_depth, so
 * the scene has to take them back before it dies.
 */
#include "game/viz/worldscene.h"

#include "engine/debug/trace.h"
#include "engine/prismel/device.h"
#include "engine/util/dictionary.h"
#include "engine/util/systemconfig.h"
#include "game/viz/postprocessscene.h"
#include "game/viz/vizmanager.h"

namespace
{
// A setting's value; unset without a settings store.
int32_t Setting(const char* name)
{
    if (!SystemConfig::IsInitialized())
    {
        return SystemConfig::kUnset;
    }
    return SystemConfig::Instance().GetSetting(Dictionary::Instance().GetKey(name));
}
}  // namespace

WorldScene::WorldScene(ViewLink link) : m_link(std::move(link)) {}

WorldScene::~WorldScene()
{
    // The callbacks capture this, so they go first. The view then lets go of m_colour and m_depth,
    // which die with the scene, before the target itself is released.
    RemoveCallbacks();
    HandTargets(nullptr);
    m_target.Release();
}

bool WorldScene::RendersToTexture() const
{
    return m_link.rendersToTexture && m_link.rendersToTexture();
}

void WorldScene::HandTargets(pm::RenderSurface* colour)
{
    if (m_link.view == nullptr)
    {
        return;
    }
    pm::Device* device = pm::Device::Instance();
    // The view is given the addresses of these two members, not the surfaces, so they are filled
    // before it gets them. With a null colour the view loses both targets.
    m_colour.surface = colour;
    m_depth.surface =
        colour != nullptr && device != nullptr ? device->GetFrameDepthStencil() : nullptr;
    m_link.view->SetRenderTarget(colour != nullptr ? &m_colour : nullptr);
    m_link.view->SetDepthStencil(colour != nullptr ? &m_depth : nullptr);
}

void WorldScene::RemoveCallbacks()
{
    pm::Device* device = pm::Device::Instance();
    if (device != nullptr)
    {
        for (int32_t id : {m_modeAfterId, m_modeBeforeId, m_shutdownId})
        {
            // An id of 0 stands for a callback that is not registered, so a scene that was never
            // set up removes nothing.
            if (id != 0)
            {
                device->RemoveEventCallback(id);
            }
        }
    }
    m_modeBeforeId = 0;
    m_modeAfterId = 0;
    m_shutdownId = 0;
}

bool WorldScene::Setup()
{
    // A repeated Setup replaces its callbacks; otherwise one mode change would rebuild the targets
    // once per registered set.
    RemoveCallbacks();
    pm::Device* device = pm::Device::Instance();
    if (device == nullptr)
    {
        return false;
    }
    m_modeBeforeId =
        device->AddEventCallback(pm::kDeviceEventModeBefore, [this](int32_t) { OnResize(); });
    m_modeAfterId =
        device->AddEventCallback(pm::kDeviceEventModeAfter, [this](int32_t) { OnResize(); });
    m_shutdownId =
        device->AddEventCallback(pm::kDeviceEventShutdown, [this](int32_t) { OnShutdown(); });
    // The callbacks answer later mode changes, so the first targets are built here by hand.
    OnResize();
    return GetColourTarget() != nullptr;
}

void WorldScene::OnResize()
{
    pm::Device* device = pm::Device::Instance();
    if (device == nullptr)
    {
        return;
    }
    const bool multisample = Setting("AntiAliasing") == 1;
    pm::RenderSurface* colour = nullptr;
    if (RendersToTexture())
    {
        // "PostProcessing" 1 gives RGBA8 and 2 or more RGBA16F. Surface and texture formats switch
        // together because Render resolves one into the other.
        const bool wide = Setting("PostProcessing") >= 2;
        const pm::ModeSettings& mode = device->GetMode();
        dbTracef("RENDERING -- from WorldScene::OnResize() call SceneRenderTarget::Setup( %s, %s )",
                 kTargetName, kTextureName);
        const bool made = m_target.Setup(
            kTargetName, mode.width, mode.height, multisample,
            wide ? pm::kSurfaceRGBA16F : pm::kSurfaceRGBA8,
            wide ? pm::kSurfaceRGBA16FTexture : pm::kSurfaceRGBA8Texture, kTextureName);
        dbTracef(
            "RENDERING -- from WorldScene::OnResize() call SceneRenderTarget::Setup( %s, %s ) done",
            kTargetName, kTextureName);
        colour = made ? m_target.GetTarget() : nullptr;
        if (!made)
        {
            // Drops whatever a failed Setup left behind; colour stays null and the view is handed
            // no targets.
            m_target.Release();
        }
    }
    else
    {
        // Straight into the frame: no target of our own.
        m_target.Release();
        colour = device->GetFrameSurface();
    }
    // This must come before ensureDepthPrePass: the world view takes the size of its depth texture
    // from the render target it holds at that moment.
    HandTargets(colour);
    if (m_link.ensureDepthPrePass && !m_link.ensureDepthPrePass())
    {
        dbTracef(
            "failed creating Soft Particles render target/texture, forcing Soft Particles off");
        if (m_link.softParticlesOff)
        {
            m_link.softParticlesOff();
        }
    }
}

pm::RenderSurface* WorldScene::GetColourTarget() const
{
    if (RendersToTexture())
    {
        // Without the texture there is nothing for Render to resolve into, so the target counts as
        // missing too.
        return m_target.GetTexture() != nullptr ? m_target.GetTarget() : nullptr;
    }
    pm::Device* device = pm::Device::Instance();
    return device != nullptr ? device->GetFrameSurface() : nullptr;
}

void WorldScene::Render()
{
    pm::RenderSurface* colour = GetColourTarget();
    Viz::Manager* manager = Viz::Manager::Instance();
    if (colour == nullptr || m_link.view == nullptr || manager == nullptr)
    {
        return;
    }
    // Handed over again for this frame, so the view draws with the depth-stencil surface the
    // device has now.
    HandTargets(colour);
    manager->RenderView(m_link.view);
    if (RendersToTexture())
    {
        // Later scenes (post-processing) read the finished picture from the texture.
        pm::Device::Instance()->ResolveInto(*colour, *m_target.GetTexture());
    }
}

void WorldScene::OnShutdown()
{
    // The device is going with its callbacks: nothing to remove later.
    m_modeBeforeId = 0;
    m_modeAfterId = 0;
    m_shutdownId = 0;
    m_target.Release();
    HandTargets(nullptr);
}

bool ProbeWorldSceneTargets(int32_t width, int32_t height, bool /*multisample*/)
{
    // The targets serve only the post-process scene: without post-processing nothing is asked.
    const int32_t postProcessing = Setting("PostProcessing");
    pm::Device* device = pm::Device::Instance();
    if (postProcessing < 1 || device == nullptr || width < 1 || height < 1 ||
        width > device->GetMaxTextureSide() || height > device->GetMaxTextureSide())
    {
        return false;
    }
    // The same threshold as in OnResize; the two must change together, or the probe would approve
    // formats that the scene does not create.
    const bool wide = postProcessing >= 2;
    if (!device->IsSurfaceFormatSupported(wide ? pm::kSurfaceRGBA16F : pm::kSurfaceRGBA8,
                                          pm::SurfaceUse::kRenderTarget) ||
        !device->IsSurfaceFormatSupported(
            wide ? pm::kSurfaceRGBA16FTexture : pm::kSurfaceRGBA8Texture,
            pm::SurfaceUse::kRenderTexture) ||
        !CanCreateBrightPassTexture(width, height))
    {
        return false;
    }
    // Soft particles add the world view's depth pre-pass texture (R32F) of the same size.
    return Setting("SoftParticles") != 1 ||
           device->IsSurfaceFormatSupported(pm::kSurfaceR32F, pm::SurfaceUse::kRenderTexture);
}
