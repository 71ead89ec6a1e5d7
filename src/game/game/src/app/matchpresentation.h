#pragma once

// The presentation of a match on the headless devices, switched on by "presentation" (its
// value names a Lua file run in the global Lua state at mission start, with the sound and
// camera libraries installed there). It runs the gameplay camera over the world's camera
// height mesh, following the first squad; camera key events offered through the input-handler
// stack; shakes through the "camshake" command function at the followed squad; the team
// colours on every actor; and a screenshot every kScreenshotFrames simulated frames, read back
// through the render device's hook, which draws the frame in the followed player's colour.
// The entities' visuals are the session's: its visual executor makes them from the animator
// records; the session's camera hit testing, made with the camera, answers the entity of a
// visual by its handle id and picks the entity and the terrain under the screen centre every
// kPickFrames simulated frames. The camera and the picks ask the ground of a height
// mirror made from the world's terrain at the start, which the deformations' visual records
// (task channel 0) keep up to date.
//
// On a GL device (the run's "-render gl" when the GL adapter is listed) the match is also drawn
// at 1280 x 720 through the game view (minimap, far and near shadow maps, world): the ground,
// the units in team colours and their sun shadows, with one minimap blip per entity (kind 3
// units, kind 5 buildings) in its owner's first paint. Frame kDrawnShotFrame is written as
// SCREEN:ash_fields_match.png and the minimap as SCREEN:ash_fields_minimap.png; the weather is
// pictured from cameras of its own: the sky, the pond and the rain (kSkyShotPath and after).
// The first cinematic that plays while the match is drawn is pictured from its camera, with
// its fades and cards, at three moments as SCREEN:<cinematic>_1.png to _3.png (the intro's
// black first frame, its title card, the cut to its second camera; GameNISPictures).
//
// Main thread. It reads the world only between simulation steps (never while a step job runs)
// and changes nothing the simulation reads: a match run with it gives the checksum stream of
// the match without it.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/math/vector.h"
#include "game/game/src/app/gamevisframe.h"
#include "game/gameengine/ui/inputhandlerstack.h"
#include "game/gamemod/mod/teamcolourchapter.h"

namespace Dirt
{
class HeightMirror;
class HeightMirrorPhysicsTerrain;
class Terrain;
class TerrainRenderState;
}  // namespace Dirt
namespace SimVis
{
struct PhysicsCounts;
}
class CameraGameplay;
class FXTerrainSurface;
class TerrainSplatLayer;
class GameObj;
class World;

class MatchPresentation : public GameVisFrame::Services
{
public:
    static constexpr const char* kSwitch = "presentation";
    // Simulated frames between two screenshots, two key events and two shakes.
    static constexpr uint32_t kScreenshotFrames = 10;
    static constexpr uint32_t kKeyFrames = 4;
    static constexpr uint32_t kShakeFrames = 40;
    static constexpr uint32_t kPickFrames = 10;
    // The read-back frame's size.
    static constexpr int32_t kShotWidth = 160;
    static constexpr int32_t kShotHeight = 120;
    // The drawn match: its mode, the frame written and the minimap's size.
    static constexpr int32_t kDrawnWidth = 1280;
    static constexpr int32_t kDrawnHeight = 720;
    static constexpr uint32_t kDrawnShotFrame = 120;
    static constexpr int32_t kMiniMapSide = 256;
    static constexpr const char* kDrawnShotPath = "SCREEN:ash_fields_match.png";
    static constexpr const char* kMiniMapShotPath = "SCREEN:ash_fields_minimap.png";
    // The weather's pictures, each drawn from a camera of its own held over a few simulated
    // frames before it is written: the sky dome over the fogged far ground (before the blend to
    // rain), the pond mirroring its banks and the sky, and the rain once the blend has ended.
    static constexpr const char* kSkyShotPath = "SCREEN:ash_fields_sky.png";
    static constexpr const char* kWaterShotPath = "SCREEN:ash_fields_water.png";
    static constexpr const char* kRainShotPath = "SCREEN:ash_fields_rain.png";

