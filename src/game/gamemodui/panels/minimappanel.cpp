/*
 * Runs the HUD's minimap movie at the bottom left of the screen: the map picture, the blips'
 * render texture, the camera marker and the pings. Once the picture has loaded, its size is fitted
 * to the inscribing circle and its bounds become the map rect that the coordinate conversions use.
 * A blip set is attached only when that size is known, and OnUpdate keeps looking for a new set.
 * OnUpdate then turns the map or the marker with the camera and sends the queued pings. The ping
 * queue, clock and kind-0 list are guarded by m_mutex, and the movie is called outside that lock.
 */
#include "game/gamemodui/panels/minimappanel.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>
#include <utility>

#include "engine/debug/trace.h"
#include "engine/filesystem/filepath.h"
#include "engine/math/camera.h"
#include "engine/platform/window.h"
#include "engine/prismel/device.h"
#include "engine/prismel/rendersurface.h"
#include "engine/prismel/texture.h"
#include "engine/util/resource/warehouse.h"
#include "game/gameengine/ui/camerainterface.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/panels/hudscale.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfcalls.h"
#include "game/scaleform/sfimage.h"
#include "game/scaleform/sfimageresource.h"
#include "game/scaleform/sfmovieloader.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sfrendertarget.h"
#include "game/scaleform/sfwidget.h"
#include "game/viz/minimapblipset.h"
#include "kits/gfx/gfx.h"

namespace
{
// The map picture and the render target lie below the rotator, so turning that one clip turns
// both. The pings have a container of their own, which has to be turned by the same angle.
constexpr const char* kMapRotatorPath = "/map_rotator";
constexpr const char* kPingContainerPath = "/ping_container_mc";
constexpr const char* kMapImagePath = "/map_rotator/map";
constexpr const char* kMapImageClipPath = "/map_rotator/map/image";
constexpr const char* kRenderTargetPath = "/map_rotator/rendertarget_image";
constexpr const char* kInscribingCirclePath = "/inscribing_circle";
constexpr const char* kCameraMarkerPath = "/camera";
constexpr const char* kObjectivesButtonPath = "/objectives_btn";
// Made and added to the movie for the minimap binding, which finds them there.
constexpr const char* kActionButtonPaths[] = {"/ping_btn", "/rally_point_btn", "/defend_btn",
                                              "/chat_btn"};

constexpr float kDegreesPerRadian = 57.29578f;
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
// Where a ping clip's point lies from the ping's world point, in panel units.
constexpr double kPingOffsetX = 6.0;
constexpr double kPingOffsetY = 2.0;

// The game type is a bit value tested against a mask. Without a mod setup it counts as 0, which is
// no campaign.
bool IsCampaignGame()
{
    const ModSetup* setup = ModSetup::Instance();
    const uint32_t gameType =
        setup != nullptr ? static_cast<uint32_t>(setup->GetRecord().gameType) : 0u;
    return (gameType & ModSetup::kCampaignTypes) != 0;
}

bool IsFile(const std::string& path)
{
    return fs::FilePath::GetFileType(path) == fs::FileTypeFile;
}

// A dot counts only after the last separator: "maps/v1.2/arena" has no extension, "maps/arena.dds"
// has one.
bool HasExtension(const std::string& name)
{
    const size_t part = name.find_last_of("/\\:");
    const size_t dot = name.rfind('.');
    return dot != std::string::npos && (part == std::string::npos || dot > part);
}

// The map picture as the blip set draws it: the name as given when it has an extension, else
// the ".dds" and then the ".png" file.
std::unique_ptr<pm::Texture> LoadBackgroundTexture(const std::string& name)
{
    pm::Device* device = pm::Device::Instance();
    if (device == nullptr || name.empty())
    {
        return nullptr;
    }
    // A name with an extension gets one try; the other endings are not tried if it fails.
    if (HasExtension(name))
    {
        return device->LoadTexture(name.c_str(), 0, 0);
    }
    for (const char* extension : {".dds", ".png"})
    {
        if (std::unique_ptr<pm::Texture> texture =
                device->LoadTexture((name + extension).c_str(), 0, 0))
        {
            return texture;
        }
    }
    return nullptr;
}

std::vector<const char*> MakeWidgetPaths()
{
    std::vector<const char*> paths = {
        kMapRotatorPath,   kPingContainerPath,    kMapImagePath,     kMapImageClipPath,
        kRenderTargetPath, kInscribingCirclePath, kCameraMarkerPath, kObjectivesButtonPath,
    };
    paths.insert(paths.end(), std::begin(kActionButtonPaths), std::end(kActionButtonPaths));
    return paths;
}
}  // namespace

