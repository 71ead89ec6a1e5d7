/*
 * Gives a running match its camera, ground, colours, pictures and effects, and keeps counts of
 * what it did that are turned into a text report at the end. Preparation picks the squad to
 * follow, copies the terrain's heights into a mirror and registers a view; the start then hooks up
 * camera, keys, drawing, script libraries and script, using what preparation left. From then on a
 * camera update snapshots the squad, moves the camera and draws, while the end of a frame adds
 * periodic key events, shakes, picks and screenshots. The simulation's world is read between
 * steps, so both paths give up while a step job runs. Many hooks hold borrowed pointers to members
 * here, and the destructor withdraws them in an order that takes readers away before what they
 * read.
 */
#include "game/game/src/app/matchpresentation.h"

#include <utility>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/debug/format.h"
#include "engine/debug/trace.h"
#include "engine/platform/input.h"
#include "engine/prismel/device.h"
#include "engine/util/debugrender.h"
#include "engine/velloc/globallua.h"
#include "game/dirt/chunkmanager.h"
#include "game/dirt/deformation.h"
#include "game/dirt/grass.h"
#include "game/dirt/grasssave.h"
#include "game/dirt/heightmirror.h"
#include "game/dirt/heightmirrorphysics.h"
#include "game/dirt/rendercompositestrips.h"
#include "game/dirt/splatcommandfunction.h"
#include "game/dirt/terrain.h"
#include "game/dirt/terrainmaterial.h"
#include "game/dirt/terrainrenderstate.h"
#include "game/game/src/app/appswitches.h"
#include "game/game/src/app/gameapp.h"
#include "game/game/src/app/lua/execscripts.h"
#include "game/game/src/app/lua/gamelib.h"
#include "game/game/src/app/lua/gamenislib.h"
#include "game/game/src/app/terrainsplatlayer.h"
#include "game/game/src/gameobj/gamenis.h"
#include "game/game/src/gameobj/gameobj.h"
#include "game/gameengine/atmosphereinterface.h"
#include "game/gameengine/engineworld.h"
#include "game/gameengine/luacameralib.h"
#include "game/gameengine/luasoundlib.h"
#include "game/gameengine/ui/cameragameplay.h"
#include "game/gameengine/ui/camerahittesting.h"
#include "game/gameengine/ui/camerainterface.h"
#include "game/gameengine/ui/camerakeycontrols.h"
#include "game/gameengine/ui/camshakecommandfunction.h"
#include "game/gameengine/ui/fxterrainsurface.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modterraindeformation.h"
#include "game/gamemod/mod/teamcolourmanager.h"
#include "game/gamemod/mod/terrainactorqueue.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/animator/modactor.h"
#include "game/simvis/animatorblueprint.h"
#include "game/simvis/animatordispatchexecutor.h"
#include "game/simvis/animatorvisual.h"
#include "game/simvis/commandfunctions/materialtriggerfunctions.h"
#include "game/simvis/commandfunctions/physicscommandfunctions.h"
#include "game/simvis/commandfunctions/soundcommandfunctions.h"
#include "game/simvis/commandfunctions/visualcommandfunctions.h"
#include "game/simvis/orphanmanager.h"
#include "game/simvis/terrainanimatorimp.h"
#include "game/simvis/visualphysics.h"
#include "game/viz/vizmanager.h"
#include "game/viz/vizview.h"
#include "shared/dataconditionaction/commandbpdatabase.h"
#include "shared/dataconditionaction/dcaactiondatabase.h"
#include "shared/dataconditionaction/dcabehaviourbpcontainer.h"
#include "shared/dataconditionaction/dcacontext.h"
#include "shared/renderanim/cameramanager.h"
#include "shared/renderanim/screenshot.h"

#if AFL2_GAME_VIEW
#include <algorithm>
#include <filesystem>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/math/basis.h"
#include "engine/prismel/pngfile.h"
#include "game/game/src/app/gamevis.h"
#include "game/game/src/gameobj/gamenispictures.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemodui/modui.h"
#include "game/gamemodui/panels/minimappanel.h"
#include "game/scaleform/panelmovieids.h"
#include "game/viz/atmosphereblender.h"
#include "game/viz/fxvizobject.h"
#include "game/viz/gameview.h"
#include "game/viz/minimapblipset.h"
#include "game/viz/minimapscene.h"
#include "game/viz/scene.h"
#include "game/viz/terrainvisual.h"
#include "game/viz/worldview.h"
#include "game/viz/worldviscontext.h"
#include "shared/fx/fxmanager.h"
#include "shared/fx/fxobjectmanager.h"
#include "shared/havok/physics/forceimpulse.h"
#include "shared/renderanim/atmospherefile.h"
#include "shared/renderanim/atmospherestate.h"
#include "shared/renderanim/framehooks.h"
#include "shared/renderanim/lightgridimpl.h"
#include "shared/renderanim/rainparticles.h"
#include "shared/renderanim/rainsplashmaker.h"
#include "shared/renderanim/shadowmapmanager.h"
#endif

namespace
{
constexpr const char* kKeyHandlerName = "MatchPresentation camera keys";
// Value of the followed squad's id while none was found. Start and Describe compare against it, so
// a squad whose id were 0 would be treated as no squad.
constexpr uint32_t kNoSquad = 0;

// The game-type bits of the current match, which the ground's strips consult (0 without a
// match set-up).
uint32_t CurrentGameType()
{
    const ModSetup* setup = ModSetup::Instance();
    return setup != nullptr ? static_cast<uint32_t>(setup->GetRecord().gameType) : 0u;
}

// The shake's origin: the followed squad.
class PointContext : public dca::Context
{
public:
    explicit PointContext(const Math::Vector3f& position) : m_position(position) {}
    const char* GetName() const override { return "MatchPresentation"; }
    // The context has a single point and no named markers, so a lookup by name finds nothing;
    // GetMarkerTransform ignores its index and answers with the same point for whatever marker is
    // asked, including -1.
    int32_t FindMarker(const char* /*name*/) const override { return -1; }
    bool GetMarkerTransform(int32_t /*marker*/, Math::Matrix43f& out) override
    {
        out = Math::Matrix43f::Identity();
        // Row 3 of the matrix holds the translation, so the result is an unrotated frame standing
        // at the point.
        out.SetRow(3, m_position);
        return true;
    }
    bool IntersectRay(const Math::Rayf& /*ray*/, Math::Vector3f& /*hit*/) const override
    {
        return false;
    }

private:
    Math::Vector3f m_position;
};

// The application's frame time while a cinematic follows its master sound: the cinematic
// glue's timer, installed and removed by the glue through its hook.
class NISFrameTime final : public GameApp::FrameTimeSource
{
public:
    // Without a timer the call is cut short: the result is false and `seconds` keeps the value the
    // caller put there.
    bool GetFrameTime(float& seconds) override
    {
        return m_timer != nullptr && m_timer->GetFrameTime(seconds);
    }
    // Borrowed from the cinematic glue and not owned; null while no cinematic sets the time.
    // FollowNISTimer is where it changes.
    NISAppTimer* m_timer = nullptr;
};

NISFrameTime& TheNISFrameTime()
{
    // A function-local static lives until the process ends, so the pointer given to the
    // application stays valid even after the presentation is gone.
    static NISFrameTime source;
    return source;
}

// The glue's timer hook: the application follows `timer` until it is given null.
void FollowNISTimer(NISAppTimer* timer)
{
    NISFrameTime& source = TheNISFrameTime();
    // Must be read before the pointer is overwritten. It separates two cases of a null timer:
    // after a real timer the application's source is taken away, while null following null leaves
    // the application alone, so a frame time source set by someone else is not removed by an idle
    // cleanup.
    const bool installed = source.m_timer != nullptr;
    source.m_timer = timer;
    GameApp* app = GameApp::Instance();
    if (app != nullptr && (timer != nullptr || installed))
    {
        app->SetFrameTimeSource(timer != nullptr ? &source : nullptr);
    }
}
}  // namespace

// Where the followed squad was at the last snapshot between steps.
class MatchPresentation::Focus : public CameraGameplay::FocusSource
{
public:
    // Answers only for the one squad whose place is kept here, and only while its first member was
    // found at the last snapshot. In the other cases the two outputs stay as the caller left them.
    bool Locate(const CameraFocus& focus, Math::Vector3f& position, float& boxHeight) const override
    {
        if (focus.kind != CameraFocus::Squad || focus.id != squad || !alive)
        {
            return false;
        }
        // The output parameter hides the member of the same name, hence the explicit `this`.
        position = this->position;
        boxHeight = 0.0f;
        return true;
    }

    // Set once by Prepare and then left as it is. The two fields below are rewritten by
    // SnapshotWorld, which keeps the camera from having to look into the world itself.
    uint32_t squad = kNoSquad;
    bool alive = false;
    // Keeps the last known place when the squad is lost; `alive` tells whether it still counts.
    Math::Vector3f position;
};

