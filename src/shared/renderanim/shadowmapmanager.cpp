/*
 * Turns the "Shadows" setting, the device's formats and the command-line options into shadow
 * textures, effective biases and global shader variables. Setters only store values; those that
 * change the level, method or resolution also mark the state dirty, and CreateShadowTextures then
 * rebuilds the textures, refreshes the bias scale and republishes the sampling switches. One
 * manager lives in g_manager, fed by a settings callback that it unregisters before its data goes.
 * SetupShadowShaderGlobals publishes the starting shader values once, guarded by
 * g_shadowGlobalsSet, until ReleaseShadowShaderGlobals clears the guard.
 */
#include "shared/renderanim/shadowmapmanager.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/debug/trace.h"
#include "engine/math/matrix.h"
#include "engine/platform/options.h"
#include "engine/prismel/device.h"
#include "engine/prismel/rendersurface.h"
#include "engine/prismel/shaderglobals.h"
#include "engine/prismel/texture.h"
#include "engine/util/dictionary.h"
#include "engine/util/systemconfig.h"
#include "shared/renderanim/lightmanager.h"

namespace
{

constexpr int32_t kDefaultLowResolution = 1024;
constexpr int32_t kDefaultHighResolution = 2048;
constexpr float kNearDepthBias = 0.0012f;
constexpr float kFarDepthBias = 0.003f;
constexpr float kOtherDepthBias = 0.000105f;
constexpr float kNormalBias = 0.1f;
// The overrides start disabled, so these ends matter only after EnableDistanceOverride. Their gap
// of 80 brings the factor in GetEffectiveDepthBias to 80 * 0.0125 = 1.
constexpr float kNearOverrideEnd = 10.0f;
constexpr float kFarOverrideEnd = 90.0f;
// Indexed by map number, so the order has to follow kNearMap = 0 and kFarMap = 1.
constexpr const char* kSlotNames[ShadowMapManager::kSlotCount] = {
    "near", "far", "cubexp", "cubexn", "cubeyp", "cubeyn", "cubezp", "cubezn"};

std::unique_ptr<ShadowMapManager> g_manager;
// Independent of the manager's lifetime: Destroy does not clear it, so a later
// SetupShadowShaderGlobals does nothing unless ReleaseShadowShaderGlobals ran in between.
bool g_shadowGlobalsSet = false;

Dictionary::Key ShadowsKey()
{
    return Dictionary::Instance().GetKey("Shadows");
}

// The level of a setting's value: 0 for values outside 0 to 3 (unset included).
int32_t LevelOfSetting(int32_t value)
{
    return value >= 0 && value <= ShadowMapManager::kMaxLevel ? value : 0;
}

int32_t ResolutionForLevel(int32_t level)
{
    return level >= 2 ? kDefaultHighResolution : kDefaultLowResolution;
}

// Without a device the general texture limit applies, so a resolution can be clamped before a
// device exists.
int32_t MaxResolution()
{
    const pm::Device* device = pm::Device::Instance();
    return device != nullptr ? device->GetMaxTextureSide() : pm::Texture::kMaxSide;
}

int32_t ClampResolution(int32_t resolution)
{
    // std::clamp requires an upper bound no lower than the lower one, so a device limit below
    // kMinResolution is raised to it first.
    return std::clamp(resolution, ShadowMapManager::kMinResolution,
                      std::max(ShadowMapManager::kMinResolution, MaxResolution()));
}

// The scale grows in both directions from 2048, where it is 1: 1024 gives 2 - 0.5 = 1.5, 512 gives
// 1.75 and 4096 gives 2.
float BiasScaleFor(int32_t resolution)
{
    const float x = static_cast<float>(resolution) / static_cast<float>(kDefaultHighResolution);
    return x < 1.0f ? 2.0f - x : x;
}

// Guards each slot access by map number. kNoMap equals kSlotCount, so the upper bound must stay
// exclusive to reject it.
bool IsSlot(int32_t map)
{
    return map >= 0 && map < ShadowMapManager::kSlotCount;
}

using namespace shadowglobals;

// The tell-tale switches of how the shaders sample the maps.
void SetShadowShaderSwitches(int32_t method, int32_t format, int32_t level)
{
    PublishBool("g_bShadowsEnabled", level != 0);
    // Level 3 is also where IsMapActive and CreateShadowTextures bring in the near map, so the
    // three conditions have to change together.
    PublishBool("g_bShadowsUseDualShadowMaps", level >= 3);
    // Under kMethodNone neither branch runs, and the three PCF switches keep the values last
    // published.
    if (method == ShadowMapManager::kMethodHardwareDepth)
    {
        PublishBool("g_bShadowsPcfEnabled", true);
        PublishBool("g_bShadowsUseHardwarePcf", true);
        PublishBool("g_bShadowsUseNvidiaPcf", format == pm::kSurfaceD24S8);
    }
    else if (method == ShadowMapManager::kMethodFloatDepth)
    {
        PublishBool("g_bShadowsPcfEnabled", false);
        PublishBool("g_bShadowsUseHardwarePcf", false);
        PublishBool("g_bShadowsUseNvidiaPcf", false);
    }
}

// "shadowSize" from the command line: a whole number, clamped; 0 when absent or not a number.
int32_t ResolutionOption()
{
    const char* text = Plat::Options::Get("shadowSize");
    if (text == nullptr || *text == '\0')
    {
        return 0;
    }
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so a leftover ERANGE
    // would reject a good number.
    errno = 0;
    const double value = std::strtod(text, &end);
    // end == text means no number was read. "inf" and "nan" do parse, hence the finite test.
    // Trailing text is ignored: "1024x" gives 1024.
    if (end == text || errno == ERANGE || !std::isfinite(value))
    {
        return 0;
    }
    // Compared while still a double, because converting a double beyond the int32_t range is
    // undefined behaviour.
    if (value >= static_cast<double>(pm::Texture::kMaxSide))
    {
        return ClampResolution(pm::Texture::kMaxSide);
    }
    // The cast drops the fraction, so 1500.7 becomes 1500. A negative number becomes 0 and is then
    // clamped up to 512, which keeps the result 0 free to mean "no option".
    return ClampResolution(static_cast<int32_t>(std::max(value, 0.0)));
}
}  // namespace

