#pragma once

// The HUD's minimap: the movie "ui\movies\hud\minimap_panel" with the map picture of the
// scenario, the minimap scene's blips drawn through a render target, the camera marker and the
// pings, and the ping, defend, rally-point, chat and objectives buttons.
//
// The panel converts between world positions and points of the map, either turning the map
// against the camera's heading (mode 0, the default) or keeping the map fixed and turning the
// camera marker (mode 1). It keeps a queue of ping commands, filled from any thread (the
// simulation's ping command as well as the UI) and sent to the movie on the main thread at
// each update. While the left button, pressed on the map, is held the gameplay camera follows
// the cursor over the map, unless a binding is targeting (the minimap binding then takes the
// click as its pick).
//
// The panel feeds the global minimap blip set: the map size, the size of the picture the
// scene renders, the background image, the rotation and the blip scale, and it attaches the
// scene's render texture to its render target through the set's release notification.
//
// While it lives the panel holds its movie id in panel slot 5. The in-game UI adds it to HUD
// layer 1. Main thread, except AddPing, RemovePing and SetPingPosition.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/vector.h"
#include "engine/platform/recursivemutex.h"
#include "game/scaleform/sfmovie.h"

class BindingHost;
class MiniMapBlipSet;
class CameraInterface;
class GFxMovieView;
class SFButton;
class SFImage;
class SFRenderTarget;
class SFWidget;

namespace pm
{
class RenderTexture;
class Texture;
}  // namespace pm

class MiniMapPanel : public SFMovie
{
public:
    static constexpr const char* kMoviePath = "ui\\movies\\hud\\minimap_panel";
    static constexpr int32_t kPanelSlot = 5;
    static constexpr int32_t kLayer = 1;
    static constexpr int32_t kObjectivesPanelSlot = 21;
    static constexpr int32_t kMaxPingKind = 6;
    // Kind-0 pings all disappear this long after the newest one.
    static constexpr float kGeneralPingSeconds = 7.0f;
    // The name the render target shows the minimap scene's texture under.
    static constexpr const char* kRenderTextureName = "data:ui\\textures\\generic\\placeholder";
    static constexpr size_t kMaxBackgroundImageName = 255;
    // The map's blip scale is its larger side over this.
    static constexpr float kBlipScaleSide = 512.0f;

    // The movie's ping functions: "CreatePing"(id, kind, x, y), "SetPingPosition"(id, x, y),
    // "RemovePing"(id); all arguments numbers.
    static constexpr const char* kCreatePing = "CreatePing";
    static constexpr const char* kSetPingPosition = "SetPingPosition";
    static constexpr const char* kRemovePing = "RemovePing";

    enum RotationMode : int32_t
    {
        kMapRotates = 0,     // the map turns against the camera, the marker stays upright
        kMarkerRotates = 1,  // the map is fixed, the marker turns with the camera
    };

    struct PingCommand
    {
        enum Command : int32_t
        {
            kCreate = 0,
            kRemove = 1,
            kSetPosition = 2,
        };
        int32_t command = kCreate;
        int32_t pingId = 0;
        int32_t kind = 0;  // create only
        Math::Vector3f position;
    };

    // The map picture's rectangle in the panel's coordinates.
    struct MapRect
    {
        float left = 0.0f;
        float right = 0.0f;
        float top = 0.0f;
        float bottom = 0.0f;
    };

    // The match's map as the panel needs it: the scenario's file name (an aliased path, with
    // or without its extension) and the map's size in world units (the scenario's map width
    // and height).
    struct MapInfo
    {
        std::string scenarioFileName;
        uint32_t width = 0;
        uint32_t height = 0;
    };

    // Life: loads kMoviePath (or wraps a view made elsewhere, a test's recording view; null is
    // no view), makes the widgets, takes panel slot 5, asks for the map picture and hooks the
    // blip set. `camera` (not owned) may be null: the panel then shows no marker and moves no
    // camera.
    MiniMapPanel(CameraInterface* camera, const MapInfo& map);
    MiniMapPanel(GFxMovieView* view, CameraInterface* camera, const MapInfo& map);
    ~MiniMapPanel() override;

    // The clip paths of the widgets the panel makes, in the order it makes them.
    static const std::vector<const char*>& GetWidgetPaths();

    // The map picture's name for a scenario file: the scenario's name without its extension
    // followed by "_map.dds" when `fileExists` says that file exists, else followed by "_mm"
    // (the picture loader then tries ".dds" and ".png"). Only the last part of the name loses
    // its extension; the folder stays. Empty for an empty scenario name.
    static std::string MakeBackgroundImageName(const std::string& scenarioFileName,
                                               bool (*fileExists)(const std::string& path));