// The camera manager's current camera as the visual manager's world view; it draws nothing
// on the headless devices.
class MatchPresentation::CameraView final : public Viz::View
{
public:
    const Math::Camera& GetCamera() const override
    {
        // The result is a reference, so the camera is copied into a member that outlives the call.
        // When the camera manager is gone, the last copy is returned again.
        if (const ra::CameraManager* manager = ra::CameraManager::Instance())
        {
            m_camera = manager->GetCurrentCamera();
        }
        return m_camera;
    }
    void SetRenderTarget(Viz::RenderTarget* /*target*/) override {}
    void SetDepthStencil(Viz::DepthStencil* /*surface*/) override {}
    void BeginRender() override {}
    bool EndRender() override { return true; }
    int32_t GetViewClass() const override { return Viz::kWorldView; }

private:
    // Mutable because GetCamera is const in the interface but refreshes this copy.
    mutable Math::Camera m_camera;
};

#if AFL2_GAME_VIEW
namespace
{
constexpr int32_t kBlipUnit = 3;
constexpr int32_t kBlipBuilding = 5;
// Above the minimap camera's near distance (the blips lie in the plane of their position).
constexpr float kBlipHeight = 1.0f;
// The intro's moments pictured from the cinematic camera: its first frame (the fade's black),
// the sweep's middle key with the title card in, and the cut to the hold camera.
constexpr float kCinematicPictureTimes[] = {0.0f, 1.25f, 2.5f};
}  // namespace

namespace
{
// The weather pictures, in the order they are taken: from its first frame on, once it is
// ready (the rain once the blend to it has ended and drops fall), a picture's camera is held
// for its frames, then the picture is written.
enum class WeatherShotKind
{
    Sky,
    Water,
    Rain
};

struct WeatherShotPlan
{
    WeatherShotKind kind;
    const char* path;
    // Compared with the session's tick, not with a count of drawn frames; the same holds for the
    // number of frames held.
    uint32_t firstFrame;
    uint32_t heldFrames;
};

// Worked one entry at a time from the top, so a late picture delays those after it. Sky: held from
// tick 36, written in the first drawn frame at tick 40 or later. Water: held from 46, written from
// 50. Rain: held from 130 at the earliest; if the drops only fall from tick 200, it is held from
// 200 and written from 206.
constexpr WeatherShotPlan kWeatherShots[] = {
    {WeatherShotKind::Sky, MatchPresentation::kSkyShotPath, 36, 4},
    {WeatherShotKind::Water, MatchPresentation::kWaterShotPath, 46, 4},
    {WeatherShotKind::Rain, MatchPresentation::kRainShotPath, 130, 6},
};
// The largest value and not 0, since 0 is a valid tick at which a camera could be held.
constexpr uint32_t kNotHeld = UINT32_MAX;

// The pond of ash_fields lies round this point of the ground.
constexpr float kPondX = -36.0f;
constexpr float kPondZ = -50.0f;
constexpr float kShotFarDistance = 1500.0f;

Math::Camera WeatherShotCamera(WeatherShotKind kind, const Dirt::HeightMirror& ground)
{
    Math::Vector3f eye;
    Math::Vector3f target;
    // Places the eye a little inside the southern edge: with a world length of 200 the result is z
    // = -84, which on a map centred on the origin is 16 short of the edge at -100.
    const float south = -0.42f * ground.GetWorldLength();
    const float southGround = ground.GetHeight(0.0f, south);
    switch (kind)
    {
        // The view rises by 2 over a distance of 60, about two degrees, so the horizon sits
        // slightly below the middle of the picture.
        case WeatherShotKind::Sky:
            // From the middle of the south edge across the map, a little above the ground.
            eye = {0.0f, southGround + 4.0f, south};
            target = {0.0f, southGround + 6.0f, south + 60.0f};
            break;
        case WeatherShotKind::Water:
        {
            // Low over the pond's southern bank, across the water to the ridge and the sky.
            const float water = ground.GetHeight(kPondX, kPondZ - 14.0f);
            // The height was taken under the eye itself, at z = -64, so the eye stands 3 above the
            // bank. The view then falls by 2.5 over the 24 to z = -40, about six degrees.
            eye = {kPondX, water + 3.0f, kPondZ - 14.0f};
            target = {kPondX, water + 0.5f, kPondZ + 10.0f};
            break;
        }
        case WeatherShotKind::Rain:
            // Across the near ground, where the splashes land, to the horizon.
            eye = {0.0f, southGround + 5.0f, south};
            // Falls by 5 over a distance of 30, about nine degrees, which keeps both the near
            // ground and the distance in view.
            target = {0.0f, southGround, south + 30.0f};
            break;
    }
    Math::Camera camera;
    // This camera takes height over width, so 1280 x 720 gives 0.5625. DrawFrame sets the gameplay
    // camera's aspect the same way round; swapping the two would stretch the picture.
    camera.SetAspect(static_cast<float>(MatchPresentation::kDrawnHeight) /
                     static_cast<float>(MatchPresentation::kDrawnWidth));
    camera.SetNearFarDistances(1.0f, kShotFarDistance);
    // Eye and target are apart along z in each of the three shots, so the line of sight is never
    // parallel to the up vector, a case in which a look-at matrix cannot be built.
    camera.SetTransform(Math::Matrix4LookAt(target, eye, {0.0f, 1.0f, 0.0f}));
    return camera;
}

// The in-game interface's marks on the ground, in the world drawing.
void DrawInterfaceOnGround(const Math::Camera& /*camera*/, void* /*userData*/)
{
    // Looked up at each call, because the callback stays with the world view while the interface
    // may come and go.
    if (ModUI* ui = ModUI::Instance())
    {
        ui->UpdateVisuals();
    }
}
}  // namespace

// The game view of the match and what it draws from: the world render context (the world's
// terrain and the mirror, a default atmosphere, the gameplay camera's copy on its stack) and
// the minimap's blip set.
class MatchPresentation::Drawing
{
public:
    // The explicit resets matter. Left to the language, members would go in reverse order of
    // declaration, and the camera, whose address lies on the context's camera stack, would end
    // before the context. GameVis was built on a reference to the context, and the blip set goes
    // last, once its possible readers are gone.
    ~Drawing()
    {
        // The game view goes first: it empties the scene registry.
        gameVis.reset();
        context.reset();
        if (ownsBlipSet)
        {
            DestroyMiniMapBlipSet();
        }
    }

    std::unique_ptr<WorldVisContext> context;
    std::unique_ptr<GameVis> gameVis;
    // StartDrawing pushes this field's address onto the context's camera stack and DrawFrame
    // overwrites the value, so the context sees the new camera without a further push. The object
    // must therefore stay at one address; it lives on the heap and just the pointer to it is
    // moved.
    Math::Camera camera;
    // True when the set was made by StartDrawing. A set that existed already belongs to someone
    // else and is not destroyed here.
    bool ownsBlipSet = false;
    // Set when the match pictures are tried, not when they succeed, so a failed read-back is not
    // repeated in later frames.
    bool shotsTaken = false;
    size_t weatherShot = 0;            // the next of kWeatherShots
    uint32_t shotHeldFrom = kNotHeld;  // the frame its camera was first held
    // The world view the interface's ground pass was given to (views are rebuilt when the
    // shadow or post-processing settings change).
    WorldView* overlayView = nullptr;
    GameNISPictures cinematicPictures{
        {std::begin(kCinematicPictureTimes), std::end(kCinematicPictureTimes)}};
};
#else
// An empty but complete type for builds without the game view: the destructor resets the pointer
// to it, and deleting needs the full type.
class MatchPresentation::Drawing
{
};
#endif

// Keeps a reference to the session, which must outlive this object because the destructor still
// asks it for its world, camera and controllers. The physics counts exist from the start, so
// Describe can read them even if no physics world ever ran.
MatchPresentation::MatchPresentation(GameObj& session)
    : m_session(session),
      m_focus(std::make_unique<Focus>()),
      m_physicsCounts(std::make_unique<SimVis::PhysicsCounts>())
{
}

