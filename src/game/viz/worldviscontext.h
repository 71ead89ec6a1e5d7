#pragma once

// What the views of one 3D world draw besides the viz objects: the terrain (held, not owned:
// the simulation world owns it), the atmosphere, the screen overlays, the giant shadow map and
// the stack of cameras the views follow. The giant shadow map is a cloud-shadow texture over
// the whole map that scrolls with the wind, with a second offset for water objects; both
// offsets wrap modulo 1 so a long match keeps their precision. Its settings are the "VIZW"
// folder of the atmosphere file ("MAPA" with "SHDO" and "WTRF"). Main thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/camera.h"
#include "engine/math/vector.h"
#include "engine/util/random.h"

namespace fs
{
class Chunky;
}
namespace pm
{
class Texture;
}
namespace ra
{
class Atmosphere;
class RainParticles;
class RainSplashMaker;
}  // namespace ra
class TerrainVis;
namespace Dirt
{
class HeightMirror;
}  // namespace Dirt
class RainSplashGround;
class ScreenOverlays;

class GiantShadowMap
{
public:
    static constexpr const char* kFolder = "art\\scenarios\\Textures\\ShadowMaps";
    static constexpr size_t kMaxNameBytes = 260;  // with the terminator

    GiantShadowMap() = default;
    // "giantShadowMap" becomes none.
    ~GiantShadowMap();

    // A non-empty name other than the current one (ignoring ASCII case) loads the texture; the
    // name is stored as given; empty releases it. Publishes "giantShadowMap" and
    // "giantShadowMapEnabled".
    void SetTexture(const std::string& name);
    // Scrolls each offset along (sin, cos) of the wind heading by speed x dt when its scroll is
    // 1, wraps it into [0, 1), and publishes "giantShadowMapOffset" and "waterObjectOffset".
    // Without an atmosphere the heading is 0.
    void Update(const ra::Atmosphere* atmosphere, float dt);
    // The same for a wind heading in degrees.
    void Scroll(float windHeadingDegrees, float dt);

    const std::string& GetName() const { return m_name; }
    float shadowSpeed = 0.0f;
    int32_t shadowScroll = 0;
    float waterSpeed = 0.0f;
    int32_t waterScroll = 0;
    Math::Vector2f shadowOffset{0.0f, 0.0f};
    Math::Vector2f waterOffset{0.0f, 0.0f};
    bool HasTexture() const { return m_texture != nullptr; }
    // How often a texture load was started (tests).
    int32_t GetLoadCount() const { return m_loads; }

private:
    std::string m_name;
    std::unique_ptr<pm::Texture> m_texture;
    int32_t m_loads = 0;
};

// The "VIZW" folder (version 1000) of the giant shadow map: "MAPA" (1001) with "SHDO" and
// "WTRF" (each 1000); "WTRF" is read only from a "MAPA" above 1000. Reading checks every
// length and version and throws nothing: false, the map unchanged, for a short or unknown
// chunk or a name of more than 259 bytes. Writing writes "MAPA"
// (the caller opens and closes "VIZW"); false for a name too long to read back.
bool ReadGiantShadowMapSettings(fs::Chunky& chunky, GiantShadowMap& map);
bool WriteGiantShadowMapSettings(fs::Chunky& chunky, const GiantShadowMap& map);

class WorldVisContext
{
public:
    // Becomes the current context (as it publishes its splash maker to the material manager).
    WorldVisContext();
    // Does not delete the terrain. Stops being the current context.
    ~WorldVisContext();
    // The context made last; null once it is destroyed (an older one does not come back).
    // Main thread.
    static WorldVisContext* GetCurrent();
    WorldVisContext(const WorldVisContext&) = delete;
    WorldVisContext& operator=(const WorldVisContext&) = delete;

    void SetTerrain(TerrainVis* terrain) { m_terrain = terrain; }
    TerrainVis* GetTerrain() const { return m_terrain; }
    // The ground the presentation reads (rays, spheres, shadow points); not owned.
    void SetHeightMirror(const Dirt::HeightMirror* mirror) { m_mirror = mirror; }
    const Dirt::HeightMirror* GetHeightMirror() const { return m_mirror; }
    // Owned; made current (ra::Atmosphere::SetCurrent).
    void SetAtmosphere(std::unique_ptr<ra::Atmosphere> atmosphere);
    ra::Atmosphere* GetAtmosphere() const { return m_atmosphere.get(); }
    ScreenOverlays* GetScreenOverlays() const { return m_overlays.get(); }
    GiantShadowMap& GetGiantShadowMap() { return m_giantShadowMap; }

    // The rain: the falling streaks and the splashes, driven by the atmosphere's weather, and
    // the presentation generator they draw from (never the simulation's stream).
    ra::RainParticles* GetRain() const { return m_rain.get(); }
    ra::RainSplashMaker* GetRainSplashes() const { return m_splashes.get(); }
    // The splashes' queue as the ground's world pass lands them.
    RainSplashGround* GetRainSplashGround() const { return m_splashGround.get(); }
    Random& GetPresentationRandom() { return m_random; }
    // Once a frame, dt 0 while the game clock stands: the streaks, then the splashes.
    void UpdateRain(float dt);

    // Null is ignored.
    void PushCamera(Math::Camera* camera);
    // Nothing on an empty stack.
    void PopCamera();
    // The top of the stack, or ra::CameraManager's default camera when it is empty (null when
    // no camera manager runs either).
    Math::Camera* GetCurrentCamera() const;

    // "VIZW" (version 1000) and what is inside it (ReadGiantShadowMapSettings); false, nothing
    // changed, for a chunk too short, a version not read or a name of more than 259 bytes.
    bool ReadVisualSettings(fs::Chunky& chunky);
    // "MAPA" with "SHDO" and "WTRF" (the caller opens and closes "VIZW").
    bool WriteVisualSettings(fs::Chunky& chunky) const;

private:
    TerrainVis* m_terrain = nullptr;
    const Dirt::HeightMirror* m_mirror = nullptr;
    std::unique_ptr<ra::Atmosphere> m_atmosphere;
    std::unique_ptr<ScreenOverlays> m_overlays;
    GiantShadowMap m_giantShadowMap;
    std::vector<Math::Camera*> m_cameras;
    Random m_random{0x7261696Eu};
    std::unique_ptr<ra::RainParticles> m_rain;
    std::unique_ptr<ra::RainSplashMaker> m_splashes;
    std::unique_ptr<RainSplashGround> m_splashGround;
};
