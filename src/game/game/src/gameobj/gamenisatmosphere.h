#pragma once

// The cinematics' atmosphere: the setters the atmosphere streams use, applied to the world's
// current atmosphere (nothing while there is none), and the snapshot of it that a playback
// takes at its start and puts back at its end: the atmosphere blender's values (sun, ambient,
// fog, sky...) with the exposure, the environment desaturation and the water-reflection
// switch. Main thread.

#include <memory>

#include "game/nis/atmosphereservices.h"

struct AtmosphereSnapshot;
namespace ra
{
class Atmosphere;
}

class GameNISAtmosphere final : public NIS::SceneAtmosphere
{
public:
    GameNISAtmosphere();
    ~GameNISAtmosphere() override;
    GameNISAtmosphere(const GameNISAtmosphere&) = delete;
    GameNISAtmosphere& operator=(const GameNISAtmosphere&) = delete;

    void SetSunColour(uint32_t colour) override;
    void SetSunIntensity(float intensity) override;
    void SetShadowIntensity(float intensity) override;
    void SetSunDirection(float inclination, float declination) override;
    void SetSkyRotation(float degrees) override;
    void SetSkyScale(float scale) override;
    void SetDesaturation(float desaturation) override;
    void SetExposureLow(float value) override;
    void SetExposureHigh(float value) override;
    void SetFogTowardsStart(float distance) override;
    void SetFogTowardsEnd(float distance) override;
    void SetFogGradient(const NIS::EventFog& fog) override;
    void SetWaterReflection(bool enabled) override;

    // The snapshot: Capture keeps the current atmosphere's values (nothing without one);
    // Restore writes them back once and forgets them.
    void Capture();
    void Restore();
    bool HasSnapshot() const { return m_valid; }

private:
    struct Kept;
    static ra::Atmosphere* Current();

    std::unique_ptr<Kept> m_kept;
    bool m_valid = false;
};
