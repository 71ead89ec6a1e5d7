#pragma once

// The front end's 3D backdrop: the scenes drawn behind the menus (the background world scene,
// only with the command-line switch "3d_planet_test") and inside them (the picture-in-picture
// scene: a hero on a pedestal, a planet), rendered into a texture that a Flash render-target
// widget shows. The Flash front end owns one FrontEndVis while it is loaded (created in its
// start, destroyed in its unload); the screens that show a scene take turns owning it through
// the front end's active-owner token (ScaleformFrontEnd::SetActiveOwner / ClearActiveOwner):
// when shown they acquire the token with their id, call Setup with their viewport and point
// their render-target widget at GetRenderTexture(); when hidden they release the token.
//
// Setup builds the scene slots and the scene pair: shadow, world and post-process views over
// the scene views of the viz layer, registered with the visualisation manager, each with the
// scene that draws it. Until a screen calls Setup there are no render views and Update3D and
// Render3D do nothing; a render target that nothing has drawn into shows the render-texture
// registry's checker. A view or target the device cannot make is traced and the screen falls
// back to the "out of video memory" picture; the menus keep working without the scene.
//
// Screens that show models read a scene description file (LoadScreenScene; docs/formats/
// frontendscene.md) and the UI-model table that names each screen's model and atmosphere.
// Main thread.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/camera.h"
#include "engine/math/vector.h"
#include "engine/util/dictionary.h"
#include "game/viz/shadowview.h"
#include "shared/renderanim/cameramanager.h"

namespace pm
{
class RenderTexture;
class Texture;
}  // namespace pm
namespace ra
{
class Atmosphere;
}
namespace Viz
{
class Object;
}
class WorldVisContext;
class WorldView;

// The fixed camera of the front-end scene, registered with the camera manager (priority 101)
// under the name "FrontEndCameraController": eye (1, 1, 3), looking at (0, 1.7, 0) with up
// (0, 1, 0), field of view 0.75 radians, aspect base 1. Every update places its camera so;
// the other controller operations keep the base behaviour.
class FrontEndCameraController final : public ra::CameraManager::CameraController
{
public:
    static constexpr const char* kName = "FrontEndCameraController";
    static constexpr uint32_t kPriority = 101;
    static constexpr float kFOV = 0.75f;
    static constexpr float kAspectBase = 1.0f;
    static Math::Vector3f Eye() { return {1.0f, 1.0f, 3.0f}; }
    static Math::Vector3f Target() { return {0.0f, 1.7f, 0.0f}; }

    // Places the camera once.
    FrontEndCameraController();
    bool Update(float seconds, int32_t flag) override;
};

// The ground the front-end scenes' shadows fall on: the plane y = -10 whatever is asked.
class FrontEndVisPlaneInterface final : public ShadowView::PlaneInterface
{
public:
    static constexpr float kGroundHeight = -10.0f;
    float GetPlaneHeight(const Math::Frustum& volume,
                         const ra::Atmosphere* atmosphere) const override;
};

// One scene slot: whether it draws, its camera (placed by eye, target and field of view like
// the front-end camera), the last value a screen drove its camera with, and its own copy of
// the atmosphere applied to it.
struct FrontEndScene
{
    FrontEndScene();
    ~FrontEndScene();
    FrontEndScene(const FrontEndScene&) = delete;
    FrontEndScene& operator=(const FrontEndScene&) = delete;

    // Looks from eye at target (up (0, 1, 0)) with the field of view and the aspect base.
    void UpdateCamera();

    bool active = true;
    Math::Camera camera;
    Math::Vector3f eye = FrontEndCameraController::Eye();
    Math::Vector3f target = FrontEndCameraController::Target();
    float fov = FrontEndCameraController::kFOV;
    float aspect = FrontEndCameraController::kAspectBase;
    int32_t driveValue = 0;
    std::unique_ptr<ra::Atmosphere> atmosphere;  // null until ApplyAtmosphere
    bool atmosphereValid = false;
};

