#pragma once

// The scene's atmosphere as far as the render-animation layer serves it: the ambient-lighting
// record, the fog's colour gradient and premultiplied-alpha flag, and the two light-scatter
// pictures built from them. The scene views own the atmosphere and the rest of its settings;
// what is here is the part the console toggle and the atmosphere file's AMBL chunk reach.
// Main thread.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/smallvector.h"
#include "engine/math/vector.h"
#include "shared/renderanim/raypick.h"

// The ambient part of an atmosphere (the AMBL chunk's data).
struct AmbientLight
{
    std::string name;
    uint32_t colour = 0;
    float first = 0.0f;
    float second = 0.0f;
    bool flag = false;
};

class AmbientLighting
{
public:
    // Flag set, no lights, nine coefficients of which the first (the constant ambient colour)
    // is (1, 1, 1), the float 1.
    AmbientLighting();

    bool flag;
    std::vector<AmbientLight> lights;
    ast::smallvector<Math::Vector3f, 9> coefficients;
    float value;
};

class Atmosphere
{
public:
    static constexpr uint32_t kScatterSize = 32;
    using ScatterPicture = std::array<uint32_t, kScatterSize * kScatterSize>;  // 0xAARRGGBB

    AmbientLighting ambient;
    ra::ColourRamp fogGradient;
    // AtmosphereFogPremultipliedAlpha: the fog colour is stored premultiplied by its alpha.
    bool fogPremultipliedAlpha = false;

    // The light-scatter pictures (row-major), as BuildLightScatterTextures last built them.
    const ScatterPicture& GetScatterOn() const { return m_scatterOn; }
    const ScatterPicture& GetScatterOff() const { return m_scatterOff; }
    // How often they were built.
    uint32_t GetScatterBuildCount() const { return m_scatterBuilds; }

private:
    friend void BuildLightScatterTextures(Atmosphere& atmosphere);

    ScatterPicture m_scatterOn{};
    ScatterPicture m_scatterOff{};
    uint32_t m_scatterBuilds = 0;
};

// What the current-atmosphere cell points to.
struct AtmosphereOwner
{
    Atmosphere* atmosphere = nullptr;
};

// Rebuilds both light-scatter pictures: row i holds the fog gradient at i / 31, premultiplied
// (colour times alpha / 255, alpha 255 - alpha) when the flag says so; the scatter-off picture
// has the same colour with alpha 0.
void BuildLightScatterTextures(Atmosphere& atmosphere);
