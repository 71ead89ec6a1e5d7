// The front end's 3D backdrop: the owner token the screens take turns with, the scene slots
// and the scene pair with and without "3d_planet_test" (no device, the null device), frames
// without render views, the fixed camera and ground plane, the UI-model table and the scene
// description files of the model screens.

#include "game/game/src/frontend/scaleformfrontend/frontendvis.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/math/basis.h"
#include "engine/murmel/listener.h"
#include "engine/murmel/singleton.h"
#include "engine/platform/options.h"
#include "engine/util/resource/warehouse.h"
#include "formtestsupport.h"
#include "game/game/src/frontend/scaleformfrontend/scaleformfrontend.h"
#include "game/scaleform/sfrendertarget.h"
#include "game/simvis/animatorblueprint.h"
#include "game/viz/vizmanager.h"
#include "game/viz/worldview.h"
#include "game/viz/worldviscontext.h"
#include "shared/renderanim/atmospherestate.h"
#include "shared/renderanim/cameramanager.h"
#include "support/renderdevice.h"
#include "support/tracecapture.h"

namespace
{
// Names this fixture's entry among the sources of the "DATA" alias. AddAlias and RemoveAlias must
// be given the same name, or the entry outlives the test.
constexpr const char* kAliasSource = "frontendvistest";
// The tests count traces by this text, so it has to change together with the message that the
// set-up writes.
constexpr const char* kBackgroundTrace =
    "ERROR: failed to setup FE background WorldScene rendertarget.  Probably out of video "
    "memory.";
constexpr const char* kPIPTrace =
    "ERROR: failed to setup FE PIP rendertarget.  Probably out of video memory.";

// The program name fills argv[0], so the switches start at index 1. An empty list leaves a command
// line of one entry, which is how a test drops the switches of the case before it.
void SetSwitches(const std::vector<const char*>& switches)
{
    std::vector<const char*> argv = {"afl2"};
    argv.insert(argv.end(), switches.begin(), switches.end());
    Plat::Options::SetCommandLine(static_cast<int>(argv.size()), argv.data());
}

Dictionary::Key Key(const char* text)
{
    return Dictionary::Instance().GetKey(text);
}

// Compares each axis on its own with a tolerance of 0.0001, because look-at matrices and
// normalised vectors carry rounding. It is not a distance: vectors that differ by 0.00009 on all
// three axes still count as near.
bool Near(const Math::Vector3f& a, const Math::Vector3f& b)
{
    return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f &&
           std::fabs(a.z - b.z) < 1e-4f;
}

// The scenes of a pair without the post-process scenes, which depend on the device's formats.
std::vector<std::string> ScenesWithoutPostProcess(const FrontEndVis& vis)
{
    std::vector<std::string> names = vis.GetSceneNames();
    // Erases every match and keeps the order of the rest, so callers can compare the result with
    // an ordered list.
    std::erase(names, std::string("PostProcess"));
    return names;
}

// A screen that uses the 3D view: it records what it is told.
struct Screen
{
    void Told(int32_t owner) { told->emplace_back(id, owner); }
    // The delegate holds the address of this Screen, so the Screen must stay in place for as long
    // as a front end may call it.
    ScaleformFrontEnd::ActiveOwnerDelegate Delegate() { return {this, &Screen::Told}; }

    int32_t id;
    // The screens of a case share one log, so it also records the order of calls between different
    // screens.
    std::vector<std::pair<int32_t, int32_t>>* told;  // (screen, owner it was told)
};

class FrontEndVisTest : public ::testing::Test
{
protected:
    // The camera manager has to exist before a test builds a FrontEndVis, which adds its camera
    // controller there on construction. The empty switch list keeps options of an earlier test
    // out.
    void SetUp() override
    {
        ASSERT_TRUE(fs::FilePath::AddAlias("DATA", kAliasSource, AFL2_SAMPLE_DATA, 0));
        ra::CameraManager::Create();
        SetSwitches({});
    }
    void TearDown() override
    {
        // A test's FrontEndVis is a local and is gone by now, so its controller has left the
        // manager before the manager is destroyed.
        ra::CameraManager::Destroy();
        SetSwitches({});
        fs::FilePath::RemoveAlias("DATA", kAliasSource);
    }
};

class FrontEndVisDeviceTest : public FrontEndVisTest
{
protected:
    void SetUp() override
    {
        FrontEndVisTest::SetUp();
        std::string reason;
        // The tests pass this same 320 by 180 to Setup when the picture-in-picture target has to
        // be drawable; another size gives the fallback picture.
        ASSERT_TRUE(testsupport::StartTestDevice(false, 320, 180, reason)) << reason;
        ASSERT_TRUE(Viz::Manager::Initialize());
    }
    void TearDown() override
    {
        // Takes things down in the reverse order of SetUp: the viz manager was started on the
        // device, so it goes before the device does.
        Viz::Manager::Shutdown();
        testsupport::StopTestDevice();
        FrontEndVisTest::TearDown();
    }
};
}  // namespace

// The owner token