// The render record of a model screen: its own camera, near and far shadow views (maps 0
// and 1, ranges 10 and 20) following that camera onto the ground plane, and a world view over
// the scene following it too, after which the record's texture, when set, is drawn over the
// whole view (FullScreenQuad). The views are registered with the visualisation manager while
// the record lives.
class FrontEndRenderView
{
public:
    static constexpr int32_t kSceneMode = 9;
    static constexpr float kQuadDepth = 0.01f;

    explicit FrontEndRenderView(WorldVisContext* scene);
    // The views leave the visualisation manager, in reverse order of their making.
    ~FrontEndRenderView();
    FrontEndRenderView(const FrontEndRenderView&) = delete;
    FrontEndRenderView& operator=(const FrontEndRenderView&) = delete;

    // degrees x 0.017453292 radians, and the camera updated.
    void SetFOV(float degrees);
    Math::Camera& GetCamera() { return m_camera; }
    ShadowView& GetNearShadow() { return *m_nearShadow; }
    ShadowView& GetFarShadow() { return *m_farShadow; }
    WorldView& GetWorldView() { return *m_worldView; }
    int32_t GetSceneMode() const { return m_sceneMode; }

    // The texture the post-render step draws (not owned; null draws nothing).
    void SetTexture(const pm::Texture* texture) { m_texture = texture; }
    const pm::Texture* GetTexture() const { return m_texture; }
    // The shadow views, the world view, then the quad; false when the visualisation manager
    // is missing.
    bool Render();
    // One white quad over clip space (-1, -1) to (1, 1) at depth 0.01 with texture
    // coordinates 0 to 1 and the render state "nodepth", the device's view set to clip space
    // for the draw and restored after it. False without a texture, a device or a scene of it.
    static bool FullScreenQuad(const pm::Texture* texture);

private:
    Math::Camera m_camera;
    int32_t m_sceneMode = kSceneMode;
    std::unique_ptr<FrontEndVisPlaneInterface> m_planes;
    std::unique_ptr<ShadowView> m_nearShadow;
    std::unique_ptr<ShadowView> m_farShadow;
    std::unique_ptr<WorldView> m_worldView;
    const pm::Texture* m_texture = nullptr;
};

// A random animation state of a model on show (the entries "1" to "5" of a unit's
// "randomStates" in a scene description file).
struct FrontEndRandomState
{
    Dictionary::Key animation;  // "1"
    Dictionary::Key value;      // "2"
    float minimum = 0.0f;       // "3"
    float maximum = 0.0f;       // "4"
    uint32_t weight = 0;        // "5"
};

// What a model screen shows: its screen key, the animation states and timings its scene file
// gives, the UI model and atmosphere preset loaded for it, and its camera placement.
struct FrontEndModelViewer
{
    Dictionary::Key screenKey;
    Dictionary::Key blueprintKey;
    std::vector<FrontEndRandomState> randomStates;
    float weaponReadyTime = 0.0f;
    float weaponFireTime = 0.0f;           // read; nothing uses it
    std::string atmospherePath;            // the preset loaded, "" when none
    std::string modelPath;                 // the model loaded, "" when none
    Viz::Object* model = nullptr;          // made by the visualisation manager; null without one
    Math::Camera camera;                   // where the screen places the camera on its model
    ra::Atmosphere* atmosphere = nullptr;  // the scene's, which the preset is loaded into
};

// One entry of the UI-model table.
struct FrontEndUIModel
{
    std::string model;       // under "data:art/ui/models/"
    std::string atmosphere;  // preset under "data:maps/atmospheres/", "" for none
    float exposureLow = 0.0f;
    float exposureHigh = 1.0f;
    float fov = 43.0f;  // degrees
};

// The UI-model table: one row per front-end screen (ScreenIndex 0 to 4), each with a default
// entry and entries by blueprint key. Read from our file "data:config/ui_models.lua".
class FrontEndUIModelTable
{
public:
    static constexpr const char* kDefaultFile = "data:config/ui_models.lua";
    static constexpr int32_t kRows = 5;
    static constexpr size_t kMaxEntriesPerRow = 256;
    static constexpr size_t kMaxNameBytes = 255;