// The camera may be null: the map is still built, but OnUpdate moves nothing and a drag has no
// camera to move.
MiniMapPanel::MiniMapPanel(CameraInterface* camera, const MapInfo& map)
    : SFMovie(kMoviePath), m_camera(camera)
{
    CreateWidgets(map);
}

MiniMapPanel::MiniMapPanel(GFxMovieView* view, CameraInterface* camera, const MapInfo& map)
    : SFMovie(view, kMoviePath), m_camera(camera)
{
    CreateWidgets(map);
}

MiniMapPanel::~MiniMapPanel()
{
    {
        std::lock_guard lock(m_mutex);
        m_commands.clear();
    }
    // Another panel may have taken the slot since; its id must stay.
    if (GetPanelMovieID(kPanelSlot) == GetMovieId())
    {
        ClearPanelMovieID(kPanelSlot);
    }
    if (MiniMapBlipSet* blips = GetMiniMapBlipSet())
    {
        // The notification captures this panel, so it has to go before the panel does. It is
        // removed before the set is disabled, so that nothing released by that step calls back
        // into a half-destroyed panel.
        blips->SetReleaseNotification(nullptr);
        blips->SetEnabled(false);
    }
    // Done directly, since the blip set no longer reports to the panel. The widget is still alive
    // here because the base class is destroyed after this body.
    if (m_renderTarget != nullptr)
    {
        m_renderTarget->SetRenderTexture(kRenderTextureName, nullptr);
    }
}

const std::vector<const char*>& MiniMapPanel::GetWidgetPaths()
{
    // Built on the first call and kept for the program's life, so the reference and the literal
    // pointers in it stay valid.
    static const std::vector<const char*> paths = MakeWidgetPaths();
    return paths;
}

void MiniMapPanel::CreateWidgets(const MapInfo& map)
{
    // The kept widgets are bound to the panel (shown and enabled); the action buttons wait
    // for the minimap binding.
    m_mapRotator = AddBoundWidget(new SFWidget(this, kMapRotatorPath));
    m_pingContainer = AddBoundWidget(new SFWidget(this, kPingContainerPath));
    m_mapImage = static_cast<SFImage*>(AddBoundWidget(new SFImage(this, kMapImagePath)));
    m_mapImageClip = AddBoundWidget(new SFWidget(this, kMapImageClipPath));
    m_renderTarget =
        static_cast<SFRenderTarget*>(AddBoundWidget(new SFRenderTarget(this, kRenderTargetPath)));
    m_inscribingCircle = AddBoundWidget(new SFWidget(this, kInscribingCirclePath));
    m_cameraMarker = AddBoundWidget(new SFWidget(this, kCameraMarkerPath));
    m_objectivesButton =
        static_cast<SFButton*>(AddBoundWidget(new SFButton(this, kObjectivesButtonPath)));
    for (const char* path : kActionButtonPaths)
    {
        AddWidget(new SFButton(this, path));
    }
    if (m_inscribingCircle != nullptr)
    {
        // Hidden but still needed: OnBackgroundLoaded measures its width to size the map picture.
        m_inscribingCircle->SetVisible(false);
    }
    SetPanelMovieID(kPanelSlot, GetMovieId());
    SetBackgroundImage(map);
    m_generalPings.clear();
    if (MiniMapBlipSet* blips = GetMiniMapBlipSet())
    {
        // A set that exists already can hand over its texture from now on. AttachBlipSet registers
        // the same handler again for a set made later.
        blips->SetReleaseNotification([this](pm::RenderTexture* texture)
                                      { ResetRenderTarget(texture); });
    }
}

