#include "game/game/src/gameobj/gamenisvisuals.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "../simvis/testblueprints.h"
#include "engine/corvane/player.h"
#include "engine/corvane/world.h"
#include "game/game/src/gameobj/gamenis.h"
#include "game/game/src/gameobj/gamenisactorworld.h"
#include "game/gamemod/mod/teamcolourmanager.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/nis/cinematic.h"
#include "game/nis/cinematicvisuallist.h"
#include "game/nis/controller.h"
#include "game/nis/executors/actorexecutor.h"
#include "game/nis/player.h"
#include "game/nis/streamfactory.h"
#include "game/nis/streams/kindstreams.h"
#include "game/simvis/animatordispatchexecutor.h"
#include "game/simvis/animatorvisual.h"
#include "game/simvis/animatorvisualfactory.h"
#include "game/simvis/materialmanager.h"
#include "game/simvis/visbehaviour.h"
#include "game/viz/vizmanager.h"

namespace
{
constexpr const char* kActor = "art/troops/ordovar_sergeant";

Math::Matrix43f At(float x, float z)
{
    Math::Matrix43f m;
    m.SetRow(3, {x, 0.0f, z});
    return m;
}

class GameNISVisualsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(MaterialManager::Create());
        ASSERT_TRUE(Viz::Manager::Initialize());
        Viz::Manager::Instance()->RegisterFactory(new AnimatorVisualFactory(),
                                                  AnimatorVisualFactory::kPrefix);
        m_executor.SetLocalPlayerIndex(0);
        m_visuals.SetExecutor(&m_executor);
    }
    void TearDown() override
    {
        m_visuals.SetExecutor(nullptr);
        Viz::Manager::Shutdown();
        MaterialManager::Destroy();
    }
    AnimatorVisual* Animator(uint32_t id) const
    {
        return dynamic_cast<AnimatorVisual*>(m_executor.FindVisual(id));
    }
    VisBehaviour* Behaviour(uint32_t id) const
    {
        Visual* visual = m_executor.FindVisual(id);
        return visual != nullptr ? static_cast<VisBehaviour*>(visual->GetBehaviour()) : nullptr;
    }

    simvistest::TestBlueprints m_blueprints{kActor, "art/troops/ordovar_rifleman"};
    AnimatorDispatchExecutor m_executor;
    GameNISVisuals m_visuals;
};

TEST_F(GameNISVisualsTest, ActorsAreVisualsOfPresentationIdsInTheExecutor)
{
    const NIS::VisualHandle actor = m_visuals.VisualCreate(kActor, 0, At(2.0f, 3.0f));
    ASSERT_NE(actor, NIS::kNoVisual);
    EXPECT_NE(actor & AnimatorDispatch::kPresentationIDBit, 0u);
    ASSERT_NE(Animator(actor), nullptr);
    EXPECT_TRUE(m_visuals.IsAnimatorVisual(actor));
    EXPECT_EQ(Animator(actor)->GetTransform().Row(3).z, 3.0f);

    m_visuals.SetTransform(actor, At(5.0f, 3.0f), true, 1.0f);
    EXPECT_EQ(Behaviour(actor)->GetNextTransform().Row(3).x, 5.0f);
    m_visuals.SetVisible(actor, false);
    EXPECT_FALSE(Behaviour(actor)->IsVisible());
    m_visuals.SetVisible(actor, true);
    EXPECT_TRUE(Behaviour(actor)->IsVisible());

    // What the remain record reads back: the states and variables the cinematic set.
    m_visuals.SetState(actor, dca::GetKey("legs"), dca::GetKey("walk"));
    m_visuals.SetVariable(actor, dca::GetKey("speed"), 1.5f, false);
    // (These empty blueprints have no attachments, so the animator keeps no values.)
    NIS::AnimatorStateList states;
    NIS::AnimatorVariableList variables;
    m_visuals.GetAnimatorState(actor, states, variables);
    EXPECT_TRUE(states.empty());
    EXPECT_TRUE(variables.empty());

    // On the cinematic clock the visual steps on to its last transform at a new frame only.
    NIS::FrameSyncBlock clock;
    m_visuals.SetUpdater(actor, &clock);
    m_visuals.SetTransform(actor, At(6.0f, 3.0f), true, 1.0f);
    m_visuals.Advance(0.1f);
    EXPECT_NE(Behaviour(actor)->GetCurrentTransform().Row(3).x, 6.0f);
    clock.Publish(0.0f, true);
    m_visuals.Advance(0.1f);
    EXPECT_EQ(Behaviour(actor)->GetCurrentTransform().Row(3).x, 6.0f);
    EXPECT_FALSE(clock.HasNewFrame());
    m_visuals.AddFrameUpdate(actor);
    m_visuals.SetAnimatedBoundingVolume(actor, true);
    m_visuals.SetCustomAnimationValue(actor, 1.0f);
    const GameNISVisuals::CinematicState* state = m_visuals.FindState(actor);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->clock, &clock);
    EXPECT_TRUE(state->frameUpdate && state->animatedBoundingVolume);
    EXPECT_EQ(state->customAnimation, 1.0f);
    EXPECT_EQ(state->states, std::set<std::string>{"legs"});
    EXPECT_EQ(state->variables, std::set<std::string>{"speed"});
    EXPECT_NE(Animator(actor)->GetAnimatedBoundingVolume(), nullptr);
    EXPECT_EQ(Animator(actor)->GetCustomAnimationValue(), 1.0f);
    m_visuals.Advance(0.1f);

    // Without the "Physics" setting no vehicle physics is blended.
    EXPECT_FALSE(m_visuals.HasVehiclePhysics(actor));

    m_visuals.VisualDestroy(actor);
    EXPECT_EQ(m_executor.FindVisual(actor), nullptr);
    EXPECT_EQ(m_visuals.FindState(actor), nullptr);
    EXPECT_EQ(m_visuals.GetCreatedCount(), 0u);
}

