// The minimap panel on its own movie: the map picture inscribed in the circle, world and panel
// points in both rotation modes, the ping queue and its timeout, the camera drag and the
// targeting that keeps clicks from moving the camera, and the map picture's name.
#include "game/gamemodui/panels/minimappanel.h"

#include "minimappanelfixture.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/math/camera.h"
#include "engine/platform/input.h"
#include "engine/platform/window.h"
#include "engine/util/resource/warehouse.h"
#include "game/gameengine/ui/camerainterface.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemodui/bindings/binding.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/modinputbinder.h"
#include "game/gamemodui/panels/hudscale.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfimageresource.h"
#include "game/scaleform/sfmovieloader.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/uicontract.h"
#include "game/viz/minimapblipset.h"
#include "kits/gfx/recordingmovieview.h"
#include "kits/gfx/runtime/gfxmoviedefimpl.h"
#include "kits/gfx/runtime/gfxmovieviewimpl.h"
#include "kits/gfx/uidesc/uidescription.h"
#include "support/tempfolder.h"

namespace
{
constexpr float kPi = std::numbers::pi_v<float>;

using minimaptest::FakeCamera;
using minimaptest::MouseEvent;
using minimaptest::MoviePath;

class MiniMapPanelTest : public minimaptest::PanelFixture
{
};

TEST(MiniMapPanelMovie, TheMovieHasEveryClipAndFunctionOfThePanel)
{
    GFxMovieData movie;
    std::string error;
    ASSERT_TRUE(LoadUIDescriptionFile(MoviePath(), movie, error)) << error;
    UIContract contract;
    for (const char* path : MiniMapPanel::GetWidgetPaths())
    {
        contract.widgetPaths.emplace_back(path);
    }
    // The clip calls the panel makes besides (rotation, size, position, bounds, width) are
    // the runtime's own.
    contract.calls = {MiniMapPanel::kCreatePing, MiniMapPanel::kSetPingPosition,
                      MiniMapPanel::kRemovePing};
    EXPECT_EQ(CheckUIContract(movie, contract, nullptr), std::vector<std::string>{});
}

TEST(MiniMapPanelHeading, TheHeadingRunsFromPlusZTowardsPlusX)
{
    struct Case
    {
        Math::Vector3f forward;
        Math::Vector3f up;
        float heading;
    };
    const Case cases[] = {
        {{0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, 0.0f},
        {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, kPi / 2.0f},
        {{-1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 3.0f * kPi / 2.0f},
        {{0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f}, kPi},
        {{0.0f, -0.8f, 0.6f}, {0.0f, 0.6f, 0.8f}, 0.0f},        // looking down the slope
        {{0.0f, -1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, kPi / 2.0f},  // straight down: the up axis
        {{0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.0f},        // nothing horizontal at all
    };
    for (const Case& c : cases)
    {
        EXPECT_NEAR(MiniMapPanel::ComputeHeading(c.forward, c.up), c.heading, 1.0e-5f)
            << c.forward.x << " " << c.forward.y << " " << c.forward.z;
    }
}

TEST(MiniMapPanelImageName, TheMapPictureIsTheScenariosNameWithMapDdsElseMm)
{
    static std::string existing;
    const auto exists = [](const std::string& path) { return path == existing; };
    struct Case
    {
        const char* scenario;
        const char* present;
        const char* expected;
    };
    const Case cases[] = {
        // Only the file's own extension goes; the folder stays.
        {"data:maps\\ffa\\ash_fields.scenario", "", "data:maps\\ffa\\ash_fields_mm"},
        {"data:maps\\ffa\\ash_fields.scenario", "data:maps\\ffa\\ash_fields_map.dds",
         "data:maps\\ffa\\ash_fields_map.dds"},
        {"data:maps\\ffa\\ash_fields", "", "data:maps\\ffa\\ash_fields_mm"},
        {"data:maps\\v1.2\\quad", "", "data:maps\\v1.2\\quad_mm"},
        {"data:maps/v1.2/quad.scenario", "", "data:maps/v1.2/quad_mm"},
        {"quad", "", "quad_mm"},
        {"", "", ""},
    };
    for (const Case& c : cases)
    {
        existing = c.present;
        EXPECT_EQ(MiniMapPanel::MakeBackgroundImageName(c.scenario, exists), c.expected)
            << c.scenario;
    }
}

TEST_F(MiniMapPanelTest, TheMapDdsIsShownWhenPresentAndTheMmPictureOtherwise)
{
    m_data.Write("maps/test/shown_map.dds", "DDS ");
    {
        MiniMapPanel panel(m_view.Get(), &m_camera,
                           MiniMapPanel::MapInfo{"data:maps\\test\\shown.scenario", 512, 512});
        EXPECT_EQ(panel.GetBackgroundImageName(), "data:maps\\test\\shown_map.dds");
        EXPECT_EQ(GetPanelMovieID(MiniMapPanel::kPanelSlot), panel.GetMovieId());
    }
    EXPECT_EQ(GetPanelMovieID(MiniMapPanel::kPanelSlot), -1);
    MiniMapPanel panel(m_view.Get(), &m_camera,
                       MiniMapPanel::MapInfo{"data:maps\\test\\plain.scenario", 512, 512});
    EXPECT_EQ(panel.GetBackgroundImageName(), "data:maps\\test\\plain_mm");
    EXPECT_FALSE(Clip("/inscribing_circle").visible);
    // Outside campaigns the objectives button stays hidden.
    EXPECT_FALSE(Clip("/objectives_btn").visible);
}

TEST_F(MiniMapPanelTest, AWideMapIsInscribedInTheCircle)
{
    const MiniMapPanel& panel = MakeLoadedPanel(512, 256);
    // The picture clip is sized by its scale; the rectangle is read back from the movie.
    const GFxClipInstance& image = Clip("/map_rotator/map/image");
    const float width = image.width * image.scaleX;
    const float height = image.height * image.scaleY;
    EXPECT_NEAR(width, 2.0f * height, 1.0e-3f);
    // The diagonal is the circle's diameter (300).
    EXPECT_NEAR(std::hypot(width, height), 300.0f, 1.0e-2f);
    // Centred on the rotator at (160, 160).
    const MiniMapPanel::MapRect& rect = panel.GetMapRect();
    EXPECT_NEAR(rect.left, 160.0f - width / 2.0f, 1.0e-2f);
    EXPECT_NEAR(rect.right, 160.0f + width / 2.0f, 1.0e-2f);
    EXPECT_NEAR(rect.top, 160.0f - height / 2.0f, 1.0e-2f);
    EXPECT_NEAR(rect.bottom, 160.0f + height / 2.0f, 1.0e-2f);
    // The blip set heard the map, and its scale is the larger side over 512.
    const MiniMapBlipSet* blips = GetMiniMapBlipSet();
    ASSERT_NE(blips, nullptr);
    EXPECT_TRUE(blips->IsEnabled());
    EXPECT_FLOAT_EQ(blips->GetExtentX(), 512.0f + std::sqrt(2048.0f));
    EXPECT_FLOAT_EQ(blips->GetExtentZ(), 256.0f + std::sqrt(2048.0f));
    // The scene draws the blips' whole extent into a target that much larger than the map.
    EXPECT_NEAR(blips->GetPixelWidth(), width * blips->GetExtentX() / 512.0f, 1.0e-2f);
    EXPECT_NEAR(blips->GetPixelHeight(), height * blips->GetExtentZ() / 256.0f, 1.0e-2f);
    const GFxClipInstance& target = Clip("/map_rotator/rendertarget_image");
    EXPECT_NEAR(target.width * target.scaleX, blips->GetPixelWidth(), 1.0e-2f);
    EXPECT_NEAR(target.x, -blips->GetPixelWidth() / 2.0f, 1.0e-2f);
    // The panel sits at the bottom-left corner at full size in a 1200-pixel window.
    GFxViewport viewport;
    m_view->GetViewport(&viewport);
    EXPECT_EQ(viewport.left, 0);
    EXPECT_EQ(viewport.top, 1200 - 360);
}

TEST_F(MiniMapPanelTest, ScreenToWorldOfWorldToPanelGivesThePointBackInBothModes)
{
    struct Case
    {
        MiniMapPanel::RotationMode mode;
        Math::Vector3f forward;
        int32_t windowHeight;  // 600: the panel at half size
    };
    const Case cases[] = {
        {MiniMapPanel::kMapRotates, {0.0f, 0.0f, 1.0f}, 1200},
        {MiniMapPanel::kMapRotates, {1.0f, 0.0f, 0.0f}, 1200},
        {MiniMapPanel::kMapRotates, {0.6f, 0.0f, -0.8f}, 1200},
        {MiniMapPanel::kMapRotates, {-0.6f, 0.0f, 0.8f}, 600},
        {MiniMapPanel::kMarkerRotates, {0.0f, 0.0f, 1.0f}, 1200},
        {MiniMapPanel::kMarkerRotates, {0.6f, 0.0f, -0.8f}, 1200},
        {MiniMapPanel::kMarkerRotates, {-1.0f, 0.0f, 0.0f}, 600},
    };
    const Math::Vector3f points[] = {
        {0.0f, 0.0f, 0.0f},     {100.0f, 12.0f, -50.0f},  {-200.0f, 0.0f, 90.0f},
        {250.0f, 0.0f, 120.0f}, {-250.0f, 0.0f, -120.0f},
    };
    MiniMapPanel& panel = MakeLoadedPanel(512, 256);
    for (const Case& c : cases)
    {
        ASSERT_TRUE(Plat::Window::SetClientSize(c.windowHeight * 4 / 3, c.windowHeight));
        panel.UpdateViewport();
        panel.SetRotationMode(c.mode);
        m_camera.Look({0.0f, 80.0f, 0.0f}, c.forward);
        panel.OnUpdate(0.0f);
        for (const Math::Vector3f& point : points)
        {
            float x = 0.0f;
            float y = 0.0f;
            CursorOver(panel.WorldToPanel(point), x, y);
            Math::Vector3f back{9.0f, 9.0f, 9.0f};
            ASSERT_TRUE(panel.ScreenToWorld(x, y, back))
                << c.mode << " " << point.x << " " << point.z;
            EXPECT_NEAR(back.x, point.x, 0.5f) << c.mode << " " << c.windowHeight;
            EXPECT_EQ(back.y, 0.0f);
            EXPECT_NEAR(back.z, point.z, 0.5f) << c.mode << " " << c.windowHeight;
        }
    }
}

TEST_F(MiniMapPanelTest, OffTheMapThereIsNoWorldPosition)
{
    MiniMapPanel& panel = MakeLoadedPanel(512, 256);
    m_camera.Look({0.0f, 80.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    panel.OnUpdate(0.0f);
    Math::Vector3f point;
    float x = 0.0f;
    float y = 0.0f;
    // Beyond the map's edges (the wide map leaves bands above and below it in the circle).
    CursorOver(panel.WorldToPanel({0.0f, 0.0f, 200.0f}), x, y);
    EXPECT_FALSE(panel.ScreenToWorld(x, y, point));
    CursorOver(panel.WorldToPanel({300.0f, 0.0f, 0.0f}), x, y);
    EXPECT_FALSE(panel.ScreenToWorld(x, y, point));
    // Outside the panel's viewport: the top right of the window.
    EXPECT_FALSE(panel.ScreenToWorld(0.9f, 0.1f, point));
    // The button row below the map.
    CursorOver({160.0f, 340.0f, 0.0f}, x, y);
    EXPECT_FALSE(panel.ScreenToWorld(x, y, point));
    // A map of no size has no positions at all.
    m_panel.reset();
    MiniMapPanel empty(m_view.Get(), &m_camera, MiniMapPanel::MapInfo{});
    empty.UpdateViewport();
    empty.OnUpdate(0.0f);
    EXPECT_FALSE(empty.ScreenToWorld(0.05f, 0.85f, point));  // the map's middle
}

TEST_F(MiniMapPanelTest, TheMapTurnsAgainstTheCameraOrTheMarkerTurnsWithIt)
{
    MiniMapPanel& panel = MakeLoadedPanel(512, 512);
    m_camera.Look({128.0f, 80.0f, 0.0f}, {1.0f, 0.0f, 0.0f});  // heading pi / 2
    panel.OnUpdate(0.016f);
    EXPECT_NEAR(panel.GetHeading(), kPi / 2.0f, 1.0e-5f);
    EXPECT_NEAR(Clip("/map_rotator").rotation, -90.0f, 1.0e-3f);
    EXPECT_NEAR(Clip("/ping_container_mc").rotation, -90.0f, 1.0e-3f);
    EXPECT_EQ(Clip("/camera").rotation, 0.0f);
    // The marker is where the camera's point lands on the turned map.
    const Math::Vector3f marker = panel.WorldToPanel({128.0f, 0.0f, 0.0f});
    EXPECT_NEAR(Clip("/camera").x, marker.x, 1.0e-3f);
    EXPECT_NEAR(Clip("/camera").y, marker.y, 1.0e-3f);
    // Turned by -90 degrees, a point east of the centre shows above it.
    EXPECT_NEAR(marker.x, 160.0f, 1.0e-2f);
    EXPECT_LT(marker.y, 160.0f - 1.0f);

    panel.SetRotationMode(MiniMapPanel::kMarkerRotates);
    panel.OnUpdate(0.016f);
    EXPECT_EQ(Clip("/map_rotator").rotation, 0.0f);
    EXPECT_EQ(Clip("/ping_container_mc").rotation, 0.0f);
    EXPECT_NEAR(Clip("/camera").rotation, 90.0f, 1.0e-3f);
    EXPECT_GT(Clip("/camera").x, 160.0f + 1.0f);  // east is right on the fixed map
    EXPECT_NEAR(Clip("/camera").y, 160.0f, 1.0e-2f);
}

TEST_F(MiniMapPanelTest, PingsReachTheMovieAndGeneralPingsGoSevenSecondsAfterTheLast)
{
    MiniMapPanel& panel = MakeLoadedPanel(512, 512);
    m_camera.Look({0.0f, 80.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    const GFxJournal& journal = m_view->GetJournal();
    const auto count = [&](const char* name)
    { return journal.Count(GFxJournalKind::Invoke, name); };

    EXPECT_EQ(panel.AddPing({0.0f, 0.0f, 0.0f}, 7), -1);  // kinds above 6 are refused
    const int32_t first = panel.AddPing({128.0f, 0.0f, 0.0f}, 0);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(panel.GetQueuedPingCount(), 1u);
    panel.OnUpdate(0.0f);
    EXPECT_EQ(panel.GetQueuedPingCount(), 0u);
    ASSERT_EQ(count(MiniMapPanel::kCreatePing), 1u);
    const GFxJournalEntry* created =
        journal.Last(GFxJournalKind::Invoke, MiniMapPanel::kCreatePing);
    ASSERT_NE(created, nullptr);
    ASSERT_EQ(created->args.size(), 4u);
    const double width = static_cast<double>(panel.GetMapRect().right - panel.GetMapRect().left);
    EXPECT_EQ(created->args[0], GFxStoredValue::Number(1.0));
    EXPECT_EQ(created->args[1], GFxStoredValue::Number(0.0));
    EXPECT_NEAR(created->args[2].GetNumber(), width * 0.25 + 6.0, 1.0e-3);
    EXPECT_NEAR(created->args[3].GetNumber(), 2.0, 1.0e-3);
    // The movie's marker shows at that point of the ping container.
    EXPECT_TRUE(Clip("/ping_container_mc/ping").visible);
    EXPECT_NEAR(Clip("/ping_container_mc/ping").x, static_cast<float>(width * 0.25 + 6.0), 1.0e-3f);

    // Three kind-0 pings, 3 seconds apart, and a kind-3 ping that only a request removes.
    panel.OnUpdate(3.0f);
    const int32_t second = panel.AddPing({0.0f, 0.0f, 0.0f}, 0);
    const int32_t team = panel.AddPing({0.0f, 0.0f, 0.0f}, 3);
    panel.OnUpdate(3.0f);
    const int32_t third = panel.AddPing({0.0f, 0.0f, 0.0f}, 0);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(team, 3);
    EXPECT_EQ(third, 4);
    panel.OnUpdate(0.0f);
    EXPECT_EQ(count(MiniMapPanel::kCreatePing), 4u);
    panel.OnUpdate(6.9f);
    EXPECT_EQ(count(MiniMapPanel::kRemovePing), 0u);  // the first is 12.9 s old, but not alone
    panel.OnUpdate(0.2f);
    ASSERT_EQ(count(MiniMapPanel::kRemovePing), 3u);
    std::vector<double> removed;
    journal.ForEach(
        [&](const GFxJournalEntry& entry)
        {
            if (entry.kind == GFxJournalKind::Invoke && entry.name == MiniMapPanel::kRemovePing)
            {
                removed.push_back(entry.args.at(0).GetNumber());
            }
        });
    EXPECT_EQ(removed, (std::vector<double>{1.0, 2.0, 4.0}));
    EXPECT_FALSE(Clip("/ping_container_mc/ping").visible);
    panel.OnUpdate(30.0f);
    EXPECT_EQ(count(MiniMapPanel::kRemovePing), 3u);

    // Moving and removing a ping by request, in the order asked.
    panel.SetPingPosition(team, {0.0f, 0.0f, 128.0f});
    panel.RemovePing(team);
    panel.OnUpdate(0.0f);
    const GFxJournalEntry* moved =
        journal.Last(GFxJournalKind::Invoke, MiniMapPanel::kSetPingPosition);
    ASSERT_NE(moved, nullptr);
    ASSERT_EQ(moved->args.size(), 3u);
    EXPECT_EQ(moved->args[0], GFxStoredValue::Number(3.0));
    EXPECT_NEAR(moved->args[1].GetNumber(), 6.0, 1.0e-3);
    EXPECT_NEAR(moved->args[2].GetNumber(), -width * 0.25 + 2.0, 1.0e-3);
    EXPECT_EQ(count(MiniMapPanel::kRemovePing), 4u);
}

TEST_F(MiniMapPanelTest, PingsWaitForAViewAndMayComeFromAnyThread)
{
    MiniMapPanel panel(nullptr, &m_camera,
                       MiniMapPanel::MapInfo{"data:maps\\test\\plain.scenario", 512, 512});
    m_camera.Look({0.0f, 80.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    panel.AddPing({0.0f, 0.0f, 0.0f}, 1);
    panel.OnUpdate(1.0f);
    EXPECT_EQ(panel.GetQueuedPingCount(), 1u);  // no view: nothing is sent, nothing lost

    // Two threads adding pings at once get distinct ids, and every ping is queued.
    constexpr int32_t kEach = 200;
    std::vector<int32_t> ids[2];
    std::thread first(
        [&]
        {
            for (int32_t i = 0; i < kEach; ++i)
            {
                ids[0].push_back(panel.AddPing({1.0f, 0.0f, 1.0f}, i % 2 == 0 ? 0 : 4));
            }
        });
    std::thread second(
        [&]
        {
            for (int32_t i = 0; i < kEach; ++i)
            {
                ids[1].push_back(panel.AddPing({2.0f, 0.0f, 2.0f}, 3));
            }
        });
    first.join();
    second.join();
    std::vector<int32_t> all = ids[0];
    all.insert(all.end(), ids[1].begin(), ids[1].end());
    std::sort(all.begin(), all.end());
    ASSERT_EQ(all.size(), static_cast<size_t>(2 * kEach));
    for (size_t i = 0; i < all.size(); ++i)
    {
        EXPECT_EQ(all[i], static_cast<int32_t>(i) + 2);  // id 1 went to the first ping
    }
    EXPECT_EQ(panel.GetQueuedPingCount(), static_cast<size_t>(2 * kEach + 1));
}

TEST_F(MiniMapPanelTest, InCampaignsTheObjectivesButtonTogglesTheObjectivesPanel)
{
    m_setup.SetGameType(2);  // a campaign
    SFMovieManager::Create();
    GFxPtr<RecordingMovieDef> definition{
        GFxNew<RecordingMovieDef>("objectives.uid", 400.0f, 300.0f)};
    GFxPtr<GFxMovieView> view{definition->CreateInstance(true)};
    auto* objectives = new SFMovie(view.Get(), "objectives");
    SFMovieManager::Instance()->AddMovie(objectives, MiniMapPanel::kLayer);
    SetPanelMovieID(MiniMapPanel::kObjectivesPanelSlot, objectives->GetMovieId());
    SFMovieManager::Instance()->Update(0.0f);
    {
        MiniMapPanel panel(m_view.Get(), &m_camera,
                           MiniMapPanel::MapInfo{"data:maps\\test\\plain.scenario", 512, 512});
        EXPECT_TRUE(Clip("/objectives_btn").visible);
        GFxFSCommandHandler* handler = m_view->GetFSCommandHandler();
        ASSERT_NE(handler, nullptr);
        handler->Callback(m_view.Get(), "OnPress", "/objectives_btn");
        EXPECT_FALSE(objectives->IsVisible());  // the first press hides the objectives
        handler->Callback(m_view.Get(), "OnPress", "/objectives_btn");
        EXPECT_TRUE(objectives->IsVisible());
        handler->Callback(m_view.Get(), "OnPress", "/ping_btn");  // not the panel's
        EXPECT_TRUE(objectives->IsVisible());
    }
    ClearPanelMovieID(MiniMapPanel::kObjectivesPanelSlot);
    SFMovieManager::Destroy();
}

TEST_F(MiniMapPanelTest, HoldingTheLeftButtonOnTheMapMovesTheCamera)
{
    MiniMapPanel& panel = MakeLoadedPanel(512, 512);
    m_camera.Look({0.0f, 80.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    panel.OnUpdate(0.0f);
    float x = 0.0f;
    float y = 0.0f;
    CursorOver(panel.WorldToPanel({100.0f, 0.0f, -60.0f}), x, y);
    EXPECT_TRUE(panel.OnInputEvent(MouseEvent(Plat::InputEvent_KeyPress, Plat::Key_MouseLeft, x, y),
                                   true, false));
    EXPECT_TRUE(panel.IsDragging());
    ASSERT_EQ(m_camera.moves.size(), 1u);
    EXPECT_NEAR(m_camera.moves[0].x, 100.0f, 0.5f);
    EXPECT_NEAR(m_camera.moves[0].z, -60.0f, 0.5f);
    // The cursor moving with the button held drags the camera along.
    CursorOver(panel.WorldToPanel({-50.0f, 0.0f, 20.0f}), x, y);
    EXPECT_TRUE(panel.OnInputEvent(MouseEvent(Plat::InputEvent_MouseMove, Plat::Key_None, x, y),
                                   true, false));
    ASSERT_EQ(m_camera.moves.size(), 2u);
    EXPECT_NEAR(m_camera.moves[1].x, -50.0f, 0.5f);
    EXPECT_NEAR(m_camera.moves[1].z, 20.0f, 0.5f);
    // The release ends the drag and is left to others; later moves do nothing.
    EXPECT_FALSE(panel.OnInputEvent(
        MouseEvent(Plat::InputEvent_KeyRelease, Plat::Key_MouseLeft, x, y), true, false));
    EXPECT_FALSE(panel.IsDragging());
    EXPECT_FALSE(panel.OnInputEvent(MouseEvent(Plat::InputEvent_MouseMove, Plat::Key_None, x, y),
                                    true, false));
    // The right button and presses off the map are not the panel's.
    EXPECT_FALSE(panel.OnInputEvent(
        MouseEvent(Plat::InputEvent_KeyPress, Plat::Key_MouseRight, x, y), true, false));
    EXPECT_FALSE(panel.OnInputEvent(
        MouseEvent(Plat::InputEvent_KeyPress, Plat::Key_MouseLeft, 0.9f, 0.1f), false, false));
    EXPECT_EQ(m_camera.moves.size(), 2u);
    EXPECT_FALSE(panel.IsDragging());
}

TEST_F(MiniMapPanelTest, AClickWhileABindingTargetsLeavesTheCamera)
{
    MiniMapPanel& panel = MakeLoadedPanel(512, 512);
    m_camera.Look({0.0f, 80.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    panel.OnUpdate(0.0f);
    ModInputBinder binder;
    BindingHost host{&binder, nullptr};
    Binding ability(&host);
    panel.SetBindingHost(&host);
    host.SetTargetingBinding(&ability);
    float x = 0.0f;
    float y = 0.0f;
    CursorOver(panel.WorldToPanel({100.0f, 0.0f, -60.0f}), x, y);
    EXPECT_FALSE(panel.OnInputEvent(
        MouseEvent(Plat::InputEvent_KeyPress, Plat::Key_MouseLeft, x, y), true, false));
    EXPECT_FALSE(panel.IsDragging());
    EXPECT_TRUE(m_camera.moves.empty());
    // The point is still there for the binding to take as its pick.
    Math::Vector3f pick;
    ASSERT_TRUE(panel.ScreenToWorld(x, y, pick));
    EXPECT_NEAR(pick.x, 100.0f, 0.5f);
    // Once targeting ends the same click moves the camera.
    host.SetTargetingBinding(nullptr);
    EXPECT_TRUE(panel.OnInputEvent(MouseEvent(Plat::InputEvent_KeyPress, Plat::Key_MouseLeft, x, y),
                                   true, false));
    EXPECT_EQ(m_camera.moves.size(), 1u);
    panel.SetBindingHost(nullptr);
}

TEST_F(MiniMapPanelTest, TheRenderTargetFollowsTheBlipSetsTextureAndLetsGoAtTheEnd)
{
    {
        MiniMapPanel& panel = MakeLoadedPanel(512, 512);
        static_cast<void>(panel);
        MiniMapBlipSet* blips = GetMiniMapBlipSet();
        ASSERT_NE(blips, nullptr);
        EXPECT_TRUE(blips->HasReleaseNotification());
        blips->Notify(nullptr);  // a release: the target lets go and its picture unloads
        const GFxJournalEntry* load =
            m_view->GetJournal().Last(GFxJournalKind::Invoke, "Receive_LoadMovie");
        ASSERT_NE(load, nullptr);
        ASSERT_EQ(load->args.size(), 2u);
        EXPECT_EQ(load->args[0], GFxStoredValue::String("/map_rotator/rendertarget_image/image"));
        EXPECT_EQ(load->args[1], GFxStoredValue::String(""));
        m_panel.reset();
        EXPECT_FALSE(blips->HasReleaseNotification());
        EXPECT_FALSE(blips->IsEnabled());
    }
    EXPECT_EQ(GetPanelMovieID(MiniMapPanel::kPanelSlot), -1);
}
}  // namespace
