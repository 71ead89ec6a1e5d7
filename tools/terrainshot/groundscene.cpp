/*
 * Loads a scenario's terrain and turns it into a picture in memory. MountData comes first, because
 * the scene starts the render module on "DATA:"; LoadScenarioTerrain then yields the terrain that
 * a GroundScene takes over. Draw hands the terrain's passes to DrawFrame as an overlay, so
 * pictures with and without ground share one sequence of clear, view, drawing and read-back. The
 * lighting is process-wide state: a scene uses the one that runs or starts its own, and its
 * destructor ends only what it started. Project works from the same camera as the drawing, so its
 * pixels can be compared with the frame's.
 */
#include "terrainshot/groundscene.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/filepath.h"
#include "engine/filesystem/ramstream.h"
#include "engine/math/basis.h"
#include "engine/math/matrix.h"
#include "engine/math/quaternion.h"
#include "engine/prismel/device.h"
#include "engine/util/dictionary.h"
#include "game/dirt/heightmirror.h"
#include "game/dirt/terrain.h"
#include "game/dirt/terrainrenderstate.h"
#include "game/dirt/terrainsavechunk.h"
#include "game/dirt/terrainviewtypes.h"
#include "shared/renderanim/lightmanager.h"
#include "shared/renderanim/renderanim.h"

namespace terrainshot
{
namespace
{
constexpr const char* kAliasSource = "terrainshot";
constexpr uint32_t kAnyVersion = std::numeric_limits<uint32_t>::max();
constexpr float kFieldOfView = 1.0471976f;  // 60 degrees across
constexpr float kNear = 1.0f;
constexpr float kFar = 1000.0f;

// The rotation that turns (0, 0, 1) into the direction: the lighting's sun shines along its
// orientation's turn of (0, 0, 1).
Math::Quaternionf TurnFromZ(const Math::Vector3f& direction)
{
    const Math::Vector3f d = Math::Normalized(direction);
    // The cross product of (0, 0, 1) and d; it has no z part and its length is the sine of the
    // angle between the two.
    const Math::Vector3f axis = {-d.y, d.x, 0.0f};
    const float axisLength = Math::Length(axis);
    if (axisLength < 1e-6f)
    {
        // Along the z axis the cross product vanishes and gives no axis to turn about: +z needs no
        // turn, -z takes a half turn about x.
        return d.z > 0.0f ? Math::Quaternionf{} : Math::Quaternionf{1.0f, 0.0f, 0.0f, 0.0f};
    }
    // Rounding can leave d.z a little outside -1 to 1, where acos gives NaN; hence the clamp.
    const float angle = std::acos(std::fmax(-1.0f, std::fmin(1.0f, d.z)));
    // Dividing by axisLength here makes the axis a unit vector in the same step. For (1, 0, 0) the
    // axis is (0, 1, 0), the angle 90 degrees and the result (0, 0.707, 0, 0.707), w last.
    const float s = std::sin(angle * 0.5f) / axisLength;
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f)};
}

pm::View DeviceView(const Math::Camera& camera)
{
    pm::View view;
    // Copied byte for byte, so the camera's matrices must have the element type and order of the
    // device's arrays.
    std::memcpy(view.view, &camera.GetView().m[0][0], sizeof(view.view));
    std::memcpy(view.projection, &camera.GetProjection().m[0][0], sizeof(view.projection));
    return view;
}
}  // namespace

bool MountData(const std::string& dataFolder, const std::string& generatedFolder)
{
    bool ok = fs::FilePath::AddAlias("DATA", kAliasSource, dataFolder, 0);
    if (!generatedFolder.empty())
    {
        // The call stands before "&& ok" so that this mount is tried even when the first one
        // failed; the result is true only when both succeed.
        ok = fs::FilePath::AddAlias("DATA", "terrainshot-generated", generatedFolder, 1) && ok;
    }
    return ok;
}

