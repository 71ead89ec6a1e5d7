/*
 * Blends the running atmosphere towards the one read from a file, through one blender held in a
 * file-level pointer. StartBlend loads the target, makes the values shown now the source and
 * switches weather and sky at once; each UpdateBlend then mixes source and target into the current
 * snapshot and pushes that to the atmosphere. The loaded target doubles as the running flag: it is
 * kept until the last update has copied it, and its release makes the blender idle. The free
 * functions at the end create, replace and drop the blender and carry out load and blend requests
 * on the current atmosphere.
 */
#include "game/viz/atmosphereblender.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/debug/trace.h"
#include "engine/prismel/shaderglobals.h"
#include "shared/renderanim/atmospherefile.h"

namespace
{
std::unique_ptr<AtmosphereBlender> g_blender;

void SetFogLayerBaseHeight(float height)
{
    pm::ShaderGlobals::Declare("fogLayerBaseHeight", 1);
    if (!pm::ShaderGlobals::Set("fogLayerBaseHeight", 1, &height))
    {
        dbTracef("RENDERING -- could not set the shader variable \"fogLayerBaseHeight\"");
    }
}

float Lerp(float from, float to, float t)
{
    return from + (to - from) * t;
}

// Each 8-bit channel from + (to - from) x t, truncated towards zero.
uint32_t LerpColour(uint32_t from, uint32_t to, float t)
{
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        const float a = static_cast<float>((from >> shift) & 0xFFu);
        const float b = static_cast<float>((to >> shift) & 0xFFu);
        // Clamping keeps a t outside 0 to 1 from spilling into the neighbouring channel or making
        // the cast to unsigned undefined. From 0 to 255 at t 0.5 the value is 127.5, stored as
        // 127.
        const float value = std::clamp(Lerp(a, b, t), 0.0f, 255.0f);
        result |= static_cast<uint32_t>(value) << shift;
    }
    return result;
}

std::unique_ptr<ra::Atmosphere> LoadForBlend(const std::string& path)
{
    return ra::LoadAtmosphereFile(path, ra::atmosphereblock::kBlend, false);
}
}  // namespace

void TakeSnapshot(AtmosphereSnapshot& snapshot, const ra::Atmosphere& atmosphere)
{
    const ra::AtmosphereData& data = atmosphere.GetData();
    snapshot.sun = data.sun;
    snapshot.soldierLight = data.soldierLight;
    snapshot.ambient = data.ambient;
    snapshot.fog = data.fog;
    snapshot.wind = data.wind;
    snapshot.effectLight = data.effectLight;
    snapshot.weather = data.weather;
    snapshot.sky = data.sky;
    snapshot.fogLayerBaseHeight = data.fogLayerBaseHeight;
}

void ApplySnapshot(const AtmosphereSnapshot& snapshot, ra::Atmosphere* atmosphere)
{
    if (atmosphere == nullptr)
    {
        return;
    }
    ra::AtmosphereData& data = atmosphere->GetData();
    data.sun = snapshot.sun;
    // Only the coefficients are taken over; the other ambient members stay the atmosphere's own.
    // Soldier light, wind, weather and sky are in the snapshot too but are not written here.
    data.ambient.coefficients = snapshot.ambient.coefficients;
    data.effectLight = snapshot.effectLight;
    // The fog's switch and its premultiplied flag are the world's own (cinematics and the
    // console turn them); the blend moves its values only.
    const bool fogEnabled = data.fog.enabled;
    const bool premultiplied = data.fog.premultiplied;
    data.fog = snapshot.fog;
    data.fog.enabled = fogEnabled;
    data.fog.premultiplied = premultiplied;
    data.fogLayerBaseHeight = snapshot.fogLayerBaseHeight;
    // These two calls take no arguments, so the new values have to be in the atmosphere's data
    // before them.
    atmosphere->ApplySunLight();
    atmosphere->ApplyLightScatter();
    SetFogLayerBaseHeight(snapshot.fogLayerBaseHeight);
}