    // Replaces the table with the file's; false (the table emptied) when it cannot be read.
    bool Load(const char* path);
    bool LoadText(std::string_view text, const char* chunkName);
    void Clear();
    // The entry of the blueprint in the row, else the row's default; null for a row outside
    // 0 to 4 or a row without either.
    const FrontEndUIModel* Find(int32_t row, Dictionary::Key blueprint) const;
    const FrontEndUIModel* FindDefault(int32_t row) const;

private:
    struct Entry
    {
        Dictionary::Key blueprint;  // invalid for the row's default
        FrontEndUIModel model;
    };
    std::vector<Entry> m_rows[kRows];
};

// Loads a model's resources into the warehouse ahead of its screen: its animator blueprint
// and, when the model has one, its physics blueprint, each held only for the request.
// Nothing for an empty path; false when the blueprint gives nothing.
bool PrecacheModel(const std::string& path);

// A name a data file gives for a file below the data folder: not empty, at most 255 bytes, no
// alias, no parent steps, no absolute path.
bool IsDataRelativeName(std::string_view name);

// The front-end screen keys "main_menu", "army_painter", "hero_selection", "paperdoll",
// "race_selection": 0 to 4; 5 for any other key (which no table row has).
int32_t ScreenIndex(Dictionary::Key screen);
constexpr int32_t kUnknownScreenIndex = 5;

// The views, shadow views, post-processing and render target of one Setup, owned and
// replaced as a whole (frontendvis.cpp).
struct FrontEndScenePair;

class FrontEndVis
{
public:
    static constexpr int32_t kBackgroundSlot = 0;
    static constexpr int32_t kPIPSlot = 1;
    static constexpr int32_t kSlotCount = 2;
    static constexpr const char* kPlanetTestSwitch = "3d_planet_test";
    static constexpr const char* kRenderTextureName = "FronEndVis render target";
    static constexpr const char* kFallbackTexture = "data:art/system/outofvidmem";
    static constexpr float kNearShadowRange = 10.0f;
    static constexpr float kFarShadowRange = 20.0f;
    // What the picture-in-picture scene clears to behind its models: the front-end screens'
    // own backdrop colour.
    static constexpr uint32_t kBackdropColour = 0xFF1C2430u;

    // The front end's scene environment: a world context with the default atmosphere (one
    // built from no preset), which becomes the current atmosphere.
    static std::unique_ptr<WorldVisContext> CreateEnvironment();

    // The scene environment (atmosphere and world context) is the front end's, not owned; it
    // may be null (then the views have no world to draw and only the cameras run). Registers
    // the front-end camera controller when a camera manager runs.
    explicit FrontEndVis(WorldVisContext* environment);
    // Deletes the scene pair (its views leave the visualisation manager), removes the camera
    // controller from the camera manager and frees the slots.
    ~FrontEndVis();
    // The front end's scene: the FrontEndVis made last, while it lives; null otherwise.
    static FrontEndVis* Current();
    FrontEndVis(const FrontEndVis&) = delete;
    FrontEndVis& operator=(const FrontEndVis&) = delete;

    // Builds the scenes for a viewport of width x height pixels: two slots (the background
    // only with "3d_planet_test"), a new scene pair at that size replacing the old one, and the
    // picture-in-picture camera's aspect height / width. Sizes below 1 x 1 are taken as 1.
    void Setup(int32_t width, int32_t height);
    // Whether a screen has built the render views.
    bool HasRenderViews() const;

