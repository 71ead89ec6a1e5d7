// The match's presentation on the headless devices: it follows a moving squad, takes key
// events through the input-handler stack, shakes the camera, writes a screenshot every 10
// frames, and the match's checksum stream is the one of the match without it.
#include "game/game/src/app/matchpresentation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/entityextinfo.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/filesystem/filepath.h"
#include "engine/platform/input.h"
#include "game/dirt/flatterrain.h"
#include "game/dirt/terrain.h"
#include "game/game/src/gameobj/gameobj.h"
#include "game/gameengine/ui/cameragameplay.h"
#include "game/gameengine/ui/camerahittesting.h"
#include "game/gameengine/ui/fxterrainsurface.h"
#include "game/gameengine/ui/inputhandlerstack.h"
#include "game/gamemod/mod/teamcolourmanager.h"
#include "game/gamemod/simulation/animator/modactor.h"
#include "game/gameobj/gameobjtestsupport.h"
#include "game/gameobj/simulationtestsupport.h"
#include "game/simvis/animatordispatchexecutor.h"
#include "game/simvis/animatorvisual.h"
#include "game/simvis/animatorvisualfactory.h"
#include "game/viz/vizmanager.h"
#include "shared/fx/fxmanager.h"
#include "shared/fx/fxplanarsurface.h"
#include "shared/renderanim/cameramanager.h"
#include "support/tempfolder.h"

