#pragma once

// The atmosphere a scene is shown under: the blocks of an atmosphere file at their defaults
// until a file is read, and the renderer objects made from them (the shared sun light of the
// light manager, the two light-scatter textures, the environment and rain textures). Its
// apply steps push the values to the global shader variables, the light manager and the
// effect lighting. It takes over the current-atmosphere cell (AtmosphereOwner) and the fog
// flag the console toggles; the light-scatter pictures are built by BuildLightScatterTextures
// (atmosphere.h). Main thread.
//
// The sun light is shared by every atmosphere and reference-counted: the first atmosphere to
// apply its sun creates the light "sun light", each further one takes a reference, and the
// light leaves the light manager with the last reference.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/matrix.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"
#include "shared/renderanim/atmosphere.h"
#include "shared/renderanim/raypick.h"

namespace pm
{
class Texture;
}  // namespace pm
class LightSource;
class LightGridImpl;

namespace ra
{
// The block records of an atmosphere file, at their defaults.
struct SunSettings
{
    bool enabled = true;
    float heading = 0.0f;  // degrees
    float pitch = 90.0f;   // degrees, at least 40 once set
    uint32_t colour = 0xFFFFFFFFu;
    float intensity = 1.0f;
    float shadowIntensity = 1.0f;
};
struct SoldierLightSettings
{
    float heading = 0.0f;
    float pitch = 90.0f;
    uint32_t colour = 0xFFFFFFFFu;
    float intensity = 1.0f;
    float ambientFactor = 1.0f;
};
struct AmbientSettings
{
    bool enabled = true;
    std::vector<::AmbientLight> lights;
    // Nine (r, g, b) triples: (1, 1, 1) then zeros.
    std::vector<Math::Vector3f> coefficients;
    float scale = 1.0f;
    AmbientSettings();
};
struct FogSettings
{
    bool enabled = true;
    float start = 50.0f;
    float end = 150.0f;
    float layerDepth = 10.0f;
    float contrast = 1.0f;
    float skyBlendHeight = 500.0f;
    ColourRamp colours{{0.0f, 0x00FFFFFFu}, {1.0f, 0x00FFFFFFu}};
    bool premultiplied = false;
};
struct ExposureSettings
{
    bool enabled = true;
    float low = 0.0f;
    float high = 1.0f;
};
struct SkySettings
{
    bool enabled = true;
    bool option = false;
    std::string model;
    float rotation = 0.0f;  // radians
    float scale = 1.0f;
    float heightFactor = 0.0f;
};
struct WindSettings
{
    float heading = 0.0f;  // degrees
    float secondHeading = 0.0f;
    float pitch = 0.0f;  // degrees
    float strength = 0.0f;
    float secondStrength = 0.0f;
};
struct EnvironmentMapSettings
{
    bool enabled = true;
    bool desaturate = true;
    std::string texture;
    float desaturation = 0.0f;
};
struct EffectLightSettings
{
    float multiplier = 1.0f;
    float addition = 0.1f;
    float desaturation = 0.0f;
};
struct WeatherSettings
{
    float rainSwitch = 1.0f;
    float fallSpeedBias = 0.0f;
    float speedVariation = 0.0f;
    float windInfluence = 1.0f;
    float streakWidth = 0.1f;
    float streakLength = 0.1f;
    float rainRate = 0.0f;
    float rainRateVariation = 0.0f;
    float textureU = 1.0f;
    float textureV = 1.0f;
    float turbulence = 0.0f;
    std::string rainTexture;
    float splashRate = 0.0f;
    float spawnCountVariation = 0.0f;
    float splashLifetime = 0.5f;
    float lifetimeVariation = 0.0f;
    float drawDistanceFactor = 1.0f;
    std::string weatherType = "neutral";
    float extra[2] = {0.0f, 0.0f};
};

class Atmosphere;

// A sky model made by the atmosphere's sky host; kNoSkyModel for none.
using SkyModel = int32_t;
inline constexpr SkyModel kNoSkyModel = -1;

struct AtmosphereData
{
    SunSettings sun;
    SoldierLightSettings soldierLight;
    AmbientSettings ambient;
    FogSettings fog;
    ExposureSettings exposure;
    SkySettings sky;
    WindSettings wind;
    EnvironmentMapSettings environmentMap;
    EffectLightSettings effectLight;
    WeatherSettings weather;
    float fogLayerBaseHeight = 0.0f;
    // The sky host (not owned; none for atmospheres without a world), the model it made for
    // the sky block and the name it was made from.
    class AtmosphereSkyHost* skyHost = nullptr;
    SkyModel skyModel = kNoSkyModel;
    std::string skyModelName;
    bool holdsSunLight = false;  // this atmosphere holds a reference on the sun light
    // 32 x 32 colour textures "Light scatter on texture" / "Light scatter off texture".
    std::unique_ptr<pm::Texture> scatterOnTexture;
    std::unique_ptr<pm::Texture> scatterOffTexture;
    std::unique_ptr<pm::Texture> environmentTexture;
    std::unique_ptr<pm::Texture> rainTexture;
    // The baked light grid ("LGRD"); none until a file holds one. Attached to the light
    // manager by ApplySunLight while the ambient block is enabled.
    std::unique_ptr<LightGridImpl> lightGrid;
    // The light-scatter pictures and the fog flag as the console and the file's chunks reach
    // them (the earlier current-atmosphere record).
    ::Atmosphere scatter;
    // The scatter record's premultiplied flag as the last ApplyLightScatter left it: a
    // console flip since then is taken into the fog block by the next ApplyLightScatter.
    bool scatterFlagApplied = false;
    ~AtmosphereData();
};

// What makes, places and releases an atmosphere's sky model: the world's visual objects
// (AtmosphereInterface). An atmosphere without one shows no sky.
class AtmosphereSkyHost
{
public:
    virtual ~AtmosphereSkyHost() = default;
    // A model of the name, scaled uniformly and turned by `rotation` radians about the
    // vertical axis; kNoSkyModel when none can be made.
    virtual SkyModel CreateSkyModel(const std::string& name, float scale, float rotation) = 0;
    virtual void ReleaseSkyModel(SkyModel model) = 0;
    virtual void SetSkyModelTransform(SkyModel model, const Math::Matrix43f& transform) = 0;
    // A persistent model is written by the world save; the atmosphere's never are.
    virtual void SetSkyModelPersistent(SkyModel model, bool persistent) = 0;
    virtual bool IsSkyModelPersistent(SkyModel model) const = 0;
    // The sky block's option flag: the model's extra view flag.
    virtual void SetSkyModelExtraView(SkyModel model, bool set) = 0;
};

class Atmosphere
{
public:
    using ObjManagerInterface = AtmosphereSkyHost;