// Works as well when Prepare or Start gave up early or never ran: the pointers and flags tested
// below are still empty then. The order of the blocks is part of their job; a reader is detached
// before the thing it reads is freed.
MatchPresentation::~MatchPresentation()
{
    // The physics world's terrain body reads the mirror's heights: while the match's world
    // still runs, it goes back to its floor first.
    if (m_physicsGround != nullptr && SimVis::IsPhysicsRunning())
    {
        SimVis::SetPhysicsTerrain(nullptr, nullptr);
    }
    // Withdrawn only if it is still the surface set by StartGround, so a surface installed later
    // by other code stays in place.
    if (m_effectSurface != nullptr && FXManager::GetCollisionSurface() == m_effectSurface.get())
    {
        FXManager::SetCollisionSurface(nullptr);
    }
    // The game view reads the ground and the visual manager: it goes before both. When the
    // world has let its terrain go already, the views must not reach it (nor the reflection
    // manager that went with it) as they close.
#if AFL2_GAME_VIEW
    if (m_drawn != nullptr && m_drawn->context != nullptr)
    {
        const World* world = m_session.GetWorld();
        if (world == nullptr || world->GetTerrain() != m_terrain)
        {
            m_drawn->context->SetTerrain(nullptr);
        }
    }
#endif
    // The overlays given to the controller belong to the drawing context, which is freed a few
    // lines below, so the controller has to forget them first.
    if (GameNIS* nis = m_session.GetNISController())
    {
        nis->SetScreenOverlays(nullptr);
        nis->SetAppTimerHook({});
    }
    // Runs even without a cinematic controller, as the application may still follow a timer. If
    // none is installed, the call changes nothing.
    FollowNISTimer(nullptr);
    m_drawn.reset();
    // The hit testing watches the visual manager: it goes first.
    if (m_session.GetCameraHitTesting() != nullptr)
    {
        m_session.SetCameraHitTesting(nullptr);
    }
    // The visual manager was given a plain pointer, so the view is taken off its list before it is
    // freed.
    if (m_view != nullptr)
    {
        if (Viz::Manager* visuals = Viz::Manager::Instance())
        {
            visuals->RemoveView(m_view.get());
        }
        m_view.reset();
    }
    // Only a manager made by StartVisualManager is shut down, and only after the view and the hit
    // testing have let go of it.
    if (m_ownsVisualManager)
    {
        Viz::Manager::Shutdown();
    }
    // The registered handler captures this object, so it must not be called for key events after
    // this point.
    m_keyRegistration.Reset();
    // The session's camera outlives the presentation only when the match did not end first:
    // it forgets the followed squad kept here.
    if (CameraGameplay* camera = m_session.GetGameplayCamera())
    {
        camera->SetFocusSource(nullptr);
    }
    // The splat layer and the reveal go first: calls still queued for the layer do nothing.
    if (m_splatLayer != nullptr)
    {
        ModTerrainDeformation* deformation = ModTerrainDeformation::Instance();
        if (deformation != nullptr && !m_session.IsStepJobRunning())
        {
            deformation->SetSplatLayer(nullptr);
        }
        m_splatLayer->Detach();
        if (ModGameInterface* game = ModGameInterface::Instance())
        {
            game->GetTerrainActorQueue().SetDecalRevealer(nullptr);
        }
    }
    // The drawing goes before the mirror it reads, while the world still holds the terrain.
    if (m_drawing != nullptr)
    {
        const World* world = m_session.GetWorld();
        if (world != nullptr && world->GetTerrain() == m_terrain)
        {
            // The terrain owns its render state, which StartGround moved into it, so attaching
            // null is what destroys the drawing; `m_drawing` is just a borrowed pointer to it.
            // `m_terrain` is compared with the world's terrain first and used only on a match,
            // because a world that has changed or dropped its terrain leaves the pointer dangling.
            m_terrain->AttachRenderState(nullptr);
        }
        m_drawing = nullptr;
    }
    ModTerrainDeformation* deformation = ModTerrainDeformation::Instance();
    // While a step job runs the function is left installed. It holds the mirror weakly, so once
    // the mirror is gone a later patch finds nothing to change.
    if (m_ground != nullptr && deformation != nullptr && !m_session.IsStepJobRunning())
    {
        deformation->SetVisualDeformation({});
    }
    // The hook captures this object and reads its shot colour, so it cannot stay behind.
    pm::Device::SetReadBackHook({});
    // Start passed the world's height mesh and terrain to the camera library; both pointers are
    // taken back here.
    LuaCameraLib::SetCameraMesh(nullptr, nullptr);
    // Set only when the registration in Start succeeded, so a library that someone else had put
    // into the state is not removed.
    if (m_libraries)
    {
        MTGlobalLua::DeRegisterLibrary(LuaSoundLib::kName);
    }
    if (m_nisLibrary)
    {
        MTGlobalLua::DeRegisterLibrary(LuaGameNISLib::kName);
    }
}

// Has to run before Start, which takes the followed squad, the mirror and the terrain pointers
// from here. Without a world or a camera manager it leaves them empty, and the later methods test
// for that.
void MatchPresentation::Prepare()
{
    World* world = m_session.GetWorld();
    if (world == nullptr || ra::CameraManager::Instance() == nullptr)
    {
        return;
    }
    // Takes the squad with the lowest id that has members, so the same match gives the same choice
    // on every run. With squad 3 empty and squads 5 and 8 filled, 5 is followed; with no filled
    // squad the id stays at its empty value.
    for (const Squad* squad : world->GetSquadsInIdOrder())
    {
        if (squad->GetMemberCount() > 0)
        {
            m_focus->squad = squad->GetID();
            break;
        }
    }
    // Taken now so that Start has a position to hand to the camera before the first camera update.
    SnapshotWorld();
    // The match's rigid-body world (made by its load step with the setting "Physics" on) takes
    // the ground from here.
    StartGround(*world);
    StartVisualManager();
}

void MatchPresentation::Start(const std::string& scriptPath)
{
    World* world = m_session.GetWorld();
    CameraGameplay* camera = m_session.GetGameplayCamera();
    if (world == nullptr || camera == nullptr)
    {
        dbTracef("APP -- Presentation: no world or no camera manager, nothing to show");
        return;
    }

    // The session's camera over the mirrored ground and the world's camera height mesh,
    // following the squad.
    CameraGameplay::Terrain terrain;
    // The function holds its own share of the mirror. The session's camera may live longer than
    // this object, and its heights stay readable then. Without terrain the ground counts as flat
    // at height 0.
    terrain.height = [ground = m_ground](float x, float z)
    { return ground != nullptr ? ground->GetHeight(x, z) : 0.0f; };
    terrain.mesh = &world->GetCameraHeightMesh();
    terrain.mapWidth = world->GetPlayableWidth();
    terrain.mapLength = world->GetPlayableLength();
    camera->SetTerrain(std::move(terrain));
    camera->SetFocusSource(m_focus.get());
    // With no squad the camera still gets its terrain and keeps its present target, and the
    // followed id in the counts stays unset, which Describe reports as following no squad.
    if (m_focus->squad != kNoSquad)
    {
        CameraFocus focus;
        focus.kind = CameraFocus::Squad;
        focus.id = m_focus->squad;
        focus.position = m_focus->position;
        camera->SetTarget(true, focus, true, 0.0f, true);
        m_counts.followedSquad = m_focus->squad;
    }
    LuaCameraLib::SetCameraMesh(&world->GetCameraHeightMeshForRebuild(), world->GetTerrain());

    // The session's key controls select the followed squad and take input from now on, as the
    // in-game UI would turn it on; the handler counts what they take.
    const uint32_t followed = m_focus->squad;
    if (CameraKeyControls* keys = m_session.GetCameraKeyControls())
    {
        keys->SetSelectionSource(
            [followed]
            {
                CameraKeyControls::Selection selection;
                if (followed != kNoSquad)
                {
                    selection.squads.push_back(followed);
                }
                return selection;
            });
    }
    if (CameraInterface* cameraInterface = m_session.GetCameraInterface())
    {
        cameraInterface->SetCameraInputEnabled(true);
    }
    if (InputHandlerStack* stack = InputHandlerStack::Instance())
    {
        // The controls are looked up for each event, since the session may have dropped them
        // meanwhile. The returned value tells the handler stack whether the event was taken.
        m_keyRegistration =
            stack->Register(kKeyHandlerName,
                            [this](const Plat::InputEvent& event, bool /*textFocus*/)
                            {
                                CameraKeyControls* keys = m_session.GetCameraKeyControls();
                                const bool taken = keys != nullptr && keys->HandleInput(event);
                                m_counts.keyEventsTaken += taken ? 1 : 0;
                                return taken;
                            });
    }

    // Comes before the drawing starts so that the players' first paints are known; the minimap
    // blips and the screenshot colour look them up.
    ColourActors(*world);
    StartDrawing(*world);

    // The frame read back for screenshots: the followed player's colour.
    pm::Device::SetReadBackHook(
        [this](pm::Device::FrameGrab& out)
        {
            // Fills the whole frame with the one colour that TakeShot stored just before asking
            // for a screenshot. The first factor is widened to size_t so that the product is not
            // formed in 32 bits.
            out.width = kShotWidth;
            out.height = kShotHeight;
            out.pixels.assign(static_cast<size_t>(kShotWidth) * kShotHeight, m_shotColour);
            return true;
        });

    // The script plays its sounds through the sound library of the global state.
    m_soundsAtStart = LuaSoundLib::GetPlayCount();
    LuaSoundLib::Instance();
    LuaCameraLib::Instance();
    // The camera library is the session's, registered by its presentation start.
    m_libraries = MTGlobalLua::RegisterLibrary(LuaSoundLib::kName);
    // The script's cinematics; a developer session has their library in the state already.
    LuaGameNISLib::Instance();
    // In a developer session the test stops at its first half and the flag stays false, so the
    // destructor leaves the library that was already there alone.
    m_nisLibrary = !LuaGame::IsDeveloper() && MTGlobalLua::RegisterLibrary(LuaGameNISLib::kName);
    if (!scriptPath.empty())
    {
        bool opened = false;
        // The libraries must be registered by now, since the script calls them. `opened` separates
        // a file that could not be opened from one that opened and then failed, which the trace
        // below reports differently.
        m_counts.scriptRan = RunGlobalLuaFile(scriptPath, opened);
        if (!m_counts.scriptRan)
        {
            dbTracef("APP -- Presentation script '%s' %s", scriptPath.c_str(),
                     opened ? "failed" : "did not open");
        }
    }
    dbTracef("APP -- Presentation: camera follows squad %u", m_focus->squad);
}