// The state behind the header's opaque pointer. The setters change level, method, format and
// resolution at once, while the textures, the bias scale and the published switches catch up in
// CreateShadowTextures.
struct ShadowMapManager::Data
{
    struct ShadowMapSlot
    {
        std::unique_ptr<pm::RenderTexture> texture;
        float depthBias = kOtherDepthBias;
        float normalBias = kNormalBias;
        // While this is false, the start and end are kept but take no part in GetDistanceOverride
        // or in the bias factors.
        bool overrideEnabled = false;
        float overrideStart = 0.0f;
        float overrideEnd = 0.0f;
    };

    // Registered with SystemConfig by raw pointer and holding a reference to the manager, so it
    // must be unregistered before either of them is destroyed.
    class SettingsCallback : public SystemConfig::Callback
    {
    public:
        explicit SettingsCallback(ShadowMapManager& owner) : m_owner(owner) {}
        void OnSettingChanged(Dictionary::Key, int32_t, int32_t newValue) override
        {
            // This stores the new level and may mark the manager dirty; the textures wait for a
            // call to CreateShadowTextures.
            m_owner.SetShadowLevel(LevelOfSetting(newValue));
        }

    private:
        ShadowMapManager& m_owner;
    };

    int32_t level = 0;
    int32_t method = kMethodNone;
    int32_t format = pm::kSurfaceNone;
    std::unique_ptr<SettingsCallback> callback;
    // -1 means not registered, which is the case when SystemConfig was not initialised at
    // construction.
    int callbackId = -1;
    bool dirty = true;
    int32_t resolution = kDefaultLowResolution;
    float biasScale = 1.0f;
    std::array<ShadowMapSlot, kSlotCount> slots;
    std::unique_ptr<pm::RenderSurface> dummyTarget;
    std::unique_ptr<pm::RenderSurface> depthSurface;

