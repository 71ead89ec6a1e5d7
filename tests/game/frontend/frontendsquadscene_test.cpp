// The squad scene of the front-end stage: scene scripts, units on their markers, timed
// triggers, animation states, effects, team colours, wargear looks and picking by geometry,
// over recording visuals.

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "frontendmodelscenepicturesupport.h"
#include "frontendmodelscenetestsupport.h"
#include "game/game/src/frontend/scaleformfrontend/frontendmodelscene.h"
#include "game/game/src/frontend/scaleformfrontend/frontendvis.h"
#include "game/gamemod/mod/teamcolourmanager.h"
#include "game/gamemod/simulation/propertybags/wargear.h"
#include "support/contentcapture.h"
#include "support/renderdevice.h"

namespace
{
using stagetest::StageBlueprints;
using stagetest::VisualLog;

constexpr float kForever = std::numeric_limits<float>::max();

dca::Key K(const char* text)
{
    return dca::GetKey(text);
}

Math::Matrix43f At(float x, float y, float z)
{
    Math::Matrix43f transform;
    transform.SetRow(3, {x, y, z});
    return transform;
}

// A scene over a background with the markers "spot", "spot_01" to "spot_03" and the camera
// "eye" at (0, 1, 5) looking along -z; units of "sbps\solo".
constexpr const char* kScript = R"(
background = "ui/scenes/squad_window"
unitMarker = "spot"
cameraMarker = "eye"
teamColour = "player"
teamColours = { player = "ember", rival = "ash" }
states = { variable = "squad_state", "intro", nil, "idle", "selected", nil, "fidget" }
introTime = 1
firstDuration = 2
secondDuration = 3
thirdDuration = 4
)";

class FrontEndSquadSceneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(blueprints.IsLoaded()) << blueprints.Errors();
        ASSERT_TRUE(scene.LoadSceneScriptText(kScript, "squad_window.lua"));
        ASSERT_NE(scene.GetBackground(), nullptr);
        VisualLog& background = *factory.logs.front();
        Math::Matrix43f eye = At(0.0f, 1.0f, 5.0f);
        eye.SetRow(0, {-1.0f, 0.0f, 0.0f});
        eye.SetRow(2, {0.0f, 0.0f, -1.0f});
        background.markers = {{"spot", At(0.0f, 0.0f, 0.0f)},
                              {"spot_01", At(-1.0f, 1.0f, 0.0f)},
                              {"spot_02", At(1.0f, 1.0f, 0.0f)},
                              {"spot_03", At(0.0f, 1.0f, 2.0f)},
                              {"eye", eye}};
    }

    // A unit of the solo squad; its log.
    VisualLog& Add(bool numbered = true)
    {
        EXPECT_GE(scene.AddUnit(Squad(), "units\\plain", {K("helm")}, numbered), 0);
        return *factory.logs.back();
    }
    static const PropertyBagGroup* Squad() { return StageBlueprints::Squad("sbps\\solo"); }

    StageBlueprints blueprints;
    stagetest::RecordingFactory factory;
    FrontEndSquadScene scene{320, 240};
};

// Numbered units stand on "<base>_NN" (their index + 1 in two digits), the others on the base
// marker; a marker the background lacks, or no background at all, leaves the unit at the
// identity with the scene's content message.
TEST_F(FrontEndSquadSceneTest, UnitsStandOnTheirNumberedMarkers)
{
    struct Case
    {
        bool numbered;
        const char* marker;
        float x;
    };
    const Case cases[] = {{true, "spot_01", -1.0f}, {true, "spot_02", 1.0f}, {false, "spot", 0.0f}};
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].marker);
        VisualLog& log = Add(cases[i].numbered);
        EXPECT_EQ(scene.GetUnitMarkerName(static_cast<uint32_t>(i)), cases[i].marker);
        EXPECT_EQ(log.transform.Row(3).x, cases[i].x);
        EXPECT_EQ(log.created, std::vector<std::string>{"helm"});
    }

    testsupport::ContentCapture capture;
    scene.AddUnit(Squad(), "units\\plain", {}, true);  // no "spot_04" on the background
    EXPECT_EQ(factory.logs.back()->transform.Row(3).z, 0.0f);
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_NE(capture.Lines()[0].find("Could not get unit location.  Marker 'spot_04' doesn't "
                                      "exist on the background model."),
              std::string::npos)
        << capture.Lines()[0];
    EXPECT_NE(capture.Lines()[0].find("squad_window.lua"), std::string::npos);

    FrontEndSquadScene bare(320, 240);
    ASSERT_TRUE(bare.LoadSceneScriptText("unitMarker = \"spot\"", "bare.lua"));
    EXPECT_EQ(bare.GetBackground(), nullptr);
    EXPECT_EQ(bare.AddUnit(Squad(), "units\\plain", {}, true), 0);
    ASSERT_EQ(capture.Lines().size(), 2u);
    EXPECT_NE(capture.Lines()[1].find("Background model wasn't loaded."), std::string::npos);
}