void MatchPresentation::StartGround(World& world)
{
    // Both a missing terrain and one of another type end here. The mirror, drawing and splat layer
    // then stay empty, and drawing is skipped later with a reason.
    auto* terrain = dynamic_cast<Dirt::Terrain*>(world.GetTerrain());
    if (terrain == nullptr)
    {
        return;
    }
    // Shared because the camera's height function holds it too; the physics ground and the
    // effects' surface only refer to it and are withdrawn by the destructor.
    m_ground = std::make_shared<Dirt::HeightMirror>(*terrain);
    if (SimVis::IsPhysicsRunning())
    {
        m_physicsGround = std::make_unique<Dirt::HeightMirrorPhysicsTerrain>(*m_ground);
        SimVis::SetPhysicsTerrain(m_physicsGround.get(), terrain->GetMaterial());
    }
    m_effectSurface = std::make_unique<FXTerrainSurface>();
    m_effectSurface->Set(m_ground.get());
    FXManager::SetCollisionSurface(m_effectSurface.get());
    // The function is handed over and not its present value, so the game type can be asked for at
    // the time it is needed.
    Dirt::TT::RenderCompositeStrips::SetGameTypeSource(&CurrentGameType);
    if (pm::Device* device = pm::Device::Instance())
    {
        auto drawing = std::make_unique<Dirt::TerrainRenderState>(*terrain, *m_ground, *device);
        // The plain pointer is taken before ownership moves into the terrain below. It is valid
        // only as long as the terrain keeps this render state.
        m_drawing = drawing.get();
        m_terrain = terrain;
        m_counts.terrainChunks = m_drawing->GetChunkCount();
        terrain->AttachRenderState(std::move(drawing));
        // The splat commands' precaches made before the terrain existed go to its compositor.
        Dirt::StartSplatCommandsOnTerrain(terrain->GetCore().grid);
        // The deformation's craters and scorch marks, and the fog of war's reveal of the
        // splats waiting to be seen.
        if (SplatCompositorInterface* splats = terrain->GetSplats())
        {
            // Made only when the terrain has a splat compositor, and kept even when there is no
            // deformation to give it to.
            m_splatLayer = std::make_unique<TerrainSplatLayer>(*splats);
            if (ModTerrainDeformation* deformation = ModTerrainDeformation::Instance())
            {
                deformation->SetSplatLayer(m_splatLayer.get());
            }
        }
        if (ModGameInterface* game = ModGameInterface::Instance())
        {
            game->GetTerrainActorQueue().SetDecalRevealer(terrain);
        }
    }
    if (ModTerrainDeformation* deformation = ModTerrainDeformation::Instance())
    {
        // Held weakly so that the deformation does not keep the mirror alive after the
        // presentation. Locking it inside the function holds the mirror for the length of one
        // patch, and a patch arriving later is dropped.
        const std::weak_ptr<Dirt::HeightMirror> ground = m_ground;
        deformation->SetVisualDeformation(
            [ground](const Dirt::TerrainHeightPatch& patch)
            {
                if (const std::shared_ptr<Dirt::HeightMirror> mirror = ground.lock())
                {
                    mirror->Apply(patch);
                }
            });
    }
}

void MatchPresentation::StartVisualManager()
{
    Viz::Manager* visuals = Viz::Manager::Instance();
    if (visuals == nullptr)
    {
        Viz::Manager::Initialize();
        visuals = Viz::Manager::Instance();
        // Remembered so that the destructor shuts down only a manager that was made here.
        m_ownsVisualManager = true;
    }
    m_view = std::make_unique<CameraView>();
    visuals->AddView(m_view.get());
}

// Runs at the end of a frame and overwrites the counts with current totals instead of adding to
// them, so repeated calls do no harm and the last one before the match ends is what the report
// shows. The number of effect objects is the exception: it keeps its highest value.
void MatchPresentation::CountVisuals()
{
    Counts& c = m_counts;
    const Viz::Manager* visuals = Viz::Manager::Instance();
    c.vizObjects = visuals != nullptr ? visuals->GetObjectCount() : 0;
    if (const AnimatorDispatchExecutor* executor = m_session.GetVisualExecutor())
    {
        const AnimatorDispatchExecutor::Counts& counts = executor->GetCounts();
        c.visualsCreated = counts.created;
        c.visualsMoved = counts.moved;
        c.visualsDestroyed = counts.destroyed;
        c.visualsOrphaned = counts.orphaned;
    }
    const AnimatorDispatch& dispatch = AnimatorDispatch::Instance();
    c.dispatchRecords = dispatch.GetExecutedRecords();
    c.dispatchQueues = dispatch.GetExecutedFrames();
    c.animatorVisuals = AnimatorVisual::GetLiveCount();
    c.blueprintsLoaded = AnimatorBlueprint::GetLoadedCount();
    c.blueprintDefaults = AnimatorBlueprint::GetDefaultCount();
    c.attachments = AnimatorVisual::GetAttachmentTotal();
    c.behavioursStarted = dca::BehaviourContainer::GetStartedCount();
    const dca::Context::Counters run = dca::Context::GetCounters();
    c.actionsRun = run.actionsRun;
    c.commandsRun = run.commandsRun;
    c.commandsWithoutFunction = run.commandsWithoutFunction;
    const CommandBPDatabase* commands = CommandBPDatabase::Instance();
    c.commandBlueprints = commands != nullptr ? commands->GetBlueprintCount() : 0;
    const dca::ActionDatabase* actions = dca::ActionDatabase::Instance();
    c.globalActions = actions != nullptr ? actions->GetActionCount() : 0;
    c.actionFiles = actions != nullptr ? actions->GetFileCount() : 0;
    if (const FXManager* effects = FXManager::Instance();
        effects != nullptr && effects->GetObjectManager() != nullptr)
    {
        // The object count is signed. It is raised to at least 0 before the cast, because -1 as a
        // 64-bit unsigned number would be 18446744073709551615 and would stay the maximum for
        // good.
        c.effectObjects = std::max<uint64_t>(
            c.effectObjects,
            static_cast<uint64_t>(std::max(effects->GetObjectManager()->GetObjectCount(), 0)));
    }
    uint64_t spawned = 0;
    if (World* world = m_session.GetWorld())
    {
        world->VisitEntitiesInIdOrder([&](Entity* entity)
                                      { spawned += entity->HasEntityFlag(Entity::EF_Spawned); });
    }
    c.spawnedEntities = spawned;
}

// Copies the squad's place out of the world between steps. False means that nothing was read and
// the old snapshot still stands, which CameraUpdate takes as the sign to skip its frame.
bool MatchPresentation::SnapshotWorld()
{
    World* world = m_session.GetWorld();
    if (world == nullptr || m_session.IsStepJobRunning())
    {
        return false;
    }
    const Squad* squad = world->GetSquadFromID(m_focus->squad);
    const Entity* first = nullptr;
    if (squad != nullptr && !squad->GetMemberIDs().empty())
    {
        // The first listed member stands for the whole squad; no average is taken over the others.
        first = world->GetEntityFromID(squad->GetMemberIDs().front());
    }
    // Means that the first member could be found in the world. Its health is not looked at. An
    // unknown squad and a squad with no members both give false.
    m_focus->alive = first != nullptr;
    if (first != nullptr)
    {
        m_focus->position = first->GetPosition();
    }
    return true;
}

// Called by Start and then when the tick has changed, so actors made later are coloured too. Two
// containers keep the work from being repeated: one holds entities that are done, the other the
// scheme last shown for those with a scheme of their own.
void MatchPresentation::ColourActors(World& world)
{
    TeamColourManager* colours = TeamColourManager::Instance();
    if (colours == nullptr)
    {
        return;
    }
    // The players' schemes are read once. As long as no player has one the map stays empty and the
    // next call tries again; after the first success it is not read anew.
    if (m_chapters.empty())
    {
        // The players' schemes, attached at the match start.
        for (size_t index = 0; index < world.GetPlayerCount(); ++index)
        {
            const Player* player = world.GetPlayerAt(index);
            if (player != nullptr && colours->HasPlayerChapter(player->GetID()))
            {
                const Chapter chapter = colours->GetPlayerChapter(player->GetID(), 0);
                m_chapters.emplace(player->GetID(), chapter);
                // Only the first paint of the scheme is kept here; it colours the player's blips
                // and the flat screenshots.
                m_playerColours[player->GetID()] =
                    colours->GetPaint(chapter.paintIndex[0]).ColourNumber();
            }
        }
        m_counts.chapters = static_cast<uint32_t>(m_chapters.size());
    }
    const size_t playerCount = world.GetPlayerCount();
    // The drawn visuals show the same paints (the game view draws colours[0]).
    AnimatorDispatchExecutor* executor = m_session.GetVisualExecutor();
    world.VisitEntitiesInIdOrder(
        [&](Entity* entity)
        {
            ModActor* actor = ModActor::Of(*entity);
            // A scheme a script gave the entity is shown over its player's, once per change.
            Chapter own;
            if (actor != nullptr && colours->FindEntityChapter(entity->GetID(), own))
            {
                const auto shown = m_ownSchemes.find(entity->GetID());
                // Say entity 12 gets scheme A: it is applied and counted as 1. On the next tick
                // the stored scheme is equal and nothing happens. If a script then gives it scheme
                // B, that is applied and the count becomes 2.
                if (shown == m_ownSchemes.end() || !(shown->second == own))
                {
                    colours->ApplyChapterToActor(*actor, own);
                    if (executor != nullptr)
                    {
                        executor->ShowChapter(entity->GetID(), own);
                    }
                    TeamColourManager::SetTeamNumber(*actor, entity->GetOwnerID(), playerCount);
                    m_ownSchemes[entity->GetID()] = own;
                    ++m_counts.ownSchemes;
                }
                // Marks the entity as done, so that the part below does not lay the player's
                // scheme over its own.
                m_colouredEntities.insert(entity->GetID());
                return;
            }
            // The insertion stands last in the test below on purpose. An entity without an actor,
            // or whose owner has no scheme, is not marked and gets another chance at the next
            // call, while an entity already marked stops there.
            const auto chapter = m_chapters.find(entity->GetOwnerID());
            if (actor == nullptr || chapter == m_chapters.end() ||
                !m_colouredEntities.insert(entity->GetID()).second)
            {
                return;
            }
            colours->ApplyChapterToActor(*actor, chapter->second);
            TeamColourManager::SetTeamNumber(*actor, entity->GetOwnerID(), playerCount);
            if (executor != nullptr)
            {
                executor->ShowChapter(entity->GetID(), chapter->second);
            }
            ++m_counts.colouredActors;
        });
}