    // Leaves the settings and the dirty flag alone, and may be called when nothing is held.
    void ReleaseTextures()
    {
        dummyTarget.reset();
        depthSurface.reset();
        for (ShadowMapSlot& slot : slots)
        {
            slot.texture.reset();
        }
    }
};

bool ShadowMapManager::Create()
{
    if (g_manager == nullptr)
    {
        // A plain new, since the constructor is private and std::make_unique could not reach it. A
        // repeated Create keeps the existing manager and its settings.
        g_manager.reset(new ShadowMapManager());
    }
    return true;
}

void ShadowMapManager::Destroy()
{
    g_manager.reset();
}

ShadowMapManager* ShadowMapManager::Instance()
{
    return g_manager.get();
}

ShadowMapManager::ShadowMapManager() : m_data(std::make_unique<Data>())
{
    Data& data = *m_data;
    data.callback = std::make_unique<Data::SettingsCallback>(*this);
    // The level has to be known before the resolution is chosen below, which falls back to the
    // level's default.
    if (SystemConfig::IsInitialized())
    {
        SystemConfig& config = SystemConfig::Instance();
        data.level = LevelOfSetting(config.GetSetting(ShadowsKey()));
        data.callbackId = config.RegisterCallback(data.callback.get(), {ShadowsKey()});
    }
    data.format = DetectShadowFormat();
    // The detected format picks the starting method: R32F means float depth, D24S8 or D16 means
    // hardware depth, and no usable format or no device means kMethodNone.
    data.method = data.format == pm::kSurfaceR32F ? kMethodFloatDepth
                  : data.format == pm::kSurfaceD24S8 || data.format == pm::kSurfaceD16
                      ? kMethodHardwareDepth
                      : kMethodNone;
    // The option outranks the level's default only until the level changes, because SetShadowLevel
    // then sets the resolution anew.
    const int32_t option = ResolutionOption();
    data.resolution = option != 0 ? option : ResolutionForLevel(data.level);
    data.biasScale = BiasScaleFor(data.resolution);
    const float normalBias = Plat::Options::Exist("noShadowNormalBias") ? 0.0f : kNormalBias;
    for (int32_t map = 0; map < kSlotCount; ++map)
    {
        Data::ShadowMapSlot& slot = data.slots[map];
        slot.depthBias = map == kNearMap  ? kNearDepthBias
                         : map == kFarMap ? kFarDepthBias
                                          : kOtherDepthBias;
        slot.normalBias = normalBias;
        // The starts stay 0, so enabling an override without setting it first gives 0 to 10 for
        // the near map and 0 to 90 for the far one.
        slot.overrideEnd = map == kNearMap  ? kNearOverrideEnd
                           : map == kFarMap ? kFarOverrideEnd
                                            : 0.0f;
    }
    SetShadowShaderSwitches(data.method, data.format, data.level);
}

ShadowMapManager::~ShadowMapManager()
{
    // m_data, which owns the callback object, is destroyed after this body, so SystemConfig lets
    // go of the pointer while it is still valid. The second test covers a SystemConfig that was
    // shut down first.
    if (m_data->callbackId != -1 && SystemConfig::IsInitialized())
    {
        SystemConfig::Instance().UnregisterCallback(m_data->callbackId);
    }
}

int32_t ShadowMapManager::GetShadowLevel() const
{
    return m_data->level;
}

void ShadowMapManager::SetShadowLevel(int32_t level)
{
    // An unchanged level returns early and so keeps a resolution set by hand. A real change
    // replaces it: 1500 at level 1 becomes 2048 at level 2.
    if (level < 0 || level > kMaxLevel || level == m_data->level)
    {
        return;
    }
    m_data->dirty = true;
    m_data->resolution = ResolutionForLevel(level);
    m_data->level = level;
}

int32_t ShadowMapManager::GetTextureMethod() const
{
    return m_data->method;
}