TEST_F(GameNISVisualsTest, UnknownBlueprintsAndEntityVisualsAreLeftAlone)
{
    // A name no visual factory takes.
    const size_t handles = m_executor.GetHandleCount();
    EXPECT_EQ(m_visuals.VisualCreate("props/none", 0, At(0.0f, 0.0f)), NIS::kNoVisual);
    EXPECT_EQ(m_visuals.VisualCreate("", 0, At(0.0f, 0.0f)), NIS::kNoVisual);
    EXPECT_EQ(m_executor.GetHandleCount(), handles);

    // An entity's visual, moved by a cinematic, is never destroyed by it.
    m_executor.VisualCreate(42, "art/troops/ordovar_rifleman", At(1.0f, 1.0f), false, {});
    m_visuals.SetTransform(42, At(9.0f, 1.0f), false, 1.0f);
    m_visuals.VisualDestroy(42);
    EXPECT_NE(m_executor.FindVisual(42), nullptr);

    // Changing the executor takes the cinematic's own visuals down first.
    const NIS::VisualHandle actor = m_visuals.VisualCreate(kActor, 0, At(0.0f, 0.0f));
    ASSERT_NE(m_executor.FindVisual(actor), nullptr);
    m_visuals.SetExecutor(nullptr);
    EXPECT_EQ(m_executor.FindVisual(actor), nullptr);
    EXPECT_NE(m_executor.FindVisual(42), nullptr);
    m_visuals.SetTransform(actor, At(1.0f, 1.0f), false, 1.0f);  // no executor: nothing
}