TEST(FrontEndVisOwner, TheTokenTellsTheOwnerItLosesTheSceneAndIgnoresOthers)
{
    // Each step: a screen acquires (acquire true) or releases the scene with an id; what the
    // screens are told afterwards and who owns the scene.
    struct Step
    {
        int32_t screen;  // index into the screens; -1 releases with `id` and no screen
        bool acquire;
        int32_t id;
        // The whole log since the start of the case, not just what this step added. In the
        // hand-over case the third step therefore lists {1, 2} again before the new {2, 3}.
        std::vector<std::pair<int32_t, int32_t>> told;
        int32_t owner;
    };
    struct Case
    {
        const char* label;
        std::vector<Step> steps;
    };
    // In a told pair the first number is the Screen's own id, which is its index plus one, and not
    // the id it acquired with. In the row for 6, the screen at index 0 acquires as owner 3; the
    // release then tells screen 1 the owner 0, giving {1, 0}. A first acquire tells nobody, since
    // there is no earlier owner.
    const Case cases[] = {
        {"hand-over tells the first screen the second's id",
         {{0, true, 1, {}, 1}, {1, true, 2, {{1, 2}}, 2}, {2, true, 3, {{1, 2}, {2, 3}}, 3}}},
        {"a release by a screen that is not the owner is ignored",
         {{0, true, 2, {}, 2}, {1, false, 1, {}, 2}, {-1, false, 3, {}, 2}}},
        {"the owner's release tells it 0, a second release nothing",
         {{0, true, 2, {}, 2}, {0, false, 2, {{1, 0}}, 0}, {0, false, 2, {{1, 0}}, 0}}},
        {"6 releases whatever owner holds it", {{0, true, 3, {}, 3}, {-1, false, 6, {{1, 0}}, 0}}},
        {"a screen that acquires again after its release is not told of itself",
         {{0, true, 1, {}, 1}, {0, false, 1, {{1, 0}}, 0}, {0, true, 1, {{1, 0}}, 1}}},
    };
    for (const Case& c : cases)
    {
        std::vector<std::pair<int32_t, int32_t>> told;
        // Declared before the front end, so the screens are destroyed after it and its delegates
        // never point at a dead Screen.
        Screen screens[] = {{1, &told}, {2, &told}, {3, &told}};
        ScaleformFrontEnd frontEnd;
        size_t index = 0;
        for (const Step& step : c.steps)
        {
            if (step.acquire)
            {
                frontEnd.SetActiveOwner(step.id, screens[step.screen].Delegate());
            }
            else
            {
                // A release passes only an id and no delegate, which is why a step that releases
                // may use -1 for its screen.
                frontEnd.ClearActiveOwner(step.id);
            }
            EXPECT_EQ(told, step.told) << c.label << ", step " << index;
            EXPECT_EQ(frontEnd.GetActiveOwnerKind(), step.owner) << c.label << ", step " << index;
            ++index;
        }
    }
}

// Slots and frames

TEST_F(FrontEndVisTest, WithoutPlanetTestSlotZeroStaysEmpty)
{
    struct Case
    {
        bool planetTest;
        bool background;
        size_t pipTraces;
        size_t backgroundTraces;
    };
    // Without a device no target can be made: each scene view that is tried says so.
    const Case cases[] = {
        {false, false, 1, 0},
        {true, true, 1, 1},
    };
    for (const Case& c : cases)
    {
        // Both branches spell out the vector type because a braced list alone cannot be an operand
        // of the conditional operator.
        SetSwitches(c.planetTest ? std::vector<const char*>{"-3d_planet_test"}
                                 : std::vector<const char*>{});
        testsupport::TraceCapture trace;
        FrontEndVis vis(nullptr);
        vis.Setup(640, 480);
        EXPECT_EQ(vis.GetScene(FrontEndVis::kBackgroundSlot) != nullptr, c.background)
            << c.planetTest;
        ASSERT_NE(vis.GetScene(FrontEndVis::kPIPSlot), nullptr);
        // The valid slots are 0 and 1. An index outside them on either side gives null, the same
        // answer as an empty slot.
        EXPECT_EQ(vis.GetScene(2), nullptr);
        EXPECT_EQ(vis.GetScene(-1), nullptr);
        EXPECT_EQ(trace.Count(kPIPTrace), c.pipTraces) << c.planetTest;
        EXPECT_EQ(trace.Count(kBackgroundTrace), c.backgroundTraces) << c.planetTest;

        // An empty slot ignores every call.
        vis.SetCameraTarget(0, {5.0f, 0.0f, 0.0f});
        vis.DriveCamera(0, 7);
        // Without the switch this is null and the block is skipped. With it, both calls above must
        // have reached the scene in slot 0.
        if (FrontEndScene* background = vis.GetScene(0))
        {
            EXPECT_TRUE(Near(background->target, {5.0f, 0.0f, 0.0f}));
            EXPECT_EQ(background->driveValue, 7);
        }
        // The return value tells whether there was a scene to apply to, so for a valid name it
        // equals the presence of slot 0.
        EXPECT_EQ(vis.ApplyAtmosphere(0, "ash_fields_day"), c.background) << c.planetTest;
        EXPECT_TRUE(vis.ApplyAtmosphere(1, "ash_fields_day"));
        EXPECT_TRUE(vis.GetScene(1)->atmosphereValid);
        // An unknown name and a name that climbs out of the folder are refused alike, although
        // slot 1 has a scene.
        EXPECT_FALSE(vis.ApplyAtmosphere(1, "no_such_atmosphere"));
        EXPECT_FALSE(vis.ApplyAtmosphere(1, "../secret"));

        // The screen falls back to the out-of-video-memory picture, which needs a device too.
        EXPECT_TRUE(vis.IsFallbackShown());
        EXPECT_EQ(vis.GetRenderTexture(), nullptr);
        // The aspect is height over width: 480 / 640 = 0.75. The scene's camera gets the same
        // value as its base aspect.
        EXPECT_FLOAT_EQ(vis.GetPIPAspect(), 0.75f);
        EXPECT_FLOAT_EQ(vis.GetScene(1)->camera.GetBaseAspect(), 0.75f);
    }
}