std::unique_ptr<Dirt::Terrain> LoadScenarioTerrain(const std::string& path, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        error = "cannot open " + path;
        return nullptr;
    }
    // Declared before the stream and the reader, so the bytes outlive both on every way out.
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file),
                                     std::istreambuf_iterator<char>()};
    fs::RamStream stream;
    stream.Attach(bytes.data(), bytes.size());
    try
    {
        fs::Chunky reader(stream, fs::Chunky::kPlatformNative);
        // The scenario folder, its world data, the atmosphere passed over, the terrain.
        if (!reader.FindNextChunk(fs::ChunkId("SCEN")))
        {
            error = "no scenario folder in " + path;
            return nullptr;
        }
        reader.ReadFolderChunk(fs::ChunkId("SCEN"), kAnyVersion);
        if (!reader.FindNextChunk(fs::ChunkId("GEWD")))
        {
            error = "no world data in " + path;
            return nullptr;
        }
        reader.ReadFolderChunk(fs::ChunkId("GEWD"), kAnyVersion);
        fs::Chunky::ChunkHeader next;
        // Peeked at, not searched for: when another chunk comes next, it is left in place for
        // Dirt::LoadTerrain.
        if (reader.PeekNextChunk(next) && next.GetId() == fs::ChunkId("ATMO"))
        {
            reader.SkipNextChunk();
        }
        std::unique_ptr<Dirt::Terrain> terrain = Dirt::LoadTerrain(reader, nullptr, true);
        if (terrain == nullptr)
        {
            error = "no terrain in " + path;
        }
        return terrain;
    }
    catch (const fs::ByteStream::Exception& refused)
    {
        // A refusal by the stream while the chunks are read ends here as an error text; other
        // exceptions pass on to the caller.
        error = path + ": " + refused.what();
        return nullptr;
    }
}

Math::Camera MakeCamera(const Math::Vector3f& eye, const Math::Vector3f& target)
{
    const Math::Matrix4f transform = Math::Matrix4LookAt(target, eye, {0.0f, 1.0f, 0.0f});
    Math::Camera camera;
    camera.SetFOV(kFieldOfView);
    // Height over width, 720 / 1280 = 0.5625, since the field of view is measured across; Project
    // multiplies by it to get the vertical extent.
    camera.SetAspect(static_cast<float>(kHeight) / static_cast<float>(kWidth));
    camera.SetNearFarDistances(kNear, kFar);
    camera.SetTransform(transform);
    camera.Update();
    return camera;
}

Math::Vector3f Project(const Math::Camera& camera, const Math::Vector3f& point)
{
    const Math::Matrix4f& t = camera.GetTransform();
    // Row 3 of the transform is the camera's position, rows 0, 1 and 2 its right, up and viewing
    // directions.
    const Math::Vector3f d = point - t.Row3(3);
    const float depth = Math::Dot(d, t.Row3(2));
    const float tanHalf = camera.GetTanHalfFov();
    // Runs from -1 at the left edge to 1 at the right. With 60 degrees across, tanHalf is about
    // 0.577, so a point 10 ahead and 5.77 to the right gives x = 1, pixel 1280. Look at depth
    // before using x and y: they describe a place in the picture only when it is above 0.
    const float x = Math::Dot(d, t.Row3(0)) / (depth * tanHalf);
    const float y = Math::Dot(d, t.Row3(1)) / (depth * tanHalf * camera.GetAspect());
    // y is subtracted because pixel rows count downwards while the camera's up is positive; a
    // point straight ahead lands at (640, 360).
    return {0.5f * static_cast<float>(kWidth) * (1.0f + x),
            0.5f * static_cast<float>(kHeight) * (1.0f - y), depth};
}

bool DrawFrame(pm::Device& device, const Math::Camera& camera, Frame& out, const Overlay& overlay)
{
    // Emptied before anything can fail, so an early false never leaves an older picture in out.
    out = {};
    if (!device.BeginScene())
    {
        return false;
    }
    device.Clear(pm::kClearColour | pm::kClearDepth, kSkyColour, 1.0f, 0);
    device.SetView(DeviceView(camera));
    // Calling an empty std::function throws, hence the test.
    if (overlay)
    {
        overlay();
    }
    device.EndScene();
    std::unique_ptr<pm::Device::FrameGrab> grab = device.GrabScreen();
    if (grab == nullptr || grab->width <= 0 || grab->height <= 0)
    {
        return false;
    }
    // The device's rows come from the bottom up.
    out.width = grab->width;
    out.height = grab->height;
    out.pixels.resize(grab->pixels.size());
    const auto rowLength = static_cast<size_t>(grab->width);
    for (int32_t row = 0; row < grab->height; ++row)
    {
        // With 720 rows, row 0 of the picture is read from row 719 of the grab, at offset 719 *
        // 1280.
        const auto from = static_cast<size_t>(grab->height - 1 - row) * rowLength;
        std::copy_n(
            grab->pixels.begin() + static_cast<std::ptrdiff_t>(from), rowLength,
            out.pixels.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(row) * rowLength));
    }
    return true;
}

