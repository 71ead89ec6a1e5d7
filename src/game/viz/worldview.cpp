/*
 * Draws the game world for one camera, in the order BeginRender, Render, EndRender. BeginRender
 * sets the device's view, brings the soft-particle depth texture in line with the target and
 * publishes the shader globals. Render fills that texture if it is in use, then draws terrain,
 * objects, models, rain and screen-space effects into the targets handed in from outside.
 * EndRender colours the hidden parts of units through the stencil, adds the overlays and closes
 * the statistics. The soft-particle, wireframe and minimal-shading switches are shared by all
 * world views, while the rest of the state lives in WorldView::Data.
 */
#include "game/viz/worldview.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "engine/debug/trace.h"
#include "engine/prismel/device.h"
#include "engine/prismel/shader.h"
#include "engine/prismel/shaderglobals.h"
#include "engine/prismel/texture.h"
#include "engine/prismel/vertexbuffer.h"
#include "engine/util/dictionary.h"
#include "engine/util/statgraph.h"
#include "engine/util/systemconfig.h"
#include "game/simvis/materialmanager.h"
#include "game/viz/rainsplashground.h"
#include "game/viz/screenoverlays.h"
#include "game/viz/shaderstats.h"
#include "game/viz/shadowdebug.h"
#include "game/viz/terrainvisual.h"
#include "game/viz/worldviscontext.h"
#include "shared/fx/fxdisplacement.h"
#include "shared/renderanim/atmospherestate.h"
#include "shared/renderanim/rainparticles.h"
#include "shared/renderanim/rainsplashmaker.h"