    // All blocks at their defaults; "fogLayerBaseHeight" is set.
    Atmosphere();
    // Gives up its sun-light reference and releases its textures; "env_map" and
    // "lightscatter_Texture" become none.
    ~Atmosphere();
    Atmosphere(const Atmosphere&) = delete;
    Atmosphere& operator=(const Atmosphere&) = delete;

    AtmosphereData& GetData() { return *m_data; }
    const AtmosphereData& GetData() const { return *m_data; }

    // Apply steps, in the order ApplyAll runs them.
    void ApplySunLight();
    void ApplyLightScatter();  // ends with ApplyFogConstants
    void ApplyFogConstants(bool enabled);
    void ApplyShadowAndEnvironment();
    void ApplySoldierLight();
    void ApplyRainTexture();
    void ApplyAll();

    // Pitch raised to 40 when lower; re-applies only on a change.
    void SetSunDirection(float heading, float pitch);
    void GetSunDirection(float& heading, float& pitch) const;
    void SetSunColour(uint32_t colour);
    void SetSunIntensity(float intensity);
    uint32_t GetSunColour() const;
    float GetSunIntensity() const;
    float GetShadowIntensity() const;
    // The direction the sun's light travels: -(cos p sin h, sin p, cos p cos h).
    Math::Vector3f GetSunLightDirection() const;
    void SetFogStart(float start);
    void SetFogEnd(float end);
    void SetFogColours(const ColourRamp& colours);
    float GetFogStart() const;
    float GetFogEnd() const;
    float GetExposureLow() const;
    float GetExposureHigh() const;
    float GetEnvironmentDesaturation() const;
    void SetEnvironmentDesaturation(float desaturation);
    float GetWindHeading() const;