void ShadowMapManager::SetTextureMethod(int32_t method)
{
    // The range test relies on the method numbers running from kMethodHardwareDepth, the lowest,
    // to kMethodNone, the highest. Choosing kMethodNone leaves the format as it was.
    if (method < kMethodHardwareDepth || method > kMethodNone || method == m_data->method)
    {
        return;
    }
    m_data->dirty = true;
    m_data->method = method;
    if (method == kMethodHardwareDepth)
    {
        m_data->format = DetectShadowFormat();
    }
    else if (method == kMethodFloatDepth)
    {
        m_data->format = pm::kSurfaceR32F;
    }
}

int32_t ShadowMapManager::GetFormat() const
{
    return m_data->format;
}

int32_t ShadowMapManager::GetResolution() const
{
    return m_data->resolution;
}

void ShadowMapManager::SetResolution(int32_t resolution)
{
    // Clamping comes before the comparison, so a request for 100 while 512 is in force counts as
    // no change and does not force a rebuild.
    resolution = ClampResolution(resolution);
    if (resolution != m_data->resolution)
    {
        m_data->dirty = true;
        m_data->resolution = resolution;
    }
}

// Lags behind a changed resolution until CreateShadowTextures succeeds: going from 2048 to 1024
// still reads 1 until the rebuild makes it 1.5.
float ShadowMapManager::GetBiasScale() const
{
    return m_data->biasScale;
}

bool ShadowMapManager::IsDirty() const
{
    return m_data->dirty;
}

int ShadowMapManager::GetCallbackId() const
{
    return m_data->callbackId;
}

void ShadowMapManager::SetDepthBias(int32_t map, float bias)
{
    if (IsSlot(map))
    {
        m_data->slots[map].depthBias = bias;
    }
}

void ShadowMapManager::SetNormalBias(int32_t map, float bias)
{
    if (IsSlot(map))
    {
        m_data->slots[map].normalBias = bias;
    }
}

void ShadowMapManager::SetDistanceOverride(int32_t map, float start, float end)
{
    if (IsSlot(map))
    {
        m_data->slots[map].overrideStart = start;
        m_data->slots[map].overrideEnd = std::max(end, 1.0f);
    }
}

void ShadowMapManager::EnableDistanceOverride(int32_t map, bool enabled)
{
    if (IsSlot(map))
    {
        m_data->slots[map].overrideEnabled = enabled;
    }
}

bool ShadowMapManager::GetDistanceOverride(int32_t map, float& start, float& end) const
{
    // On false the caller's start and end are left untouched, so they hold whatever the caller put
    // there.
    if (!IsSlot(map) || !m_data->slots[map].overrideEnabled)
    {
        return false;
    }
    start = m_data->slots[map].overrideStart;
    end = m_data->slots[map].overrideEnd;
    return true;
}

void ShadowMapManager::ResetSettings()
{
    // The other slots and the distance overrides keep their current values.
    m_data->slots[kNearMap].depthBias = kNearDepthBias;
    m_data->slots[kNearMap].normalBias = kNormalBias;
}

bool ShadowMapManager::IsMapActive(int32_t map) const
{
    if (m_data->level == 0)
    {
        return false;
    }
    if (map == kNearMap)
    {
        return m_data->level > 2;
    }
    return map == kFarMap;
}

float ShadowMapManager::GetEffectiveDepthBias(int32_t map) const
{
    if (!IsSlot(map))
    {
        return 0.0f;
    }
    const Data::ShadowMapSlot& nearSlot = m_data->slots[kNearMap];
    const Data::ShadowMapSlot& farSlot = m_data->slots[kFarMap];
    float a = 1.0f;
    if (nearSlot.overrideEnabled && farSlot.overrideEnabled)
    {
        // 0.0125 is 1/80, so the factor grows with the gap between the two override ends and stops
        // at 1. Ends of 10 and 50 give 40 * 0.0125 = 0.5, halving the depth bias of whichever map
        // was asked for; equal ends bring it to 0.
        a = std::min(std::fabs(farSlot.overrideEnd - nearSlot.overrideEnd) * 0.0125f, 1.0f);
    }
    return m_data->slots[map].depthBias * m_data->biasScale * a;
}