namespace
{
// These two are the values for aggressive culling; SetAggressiveCulling puts them back when it is
// turned on again.
constexpr float kSizeCullFactor = 0.002f;
constexpr float kSizeCullMinDistance = 150.0f;
constexpr int32_t kCheckerSide = 8;
constexpr const char* kCheckerName = "Stencil checker texture";
// The colours the stencil passes show a hidden unit in: self (green), ally (blue), enemy (red).
constexpr uint32_t kOcclusionColours[3] = {0xFF40E040u, 0xFF40A0FFu, 0xFFFF4030u};
constexpr const char* kPrePassTextureName = "Depth Pre-Pass Render Target Texture";
constexpr uint32_t kClearAll = pm::kClearColour | pm::kClearDepth | pm::kClearStencil;

// Process-wide switches of the Lua functions.
bool g_softParticles = false;
bool g_wireframe = false;
bool g_minimalShading = false;

// The world view's draws go straight to the device: nothing is batched.
class ImmediateRenderContext final : public Viz::RenderContext
{
public:
    void Flush() override {}
};

void SetBoolGlobal(const char* name, bool value)
{
    // The variable is declared before it is set. A set that fails is traced and the frame goes on
    // with the value the variable had.
    pm::ShaderGlobals::Declare(name, pm::ShaderGlobals::kTypeBool);
    if (!pm::ShaderGlobals::SetBool(name, value))
    {
        dbTracef("RENDERING -- could not set the shader variable \"%s\"", name);
    }
}

void SetVector4Global(const char* name, float x, float y, float z, float w)
{
    const pm::ShaderGlobals::Vector4 value = {x, y, z, w};
    pm::ShaderGlobals::Declare(name, pm::ShaderGlobals::kTypeVector4);
    if (!pm::ShaderGlobals::SetVector4(name, value))
    {
        dbTracef("RENDERING -- could not set the shader variable \"%s\"", name);
    }
}

int32_t Setting(const char* name)
{
    if (!SystemConfig::IsInitialized())
    {
        return SystemConfig::kUnset;
    }
    return SystemConfig::Instance().GetSetting(Dictionary::Instance().GetKey(name));
}

// Odd cells (x + y) opaque black, the others transparent.
// Every other texel the colour, the others the colour fully clear: drawn filtered over the
// frame, the building shows through the unit's colour at half strength.
std::unique_ptr<pm::Texture> MakeCheckerTexture(uint32_t colour)
{
    pm::Texture::Format format;
    format.width = kCheckerSide;
    format.height = kCheckerSide;
    format.texelType = pm::Texture::kTexelColour32Alpha;
    std::unique_ptr<pm::Texture> texture;
    // Without a device the texture is made directly, so a view can be constructed before the
    // device has started.
    if (pm::Device* device = pm::Device::Instance())
    {
        texture = device->CreateTexture(format, kCheckerName, pm::Texture::kUsageManaged);
    }
    else
    {
        texture = std::make_unique<pm::Texture>(format, kCheckerName, pm::Texture::kUsageManaged);
    }
    if (texture == nullptr)
    {
        return nullptr;
    }
    std::vector<uint32_t> texels(kCheckerSide * kCheckerSide);
    for (int32_t y = 0; y < kCheckerSide; ++y)
    {
        for (int32_t x = 0; x < kCheckerSide; ++x)
        {
            // For self, texel (1, 0) is 0xFF40E040 and texel (0, 0) is 0x0040E040. The clear
            // texels keep the colour's RGB, so filtering between neighbours changes the alpha but
            // does not pull the colour towards black.
            texels[static_cast<size_t>(y * kCheckerSide + x)] =
                ((x + y) & 1) != 0 ? colour : colour & 0x00FFFFFFu;
        }
    }
    texture->Upload(reinterpret_cast<const uint8_t*>(texels.data()),
                    texels.size() * sizeof(uint32_t));
    return texture;
}

// Turns a camera into the device's form. The camera's viewport is in fractions of the target, the
// device's in whole pixels as x, y, width and height: x0 = 0.25 and x1 = 0.75 on a target 1280
// wide give x = 320 and width = 640. Fractions of a pixel are cut off.
pm::View ViewOf(const Math::Camera& camera, int32_t width, int32_t height)
{
    pm::View view;
    std::memcpy(view.view, &camera.GetView().m[0][0], sizeof(view.view));
    std::memcpy(view.projection, &camera.GetProjection().m[0][0], sizeof(view.projection));
    const Math::Rect2f& rect = camera.GetViewportRect();
    view.viewport[0] = static_cast<int32_t>(rect.x0 * static_cast<float>(width));
    view.viewport[1] = static_cast<int32_t>(rect.y0 * static_cast<float>(height));
    view.viewport[2] = static_cast<int32_t>((rect.x1 - rect.x0) * static_cast<float>(width));
    view.viewport[3] = static_cast<int32_t>((rect.y1 - rect.y0) * static_cast<float>(height));
    return view;
}

// Immediate draws and submitted draw items are counted apart by the device. BeginRender and
// EndRender each take this sum, and the difference is the view's share.
int32_t DrawCalls(const pm::Device& device)
{
    const pm::DeviceCallCounts counts = device.GetCallCounts();
    return counts.immediateDraws + counts.drawItems;
}
}  // namespace

// The view's private state. The context, the two targets and the callbacks' user data are borrowed
// and have to outlive their use here; the textures, the quad and the depth texture are owned.
struct WorldView::Data
{
    WorldVisContext* context = nullptr;
    CameraSource cameraSource;
    float sizeCullFactor = kSizeCullFactor;
    float sizeCullMinDistance = kSizeCullMinDistance;
    bool aggressiveCulling = true;
    std::array<std::unique_ptr<pm::Texture>, 3> checkerTextures;  // self, ally, enemy
    Math::Frustum fixedFrustum;
    bool useFixedFrustum = false;
    ImmediateRenderContext renderContext;
    AnimatorModelLighting modelLighting;
    // The stencil colour passes: their programs (self, ally, enemy) and the quad they draw.
    std::array<pm::SimpleShader, 3> stencilShaders;
    std::unique_ptr<pm::VertexBuffer> stencilQuad;
    int32_t shaderStatBlock = 0;
    StatGraph::Handle objectStat{};  // "wv_obj": the objects of each frame's lists
    // True between a successful BeginStatisticsBlock and its end, so EndRender closes only a block
    // that was really opened, even if the statistics are switched in between.
    bool statisticsOpen = false;
    std::vector<std::pair<PreRenderCallback, void*>> preRenderCallbacks;
    std::vector<std::pair<PreRenderCallback, void*>> groundOverlayCallbacks;
    Viz::RenderTarget* renderTarget = nullptr;
    Viz::DepthStencil* depthTarget = nullptr;
    // The soft particles' depth texture (drawn in pre-pass mode 0 as its colour).
    std::unique_ptr<pm::RenderTexture> depthPrePass;
    bool postProcess = false;
    // What the last frame drew.
    int32_t drawCallsAtBegin = 0;
    int32_t lastDrawCalls = 0;
    int32_t lastVisualsDrawn = 0;
};