    // Pings (any thread). AddPing answers the new ping's id, -1 for a kind above 6; negative
    // kinds are the callers' to refuse.
    int32_t AddPing(const Math::Vector3f& position, int32_t kind);
    void RemovePing(int32_t pingId);
    void SetPingPosition(int32_t pingId, const Math::Vector3f& position);
    // Commands waiting for the next update with a view.
    size_t GetQueuedPingCount() const;

    // Conversions. ScreenToWorld: the cursor as fractions of the window; false off the map
    // (outside the movie's viewport, outside the map picture, or before the map is known);
    // the point has y 0. WorldToPanel: the point of the map picture in panel coordinates.
    bool ScreenToWorld(float cursorX, float cursorY, Math::Vector3f& world) const;
    Math::Vector3f WorldToPanel(const Math::Vector3f& world) const;
    // The window fractions at which the map shows a world point: WorldToPanel through the
    // movie's viewport and scale, the inverse of ScreenToWorld; false before the map is known
    // or without a view.
    bool WorldToScreen(const Math::Vector3f& world, float& cursorX, float& cursorY) const;

    // The heading of a camera: the angle of the horizontal part of its forward axis from +z
    // towards +x, in [0, 2 pi); the up axis stands in when the forward axis is vertical.
    static float ComputeHeading(const Math::Vector3f& forward, const Math::Vector3f& up);

    // What the Lua functions and the minimap binding use.
    RotationMode GetRotationMode() const { return m_rotationMode; }
    void SetRotationMode(RotationMode mode) { m_rotationMode = mode; }
    float GetHeading() const { return m_heading; }
    const MapRect& GetMapRect() const { return m_mapRect; }
    float GetMapWidth() const { return m_mapWidth; }
    float GetMapHeight() const { return m_mapHeight; }
    float GetScale() const { return m_scale; }
    const std::string& GetBackgroundImageName() const { return m_backgroundImage; }
    bool IsDragging() const { return m_dragging; }
    // The host whose targeting binding keeps clicks on the map from moving the camera; null
    // (the state until the in-game UI sets it) means nothing targets.
    void SetBindingHost(const BindingHost* host) { m_bindingHost = host; }

    // The blip set's release notification: the scene's new texture, or null on release.
    void ResetRenderTarget(pm::RenderTexture* texture);

    // SFMovie
    void OnUpdate(float dt) override;
    // Scaled by GetHUDScale at the bottom-left corner.
    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;
    bool OnInputEvent(const Plat::InputEvent& event, bool hitThisMovie, bool flag) override;

private:
    void CreateWidgets(const MapInfo& map);
    void SetBackgroundImage(const MapInfo& map);
    void OnBackgroundLoaded(SFWidget* widget);
    // Hands the map to the global blip set once the picture's size is known, again for each
    // new set (nothing while the set is the one already given it).
    void AttachBlipSet();
    void OnObjectivesPressed(SFWidget* button, const char* args);
    void SendPingCommands();
    void QueueCommand(const PingCommand& command);
    bool IsTargeting() const;
    // The ping's point relative to the ping container (the map's centre).
    void PingPoint(const Math::Vector3f& world, double& x, double& y) const;

    CameraInterface* m_camera;
    const BindingHost* m_bindingHost = nullptr;

    // Widgets (owned by the movie)
    SFWidget* m_mapRotator = nullptr;
    SFWidget* m_pingContainer = nullptr;
    SFImage* m_mapImage = nullptr;
    SFWidget* m_mapImageClip = nullptr;
    SFRenderTarget* m_renderTarget = nullptr;
    SFWidget* m_inscribingCircle = nullptr;
    SFWidget* m_cameraMarker = nullptr;
    SFButton* m_objectivesButton = nullptr;

    bool m_objectivesShown = true;
    MapRect m_mapRect;
    float m_imageWidth = 0.0f;  // the map picture's size, set when it has loaded
    float m_imageHeight = 0.0f;
    std::string m_backgroundImage;
    float m_heading = 0.0f;
    float m_mapWidth = 0.0f;
    float m_mapHeight = 0.0f;
    RotationMode m_rotationMode = kMapRotates;
    float m_scale = 1.0f;
    float m_clock = 0.0f;
    float m_lastGeneralPing = 0.0f;
    std::vector<int32_t> m_generalPings;  // live pings of kind 0

    mutable Plat::RecursiveMutex m_mutex;  // guards the queue and the next id
    std::vector<std::unique_ptr<PingCommand>> m_commands;
    int32_t m_nextPingId = 1;

    bool m_dragging = false;
    const MiniMapBlipSet* m_blipSetAttached = nullptr;
};