// Either sets up the whole drawing or stores the reason why not. `m_drawn` is filled at the very
// end, so in each skipped case it stays null and DrawFrame returns at once.
void MatchPresentation::StartDrawing(World& world)
{
#if AFL2_GAME_VIEW
    pm::Device* device = pm::Device::Instance();
    if (device == nullptr || !device->IsGL())
    {
        const std::string& reason = pm::Device::GetGLUnavailableReason();
        m_counts.drawnSkipped =
            "no EGL device: " + (reason.empty() ? std::string("GL was not asked for") : reason);
        return;
    }
    Viz::Manager* visuals = Viz::Manager::Instance();
    if (m_terrain == nullptr || m_ground == nullptr || visuals == nullptr || !HasSceneRegistry())
    {
        m_counts.drawnSkipped = "no terrain, visual manager or scene registry";
        return;
    }
    const pm::ModeSettings& mode = device->GetMode();
    if (mode.width != kDrawnWidth || mode.height != kDrawnHeight)
    {
        // Starts from a copy of the current mode so that its other settings are kept; only width
        // and height change.
        pm::ModeSettings drawn = mode;
        drawn.width = kDrawnWidth;
        drawn.height = kDrawnHeight;
        if (!device->SetMode(drawn))
        {
            m_counts.drawnSkipped = "the 1280 x 720 mode cannot be set";
            return;
        }
    }
    m_counts.renderer = device->GetRendererName();

    auto drawing = std::make_unique<Drawing>();
    drawing->context = std::make_unique<WorldVisContext>();
    WorldVisContext& context = *drawing->context;
    context.SetTerrain(m_terrain);
    context.SetHeightMirror(m_ground.get());
    // The world's own atmosphere when its world data carried one, else the default one.
    const EngineWorld* engineWorld = m_session.GetEngineWorld();
    const ra::Atmosphere* worldAtmosphere =
        engineWorld != nullptr ? engineWorld->GetWorldAtmosphere() : nullptr;
    // The context gets an atmosphere of its own, so changes made while drawing do not alter the
    // one kept by the engine world.
    context.SetAtmosphere(worldAtmosphere != nullptr ? ra::CloneAtmosphere(*worldAtmosphere)
                                                     : std::make_unique<ra::Atmosphere>());
    // The sky dome is a visual object of the engine world's atmosphere interface.
    if (engineWorld != nullptr)
    {
        context.GetAtmosphere()->SetSkyHost(engineWorld->GetAtmosphere());
    }
    context.GetAtmosphere()->ApplyAll();
    {
        const ra::AtmosphereData& shown = context.GetAtmosphere()->GetData();
        m_counts.worldAtmosphere = worldAtmosphere != nullptr;
        m_counts.sunHeading = shown.sun.heading;
        m_counts.sunPitch = shown.sun.pitch;
        m_counts.fogStart = shown.fog.start;
        m_counts.fogEnd = shown.fog.end;
        if (shown.lightGrid != nullptr)
        {
            m_counts.gridColumns = shown.lightGrid->GetColumns();
            m_counts.gridRows = shown.lightGrid->GetRows();
        }
    }
    if (const ra::CameraManager* cameras = ra::CameraManager::Instance())
    {
        drawing->camera = cameras->GetCurrentCamera();
    }
    // Pushes an address and not a copy; DrawFrame later writes its chosen camera into the same
    // field.
    context.PushCamera(&drawing->camera);
    // The cinematics fade and lay their cards over this view.
    if (GameNIS* nis = m_session.GetNISController())
    {
        nis->SetScreenOverlays(context.GetScreenOverlays());
        nis->SetDevSwitch(AppSwitches::Exist("dev"));
        // The first picture of a cinematic is its first frame.
        nis->SetHoldFirstFrame(true);
        nis->SetAppTimerHook(&FollowNISTimer);
    }
    CreateTerrainVisuals(*visuals, m_terrain, m_ground.get());

    // The minimap: without the HUD's minimap (which gives the set its map and picture) the
    // terrain's world size, 256 x 256 pixels, filled each frame.
    drawing->ownsBlipSet = CreateMiniMapBlipSet();
    MiniMapBlipSet* blips = GetMiniMapBlipSet();
    if (GetPanelMovieID(MiniMapPanel::kPanelSlot) == 0)
    {
        blips->SetWorldSize(world.GetPlayableWidth(), world.GetPlayableLength());
        blips->SetPixelSize(static_cast<float>(kMiniMapSide), static_cast<float>(kMiniMapSide));
        blips->SetEnabled(true);
    }
    blips->BuildBlipPack();

    drawing->gameVis = std::make_unique<GameVis>(context);
    // The water heights are read only when the scenario's water flag is set.
    drawing->gameVis->SetWater(m_ground != nullptr && m_ground->GetWaterHeights() != nullptr);
    // The scenes are counted and named only after this call, since the list is meant to show what
    // the running view has registered.
    drawing->gameVis->Start();
    m_counts.scenes = GetSceneCount();
    m_counts.sceneNames.clear();
    for (int32_t i = 0; i < m_counts.scenes; ++i)
    {
        // Joins the names as "A, B, C". Describe later searches this text to say whether a scene
        // was there.
        m_counts.sceneNames += (i > 0 ? ", " : "") + std::string(GetSceneName(i));
    }
    m_drawn = std::move(drawing);
#else
    static_cast<void>(world);
    m_counts.drawnSkipped = "the game view is not part of this build";
#endif
}