float ShadowMapManager::GetEffectiveNormalBias(int32_t map) const
{
    if (!IsSlot(map))
    {
        return 0.0f;
    }
    const Data::ShadowMapSlot& farSlot = m_data->slots[kFarMap];
    float b = 1.0f;
    if (farSlot.overrideEnabled)
    {
        // The far map's override range lowers the normal bias of whichever map was asked for, by
        // half at most. A range of 0 to 20 gives 1 - 0.25 = 0.75; 0 to 90 gives 1.125, capped at
        // 0.5, so the factor is 0.5.
        b = 1.0f - std::min(std::fabs(farSlot.overrideEnd - farSlot.overrideStart) * 0.0125f, 0.5f);
    }
    return m_data->slots[map].normalBias * m_data->biasScale * b;
}

bool ShadowMapManager::CreateShadowTextures()
{
    Data& data = *m_data;
    // The old textures go before the new ones are made, so the two sets are not held together.
    // After a failure there are none, the texture and surface getters return null and dirty is not
    // cleared.
    data.ReleaseTextures();
    if (data.level != 0)
    {
        pm::Device* device = pm::Device::Instance();
        // Kept in locals until the maps exist, so an early return frees them and the members stay
        // empty.
        std::unique_ptr<pm::RenderSurface> dummy;
        std::unique_ptr<pm::RenderSurface> depth;
        if (data.method == kMethodHardwareDepth)
        {
            pm::RenderTargetDesc desc;
            desc.width = data.resolution;
            desc.height = data.resolution;
            desc.name = Dictionary::Instance().GetKey("Shadow texture dummy");
            if (device != nullptr &&
                device->IsSurfaceFormatSupported(pm::kSurfaceR32F, pm::SurfaceUse::kRenderTarget))
            {
                desc.format = pm::kSurfaceR32F;
                dummy = device->CreateRenderTarget(desc);
            }
            // RGBA8 is the second choice, both when R32F is unsupported and when creating the R32F
            // target failed. The size stays that of the maps.
            if (dummy == nullptr && device != nullptr)
            {
                desc.format = pm::kSurfaceRGBA8;
                dummy = device->CreateRenderTarget(desc);
            }
            if (dummy == nullptr)
            {
                return false;
            }
        }
        else if (data.method == kMethodFloatDepth)
        {
            if (device != nullptr)
            {
                depth = device->CreateDepthStencilSurface(data.resolution, data.resolution,
                                                          pm::kSurfaceD24S8, false);
            }
            if (depth == nullptr)
            {
                return false;
            }
        }
        for (int32_t map = kNearMap; map <= kFarMap; ++map)
        {
            // At levels 1 and 2 the near slot stays empty after the release above, so
            // GetMapTexture gives null for it.
            if (map == kNearMap && data.level < 3)
            {
                continue;
            }
            std::unique_ptr<pm::RenderTexture> texture;
            if (device != nullptr && data.method != kMethodNone)
            {
                char name[64];
                std::snprintf(name, sizeof(name), "Shadow texture %s", kSlotNames[map]);
                pm::RenderTextureDesc desc;
                desc.width = data.resolution;
                desc.height = data.resolution;
                desc.format = data.format;
                desc.levels = 1;
                desc.name = name;
                texture = device->CreateRenderTexture(desc);
            }
            // Also the way out for kMethodNone at a level above 0: the texture was never
            // requested, so the call reports failure.
            if (texture == nullptr || texture->GetSurface() == nullptr)
            {
                dbTracef("RENDERING -- Could not create %s shadow texture render target.\n",
                         kSlotNames[map]);
                // The far map can fail after the near one was stored; releasing again keeps a lone
                // near map from remaining.
                data.ReleaseTextures();
                return false;
            }
            data.slots[map].texture = std::move(texture);
        }
        data.dummyTarget = std::move(dummy);
        data.depthSurface = std::move(depth);
    }
    // Level 0 arrives here too and counts as success with no textures. The bias scale and the
    // switches are renewed here so that they match the textures just made.
    data.dirty = false;
    data.biasScale = BiasScaleFor(data.resolution);
    SetShadowShaderSwitches(data.method, data.format, data.level);
    return true;
}