// For "maps/arena.scn" the result is "maps/arena_map.dds" if that file exists, else
// "maps/arena_mm", whose missing extension makes LoadBackgroundTexture try both endings. The file
// test is a parameter, and a null one counts as no file found. An empty scenario name gives an
// empty result.
std::string MiniMapPanel::MakeBackgroundImageName(const std::string& scenarioFileName,
                                                  bool (*fileExists)(const std::string& path))
{
    if (scenarioFileName.empty())
    {
        return {};
    }
    std::string base = scenarioFileName;
    if (HasExtension(base))
    {
        base.erase(base.rfind('.'));
    }
    const std::string dds = base + "_map.dds";
    if (fileExists != nullptr && fileExists(dds))
    {
        return dds;
    }
    return base + "_mm";
}

void MiniMapPanel::SetBackgroundImage(const MapInfo& map)
{
    m_backgroundImage = MakeBackgroundImageName(map.scenarioFileName, &IsFile);
    if (m_backgroundImage.size() > kMaxBackgroundImageName)
    {
        m_backgroundImage.resize(kMaxBackgroundImageName);
    }
    // The world size is stored before the picture is requested, because OnBackgroundLoaded needs
    // it for the aspect ratio.
    m_mapWidth = static_cast<float>(map.width);
    m_mapHeight = static_cast<float>(map.height);
    if (m_mapImage != nullptr)
    {
        // Set before SetImage, so a load that completes at once is not missed.
        m_mapImage->SetHoverDelegate(
            SFWidget::Hover_LoadComplete,
            fastdelegate::MakeDelegate(this, &MiniMapPanel::OnBackgroundLoaded));
        m_mapImage->SetImage(m_backgroundImage.c_str());
    }
    if (m_objectivesButton != nullptr)
    {
        m_objectivesButton->SetPressDelegate(
            SFWidget::Press_Press,
            fastdelegate::MakeDelegate(this, &MiniMapPanel::OnObjectivesPressed));
        m_objectivesButton->SetVisible(false);
        if (IsCampaignGame() || CampaignManager::IsNetworkCampaign())
        {
            m_objectivesButton->SetVisible(true);
        }
    }
}

void MiniMapPanel::OnBackgroundLoaded(SFWidget* /*widget*/)
{
    std::string path;
    Inv::Resource* resource = nullptr;
    // Without the loaded picture, a map size above zero and the circle to measure, nothing is
    // changed: dividing by the map size below depends on this test.
    if (!SFMovieLoader::MakeImagePath(m_backgroundImage.c_str(), path) ||
        !Inv::Warehouse::Instance().FindNamedResource(resource, path.c_str(),
                                                      GImageInvTypeInfo::Instance()) ||
        m_mapWidth <= 0.0f || m_mapHeight <= 0.0f || m_inscribingCircle == nullptr)
    {
        return;
    }
    // The map picture inscribed in the circle: its diagonal is the circle's diameter.
    const float radius =
        SFCallGetMovieClipWidth(m_inscribingCircle->GetClipPath(), m_inscribingCircle) * 0.5f;
    // With width = aspect * height, the diagonal squared is height² * (aspect² + 1), and it must
    // equal (2 * radius)². For a radius of 100 and a map of 512 by 256, the aspect is 2, the
    // height 2 * sqrt(10000 / 5) = 89.4 and the width 178.9, whose diagonal is 200.
    const float aspect = m_mapWidth / m_mapHeight;
    const float height = 2.0f * std::sqrt(radius * radius / (aspect * aspect + 1.0f));
    const float width = aspect * height;

    // The turn is taken back before the picture is measured, so the map rect describes an upright
    // map. OnUpdate sets the current angle again.
    for (SFWidget* rotator : {m_mapRotator, m_pingContainer})
    {
        if (rotator != nullptr)
        {
            SFCallSetMovieClipRotation(rotator->GetClipPath(), rotator, 0.0f);
        }
    }
    if (m_mapImageClip != nullptr)
    {
        const std::string& clip = m_mapImageClip->GetClipPath();
        SFCallSetMovieClipSize(clip, m_mapImageClip, width, height);
        // Half the size to the left and up puts the picture's centre on the rotator's origin, so
        // the map turns about its middle.
        SFCallSetMovieClipPosition(clip, m_mapImageClip, -width * 0.5f, -height * 0.5f);
        float bounds[4];
        if (SFCallGetMovieClipBounds(clip, m_mapImageClip, bounds, 1))
        {
            m_mapRect = {bounds[0], bounds[1], bounds[2], bounds[3]};
        }
    }
    m_imageWidth = width;
    m_imageHeight = height;
    if (m_renderTarget != nullptr)
    {
        const std::string& clip = m_renderTarget->GetClipPath();
        SFCallSetMovieClipSize(clip, m_renderTarget, width, height);
        SFCallSetMovieClipPosition(clip, m_renderTarget, -width * 0.5f, -height * 0.5f);
    }

    // Forgetting the attached set makes AttachBlipSet run in full even for the same set, which
    // then gets the new size and picture.
    m_blipSetAttached = nullptr;
    AttachBlipSet();
}