// Called from CameraUpdate right after a successful snapshot, so the world can be read. The camera
// and blips are settled first, then the scenes run, and pictures are grabbed last, because they
// read back the finished frame.
void MatchPresentation::DrawFrame(float dt, bool paused)
{
#if AFL2_GAME_VIEW
    pm::Device* device = pm::Device::Instance();
    World* world = m_session.GetWorld();
    const ra::CameraManager* cameras = ra::CameraManager::Instance();
    MiniMapBlipSet* blips = GetMiniMapBlipSet();
    if (m_drawn == nullptr || device == nullptr || world == nullptr || cameras == nullptr ||
        blips == nullptr)
    {
        return;
    }
    Drawing& d = *m_drawn;
    const uint32_t tick = m_session.GetTick();
    // Null once the last picture of the table has been dealt with; from then on the gameplay
    // camera is used.
    const WeatherShotPlan* shot =
        d.weatherShot < std::size(kWeatherShots) ? &kWeatherShots[d.weatherShot] : nullptr;
    // A frame that pictures the cinematic is drawn from its camera; the weather and the match
    // pictures wait for the next frame.
    GameNIS* nis = m_session.GetNISController();
    const bool cinematicPicture = nis != nullptr && d.cinematicPictures.PrepareFrame(*nis);
    if (cinematicPicture)
    {
        // Only the local pointer is cleared. The tick from which a weather camera was held is
        // kept, so a hold in progress goes on counting across this frame.
        shot = nullptr;
    }
    if (shot != nullptr && d.shotHeldFrom == kNotHeld)
    {
        const AtmosphereBlender* blender = GetBlender();
        const ra::RainParticles* rain = d.context->GetRain();
        // Sky and water need no more than their tick. Rain also waits until a blender exists that
        // is not blending and there is at least one drop.
        const bool ready =
            shot->kind != WeatherShotKind::Rain || (blender != nullptr && !blender->IsBlending() &&
                                                    rain != nullptr && !rain->GetDrops().empty());
        if (tick >= shot->firstFrame && ready && m_ground != nullptr)
        {
            d.shotHeldFrom = tick;
        }
    }
    // Tested again after the block above, which may have begun the hold in this very frame; the
    // first held frame is then already drawn from the shot's camera.
    if (shot != nullptr && d.shotHeldFrom != kNotHeld)
    {
        d.camera = WeatherShotCamera(shot->kind, *m_ground);
    }
    else
    {
        // A picture that is not ready yet is dropped for this frame, so the writing part further
        // down passes it over.
        shot = nullptr;
        d.camera = cameras->GetCurrentCamera();
        d.camera.SetAspect(static_cast<float>(kDrawnHeight) / static_cast<float>(kDrawnWidth));
    }

    // Without the HUD's minimap (whose binding fills the blips), one blip per spawned entity in
    // its owner's first paint.
    if (GetPanelMovieID(MiniMapPanel::kPanelSlot) == 0)
    {
        blips->ClearBlips();
        world->VisitEntitiesInIdOrder(
            [&](Entity* entity)
            {
                if (!entity->HasEntityFlag(Entity::EF_Spawned))
                {
                    return;
                }
                const auto colour = m_playerColours.find(entity->GetOwnerID());
                const PropertyBagGroup* blueprint = entity->GetBlueprint();
                const bool building =
                    blueprint != nullptr && QueryStructureExtInfo(*blueprint) != nullptr;
                Math::Vector3f at = entity->GetPosition();
                at.y = kBlipHeight;
                // The top byte makes the blip opaque: a paint of 0x2040C0 becomes 0xFF2040C0.
                // Owners without a known paint get light grey.
                blips->AddBlip(
                    building ? kBlipBuilding : kBlipUnit, at,
                    0xFF000000u | (colour != m_playerColours.end() ? colour->second : 0xC0C0C0u));
            });
    }

    d.gameVis->Frame(dt, paused);
    // Checked after the frame call, which may have rebuilt the view. Comparing with the remembered
    // pointer adds the callback once to a view and again to its replacement; without the test a
    // further copy would be added in each frame.
    if (const GameView* view = d.gameVis->GetGameView();
        view != nullptr && view->GetWorldView() != d.overlayView)
    {
        d.overlayView = view->GetWorldView();
        if (d.overlayView != nullptr)
        {
            d.overlayView->AddGroundOverlayCallback(&DrawInterfaceOnGround, nullptr);
        }
    }
    // The device counts on from frame to frame, so the draws of this frame are a difference: items
    // going from 1000 to 1180 and immediate draws from 40 to 52 give 180 + 12 = 192.
    const pm::DeviceCallCounts before = device->GetCallCounts();
    if (!device->BeginScene())
    {
        // The frame is not counted and no picture is written. A weather shot keeps its place in
        // the table and is tried again with the next frame.
        return;
    }
    RunActiveScenes();
    device->EndScene();
    const pm::DeviceCallCounts after = device->GetCallCounts();
    m_counts.drawCalls =
        (after.drawItems - before.drawItems) + (after.immediateDraws - before.immediateDraws);
    RunFrameHooks();
    // A paused match passes zero time, so these hooks still run but have nothing to advance.
    RunStepHooks(paused ? 0.0f : dt);
    ++m_counts.drawnFrames;
    if (const AtmosphereBlender* blender = GetBlender();
        blender != nullptr && !blender->GetTargetPath().empty())
    {
        // Keeps the bare name for the report: a path ending in "sky/storm.abc" gives "storm".
        m_counts.blendTarget = std::filesystem::path(blender->GetTargetPath()).stem().string();
        // The length while the blend runs (an ended blend keeps none).
        if (blender->GetDuration() > 0.0f)
        {
            m_counts.blendSeconds = blender->GetDuration();
        }
    }
    if (const ra::RainParticles* rain = d.context->GetRain())
    {
        // The highest number over the run, since the rain may have stopped by the time the report
        // is written. The splashes are kept the same way.
        m_counts.rainDrops = std::max(m_counts.rainDrops, rain->GetDrops().size());
    }
    if (const ra::RainSplashMaker* splashes = d.context->GetRainSplashes())
    {
        m_counts.splashes = std::max(m_counts.splashes, splashes->GetSplashes().size());
    }
    if (const GameView* view = d.gameVis->GetGameView(); view != nullptr && view->GetWorldView())
    {
        m_counts.visualsDrawn = view->GetWorldView()->GetLastVisualsDrawn();
    }
    if (const ShadowMapManager* shadows = ShadowMapManager::Instance())
    {
        m_counts.shadowLevel = shadows->GetShadowLevel();
        m_counts.shadowMapSide = shadows->GetResolution();
    }

    if (cinematicPicture)
    {
        // A frame that cannot be read back leaves the picture out.
        const std::unique_ptr<pm::Device::FrameGrab> frame = device->GrabScreen();
        if (d.cinematicPictures.WriteFrame(frame != nullptr ? *frame : pm::Device::FrameGrab{}))
        {
            m_counts.cinematicPictures = d.cinematicPictures.GetWritten();
        }
    }
    if (shot != nullptr && d.shotHeldFrom != kNotHeld && tick >= d.shotHeldFrom + shot->heldFrames)
    {
        // Moves on before the grab is tried, so a picture that fails is not repeated; its flag
        // then stays false and the report calls it not written.
        ++d.weatherShot;
        d.shotHeldFrom = kNotHeld;
        bool& written = shot->kind == WeatherShotKind::Sky     ? m_counts.skyShot
                        : shot->kind == WeatherShotKind::Water ? m_counts.waterShot
                                                               : m_counts.rainShot;
        if (const std::unique_ptr<pm::Device::FrameGrab> frame = device->GrabScreen())
        {
            written = WriteFrameGrabPNG(*frame, shot->path);
        }
    }

    // The frame and the minimap once the match reaches the shot frame.
    if (!d.shotsTaken && !cinematicPicture && tick >= kDrawnShotFrame)
    {
        d.shotsTaken = true;
        if (const std::unique_ptr<pm::Device::FrameGrab> frame = device->GrabScreen())
        {
            m_counts.matchShot = WriteFrameGrabPNG(*frame, kDrawnShotPath);
        }
        // The minimap is read from its scene's own texture and not from the screen, so it can be
        // written even where it is not shown in the frame.
        auto* minimap = dynamic_cast<MiniMapScene*>(FindScene("MiniMapScene"));
        pm::Device::FrameGrab grab;
        if (minimap != nullptr && minimap->GetTexture() != nullptr &&
            device->ReadRenderTexture(*minimap->GetTexture(), grab))
        {
            m_counts.miniMapShot = WriteFrameGrabPNG(grab, kMiniMapShotPath);
        }
    }
#else
    static_cast<void>(dt);
    static_cast<void>(paused);
#endif
}

void MatchPresentation::DebugRenderFrame()
{
    DebugRender::OnFrame();
}

void MatchPresentation::CameraUpdate(float dt, bool paused)
{
    // The world (stepped by the visualisation manager's frames) goes with the match's load
    // steps, before the summary is written: what it did is kept each frame.
    if (SimVis::IsPhysicsRunning())
    {
        *m_physicsCounts = SimVis::GetPhysicsCounts();
    }
    ra::CameraManager* manager = ra::CameraManager::Instance();
    // The camera reads the terrain and the snapshot: never while a step runs.
    if (manager == nullptr || m_session.GetGameplayCamera() == nullptr || !SnapshotWorld())
    {
        return;
    }
    // Reached only after a fresh snapshot. The order counts: the camera moves first, the terrain's
    // chunks are then judged against the new camera, and only then is the frame drawn. A call that
    // falls into a running step does none of this and leaves the update count as it was.
    manager->Update(dt, 0);
    UpdateGround();
    DrawFrame(dt, paused);
    ++m_counts.cameraUpdates;
    m_counts.eye = manager->GetCurrentCamera().GetPosition();
    m_counts.following = m_session.GetGameplayCamera()->IsFollowing();
}

// Has to be true before EffectsListenerCamera is called, which follows the same three pointers
// without testing them.
bool MatchPresentation::HasEffectsListener() const
{
    const FXManager* effects = FXManager::Instance();
    return effects != nullptr && effects->GetObjectManager() != nullptr &&
           ra::CameraManager::Instance() != nullptr;
}

void MatchPresentation::EffectsListenerCamera()
{
    FXManager::Instance()->GetObjectManager()->m_viewerPosition =
        ra::CameraManager::Instance()->GetCurrentCamera().GetPosition();
}

void MatchPresentation::UpdateGround()
{
    const ra::CameraManager* manager = ra::CameraManager::Instance();
    if (m_drawing == nullptr || manager == nullptr)
    {
        return;
    }
    // The terrain is brought up to date before its chunks are tested against the camera, so the
    // visibility belongs to the current ground.
    m_terrain->Update();
    m_terrain->UpdatePassVisibility(manager->GetCurrentCamera(), 0, 0);
    int32_t visible = 0;
    for (const Dirt::TerrainPassView::Entry& entry : m_drawing->GetChunks().GetPassView(0).entries)
    {
        // Only nodes made of a single chunk are counted, so a node that covers several adds
        // nothing and the figure can be set against the number of chunks.
        visible += entry.node != nullptr && entry.node->IsSingleChunk() && entry.visible ? 1 : 0;
    }
    m_counts.chunksVisible = visible;
    m_counts.chunksCulled = m_drawing->GetChunksCulled();
    CountGroundMarks();
}