TEST_F(FrontEndSquadSceneTest, AddUnitRefusesWhatItCannotShow)
{
    EXPECT_EQ(scene.AddUnit(nullptr, "units\\plain", {}, true), -1);
    EXPECT_EQ(scene.AddUnit(Squad(), "", {}, true), -1);
    Add();
    factory.refuse = true;
    // A model that cannot be made adds nothing and answers the unit count.
    EXPECT_EQ(scene.AddUnit(Squad(), "units\\plain", {}, true), 1);
    EXPECT_EQ(scene.GetUnitCount(), 1u);
}

// A trigger of time 0 or less fires as it is added and is not queued; a later one fires once,
// in the first update whose elapsed total passes it.
TEST_F(FrontEndSquadSceneTest, ATimeZeroTriggerFiresAtOnce)
{
    VisualLog& log = Add();
    ModelAnimationVariables& triggers = scene.GetModel(0)->GetVariables();
    triggers.Add(K("pose"), K("wave"), 0.0f, 0);
    EXPECT_EQ(log.states["pose"], "wave");
    EXPECT_TRUE(triggers.GetEntries().empty());
    triggers.Add(K("pose"), K("salute"), 0.5f, 0);
    scene.Update(0.25f);
    EXPECT_EQ(log.states["pose"], "wave");
    scene.Update(0.5f);
    EXPECT_EQ(log.states["pose"], "salute");
    log.states["pose"] = "rest";
    scene.Update(5.0f);
    EXPECT_EQ(log.states["pose"], "rest");
}

// From the intro (state 1) the unit goes through the table: 3 for the first duration, 6 for
// the third, 4 for the second, then 3 for good. Each change sets the script's value.
TEST_F(FrontEndSquadSceneTest, TheStatesRunThroughTheTable)
{
    VisualLog& log = Add();
    const FrontEndAnimationStateMachine& machine = scene.GetModel(0)->GetStateMachine();
    EXPECT_EQ(machine.GetState(), 1);
    EXPECT_EQ(log.states["squad_state"], "intro");
    struct Step
    {
        float seconds;
        int32_t state;
        float remaining;
        const char* value;
    };
    const Step steps[] = {
        {0.5f, 1, 0.5f, "intro"},    {0.5f, 3, 2.0f, "idle"},     {2.0f, 6, 4.0f, "fidget"},
        {4.0f, 4, 3.0f, "selected"}, {3.0f, 3, kForever, "idle"}, {1000.0f, 3, kForever, "idle"},
    };
    for (const Step& step : steps)
    {
        scene.Update(step.seconds);
        EXPECT_EQ(machine.GetState(), step.state) << step.value;
        if (step.remaining != kForever)
        {
            EXPECT_FLOAT_EQ(machine.GetRemaining(), step.remaining) << step.value;
        }
        EXPECT_EQ(log.states["squad_state"], step.value);
    }
}

