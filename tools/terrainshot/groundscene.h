#pragma once

// The ground of a scenario drawn off-screen: the scenario's terrain read from its file, the
// presentation's height mirror and the terrain's drawing over it, a sun of its own, a camera
// looking at the ground and the frame read back. Shared by tools/terrainshot and the picture
// test. Main thread; the render device runs (pm::StartOffscreenDevice) while a scene lives.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/camera.h"
#include "engine/math/vector.h"

class LightSource;

namespace pm
{
class Device;
}

namespace Dirt
{
class HeightMirror;
class Terrain;
class TerrainRenderState;
}  // namespace Dirt

namespace terrainshot
{
constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;
// The clear colour: the sky, 0xAARRGGBB.
constexpr uint32_t kSkyColour = 0xFF87A8C8u;
// The sun's direction of travel: from the south (-z), high, a little from the west.
constexpr Math::Vector3f kSunTravel = {0.25f, -0.75f, 0.6f};
constexpr Math::Vector4f kSunColour = {1.0f, 0.96f, 0.88f, 1.0f};
// The oblique view of the whole ground from the south: every chunk, the sky above the far edge.
constexpr Math::Vector3f kDefaultEye = {0.0f, 260.0f, -250.0f};
constexpr Math::Vector3f kDefaultTarget = {0.0f, 0.0f, -10.0f};

// "DATA" over the data folder (and the generated data beside the build's, when given).
bool MountData(const std::string& dataFolder, const std::string& generatedFolder);
// The terrain of a scenario file (a disk path); null with the reason when it has none or it
// cannot be read.
std::unique_ptr<Dirt::Terrain> LoadScenarioTerrain(const std::string& path, std::string& error);

// A camera at the eye looking at the target (y up), 1280 x 720, 60 degrees across.
Math::Camera MakeCamera(const Math::Vector3f& eye, const Math::Vector3f& target);
// Where a world point lands in the picture: pixels from the top left (x, y) and the depth
// along the view (not above 0: behind the camera).
Math::Vector3f Project(const Math::Camera& camera, const Math::Vector3f& point);

struct Frame
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;  // 0xAARRGGBB, rows from the top

    uint32_t At(int32_t x, int32_t y) const
    {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
};

// What a frame draws after its ground, with the frame's view set (effects, markers).
using Overlay = std::function<void()>;

// One frame without ground: the clear (the sky colour), the view of the camera, the overlay,
// read back. False (the frame empty) when the device draws nothing or cannot be read.
bool DrawFrame(pm::Device& device, const Math::Camera& camera, Frame& out, const Overlay& overlay);

class GroundScene
{
public:
    // Over the terrain (kept by the scene) on the running device: the mirror, the drawing
    // attached to the terrain, the sun (the object lighting made when none runs).
    GroundScene(std::unique_ptr<Dirt::Terrain> terrain, pm::Device& device);
    ~GroundScene();
    GroundScene(const GroundScene&) = delete;
    GroundScene& operator=(const GroundScene&) = delete;

    Dirt::Terrain& GetTerrain() { return *m_terrain; }
    Dirt::HeightMirror& GetMirror() { return *m_mirror; }
    Dirt::TerrainRenderState& GetDrawing() { return *m_drawing; }

    // What a frame draws after its clear.
    static constexpr uint32_t kWorldPass = 1;  // pass 0, the ground
    static constexpr uint32_t kWaterPass = 2;  // the water, pass 1
    // One frame: the terrain's update, the clear, the passes asked (pass 0, then the water)
    // with the camera, then the overlay (when given), read back. False (the frame empty) when
    // the device draws nothing or cannot be read.
    bool Draw(const Math::Camera& camera, Frame& out, uint32_t passes = kWorldPass | kWaterPass,
              const Overlay& overlay = nullptr);
    // What the last frame drew: chunks of pass 0, water chunks.
    int32_t GetChunksDrawn() const;
    int32_t GetWaterChunksDrawn() const;

private:
    pm::Device* m_device;
    std::unique_ptr<Dirt::Terrain> m_terrain;
    std::unique_ptr<Dirt::HeightMirror> m_mirror;
    Dirt::TerrainRenderState* m_drawing = nullptr;  // owned by the terrain
    LightSource* m_sun = nullptr;
    bool m_ownsLighting = false;
    bool m_ownsModule = false;  // the render module started by the scene
};
}  // namespace terrainshot