    struct Counts
    {
        uint32_t cameraUpdates = 0;
        uint32_t followedSquad = 0;   // 0: none
        bool following = false;       // at the end
        uint32_t keyEvents = 0;       // offered through the stack
        uint32_t keyEventsTaken = 0;  // consumed by a handler
        uint32_t shakes = 0;          // started by "camshake"
        uint32_t colouredActors = 0;  // actors given their player's colours
        uint32_t ownSchemes = 0;      // schemes a script gave an entity, shown on its actor
        uint32_t chapters = 0;        // players with a colour scheme
        uint32_t screenshots = 0;     // written
        uint32_t screenshotsFailed = 0;
        uint32_t sounds = 0;          // play calls of the sound library during the match
        uint32_t picks = 0;           // under the screen centre
        uint32_t entityPicks = 0;     // of them, with an entity there
        uint32_t terrainPicks = 0;    // of them, with the terrain there
        uint32_t entitiesInView = 0;  // in the whole viewport at the last pick
        // The ground's drawing on the null device: its chunks, and of the world view's set for
        // the gameplay camera at the last frame those visible and those the occlusion culled.
        uint32_t terrainChunks = 0;
        int32_t chunksVisible = 0;
        int32_t chunksCulled = 0;
        // The marks on the drawn ground at the last frame: splats (of them persistent), strips
        // and grass cells that grow grass.
        uint32_t splats = 0;
        uint32_t persistentSplats = 0;
        uint32_t strips = 0;
        uint32_t grassCells = 0;
        // The visual side as the last frame left it.
        uint64_t vizObjects = 0;  // objects of the visual manager
        uint64_t spawnedEntities = 0;
        uint64_t visualsCreated = 0;  // the executor's counts
        uint64_t visualsMoved = 0;
        uint64_t visualsDestroyed = 0;
        uint64_t visualsOrphaned = 0;
        uint64_t dispatchRecords = 0;  // executed by the dispatch queue
        uint64_t dispatchQueues = 0;
        // The animator visuals and their data-condition-action work (process-wide counts).
        uint64_t animatorVisuals = 0;    // alive at the end
        uint64_t blueprintsLoaded = 0;   // animator blueprints loaded
        uint64_t blueprintDefaults = 0;  // default blueprints handed out for missing ones
        uint64_t attachments = 0;        // attachments of the live visuals
        uint64_t behavioursStarted = 0;
        uint64_t actionsRun = 0;
        uint64_t commandsRun = 0;
        uint64_t commandsWithoutFunction = 0;
        uint64_t commandBlueprints = 0;  // of the command blueprint database
        uint64_t globalActions = 0;      // of the action database
        uint64_t actionFiles = 0;
        uint64_t effectObjects = 0;  // the most effect objects alive at once
        bool scriptRan = false;
        Math::Vector3f eye;  // the camera's last eye
        // The drawn match (GL only): frames drawn, the last frame's draw calls (all its scenes)
        // and the visuals of its world view, the shadow level and map side, the pictures
        // written; `drawnSkipped` says why not.
        std::string renderer;
        std::string drawnSkipped;
        uint32_t drawnFrames = 0;
        int32_t drawCalls = 0;
        int32_t visualsDrawn = 0;
        int32_t shadowLevel = 0;
        int32_t shadowMapSide = 0;
        int32_t scenes = 0;
        std::string sceneNames;
        bool matchShot = false;
        bool miniMapShot = false;
        bool skyShot = false;
        bool waterShot = false;
        bool rainShot = false;
        // The cinematic's pictures written (SCREEN:<cinematic>_<n>.png), in order.
        std::vector<std::string> cinematicPictures;
        // The weather of the drawn match: the world atmosphere's sun, fog and light grid as it
        // started, the last blend begun (its file's name and length), and the most rain drops
        // falling and splashes placed in one frame.
        bool worldAtmosphere = false;
        float sunHeading = 0.0f;
        float sunPitch = 0.0f;
        float fogStart = 0.0f;
        float fogEnd = 0.0f;
        int32_t gridColumns = 0;
        int32_t gridRows = 0;
        std::string blendTarget;
        float blendSeconds = 0.0f;
        size_t rainDrops = 0;
        size_t splashes = 0;
    };

    explicit MatchPresentation(GameObj& session);
    ~MatchPresentation() override;
    MatchPresentation(const MatchPresentation&) = delete;
    MatchPresentation& operator=(const MatchPresentation&) = delete;

    // At mission start, before the session's presentation start: the followed squad, the
    // ground's mirror and the visual manager (made here when no visual layer runs).
    void Prepare();
    // After the session's presentation start: its gameplay camera over the mirrored ground
    // following the squad, its key controls on and offered the key events, the team colours,
    // the read-back hook, then the script (none for an empty path).
    void Start(const std::string& scriptPath);
    // After the frame: the next key event, the shake and the screenshot that are due.
    void OnFrameEnd();