    // The scene of the slot, or null when the slot is empty or out of range.
    FrontEndScene* GetScene(int32_t index) const;
    // Points the slot's camera at the position; nothing for an empty slot.
    void SetCameraTarget(int32_t index, const Math::Vector3f& position);
    // Hands the value to the slot's camera; nothing for an empty slot.
    void DriveCamera(int32_t index, int32_t value);
    // Loads the named atmosphere into the scene environment and copies it into the slot's
    // scene; nothing for an empty slot. False when nothing was applied.
    bool ApplyAtmosphere(int32_t index, const char* atmosphereName);
    // The slot camera's field of view in degrees (x 0.017453292 radians); nothing for an
    // empty slot.
    void SetFOV(int32_t index, float degrees);
    // Lights the scene environment for the model screen: the atmosphere preset of the
    // screen's UI-model entry, applied (its sun becomes the light the views and their shadows
    // use, its ambient light fills the faces turned away); without such a preset, or when it
    // cannot be read (traced), the stage light below. Copied into the picture-in-picture
    // slot when there is one. False without a scene environment.
    bool LightScreen(Dictionary::Key screen);
    // The stage light: a white sun from heading 30 and pitch 50 degrees over a grey ambient
    // light.
    static constexpr float kStageSunHeading = 30.0f;
    static constexpr float kStageSunPitch = 50.0f;
    static constexpr float kStageAmbient = 0.45f;

    // Per front-end frame, both nothing without render views. Update3D: the camera manager,
    // the visualisation manager, and the sound listener at the camera of the active scene
    // (the picture-in-picture scene's over the background's). Render3D: the
    // picture-in-picture scene's views, then the background's.
    void Update3D(float dt);
    void Render3D();

    // The texture the picture-in-picture scene is drawn into (the screens' render-target
    // widget shows it), else the "out of video memory" picture; null when neither exists.
    pm::Texture* GetRenderTexture() const;
    // Reads the picture-in-picture scene's render texture back (0xAARRGGBB, rows top down,
    // as it shows); false without one or a device that can read it.
    bool ReadRenderTexture(std::vector<uint32_t>& pixels, int32_t& width, int32_t& height) const;
    // The size of the current scene pair's views; 0 x 0 without render views.
    int32_t GetViewWidth() const { return m_pair != nullptr ? m_viewWidth : 0; }
    int32_t GetViewHeight() const { return m_pair != nullptr ? m_viewHeight : 0; }
    bool IsFallbackShown() const;
    float GetPIPAspect() const { return m_pipAspect; }
    // Views of the current scene pair registered with the visualisation manager, and the
    // names of its scenes in drawing order (tests, the run summary).
    size_t GetViewCount() const;
    std::vector<std::string> GetSceneNames() const;
    FrontEndCameraController* GetCameraController() const { return m_camera; }
    int32_t GetRenderCount() const { return m_renders; }

    // Model screens. Reads the scene description file (alias "data", extension "lua") into
    // the viewer, then loads the UI model and atmosphere of the screen's table entry (the
    // table is empty until GetUIModels().Load reads it). True unless the file cannot be read
    // or its name leaves the data folder; a screen or blueprint without entry loads nothing.
    bool LoadScreenScene(FrontEndModelViewer& viewer, const char* sceneFile, Dictionary::Key screen,
                         Dictionary::Key blueprint);
    // Gives the viewer's camera placement and its entry's field of view to the
    // picture-in-picture scene; nothing without an entry or a picture-in-picture scene.
    void ApplyUIModelCamera(const FrontEndModelViewer& viewer);
    FrontEndUIModelTable& GetUIModels() { return m_uiModels; }

    // The default entries' models of the table rows, for the front end's precache.
    std::vector<std::string> GetPrecacheModels() const;
    // Requests each of them (PrecacheModel); the number requested. Also on the loader thread
    // (the warehouse locks itself), while no screen changes the table.
    int32_t PrecacheUIModels() const;

private:
    // The pair for the slots at that size; traces what the device could not make.
    std::unique_ptr<FrontEndScenePair> CreateScenePair(int32_t width, int32_t height);
    void DestroyScenePair();

    WorldVisContext* m_environment;
    FrontEndCameraController* m_camera = nullptr;  // owned by the camera manager
    std::unique_ptr<FrontEndVisPlaneInterface> m_planes;
    std::unique_ptr<FrontEndScenePair> m_pair;
    std::vector<std::unique_ptr<FrontEndScene>> m_slots;
    float m_pipAspect = 1.0f;
    int32_t m_viewWidth = 0;
    int32_t m_viewHeight = 0;
    int32_t m_renders = 0;
    FrontEndUIModelTable m_uiModels;
};