WorldView::WorldView(WorldVisContext* context, CameraSource cameraSource)
    : m_data(std::make_unique<Data>())
{
    Data& data = *m_data;
    data.context = context;
    data.cameraSource = std::move(cameraSource);
    for (size_t i = 0; i < data.checkerTextures.size(); ++i)
    {
        data.checkerTextures[i] = MakeCheckerTexture(kOcclusionColours[i]);
    }
    data.objectStat = StatGraph::ChannelCreate("wv_obj");
    // The setting is read once here; later changes come through SetPostProcess.
    data.postProcess = Setting("PostProcessing") > 0;
    pm::Device* device = pm::Device::Instance();
    if (device != nullptr)
    {
        data.shaderStatBlock = device->CreateStatisticsBlock();
    }
    // Soft particles need the setting and a device without either limiting capability bit.
    const uint32_t caps = device != nullptr ? device->GetCaps().featureFlags : 0u;
    // Either of the bits 0x10 and 0x20 is enough to refuse: flags of 0x20 give a non-zero mask and
    // soft particles stay off whatever the setting says. The switch is process-wide, so
    // constructing another view sets it anew.
    g_softParticles = Setting("SoftParticles") == 1 && (caps & 0x30u) == 0;
    SetBoolGlobal("depthPrePassEnabled", g_softParticles);
    SetBoolGlobal("softParticlesEnabled", g_softParticles);
    SetBoolGlobal("postProcessEnabled", data.postProcess);
    pm::ShaderGlobals::Declare("shaderQuality", pm::ShaderGlobals::kTypeInt);
    pm::ShaderGlobals::SetInt("shaderQuality", device != nullptr ? device->GetShaderOption() : 0);
}

WorldView::~WorldView()
{
    // The channel is held as a plain handle, which does not release itself as the other members of
    // Data do.
    StatGraph::ChannelDestroy(m_data->objectStat);
}

const Math::Camera& WorldView::GetCamera() const
{
    // The function returns a reference, so the fallback camera has to be static. The source is
    // asked again at each call, which lets the followed camera change without telling the view.
    static const Math::Camera kNone;
    return m_data->cameraSource ? m_data->cameraSource() : kNone;
}

const Math::Frustum& WorldView::GetFrustum() const
{
    // The fixed frustum replaces only what this method reports. BeginRender still takes its
    // matrices from GetCamera, so the picture keeps following the camera while culling stands
    // still.
    return m_data->useFixedFrustum ? m_data->fixedFrustum : GetCamera().GetFrustum();
}

float WorldView::GetSizeCullFactor() const
{
    return m_data->sizeCullFactor;
}

float WorldView::GetSizeCullMinDistance() const
{
    return m_data->sizeCullMinDistance;
}

void WorldView::SetAggressiveCulling(bool aggressive)
{
    m_data->aggressiveCulling = aggressive;
    // Switching off hands out 0 for both limits instead of 0.002 and 150.
    m_data->sizeCullFactor = aggressive ? kSizeCullFactor : 0.0f;
    m_data->sizeCullMinDistance = aggressive ? kSizeCullMinDistance : 0.0f;
}

bool WorldView::IsAggressiveCulling() const
{
    return m_data->aggressiveCulling;
}

void WorldView::SetRenderTarget(Viz::RenderTarget* target)
{
    m_data->renderTarget = target;
}

void WorldView::SetDepthStencil(Viz::DepthStencil* surface)
{
    m_data->depthTarget = surface;
}

