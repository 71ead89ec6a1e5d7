/*
 * Turns an atmosphere's stored settings into renderer state: shader variables, fog scatter
 * textures, the sun light, the ambient light and a sky model made through a host. Many setters
 * write a block in m_data and run the matching Apply step themselves, while settings written
 * straight into the data show only once an Apply step or RefreshSkyModel runs. The sun light is
 * one object shared by the atmospheres that applied it, counted in g_sun and removed with the last
 * holder. Current atmosphere, sun light and listeners are plain globals without locks, so calls
 * have to come from one thread.
 */
#include "shared/renderanim/atmospherestate.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "engine/debug/trace.h"
#include "engine/filesystem/pathutil.h"
#include "engine/math/rotation.h"
#include "engine/prismel/device.h"
#include "engine/prismel/shaderglobals.h"
#include "engine/prismel/texture.h"
#include "engine/util/dictionary.h"
#include "shared/renderanim/lightgridimpl.h"
#include "shared/renderanim/lightmanager.h"
#include "shared/renderanim/subsystemhelpers.h"
#include "shared/renderanim/textureset.h"

namespace ra
{
namespace
{
constexpr const char* kSunLightName = "sun light";
constexpr const char* kScatterOnName = "Light scatter on texture";
constexpr const char* kScatterOffName = "Light scatter off texture";
constexpr const char* kRainFolder = "art\\scenarios\\textures\\rain";
// Lower bound that SetSunDirection puts on the pitch. A pitch stored straight into the sun block
// is used as it is.
constexpr float kMinSunPitch = 40.0f;
constexpr float kPi = 3.14159265f;

// The one sun light of the program and the atmospheres holding it.
struct SunLightShare
{
    // Made by the manager's AddDirectionalLight and given back through its RemoveLight, not
    // deleted here. Null until ApplySunLight first runs with a manager.
    LightSource* light = nullptr;
    LightManager* manager = nullptr;  // the manager it was made in
    // Counts the atmospheres whose holdsSunLight is set, not the number of applies.
    int32_t references = 0;
};
SunLightShare g_sun;

// Not owned; the atmosphere's destructor clears it.
Atmosphere* g_current = nullptr;
// What the console's current-atmosphere cell points at while an atmosphere is current.
AtmosphereOwner g_currentOwner;

// Declares the variable (once; a variable the device declared already stays) and sets it; a
// failure only traces.
void SetGlobal(const char* name, int32_t type, const void* value)
{
    pm::ShaderGlobals::Declare(name, type);
    if (!pm::ShaderGlobals::Set(name, type, value))
    {
        dbTracef("RENDERING -- could not set the shader variable \"%s\"", name);
    }
}
// The type number has to fit the data, since Set gets only an untyped pointer: 1 goes with one
// float here, 3 with two, 4 with three and 5 with four.
void SetGlobalFloat(const char* name, float value)
{
    SetGlobal(name, 1, &value);
}
void SetGlobalVector3(const char* name, const Math::Vector3f& value)
{
    const float values[3] = {value.x, value.y, value.z};
    SetGlobal(name, 4, values);
}
void SetGlobalVector4(const char* name, float x, float y, float z, float w)
{
    const float values[4] = {x, y, z, w};
    SetGlobal(name, 5, values);
}
void SetGlobalTexture(const char* name, const pm::Texture* texture)
{
    pm::ShaderGlobals::Declare(name, 9);
    if (!pm::ShaderGlobals::SetTexture(name, texture))
    {
        dbTracef("RENDERING -- could not set the shader variable \"%s\"", name);
    }
}

// The angles go through unconverted, so they have to be in the unit DirectionFromAngles takes.
Math::Vector3f LightDirection(float heading, float pitch)
{
    Math::Vector3f direction;
    DirectionFromAngles(direction, heading, pitch);
    return direction;
}

// The rotation whose z axis is the direction (a unit vector): a light shines along it.
Math::Quaternionf OrientationAlong(const Math::Vector3f& direction)
{
    // A direction close to vertical is almost parallel to the y axis, and their cross product
    // would be too short to normalise, so z serves as up there. Straight down, (0, -1, 0), gives
    // right (1, 0, 0) and trueUp (0, 0, 1).
    const Math::Vector3f up =
        std::fabs(direction.y) > 0.99f ? Math::Vector3f{0.0f, 0.0f, 1.0f} : Math::Vector3f{0, 1, 0};
    const Math::Vector3f right = Math::Normalized(Math::Cross(up, direction));
    // Needs no normalising: direction and right are unit vectors at right angles.
    const Math::Vector3f trueUp = Math::Cross(direction, right);
    Math::Matrix33f rotation;
    rotation.SetRow(0, right);
    rotation.SetRow(1, trueUp);
    rotation.SetRow(2, direction);
    return Math::QuaternionFromMatrix(rotation);
}

// Splits 0xAARRGGBB into x red, y green, z blue, w alpha. The scale also multiplies alpha and
// nothing is clamped: 0xFF804020 at scale 2 gives about (1.0, 0.5, 0.25, 2.0).
Math::Vector4f LightColour(uint32_t colour, float scale)
{
    const auto channel = [colour](int shift)
    { return static_cast<float>((colour >> shift) & 0xFFu) / 255.0f; };
    return {channel(16) * scale, channel(8) * scale, channel(0) * scale, channel(24) * scale};
}

// A 32 x 32 colour texture holding the picture; made when missing, uploaded otherwise.
void UploadScatterPicture(std::unique_ptr<pm::Texture>& texture, const char* name,
                          const ::Atmosphere::ScatterPicture& picture)
{
    if (texture == nullptr)
    {
        pm::Texture::Format format;
        format.width = static_cast<int32_t>(::Atmosphere::kScatterSize);
        format.height = static_cast<int32_t>(::Atmosphere::kScatterSize);
        format.texelType = pm::Texture::kTexelColour32Alpha;
        if (pm::Device* device = pm::Device::Instance())
        {
            texture = device->CreateTexture(format, name, pm::Texture::kUsageManaged);
        }
        else
        {
            // Without a device the texture object is built directly, so the upload below runs the
            // same way.
            texture = std::make_unique<pm::Texture>(format, name, pm::Texture::kUsageManaged);
        }
        // When creation fails the pointer stays null. ApplyFogConstants then binds null, and the
        // next ApplyLightScatter tries again.
        if (texture == nullptr)
        {
            return;
        }
    }
    // Texels are 0xAARRGGBB words, as the picture holds them.
    std::vector<uint8_t> bytes(picture.size() * sizeof(uint32_t));
    std::memcpy(bytes.data(), picture.data(), bytes.size());
    texture->Upload(bytes.data(), bytes.size());
}
// The light manager forgets the grid when it is the one attached (before the grid goes).
void DetachLightGrid(const LightGrid* grid)
{
    LightManager* manager = LightManager::Instance();
    // A grid that is not the attached one leaves the manager alone, so dropping one atmosphere's
    // grid does not detach another's.
    if (grid != nullptr && manager != nullptr && manager->GetLightGrid() == grid)
    {
        manager->SetLightGrid(nullptr);
    }
}

// A single slot: a new listener replaces the old one, and null stops the publishing.
EffectLightingListener g_effectLightingListener = nullptr;

void PublishEffectLighting(const EffectLighting& lighting)
{
    if (g_effectLightingListener != nullptr)
    {
        g_effectLightingListener(lighting);
    }
}
}  // namespace

// Nine coefficients are the first three bands of spherical harmonics (1 + 3 + 5). Only the
// constant term is set, so the default ambient light is white and equal from every side.
AmbientSettings::AmbientSettings()
{
    coefficients.assign(9, Math::Vector3f{0.0f, 0.0f, 0.0f});
    coefficients[0] = Math::Vector3f{1.0f, 1.0f, 1.0f};
}

// Defined here because deleting the light grid through its unique_ptr needs the complete
// LightGridImpl.
AtmosphereData::~AtmosphereData() = default;

const LightGridImpl* Atmosphere::GetLightGrid() const
{
    return m_data->lightGrid.get();
}

void Atmosphere::SetLightGrid(std::unique_ptr<LightGridImpl> grid)
{
    if (grid.get() == m_data->lightGrid.get())
    {
        return;
    }
    // Has to come before the assignment, which destroys the old grid while the manager may still
    // point at it. The new grid is attached only by the next ApplySunLight.
    DetachLightGrid(m_data->lightGrid.get());
    m_data->lightGrid = std::move(grid);
}

Atmosphere::Atmosphere() : m_data(std::make_unique<AtmosphereData>())
{
    m_data->scatter.fogGradient = m_data->fog.colours;
    // None of the Apply steps sets this variable, so the default is published here. Everything
    // else waits for an Apply step.
    SetGlobalFloat("fogLayerBaseHeight", m_data->fogLayerBaseHeight);
}

Atmosphere::~Atmosphere()
{
    // g_currentOwner points at the scatter object inside m_data, so the console's cell has to be
    // emptied before that data goes.
    if (g_current == this)
    {
        SetCurrent(nullptr);
    }
    // Releases the sky model through its host, so a host has to outlive the atmosphere or be taken
    // away first with SetSkyHost(nullptr).
    SetSkyHost(nullptr);
    // The shader variables let go of the textures before m_data destroys them.
    SetGlobalTexture("env_map", nullptr);
    SetGlobalTexture("lightscatter_Texture", nullptr);
    DetachLightGrid(m_data->lightGrid.get());
    if (m_data->holdsSunLight)
    {
        m_data->holdsSunLight = false;
        if (--g_sun.references <= 0)
        {
            LightManager* manager = LightManager::Instance();
            // The light may be removed only from the manager that made it. If another one is in
            // place now, the pointer is just forgotten.
            if (manager != nullptr && manager == g_sun.manager && g_sun.light != nullptr)
            {
                manager->RemoveLight(g_sun.light);
            }
            g_sun = {};
        }
    }
}

// Apply steps

void Atmosphere::ApplySunLight()
{
    AtmosphereData& data = *m_data;
    const Math::Vector3f direction = GetSunLightDirection();
    const Math::Quaternionf orientation = OrientationAlong(direction);
    // A disabled sun stays in the manager as a black light, and the effect lighting below is then
    // worked out from black too.
    const Math::Vector4f colour = data.sun.enabled
                                      ? LightColour(data.sun.colour, data.sun.intensity)
                                      : Math::Vector4f{0.0f, 0.0f, 0.0f, 1.0f};

    LightManager* manager = LightManager::Instance();
    if (g_sun.light != nullptr && g_sun.manager != manager)
    {
        // The manager it lived in is gone: so is the light.
        g_sun = {};
    }
    if (manager != nullptr)
    {
        // There is one light for all atmospheres, so the one applied last decides its direction
        // and colour.
        if (g_sun.light == nullptr)
        {
            g_sun.light = manager->AddDirectionalLight(Dictionary::Instance().GetKey(kSunLightName),
                                                       orientation, colour);
            g_sun.manager = manager;
            g_sun.references = 0;
        }
        else
        {
            g_sun.light->orientation = orientation;
            g_sun.light->colour = colour;
        }
        // holdsSunLight lets each atmosphere count once however often it is applied, which matches
        // the single decrement in the destructor.
        if (g_sun.light != nullptr && !data.holdsSunLight)
        {
            data.holdsSunLight = true;
            ++g_sun.references;
        }
        // With a light grid the objects sample their ambient light from it; without one (none
        // until one is read) they take the manager's, which is the atmosphere's own
        // coefficients times its scale: left at zero, every face turned from the sun was black.
        LightGrid::Coefficients ambient{};
        if (data.ambient.enabled)
        {
            // The stored list and the manager's array may differ in length: surplus coefficients
            // are ignored and missing ones stay zero.
            for (size_t i = 0; i < ambient.size() && i < data.ambient.coefficients.size(); ++i)
            {
                ambient[i] = data.ambient.coefficients[i] * data.ambient.scale;
            }
        }
        manager->AmbientSH() = ambient;
        // Switching ambient off also detaches the grid; otherwise objects would go on sampling
        // their ambient light from it.
        manager->SetLightGrid(data.ambient.enabled ? data.lightGrid.get() : nullptr);
    }

    // Effect lighting: the sun colour desaturated towards its luma.
    const float d = data.effectLight.desaturation;
    // The colour already holds the intensity. Each channel moves towards the luma by d: (1, 0, 0)
    // has luma 0.299, so d = 0.5 gives (0.65, 0.15, 0.15) and d = 1 plain grey.
    const float luma = 0.299f * colour.x + 0.587f * colour.y + 0.114f * colour.z;
    SetGlobalVector4("fxlight_sunColour", colour.x * (1.0f - d) + d * luma,
                     colour.y * (1.0f - d) + d * luma, colour.z * (1.0f - d) + d * luma, 0.0f);
    SetGlobalVector4("fxlight_ambColour", 0.0f, 0.0f, 0.0f, 0.0f);
    SetGlobalFloat("fxlight_multiplier", data.effectLight.multiplier);
    SetGlobalFloat("fxlight_addition", data.effectLight.addition);
    // The listener gets the same values as the shader variables plus the orientation, even when
    // there is no light manager.
    PublishEffectLighting({{colour.x * (1.0f - d) + d * luma, colour.y * (1.0f - d) + d * luma,
                            colour.z * (1.0f - d) + d * luma},
                           {0.0f, 0.0f, 0.0f},
                           data.effectLight.multiplier,
                           data.effectLight.addition,
                           orientation});
}

void Atmosphere::ApplyLightScatter()
{
    AtmosphereData& data = *m_data;
    ::Atmosphere& scatter = data.scatter;
    // The flag is kept in both the fog block and the scatter object. A scatter flag that differs
    // from the last applied value was changed there and wins; otherwise the fog block's value is
    // written to the scatter object below.
    if (scatter.fogPremultipliedAlpha != data.scatterFlagApplied)
    {
        // The console flipped the flag since the last apply.
        data.fog.premultiplied = scatter.fogPremultipliedAlpha;
    }
    // Row i samples the gradient at the fraction of its distance between start and end,
    // i / 31; with start and end (nearly) equal every row lies at or past the end.
    if (data.fog.end - data.fog.start < 1e-6f)
    {
        // A lone key with the ramp's colour at 1.0. The test is signed, so an end before the start
        // (50 to 10) also comes here.
        scatter.fogGradient = {{0.0f, SampleColourRamp(data.fog.colours, 1.0f)}};
    }
    else
    {
        scatter.fogGradient = data.fog.colours;
    }
    scatter.fogPremultipliedAlpha = data.fog.premultiplied;
    data.scatterFlagApplied = data.fog.premultiplied;
    // Reads the gradient and flag set above, so those come first. Both pictures are built each
    // time, which lets ApplyFogConstants switch fog on or off without a rebuild.
    BuildLightScatterTextures(scatter);
    UploadScatterPicture(data.scatterOnTexture, kScatterOnName, scatter.GetScatterOn());
    UploadScatterPicture(data.scatterOffTexture, kScatterOffName, scatter.GetScatterOff());

    const Math::Vector3f sun = GetSunLightDirection();
    // The sun direction is flattened onto the ground plane and made unit length: (0.3, -0.87, 0.4)
    // has horizontal 0.5 and gives (0.6, 0, 0.8). A vertical sun has no horizontal part, so it
    // gets a zero vector instead of a division by zero.
    const float horizontal = std::sqrt(sun.x * sun.x + sun.z * sun.z);
    const Math::Vector3f fogDirection =
        horizontal > 0.0f ? Math::Vector3f{sun.x / horizontal, 0.0f, sun.z / horizontal}
                          : Math::Vector3f{0.0f, 0.0f, 0.0f};
    SetGlobalVector3("fog_light_direction", fogDirection);
    SetGlobalFloat("fogSkyBlendHeight", data.fog.skyBlendHeight);
    SetGlobalFloat("fogContrast", data.fog.contrast);
    // Comes last because it binds the textures uploaded above.
    ApplyFogConstants(data.fog.enabled);
}

void Atmosphere::ApplyFogConstants(bool enabled)
{
    FogSettings& fog = m_data->fog;
    // The switch is also stored, so a later ApplyLightScatter keeps it. Only textures that
    // ApplyLightScatter has already made can be bound here.
    fog.enabled = enabled;
    SetGlobalTexture("lightscatter_Texture",
                     enabled ? m_data->scatterOnTexture.get() : m_data->scatterOffTexture.get());
    // The pair is a slope and an offset, so that distance * k + offset is 0 at the start and 1 at
    // the end. Start 100 and end 300 give 0.005 and -0.5, hence 0.5 at distance 200. With fog off
    // both are zero.
    float constant[2] = {0.0f, 0.0f};
    if (enabled)
    {
        // Equal start and end would divide by zero, so the end moves out by one: 50 and 50 give k
        // = 1 and offset -50.
        const float end = fog.end == fog.start ? fog.end + 1.0f : fog.end;
        const float k = 1.0f / (end - fog.start);
        constant[0] = k;
        constant[1] = -fog.start * k;
    }
    SetGlobal("fogConstant", 3, constant);
    SetGlobalFloat("fogLayerDepth", fog.layerDepth);
}

void Atmosphere::ApplyShadowAndEnvironment()
{
    AtmosphereData& data = *m_data;
    // The shader variable is the inverse of the setting: a stored 0.3 goes out as 0.7.
    SetGlobalFloat("g_shadow_intensity", 1.0f - data.sun.shadowIntensity);
    const EnvironmentMapSettings& environment = data.environmentMap;
    if (environment.enabled && !environment.texture.empty())
    {
        // Loaded on first use and then kept, so a new name in the block takes effect only after
        // environmentTexture has been reset.
        if (data.environmentTexture == nullptr)
        {
            data.environmentTexture = LoadDeviceTexture(environment.texture.c_str(), 0);
        }
        SetGlobalTexture("env_map", data.environmentTexture.get());
    }
    else
    {
        SetGlobalTexture("env_map", nullptr);
    }
}

void Atmosphere::ApplySoldierLight()
{
    const SoldierLightSettings& soldier = m_data->soldierLight;
    // Scale 1, because the intensity goes to the shader in a variable of its own.
    const Math::Vector4f colour = LightColour(soldier.colour, 1.0f);
    SetGlobalVector3("soldierLightColour", {colour.x, colour.y, colour.z});
    SetGlobalFloat("soldierLightIntensity", soldier.intensity);
    SetGlobalVector3("soldierLightDir", LightDirection(soldier.heading, soldier.pitch));
    SetGlobalFloat("soldierAmbientFactor", soldier.ambientFactor);
}

void Atmosphere::ApplyRainTexture()
{
    AtmosphereData& data = *m_data;
    // Dropped before loading, so an empty name leaves no rain texture behind.
    data.rainTexture.reset();
    if (!data.weather.rainTexture.empty())
    {
        const std::string path = fs::MakePath("data", kRainFolder, data.weather.rainTexture, "");
        data.rainTexture = LoadDeviceTexture(path.c_str(), 0);
    }
}

void Atmosphere::ApplyAll()
{
    // The fog constants are covered by ApplyLightScatter. The sky model is not part of this
    // sequence; RefreshSkyModel handles it.
    ApplySunLight();
    ApplyLightScatter();
    ApplyShadowAndEnvironment();
    ApplySoldierLight();
    ApplyRainTexture();
}

// Accessors

void Atmosphere::SetSunDirection(float heading, float pitch)
{
    // Raised before the comparison, so asking for pitch 10 twice stores 40 and applies only once.
    pitch = pitch < kMinSunPitch ? kMinSunPitch : pitch;
    SunSettings& sun = m_data->sun;
    if (heading != sun.heading || pitch != sun.pitch)
    {
        sun.heading = heading;
        sun.pitch = pitch;
        ApplySunLight();
    }
}

void Atmosphere::GetSunDirection(float& heading, float& pitch) const
{
    heading = m_data->sun.heading;
    pitch = m_data->sun.pitch;
}

void Atmosphere::SetSunColour(uint32_t colour)
{
    if (colour != m_data->sun.colour)
    {
        m_data->sun.colour = colour;
        ApplySunLight();
    }
}

void Atmosphere::SetSunIntensity(float intensity)
{
    if (intensity != m_data->sun.intensity)
    {
        m_data->sun.intensity = intensity;
        ApplySunLight();
    }
}

uint32_t Atmosphere::GetSunColour() const
{
    return m_data->sun.colour;
}

float Atmosphere::GetSunIntensity() const
{
    return m_data->sun.intensity;
}

float Atmosphere::GetShadowIntensity() const
{
    return m_data->sun.shadowIntensity;
}

Math::Vector3f Atmosphere::GetSunLightDirection() const
{
    return LightDirection(m_data->sun.heading, m_data->sun.pitch);
}

void Atmosphere::SetFogStart(float start)
{
    // Applying rebuilds and uploads both 32 x 32 pictures, so an unchanged value is skipped.
    // Changing start, end and colours one after another costs three rebuilds.
    if (start != m_data->fog.start)
    {
        m_data->fog.start = start;
        ApplyLightScatter();
    }
}

void Atmosphere::SetFogEnd(float end)
{
    if (end != m_data->fog.end)
    {
        m_data->fog.end = end;
        ApplyLightScatter();
    }
}

void Atmosphere::SetFogColours(const ColourRamp& colours)
{
    // Also covers a caller that passes back the reference from GetFogColours.
    if (colours == m_data->fog.colours)
    {
        return;
    }
    m_data->fog.colours = colours;
    ApplyLightScatter();
}

float Atmosphere::GetFogStart() const
{
    return m_data->fog.start;
}

float Atmosphere::GetFogEnd() const
{
    return m_data->fog.end;
}

float Atmosphere::GetExposureLow() const
{
    return m_data->exposure.low;
}

float Atmosphere::GetExposureHigh() const
{
    return m_data->exposure.high;
}

float Atmosphere::GetEnvironmentDesaturation() const
{
    return m_data->environmentMap.desaturation;
}

void Atmosphere::SetEnvironmentDesaturation(float desaturation)
{
    m_data->environmentMap.desaturation = desaturation;
    ApplyShadowAndEnvironment();
}

float Atmosphere::GetWindHeading() const
{
    return m_data->wind.heading;
}

void Atmosphere::SetAmbientCoefficients(const std::vector<Math::Vector3f>& coefficients)
{
    // GetAmbientCoefficients returns a reference to this very list, so a caller may hand it back
    // and the copy is skipped. The apply below runs either way.
    if (&coefficients != &m_data->ambient.coefficients)
    {
        m_data->ambient.coefficients = coefficients;
    }
    ApplySunLight();
}

const std::vector<Math::Vector3f>& Atmosphere::GetAmbientCoefficients() const
{
    return m_data->ambient.coefficients;
}

float Atmosphere::GetAmbientScale() const
{
    return m_data->ambient.scale;
}

size_t Atmosphere::GetAmbientLightCount() const
{
    return m_data->ambient.lights.size();
}

// Appends without looking for an equal name and runs no Apply step. The result is the new light's
// index.
size_t Atmosphere::AddAmbientLight(const std::string& name)
{
    ::AmbientLight light;
    light.name = name;
    light.colour = 0xFFFFFFFFu;
    // These two are what GetAmbientLightHeading and GetAmbientLightPitch return.
    light.first = kPi;
    light.second = kPi;
    light.flag = true;
    m_data->ambient.lights.push_back(light);
    return m_data->ambient.lights.size() - 1;
}

// Null past the end. The pointer belongs to the stored string, so it should not be kept across
// AddAmbientLight, which may move the list.
const char* Atmosphere::GetAmbientLightName(size_t index) const
{
    const auto& lights = m_data->ambient.lights;
    return index < lights.size() ? lights[index].name.c_str() : nullptr;
}

uint32_t Atmosphere::GetAmbientLightColour(size_t index) const
{
    const auto& lights = m_data->ambient.lights;
    // Past the end gives 0, which is also a possible colour; GetAmbientLightCount tells the two
    // apart.
    return index < lights.size() ? lights[index].colour : 0u;
}

float Atmosphere::GetAmbientLightHeading(size_t index) const
{
    const auto& lights = m_data->ambient.lights;
    return index < lights.size() ? lights[index].first : 0.0f;
}

float Atmosphere::GetAmbientLightPitch(size_t index) const
{
    const auto& lights = m_data->ambient.lights;
    return index < lights.size() ? lights[index].second : 0.0f;
}

void Atmosphere::GetSoldierLightDirection(float& heading, float& pitch) const
{
    heading = m_data->soldierLight.heading;
    pitch = m_data->soldierLight.pitch;
}

uint32_t Atmosphere::GetSoldierLightColour() const
{
    return m_data->soldierLight.colour;
}

float Atmosphere::GetSoldierLightIntensity() const
{
    return m_data->soldierLight.intensity;
}

float Atmosphere::GetSoldierAmbientFactor() const
{
    return m_data->soldierLight.ambientFactor;
}

float Atmosphere::GetFogLayerDepth() const
{
    return m_data->fog.layerDepth;
}

float Atmosphere::GetFogContrast() const
{
    return m_data->fog.contrast;
}

float Atmosphere::GetFogSkyBlendHeight() const
{
    return m_data->fog.skyBlendHeight;
}

const ColourRamp& Atmosphere::GetFogColours() const
{
    return m_data->fog.colours;
}

float Atmosphere::GetSkyRotationDegrees() const
{
    // The block holds radians, while callers work in degrees: a stored 1.5708 comes back as about
    // 90.
    return m_data->sky.rotation * 57.29578f;
}

void Atmosphere::SetSkyRotationDegrees(float degrees)
{
    m_data->sky.rotation = degrees * 0.017453292f;
    // A living model is only moved, not made anew. Without a host or model the value waits in the
    // block for the next RefreshSkyModel.
    if (m_data->skyHost != nullptr && m_data->skyModel != kNoSkyModel)
    {
        m_data->skyHost->SetSkyModelTransform(m_data->skyModel, MakeSkyTransform(m_data->sky));
    }
}

float Atmosphere::GetSkyScale() const
{
    return m_data->sky.scale;
}

void Atmosphere::SetSkyScale(float scale)
{
    m_data->sky.scale = scale;
    if (m_data->skyHost != nullptr && m_data->skyModel != kNoSkyModel)
    {
        m_data->skyHost->SetSkyModelTransform(m_data->skyModel, MakeSkyTransform(m_data->sky));
    }
}

const SkySettings& Atmosphere::GetSkySettings() const
{
    return m_data->sky;
}

void Atmosphere::SetSkySettings(const SkySettings& sky)
{
    // A block without a model name is ignored as a whole, so the present sky stays.
    if (sky.model.empty())
    {
        return;
    }
    m_data->sky = sky;
    // Set whatever the given block says: passing a sky here switches it on.
    m_data->sky.enabled = true;
    // Made anew even under the same name: scale and rotation are the new block's.
    m_data->skyModelName.clear();
    RefreshSkyModel();
}

void Atmosphere::SetSkyModelName(const std::string& name)
{
    AtmosphereData& data = *m_data;
    // An empty name does not stop here: it goes on to RefreshSkyModel, which releases the model.
    if (!name.empty() && name == data.skyModelName && data.skyModel != kNoSkyModel)
    {
        return;
    }
    // The enabled flag is left alone, so with the sky off only the name is stored and no model is
    // made.
    data.sky.model = name;
    data.skyModelName.clear();
    RefreshSkyModel();
}

void Atmosphere::RefreshSkyModel()
{
    AtmosphereData& data = *m_data;
    const bool wanted = data.sky.enabled && !data.sky.model.empty();
    // A living model implies a host, since only a host makes one and SetSkyHost releases it before
    // switching. That is why skyHost is used here and in the release below without a null check.
    if (data.skyModel != kNoSkyModel && wanted && data.sky.model == data.skyModelName)
    {
        data.skyHost->SetSkyModelTransform(data.skyModel, MakeSkyTransform(data.sky));
        data.skyHost->SetSkyModelExtraView(data.skyModel, data.sky.option);
        return;
    }
    if (data.skyModel != kNoSkyModel)
    {
        data.skyHost->ReleaseSkyModel(data.skyModel);
        data.skyModel = kNoSkyModel;
    }
    // Cleared before creation, so the name is set only while a model made from it exists, and a
    // failed creation is tried again at the next refresh.
    data.skyModelName.clear();
    if (data.skyHost == nullptr || !wanted)
    {
        return;
    }
    data.skyModel = data.skyHost->CreateSkyModel(data.sky.model, data.sky.scale, data.sky.rotation);
    if (data.skyModel == kNoSkyModel)
    {
        dbTracef("ATMOSPHERE -- Could not create sky model.");
        return;
    }
    data.skyModelName = data.sky.model;
    data.skyHost->SetSkyModelPersistent(data.skyModel, false);
    // Creation gets the scale and rotation but not the height factor, which reaches the model only
    // through this transform.
    data.skyHost->SetSkyModelTransform(data.skyModel, MakeSkyTransform(data.sky));
    data.skyHost->SetSkyModelExtraView(data.skyModel, data.sky.option);
}

void Atmosphere::SetSkyHost(AtmosphereSkyHost* host)
{
    AtmosphereData& data = *m_data;
    if (host == data.skyHost)
    {
        return;
    }
    // The model handle belongs to the old host, so it is released there before the pointer
    // changes. RefreshSkyModel then makes the model anew on the new host, or none when the host is
    // null.
    if (data.skyModel != kNoSkyModel)
    {
        data.skyHost->ReleaseSkyModel(data.skyModel);
        data.skyModel = kNoSkyModel;
    }
    data.skyModelName.clear();
    data.skyHost = host;
    RefreshSkyModel();
}

// Rows 0 to 2 are a turn about the y axis times the scale, and row 3 is the position. A quarter
// turn at scale 1 sends x to (0, 0, -1) and z to (1, 0, 0).
Math::Matrix43f Atmosphere::MakeSkyTransform(const SkySettings& sky)
{
    const float c = std::cos(sky.rotation);
    const float s = std::sin(sky.rotation);
    Math::Matrix43f transform;
    transform.SetRow(0, Math::Vector3f{c, 0.0f, -s} * sky.scale);
    transform.SetRow(1, Math::Vector3f{0.0f, 1.0f, 0.0f} * sky.scale);
    transform.SetRow(2, Math::Vector3f{s, 0.0f, c} * sky.scale);
    // The height grows with the scale: scale 2 and factor -0.1 put the model at y = -0.2.
    transform.SetRow(3, Math::Vector3f{0.0f, sky.scale * sky.heightFactor, 0.0f});
    return transform;
}

void Atmosphere::SetRainTexture(const std::string& name)
{
    WeatherSettings& weather = m_data->weather;
    if (name.empty())
    {
        weather.rainTexture.clear();
        m_data->rainTexture.reset();
        return;
    }
    if (name != weather.rainTexture)
    {
        weather.rainTexture = name;
    }
    // Runs for an unchanged name too, so setting the same name again reloads the texture.
    ApplyRainTexture();
}

int32_t Atmosphere::ClassifyRain(float x) const
{
    const WeatherSettings& weather = m_data->weather;
    // A zero rate or the type "Rain3" gives 0 whatever x is.
    if (weather.weatherType == "Rain3" || weather.rainRate == 0.0f)
    {
        return 0;
    }
    // The rate itself counts as the lower side: with rate 0.4, x = 0.7 gives 1 and x = 0.4 gives
    // 2.
    return x > weather.rainRate ? 1 : 2;
}

// The shared sun light and the current atmosphere

LightSource* Atmosphere::GetSunLight()
{
    // Null before the first apply with a manager. The pointer should not be kept, as the light
    // goes with its last holder.
    return g_sun.light;
}

int32_t Atmosphere::GetSunLightReferences()
{
    return g_sun.references;
}

Atmosphere* Atmosphere::GetCurrent()
{
    return g_current;
}

void Atmosphere::SetCurrent(Atmosphere* atmosphere)
{
    // Only records the choice; no Apply step runs here.
    g_current = atmosphere;
    // The owner is a static object, so the address put in the cell stays good and only its inner
    // pointer changes with the atmosphere.
    g_currentOwner.atmosphere = atmosphere != nullptr ? &atmosphere->GetData().scatter : nullptr;
    if (AtmosphereOwner** cell = GetCurrentAtmosphereCell())
    {
        *cell = atmosphere != nullptr ? &g_currentOwner : nullptr;
    }
}
namespace
{
WindListener g_windListener = nullptr;
}  // namespace

void SetEffectLightingListener(EffectLightingListener listener)
{
    // Nothing is sent on registering; the listener first hears from the next ApplySunLight.
    g_effectLightingListener = listener;
}

Math::Vector3f WindVector(const WindSettings& wind)
{
    // Heading and pitch are in degrees. Heading 0 blows along +z and 90 along +x, and a positive
    // pitch points down. Strength 10 at heading 90 and pitch 30 gives about (8.66, -5, 0), whose
    // length is the strength.
    const float h = wind.heading * std::numbers::pi_v<float> / 180.0f;
    const float p = wind.pitch * std::numbers::pi_v<float> / 180.0f;
    return {wind.strength * std::cos(p) * std::sin(h), -wind.strength * std::sin(p),
            wind.strength * std::cos(p) * std::cos(h)};
}

void SetWindListener(WindListener listener)
{
    g_windListener = listener;
}

void PublishWind(const WindSettings& wind)
{
    // The vector is worked out afresh and not remembered, so a listener set later hears nothing
    // until the next call.
    if (g_windListener != nullptr)
    {
        g_windListener(WindVector(wind));
    }
}
}  // namespace ra