void MatchPresentation::CountGroundMarks()
{
    SplatCompositorInterface::HandleVector handles;
    if (const SplatCompositorInterface* splats = m_terrain->GetSplats())
    {
        splats->Collect(handles, nullptr);
        m_counts.splats = static_cast<uint32_t>(handles.size());
        // Counted afresh at each call, so the sum has to start from zero.
        m_counts.persistentSplats = 0;
        for (const SplatCompositorInterface::Handle& splat : handles)
        {
            // A splat whose flags cannot be read counts as not persistent, because the test stops
            // at the failed call.
            uint32_t flags = 0;
            m_counts.persistentSplats += splats->GetFlags(splat, flags) &&
                                                 (flags & SplatCompositorInterface::kFlagPersistent)
                                             ? 1
                                             : 0;
        }
    }
    if (const StripCompositorInterface* strips = m_terrain->GetStrips())
    {
        StripCompositorInterface::HandleVector listed;
        strips->ListStrips(listed);
        m_counts.strips = static_cast<uint32_t>(listed.size());
    }
    // Cleared before the search, so a terrain without grass reports 0 and not an older figure.
    m_counts.grassCells = 0;
    const auto* grass = dynamic_cast<const Dirt::GrassManager*>(m_terrain->GetGrass());
    const Dirt::TerrainGrid& grid = m_terrain->GetCore().grid;
    // The null test stands in the loop's condition, so without grass not one chunk is visited. A
    // chunk without cells is passed over, and a cell counts only if both its type and its density
    // are non-zero.
    for (uint32_t row = 0; grass != nullptr && row < grid.chunksZ; ++row)
    {
        for (uint32_t column = 0; column < grid.chunksX; ++column)
        {
            if (const Dirt::GrassCellGrid* cells = grass->GetCells(column, row))
            {
                m_counts.grassCells += static_cast<uint32_t>(
                    std::count_if(cells->cells.begin(), cells->cells.end(),
                                  [](const Dirt::GrassCell& cell)
                                  { return cell.type != 0 && cell.density != 0; }));
            }
        }
    }
}

// Does nothing while a step job runs, so a periodic action that falls due then waits for the next
// call that gets through. The actions are timed by the session's tick, not by the number of calls.
void MatchPresentation::OnFrameEnd()
{
    if (m_session.GetGameplayCamera() == nullptr || m_session.IsStepJobRunning())
    {
        return;
    }
    const uint32_t frame = m_session.GetTick();
    m_counts.sounds = LuaSoundLib::GetPlayCount() - m_soundsAtStart;
    CountVisuals();
    // Several frames may end on the same tick; the walk over the entities is made once for it.
    if (frame != m_colouredFrame)
    {
        // Actors made since: their player's colours.
        m_colouredFrame = frame;
        if (World* world = m_session.GetWorld())
        {
            ColourActors(*world);
        }
    }
    // Counts from the tick at which it last fired. With a period of 30 and a last event at 30, a
    // call that first gets through at 62 fires with index 62 / 30 = 2, and the next is due at 92
    // with index 3. Two events are at least a period apart, so the index rises each time.
    if (frame >= m_lastKeyFrame + kKeyFrames)
    {
        m_lastKeyFrame = frame;
        OfferKeyEvent(frame / kKeyFrames);
    }
    if (frame >= m_lastShakeFrame + kShakeFrames)
    {
        m_lastShakeFrame = frame;
        Shake();
    }
    if (frame >= m_lastPickFrame + kPickFrames)
    {
        m_lastPickFrame = frame;
        Pick();
    }
    if (frame >= m_lastShotFrame + kScreenshotFrames)
    {
        m_lastShotFrame = frame;
        TakeShot(frame);
    }
}

void MatchPresentation::OfferKeyEvent(uint32_t index)
{
    // Zoom in, zoom out, then the focus key pressed and released (the follow stays on).
    Plat::InputEvent event;
    // The four turns are: 0 wheel up by 1, 1 wheel down by 1, 2 key pressed, 3 key released. Wheel
    // and key movements cancel out over a full round, so the zoom does not drift and the key is
    // not left down.
    switch (index % 4)
    {
        case 0:
        case 1:
            event.type = Plat::InputEvent_Wheel;
            event.device = Plat::InputDevice_Mouse;
            event.wheel = index % 4 == 0 ? 1.0f : -1.0f;
            break;
        default:
            event.type = index % 4 == 2 ? Plat::InputEvent_KeyPress : Plat::InputEvent_KeyRelease;
            event.device = Plat::InputDevice_Keyboard;
            event.key = CameraKeyControls::kFocusKey;
            break;
    }
    Plat::Input::PushEvent(event);
    // Counts what was offered. What the camera really took is counted by the handler registered in
    // Start, so the two figures can differ.
    ++m_counts.keyEvents;
}

void MatchPresentation::Shake()
{
    if (!m_focus->alive)
    {
        return;
    }
    // Lives on the stack for this one call and carries a copy of the position, so the shake is
    // given the place from the last snapshot.
    PointContext context(m_focus->position);
    const CamShakeCommandFunction::Arguments arguments{{"duration", dca::GetKey("0.5")},
                                                       {"target", dca::GetKey("origin")},
                                                       {"intensity", dca::GetKey("0.4")},
                                                       {"radius", dca::GetKey("60")},
                                                       {"falloff", dca::GetKey("1")}};
    // Only a shake that the command reports as done is counted; the arguments are passed as keys
    // made from text, as the command takes them.
    if (CamShakeCommandFunction().Execute(arguments, &context))
    {
        ++m_counts.shakes;
    }
}

void MatchPresentation::TakeShot(uint32_t frame)
{
    const Squad* squad = nullptr;
    if (World* world = m_session.GetWorld())
    {
        squad = world->GetSquadFromID(m_focus->squad);
    }
    const auto colour =
        squad != nullptr ? m_playerColours.find(squad->GetOwnerID()) : m_playerColours.end();
    // Must be set before the screenshot is asked for, because the read-back hook fills the frame
    // with it. A lost squad or an owner without a known paint gives dark grey; the top byte makes
    // it opaque.
    m_shotColour = 0xFF000000u | (colour != m_playerColours.end() ? colour->second : 0x404040u);
    // The tick is padded to five digits so that the files sort by name: tick 300 gives
    // presentation_f00300.tga.
    if (TakeScreenshot(db::Format("SCREEN:presentation_f%05u.tga", frame), false, false))
    {
        ++m_counts.screenshots;
    }
    else
    {
        ++m_counts.screenshotsFailed;
    }
}

void MatchPresentation::Pick()
{
    CameraHitTestingInterface* hits = m_session.GetCameraHitTesting();
    const World* world = m_session.GetWorld();
    ra::CameraManager* manager = ra::CameraManager::Instance();
    if (hits == nullptr || world == nullptr || manager == nullptr)
    {
        return;
    }
    const Math::Camera& camera = manager->GetCurrentCamera();
    // Given as fractions of the screen, so the middle holds for any resolution.
    const Math::Vector2f centre{0.5f, 0.5f};
    ++m_counts.picks;
    if (hits->PickEntityAtScreenPoint(camera, centre, nullptr) != nullptr)
    {
        ++m_counts.entityPicks;
    }
    bool onTerrain = false;
    Math::Vector3f ground;
    hits->PickTerrain(m_ground.get(), camera, centre, onTerrain, ground);
    // The flag starts as false and is set by the pick, so a miss adds nothing. This and the other
    // pick counts add up over the match, while the number in view below is simply that of the last
    // pick.
    m_counts.terrainPicks += onTerrain ? 1 : 0;
    EntityAnimatorGroupTemp inView;
    hits->CollectEntitiesInViewport(camera, nullptr, inView, nullptr);
    m_counts.entitiesInView = inView.size();
}

void MatchPresentation::CinematicUpdate(float advance)
{
    if (GameNIS* nis = m_session.GetNISController())
    {
#if AFL2_GAME_VIEW
        // While drawn, the playback is held at the times its pictures are taken.
        if (m_drawn != nullptr)
        {
            advance = m_drawn->cinematicPictures.LimitAdvance(*nis, advance);
        }
#endif
        nis->Update(advance);
    }
}

std::string MatchPresentation::DescribeCinematic() const
{
    const GameNIS* nis = m_session.GetNISController();
    if (nis == nullptr || nis->GetPlayRecord().name.empty())
    {
        return "none played";
    }
    const GameNIS::PlayRecord& r = nis->GetPlayRecord();
    // Picks the singular for exactly one: 1 gives "1 cut", while 0 and 2 give "0 cuts" and "2
    // cuts".
    auto count = [](uint32_t value, const char* one, const char* many)
    { return db::Format("%u %s", value, value == 1 ? one : many); };
    return db::Format("%s %s (%.1f s, %u frames at %u fps, ", r.name.c_str(),
                      r.ended ? "played" : "started", static_cast<double>(r.length), r.frames,
                      r.frameRate) +
           count(r.actors, "actor", "actors") + ", " + count(r.sounds, "sound", "sounds") + ", " +
           count(r.cuts, "cut", "cuts") + ", " + count(r.fades, "fade", "fades") + ", " +
           count(r.cards, "card", "cards") +
           db::Format(", camera pinned %u frames)", r.pinnedFrames);
}