void WorldView::SetFixedFrustum(const Math::Frustum& frustum)
{
    // Copies the frustum without switching to it; UseFixedFrustum does that.
    m_data->fixedFrustum = frustum;
}

void WorldView::UseFixedFrustum(bool use)
{
    m_data->useFixedFrustum = use;
}

void WorldView::AddPreRenderCallback(PreRenderCallback callback, void* userData)
{
    // Callbacks run in the order they were added, and one added twice runs twice. These run at the
    // start of Render, before the lists are sorted and the targets are bound.
    m_data->preRenderCallbacks.emplace_back(callback, userData);
}

void WorldView::AddGroundOverlayCallback(PreRenderCallback callback, void* userData)
{
    // These run after the terrain and the object lists but before the unit models, so the models
    // are drawn later than what the callbacks put on the ground.
    m_data->groundOverlayCallbacks.emplace_back(callback, userData);
}

void WorldView::SetPostProcess(bool on)
{
    // BeginRender publishes the new value with the next frame. WorldScene builds its texture
    // target in OnResize, so that has to run after a change here for the scene to have the
    // matching target.
    m_data->postProcess = on;
}

bool WorldView::IsPostProcess() const
{
    return m_data->postProcess;
}

bool WorldView::IsRenderToTexture() const
{
    return m_data->postProcess;
}

// Makes the depth texture at the size of the current render target, or of the device's frame when
// none is set. With soft particles off it drops the texture and reports success, because nothing
// is needed then; false means that they are wanted but cannot be had, and both callers answer by
// turning them off.
bool WorldView::EnsureDepthPrePassTarget()
{
    Data& data = *m_data;
    if (!g_softParticles)
    {
        data.depthPrePass.reset();
        return true;
    }
    pm::Device* device = pm::Device::Instance();
    pm::RenderSurface* target = SurfaceOf(data.renderTarget);
    if (device == nullptr)
    {
        return false;
    }
    if (target == nullptr)
    {
        target = device->GetFrameSurface();
    }
    if (target == nullptr)
    {
        return false;
    }
    // The old texture goes before the new one is asked for, so the two do not take up memory
    // together and a failure leaves the view with none.
    data.depthPrePass.reset();
    pm::RenderTextureDesc desc;
    desc.width = target->GetWidth();
    desc.height = target->GetHeight();
    desc.format = pm::kSurfaceR32F;
    desc.name = kPrePassTextureName;
    data.depthPrePass = device->CreateRenderTexture(desc);
    return data.depthPrePass != nullptr;
}

int32_t WorldView::GetLastDrawCalls() const
{
    return m_data->lastDrawCalls;
}

int32_t WorldView::GetLastVisualsDrawn() const
{
    return m_data->lastVisualsDrawn;
}

void WorldView::SetSoftParticles(bool on)
{
    const pm::Device* device = pm::Device::Instance();
    const uint32_t caps = device != nullptr ? device->GetCaps().featureFlags : 0u;
    // Only the switch changes here, under the same capability test as in the constructor. The next
    // BeginRender makes or drops the texture to match.
    g_softParticles = on && (caps & 0x30u) == 0;
}

bool WorldView::GetSoftParticles()
{
    return g_softParticles;
}

void WorldView::SetWireframe(bool on)
{
    // Takes effect when BeginRender next runs; EndRender turns the device's wireframe off again so
    // that what is drawn after the view is filled.
    g_wireframe = on;
}

void WorldView::SetMinimalShading(bool on)
{
    g_minimalShading = on;
}

// Drawing