    // GameVisFrame::Services
    // The debug-draw frames set to clear themselves are emptied before each frame.
    void DebugRenderFrame() override;
    void CameraUpdate(float dt, bool paused) override;
    // The session's cinematics step by the frame's visual advance.
    void CinematicUpdate(float advance) override;
    // The effects measure their level of detail from the current camera's position.
    bool HasEffectsListener() const override;
    void EffectsListenerCamera() override;

    const Counts& GetCounts() const { return m_counts; }
    // Summary lines "topic: ..." joined by newlines: "camera: follows squad 3", "key events:
    // ...", and so on; nothing that follows the frame clock.
    std::string Describe() const;
    // The last cinematic the session played: "<name> played (...)" or "none played".
    std::string DescribeCinematic() const;
    // The drawn cinematic's pictures: its name, each time with its file and whether it was
    // written.
    std::string DescribeCinematicPictures() const;

private:
    class Focus;
    class CameraView;
    class Drawing;
    // The game view over the world's terrain and mirror on a GL device (none on null).
    void StartDrawing(World& world);
    void DrawFrame(float dt, bool paused);
    // Between steps: the positions of the followed squad; false while a step job runs.
    bool SnapshotWorld();
    // Actors not coloured yet get their player's scheme and team number.
    void ColourActors(World& world);
    void OfferKeyEvent(uint32_t index);
    void Shake();
    void TakeShot(uint32_t frame);
    // The height mirror of the world's terrain, kept up to date by the deformations' visual
    // records, and the ground's drawing over it on the running device; none without a terrain.
    void StartGround(World& world);
    // The world view's visible chunks for the camera, the mirror's patches into the meshes.
    void UpdateGround();
    // The counts of the splats, strips and grass cells of the drawn ground.
    void CountGroundMarks();
    // The visual manager the session's hit testing watches, and the camera's view in it.
    void StartVisualManager();
    void Pick();
    // The visual side's figures for the summary.
    void CountVisuals();

    GameObj& m_session;
    std::unique_ptr<Focus> m_focus;
    // The visual manager's view through the gameplay camera: the visuals in it are updated.
    std::unique_ptr<CameraView> m_view;
    std::unique_ptr<Drawing> m_drawn;
    // Shared with the visual records' callback, which holds it weakly: records still queued
    // when the presentation goes find it gone.
    std::shared_ptr<Dirt::HeightMirror> m_ground;
    // The world's terrain the drawing is attached to (the world owns it), and that drawing.
    Dirt::Terrain* m_terrain = nullptr;
    Dirt::TerrainRenderState* m_drawing = nullptr;
    // The deformation's splats on the drawn ground, while it is drawn.
    std::unique_ptr<TerrainSplatLayer> m_splatLayer;
    // The effects' collision surface over the mirror, installed with the effect manager while
    // the presentation runs (the effects fall back to their plane when it goes).
    std::unique_ptr<FXTerrainSurface> m_effectSurface;
    // The physics world's view of the mirror, while the match's world runs; what that world
    // did up to the last frame.
    std::unique_ptr<Dirt::HeightMirrorPhysicsTerrain> m_physicsGround;
    std::unique_ptr<SimVis::PhysicsCounts> m_physicsCounts;
    bool m_ownsVisualManager = false;  // made here, as no visual layer runs
    InputHandlerStack::Registration m_keyRegistration;
    std::map<uint32_t, Chapter> m_chapters;        // player id -> its scheme
    std::map<uint32_t, uint32_t> m_playerColours;  // player id -> colour of its first paint
    std::set<uint32_t> m_colouredEntities;
    std::map<uint32_t, Chapter> m_ownSchemes;  // entity id -> the script's scheme shown on it
    uint32_t m_colouredFrame = 0;
    uint32_t m_shotColour = 0xFF000000u;
    uint32_t m_lastKeyFrame = 0;
    uint32_t m_lastShakeFrame = 0;
    uint32_t m_lastShotFrame = 0;
    uint32_t m_lastPickFrame = 0;
    uint32_t m_soundsAtStart = 0;
    bool m_libraries = false;   // the sound and camera libraries joined the global state
    bool m_nisLibrary = false;  // and the cinematics' library
    Counts m_counts;
};
