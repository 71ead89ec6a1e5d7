#pragma once

// The scene's atmosphere as the atmosphere streams animate it. The cinematic glue implements
// it over the world's atmosphere (beside its blender); tests install their own.

#include <cstdint>

namespace NIS
{
class EventFog;

class SceneAtmosphere
{
public:
    virtual ~SceneAtmosphere() = default;

    // Colours are 0xAARRGGBB.
    virtual void SetSunColour(uint32_t colour) = 0;
    virtual void SetSunIntensity(float intensity) = 0;
    // The lighting is recomputed after it.
    virtual void SetShadowIntensity(float intensity) = 0;
    // Degrees: the inclination turns the sun about the vertical, the declination raises it.
    virtual void SetSunDirection(float inclination, float declination) = 0;
    virtual void SetSkyRotation(float degrees) = 0;
    virtual void SetSkyScale(float scale) = 0;
    // The lighting is recomputed after it.
    virtual void SetDesaturation(float desaturation) = 0;
    virtual void SetExposureLow(float value) = 0;
    virtual void SetExposureHigh(float value) = 0;
    // The fog distances towards the camera's direction; the fog is recomputed on a change.
    virtual void SetFogTowardsStart(float distance) = 0;
    virtual void SetFogTowardsEnd(float distance) = 0;
    virtual void SetFogGradient(const EventFog& fog) = 0;
    virtual void SetWaterReflection(bool enabled) = 0;
};
}  // namespace NIS