void InterpolateSnapshot(const AtmosphereSnapshot& source, const AtmosphereSnapshot& target,
                         float t, AtmosphereSnapshot& current)
{
    current.sun.colour = LerpColour(source.sun.colour, target.sun.colour, t);
    current.sun.heading = Lerp(source.sun.heading, target.sun.heading, t);
    current.sun.pitch = Lerp(source.sun.pitch, target.sun.pitch, t);

    current.fog.start = Lerp(source.fog.start, target.fog.start, t);
    current.fog.end = Lerp(source.fog.end, target.fog.end, t);
    current.fog.layerDepth = Lerp(source.fog.layerDepth, target.fog.layerDepth, t);
    current.fog.contrast = Lerp(source.fog.contrast, target.fog.contrast, t);
    current.fog.skyBlendHeight = Lerp(source.fog.skyBlendHeight, target.fog.skyBlendHeight, t);
    // The shortest of the three lists bounds the loop, so no key is read or written past an end:
    // 3, 5 and 4 keys blend 3.
    const size_t keys = std::min(
        {current.fog.colours.size(), source.fog.colours.size(), target.fog.colours.size()});
    for (size_t i = 0; i < keys; ++i)
    {
        current.fog.colours[i].colour =
            LerpColour(source.fog.colours[i].colour, target.fog.colours[i].colour, t);
        current.fog.colours[i].position =
            Lerp(source.fog.colours[i].position, target.fog.colours[i].position, t);
    }

    current.fogLayerBaseHeight = Lerp(source.fogLayerBaseHeight, target.fogLayerBaseHeight, t);
}

AtmosphereBlender::AtmosphereBlender(ra::Atmosphere* atmosphere, Loader loader)
    : m_atmosphere(atmosphere),
      m_loader(loader ? std::move(loader) : Loader(&LoadForBlend)),
      m_target(std::make_unique<AtmosphereSnapshot>()),
      m_source(std::make_unique<AtmosphereSnapshot>()),
      m_current(std::make_unique<AtmosphereSnapshot>())
{
    // Nothing is pushed here: the fog-layer base height the world shows stays.
    if (m_atmosphere != nullptr)
    {
        // With a null atmosphere the current snapshot keeps its default values. Source and target
        // stay at their defaults until the first blend starts.
        TakeSnapshot(*m_current, *m_atmosphere);
    }
}

AtmosphereBlender::~AtmosphereBlender() = default;

void AtmosphereBlender::StartBlend(const std::string& path, float seconds)
{
    // Written as a negation so that NaN, which fails every comparison, is refused along with
    // negative values. Zero passes and makes the next update finish the blend.
    if (!(seconds >= 0.0f))
    {
        return;
    }
    // Read before the reset below, because IsBlending only tests m_loaded.
    const bool wasBlending = IsBlending();
    m_loaded.reset();
    m_loaded = m_loader(path);
    if (m_loaded == nullptr)
    {
        // A running blend ends where it stands.
        m_duration = 0.0f;
        m_elapsed = 0.0f;
        return;
    }
    // Idle, the blender pushed nothing: the atmosphere may have been changed since (by a
    // cinematic, the console, a load), so the blend starts from what it shows now.
    if (!wasBlending && m_atmosphere != nullptr)
    {
        // A blend that interrupts another skips this and goes on from the last interpolated
        // values, so the picture does not jump.
        TakeSnapshot(*m_current, *m_atmosphere);
    }
    TakeSnapshot(*m_target, *m_loaded);
    m_targetPath = path;
    m_duration = seconds;
    m_elapsed = 0.0f;

    // The snapshot that was current becomes the source; the former source is the new current
    // one and keeps its contents for every value the blend does not write.
    std::swap(m_source, m_current);
    *m_current = *m_source;
    // The list gets the shorter length, since keys are blended in pairs: 6 source keys and 4
    // target keys give 4. The target's full list arrives with the last update.
    m_current->fog.colours.assign(
        std::min(m_target->fog.colours.size(), m_source->fog.colours.size()), ra::ColourRampKey{});
    for (ra::ColourRampKey& key : m_current->fog.colours)
    {
        key.colour = 0;
    }

    if (m_atmosphere == nullptr)
    {
        return;
    }
    // Weather is not interpolated. A target with its rain switch at zero leaves the atmosphere's
    // weather as it is.
    if (m_target->weather.rainSwitch != 0.0f)
    {
        m_atmosphere->GetData().weather = m_target->weather;
        m_atmosphere->SetRainTexture(m_target->weather.rainTexture);
    }
    if (m_target->sky.enabled)
    {
        m_atmosphere->SetSkySettings(m_target->sky);
    }
}