void WorldView::BeginRender()
{
    Data& data = *m_data;
    pm::Device* device = pm::Device::Instance();
    if (device == nullptr)
    {
        return;
    }
    data.drawCallsAtBegin = DrawCalls(*device);
    data.statisticsOpen =
        ShaderStats::Instance().IsEnabled() && device->BeginStatisticsBlock(data.shaderStatBlock);

    // The size comes from the surface really drawn into. It scales the viewport and is what the
    // depth texture is compared with below.
    const pm::RenderSurface* target = SurfaceOf(data.renderTarget);
    if (target == nullptr)
    {
        target = device->GetFrameSurface();
    }
    const int32_t width = target != nullptr ? target->GetWidth() : 0;
    const int32_t height = target != nullptr ? target->GetHeight() : 0;
    device->SetView(ViewOf(GetCamera(), width, height));
    if (g_wireframe)
    {
        device->SetWireframe(true);
    }

    // The depth texture has to match the target in size: after a change from 1280 x 720 to 1920 x
    // 1080 the width differs and the texture is remade. This also covers soft particles turned on
    // since the last frame, when there is no texture yet.
    if (g_softParticles &&
        (data.depthPrePass == nullptr || data.depthPrePass->GetWidth() != width ||
         data.depthPrePass->GetHeight() != height))
    {
        if (!EnsureDepthPrePassTarget())
        {
            dbTracef(
                "failed creating Soft Particles render target/texture, forcing Soft Particles "
                "off");
            g_softParticles = false;
        }
    }
    // The shader variable is cleared before the texture is destroyed, so it does not keep pointing
    // at a texture that is gone. A failed attempt just above ends up here too, in the same frame.
    if (!g_softParticles && data.depthPrePass != nullptr)
    {
        pm::ShaderGlobals::Declare("sceneDepthTex", pm::ShaderGlobals::kTypeTexture);
        pm::ShaderGlobals::SetTexture("sceneDepthTex", nullptr);
        data.depthPrePass.reset();
    }

    // Published after the checks above, so the shaders see the switch as it stands once a failure
    // has turned it off.
    SetBoolGlobal("depthPrePassEnabled", g_softParticles);
    SetBoolGlobal("softParticlesEnabled", g_softParticles);
    SetBoolGlobal("postProcessEnabled", data.postProcess);
    pm::ShaderGlobals::Declare("shaderQuality", pm::ShaderGlobals::kTypeInt);
    pm::ShaderGlobals::SetInt("shaderQuality", device->GetShaderOption());

    if (data.postProcess)
    {
        return;  // the post-process scene applies the exposure
    }
    const ra::Atmosphere* atmosphere =
        data.context != nullptr ? data.context->GetAtmosphere() : nullptr;
    const PostProcessDebugSwitches* switches = PostProcessDebugSwitches::Instance();
    SetBoolGlobal("exposureEnabled", switches == nullptr || switches->IsExposureOn());
    const float low = atmosphere != nullptr ? atmosphere->GetExposureLow() : 0.0f;
    const float high = atmosphere != nullptr ? atmosphere->GetExposureHigh() : 1.0f;
    const float range = high - low;
    // An exposure range of zero would divide by zero; it is treated as a range of 0.001, which
    // gives a factor of 1000.
    const float f = range == 0.0f ? 1.0f / 0.001f : 1.0f / range;
    // Taken as scale and offset, this maps low to 0 and high to 1. With low 0.2 and high 0.7, f is
    // 2 and the offset -0.4, so 0.7 becomes 1.4 - 0.4 = 1. Without an atmosphere the values 0 and
    // 1 give factor 1 and offset 0, which changes nothing.
    SetVector4Global("exposure_control", f, f, f, -low * f);
    const float b = atmosphere != nullptr && atmosphere->GetData().environmentMap.enabled
                        ? atmosphere->GetEnvironmentDesaturation()
                        : 0.0f;
    // The luminance weights scaled by b, and the share of the original colour left over. For b =
    // 0.5 this is (0.1495, 0.2935, 0.057, 0.5); the four sum to 1, so a grey keeps its brightness
    // at any b.
    SetVector4Global("desaturation", 0.299f * b, 0.587f * b, 0.114f * b, 1.0f - b);
}