    // Ambient light: the coefficients (re-applies the sun light unless given the stored list
    // itself), the scale and the named lights.
    void SetAmbientCoefficients(const std::vector<Math::Vector3f>& coefficients);
    const std::vector<Math::Vector3f>& GetAmbientCoefficients() const;
    float GetAmbientScale() const;
    size_t GetAmbientLightCount() const;
    // Appends (name, 0xFFFFFFFF, heading pi, pitch pi, enabled); its index.
    size_t AddAmbientLight(const std::string& name);
    // Null (0) for an index past the list.
    const char* GetAmbientLightName(size_t index) const;
    uint32_t GetAmbientLightColour(size_t index) const;
    float GetAmbientLightHeading(size_t index) const;
    float GetAmbientLightPitch(size_t index) const;
    // The soldier light.
    void GetSoldierLightDirection(float& heading, float& pitch) const;
    uint32_t GetSoldierLightColour() const;
    float GetSoldierLightIntensity() const;
    float GetSoldierAmbientFactor() const;
    // The rest of the fog block.
    float GetFogLayerDepth() const;
    float GetFogContrast() const;
    float GetFogSkyBlendHeight() const;
    const ColourRamp& GetFogColours() const;
    // The sky block (the sky model itself is the world's: none is made here).
    float GetSkyRotationDegrees() const;
    void SetSkyRotationDegrees(float degrees);
    float GetSkyScale() const;
    void SetSkyScale(float scale);
    const SkySettings& GetSkySettings() const;
    // Ignored for a block without a model name; otherwise the sky model is made anew.
    void SetSkySettings(const SkySettings& sky);
    // A name other than the model's (or empty) makes the sky model anew: the old one is
    // released, a new one made when the sky block is enabled and the name is not empty.
    void SetSkyModelName(const std::string& name);
    // The host that makes the sky model (null: none; the model goes with the old host).
    // Setting one makes the model of the sky block.
    void SetSkyHost(AtmosphereSkyHost* host);
    AtmosphereSkyHost* GetSkyHost() const { return m_data->skyHost; }
    SkyModel GetSkyModel() const { return m_data->skyModel; }
    // Makes the model anew when the sky block's name differs from the one it was made from,
    // else moves it to the block's transform (after a file filled the block).
    void RefreshSkyModel();
    // Scale on the diagonal, the rotation about the vertical axis, lifted by scale x
    // heightFactor.
    static Math::Matrix43f MakeSkyTransform(const SkySettings& sky);
    // Non-empty: stored (when different) and applied; empty: cleared and the texture released.
    void SetRainTexture(const std::string& name);
    // 0 for "Rain3" or a rain rate of 0; else 1 when x is above the rain rate, 2 otherwise.
    int32_t ClassifyRain(float x) const;

    // The light grid (null for none); a new one replaces (and destroys) the old, detached from
    // the light manager until the next ApplySunLight.
    const LightGridImpl* GetLightGrid() const;
    void SetLightGrid(std::unique_ptr<LightGridImpl> grid);

    // The shared sun light (null before the first ApplySunLight) and its reference count.
    static LightSource* GetSunLight();
    static int32_t GetSunLightReferences();
    bool HoldsSunLight() const { return m_data->holdsSunLight; }

    // The current atmosphere (WorldVisContext::SetAtmosphere); null when none.
    static Atmosphere* GetCurrent();
    static void SetCurrent(Atmosphere* atmosphere);

private:
    std::unique_ptr<AtmosphereData> m_data;
};

// The wind vector of a wind block: strength x (cos p sin h, -sin p, cos p cos h), heading h and
// pitch p in degrees.
Math::Vector3f WindVector(const WindSettings& wind);
// Whoever keeps the wind the effects read (the effect manager) listens here: each wind block
// read is published to it. Null stops the publishing.
using WindListener = void (*)(const Math::Vector3f& wind);
void SetWindListener(WindListener listener);
void PublishWind(const WindSettings& wind);

// The effect lighting an atmosphere applies, as the effect manager keeps it: the sun colour
// desaturated towards its luma, the ambient colour (black), the multiplier and addition, and the
// sun light's orientation (its third row is the direction the light travels).
struct EffectLighting
{
    Math::Vector3f sunColour{0.0f, 0.0f, 0.0f};
    Math::Vector3f ambientColour{0.0f, 0.0f, 0.0f};
    float multiplier = 1.0f;
    float addition = 0.0f;
    Math::Quaternionf sunOrientation{};
};
// Whoever keeps the effects' lighting record (the effect manager) listens here: every time an
// atmosphere applies its sun light (loaded or blended) it is published. Null stops the publishing.
using EffectLightingListener = void (*)(const EffectLighting& lighting);
void SetEffectLightingListener(EffectLightingListener listener);
}  // namespace ra