// Cheap to call on every update: it returns at once while there is no set, the set is the one
// already served, or the picture's size is unknown.
void MiniMapPanel::AttachBlipSet()
{
    MiniMapBlipSet* blips = GetMiniMapBlipSet();
    if (blips == nullptr || blips == m_blipSetAttached || m_imageWidth <= 0.0f ||
        m_imageHeight <= 0.0f)
    {
        return;
    }
    // The set may be made after the panel (by the match's drawing): it is given the panel's
    // map whenever a new one appears.
    m_blipSetAttached = blips;
    blips->SetReleaseNotification([this](pm::RenderTexture* texture)
                                  { ResetRenderTarget(texture); });
    blips->SetEnabled(true);
    blips->SetWorldSize(m_mapWidth, m_mapHeight);
    // Adding a half and truncating rounds to whole pixels: 178.9 becomes 179. AdjustViewport later
    // replaces this with the size that includes the margin.
    blips->SetPixelSize(std::trunc(m_imageWidth + 0.5f), std::trunc(m_imageHeight + 0.5f));
    // A picture that cannot be read leaves the one before.
    if (std::unique_ptr<pm::Texture> texture = LoadBackgroundTexture(m_backgroundImage))
    {
        blips->SetBackgroundImage(std::move(texture));
    }
    else
    {
        dbTracef("Warning: Background mini map image couldn't be set");
    }
    // Comes last, after the sizes and the picture it depends on have been handed over.
    blips->BuildBackground();
    if (SFMovieManager* movies = SFMovieManager::Instance())
    {
        movies->RequestRelayout();  // the blip scale and the render target's size
    }
}

void MiniMapPanel::OnObjectivesPressed(SFWidget* button, const char* /*args*/)
{
    if (button == nullptr || button != m_objectivesButton || !IsCampaignGame())
    {
        return;
    }
    SFMovieManager* movies = SFMovieManager::Instance();
    SFMovie* objectives =
        movies != nullptr ? movies->FindMovieInLayer(GetPanelMovieID(kObjectivesPanelSlot), kLayer)
                          : nullptr;
    if (objectives == nullptr)
    {
        return;
    }
    // Flipped only once the objectives panel has been found, so a press without one does not put
    // the flag out of step with what is shown.
    m_objectivesShown = !m_objectivesShown;
    objectives->SetVisible(m_objectivesShown);
}

// The camera's direction on the ground in radians, from 0 up to but not including 2 pi. Zero looks
// along +z and the angle grows towards +x: forward (1, 0, 0) gives pi / 2, and (-1, 0, 0) gives
// -pi / 2, which is raised to 3 pi / 2.
float MiniMapPanel::ComputeHeading(const Math::Vector3f& forward, const Math::Vector3f& up)
{
    constexpr float kVertical = 1.0e-6f;
    float x = forward.x;
    float z = forward.z;
    // A camera looking straight down has no ground direction in its forward vector; its up vector
    // then tells which way the top of the view points.
    if (x * x + z * z < kVertical)
    {
        x = up.x;
        z = up.z;
    }
    if (x * x + z * z < kVertical)
    {
        return 0.0f;
    }
    float heading = std::atan2(x, z);
    if (heading < 0.0f)
    {
        heading += kTwoPi;
    }
    // A tiny negative angle plus 2 pi can round to exactly 2 pi in float, which would break the
    // range.
    return heading >= kTwoPi ? 0.0f : heading;
}

