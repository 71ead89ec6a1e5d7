// The in-game interface's world side on the GL device (OpenGL through EGL on the software
// rasteriser; skipped with EGL's error when no device can be made), 1280 x 720: the scripted
// match on ash_fields with its visuals, the interface's mirror and the in-game interface of the
// first player over it, drawn through the game view with the decorator layer over the world,
// from a camera over the first player's first squad and the strategic point nearest to it.
// The first squad is selected. Pixels are checked at points projected from the world: each
// plate's health bar above its unit, the resource point's plate over the point, the selection
// rings on the ground at their radius, and a damage kicker over a unit the test hits. The frame
// is written to "world_ui.png" in the test's temporary folder. The HUD's minimap shows the map
// picture of ash_fields with each visible squad's blip at the point the panel gives for it (the
// frame with the HUD, "minimap.png"), and the capture of the strategic point, raised a few
// frames before the picture, is in the event cues' list. The match's checksum stream is the one
// of the same match without the interface.
#include <stdlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/filesystem/filepath.h"
#include "engine/localizer/localizer.h"
#include "engine/math/camera.h"
#include "engine/platform/options.h"
#include "engine/platform/window.h"
#include "engine/prismel/device.h"
#include "engine/prismel/pngfile.h"
#include "engine/util/dictionary.h"
#include "engine/util/resource/warehouse.h"
#include "engine/util/systemconfig.h"
#include "game/dirt/heightmirror.h"
#include "game/dirt/terrain.h"
#include "game/dirt/terrainrenderstate.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/scripting/scriptinglibraries.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/animator/actoranimator.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/extensions/squadholdableext.h"
#include "game/gamemod/simulation/extensions/strategicpointext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemodui/bindings/bindingeventcues.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/decoratorkinds.h"
#include "game/gamemodui/decorators/decorator.h"
#include "game/gamemodui/decorators/decoratormanager.h"
#include "game/gamemodui/hudqueries.h"
#include "game/gamemodui/modui.h"
#include "game/gamemodui/newselectioncl.h"
#include "game/gamemodui/newuiselection.h"
#include "game/gamemodui/panels/minimappanel.h"
#include "game/gamemodui/panels/selectionrings.h"
#include "game/gamemodui/uianimator.h"
#include "game/gamemodui/uientity.h"
#include "game/gamemodui/uisquad.h"
#include "game/gamemodui/uiworld.h"
#include "game/scaleform/sfmovieloader.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/uirenderresources.h"
#include "game/simvis/animatordispatchexecutor.h"
#include "game/simvis/animatorvisual.h"
#include "game/simvis/animatorvisualfactory.h"
#include "game/viz/gameview.h"
#include "game/viz/minimapblipset.h"
#include "game/viz/scene.h"
#include "game/viz/terrainvisual.h"
#include "game/viz/vizmanager.h"
#include "game/viz/worldview.h"
#include "game/viz/worldviscontext.h"
#include "kits/gfx/gfx.h"
#include "pixelcamera.h"
#include "shared/renderanim/atmospherestate.h"
#include "shared/renderanim/cameramanager.h"
#include "shared/renderanim/renderanim.h"
#include "shared/renderanim/shadowmapmanager.h"
#include "shared/userinterfaceproxies/renderproxy.h"
#include "support/ashfieldsscript.h"
#include "support/ashfieldsstart.h"
#include "support/quietgameui.h"
#include "support/renderdevice.h"
#include "support/uipicture.h"