// A cinematic's actor through the player and the actor executor into the executor's visuals.
TEST_F(GameNISVisualsTest, ACinematicActorLivesInTheExecutorForItsPlayback)
{
    NIS::StreamFactoryRegistry registry;
    NIS::RegisterStreamFactories(registry, nullptr);
    NIS::Cinematic cinematic(&registry);
    NIS::CinematicHeader header;
    header.frameRate = 10;
    header.length = header.endTime = 2.0f;
    cinematic.SetHeader(header);
    auto info = NIS::ActorStreamInfo::CreateDefault("sergeant", kActor);
    auto& path = dynamic_cast<NIS::TransformController&>(*info->GetController(0));
    path.SetPositionAtTime(0.0f, {0.0f, 0.0f, 0.0f});
    path.SetPositionAtTime(2.0f, {10.0f, 0.0f, 0.0f});
    cinematic.AddStream(std::make_unique<NIS::ActorStream>(1, std::move(info)));

    NIS::Player player(&registry);
    NIS::RegisterActorExecutor(player, &m_visuals, nullptr);
    player.SetCinematic(&cinematic);
    player.Play();
    player.Update(1.0f);
    const auto& actor = dynamic_cast<const NIS::ActorInstance&>(
        *player.GetInstance(NIS::StreamKindKey(NIS::StreamKind::Actor), 1));
    ASSERT_NE(actor.visual, NIS::kNoVisual);
    const NIS::VisualHandle visual = actor.visual;
    ASSERT_NE(Behaviour(visual), nullptr);
    EXPECT_GT(Behaviour(visual)->GetNextTransform().Row(3).x, 0.0f);
    EXPECT_EQ(m_visuals.FindState(visual)->clock, &player.GetFrameSync());

    player.Update(2.0f);
    EXPECT_EQ(player.GetState(), NIS::PlaybackState::Ended);
    EXPECT_EQ(m_executor.FindVisual(visual), nullptr);
}
// A created actor shows the team colours of its stream's player (the index among the world's
// players in ascending id) as the match's entities do: the player's scheme shown on the visual.
TEST_F(GameNISVisualsTest, CreatedActorsShowTheirPlayersTeamColours)
{
    const char* source = std::getenv("AFL2_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::string config = std::string(source) + "/data/GameAssets/Data/config/";
    TeamColourManager::Create();
    TeamColourManager& colours = *TeamColourManager::Instance();
    colours.LoadConfiguration(config + "armyPainterColours.lua",
                              config + "defaultChapterColours.lua",
                              [](std::string_view) { return uint8_t{0}; });
    // Added out of id order: the index still counts in ascending id.
    World world;
    world.AddPlayer(std::make_unique<Player>(Player::Base_PlayerID + 1));
    world.AddPlayer(std::make_unique<Player>(Player::Base_PlayerID));
    world.AddPlayer(std::make_unique<Player>(Player::Base_PlayerID + 2));  // no scheme
    const Chapter blue = colours.FindChapter("vendrake_tide");
    const Chapter red = colours.FindChapter("ordovar_iron_guard");
    colours.SetPlayerChapter(Player::Base_PlayerID, blue);
    colours.SetPlayerChapter(Player::Base_PlayerID + 1, red);
    const float blueR = colours.GetPaint(blue.paintIndex[0]).teamColour[0] / 255.0f;
    const float redR = colours.GetPaint(red.paintIndex[0]).teamColour[0] / 255.0f;
    ASSERT_NE(blueR, redR);
    GameNISActorWorld actors;
    actors.SetWorld(&world, nullptr);
    m_visuals.SetActorWorld(&actors);

    // Through the player and the actor executor, one actor stream per player index.
    const struct
    {
        int32_t playerIndex;
        bool coloured;
        float primaryRed;
    } cases[] = {
        {0, true, blueR}, {1, true, redR}, {2, false, 0.0f}, {3, false, 0.0f}, {-1, false, 0.0f}};
    NIS::StreamFactoryRegistry registry;
    NIS::RegisterStreamFactories(registry, nullptr);
    NIS::Cinematic cinematic(&registry);
    NIS::CinematicHeader header;
    header.frameRate = 10;
    header.length = header.endTime = 2.0f;
    cinematic.SetHeader(header);
    uint32_t id = 1;
    for (const auto& c : cases)
    {
        auto info = NIS::ActorStreamInfo::CreateDefault("actor" + std::to_string(id), kActor);
        info->designation.playerIndex = c.playerIndex;
        cinematic.AddStream(std::make_unique<NIS::ActorStream>(id++, std::move(info)));
    }
    NIS::Player player(&registry);
    NIS::RegisterActorExecutor(player, &m_visuals, nullptr);
    player.SetCinematic(&cinematic);
    player.Play();
    player.Update(0.5f);
    id = 1;
    for (const auto& c : cases)
    {
        const auto& actor = dynamic_cast<const NIS::ActorInstance&>(
            *player.GetInstance(NIS::StreamKindKey(NIS::StreamKind::Actor), id++));
        ASSERT_NE(Animator(actor.visual), nullptr) << c.playerIndex;
        const AnimatorVisual::TeamColourRecord& shown = Animator(actor.visual)->GetTeamColour();
        EXPECT_EQ(shown.set, c.coloured) << c.playerIndex;
        if (c.coloured)
        {
            EXPECT_FLOAT_EQ(shown.colours[0].x, c.primaryRed) << c.playerIndex;
        }
    }

    // A player whose world could not be read yet is coloured on a later update.
    bool readable = false;
    actors.SetReadableTest([&readable] { return readable; });
    const NIS::VisualHandle late = m_visuals.VisualCreate(kActor, 0, At(0.0f, 0.0f));
    m_visuals.SetTeamPlayer(late, 1);
    m_visuals.Advance(0.1f);
    EXPECT_FALSE(Animator(late)->GetTeamColour().set);
    readable = true;
    m_visuals.Advance(0.1f);
    EXPECT_TRUE(Animator(late)->GetTeamColour().set);
    EXPECT_FLOAT_EQ(Animator(late)->GetTeamColour().colours[0].x, redR);

    // An entity's visual keeps the colours the match gave it.
    m_executor.VisualCreate(42, "art/troops/ordovar_rifleman", At(1.0f, 1.0f), false, {});
    m_visuals.SetTeamPlayer(42, 0);
    EXPECT_FALSE(Animator(42)->GetTeamColour().set);

    player.End();
    m_visuals.SetActorWorld(nullptr);
    TeamColourManager::Destroy();
}

// The session's cinematics glue plays actors with its own visual services.
TEST_F(GameNISVisualsTest, TheGlueRegistersTheActorExecutor)
{
    GameNIS nis;
    NIS::Player& player = *nis.GetPlayer();
    auto* actors = dynamic_cast<NIS::ActorExecutor*>(
        player.GetExecutor(NIS::StreamKindKey(NIS::StreamKind::Actor)));
    ASSERT_NE(actors, nullptr);
    nis.SetVisualExecutor(&m_executor);
    nis.SetVisualExecutor(nullptr);  // nothing made: nothing to take down
    EXPECT_EQ(m_executor.GetHandleCount(), 0u);
}
// The cinematic's hold reaches the animator, and its visual list advances the animators
// through the visual manager, each from its own last update.
TEST_F(GameNISVisualsTest, TheVisualListAdvancesItsAnimatorsThroughTheManager)
{
    const NIS::VisualHandle actor = m_visuals.VisualCreate(kActor, 0, At(0.0f, 0.0f));
    AnimatorVisual* animator = Animator(actor);
    ASSERT_NE(animator, nullptr);
    m_visuals.SetAnimatorOptionBits(actor, NIS::VisualServices::kCinematicAnimatorOptionBit, false);
    m_visuals.SetCinematicDriven(actor);
    EXPECT_EQ(animator->GetAnimatorOptions(), ~NIS::VisualServices::kCinematicAnimatorOptionBit);
    EXPECT_EQ(animator->GetCinematicFlags(), AnimatorVisual::kCinematicDriven);
    const Viz::ObjectRecord* record = Viz::Manager::Instance()->GetRecord(animator->GetId());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->animatorFlags, Viz::kAnimatorCinematic);
    m_visuals.SetAnimatedBoundingVolume(actor, true);
    const auto* bounds = animator->GetAnimatedBoundingVolume();
    ASSERT_NE(bounds, nullptr);

    NIS::CinematicVisualList list;
    list.SetVisualServices(&m_visuals);
    list.Add(actor);  // joins at its current time: no step
    EXPECT_EQ(bounds->updates, 0u);
    struct Step
    {
        float seconds;
        uint32_t updates;  // the animator's updates so far
        double stamp;      // the manager's time of its last update
    };
    const Step steps[] = {
        {0.25f, 1, 0.25},   {0.5f, 2, 0.5}, {0.5f, 2, 0.5},  // no time since the last update
        {-1.0f, 2, 0.0},  // never backwards; the time is recorded
        {0.125f, 3, 0.125},
    };
    for (const Step& step : steps)
    {
        list.Advance(step.seconds);
        EXPECT_EQ(bounds->updates, step.updates) << step.seconds;
        EXPECT_EQ(Viz::Manager::Instance()->GetRecord(animator->GetId())->lastUpdateTime,
                  step.stamp)
            << step.seconds;
    }
    // A visual that is gone, or no visual, is skipped.
    m_visuals.AdvanceVisual(NIS::kNoVisual, 1.0f);
    m_visuals.VisualDestroy(actor);
    m_visuals.AdvanceVisual(actor, 1.0f);
}
}  // namespace