void MiniMapPanel::OnUpdate(float dt)
{
    // Stands before the early return, so a new blip set is served even without a camera.
    AttachBlipSet();
    if (m_camera == nullptr || m_mapImage == nullptr)
    {
        return;
    }
    {
        // AddPing reads the clock under the same lock, possibly on another thread.
        std::lock_guard lock(m_mutex);
        m_clock += dt;
    }
    if (const Math::Camera* camera = m_camera->GetCamera())
    {
        const Math::Matrix4f& transform = camera->GetTransform();
        // Must be set before WorldToPanel is called, which turns the marker's place by m_heading.
        m_heading = ComputeHeading(transform.Row3(2), transform.Row3(1));
        const Math::Vector3f marker = WorldToPanel(camera->GetPosition());
        MiniMapBlipSet* blips = GetMiniMapBlipSet();
        const bool mapRotates = m_rotationMode == kMapRotates;
        // Either the map turns against the heading and the marker stays upright, or the map stays
        // and the marker turns. At a heading of pi / 2 the map gets -90 degrees in the first mode,
        // and the marker 90 in the second.
        const float mapDegrees = mapRotates ? -m_heading * kDegreesPerRadian : 0.0f;
        for (SFWidget* rotator : {m_mapRotator, m_pingContainer})
        {
            if (rotator != nullptr)
            {
                SFCallSetMovieClipRotation(rotator->GetClipPath(), rotator, mapDegrees);
            }
        }
        if (blips != nullptr)
        {
            // The blip set takes the heading itself in radians, with the opposite sign to the
            // clip's angle.
            blips->SetMapRotation(mapRotates ? m_heading : 0.0f);
        }
        if (m_cameraMarker != nullptr)
        {
            const std::string& clip = m_cameraMarker->GetClipPath();
            SFCallSetMovieClipPosition(clip, m_cameraMarker, marker.x, marker.y);
            SFCallSetMovieClipRotation(clip, m_cameraMarker,
                                       mapRotates ? 0.0f : m_heading * kDegreesPerRadian);
        }
    }
    SendPingCommands();
}

// World position to movie units. World x and z have their origin at the map's centre, and z points
// up the picture, hence its minus sign. With a map of 512 by 512 and a rect from 0 to 200, world
// (128, 128) gives u = 0.75 and v = 0.25, so the point is (150, 50). Positions off the map are not
// clamped.
Math::Vector3f MiniMapPanel::WorldToPanel(const Math::Vector3f& world) const
{
    const float width = m_mapRect.right - m_mapRect.left;
    const float height = m_mapRect.bottom - m_mapRect.top;
    if (m_mapWidth <= 0.0f || m_mapHeight <= 0.0f)
    {
        return {m_mapRect.left, m_mapRect.top, 0.0f};
    }
    const float u = (world.x + m_mapWidth * 0.5f) / m_mapWidth;
    const float v = (-world.z + m_mapHeight * 0.5f) / m_mapHeight;
    float x = width * u;
    float y = height * v;
    if (m_rotationMode == kMapRotates)
    {
        // Turned about the rect's centre by minus the heading, as the map clip is. In the example
        // above a heading of pi / 2 takes (150, 50) to (50, 50).
        const float dx = x - width * 0.5f;
        const float dy = y - height * 0.5f;
        const float c = std::cos(-m_heading);
        const float s = std::sin(-m_heading);
        x = width * 0.5f + dx * c - dy * s;
        y = height * 0.5f + dy * c + dx * s;
    }
    return {m_mapRect.left + x, m_mapRect.top + y, 0.0f};
}