// The manager keeps ownership. A pointer from this or the surface getters is good until the next
// CreateShadowTextures or Destroy.
const pm::Texture* ShadowMapManager::GetMapTexture(int32_t map) const
{
    if (!IsSlot(map) || m_data->slots[map].texture == nullptr)
    {
        return nullptr;
    }
    return m_data->slots[map].texture->GetTexture();
}

pm::RenderSurface* ShadowMapManager::GetMapDepthSurface(int32_t map) const
{
    // IsDepth() separates this getter from GetMapColourSurface: for a map with a texture, one of
    // the two returns null and the other the texture's surface.
    if (!IsSlot(map) || m_data->slots[map].texture == nullptr ||
        !m_data->slots[map].texture->IsDepth())
    {
        return nullptr;
    }
    return m_data->slots[map].texture->GetSurface();
}

pm::RenderSurface* ShadowMapManager::GetMapColourSurface(int32_t map) const
{
    if (!IsSlot(map) || m_data->slots[map].texture == nullptr ||
        m_data->slots[map].texture->IsDepth())
    {
        return nullptr;
    }
    return m_data->slots[map].texture->GetSurface();
}

pm::RenderSurface* ShadowMapManager::GetDummyTarget() const
{
    return m_data->dummyTarget.get();
}

pm::RenderSurface* ShadowMapManager::GetDepthSurface() const
{
    return m_data->depthSurface.get();
}

// The first supported format wins, so the order of the tests is the order of preference. Depth
// textures come before R32F, which is asked for as a render texture instead.
int32_t ShadowMapManager::DetectShadowFormat()
{
    const pm::Device* device = pm::Device::Instance();
    if (device == nullptr)
    {
        return pm::kSurfaceNone;
    }
    if (device->IsSurfaceFormatSupported(pm::kSurfaceD24S8, pm::SurfaceUse::kDepthTexture))
    {
        return pm::kSurfaceD24S8;
    }
    if (device->IsSurfaceFormatSupported(pm::kSurfaceD16, pm::SurfaceUse::kDepthTexture))
    {
        return pm::kSurfaceD16;
    }
    if (device->IsSurfaceFormatSupported(pm::kSurfaceR32F, pm::SurfaceUse::kRenderTexture))
    {
        return pm::kSurfaceR32F;
    }
    return pm::kSurfaceNone;
}