void AtmosphereBlender::UpdateBlend(float dt)
{
    if (!IsBlending())
    {
        return;
    }
    const float elapsed = m_elapsed + dt;
    // With a duration of 4 and 1 elapsed, a dt of 1 gives t = 0.5. Reaching 4 exactly already
    // takes the finishing path, so with dt not negative t stays below 1 and a zero duration is
    // never divided by.
    if (m_duration > elapsed)
    {
        m_elapsed = elapsed;
        InterpolateSnapshot(*m_source, *m_target, elapsed / m_duration, *m_current);
        ApplySnapshot(*m_current, m_atmosphere);
        return;
    }
    // The end values are copied from the loaded file rather than interpolated, so they are exact.
    // Ambient coefficients and effect lighting, held at the source's values during the blend,
    // change here. The copy must come before the reset, which frees what it reads.
    TakeSnapshot(*m_current, *m_loaded);
    m_loaded.reset();
    ApplySnapshot(*m_current, m_atmosphere);
    m_duration = 0.0f;
    m_elapsed = 0.0f;
}

bool BlenderExists()
{
    return g_blender != nullptr;
}

AtmosphereBlender& CreateBlender(ra::Atmosphere* atmosphere, AtmosphereBlender::Loader loader)
{
    // The old blender is destroyed before the new one is built, so references and pointers to it
    // end here, as does any blend it was running.
    g_blender.reset();
    g_blender = std::make_unique<AtmosphereBlender>(atmosphere, std::move(loader));
    return *g_blender;
}

AtmosphereBlender* GetBlender()
{
    return g_blender.get();
}

void DestroyBlender()
{
    g_blender.reset();
}

void ForgetBlenderAtmosphere(const ra::Atmosphere* atmosphere)
{
    // Compares addresses only and never reads the atmosphere. A null argument leaves even a
    // blender bound to null in place.
    if (g_blender != nullptr && atmosphere != nullptr && g_blender->GetAtmosphere() == atmosphere)
    {
        g_blender.reset();
    }
}

bool LoadAtmosphereIntoCurrent(const std::string& path)
{
    ra::Atmosphere* atmosphere = ra::Atmosphere::GetCurrent();
    if (atmosphere == nullptr)
    {
        dbTracef("ATMOSPHERE -- No atmosphere to load '%s' into", path.c_str());
        return false;
    }
    return ra::LoadAtmosphereFile(path, nullptr, *atmosphere, ra::atmosphereblock::kAll, true);
}

void ChangeCurrentAtmosphereOverTime(const std::string& path, float seconds)
{
    ra::Atmosphere* atmosphere = ra::Atmosphere::GetCurrent();
    if (atmosphere == nullptr)
    {
        dbTracef("ATMOSPHERE -- No atmosphere to blend to '%s'", path.c_str());
        return;
    }
    // A blender already bound to this atmosphere is kept, which lets a new request carry on from a
    // blend in progress.
    if (g_blender == nullptr || g_blender->GetAtmosphere() != atmosphere)
    {
        CreateBlender(atmosphere);
    }
    g_blender->StartBlend(path, seconds);
    // StartBlend returns no result; after a failed load the blender is idle and nothing is traced
    // here.
    if (g_blender->IsBlending())
    {
        dbTracef("ATMOSPHERE -- Blending to '%s' over %.1f s", path.c_str(),
                 static_cast<double>(seconds));
    }
}