void WorldView::Render(Viz::ViewRenderLists& lists)
{
    Data& data = *m_data;
    pm::Device* device = pm::Device::Instance();
    if (device == nullptr)
    {
        return;
    }
    const Math::Camera& camera = GetCamera();
    for (const auto& [callback, userData] : data.preRenderCallbacks)
    {
        callback(camera, userData);
    }
    // Sorted for this camera before the lists are first drawn, since the pre-pass and the main
    // pass both read them.
    SortTranslucentLists(camera, lists);

    pm::RenderSurface* colour = SurfaceOf(data.renderTarget);
    pm::RenderSurface* depth = SurfaceOf(data.depthTarget);
    if (g_softParticles && data.depthPrePass != nullptr)
    {
        // The depth pre-pass into the soft particles' texture, wireframe off.
        pm::RenderSurface* prePass = data.depthPrePass->GetSurface();
        device->SetRenderTargets(&prePass, 1,
                                 depth != nullptr ? depth : device->GetFrameDepthStencil());
        device->SetPrePassMode(0);
        device->ClearTargets(kClearAll, m_clearColour, 1.0f, 0);
        // The device's wireframe state is saved because BeginRender may have switched it on; the
        // depth texture needs filled triangles, or the particles would find gaps in the surfaces.
        const bool wireframe = device->IsWireframe();
        device->SetWireframe(false);
        pm::ShaderGlobals::SetFloat("ShadowDepthBias", 0.0f);
        RenderDepthPrePass(lists, this, &data.renderContext);
        device->SetWireframe(wireframe);
        device->SetPrePassMode(0);
        device->SetRenderTargets(&colour, colour != nullptr ? 1 : 0, depth);
        // Depth is cleared again, so the main pass starts afresh and takes nothing from the
        // pre-pass but the texture. The stencil is left out because the clear before the pre-pass
        // included it.
        device->ClearTargets(pm::kClearColour | pm::kClearDepth, m_clearColour, 1.0f, 0);
        pm::ShaderGlobals::Declare("sceneDepthTex", pm::ShaderGlobals::kTypeTexture);
        // Set only now, once the texture is no longer the bound render target: a texture must not
        // be read while it is being drawn into.
        pm::ShaderGlobals::SetTexture("sceneDepthTex", data.depthPrePass->GetTexture());
    }
    else
    {
        device->SetRenderTargets(&colour, colour != nullptr ? 1 : 0, depth);
        device->SetPrePassMode(0);
        device->ClearTargets(kClearAll, m_clearColour, 1.0f, 0);
    }

    // The splashes that wait for a surface are queued before the ground and the objects are
    // drawn (they place them); the splashes and the streaks are drawn after them.
    ra::RainSplashMaker* splashes =
        data.context != nullptr ? data.context->GetRainSplashes() : nullptr;
    RainSplashGround* ground = nullptr;
    if (splashes != nullptr)
    {
        splashes->PrepareFrame(camera);
        // The objects' upper faces first (the maker they know is the material manager's: only
        // when it is the one queued here); the ground then lands what no roof holds.
        const MaterialManager* materials = MaterialManager::Instance();
        if (materials != nullptr && materials->GetRainSplashMaker() == splashes)
        {
            PlaceRainSplashesOnAnimatorVisuals(lists.animatorVisuals, camera.GetPosition(),
                                               *splashes);
        }
        ground = data.context->GetRainSplashGround();
        ground->Refresh();
        // The placement is static state of TerrainVisual, shared by whatever draws terrain. It is
        // set just for the RenderLists call below and cleared right after it, so that terrain
        // drawn elsewhere does not place this view's splashes.
        TerrainVisual::SetRainSplashPlacement(ground);
    }
    static const Dictionary::Key kMinimal = Dictionary::Instance().GetKey("minimal");
    RenderLists(g_minimalShading ? kMinimal : Dictionary::Key(), lists, this, &data.renderContext);
    if (ground != nullptr)
    {
        TerrainVisual::SetRainSplashPlacement(nullptr);
    }
    for (const auto& [callback, userData] : data.groundOverlayCallbacks)
    {
        callback(camera, userData);
    }
    // The units' and props' models, lit, in their team paint; the units that show behind
    // others mark their hidden parts for the stencil colour passes.
    DrawAnimatorVisualModelsWithOcclusion(
        lists.animatorVisuals, g_minimalShading ? &kMinimal : nullptr, &data.modelLighting);
    if (splashes != nullptr)
    {
        splashes->Render(camera);
    }
    if (ra::RainParticles* rain = data.context != nullptr ? data.context->GetRain() : nullptr)
    {
        rain->Render(data.context->GetAtmosphere(), camera);
    }
    // The effects' screen-space passes over the finished scene: the heat haze bends what lies
    // behind its squares, then the queued lens flares.
    if (FXDisplacementManager* haze = FXDisplacementManager::Instance())
    {
        haze->Display(camera);
    }
    if (FXLensFlareQueue* flares = FXLensFlareQueue::Instance())
    {
        flares->Render(camera);
    }
    // Counts the objects in the lists handed in, not the draw calls they led to; those are
    // measured in EndRender.
    data.lastVisualsDrawn = static_cast<int32_t>(CountObjects(lists));
    StatGraph::ChannelSubmit(data.objectStat, static_cast<float>(data.lastVisualsDrawn));
}