// The flag is set at the end even when a publish failed, so failures are traced but not retried on
// the next call. A resolution changed later is not picked up here until the globals are released
// and set up again.
void SetupShadowShaderGlobals()
{
    if (g_shadowGlobalsSet)
    {
        return;
    }
    const ShadowMapManager* manager = ShadowMapManager::Instance();
    // Without a manager the smallest resolution is used, which also keeps the divisions for the
    // PCF offsets away from zero.
    const int32_t resolution =
        manager != nullptr ? manager->GetResolution() : ShadowMapManager::kMinResolution;
    for (const char* name : {"ShadowTextureNear", "ShadowTextureFar"})
    {
        if (!PublishTexture(name, nullptr))
        {
            dbTracef("RENDERING -- Could not set %s global shader variable", name);
        }
    }
    const Math::Matrix4f identity = Math::Matrix4f::Identity();
    for (const char* name : {"ShadowVPMatrix", "ShadowVPMatrixNear", "ShadowVPMatrixFar"})
    {
        if (!PublishMatrix(name, identity))
        {
            dbTracef("RENDERING -- Could not set %s global shader variable", name);
        }
    }
    for (const char* name : {"ShadowDepthBias", "ShadowNormalBias"})
    {
        if (!PublishFloat(name, 0.0f))
        {
            dbTracef("RENDERING -- Could not set %s global shader variable", name);
        }
    }
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    if (!PublishFloats("ShadowNearFarCutOff", pm::ShaderGlobals::kTypeVector3, zero, 3))
    {
        dbTracef("RENDERING -- Could not set ShadowNearFarCutOff global shader variable");
    }
    if (!PublishFloat("ShadowTextureResolution", static_cast<float>(resolution)))
    {
        dbTracef("RENDERING -- Could not set ShadowTextureResolution global shader variable");
    }
    // Half a texel towards each corner, expressed in texture coordinates: at a resolution of 1024
    // each component is 0.5 / 1024 = 0.00048828125 in size.
    const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    for (int i = 0; i < 4; ++i)
    {
        char name[32];
        std::snprintf(name, sizeof(name), "ShadowSampleOffsetPCF%d", i);
        const float offset[2] = {corners[i][0] / static_cast<float>(resolution),
                                 corners[i][1] / static_cast<float>(resolution)};
        if (!PublishFloats(name, pm::ShaderGlobals::kTypeVector2, offset, 2))
        {
            dbTracef("RENDERING -- Could not set PCF[%d] global shader variable", i);
        }
    }
    LightManager* lights = LightManager::Instance();
    // The null textures published above stay in place unless both a directional light and a
    // manager exist. Below level 3 the near map is published as null here as well.
    if (lights != nullptr && lights->GetDirectionalLight() != nullptr && manager != nullptr)
    {
        if (!PublishTexture("ShadowTextureNear",
                            manager->GetMapTexture(ShadowMapManager::kNearMap)))
        {
            dbTracef("RENDERING -- unable to set global ShadowTextureNear variable");
        }
        if (!PublishTexture("ShadowTextureFar", manager->GetMapTexture(ShadowMapManager::kFarMap)))
        {
            dbTracef("RENDERING -- unable to set global ShadowTextureFar variable");
        }
    }
    g_shadowGlobalsSet = true;
}

void ReleaseShadowShaderGlobals()
{
    if (!g_shadowGlobalsSet)
    {
        return;
    }
    // Only the textures are withdrawn; the matrices, biases and offsets keep their values until
    // the next setup overwrites them.
    PublishTexture("ShadowTextureNear", nullptr);
    PublishTexture("ShadowTextureFar", nullptr);
    g_shadowGlobalsSet = false;
}

namespace shadowglobals
{
// As in the other Publish functions, the result is that of the set alone; what Declare returns is
// not looked at.
bool PublishBool(const char* name, bool value)
{
    pm::ShaderGlobals::Declare(name, pm::ShaderGlobals::kTypeBool);
    return pm::ShaderGlobals::SetBool(name, value);
}

bool PublishFloat(const char* name, float value)
{
    pm::ShaderGlobals::Declare(name, pm::ShaderGlobals::kTypeFloat);
    return pm::ShaderGlobals::SetFloat(name, value);
}

// The caller keeps count in line with type, as the setup code does with kTypeVector3 and 3 or
// kTypeVector2 and 2.
bool PublishFloats(const char* name, int32_t type, const float* values, int32_t count)
{
    pm::ShaderGlobals::Declare(name, type);
    return pm::ShaderGlobals::SetFloats(name, values, count);
}

bool PublishMatrix(const char* name, const Math::Matrix4f& matrix)
{
    pm::ShaderGlobals::Declare(name, pm::ShaderGlobals::kTypeMatrix);
    // Passes the matrix as one flat run of floats beginning at m[0][0].
    return pm::ShaderGlobals::SetMatrix(name, &matrix.m[0][0]);
}

bool PublishTexture(const char* name, const pm::Texture* texture)
{
    pm::ShaderGlobals::Declare(name, pm::ShaderGlobals::kTypeTexture);
    return pm::ShaderGlobals::SetTexture(name, texture);
}
}  // namespace shadowglobals