TEST_F(FrontEndVisTest, WithoutRenderViewsTheFramesDoNothing)
{
    murmel::Singleton<murmel::Listener>::create();
    // Read before the backdrop exists, so the checks below compare differences and do not rely on
    // the counter starting at zero.
    const int32_t listenerUpdates = murmel::Singleton<murmel::Listener>::instance().updateCount();
    {
        FrontEndVis vis(nullptr);
        EXPECT_FALSE(vis.HasRenderViews());
        vis.Update3D(0.1f);
        vis.Render3D();
        EXPECT_EQ(vis.GetRenderCount(), 0);
        EXPECT_EQ(murmel::Singleton<murmel::Listener>::instance().updateCount(), listenerUpdates);
        EXPECT_EQ(vis.GetRenderTexture(), nullptr);

        // Once a screen set it up the listener follows the picture-in-picture camera.
        vis.Setup(200, 100);
        vis.SetCameraTarget(1, {0.0f, 0.0f, 0.0f});
        vis.Update3D(0.1f);
        EXPECT_EQ(murmel::Singleton<murmel::Listener>::instance().updateCount(),
                  listenerUpdates + 1);
        // The listener sits at the camera's eye, not at the target set above, which is the origin.
        const murmel::Vector3 heard = murmel::Singleton<murmel::Listener>::instance().position();
        EXPECT_TRUE(Near({heard.x, heard.y, heard.z}, FrontEndCameraController::Eye()));
    }
    // The inner block has ended, so the backdrop that updates the listener is gone before the
    // listener is destroyed.
    murmel::Singleton<murmel::Listener>::destroy();
}

TEST_F(FrontEndVisTest, TheCameraIsFixedAndTheGroundLiesAtMinusTen)
{
    ra::CameraManager* cameras = ra::CameraManager::Instance();
    {
        FrontEndVis vis(nullptr);
        // Building the FrontEndVis alone adds one controller and makes it the active one; no Setup
        // call is needed for that.
        ASSERT_EQ(cameras->GetControllerCount(), 1u);
        const ra::CameraManager::CameraController* controller = cameras->GetActiveController();
        ASSERT_EQ(controller, vis.GetCameraController());
        EXPECT_EQ(controller->GetName(), "FrontEndCameraController");
        const Math::Camera& camera = controller->GetCamera();
        EXPECT_TRUE(Near(camera.GetPosition(), {1.0f, 1.0f, 3.0f}));
        EXPECT_FLOAT_EQ(camera.GetFOV(), 0.75f);
        EXPECT_FLOAT_EQ(camera.GetBaseAspect(), 1.0f);
        // It looks at (0, 1.7, 0).
        const Math::Vector3f toTarget = FrontEndCameraController::Target() - camera.GetPosition();
        // Row 2 of the camera's transform is its viewing direction as a unit vector, so the vector
        // to the target must be normalised before the two are compared.
        const Math::Vector3f forward = camera.GetTransform().Row3(2);
        // From (1, 1, 3) to (0, 1.7, 0) the vector is (-1, 0.7, -3), with a length of sqrt(10.49),
        // about 3.239. The expected direction is therefore about (-0.309, 0.216, -0.926).
        const float length =
            std::sqrt(toTarget.x * toTarget.x + toTarget.y * toTarget.y + toTarget.z * toTarget.z);
        EXPECT_TRUE(Near(forward, toTarget * (1.0f / length)));
        // Whatever a frame does, it stays.
        cameras->Update(0.5f, 0);
        EXPECT_TRUE(Near(controller->GetCamera().GetPosition(), {1.0f, 1.0f, 3.0f}));

        FrontEndVisPlaneInterface planes;
        Math::Frustum volume;
        EXPECT_FLOAT_EQ(planes.GetPlaneHeight(volume, nullptr), -10.0f);

        vis.Setup(100, 100);
        // SetFOV takes degrees while the camera keeps radians: 90 degrees become 1.5707963. The
        // fixed 0.75 above is already in radians, about 43 degrees.
        vis.SetFOV(1, 90.0f);
        EXPECT_NEAR(vis.GetScene(1)->camera.GetFOV(), 1.5707963f, 1e-5f);
    }
    EXPECT_EQ(cameras->GetControllerCount(), 0u);  // the backdrop took its camera away
}