namespace
{
constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;
constexpr int kShotFrame = 60;
constexpr int kSelectFrame = 40;
constexpr int kHitFrame = kShotFrame - 5;  // half a second before the picture
// Two seconds before the picture: the cue list lets each new cue slide in after the one before.
constexpr int kCaptureFrame = kShotFrame - 20;
// The sample map as the scenario gives it to the in-game interface.
constexpr const char* kScenarioPath = "data:maps\\freeforall\\ash_fields";
constexpr uint32_t kMapSide = 256;
constexpr const char* kMapPicture = "/Maps/FreeForAll/ash_fields_mm.png";
constexpr int32_t kSquadBlipKind = 3;
constexpr uint32_t kSelectedBlipColour = 0xFFFFFFFFu;
constexpr float kFrameTime = 0.1f;
constexpr float kDamage = 12.0f;
// The damage kicker's red.
constexpr uint32_t kKickerRed = 0xFFFF0000u;

using Grab = pm::Device::FrameGrab;
using testsupport::Near;
using testsupport::PixelAt;

// A plate as the picture shows it: the bar's colour, and the point the plate stands on.
struct Plate
{
    uint32_t entity = 0;
    uint32_t barColour = 0;
    int32_t x = 0, y = 0;                              // the projected anchor
    int32_t left = 0, top = 0, right = 0, bottom = 0;  // the plate's viewport, right exclusive
};

// A point on a selection ring, projected.
struct RingPoint
{
    int32_t x = 0, y = 0;
    uint32_t colour = 0;
};

// A squad's blip on the minimap: its colour and the window point the panel gives its position.
struct MapBlip
{
    uint32_t colour = 0;
    Math::Vector3f position;
    bool onScreen = false;
    int32_t x = 0, y = 0;
};

struct Pictures
{
    std::string skip;
    bool loaded = false;
    Grab frame;
    Grab ground;  // the frame without the decorators
    std::vector<Plate> plates;
    bool pointInView = false;
    int32_t pointX = 0, pointY = 0;  // the resource point's plate anchor, projected
    int32_t pointLeft = 0, pointTop = 0, pointRight = 0, pointBottom = 0;
    bool pointPlate = false;
    std::vector<RingPoint> ringPoints;
    size_t rings = 0;
    bool hitInView = false;
    int32_t hitX = 0, hitY = 0;
    // The frame with the HUD, the squads' blips and where the selected squad's blip stands.
    Grab hud;
    std::vector<MapBlip> blips;
    bool selectedKnown = false;
    Math::Vector3f selectedPosition;
    // The map picture's texels at the window points the panel gives their world points, clear
    // of the blips and of the camera marker (at the map's centre while no camera is given).
    struct MapPoint
    {
        int32_t x = 0, y = 0;
        uint32_t texel = 0;
        bool feature = false;  // a texel unlike the picture's ground colour
    };
    std::vector<MapPoint> mapPoints;
    bool mapShown = false;
    // The strategic point captured and the cues shown at the picture.
    uint32_t strategicPoint = 0;
    Math::Vector3f strategicPointPosition;
    std::vector<CueEntry> cues;
    std::vector<uint32_t> checksums;
    std::vector<uint32_t> bareChecksums;
};

Grab DrawFrame()
{
    pm::Device* device = pm::Device::Instance();
    Grab grab;
    if (device->BeginScene())
    {
        RunActiveScenes();
        if (SFMovieManager* movies = SFMovieManager::Instance())
        {
            movies->RenderLayers();
        }
        device->EndScene();
    }
    if (const std::unique_ptr<Grab> frame = device->GrabScreen())
    {
        grab = *frame;
    }
    return grab;
}

void DrawInterfaceOnGround(const Math::Camera& /*camera*/, void* /*userData*/)
{
    if (ModUI* ui = ModUI::Instance())
    {
        ui->UpdateVisuals();
    }
}

// The viewport of a decorator's movie in the frame.
bool ViewportOf(const Decorator& decorator, int32_t& left, int32_t& top, int32_t& right,
                int32_t& bottom)
{
    GFxPtr<GFxMovieView> view(decorator.GetMovieView());
    if (!view)
    {
        return false;
    }
    GFxViewport viewport;
    view->GetViewport(&viewport);
    left = viewport.left;
    top = viewport.top;
    right = viewport.left + viewport.width;
    bottom = viewport.top + viewport.height;
    return viewport.width > 0 && viewport.height > 0;
}

// The map picture as the sample data holds it, top row first; empty when it cannot be read.
pm::PNGImage ReadMapPicture()
{
    std::ifstream file(std::string(AFL2_SAMPLE_DATA) + kMapPicture, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
    std::optional<pm::PNGImage> image = pm::ReadPNG(bytes.data(), bytes.size());
    return image ? *image : pm::PNGImage{};
}

// The minimap at the picture: the squads' blips and the selected squad's place, and texels of
// the map picture where no blip and no camera marker lies over them, each at the window point
// the panel gives its world point.
void RecordMiniMap(Pictures& p, const ModWorld& world, uint32_t selectedSquad)
{
    const MiniMapPanel* panel = ModUI::Instance()->GetMiniMapPanel();
    const MiniMapBlipSet* set = GetMiniMapBlipSet();
    if (panel == nullptr || set == nullptr)
    {
        return;
    }
    p.mapShown = !panel->GetBackgroundImageName().empty() && set->IsEnabled();
    const auto toWindow = [&](const Math::Vector3f& at, int32_t& x, int32_t& y)
    {
        float fx = 0.0f;
        float fy = 0.0f;
        if (!panel->WorldToScreen(at, fx, fy))
        {
            return false;
        }
        x = static_cast<int32_t>(std::floor(fx * static_cast<float>(kWidth)));
        y = static_cast<int32_t>(std::floor(fy * static_cast<float>(kHeight)));
        return x >= 0 && x < kWidth && y >= 0 && y < kHeight;
    };
    for (const MiniMapBlipSet::Blip& blip : set->GetBlips())
    {
        if (blip.kind != kSquadBlipKind)
        {
            continue;
        }
        MapBlip made;
        made.colour = blip.colour;
        made.position = blip.position;
        made.onScreen = toWindow(blip.position, made.x, made.y);
        p.blips.push_back(made);
    }
    if (const Squad* squad = selectedSquad != 0 ? world.GetSquadFromID(selectedSquad) : nullptr;
        squad != nullptr && !squad->GetMemberIDs().empty())
    {
        if (const Entity* lead = world.GetEntityFromID(squad->GetMemberIDs().front()))
        {
            p.selectedKnown = true;
            p.selectedPosition = lead->GetPosition();
        }
    }

    const pm::PNGImage picture = ReadMapPicture();
    if (picture.width <= 0 || picture.height <= 0)
    {
        return;
    }
    const auto texel = [&](int32_t x, int32_t y)
    { return picture.pixels[static_cast<size_t>(y) * picture.width + x]; };
    const uint32_t groundColour = texel(picture.width / 8, picture.height / 8);
    const float worldPerTexel = static_cast<float>(kMapSide) / static_cast<float>(picture.width);
    // Clear of the blips (a 32-pixel blip at scale 1/2 spans 16 units each way) and of the
    // camera marker at the map's centre.
    const auto covered = [&](const Math::Vector3f& at)
    {
        if (at.x * at.x + at.z * at.z < 24.0f * 24.0f)
        {
            return true;
        }
        return std::any_of(set->GetBlips().begin(), set->GetBlips().end(),
                           [&](const MiniMapBlipSet::Blip& blip) {
                               return std::abs(blip.position.x - at.x) < 24.0f &&
                                      std::abs(blip.position.z - at.z) < 24.0f;
                           });
    };
    for (int32_t ty = 2; ty < picture.height - 2; ty += 2)
    {
        for (int32_t tx = 2; tx < picture.width - 2; tx += 2)
        {
            // Only texels inside a patch of one colour, which filtering leaves as they are.
            const uint32_t colour = texel(tx, ty);
            bool uniform = true;
            for (int32_t dy = -2; dy <= 2 && uniform; ++dy)
            {
                for (int32_t dx = -2; dx <= 2 && uniform; ++dx)
                {
                    uniform = Near(texel(tx + dx, ty + dy), colour, 8);
                }
            }
            const bool feature = !Near(colour, groundColour, 30);
            if (!uniform || (!feature && (tx % 16 != 0 || ty % 16 != 0)))
            {
                continue;
            }
            // Texel (tx, ty) holds the world point left to right in x and top to bottom
            // against z.
            const Math::Vector3f at{(static_cast<float>(tx) + 0.5f) * worldPerTexel -
                                        static_cast<float>(kMapSide) * 0.5f,
                                    0.0f,
                                    static_cast<float>(kMapSide) * 0.5f -
                                        (static_cast<float>(ty) + 0.5f) * worldPerTexel};
            Pictures::MapPoint point;
            point.texel = colour;
            point.feature = feature;
            if (!covered(at) && toWindow(at, point.x, point.y))
            {
                p.mapPoints.push_back(point);
            }
        }
    }
}

// The scripted match to kShotFrame; with `pictures` the game view and the interface run over
// the GL device and the pictures are taken.
std::vector<uint32_t> RunMatch(Pictures* pictures)
{
    ActionInfoRegistry::Global().DestroyAll();
    std::vector<uint32_t> checksums;
    const bool draw = pictures != nullptr;
    ActorAnimator discard;
    AnimatorDispatch& dispatch = AnimatorDispatch::Instance();
    dispatch.Clear();
    if (draw)
    {
        Viz::Manager::Initialize();
        Viz::Manager::Instance()->RegisterFactory(new AnimatorVisualFactory(),
                                                  AnimatorVisualFactory::kPrefix);
        CreateSceneRegistry();
        ShadowMapManager::Create();
        // The minimap's blips, which the panel and the minimap binding fill.
        CreateMiniMapBlipSet();
        GetMiniMapBlipSet()->BuildBlipPack();
    }
    {
        AnimatorDispatchExecutor executor;
        executor.SetLocalPlayerIndex(0);
        ActorAnimator& sink = draw ? static_cast<ActorAnimator&>(executor) : discard;
        const testsupport::AshFieldsMatch match(AFL2_SAMPLE_DATA, 2);
        ModWorld* world = match.GetWorld();
        std::unique_ptr<WorldVisContext> context;
        std::unique_ptr<GameView> view;
        std::unique_ptr<Dirt::HeightMirror> heights;
        std::unique_ptr<UIWorld> mirror;
        std::set<uint32_t> registered;
        testsupport::QuietGameUI session;
        Math::Camera camera;
        // The session's game events, which the interface listens to.
        GameEventSys events;
        if (draw)
        {
            GameEventSys::SetInstance(&events);
        }
        if (world == nullptr || world->GetVesk() == nullptr ||
            !testsupport::LoadAshFieldsScript(*world->GetVesk()))
        {
            return checksums;
        }
        if (pictures != nullptr)
        {
            pictures->loaded = true;
        }
        {
            GameEventSys::SimulationScope scope;
            world->SimulatePre(true);
        }
        dispatch.HandOver();
        dispatch.Execute(sink);
        auto* terrain = dynamic_cast<Dirt::Terrain*>(world->GetTerrain());
        if (draw && terrain != nullptr)
        {
            heights = std::make_unique<Dirt::HeightMirror>(*terrain);
            terrain->AttachRenderState(std::make_unique<Dirt::TerrainRenderState>(
                *terrain, *heights, *pm::Device::Instance()));
            context = std::make_unique<WorldVisContext>();
            context->SetTerrain(terrain);
            context->SetHeightMirror(heights.get());
            auto atmosphere = std::make_unique<ra::Atmosphere>();
            atmosphere->SetSunDirection(30.0f, 50.0f);
            context->SetAtmosphere(std::move(atmosphere));
            context->GetAtmosphere()->ApplyAll();
            context->PushCamera(&camera);
            CreateTerrainVisuals(*Viz::Manager::Instance(), terrain, heights.get());
            view = std::make_unique<GameView>(context.get());
            view->Setup(false, false, context->GetAtmosphere());
            view->GetWorldView()->AddGroundOverlayCallback(&DrawInterfaceOnGround, nullptr);
            ra::CameraManager::Instance()->PushCamera(&camera);
        }
        // The mirror takes every new entity's visual, as the session gives them.
        const auto registerVisuals = [&]
        {
            world->VisitEntitiesInIdOrder(
                [&](Entity* entity)
                {
                    Visual* visual = executor.FindVisual(entity->GetID());
                    if (mirror != nullptr && visual != nullptr &&
                        registered.insert(entity->GetID()).second)
                    {
                        mirror->RegisterEntityVisual(visual, entity->GetID());
                    }
                });
        };
        Player* local = world->GetPlayerAt(0);
        uint32_t selectedSquad = 0;
        uint32_t hitEntity = 0;
        for (int frame = 1; frame <= kShotFrame && !world->IsGameOver(); ++frame)
        {
            if (mirror != nullptr)
            {
                mirror->SwapSyncBuffers();
            }
            {
                // The step raises its game events, as the session's step does.
                GameEventSys::SimulationScope scope;
                world->Simulate();
            }
            checksums.push_back(testsupport::WorldChecksum(*world));
            if (mirror != nullptr)
            {
                mirror->PublishSimulationState();
            }
            dispatch.HandOver();
            dispatch.Execute(sink);
            if (!draw)
            {
                continue;
            }
            if (mirror == nullptr)
            {
                // The interface comes once the first step has placed the players' units.
                mirror = std::make_unique<UIWorld>();
                registerVisuals();
                mirror->SetLocalPlayer(local);
                mirror->AttachToWorld(*world);
                UICreationContext creation;
                creation.gameUI = &session;
                creation.scenarioPath = kScenarioPath;
                creation.mapWidth = kMapSide;
                creation.mapHeight = kMapSide;
                // The damage texts are shown by the command-line switch.
                const char* argv[] = {"test", "-show_damage_kickers"};
                Plat::Options::SetCommandLine(2, argv);
                ModUI::Create(local, mirror.get(), creation);
                // The HUD's layer with the minimap, hidden at creation.
                SFMovieManager::Instance()->SetLayerVisible(MiniMapPanel::kLayer, true);
                SFMovieManager::Instance()->ProcessRequestQueue();
            }
            registerVisuals();
            mirror->SyncFromSimulation();
            executor.GetUpdateList().MarkNewFrame();
            executor.GetUpdateList().SetFraction(1.0f);
            executor.GetUpdateList().ProcessNewFrame();

            // The camera over the first squad of the first player and its nearest point.
            const Squad* first = nullptr;
            for (const Squad* squad : world->GetSquadsInIdOrder())
            {
                if (squad->GetOwnerID() == local->GetID() && !squad->GetMemberIDs().empty())
                {
                    first = squad;
                    break;
                }
            }
            const Entity* lead =
                first != nullptr ? world->GetEntityFromID(first->GetMemberIDs().front()) : nullptr;
            if (lead != nullptr)
            {
                const Math::Vector3f at = lead->GetPosition();
                camera = pixeltest::LookAt({at.x - 15.0f, at.y + 40.0f, at.z - 40.0f}, at, kWidth,
                                           kHeight, 1000.0f);
                camera.SetViewportRect({0.0f, 0.0f, 1.0f, 1.0f});
            }
            ModUI* ui = ModUI::Instance();
            if (frame == kSelectFrame && first != nullptr)
            {
                selectedSquad = first->GetID();
                ui->GetSelection()->AddSquad(mirror->GetLookup().FindUISquad(selectedSquad));
            }
            // A hit on a unit of the first squad: the damage event the simulation raises.
            if (frame == kHitFrame && first != nullptr && first->GetMemberIDs().size() > 1)
            {
                hitEntity = first->GetMemberIDs()[1];
                GameEventSys::SimulationScope scope;
                GameEventSys::Instance()->SendEvent(DamageKickerEvent(nullptr, hitEntity, kDamage));
            }
            // The local player takes the strategic point nearest to its first squad: the
            // capture event the simulation raises.
            if (frame == kCaptureFrame && lead != nullptr)
            {
                float nearest = 0.0f;
                world->VisitEntitiesInIdOrder(
                    [&](Entity* entity)
                    {
                        if (GetEntityStrategicPointExt(entity) == nullptr)
                        {
                            return;
                        }
                        const Math::Vector3f d = entity->GetPosition() - lead->GetPosition();
                        const float distance = d.x * d.x + d.z * d.z;
                        if (pictures->strategicPoint == 0 || distance < nearest)
                        {
                            nearest = distance;
                            pictures->strategicPoint = entity->GetID();
                            pictures->strategicPointPosition = entity->GetPosition();
                        }
                    });
                if (pictures->strategicPoint != 0)
                {
                    GameEventSys::SimulationScope scope;
                    GameEventSys::Instance()->SendEvent(StrategicPointGameEvent(
                        GameEventSys::GE_StrategicPointChanged, local, 0 /*captured*/,
                        pictures->strategicPoint, first->GetID(), 1.0f));
                }
            }
            ui->Refresh(false);
            ui->Update(kFrameTime, false);
            SFMovieManager::Instance()->Update(kFrameTime);
            Viz::Manager::Instance()->Update(kFrameTime);
            if (context != nullptr)
            {
                context->GetGiantShadowMap().Update(context->GetAtmosphere(), kFrameTime);
            }
            const Grab grab = DrawFrame();
            if (frame != kShotFrame)
            {
                continue;
            }
            Pictures& p = *pictures;
            p.hud = grab;
            RecordMiniMap(p, *world, selectedSquad);
            if (auto* cues = dynamic_cast<BindingEventCues*>(
                    ui->GetBindingHost()->GetFieldBinding(BindingHostField::EventCues)))
            {
                p.cues = cues->GetShownCues();
            }
            // The world's interface without the HUD over it.
            SFMovieManager::Instance()->SetLayerVisible(MiniMapPanel::kLayer, false);
            SFMovieManager::Instance()->ProcessRequestQueue();
            p.frame = DrawFrame();
            // The same frame without the decorator layer, for the marks on the ground.
            SFMovieManager::Instance()->SetLayerVisible(Decorator::kLayer, false);
            SFMovieManager::Instance()->ProcessRequestQueue();
            p.ground = DrawFrame();
            SFMovieManager::Instance()->SetLayerVisible(Decorator::kLayer, true);
            SFMovieManager::Instance()->ProcessRequestQueue();
            // The plates over the units, where the decorator stands its plate: the entity's
            // position raised by its bounding box's height.
            const UIWorldLookup::LockedDecoratedEntities decorated =
                mirror->GetLookup().LockDecoratedUIEntities();
            for (const auto& [id, uiEntity] : decorated.Get())
            {
                auto* decorator = dynamic_cast<Decorator*>(uiEntity->GetDecoratorHandle());
                const Entity* entity = world->GetEntityFromID(id);
                if (decorator == nullptr || entity == nullptr)
                {
                    continue;
                }
                const UIEntityState& state = uiEntity->GetState();
                Math::Vector3f anchor = entity->GetPosition();
                Plate plate;
                plate.entity = id;
                if (!ViewportOf(*decorator, plate.left, plate.top, plate.right, plate.bottom))
                {
                    continue;
                }
                if (decorator->GetKind() == kResourcePointDecoratorKind)
                {
                    anchor.y += 0.5f * (state.boundsMax.y - state.boundsMin.y);
                    p.pointPlate = true;
                    p.pointInView =
                        pixeltest::Project(camera, anchor, kWidth, kHeight, p.pointX, p.pointY);
                    p.pointLeft = plate.left;
                    p.pointTop = plate.top;
                    p.pointRight = plate.right;
                    p.pointBottom = plate.bottom;
                    continue;
                }
                // The plates over squads in the open (a garrison's stand over its hold).
                const Squad* squad = world->GetSquadFromID(entity->GetSquadID());
                const SquadHoldableExt* holdable =
                    squad != nullptr ? GetSquadHoldableExt(squad) : nullptr;
                if (decorator->GetKind() != kSquadLeaderDecoratorKind || squad == nullptr ||
                    (holdable != nullptr && holdable->HasHoldEntity()))
                {
                    continue;  // not a squad's, or over the squad's hold
                }
                anchor.y += state.boundsMax.y - state.boundsMin.y;
                if (!pixeltest::Project(camera, anchor, kWidth, kHeight, plate.x, plate.y))
                {
                    continue;
                }
                plate.barColour = HUDQueries::GetHealthbarColour(
                    world->GetPlayerFromID(entity->GetOwnerID()), local);
                p.plates.push_back(plate);
            }
            // The selection rings: eight points on each ring's enabled arcs at its radius.
            const SelectionRingSet& rings =
                ui->GetUISelection()->GetRingSet(NewUISelection::kSelectionChannel);
            p.rings = rings.GetRingCount();
            for (uint32_t i = 0; i < rings.GetRingCount(); ++i)
            {
                const SelectionRing& ring = rings.GetRing(i);
                const UIAnimator* link = UIAnimator::Of(ring.visual.Get());
                if (link == nullptr || ring.style == nullptr)
                {
                    continue;
                }
                bool shown = false;
                const Math::Vector3f centre = link->GetTransform(shown).Row(3);
                for (int k = 0; k < 8; ++k)
                {
                    const float angle = 0.3f + static_cast<float>(k) * 0.785398f;
                    bool enabled = false;
                    for (const SelectionArc& arc : ring.arcs)
                    {
                        enabled = enabled || (arc.enabled && angle >= arc.start + 0.05f &&
                                              angle <= arc.end - 0.05f);
                    }
                    if (!enabled)
                    {
                        continue;
                    }
                    const float x = centre.x + ring.radius * std::cos(angle);
                    const float z = centre.z + ring.radius * std::sin(angle);
                    RingPoint point;
                    point.colour = 0xFF000000u | ring.style->colour.Packed();
                    // Only points that no model stands before (the ground answers the ray).
                    const Math::Vector3f ground{x, heights->GetHeight(x, z), z};
                    const Math::Vector3f eye = camera.GetPosition();
                    const Math::Rayf ray{eye, pixeltest::Normalised(ground - eye)};
                    Viz::Object* first = Viz::Manager::Instance()->Pick(ray, nullptr);
                    if ((first == nullptr || dynamic_cast<TerrainVisual*>(first) != nullptr) &&
                        pixeltest::Project(camera, ground, kWidth, kHeight, point.x, point.y))
                    {
                        p.ringPoints.push_back(point);
                    }
                }
            }
            if (const Entity* hit = hitEntity != 0 ? world->GetEntityFromID(hitEntity) : nullptr)
            {
                Math::Vector3f at = hit->GetPosition();
                at.y += 2.0f;
                p.hitInView = pixeltest::Project(camera, at, kWidth, kHeight, p.hitX, p.hitY);
            }
        }
        if (draw)
        {
            ModUI::Destroy();
            GameEventSys::SetInstance(nullptr);
            const char* argv[] = {"test"};
            Plat::Options::SetCommandLine(1, argv);
            if (mirror != nullptr)
            {
                mirror->DetachFromWorld();
            }
            ra::CameraManager::Instance()->PopCamera(&camera);
        }
        mirror.reset();
        view.reset();
        context.reset();
        if (terrain != nullptr)
        {
            terrain->AttachRenderState(nullptr);
        }
        dispatch.Clear();
    }
    if (draw)
    {
        DestroyMiniMapBlipSet();
        ShadowMapManager::Destroy();
        DestroySceneRegistry();
        Viz::Manager::Shutdown();
    }
    ActionInfoRegistry::Global().DestroyAll();
    return checksums;
}

void WritePicture(const Grab& frame, const std::string& name)
{
    const std::string path = ::testing::TempDir() + name;
    std::vector<uint32_t> rows(frame.pixels.size());
    for (int32_t y = 0; y < frame.height; ++y)
    {
        for (int32_t x = 0; x < frame.width; ++x)
        {
            rows[static_cast<size_t>(y) * frame.width + x] = PixelAt(frame, x, y) | 0xFF000000u;
        }
    }
    EXPECT_TRUE(pm::WritePNG(path, rows.data(), frame.width, frame.height)) << path;
    std::printf("picture: %s\n", path.c_str());
}

const Pictures& GetPictures()
{
    static const std::unique_ptr<Pictures> pictures = []
    {
        auto made = std::make_unique<Pictures>();
        std::string reason;
        if (!testsupport::StartTestDevice(true, kWidth, kHeight, reason))
        {
            made->skip = "no EGL device: " + reason;
            return made;
        }
        const bool generated =
            fs::FilePath::AddAlias("DATA", "world-ui-generated", AFL2_GENERATED_DATA, 1);
        const bool ownsConfig = !SystemConfig::IsInitialized();
        if (ownsConfig)
        {
            SystemConfig::Initialize();
        }
        ScriptingLibraries::Register();
        // The sample's texts, for the tuning's cue texts.
        std::string localeError;
        const bool locale =
            Localizer::ResLoad(std::string(AFL2_SAMPLE_DATA) + "/../Locale/english", &localeError);
        if (!locale)
        {
            std::printf("the sample's texts could not be read: %s\n", localeError.c_str());
        }
        const bool module = ra::Startup("Data:");
        const bool ownsCameras = ra::CameraManager::Instance() == nullptr;
        if (ownsCameras)
        {
            ra::CameraManager::Create();
        }
        Plat::Window::SetClientSize(kWidth, kHeight);
        RenderProxy::Init();
        UIRenderResources::Startup();
        if (SFMovieLoader::Create("english"))
        {
            UIRenderResources::InstallRenderConfig(SFMovieLoader::GetLoader());
            SFMovieManager::Create();
            made->checksums = RunMatch(made.get());
            SFMovieManager::Destroy();
            SFMovieLoader::Destroy();
        }
        else
        {
            made->skip = "the movie loader could not be made";
        }
        UIRenderResources::Shutdown();
        RenderProxy::Shutdown();
        if (ownsCameras)
        {
            ra::CameraManager::Destroy();
        }
        Inv::Warehouse::Instance().Flush();
        if (module)
        {
            ra::Shutdown();
        }
        made->bareChecksums = RunMatch(nullptr);
        if (locale)
        {
            Localizer::ResUnload();
        }
        ScriptingLibraries::Unregister();
        if (ownsConfig)
        {
            SystemConfig::Shutdown();
        }
        if (generated)
        {
            fs::FilePath::RemoveAlias("DATA", "world-ui-generated");
        }
        testsupport::StopTestDevice();
        return made;
    }();
    return *pictures;
}

#define AFL2_REQUIRE_PICTURES(p)       \
    const Pictures& p = GetPictures(); \
    if (!p.skip.empty())               \
    {                                  \
        GTEST_SKIP() << p.skip;        \
    }                                  \
    ASSERT_TRUE(p.loaded)

// Pixels of a colour in a box (right and bottom exclusive), clipped to the frame.
int64_t CountIn(const Grab& frame, uint32_t colour, int tolerance, int32_t left, int32_t top,
                int32_t right, int32_t bottom)
{
    int64_t count = 0;
    for (int32_t y = std::max(top, 0); y < std::min(bottom, frame.height); ++y)
    {
        for (int32_t x = std::max(left, 0); x < std::min(right, frame.width); ++x)
        {
            count += Near(PixelAt(frame, x, y), colour, tolerance) ? 1 : 0;
        }
    }
    return count;
}

bool Overlaps(const Plate& a, const Plate& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Every squad's plate in view, where no other plate covers it, shows its health bar's colour
// within 6 pixels of the rows the bar stands on above its unit (10 to 20 pixels over the
// point the plate stands on).
TEST(WorldUIPixels, EachPlateShowsItsHealthBarAboveItsUnit)
{
    AFL2_REQUIRE_PICTURES(p);
    WritePicture(p.frame, "world_ui.png");
    WritePicture(p.ground, "world_ui_ground.png");
    size_t checked = 0;
    for (const Plate& plate : p.plates)
    {
        const bool covered = std::any_of(p.plates.begin(), p.plates.end(),
                                         [&](const Plate& other)
                                         { return &other != &plate && Overlaps(plate, other); });
        if (covered || plate.left < 0 || plate.top < 0 || plate.right > kWidth ||
            plate.bottom > kHeight)
        {
            continue;
        }
        ++checked;
        const int64_t bar = CountIn(p.frame, plate.barColour, 24, plate.x - 48 - 6,
                                    plate.y - 20 - 6, plate.x + 48 + 6, plate.y - 10 + 6);
        EXPECT_GT(bar, 60) << "the plate of entity " << plate.entity << " at (" << plate.x << ", "
                           << plate.y << ") box " << plate.left << " " << plate.top << " "
                           << plate.right << " " << plate.bottom << " bar colour " << std::hex
                           << plate.barColour << " pixel "
                           << PixelAt(p.frame, (plate.left + plate.right) / 2, plate.bottom - 15);
    }
    EXPECT_GE(checked, 2u) << "plates checked of " << p.plates.size();
    std::printf("%zu plates, %zu checked\n", p.plates.size(), checked);
}

// The resource point's plate stands over the point: its picture lies in the plate's box, and
// the box's bottom centre within 6 pixels of the point the plate stands on.
TEST(WorldUIPixels, TheResourcePointsPlateStandsOverThePoint)
{
    AFL2_REQUIRE_PICTURES(p);
    ASSERT_TRUE(p.pointPlate);
    ASSERT_TRUE(p.pointInView);
    EXPECT_NEAR((p.pointLeft + p.pointRight) / 2, p.pointX, 6);
    EXPECT_NEAR(p.pointBottom, p.pointY, 6);
    // The neutral requisition icon's grey.
    EXPECT_GT(
        CountIn(p.frame, 0xFF6A6A6Au, 10, p.pointLeft, p.pointTop, p.pointRight, p.pointBottom),
        40);
}

// The selected squad's rings lie on the ground at their radius: the ring colour within 2
// pixels of each point of their enabled arcs.
TEST(WorldUIPixels, TheSelectedSquadsRingsLieAtTheirRadius)
{
    AFL2_REQUIRE_PICTURES(p);
    ASSERT_GT(p.rings, 0u);
    ASSERT_FALSE(p.ringPoints.empty());
    // Three in four must show (a unit's weapon may hang over a point).
    size_t found = 0;
    const size_t open = p.ringPoints.size();
    for (const RingPoint& point : p.ringPoints)
    {
        found += CountIn(p.ground, point.colour, 40, point.x - 2, point.y - 2, point.x + 3,
                         point.y + 3) > 0
                     ? 1
                     : 0;
    }
    ASSERT_GE(open, 4u);
    EXPECT_GE(found * 4, open * 3) << found << " of " << open << " ring points";
    std::printf("%zu rings, %zu of %zu open ring points show the ring colour\n", p.rings, found,
                open);
}

// The unit hit half a second before the picture (the simulation's damage event, shown with
// "show_damage_kickers") has its damage text over it, in red.
TEST(WorldUIPixels, ADamageKickerRisesOverTheUnitHit)
{
    AFL2_REQUIRE_PICTURES(p);
    ASSERT_TRUE(p.hitInView);
    EXPECT_GT(CountIn(p.frame, kKickerRed, 40, p.hitX - 60, p.hitY - 120, p.hitX + 60, p.hitY + 20),
              10);
}

// Each visible squad's blip shows on the minimap in its colour (white for the selected squad,
// else its owner's map colour) within 3 pixels of the window point the panel gives the squad's
// position. Three in four must show: the blips are textured and may lie over one another.
TEST(WorldUIPixels, EachSquadsBlipLiesAtItsPointOnTheMiniMap)
{
    AFL2_REQUIRE_PICTURES(p);
    WritePicture(p.hud, "minimap.png");
    ASSERT_TRUE(p.mapShown);
    ASSERT_TRUE(p.selectedKnown);
    size_t shown = 0;
    size_t found = 0;
    bool selectedFound = false;
    bool selectedCheck = false;
    for (size_t i = 0; i < p.blips.size(); ++i)
    {
        const MapBlip& blip = p.blips[i];
        const bool selected = std::abs(blip.position.x - p.selectedPosition.x) < 0.01f &&
                              std::abs(blip.position.z - p.selectedPosition.z) < 0.01f;
        if (selected)
        {
            EXPECT_EQ(blip.colour, kSelectedBlipColour);
        }
        if (!blip.onScreen)
        {
            continue;
        }
        ++shown;
        const bool there =
            CountIn(p.hud, blip.colour, 40, blip.x - 3, blip.y - 3, blip.x + 4, blip.y + 4) > 0;
        found += there ? 1 : 0;
        // The selected squad's white is looked for unless a blip drawn after it lies over it.
        const bool overlaid =
            std::any_of(p.blips.begin() + static_cast<std::ptrdiff_t>(i) + 1, p.blips.end(),
                        [&](const MapBlip& later)
                        {
                            return std::abs(later.position.x - blip.position.x) < 20.0f &&
                                   std::abs(later.position.z - blip.position.z) < 20.0f;
                        });
        selectedCheck = selectedCheck || (selected && !overlaid);
        selectedFound = selectedFound || (selected && there);
        if (!there)
        {
            std::printf("blip %08x at (%.1f, %.1f) not at (%d, %d): pixel %08x\n", blip.colour,
                        static_cast<double>(blip.position.x), static_cast<double>(blip.position.z),
                        blip.x, blip.y, PixelAt(p.hud, blip.x, blip.y));
        }
    }
    ASSERT_GE(shown, 4u) << p.blips.size() << " squad blips";
    EXPECT_GE(found * 4, shown * 3) << found << " of " << shown << " squad blips";
    EXPECT_TRUE(selectedFound || !selectedCheck) << "the selected squad's white blip";
    std::printf("%zu of %zu squad blips at their points\n", found, shown);
}

// The minimap shows the scenario's map picture where the panel puts the map: texels of the
// picture (inside patches of one colour, clear of the blips and the camera marker) are seen at
// the window points the panel gives their world points, the picture's marks as well as its
// ground, and not the panel's plain background.
TEST(WorldUIPixels, TheMiniMapShowsTheMapPictureWhereThePanelPutsIt)
{
    AFL2_REQUIRE_PICTURES(p);
    ASSERT_TRUE(p.mapShown);
    size_t ground = 0, groundFound = 0, marks = 0, marksFound = 0;
    for (const Pictures::MapPoint& point : p.mapPoints)
    {
        const bool there = Near(PixelAt(p.hud, point.x, point.y), point.texel, 24);
        (point.feature ? marks : ground) += 1;
        (point.feature ? marksFound : groundFound) += there ? 1 : 0;
    }
    ASSERT_GE(ground, 20u);
    ASSERT_GE(marks, 8u);
    EXPECT_GE(groundFound * 10, ground * 9) << groundFound << " of " << ground << " ground texels";
    EXPECT_GE(marksFound * 4, marks * 3) << marksFound << " of " << marks << " marks' texels";
    std::printf("%zu of %zu ground and %zu of %zu marks' texels of the map picture\n", groundFound,
                ground, marksFound, marks);
}

// The capture of the strategic point, raised for the local player a few frames before the
// picture, is in the event cues' list with the point's position and the tuning's alert text.
TEST(WorldUIPixels, TheCapturedPointsCueIsInTheCueList)
{
    AFL2_REQUIRE_PICTURES(p);
    ASSERT_NE(p.strategicPoint, 0u);
    const auto cue =
        std::find_if(p.cues.begin(), p.cues.end(),
                     [&](const CueEntry& entry)
                     {
                         return entry.hasPosition &&
                                std::abs(entry.position.x - p.strategicPointPosition.x) < 0.01f &&
                                std::abs(entry.position.z - p.strategicPointPosition.z) < 0.01f;
                     });
    ASSERT_NE(cue, p.cues.end()) << p.cues.size() << " cues shown";
    EXPECT_EQ(cue->text.GetText(), u"Strategic point captured");
    EXPECT_EQ(cue->targetId, p.strategicPoint);
}

// The interface changes nothing the simulation checksums.
TEST(WorldUIPixels, TheStreamIsTheBareMatchs)
{
    AFL2_REQUIRE_PICTURES(p);
    ASSERT_FALSE(p.bareChecksums.empty());
    EXPECT_EQ(p.checksums, p.bareChecksums);
}
}  // namespace