TEST(FrontEndAnimationStateMachine, StateFourRunsOutIntoThreeForGood)
{
    auto log = std::make_shared<VisualLog>();
    stagetest::RecordingVisual visual(log);
    FrontEndAnimationStateMachine machine(visual);
    EXPECT_EQ(machine.GetState(), 0);
    machine.Update(1000.0f);  // state 0 never runs out
    EXPECT_EQ(machine.GetState(), 0);
    EXPECT_TRUE(log->stateCalls.empty());

    FrontEndStateKeys keys;
    keys.variable = K("squad_state");
    keys.states[3] = K("idle");
    keys.states[4] = K("selected");
    machine.SetKeyTable(&keys);
    machine.SetState(&keys, 4, 1.0f);
    machine.Update(1.0f);
    EXPECT_EQ(machine.GetState(), 3);
    EXPECT_EQ(machine.GetRemaining(), kForever);
    EXPECT_EQ(log->states["squad_state"], "idle");
    for (int i = 0; i < 3; ++i)
    {
        machine.Update(1.0e6f);
    }
    EXPECT_EQ(machine.GetState(), 3);

    // A state the table does not list is kept; an invalid value sets nothing.
    machine.SetState(&keys, 2, 0.5f);
    EXPECT_EQ(log->stateCalls.size(), 2u);
    machine.Update(1.0f);
    EXPECT_EQ(machine.GetState(), 2);
}

// The ray through the picture's centre passes units 1 and 2, equally far from the camera
// marker: the one the query finds first wins. A nearer unit wins whatever the order.
TEST_F(FrontEndSquadSceneTest, EqualDistancePicksKeepTheFirstFound)
{
    FrontEndVis vis(nullptr);
    vis.Setup(320, 240);
    scene.SetRenderView(&vis);
    Add().hitRadius = 1.2f;
    Add().hitRadius = 1.2f;
    scene.Update(0.0f);  // the camera looks from its marker

    int32_t index = -7;
    EXPECT_EQ(scene.PickUnit(0, 0, &index), nullptr);  // a corner misses both
    EXPECT_EQ(index, -7);
    EXPECT_EQ(scene.PickUnit(160, 120, &index), Squad());
    EXPECT_EQ(index, 0);
    factory.reverseHits = true;
    EXPECT_EQ(scene.PickUnit(160, 120, &index), Squad());
    EXPECT_EQ(index, 1);

    Add().hitRadius = 1.2f;  // on "spot_03", nearer the camera
    factory.reverseHits = false;
    EXPECT_EQ(scene.PickUnit(160, 120, &index), Squad());
    EXPECT_EQ(index, 2);
    EXPECT_EQ(scene.PickUnit(160, 120, nullptr), Squad());

    scene.SetRenderView(nullptr);
    FrontEndSquadScene unseen(320, 240);
    FrontEndVis empty(nullptr);
    unseen.SetRenderView(&empty);  // no picture-in-picture scene before Setup
    EXPECT_EQ(unseen.PickUnit(160, 120, &index), nullptr);
}

TEST_F(FrontEndSquadSceneTest, EachEffectColumnHoldsOneEffect)
{
    VisualLog& log = Add();
    scene.StartUnitEffect(0, 0, K("glow"));
    scene.StartUnitEffect(0, 0, K("sparks"));  // the column is taken
    scene.StartUnitEffect(1, 0, K("sparks"));
    scene.StartUnitEffect(2, 0, K("smoke"));  // no such column
    scene.StartUnitEffect(0, 5, K("smoke"));  // no such unit
    ASSERT_EQ(log.started.size(), 2u);
    EXPECT_EQ(log.started[0].second, "glow");
    EXPECT_EQ(log.started[1].second, "sparks");
    scene.StopUnitEffect(0, 0);
    scene.StopUnitEffect(0, 0);  // already free
    ASSERT_EQ(log.stopped.size(), 1u);
    EXPECT_EQ(log.stopped[0].first, log.started[0].first);
    scene.StartUnitEffect(0, 0, K("smoke"));
    EXPECT_EQ(log.started.back().second, "smoke");
}

TEST_F(FrontEndSquadSceneTest, TeamColoursComeFromTheScriptsSchemes)
{
    TeamColourManager::Create();
    VisualLog& log = Add();
    scene.ApplyTeamColours(0, "rival");
    scene.ApplyTeamColours(0, "");  // the script's own: "player"
    EXPECT_EQ(log.colourCalls, 2);
    scene.ApplyTeamColours(0, "stranger");
    scene.ApplyTeamColours(3, "rival");
    EXPECT_EQ(log.colourCalls, 2);
    TeamColourManager::Destroy();
    scene.ApplyTeamColours(0, "rival");  // no manager
    EXPECT_EQ(log.colourCalls, 2);
    ASSERT_EQ(scene.GetSceneData().teamColours.size(), 2u);
    EXPECT_EQ(scene.GetSceneData().teamColours[1].chapter, "ash");
}