// Runs three set-ups on one FrontEndVis, at a fitting size, a size that fails and the fitting size
// again, and checks views, fallback picture and render count after each. The order matters,
// because the render count runs on through all three.
TEST_F(FrontEndVisDeviceTest, TheScenePairHoldsTheViewsOfTheSlots)
{
    struct Case
    {
        bool planetTest;
        // Each scene brings two shadow views and its own view, so one scene makes 3 and two make
        // 6.
        size_t views;
        std::vector<std::string> scenes;
        // Counts scenes and not views: the shadow views add nothing, so 3 views give 1 render and
        // 6 give 2.
        int32_t renders;  // per Render3D
    };
    const Case cases[] = {
        {false, 3, {"PIPShadowNear", "PIPShadowFar", "PIPScene"}, 1},
        {true,
         6,
         {"PIPShadowNear", "PIPShadowFar", "PIPScene", "BackgroundShadowNear",
          "BackgroundShadowFar", "WorldScene"},
         2},
    };
    for (const Case& c : cases)
    {
        SetSwitches(c.planetTest ? std::vector<const char*>{"-3d_planet_test"}
                                 : std::vector<const char*>{});
        // Both trace texts begin with this prefix, so the Count() without an argument covers a
        // failure of either target.
        testsupport::TraceCapture trace("ERROR: failed to setup FE");
        FrontEndVis vis(nullptr);
        vis.Setup(320, 180);
        EXPECT_EQ(trace.Count(), 0u) << c.planetTest;
        EXPECT_EQ(vis.GetViewCount(), c.views) << c.planetTest;
        EXPECT_EQ(ScenesWithoutPostProcess(vis), c.scenes) << c.planetTest;
        EXPECT_FALSE(vis.IsFallbackShown());
        EXPECT_NE(vis.GetRenderTexture(), nullptr);

        // A second set-up replaces the pair as a whole. A picture-in-picture target the
        // device cannot draw with its frame's depth buffer gives the out-of-video-memory
        // picture; the background is not touched by it.
        vis.Setup(160, 90);
        EXPECT_EQ(trace.Count(kPIPTrace), 1u) << c.planetTest;
        // Only one view is lost, which leaves 2 without the switch and 5 with it; the other views
        // of the pair are still built.
        EXPECT_EQ(vis.GetViewCount(), c.views - 1) << c.planetTest;
        EXPECT_TRUE(vis.IsFallbackShown());
        EXPECT_NE(vis.GetRenderTexture(), nullptr);  // the picture from the data
        vis.Render3D();
        // This is the first Render3D of this FrontEndVis, so the total equals the renders of one
        // frame: 0 without the switch, and 1 with it for the background.
        EXPECT_EQ(vis.GetRenderCount(), c.renders - 1) << c.planetTest;

        vis.Setup(320, 180);
        EXPECT_EQ(vis.GetViewCount(), c.views) << c.planetTest;
        EXPECT_FALSE(vis.IsFallbackShown());
        // Taken anew because the frame drawn during the fallback may already have added a render,
        // as it does with the switch set.
        const int32_t before = vis.GetRenderCount();
        vis.Update3D(0.05f);
        vis.Render3D();
        EXPECT_EQ(vis.GetRenderCount(), before + c.renders) << c.planetTest;
        // An inactive scene is not drawn.
        vis.GetScene(1)->active = false;
        vis.Render3D();
        // With the switch the two frames add 2 + 1, since the background is still drawn. Without
        // it they add 1 + 0.
        EXPECT_EQ(vis.GetRenderCount(), before + c.renders + (c.planetTest ? 1 : 0))
            << c.planetTest;
    }
}

// Screen keys, the UI-model table and the scene files

TEST(FrontEndScreenIndex, TheFiveScreensAreRowsAndAnyOtherKeyIsFive)
{
    // Keys match by exact case, so "Main_Menu" is no screen. The answer 5 is one past the last
    // row, and the table's Find returns null for it, so an unknown screen needs no separate check
    // before a lookup.
    const std::pair<const char*, int32_t> cases[] = {
        {"main_menu", 0},      {"army_painter", 1}, {"hero_selection", 2}, {"paperdoll", 3},
        {"race_selection", 4}, {"Main_Menu", 5},    {"options", 5},        {"", 5},
    };
    for (const auto& [name, index] : cases)
    {
        EXPECT_EQ(ScreenIndex(Key(name)), index) << name;
    }
}