// Draws the same full-viewport quad once per relation, with the program and checker texture of
// self, ally and enemy in turn. The three arrays share one index order, so index 1 is the ally in
// each of them.
void WorldView::DrawStencilPasses(pm::Device& device, const pm::ImmediateVertex (&quad)[6])
{
    static const char* const kPrograms[3] = {"stencil_colour_self", "stencil_colour_ally",
                                             "stencil_colour_enemy"};
    static const Dictionary::Key kDefault = Dictionary::Instance().GetKey("default");
    static const Dictionary::Key kTex0 = Dictionary::Instance().GetKey("tex0");
    Data& data = *m_data;
    // The buffer is made at first use and kept. If that fails, this frame goes without the passes
    // and the next one tries again.
    if (data.stencilQuad == nullptr)
    {
        data.stencilQuad = device.CreateVertexBuffer({{pm::kElementPosition, pm::kDataFloat3, 0},
                                                      {pm::kElementDiffuse, pm::kDataBytes4, 0},
                                                      {pm::kElementTexCoord0, pm::kDataFloat2, 0}},
                                                     6);
        if (data.stencilQuad == nullptr)
        {
            return;
        }
        data.stencilQuad->SetName("Stencil colour quad");
    }
    pm::Texture::LockResult lock;
    // The vertices are copied as one block, so the buffer's layout must match ImmediateVertex
    // exactly. The elements take 12 bytes of position, 4 of colour and 8 of texture coordinates,
    // 24 in all; with another stride the copy would misplace them or run past the end.
    if (data.stencilQuad->GetStride() != static_cast<int32_t>(sizeof(pm::ImmediateVertex)) ||
        !data.stencilQuad->LockAll(lock))
    {
        return;
    }
    std::memcpy(lock.data, quad, sizeof quad);
    data.stencilQuad->Unlock();
    for (size_t i = 0; i < data.stencilShaders.size(); ++i)
    {
        pm::SimpleShader& shader = data.stencilShaders[i];
        if (shader.GetShader() == nullptr)
        {
            shader.SetShaderName(kPrograms[i]);  // the device may have started since
        }
        if (shader.GetShader() == nullptr)
        {
            // A program that cannot be found costs only its own colour; the other passes are still
            // drawn.
            continue;
        }
        // The texture goes into the data buffer of this shader object, which instanceBlock hands
        // to the draw below. It is therefore set before the item is submitted.
        pm::SimpleShader::SetVariable(kTex0, shader, data.checkerTextures[i].get());
        pm::DrawItem item;
        item.shader = shader.GetShader();
        item.technique = kDefault;
        item.vertices = data.stencilQuad.get();
        item.primitiveCode = pm::kPrimitiveTriangleList;
        item.count = 6;
        item.instanceBlock = &shader.GetDataBuffer();
        device.SubmitDrawItem(item);
    }
}

