/*
 * Forwards each setter to whichever atmosphere is current at that moment; no atmosphere pointer is
 * kept between calls, so the current one may change during a playback. Capture copies the values a
 * playback may alter into Kept, and Restore writes them back and drops the snapshot. Both must
 * find a current atmosphere to do their work, and m_valid tells whether the copy may be used.
 */
#include "game/game/src/gameobj/gamenisatmosphere.h"

#include "game/nis/nisevents.h"
#include "game/viz/atmosphereblender.h"
#include "game/viz/waterreflectionsettings.h"
#include "shared/renderanim/atmospherestate.h"

// Holds the blender's snapshot plus the values that are saved and restored separately from it. It
// is defined here so that the header needs only a forward declaration.
struct GameNISAtmosphere::Kept
{
    AtmosphereSnapshot values;
    ra::ExposureSettings exposure;
    float desaturation = 0.0f;
    bool waterReflection = true;
    bool hadWaterSettings = false;
};

GameNISAtmosphere::GameNISAtmosphere() : m_kept(std::make_unique<Kept>()) {}

// Defaulted here, where Kept is complete, because unique_ptr needs the full type to delete it.
GameNISAtmosphere::~GameNISAtmosphere() = default;

ra::Atmosphere* GameNISAtmosphere::Current()
{
    return ra::Atmosphere::GetCurrent();
}

void GameNISAtmosphere::SetSunColour(uint32_t colour)
{
    if (ra::Atmosphere* a = Current())
    {
        a->SetSunColour(colour);
    }
}

void GameNISAtmosphere::SetSunIntensity(float intensity)
{
    if (ra::Atmosphere* a = Current())
    {
        a->SetSunIntensity(intensity);
    }
}

void GameNISAtmosphere::SetShadowIntensity(float intensity)
{
    if (ra::Atmosphere* a = Current())
    {
        // The intensity is written straight into the data block, so the apply call after it is
        // needed to pass the change on.
        a->GetData().sun.shadowIntensity = intensity;
        a->ApplyShadowAndEnvironment();
    }
}

void GameNISAtmosphere::SetSunDirection(float inclination, float declination)
{
    if (ra::Atmosphere* a = Current())
    {
        a->SetSunDirection(inclination, declination);
    }
}

void GameNISAtmosphere::SetSkyRotation(float degrees)
{
    if (ra::Atmosphere* a = Current())
    {
        a->SetSkyRotationDegrees(degrees);
    }
}

void GameNISAtmosphere::SetSkyScale(float scale)
{
    if (ra::Atmosphere* a = Current())
    {
        a->SetSkyScale(scale);
    }
}

void GameNISAtmosphere::SetDesaturation(float desaturation)
{
    if (ra::Atmosphere* a = Current())
    {
        a->SetEnvironmentDesaturation(desaturation);
    }
}

void GameNISAtmosphere::SetExposureLow(float value)
{
    if (ra::Atmosphere* a = Current())
    {
        // Written into the data block with no apply call, unlike the shadow intensity.
        a->GetData().exposure.low = value;
    }
}

void GameNISAtmosphere::SetExposureHigh(float value)
{
    if (ra::Atmosphere* a = Current())
    {
        a->GetData().exposure.high = value;
    }
}

void GameNISAtmosphere::SetFogTowardsStart(float distance)
{
    if (ra::Atmosphere* a = Current())
    {
        a->SetFogStart(distance);
    }
}

void GameNISAtmosphere::SetFogTowardsEnd(float distance)
{
    if (ra::Atmosphere* a = Current())
    {
        a->SetFogEnd(distance);
    }
}

void GameNISAtmosphere::SetFogGradient(const NIS::EventFog& fog)
{
    // The fog has one colour ramp: the first gradient, the one towards the camera's direction.
    ra::Atmosphere* a = Current();
    if (a == nullptr)
    {
        return;
    }
    // Keys are copied in their given order, without sorting. An empty gradient still reaches the
    // atmosphere, as an empty ramp.
    ra::ColourRamp colours;
    colours.reserve(fog.gradientA.size());
    for (const NIS::EventFog::GradientKey& key : fog.gradientA)
    {
        colours.push_back({key.position, key.colour});
    }
    a->SetFogColours(colours);
}

void GameNISAtmosphere::SetWaterReflection(bool enabled)
{
    if (WaterReflectionSettings* water = WaterReflectionSettings::Instance())
    {
        water->enabled = enabled;
    }
}

void GameNISAtmosphere::Capture()
{
    ra::Atmosphere* a = Current();
    // Cleared before the null check, so a capture that finds no atmosphere also invalidates an
    // earlier snapshot instead of leaving old values to be restored.
    m_valid = false;
    if (a == nullptr)
    {
        return;
    }
    TakeSnapshot(m_kept->values, *a);
    m_kept->exposure = a->GetData().exposure;
    m_kept->desaturation = a->GetEnvironmentDesaturation();
    const WaterReflectionSettings* water = WaterReflectionSettings::Instance();
    // Remembers whether the settings existed at all, because a false waterReflection alone could
    // mean either switched off or absent.
    m_kept->hadWaterSettings = water != nullptr;
    m_kept->waterReflection = water != nullptr && water->enabled;
    m_valid = true;
}

void GameNISAtmosphere::Restore()
{
    ra::Atmosphere* a = Current();
    if (!m_valid || a == nullptr)
    {
        // The snapshot is dropped here too: a restore without an atmosphere is not tried again
        // later.
        m_valid = false;
        return;
    }
    ApplySnapshot(m_kept->values, a);
    // The kept rotation is in radians and the setter takes degrees, hence the factor 180/pi:
    // 1.5708 becomes about 90.
    a->SetSkyRotationDegrees(m_kept->values.sky.rotation * 57.29578f);
    a->SetSkyScale(m_kept->values.sky.scale);
    a->GetData().exposure = m_kept->exposure;
    // Puts the shadow intensity of the sun block back with it.
    a->SetEnvironmentDesaturation(m_kept->desaturation);
    // Without settings at capture time the kept flag is merely false, and writing it would switch
    // off reflections in settings that appeared since.
    if (m_kept->hadWaterSettings)
    {
        SetWaterReflection(m_kept->waterReflection);
    }
    m_valid = false;
}