TEST(FrontEndUIModelTable, EntriesByBlueprintFallBackToTheDefault)
{
    FrontEndUIModelTable table;
    // Row 2 mixes good entries with ones that must be dropped: a model path that climbs out, one
    // with a drive or alias prefix, and an atmosphere with an absolute path. One bad field drops
    // the whole entry, even where the model itself is fine, as in 'ebps/sky'. The 'options' row is
    // not one of the five screens.
    ASSERT_TRUE(table.LoadText(
        "ui_models = {"
        " hero_selection = { default = { model = 'hero', fov = 30 },"
        "   ['ebps/a'] = { model = 'a', atmosphere = 'day', exposureLow = 0.2 },"
        "   ['ebps/bad'] = { model = '../../secret' }, ['ebps/alias'] = { model = 'C:x' },"
        "   ['ebps/sky'] = { model = 'm', atmosphere = '/etc/x' } },"
        " paperdoll = { ['ebps/a'] = { model = 'doll' } },"
        " options = { default = { model = 'never' } } }",
        "t.lua"));
    struct Case
    {
        int32_t row;
        const char* blueprint;
        const char* model;  // null: no entry
    };
    // A lookup tries the blueprint first and then the row's default. Row 3 has no default, so an
    // unknown blueprint there gives null, while the dropped entries of row 2 end at 'hero'. Row
    // numbers outside 0 to 4 give null instead of reading past the table.
    const Case cases[] = {
        {2, "ebps/a", "a"},      {2, "ebps/other", "hero"},  {2, "", "hero"},
        {2, "ebps/bad", "hero"}, {2, "ebps/alias", "hero"},  {2, "ebps/sky", "hero"},
        {3, "ebps/a", "doll"},   {3, "ebps/other", nullptr}, {0, "", nullptr},
        {5, "", nullptr},        {-1, "", nullptr},
    };
    for (const Case& c : cases)
    {
        const FrontEndUIModel* entry = table.Find(c.row, Key(c.blueprint));
        if (c.model == nullptr)
        {
            EXPECT_EQ(entry, nullptr) << c.row << " " << c.blueprint;
            continue;
        }
        ASSERT_NE(entry, nullptr) << c.row << " " << c.blueprint;
        EXPECT_EQ(entry->model, c.model) << c.row << " " << c.blueprint;
    }
    const FrontEndUIModel* a = table.Find(2, Key("ebps/a"));
    EXPECT_EQ(a->atmosphere, "day");
    EXPECT_FLOAT_EQ(a->exposureLow, 0.2f);
    // The entry sets only exposureLow, so this is the value a field keeps when the text leaves it
    // out.
    EXPECT_FLOAT_EQ(a->exposureHigh, 1.0f);
    // The table keeps the angle in degrees as written; the change to radians comes when it is
    // applied to a camera.
    EXPECT_FLOAT_EQ(table.FindDefault(2)->fov, 30.0f);

    // A row of more entries than kept keeps the first by name; the rows after it are read.
    std::string many = "ui_models = { army_painter = {";
    for (int i = 0; i < 300; ++i)
    {
        // Starting at 1000 keeps the numbers at four digits, so the order by name is also the
        // order by number. With plain 0 to 299, 'e10' would sort before 'e2' and the limit would
        // fall on a different entry.
        many +=
            " ['e" + std::to_string(1000 + i) + "'] = { model = 'm" + std::to_string(i) + "' },";
    }
    many += " }, paperdoll = { default = { model = 'doll' } } }";
    ASSERT_TRUE(table.LoadText(many, "many.lua"));
    // Names e1000 to e1255 are the first 256, so e1255 is the last one kept and e1256 the first
    // one dropped.
    EXPECT_NE(table.Find(1, Key("e1255")), nullptr);
    EXPECT_EQ(table.Find(1, Key("e1256")), nullptr);
    ASSERT_NE(table.FindDefault(3), nullptr);
    EXPECT_EQ(table.FindDefault(3)->model, "doll");

    // Text that is no table of models leaves the table empty.
    const char* damaged[] = {"ui_models = {", "ui_models = 5", "x = {}", "\x1bLua", ""};
    // The texts fail at different points: the unclosed one does not parse, while `ui_models = 5`
    // and `x = {}` are valid Lua that yields no table of that name.
    for (const char* text : damaged)
    {
        // Filled again for each text, so the null below shows that the failed load emptied the
        // table and not that it was empty before.
        table.LoadText("ui_models = { main_menu = { default = { model = 'm' } } }", "ok.lua");
        ASSERT_NE(table.FindDefault(0), nullptr);
        EXPECT_FALSE(table.LoadText(text, "damaged.lua")) << text;
        EXPECT_EQ(table.FindDefault(0), nullptr) << text;
    }
}

TEST_F(FrontEndVisTest, OurUIModelTableNamesAModelForEveryScreen)
{
    FrontEndVis vis(nullptr);
    ASSERT_TRUE(vis.GetUIModels().Load(FrontEndUIModelTable::kDefaultFile));
    const std::vector<std::string> models = vis.GetPrecacheModels();
    // One path for each screen, with repeats kept: hero_selection and paperdoll share their
    // default model and still count as two.
    ASSERT_EQ(models.size(), 5u);
    for (const std::string& model : models)
    {
        // Searching backwards from position 0 can match only at the very start, so this is a test
        // for the prefix.
        EXPECT_EQ(model.rfind("data:art/ui/models/", 0), 0u) << model;
        // The table stores model paths without an extension; the blueprint file is found by adding
        // one.
        const std::string blueprint = model + ".abp";
        EXPECT_TRUE(fs::FilePath::OpenStream(blueprint, fs::ByteStream::ModeRead)) << blueprint;
    }
}

TEST_F(FrontEndVisTest, AScreenSceneLoadsItsEntryAndAnUnknownKeyLoadsNothing)
{
    FrontEndVis vis(nullptr);
    ASSERT_TRUE(vis.GetUIModels().Load(FrontEndUIModelTable::kDefaultFile));
    struct Case
    {
        const char* screen;
        const char* blueprint;
        const char* model;       // "" when nothing is loaded
        const char* atmosphere;  // ""
        float exposureLow;       // of the current atmosphere afterwards
    };
    const char* preset = "data:maps/atmospheres/frontend_day.atmospherepreset";
    // An empty blueprint picks the screen's default entry. The paperdoll row shows that the
    // exposure is written even when the entry names no atmosphere, and the last two rows that a
    // screen without an entry leaves the 0.5 in place.
    const Case cases[] = {
        {"hero_selection", "", "data:art/ui/models/warden_of_the_ford", preset, 0.05f},
        {"hero_selection", "ebps/races/ordovar/troops/deepcut_captain",
         "data:art/ui/models/deepcut_captain", preset, 0.0f},
        {"paperdoll", "", "data:art/ui/models/warden_of_the_ford", "", 0.0f},
        {"options", "", "", "", 0.5f},
        {"", "", "", "", 0.5f},
    };
    for (const Case& c : cases)
    {
        // No expected entry uses 0.5, so this start value separates an exposure that was never
        // written from one that was set to 0.05 or 0.
        ra::Atmosphere current;
        current.GetData().exposure.low = 0.5f;
        // The current atmosphere is a global pointer and `current` lives only for one pass of the
        // loop, so the old pointer is kept here and put back further down.
        ra::Atmosphere* previous = ra::Atmosphere::GetCurrent();
        ra::Atmosphere::SetCurrent(&current);
        ra::Atmosphere scene;
        FrontEndModelViewer viewer;
        viewer.atmosphere = &scene;
        // True also for the keys that load no model: the result reports on the scene file and not
        // on the table entry.
        EXPECT_TRUE(vis.LoadScreenScene(viewer, "UI/scenes/hero_selection", Key(c.screen),
                                        Key(c.blueprint)))
            << c.screen;
        ra::Atmosphere::SetCurrent(previous);
        EXPECT_EQ(viewer.screenKey, Key(c.screen));
        EXPECT_EQ(viewer.modelPath, c.model) << c.screen;
        EXPECT_EQ(viewer.atmospherePath, c.atmosphere) << c.screen;
        EXPECT_FLOAT_EQ(current.GetData().exposure.low, c.exposureLow) << c.screen;
        // The scene file is read whatever the key.
        ASSERT_EQ(viewer.randomStates.size(), 2u) << c.screen;
        EXPECT_EQ(viewer.randomStates[1].animation, Key("idle_variant"));
        EXPECT_EQ(viewer.randomStates[1].value, Key("check_weapon"));
        EXPECT_FLOAT_EQ(viewer.randomStates[1].minimum, 4.0f);
        EXPECT_FLOAT_EQ(viewer.randomStates[1].maximum, 8.0f);
        EXPECT_EQ(viewer.randomStates[1].weight, 1u);
        EXPECT_FLOAT_EQ(viewer.weaponReadyTime, 1.5f);
        EXPECT_FLOAT_EQ(viewer.weaponFireTime, 2.25f);
    }
}