namespace
{
constexpr uint32_t kFrames = 60;

struct Played
{
    std::vector<uint32_t> checksums;
    MatchPresentation::Counts counts;
    Math::Vector3f squadAt;
    Math::Vector3f cameraTarget;
    bool hitTestingWhileShown = false;
    bool hitTestingAfter = true;
    bool effectsCollideWithTheGround = false;  // the terrain surface while shown
    bool effectsOnThePlaneAfter = false;
    size_t visualsShown = 0;  // the visual manager's objects at the end of the match
    uint32_t walkerVisualID = 0;
    uint32_t walkerID = 0;
    size_t visualsAfter = 1;  // once the session has shut down
    std::string described;    // the presentation's lines at the end of the match
};

class MatchPresentationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::FilePath::AddAlias("SCREEN", "test", m_folder.Path(), 0));
        // The walker's blueprint and model: the sample soldier the build makes.
        ASSERT_TRUE(fs::FilePath::AddAlias("DATA", "presentation sample", AFL2_SAMPLE_DATA, 0));
        ASSERT_TRUE(
            fs::FilePath::AddAlias("DATA", "presentation generated", AFL2_GENERATED_DATA, 1));
        ra::CameraManager::Create();
        InputHandlerStack::Create();
    }
    void TearDown() override
    {
        ra::CameraManager::Destroy();
        fs::FilePath::RemoveAlias("DATA", "presentation generated");
        fs::FilePath::RemoveAlias("DATA", "presentation sample");
        fs::FilePath::RemoveAlias("SCREEN");
    }

    // A unit blueprint with an art name, so its actor asks for a visual.
    const PropertyBagGroup* WalkerBlueprint()
    {
        if (m_blueprint == nullptr)
        {
            m_blueprint = std::make_unique<PropertyBagGroup>("walker", "walker", 0, 901);
            auto info = std::make_unique<EntityExtInfo>();
            info->artName = "art\\troops\\soldier";
            m_blueprint->AddBag(EntityExtInfo::kKey, std::move(info));
            m_blueprint->SetLoadComplete();
        }
        return m_blueprint.get();
    }

    // A match whose one squad walks 1 unit along x every step; `onFrame` runs after each
    // frame with the walker. A presented match runs with the visual layer's manager.
    Played Play(bool presented, const std::function<void(uint32_t, const Entity&)>& onFrame = {})
    {
        Played run;
        struct VisualLayer
        {
            explicit VisualLayer(bool on) : on(on)
            {
                if (on)
                {
                    Viz::Manager::Initialize();
                    Viz::Manager::Instance()->RegisterFactory(new AnimatorVisualFactory(),
                                                              AnimatorVisualFactory::kPrefix);
                }
            }
            ~VisualLayer()
            {
                if (on)
                {
                    Viz::Manager::Shutdown();
                }
            }
            bool on;
        } layer(presented);
        gameobjtest::TestHost host;
        Entity* walker = nullptr;
        World* stepWorld = nullptr;
        host.onStep = [&walker, &stepWorld]
        {
            if (walker != nullptr && stepWorld != nullptr)
            {
                walker->SetPosition(walker->GetPosition() + Math::Vector3f{1.0f, 0.0f, 0.0f});
                // What the game world's step tells the actors of moved entities.
                if (ModActor* actor = ModActor::Of(*walker))
                {
                    actor->UpdateLook(*stepWorld);
                }
            }
        };
        const std::unique_ptr<Dirt::Terrain> ground = Dirt::BuildFlatTerrain(252, 252);
        GameObj session(&host);
        session.RequestStepMode(GameObj::kStepModeMain);
        auto strategy = std::make_unique<simtest::SpyEcho>();
        const simtest::SpyEcho* checksums = strategy.get();
        EXPECT_TRUE(session.StartGameObj(std::move(strategy), nullptr, nullptr, nullptr, nullptr));
        session.SetStatReaderState(2);
        for (int i = 0; i < 100000 && session.GetLoadState() != GameObj::LOAD_None; ++i)
        {
            session.Update(true, false, 0.0f);
        }
        World* world = session.GetWorld();
        EXPECT_NE(world, nullptr);
        if (world == nullptr)
        {
            return run;
        }
        world->World::SetTerrain(ground.get());  // 252 units a side
        stepWorld = world;
        walker =
            world->CreateEntity(WalkerBlueprint(), Player::Base_PlayerID, {10.0f, 0.0f, 20.0f});
        walker->SetEntityFlag(Entity::EF_Visible);  // as the entity factory makes units
        walker->SetSize({3.0f, 3.0f, 3.0f});
        walker->SetActor(std::make_unique<ModActor>(nullptr, *walker));  // what a visual shows
        world->SpawnEntity(*walker, walker->GetPosition());
        Squad* squad = world->CreateSquad(nullptr, Player::Base_PlayerID);
        squad->AddEntity(*walker);

        std::unique_ptr<MatchPresentation> presentation;
        if (presented)
        {
            // As the application starts it: the ground first, then the session's presentation
            // start, then the presentation over the session's camera.
            presentation = std::make_unique<MatchPresentation>(session);
            presentation->Prepare();
            session.StartPresentation();
            presentation->Start("");
        }
        for (int i = 0; i < 10 * static_cast<int>(kFrames) && session.GetTick() < kFrames; ++i)
        {
            session.Update(true, false, 0.1f);
            if (presentation != nullptr)
            {
                // The soldier's model is slim; its visual is scaled to the walker's size (half
                // extents 3) so the screen centre finds it while the camera follows.
                if (const AnimatorDispatchExecutor* executor = session.GetVisualExecutor())
                {
                    if (auto* visual =
                            dynamic_cast<AnimatorVisual*>(executor->FindVisual(walker->GetID())))
                    {
                        visual->SetScale(6.0f);
                    }
                }
                Plat::Input::Poll();
                InputHandlerStack::Instance()->DispatchEvents();
                presentation->CameraUpdate(0.1f, false);
                presentation->OnFrameEnd();
            }
            if (onFrame)
            {
                onFrame(session.GetTick(), *walker);
            }
        }
        EXPECT_EQ(session.GetTick(), kFrames);
        run.squadAt = walker->GetPosition();
        run.checksums = checksums->pushed;
        if (presentation != nullptr)
        {
            // The camera's last frames settle on the squad where it stands.
            for (int i = 0; i < 50; ++i)
            {
                presentation->CameraUpdate(0.1f, false);
            }
            run.counts = presentation->GetCounts();
            run.described = presentation->Describe();
            run.hitTestingWhileShown = session.GetCameraHitTesting() != nullptr;
            run.effectsCollideWithTheGround =
                dynamic_cast<const FXTerrainSurface*>(FXManager::GetCollisionSurface()) != nullptr;
            run.visualsShown = Viz::Manager::Instance()->GetObjectCount();
            if (const AnimatorDispatchExecutor* executor = session.GetVisualExecutor())
            {
                if (const auto* visual =
                        dynamic_cast<const AnimatorVisual*>(executor->FindVisual(walker->GetID())))
                {
                    run.walkerVisualID = visual->GetHandleID();
                }
            }
            if (const auto* camera = dynamic_cast<const CameraGameplay*>(
                    ra::CameraManager::Instance()->GetActiveController()))
            {
                run.cameraTarget = camera->GetTarget();
            }
        }
        run.walkerID = walker->GetID();
        presentation.reset();
        run.hitTestingAfter = session.GetCameraHitTesting() != nullptr;
        run.effectsOnThePlaneAfter =
            FXManager::GetCollisionSurface() == &FXPlanarSurface::Default();
        session.ShutdownGameObj();
        if (Viz::Manager* visuals = Viz::Manager::Instance())
        {
            // The visuals the world's end destroyed go at the manager's next update.
            visuals->Update(0.0f);
            run.visualsAfter = visuals->GetObjectCount();
        }
        else
        {
            run.visualsAfter = 0;
        }
        return run;
    }

    testsupport::TempFolder m_folder;
    std::unique_ptr<PropertyBagGroup> m_blueprint;
};