// Gives the place as fractions of the window, the same form ScreenToWorld takes. A viewport at the
// left edge, panel x 150 and a scale of 1.5 give pixel 225, or about 0.117 of a 1920 pixel window.
// On false the outputs are untouched.
bool MiniMapPanel::WorldToScreen(const Math::Vector3f& world, float& cursorX, float& cursorY) const
{
    GFxPtr<GFxMovieView> view(GetMovieView());
    const int32_t windowWidth = Plat::Window::GetWidth();
    const int32_t windowHeight = Plat::Window::GetHeight();
    if (!view || m_mapWidth <= 0.0f || m_mapHeight <= 0.0f || !(m_mapRect.right > m_mapRect.left) ||
        windowWidth <= 0 || windowHeight <= 0)
    {
        return false;
    }
    GFxViewport viewport;
    view->GetViewport(&viewport);
    const Math::Vector3f panel = WorldToPanel(world);
    cursorX =
        (static_cast<float>(viewport.left) + panel.x * m_scale) / static_cast<float>(windowWidth);
    cursorY =
        (static_cast<float>(viewport.top) + panel.y * m_scale) / static_cast<float>(windowHeight);
    return true;
}

// The inverse of WorldToScreen for points on the map; false means off the map or nothing to
// measure against, and leaves the output as it was.
bool MiniMapPanel::ScreenToWorld(float cursorX, float cursorY, Math::Vector3f& world) const
{
    const float left = m_mapRect.left * m_scale;
    const float right = m_mapRect.right * m_scale;
    const float top = m_mapRect.top * m_scale;
    const float bottom = m_mapRect.bottom * m_scale;
    if (m_mapWidth <= 0.0f || m_mapHeight <= 0.0f || !(right > left) || !(bottom > top))
    {
        return false;
    }
    GFxPtr<GFxMovieView> view(GetMovieView());
    if (!view)
    {
        return false;
    }
    GFxViewport viewport;
    view->GetViewport(&viewport);
    const float px = cursorX * static_cast<float>(Plat::Window::GetWidth());
    const float py = cursorY * static_cast<float>(Plat::Window::GetHeight());
    // Left and top edges belong to the viewport, right and bottom edges do not, so neighbouring
    // pixels are never counted twice.
    if (px < static_cast<float>(viewport.left) ||
        px >= static_cast<float>(viewport.left + viewport.width) ||
        py < static_cast<float>(viewport.top) ||
        py >= static_cast<float>(viewport.top + viewport.height))
    {
        return false;
    }
    float bx = px - static_cast<float>(viewport.left);
    float by = py - static_cast<float>(viewport.top);
    if (m_rotationMode == kMapRotates)
    {
        // The map turns about the rotator's place, the centre of the map picture.
        const float rx = (m_mapRect.left + m_mapRect.right) * 0.5f * m_scale;
        const float ry = (m_mapRect.top + m_mapRect.bottom) * 0.5f * m_scale;
        const float dx = bx - rx;
        const float dy = by - ry;
        // Turns by plus the heading, undoing the turn in WorldToPanel. The bounds test below
        // therefore works on the upright map, and a click in a corner that the turned picture does
        // not cover is refused.
        const float c = std::cos(m_heading);
        const float s = std::sin(m_heading);
        bx = rx + (-s * dy + c * dx);
        by = ry + (c * dy + s * dx);
    }
    if (bx < left || bx > right || by < top || by > bottom)
    {
        return false;
    }
    // For a width of 512 and a scaled rect from 0 to 300, bx = 225 gives 512 * 225 / 300 - 256 =
    // 128. The height follows the same rule with z growing upwards; y is set to 0, as the map
    // knows no height.
    world.x = m_mapWidth * (bx - left) / (right - left) - m_mapWidth * 0.5f;
    world.y = 0.0f;
    world.z = m_mapHeight * 0.5f - m_mapHeight * (by - top) / (bottom - top);
    return true;
}

// Hands out the id at once and leaves the movie call to the next SendPingCommands, so other
// threads can add pings. A kind above the limit returns -1 and uses up no id.
int32_t MiniMapPanel::AddPing(const Math::Vector3f& position, int32_t kind)
{
    if (kind > kMaxPingKind)
    {
        return -1;
    }
    // Held through QueueCommand, which locks the same mutex again: it has to stay one that a
    // thread can lock twice. Holding it keeps ids and queued commands in the same order.
    std::lock_guard lock(m_mutex);
    const int32_t id = m_nextPingId++;
    if (kind == 0)
    {
        // Each new kind-0 ping restarts the wait for all of them; other kinds are not on this list
        // and stay until RemovePing.
        m_lastGeneralPing = m_clock;
        m_generalPings.push_back(id);
    }
    QueueCommand({PingCommand::kCreate, id, kind, position});
    return id;
}