TEST_F(FrontEndVisTest, SceneFilesOutsideTheDataFolderOrDamagedAreRefused)
{
    // The process id keeps runs that share the temporary folder from writing into or deleting each
    // other's files.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("afl2_frontendvis_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "scenes");
    {
        // Each stream is a temporary that closes at the end of its statement, so the files are
        // complete on disk before anything reads them.
        std::ofstream(folder / "scenes" / "garbage.lua") << "units = { {\x01\x02";
        // Holds wrong kinds at each level. The unit 5 and the state 'x' are skipped. In the first
        // record numbers stand where names belong and the weight is -3, which reads as 0. The
        // second record uses text keys '1' to '5', which work like positions, so its weight is 9.
        std::ofstream(folder / "scenes" / "odd.lua")
            << "units = { 5, { randomStates = { 'x', { 1, 2, 'a', 'b', -3 },"
               " { ['1'] = 'walk', ['2'] = 'fast', ['3'] = 1, ['4'] = 2, ['5'] = 9 } } } }\n"
               "weaponReadyTime = 'soon'\n";
    }
    // Adds a second source to the "DATA" alias under its own name, next to the one from the
    // fixture, so it can be removed alone.
    ASSERT_TRUE(fs::FilePath::AddAlias("DATA", "frontendvistest-scenes", folder.string(), 1));
    FrontEndVis vis(nullptr);
    struct Case
    {
        const char* file;
        bool read;
    };
    // The last two rows name the same file: the "data:" prefix and the ".lua" ending are added
    // when absent. The garbage file does exist, so its refusal comes from its content and not from
    // a failed open.
    const Case cases[] = {
        {"../secret", false},          {"scenes/../../secret", false},
        {"/etc/passwd", false},        {"", false},
        {"scenes/missing", false},     {"scenes/garbage", false},
        {"data:scenes/odd.lua", true}, {"scenes/odd", true},
    };
    for (const Case& c : cases)
    {
        FrontEndModelViewer viewer;
        // Set before the load so that a field of the wrong kind can be seen to keep its old value:
        // 'soon' is no number, and 3.0 must survive.
        viewer.weaponReadyTime = 3.0f;
        // This key has no row in the table, and no table is loaded here, so the result depends on
        // the scene file alone.
        EXPECT_EQ(vis.LoadScreenScene(viewer, c.file, Key("options"), {}), c.read) << c.file;
        if (c.read)
        {
            // Entries that are no records are passed over; fields of the wrong kind are empty.
            ASSERT_EQ(viewer.randomStates.size(), 2u) << c.file;
            EXPECT_FALSE(viewer.randomStates[0].animation.IsValid());
            EXPECT_EQ(viewer.randomStates[0].weight, 0u);
            EXPECT_EQ(viewer.randomStates[1].animation, Key("walk"));
            EXPECT_EQ(viewer.randomStates[1].weight, 9u);
            EXPECT_FLOAT_EQ(viewer.weaponReadyTime, 3.0f);
        }
    }
    // Removed before the folder is deleted, so the alias never points at a missing folder. The
    // fixture removes its own source later.
    fs::FilePath::RemoveAlias("DATA", "frontendvistest-scenes");
    std::filesystem::remove_all(folder);
}

TEST_F(FrontEndVisTest, ThePrecacheRequestsTheDefaultModelOfEveryScreen)
{
    FrontEndVis vis(nullptr);
    EXPECT_EQ(vis.PrecacheUIModels(), 0);  // no table yet
    ASSERT_TRUE(vis.GetUIModels().Load(FrontEndUIModelTable::kDefaultFile));
    // Counts requests and not distinct models, so the default shared by two screens adds 2.
    EXPECT_EQ(vis.PrecacheUIModels(), 5);
    Inv::Warehouse& warehouse = Inv::Warehouse::Instance();
    for (const std::string& model : vis.GetPrecacheModels())
    {
        Inv::Resource* found = nullptr;
        EXPECT_TRUE(warehouse.FindNamedResource(found, model.c_str(), GetAnimatorBlueprintType()))
            << model;
    }
    EXPECT_FALSE(PrecacheModel(""));
    // The warehouse is one instance for the whole process, so the resources requested here are
    // flushed instead of being left to the next test.
    warehouse.Flush();
}