std::string MatchPresentation::DescribeCinematicPictures() const
{
#if AFL2_GAME_VIEW
    const GameNISPictures* pictures = m_drawn != nullptr ? &m_drawn->cinematicPictures : nullptr;
    if (pictures == nullptr || pictures->GetCinematic().empty())
    {
        return "none (no cinematic played while drawn)";
    }
    std::string text = pictures->GetCinematic() + " from its camera:";
    const std::vector<float>& times = pictures->GetTimes();
    for (size_t i = 0; i < times.size(); ++i)
    {
        // Pictures are numbered from 1, so the path of the first time uses i + 1. The same path is
        // then searched for in the list of written files, which is how a picture left out shows up
        // as not written.
        const std::string path = GameNISPictures::PicturePath(pictures->GetCinematic(), i + 1);
        const bool written =
            std::find(m_counts.cinematicPictures.begin(), m_counts.cinematicPictures.end(), path) !=
            m_counts.cinematicPictures.end();
        text += db::Format("%s %s (%.2f s) %s", i == 0 ? "" : ",", path.c_str(),
                           static_cast<double>(times[i]), written ? "written" : "not written");
    }
    return text;
#else
    return "none (the game view is not part of this build)";
#endif
}

std::string MatchPresentation::Describe() const
{
    // Most figures come from these kept counts and not from live objects, since the world and its
    // visuals may have ended by the time the report is asked for.
    const Counts& c = m_counts;
    // The camera's update count and its eye follow the frame clock, so they are left out: the
    // lines say the same on every run.
    std::string text = c.followedSquad != kNoSquad
                           ? db::Format("camera: follows squad %u%s", c.followedSquad,
                                        c.following ? "" : " (follow ended)")
                           : std::string("camera: follows no squad");
    text += db::Format("\nkey events: %u (taken by the camera %u)", c.keyEvents, c.keyEventsTaken);
    text += db::Format("\nsounds played: %u (presentation script %s)", c.sounds,
                       c.scriptRan ? "ran" : "none");
    text += db::Format("\ncamera shakes: %u", c.shakes);
    text += db::Format("\nteam colours: players %u, on actors %u", c.chapters, c.colouredActors);
    text += db::Format("\nscreenshots taken: %u (failed %u)", c.screenshots, c.screenshotsFailed);
    text += db::Format(
        "\npicks: %u of the screen centre (an entity there %u, the terrain %u), entities in "
        "view at the last %u",
        c.picks, c.entityPicks, c.terrainPicks, c.entitiesInView);
    text += m_ground != nullptr
                ? db::Format(
                      "\nground: a height mirror of %u x %u samples, %u deformation "
                      "patches applied",
                      m_ground->GetSamplesX(), m_ground->GetSamplesZ(), m_ground->GetAppliedCount())
                : std::string("\nground: no terrain");
    if (m_drawing != nullptr)
    {
        text += db::Format("\nterrain chunks %u (visible %d, occlusion-culled %d)", c.terrainChunks,
                           c.chunksVisible, c.chunksCulled);
        text += db::Format("\nground marks: splats %u (%u persistent), strips %u, grass cells %u",
                           c.splats, c.persistentSplats, c.strips, c.grassCells);
    }
    // The casts make the arguments fit the format: a 64-bit count is not of type unsigned long
    // long on every platform, and a variadic call does not convert it.
    text += db::Format(
        "\nvisuals: %llu viz objects for %llu entities at the end (created %llu, moved %llu, "
        "destroyed %llu, orphaned %llu), dispatch %llu records in %llu queues",
        static_cast<unsigned long long>(c.vizObjects),
        static_cast<unsigned long long>(c.spawnedEntities),
        static_cast<unsigned long long>(c.visualsCreated),
        static_cast<unsigned long long>(c.visualsMoved),
        static_cast<unsigned long long>(c.visualsDestroyed),
        static_cast<unsigned long long>(c.visualsOrphaned),
        static_cast<unsigned long long>(c.dispatchRecords),
        static_cast<unsigned long long>(c.dispatchQueues));
    // A stored reason means drawing was tried and given up; a renderer name means it ran. If
    // neither is set, Start never got that far and no line is written.
    if (!c.drawnSkipped.empty())
    {
        text += "\ndrawn: skipped (" + c.drawnSkipped + ")";
    }
    else if (!c.renderer.empty())
    {
        // The frame count follows the frame clock; the run's summary prints it as it stands.
        text += db::Format(
            "\ndrawn: %s, %d x %d, %d scenes (%s), %u frames, %d draw calls a frame, %d visuals "
            "drawn, shadow level %d (maps of %d texels)",
            c.renderer.c_str(), kDrawnWidth, kDrawnHeight, c.scenes, c.sceneNames.c_str(),
            c.drawnFrames, c.drawCalls, c.visualsDrawn, c.shadowLevel, c.shadowMapSide);
        // Searches the joined scene names for a part of the text, so a scene with a longer name
        // that contains the wanted one also counts as on.
        const auto has = [&](const char* scene)
        { return c.sceneNames.find(scene) != std::string::npos ? "on" : "off"; };
        // The blend text is a temporary string whose characters are passed on directly. It lasts
        // until the end of this whole statement, so the pointer is valid while the line is
        // formatted; it could not be stored for later use.
        text += db::Format(
            "\nweather: %s (sun %.0f/%.0f, fog %.0f-%.0f, light grid %d x %d), %s, water view %s, "
            "post-process %s, rain %zu drops, %zu splashes placed",
            c.worldAtmosphere ? "the map's own atmosphere" : "the default atmosphere",
            static_cast<double>(c.sunHeading), static_cast<double>(c.sunPitch),
            static_cast<double>(c.fogStart), static_cast<double>(c.fogEnd), c.gridColumns,
            c.gridRows,
            c.blendTarget.empty() ? "no blend"
                                  : db::Format("blended to %s in %.1f s", c.blendTarget.c_str(),
                                               static_cast<double>(c.blendSeconds))
                                        .c_str(),
            has("WaterScene"), has("PostProcess"), c.rainDrops, c.splashes);
        const auto said = [](bool written) { return written ? "written" : "not written"; };
        text += db::Format("\ndrawn pictures: %s %s, %s %s, %s %s, %s %s, %s %s", kDrawnShotPath,
                           said(c.matchShot), kMiniMapShotPath, said(c.miniMapShot), kSkyShotPath,
                           said(c.skyShot), kWaterShotPath, said(c.waterShot), kRainShotPath,
                           said(c.rainShot));
        text += "\ncinematic pictures: " + DescribeCinematicPictures();
    }
    // Does the cast to unsigned long long for the long argument lists below.
    const auto n = [](uint64_t value) { return static_cast<unsigned long long>(value); };
    text += db::Format(
        "\nanimator visuals: %llu from %llu blueprints (%llu defaults), attachments %llu, "
        "behaviours started %llu, actions run %llu (commands %llu, without function %llu), "
        "command blueprints %llu, actions %llu from %llu files",
        n(c.animatorVisuals), n(c.blueprintsLoaded), n(c.blueprintDefaults), n(c.attachments),
        n(c.behavioursStarted), n(c.actionsRun), n(c.commandsRun), n(c.commandsWithoutFunction),
        n(c.commandBlueprints), n(c.globalActions), n(c.actionFiles));
    text += db::Format("\neffects: started by the animators' actions, at most %llu alive at once",
                       n(c.effectObjects));
    // Its steps and frames follow the frame clock, like the drawn frames.
    text += "\n" + (SimVis::IsPhysicsRunning() ? SimVis::DescribePhysics()
                                               : SimVis::DescribePhysics(*m_physicsCounts));
    // What the visuals' actions did: counts since the process began (one match a process). The
    // effect viz objects are the wrappers made for effects over the run (they go when their
    // effects finish, so none may be left at the end).
    const SimVis::MaterialTriggerCounts triggers = SimVis::GetMaterialTriggerCounts();
    // Mixes two kinds of figures: the number of commands is the one kept by the last CountVisuals,
    // the others are read at this moment. The culled ragdolls are the sum from two orphan
    // managers, the general one and the one for rigs.
    text += db::Format(
        "\nvisual actions: %llu commands (sound_attach %llu, set_team_colour %llu, footfalls %llu "
        "with %llu fallbacks), ragdolls %llu (orphaned %llu, culled %llu), explosions %llu "
        "(props thrown %llu), terrain actions %llu, effect viz objects %llu",
        n(c.commandsRun), n(SimVis::GetSoundAttachCount()), n(SimVis::GetTeamColourCount()),
        n(triggers.footfalls), n(triggers.footfallFallbacks), n(AnimatorVisual::GetRagdollCount()),
        n(AnimatorVisual::GetOrphanedCount()),
        n(Phy::OrphanManager::General().GetCulledCount() +
          Phy::OrphanManager::Rig().GetCulledCount()),
        n(SimVis::GetExplosionCount()), n(Phy::GetPushedBodyCount()),
        n(TerrainAnimator::GetStartedCount()), n(FXVizObject::GetMadeCount()));
    text += "\ncinematic: " + DescribeCinematic();
    return text;
}