bool WorldView::EndRender()
{
    Data& data = *m_data;
    pm::Device* device = pm::Device::Instance();
    if (device == nullptr)
    {
        return false;
    }
    if (g_wireframe)
    {
        device->SetWireframe(false);
    }

    // The stencil colour passes (self, ally, enemy) over the viewport, when the depth surface
    // has a stencil.
    const pm::RenderSurface* target = device->GetBoundRenderTarget();
    pm::RenderSurface* depth = SurfaceOf(data.depthTarget);
    if (depth == nullptr)
    {
        depth = device->GetFrameDepthStencil();
    }
    const Math::Rect2f& rect = GetCamera().GetViewportRect();
    const auto w = static_cast<int32_t>(
        static_cast<float>(target != nullptr ? target->GetWidth() : 0) * (rect.x1 - rect.x0));
    const auto h = static_cast<int32_t>(
        static_cast<float>(target != nullptr ? target->GetHeight() : 0) * (rect.y1 - rect.y0));
    // Only D24S8 carries the stencil marks the passes test. The size checks also cover a missing
    // target, which counts as 0 x 0, and keep the divisions below from dividing by zero.
    if (depth != nullptr && depth->GetFormat() == pm::kSurfaceD24S8 && w > 0 && h > 0)
    {
        // Clip space is 2 units wide, so 1 / w is half a pixel: 0.00125 for a viewport 800 wide.
        // The corners are moved by that much.
        const float dx = 1.0f / static_cast<float>(w);
        const float dy = 1.0f / static_cast<float>(h);
        // The checker repeats w / 2 times across the viewport. At w = 800 that is 400 repeats of 8
        // texels, or 3200 texels over 800 pixels; four texels fall on a pixel in each direction
        // and filtering blends clear and coloured ones.
        const float u = static_cast<float>(w) * 0.5f;
        const float v = static_cast<float>(h) * 0.5f;
        const pm::ImmediateVertex corners[4] = {
            {-1.0f - dx, -1.0f - dy, 0.0f, 0xFFFFFFFFu, 0.0f, 0.0f},
            {-1.0f - dx, 1.0f - dy, 0.0f, 0xFFFFFFFFu, 0.0f, v},
            {1.0f - dx, 1.0f - dy, 0.0f, 0xFFFFFFFFu, u, v},
            {1.0f - dx, -1.0f - dy, 0.0f, 0xFFFFFFFFu, u, 0.0f},
        };
        // The fan (0, 1, 2, 3) as two triangles.
        const pm::ImmediateVertex quad[6] = {corners[0], corners[1], corners[2],
                                             corners[0], corners[2], corners[3]};
        const pm::View saved = device->GetView();
        // The corners are already in clip space, so the camera's matrices are put aside for the
        // passes and brought back for the overlays that follow.
        device->SetView(pm::View{});
        DrawStencilPasses(*device, quad);
        device->SetView(saved);
    }

    ScreenOverlays* overlays =
        data.context != nullptr ? data.context->GetScreenOverlays() : nullptr;
    if (overlays != nullptr && overlays->IsEnabled())
    {
        const Math::Rect2f& screen = GetCamera().GetTargetRect();
        ScreenOverlays::Rect area;
        // An empty target rectangle leaves the area at its default values instead of passing on a
        // rectangle without size.
        if (screen.x1 > screen.x0 && screen.y1 > screen.y0)
        {
            area.left = screen.x0;
            area.right = screen.x1;
            area.top = screen.y0;
            area.bottom = screen.y1;
        }
        overlays->Draw(area);
    }

    if (data.statisticsOpen)
    {
        // Cleared before the block is ended, so a failed end is not tried again in a later frame;
        // its counts are then simply not added.
        data.statisticsOpen = false;
        std::vector<pm::ShaderPixelCount> counts;
        if (device->EndStatisticsBlock(data.shaderStatBlock, counts))
        {
            for (const pm::ShaderPixelCount& count : counts)
            {
                ShaderStats::Instance().AddShaderPixels(count.shader.c_str(), count.pixels);
            }
        }
    }
    // Taken last, so the figure covers everything the device counted since BeginRender, the depth
    // pre-pass and the stencil passes included.
    data.lastDrawCalls = DrawCalls(*device) - data.drawCallsAtBegin;
    return true;
}