TEST_F(FrontEndVisDeviceTest, TheWidgetShowsTheCheckerUntilTheSceneIsDrawn)
{
    formtest::RecordedMovie recorded;
    SFRenderTextureRegistry& registry = SFRenderTextureRegistry::Instance();
    FrontEndVis vis(nullptr);
    vis.Setup(320, 180);
    pm::Texture* texture = vis.GetRenderTexture();
    ASSERT_NE(texture, nullptr);
    SFRenderTarget widget(&recorded.movie, "/pip");
    ASSERT_TRUE(widget.SetRenderTexture("FrontEndScene", texture));
    GFxPtr<GImageInfo> picture(registry.FindImage(recorded.definition.Get(), "FrontEndScene"));
    ASSERT_TRUE(picture);

    // Frames before the scene is drawn, and a hidden scene, leave the checker.
    vis.GetScene(1)->active = false;
    // An update and a render with the scene inactive must not mark the texture as filled, although
    // the widget is already bound to it.
    vis.Update3D(0.05f);
    vis.Render3D();
    EXPECT_EQ(registry.FindFilledTexture(picture->GetTextureId()), nullptr);
    vis.GetScene(1)->active = true;
    vis.Render3D();
    // The picture found before the first draw now leads to the texture: its id stays the same and
    // only the registry's answer changes, so the widget need not be bound again.
    EXPECT_EQ(registry.FindFilledTexture(picture->GetTextureId()), texture);

    // A new set-up deletes the texture: the widget shows its checker, never the old texture.
    vis.Setup(320, 180);
    // From here on `texture` points at a deleted object and must not be used. The check goes
    // through the picture's id, which the registry can still be asked about.
    EXPECT_EQ(registry.FindFilledTexture(picture->GetTextureId()), nullptr);
    // The set-up made a new texture, so the widget has to be given it under the same name and the
    // picture looked up again before the next check.
    EXPECT_TRUE(widget.SetRenderTexture("FrontEndScene", vis.GetRenderTexture()));
    vis.Render3D();
    GFxPtr<GImageInfo> again(registry.FindImage(recorded.definition.Get(), "FrontEndScene"));
    ASSERT_TRUE(again);
    EXPECT_EQ(registry.FindFilledTexture(again->GetTextureId()), vis.GetRenderTexture());
    EXPECT_TRUE(widget.SetRenderTexture("FrontEndScene", nullptr));
}

TEST_F(FrontEndVisTest, TheEnvironmentsAtmosphereIsCurrentAndTakesTheAppliedOne)
{
    // Creating the environment also makes its atmosphere the current one. The test owns the
    // environment, and the FrontEndVis gets only a plain pointer to it.
    std::unique_ptr<WorldVisContext> environment = FrontEndVis::CreateEnvironment();
    ASSERT_NE(environment->GetAtmosphere(), nullptr);
    EXPECT_EQ(ra::Atmosphere::GetCurrent(), environment->GetAtmosphere());
    {
        FrontEndVis vis(environment.get());
        vis.Setup(64, 64);
        ASSERT_TRUE(vis.ApplyAtmosphere(1, "ash_fields_day"));
        // The scene keeps a copy of what the environment loaded.
        const ra::Atmosphere& copy = *vis.GetScene(1)->atmosphere;
        EXPECT_EQ(copy.GetData().sky.model, "art/sky/test_sky");
        EXPECT_EQ(copy.GetData().sky.model, environment->GetAtmosphere()->GetData().sky.model);
        EXPECT_FLOAT_EQ(copy.GetData().exposure.high,
                        environment->GetAtmosphere()->GetData().exposure.high);
        // Equal content at a different address: the scene has its own atmosphere object and does
        // not share the environment's.
        EXPECT_NE(&copy, environment->GetAtmosphere());
    }
    // Released only after the inner block has destroyed the FrontEndVis, which was built on a
    // pointer to this environment.
    environment.reset();
}

TEST_F(FrontEndVisTest, TheModelCameraGoesToThePictureInPictureScene)
{
    FrontEndVis vis(nullptr);
    ASSERT_TRUE(vis.GetUIModels().Load(FrontEndUIModelTable::kDefaultFile));
    FrontEndModelViewer viewer;
    // The arguments are target, eye and up. The eye (0, 1, 4) is the position that the placed case
    // looks for below.
    viewer.camera.SetTransform(Math::Matrix4LookAt({0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 4.0f},
                                                   Math::Vector3f{0.0f, 1.0f, 0.0f}));
    viewer.screenKey = Key("hero_selection");
    vis.ApplyUIModelCamera(viewer);  // no scene yet: nothing to place
    vis.Setup(100, 100);
    struct Case
    {
        const char* screen;
        bool placed;
        float fovDegrees;
    };
    const Case cases[] = {
        {"options", false, 0.0f}, {"", false, 0.0f}, {"hero_selection", true, 30.0f}};
    for (const Case& c : cases)
    {
        // A new set-up replaces the scenes, so each case starts from the default camera and not
        // from one placed by the case before.
        vis.Setup(100, 100);
        viewer.screenKey = Key(c.screen);
        vis.ApplyUIModelCamera(viewer);
        const FrontEndScene& pip = *vis.GetScene(1);
        EXPECT_EQ(Near(pip.camera.GetPosition(), {0.0f, 1.0f, 4.0f}), c.placed) << c.screen;
        // The angle comes from the table entry and not from the viewer's camera: 30 degrees *
        // 0.017453292 = 0.5236 radians. A screen without an entry keeps the fixed angle, which is
        // already in radians.
        const float fov = c.placed ? c.fovDegrees * 0.017453292f : FrontEndCameraController::kFOV;
        EXPECT_NEAR(pip.camera.GetFOV(), fov, 1e-5f) << c.screen;
    }
}