GroundScene::GroundScene(std::unique_ptr<Dirt::Terrain> terrain, pm::Device& device)
    : m_device(&device), m_terrain(std::move(terrain))
{
    m_mirror = std::make_unique<Dirt::HeightMirror>(*m_terrain);
    // The render module, when nothing runs it yet: its lighting, and the data root under
    // which the splat, strip and grass textures are found.
    if (LightManager::Instance() == nullptr)
    {
        m_ownsModule = ra::Startup("DATA:");
        if (!m_ownsModule)
        {
            // After a failed start the module is shut down at once and m_ownsModule stays false,
            // so the destructor does not do it again; lighting alone is created instead.
            ra::Shutdown();
            m_ownsLighting = LightManager::Create();
        }
    }
    if (LightManager* lighting = LightManager::Instance())
    {
        // The terrain is centred on the origin: a width of 512 gives bounds from -256 to 256.
        const float halfWidth = m_terrain->GetWorldWidth() * 0.5f;
        const float halfLength = m_terrain->GetWorldLength() * 0.5f;
        lighting->SetBounds(-halfWidth, halfWidth, -halfLength, halfLength);
        // Zeroed before the first entry is set, so that nothing set earlier on lighting that
        // already ran adds to the picture.
        lighting->AmbientSH() = {};
        lighting->AmbientSH()[0] = {0.35f, 0.36f, 0.4f};
        m_sun = lighting->AddDirectionalLight(Dictionary::Instance().GetKey("sun"),
                                              TurnFromZ(kSunTravel), kSunColour);
    }
    auto drawing = std::make_unique<Dirt::TerrainRenderState>(*m_terrain, *m_mirror, device);
    // The plain pointer is taken before the move, which leaves the local one null; it stays good
    // until the destructor detaches the drawing.
    m_drawing = drawing.get();
    m_terrain->AttachRenderState(std::move(drawing));
}

GroundScene::~GroundScene()
{
    // The drawing was built over the mirror, and m_mirror, declared after m_terrain, is destroyed
    // before it. Detaching first keeps the terrain from holding a drawing whose mirror is gone,
    // and ends it before the lighting and the module go.
    m_terrain->AttachRenderState(nullptr);
    m_drawing = nullptr;
    // Looked up again, not remembered, as the lighting is not the scene's own when it ran before.
    if (LightManager* lighting = LightManager::Instance(); lighting != nullptr && m_sun != nullptr)
    {
        lighting->RemoveLight(m_sun);
    }
    // At most one of the two flags is set: lighting is created here only when the module did not
    // start.
    if (m_ownsLighting)
    {
        LightManager::Destroy();
    }
    if (m_ownsModule)
    {
        ra::Shutdown();
    }
}

bool GroundScene::Draw(const Math::Camera& camera, Frame& out, uint32_t passes,
                       const Overlay& overlay)
{
    m_terrain->Update();
    // The lambda captures by reference, which holds because DrawFrame calls it before returning.
    return DrawFrame(*m_device, camera, out,
                     [&]()
                     {
                         TerrainLightList lights;
                         lights.lighting = LightManager::Instance();
                         TerrainViewport viewport;
                         viewport.width = kWidth;
                         viewport.height = kHeight;
                         if ((passes & kWorldPass) != 0)
                         {
                             m_terrain->Render(camera, viewport, lights, 0, false);
                         }
                         if ((passes & kWaterPass) != 0)
                         {
                             m_terrain->RenderWater(camera, 0, 1);
                         }
                         if (overlay)
                         {
                             overlay();
                         }
                     });
}

int32_t GroundScene::GetChunksDrawn() const
{
    return m_drawing->GetChunksDrawn();
}

int32_t GroundScene::GetWaterChunksDrawn() const
{
    return m_drawing->GetWaterChunksDrawn();
}
}  // namespace terrainshot