TEST_F(MatchPresentationTest, FollowsTheSquadAndLeavesTheChecksumsAlone)
{
    const Played bare = Play(false);
    const Played presented = Play(true);
    ASSERT_GE(bare.checksums.size(), kFrames);
    EXPECT_EQ(presented.checksums, bare.checksums);
    EXPECT_EQ(ra::CameraManager::Instance()->GetControllerCount(), 0u);  // removed at the end

    const MatchPresentation::Counts& counts = presented.counts;
    EXPECT_NE(counts.followedSquad, 0u);
    EXPECT_TRUE(counts.following);
    EXPECT_GT(counts.cameraUpdates, kFrames);
    EXPECT_NEAR(presented.cameraTarget.x, presented.squadAt.x, 0.5f);
    EXPECT_NEAR(presented.cameraTarget.z, presented.squadAt.z, 0.5f);
    // A key event every 4 frames; the wheel's two of every four are the camera's.
    EXPECT_GE(counts.keyEvents, kFrames / MatchPresentation::kKeyFrames - 1);
    EXPECT_GE(counts.keyEventsTaken, counts.keyEvents / 2 - 1);
    EXPECT_GE(counts.shakes, 1u);
    // A screenshot at frames 10, 20 ... 60, each a TGA of the read-back size.
    EXPECT_EQ(counts.screenshots, kFrames / MatchPresentation::kScreenshotFrames);
    EXPECT_EQ(counts.screenshotsFailed, 0u);
    const std::filesystem::path shot = m_folder.Path() + "/presentation_f00030.tga";
    ASSERT_TRUE(std::filesystem::exists(shot));
    EXPECT_EQ(std::filesystem::file_size(shot),
              18u + 4u * MatchPresentation::kShotWidth * MatchPresentation::kShotHeight);
    // The session's hit testing lives with the presentation; the camera looks at the squad,
    // so the walker stands under the screen centre, on the terrain, in view.
    EXPECT_TRUE(presented.hitTestingWhileShown);
    EXPECT_FALSE(presented.hitTestingAfter);
    // Effects collide with the mirrored ground while the presentation runs, then with the
    // plane again.
    EXPECT_TRUE(presented.effectsCollideWithTheGround);
    EXPECT_TRUE(presented.effectsOnThePlaneAfter);
    // The walker's one visual came through the records, named by its entity id; it goes
    // with the world.
    EXPECT_EQ(presented.visualsShown, 1u);
    EXPECT_EQ(presented.walkerVisualID, presented.walkerID);
    EXPECT_EQ(presented.visualsAfter, 0u);
    // The animator line: the walker's visual of the soldier's blueprint with its model.
    EXPECT_NE(presented.described.find("\nanimator visuals: "), std::string::npos);
    // The line of what the visuals' actions did, after the physics line.
    const size_t actions = presented.described.find("\nvisual actions: ");
    ASSERT_NE(actions, std::string::npos);
    const std::string line = presented.described.substr(
        actions + 1, presented.described.find('\n', actions + 1) - actions - 1);
    for (const char* part : {" commands (sound_attach ", ", set_team_colour ", ", footfalls ",
                             " fallbacks), ragdolls ", " (orphaned ", ", culled ", "), explosions ",
                             " (props thrown ", "), terrain actions ", ", effect viz objects "})
    {
        EXPECT_NE(line.find(part), std::string::npos) << part << " in " << line;
    }
    EXPECT_LT(presented.described.find("\nphysics: "), actions);
    EXPECT_GE(counts.animatorVisuals, 1u);
    EXPECT_GE(counts.blueprintsLoaded, 1u);
    EXPECT_GE(counts.attachments, 1u);
    EXPECT_EQ(counts.picks, kFrames / MatchPresentation::kPickFrames);
    EXPECT_GE(counts.entityPicks, counts.picks - 1);
    EXPECT_EQ(counts.terrainPicks, counts.picks);
    EXPECT_EQ(counts.entitiesInView, 1u);
}

// A scheme a script keeps for an entity is shown on its actor, again only when it changes.
TEST_F(MatchPresentationTest, ShowsAnEntitysOwnSchemeOncePerChange)
{
    TeamColourManager::Create();
    TeamColourManager& colours = *TeamColourManager::Instance();
    Chapter first;
    first.paintIndex = {1, 2, 3, 0};
    Chapter second = first;
    second.pattern = 4;
    const Played presented = Play(true,
                                  [&](uint32_t tick, const Entity& walker)
                                  {
                                      if (tick == 5)
                                      {
                                          colours.SetEntityChapter(walker.GetID(), first);
                                      }
                                      if (tick == 30)
                                      {
                                          colours.SetEntityChapter(walker.GetID(), second);
                                      }
                                  });
    TeamColourManager::Destroy();
    EXPECT_EQ(presented.counts.ownSchemes, 2u);
    EXPECT_EQ(presented.counts.colouredActors, 0u) << "no player scheme in this match";
}
}  // namespace