void MiniMapPanel::RemovePing(int32_t pingId)
{
    QueueCommand({PingCommand::kRemove, pingId, 0, {}});
}

void MiniMapPanel::SetPingPosition(int32_t pingId, const Math::Vector3f& position)
{
    // Queued behind the ping's create command, so the movie knows the id before it is asked to
    // move it.
    QueueCommand({PingCommand::kSetPosition, pingId, 0, position});
}

size_t MiniMapPanel::GetQueuedPingCount() const
{
    std::lock_guard lock(m_mutex);
    return m_commands.size();
}

void MiniMapPanel::QueueCommand(const PingCommand& command)
{
    std::lock_guard lock(m_mutex);
    m_commands.push_back(std::make_unique<PingCommand>(command));
}

// Pings are placed from the map's centre, not from the rect's corner as in WorldToPanel, and
// without a turn, since OnUpdate rotates their container. With a 512 map and a rect 200 wide and
// high, world (128, 128) gives x = 50 + 6 = 56 and y = -50 + 2 = -48.
void MiniMapPanel::PingPoint(const Math::Vector3f& world, double& x, double& y) const
{
    const auto width = static_cast<double>(m_mapRect.right - m_mapRect.left);
    const auto height = static_cast<double>(m_mapRect.bottom - m_mapRect.top);
    const double u = m_mapWidth > 0.0f ? static_cast<double>(world.x / m_mapWidth) : 0.0;
    const double v = m_mapHeight > 0.0f ? static_cast<double>(world.z / m_mapHeight) : 0.0;
    x = width * u + kPingOffsetX;
    y = -v * height + kPingOffsetY;
}

void MiniMapPanel::SendPingCommands()
{
    // Without a view the commands stay queued and are sent once there is one.
    if (!HasMovieView())
    {
        return;
    }
    std::vector<std::unique_ptr<PingCommand>> commands;
    {
        std::lock_guard lock(m_mutex);
        // All kind-0 pings go together once the newest is old enough.
        if (!m_generalPings.empty() && m_clock > m_lastGeneralPing + kGeneralPingSeconds)
        {
            for (const int32_t id : m_generalPings)
            {
                // Added behind the waiting commands and taken by the swap below, so these removals
                // go out in this same call, after any create still in the queue.
                QueueCommand({PingCommand::kRemove, id, 0, {}});
            }
            m_generalPings.clear();
        }
        commands.swap(m_commands);
    }
    // The movie is called outside the lock, so that a thread adding a ping never waits for it.
    for (const std::unique_ptr<PingCommand>& command : commands)
    {
        const auto id = static_cast<double>(command->pingId);
        double x = 0.0;
        double y = 0.0;
        switch (command->command)
        {
            case PingCommand::kCreate:
                // The point is worked out now and not when the ping was queued, so it uses the
                // current map rect and the adding thread never reads panel geometry.
                PingPoint(command->position, x, y);
                SFCallInvoke(this, kCreatePing,
                             {GFxValue::MakeNumber(id),
                              GFxValue::MakeNumber(static_cast<double>(command->kind)),
                              GFxValue::MakeNumber(x), GFxValue::MakeNumber(y)});
                break;
            case PingCommand::kRemove:
                SFCallInvoke(this, kRemovePing, {GFxValue::MakeNumber(id)});
                break;
            case PingCommand::kSetPosition:
                PingPoint(command->position, x, y);
                SFCallInvoke(
                    this, kSetPingPosition,
                    {GFxValue::MakeNumber(id), GFxValue::MakeNumber(x), GFxValue::MakeNumber(y)});
                break;
            default:
                break;
        }
    }
}