// The wargear's look: the chapter's models, else its render models; its weapon's equip keys
// play state 3 when highlighted and 0 otherwise.
TEST_F(FrontEndSquadSceneTest, WargearLooksAndStates)
{
    const PropertyBagGroup* rifleGroup = StageBlueprints::WargearGroup("wargear\\wargear\\rifle");
    ASSERT_NE(rifleGroup, nullptr);
    const Wargear& rifle = *Query<Wargear>(*rifleGroup);
    auto log = std::make_shared<VisualLog>();
    stagetest::RecordingVisual visual(log);
    ApplyWargearLook(visual, rifle, Squad(), u"ember");
    ApplyWargearLook(visual, rifle, Squad(), u"");
    EXPECT_EQ(log->attached, (std::vector<std::string>{"rifle_ember", "rifle_model"}));

    const PropertyBagGroup* sidearmGroup =
        StageBlueprints::WargearGroup("wargear\\wargear\\sidearm");
    ASSERT_NE(sidearmGroup, nullptr);
    const Wargear& sidearm = *Query<Wargear>(*sidearmGroup);
    PlayWargearState(Squad(), true, visual, sidearm);
    EXPECT_EQ(log->states["weapon_state"], "drawn");
    PlayWargearState(Squad(), false, visual, sidearm);
    EXPECT_EQ(log->states["weapon_state"], "holstered");
    const size_t calls = log->stateCalls.size();
    PlayWargearState(Squad(), true, visual, rifle);  // a gun without equip keys
    const PropertyBagGroup* bannerGroup = StageBlueprints::WargearGroup("wargear\\wargear\\banner");
    PlayWargearState(Squad(), true, visual, *Query<Wargear>(*bannerGroup));  // no weapon
    EXPECT_EQ(log->stateCalls.size(), calls);
}

// Loading a script replaces the units and the background; a name outside the data folder or a
// file that cannot be read keeps the scene as it was.
TEST_F(FrontEndSquadSceneTest, ALoadReplacesTheSceneAndARefusalKeepsIt)
{
    VisualLog& background = *factory.logs.front();
    VisualLog& unit = Add();
    for (const char* bad : {"..\\secret", "c:\\scene.lua", "ui\\movies\\front_end\\no_such"})
    {
        EXPECT_FALSE(scene.LoadSceneScript(bad)) << bad;
    }
    EXPECT_EQ(scene.GetUnitCount(), 1u);
    EXPECT_EQ(scene.GetSceneData().unitMarker, "spot");
    ASSERT_TRUE(scene.LoadSceneScriptText("unitMarker = \"row\"", "other.lua"));
    EXPECT_TRUE(background.released);
    EXPECT_TRUE(unit.released);
    EXPECT_EQ(scene.GetUnitCount(), 0u);
    EXPECT_EQ(scene.GetBackground(), nullptr);
    EXPECT_EQ(scene.GetSceneData().unitMarker, "row");
    EXPECT_FALSE(scene.GetSceneData().states.variable.IsValid());
}

// A script is outside input: names are cut to 255 bytes, at most 64 schemes are kept, and times
// that are negative or not finite do not reach the states.
TEST_F(FrontEndSquadSceneTest, AScriptsValuesAreBounded)
{
    std::string text =
        "unitMarker = string.rep('m', 300)\nteamColours = {}\n"
        "for i = 1, 70 do teamColours['c' .. i] = 'x' end\n"
        "states = { variable = 'squad_state', 'intro' }\n"
        "introTime = -5\nfirstDuration = 1 / 0\nsecondDuration = 0 / 0\n";
    // The data loader has no string library: the long name is written out.
    text.replace(text.find("string.rep('m', 300)"), 20, "'" + std::string(300, 'm') + "'");
    ASSERT_TRUE(scene.LoadSceneScriptText(text, "bounded.lua"));
    const FrontEndSquadScene::SceneData& data = scene.GetSceneData();
    EXPECT_EQ(data.unitMarker, std::string(255, 'm'));
    EXPECT_EQ(data.teamColours.size(), FrontEndSquadScene::SceneData::kMaxTeamColours);
    EXPECT_EQ(data.introTime, 0.0f);
    EXPECT_EQ(data.firstDuration, kForever);
    EXPECT_EQ(data.secondDuration, kForever);
    Add();
    EXPECT_EQ(scene.GetModel(0)->GetStateMachine().GetState(), 0);  // no intro time: no states
}