TEST_F(FrontEndVisDeviceTest, TheModelScreensRecordDrawsItsViewsAndItsQuad)
{
    Viz::Manager* manager = Viz::Manager::Instance();
    pm::Device* device = pm::Device::Instance();
    pm::Texture::Format format;
    format.width = 4;
    format.height = 4;
    format.texelType = pm::Texture::kTexelColour32Alpha;
    // Declared outside the block below so that it outlives the record, which is handed a plain
    // pointer to it.
    std::unique_ptr<pm::Texture> texture =
        device->CreateTexture(format, "quad", pm::Texture::kUsageManaged);
    ASSERT_NE(texture, nullptr);
    {
        // Registers its views with the manager on construction and takes them out on destruction;
        // the inner block ends its life before the manager's last update.
        FrontEndRenderView record(nullptr);
        EXPECT_EQ(record.GetSceneMode(), 9);
        // Its views are registered: the manager draws them.
        EXPECT_TRUE(manager->RenderView(&record.GetNearShadow()));
        EXPECT_TRUE(manager->RenderView(&record.GetWorldView()));
        EXPECT_EQ(record.GetNearShadow().GetMapIndex(), 0);
        EXPECT_EQ(record.GetFarShadow().GetMapIndex(), 1);
        record.SetFOV(45.0f);
        EXPECT_NEAR(record.GetCamera().GetFOV(), 0.7853982f, 1e-5f);

        // The quad: only with a texture, inside a scene; the device's view comes back.
        EXPECT_FALSE(FrontEndRenderView::FullScreenQuad(nullptr));
        EXPECT_FALSE(FrontEndRenderView::FullScreenQuad(texture.get()));  // outside a scene
        ASSERT_TRUE(device->BeginScene());
        pm::View before = device->GetView();
        // A marked value in the view: the quad draws with a view of its own, and finding the 2
        // afterwards shows that it put this one back.
        before.projection[0] = 2.0f;
        device->SetView(before);
        EXPECT_TRUE(FrontEndRenderView::FullScreenQuad(texture.get()));
        EXPECT_FLOAT_EQ(device->GetView().projection[0], 2.0f);
        record.SetTexture(texture.get());
        // Draws the texture set just before and, like the quad, has to be called between
        // BeginScene and EndScene.
        EXPECT_TRUE(record.Render());
        device->EndScene();
    }
    // The views are gone from the manager: a frame does not visit them.
    manager->Update(0.1f);
}

TEST(FrontEndRenderViewPicture, TheQuadCoversTheWholeFrameWhateverTheDepth)
{
    // Needs a real GL device, since the test reads pixels back. It uses no fixture, so it also
    // stops the device itself at the end.
    AFL2_REQUIRE_GL(64, 48);
    pm::Device* device = pm::Device::Instance();
    pm::Texture::Format format;
    format.width = 4;
    format.height = 4;
    format.texelType = pm::Texture::kTexelColour32Alpha;
    std::unique_ptr<pm::Texture> texture =
        device->CreateTexture(format, "quad", pm::Texture::kUsageManaged);
    ASSERT_NE(texture, nullptr);
    const uint32_t red = 0xFFE02010u;
    // One colour value is passed for the whole 4 by 4 texture, so every point of the quad has the
    // same colour wherever it is sampled.
    texture->ResetContents(&red);

    ASSERT_TRUE(device->BeginScene());
    // A view far from clip space and a depth buffer nearer than the quad: neither matters.
    pm::View view;
    // Elements 0 and 5 scale x and y. A quad drawn through this view would shrink to a hundredth
    // of its size on both axes and miss the corners checked below.
    view.projection[0] = 0.01f;
    view.projection[5] = 0.01f;
    device->SetView(view);
    // Black differs from the quad's colour, so an uncovered pixel shows up. Depth 0 is the nearest
    // value, so an ordinary depth test would reject the quad.
    device->ClearTargets(pm::kClearColour | pm::kClearDepth, 0xFF000000u, 0.0f, 0);
    EXPECT_TRUE(FrontEndRenderView::FullScreenQuad(texture.get()));
    device->EndScene();
    const std::unique_ptr<pm::Device::FrameGrab> frame = device->GrabScreen();
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->width, 64);
    // The four outermost pixels and the centre of the 64 by 48 frame: an edge that is one pixel
    // short already fails a corner.
    const std::pair<int32_t, int32_t> points[] = {{0, 0}, {63, 0}, {0, 47}, {63, 47}, {32, 24}};
    for (const auto& [x, y] : points)
    {
        // Pixels are stored row by row. For (63, 47) the index is 47 * 64 + 63 = 3071, the last of
        // the 3072 pixels.
        const uint32_t pixel = frame->pixels[static_cast<size_t>(y * frame->width + x)];
        // The mask removes the top byte, the alpha, so only the colour 0xE02010 is compared and
        // not what the frame buffer keeps as alpha.
        EXPECT_EQ(pixel & 0x00FFFFFFu, red & 0x00FFFFFFu)
            << x << "," << y << " " << std::hex << pixel;
    }
    testsupport::StopTestDevice();
}