void MiniMapPanel::AdjustViewport(int32_t /*width*/, int32_t height, float scale, int32_t& left,
                                  int32_t& top, int32_t& movieWidth, int32_t& movieHeight)
{
    // Kept for WorldToScreen and ScreenToWorld, which have to use the scale the movie is really
    // drawn at.
    m_scale = GetHUDScale(height, scale);
    movieWidth = static_cast<int32_t>(static_cast<float>(movieWidth) * m_scale);
    movieHeight = static_cast<int32_t>(static_cast<float>(movieHeight) * m_scale);
    left = 0;
    // Bottom left corner: a movie 300 high at a scale of 0.5 becomes 150, and in a window 1080
    // high its top is 930.
    top = height - movieHeight;

    MiniMapBlipSet* blips = GetMiniMapBlipSet();
    if (blips == nullptr || m_mapWidth <= 0.0f || m_mapHeight <= 0.0f)
    {
        return;
    }
    blips->SetBlipScale(std::max(m_mapWidth, m_mapHeight) / kBlipScaleSide);
    if (m_imageWidth <= 0.0f || m_imageHeight <= 0.0f)
    {
        return;  // the picture has not loaded: its size is not known yet
    }
    // The scene draws the blips' whole extent, a margin wider than the map.
    const float renderWidth = m_imageWidth * blips->GetExtentX() / m_mapWidth;
    const float renderHeight = m_imageHeight * blips->GetExtentZ() / m_mapHeight;
    if (m_renderTarget != nullptr)
    {
        const std::string& clip = m_renderTarget->GetClipPath();
        SFCallSetMovieClipSize(clip, m_renderTarget, renderWidth, renderHeight);
        SFCallSetMovieClipPosition(clip, m_renderTarget, -renderWidth * 0.5f, -renderHeight * 0.5f);
    }
    blips->SetPixelSize(renderWidth, renderHeight);
}

bool MiniMapPanel::IsTargeting() const
{
    return m_bindingHost != nullptr && m_bindingHost->GetTargetingBinding() != nullptr;
}

// Lets the left mouse button drag the gameplay camera over the map. A press on the map starts the
// drag and moves the camera there; later moves follow the cursor. It returns true only for an
// event that falls on the map during a drag.
bool MiniMapPanel::OnInputEvent(const Plat::InputEvent& event, bool /*hitThisMovie*/, bool /*flag*/)
{
    if (IsTargeting() || event.device != Plat::InputDevice_Mouse)
    {
        return false;
    }
    // The platform's cursor moves carry no key: while a drag runs they move the camera too.
    const bool dragMove = event.type == Plat::InputEvent_MouseMove && m_dragging;
    if (!dragMove && event.key != Plat::Key_MouseLeft)
    {
        return false;
    }
    // Handled before the position test, so letting go outside the map ends the drag too.
    if (event.type == Plat::InputEvent_KeyRelease)
    {
        m_dragging = false;
        return false;
    }
    Math::Vector3f point;
    // A drag that leaves the map is not ended here: the camera stops following and goes on when
    // the cursor returns with the button still down.
    if (!ScreenToWorld(event.x, event.y, point))
    {
        return false;
    }
    if (event.type == Plat::InputEvent_KeyPress)
    {
        m_dragging = true;
    }
    // Only a press on the map sets the flag, so other left-button events pass through until then.
    if (!m_dragging)
    {
        return false;
    }
    if (m_camera != nullptr)
    {
        m_camera->MoveGameplayCamera(point.x, point.z);
    }
    return true;
}

// The blip set's release notification. A texture is registered under a fixed name and the clip
// then loads that name; null takes both away, so the movie stops drawing a texture that is going.
void MiniMapPanel::ResetRenderTarget(pm::RenderTexture* texture)
{
    if (m_renderTarget == nullptr)
    {
        return;
    }
    const std::string& clip = m_renderTarget->GetClipPath();
    if (texture == nullptr)
    {
        m_renderTarget->SetRenderTexture(kRenderTextureName, nullptr);
        SFCallLoadMovie(nullptr, clip, m_renderTarget);
        return;
    }
    // The registry only keeps the texture to draw it; it never changes it.
    auto* shown = const_cast<pm::Texture*>(texture->GetTexture());
    // If the registration fails, the clip is not told to load a name that has no texture behind
    // it.
    if (shown == nullptr || !m_renderTarget->SetRenderTexture(kRenderTextureName, shown))
    {
        return;
    }
    // The scene hands the texture over while it draws the frame's minimap into it, before the
    // interface is drawn: it is filled from this frame on.
    SFRenderTextureRegistry::Instance().MarkFilled(shown);
    SFCallLoadMovie(kRenderTextureName, clip, m_renderTarget);
}