// Our scene scripts read as data: a background, markers, the camera and the states.
TEST(FrontEndSquadSceneSample, TheScreensScriptsAreData)
{
    const char* source = std::getenv("AFL2_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    fs::FilePath::AddAlias("DATA", "squadsample", std::string(source) + "/data/GameAssets/Data", 0);
    stagetest::RecordingFactory factory;
    for (const char* script :
         {FrontEndSquadScene::kHeroSelectionScript, FrontEndSquadScene::kRaceSelectScript})
    {
        SCOPED_TRACE(script);
        FrontEndSquadScene scene(256, 256);
        ASSERT_TRUE(scene.LoadSceneScript(script));
        const FrontEndSquadScene::SceneData& data = scene.GetSceneData();
        EXPECT_FALSE(data.background.empty());
        EXPECT_FALSE(data.unitMarker.empty());
        EXPECT_FALSE(data.cameraMarker.empty());
        EXPECT_TRUE(data.states.variable.IsValid());
        EXPECT_GT(data.introTime, 0.0f);
        ASSERT_NE(scene.GetBackground(), nullptr);
        EXPECT_EQ(factory.logs.back()->animator, data.background);
    }
    fs::FilePath::RemoveAlias("DATA", "squadsample");
}
}  // namespace

namespace
{
// Over the null device and the visualisation's own animator visuals: the sample squad window
// of our scene script carries the markers, the unit stands on "unit_01" and the ray through
// the middle of its picture finds it.
TEST(FrontEndSquadSceneVisuals, TheSquadWindowPlacesAndPicksItsUnit)
{
    const char* source = std::getenv("AFL2_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(fs::FilePath::AddAlias("DATA", "squadvisuals", AFL2_SAMPLE_DATA, 0));
    std::string reason;
    ASSERT_TRUE(testsupport::StartTestDevice(false, 320, 240, reason)) << reason;
    StageBlueprints blueprints;
    ASSERT_TRUE(blueprints.IsLoaded()) << blueprints.Errors();
    {
        stagetest::StageRenderer renderer;
        std::string error;
        ASSERT_TRUE(renderer.Start(error)) << error;
        renderer.vis->Setup(320, 240);
        FrontEndSquadScene scene(320, 240);
        scene.SetRenderView(renderer.vis.get());
        ASSERT_TRUE(scene.LoadSceneScript(FrontEndSquadScene::kHeroSelectionScript));
        ASSERT_NE(scene.GetBackground(), nullptr);
        Math::Matrix43f camera;
        scene.GetCameraMarkerTransform(camera);
        EXPECT_NEAR(camera.Row(3).z, 5.0f, 1e-4f);
        EXPECT_NEAR(camera.Row(2).z, -1.0f, 1e-4f);

        testsupport::ContentCapture capture;
        const PropertyBagGroup* squad = StageBlueprints::Squad("sbps\\warden");
        ASSERT_EQ(scene.AddUnit(squad, stagetest::kSampleWarden, {}, true), 0);
        EXPECT_TRUE(capture.Lines().empty());
        const Math::Vector3f at = scene.GetModel(0)->GetVisual().GetTransform().Row(3);
        EXPECT_NEAR(at.x, -1.8f, 1e-4f);
        EXPECT_NEAR(at.z, 0.0f, 1e-4f);
        for (int frame = 0; frame < 3; ++frame)
        {
            scene.Update(1.0f / 30.0f);
            renderer.Frame(1.0f / 30.0f);
        }
        int32_t x = 0;
        int32_t y = 0;
        ASSERT_TRUE(scene.GetModelCentre(0, x, y));
        int32_t index = -1;
        EXPECT_EQ(scene.PickUnit(x, y, &index), squad);
        EXPECT_EQ(index, 0);
        EXPECT_EQ(scene.PickUnit(2, 2, &index), nullptr);  // the corner shows no unit
        scene.ClearModels();
        scene.LoadSceneScriptText("", "empty.lua");  // the background goes too
    }
    testsupport::StopTestDevice();
    fs::FilePath::RemoveAlias("DATA", "squadvisuals");
}
}  // namespace
