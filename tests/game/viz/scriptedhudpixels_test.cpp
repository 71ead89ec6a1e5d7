// What a scenario script puts on the HUD, drawn by the UI's renderer on the GL device (OpenGL
// through EGL on the software rasteriser; skipped with EGL's error when no device can be made),
// 1280 x 720: the objective list, the objective arrow, the boss bar and the scripted prompt,
// each with its own movie and its binding fed as the script's tasks feed them (a campaign
// game, the objectives in a table of the test's, the boss read from a world of the test's).
//
// Two objectives give two rows of the list, each with the light pixels of its title's text;
// the primary objective's target, projected east of the screen, puts the arrow at the right
// edge of the inset rectangle, turned east; the boss bar's red fill covers the share of the
// bar that the boss's health is of its maximum, within 2 %; the prompt's box stands at the
// screen's centre; the match summary reads the bar's share as drawn. The frame is written to
// "scripted_hud.png" in the test's temporary folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/utf.h"
#include "engine/corvane/target/target.h"
#include "engine/platform/clock.h"
#include "engine/platform/time.h"
#include "engine/prismel/pngfile.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/objectivemanager.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemodui/bindings/bindingbosshealth.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindings/bindingobjectives.h"
#include "game/gamemodui/bindings/bindingscriptedpromptdialog.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/panels/bosshealthpanel.h"
#include "game/gamemodui/panels/hudscale.h"
#include "game/gamemodui/panels/objectivearrowpanel.h"
#include "game/gamemodui/panels/objectivepanel.h"
#include "game/gamemodui/panels/scriptedpromptdialogpanel.h"
#include "game/gamemodui/scriptedhudsummary.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sfprogressbar.h"
#include "support/queuedtasks.h"
#include "support/uipicture.h"

namespace
{
using testsupport::Near;

constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;
constexpr uint32_t kClear = 0xFF101010u;
constexpr uint32_t kBossSquad = 8;
constexpr float kBossHealth = 288.0f;
constexpr float kBossMaximum = 480.0f;

// The descriptions' geometry (data/GameAssets/Data/UI/movies/hud): the objective list's rows
// (at 8, 16 + 60 N; the title's text box at 60, 14 within, 376 x 26; light text), the arrow's
// gold, the boss bar (at 100, 36 of its movie, 600 x 22, red fill), the prompt's box (720 x 100
// at 40, 50 of its 800 x 200 movie, a gold outline).
constexpr float kListStageWidth = 460.0f;
constexpr float kRowLeft = 8.0f;
constexpr float kRowTop = 16.0f;
constexpr float kRowStep = 60.0f;
constexpr float kTextLeft = 60.0f;
constexpr float kTextTop = 14.0f;
constexpr float kTextWidth = 376.0f;
constexpr float kTextHeight = 26.0f;
constexpr uint32_t kTextColour = 0xFFF2F2F2u;
constexpr uint32_t kArrowColour = 0xFFE0B040u;
constexpr float kArrowSide = 64.0f;
constexpr float kBossStageWidth = 800.0f;
constexpr float kBarLeft = 100.0f;
constexpr float kBarTop = 36.0f;
constexpr float kBarWidth = 600.0f;
constexpr float kBarHeight = 22.0f;
constexpr uint32_t kBarFill = 0xFFB02818u;
constexpr uint32_t kPromptLine = 0xFFC8A040u;

// The boss the bar follows: a squad at 60 % of its health.
class BossWorld final : public BossHealthWorld
{
public:
    BossHealthReading ReadSquad(uint32_t id) override
    {
        BossHealthReading reading;
        if (id == kBossSquad)
        {
            reading.found = true;
            reading.hasData = true;
            reading.current = kBossHealth;
            reading.maximum = kBossMaximum;
            reading.name = LocString(std::u16string_view(u"Slate breakers"));
        }
        return reading;
    }
    BossHealthReading ReadEntity(uint32_t) override { return {}; }
    BossHealthReading ReadEntityGroup(uint32_t) override { return {}; }
    void SendShownEvent() override {}
    void PlayPopupSound() override {}
    LocString GetString(uint32_t) override { return {}; }
};

// The match's rules of a campaign game (the prompt's switch).
class CampaignRules final : public ModMatchRules
{
public:
    uint32_t GetGameType() const override { return 2; }
};

// The viewport a panel was given.
GFxViewport ViewportOf(SFMovie& movie)
{
    GFxViewport viewport;
    GFxPtr<GFxMovieView> view(movie.GetMovieView());
    if (view)
    {
        view->GetViewport(&viewport);
    }
    return viewport;
}

class ScriptedHudPixelsTest : public testsupport::UIPictureTest
{
protected:
    ScriptedHudPixelsTest() : UIPictureTest({"scriptedhud-data", "2", kClear})
    {
        width = kWidth;
        height = kHeight;
    }
    void SetUp() override
    {
        UIPictureTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
        {
            return;
        }
        previousSetup = ModSetup::Instance();
        setup.SetGameType(2);  // a campaign game: the list and the prompt are active
        ModSetup::SetInstance(&setup);
        ModMatchRules::SetInstance(&rules);
        Plat::Time::SetClock(&clock);
        CreateModGameInterface().SetTaskInterface(&tasks);
        interfaceMade = true;

        list = new ObjectivePanel();
        arrow = new ObjectiveArrowPanel();
        boss = new BossHealthPanel();
        prompt = new ScriptedPromptDialogPanel();
        ASSERT_TRUE(list->HasMovieView());
        ASSERT_TRUE(arrow->HasMovieView());
        ASSERT_TRUE(boss->HasMovieView());
        ASSERT_TRUE(prompt->HasMovieView());
        // The gate lies east of the view.
        arrow->SetProjector([](const Math::Vector3f&, float& sx, float& sy)
                            { return sx = 1.6f, sy = 0.5f, true; });
        SFMovieManager& movies = *SFMovieManager::Instance();
        movies.AddMovie(list, ObjectivePanel::kLayer);
        movies.AddMovie(arrow, ObjectiveArrowPanel::kLayer);
        movies.AddMovie(boss, BossHealthPanel::kLayer);
        movies.AddMovie(prompt, ScriptedPromptDialogPanel::kLayer);
        movies.ProcessRequestQueue();
        boss->SetVisible(false);

        auto source = [this] { return &objectives; };
        objectivesBinding = new BindingObjectives(&host, source);
        bossBinding = new BindingBossHealth(&host, std::make_unique<BossWorld>());
        promptBinding = new BindingScriptedPromptDialog(&host);
        host.AddBinding(objectivesBinding);
        host.AddBinding(bossBinding);
        host.AddBinding(promptBinding);
        host.SetFieldBinding(BindingHostField::BossHealth, bossBinding);
        Frame();  // bound
    }
    void TearDown() override
    {
        if (started)
        {
            SFMovieManager::Destroy();
            SFMovieManager::Create();
            for (int32_t slot : {ObjectivePanel::kPanelSlot, BossHealthPanel::kPanelSlot,
                                 ScriptedPromptDialogPanel::kPanelSlot})
            {
                ClearPanelMovieID(slot);
            }
        }
        if (interfaceMade)
        {
            DestroyModGameInterface();
            Plat::Time::SetClock(nullptr);
            ModSetup::SetInstance(previousSetup);
            ModMatchRules::SetInstance(nullptr);
        }
        UIPictureTest::TearDown();
    }

    // What the scenario script's calls made: two shown objectives (the primary targets the
    // gate), the boss bar on the squad, the prompt.
    void ScriptCalls()
    {
        const GameEventSys::SimulationScope simulation;
        const int32_t primary = objectives.Create(ObjectiveData::OT_Primary);
        const int32_t secondary = objectives.Create(ObjectiveData::OT_Secondary);
        objectives.SetTitle(primary, LocString(std::u16string_view(u"Reach the east gate")));
        objectives.SetTitle(secondary, LocString(std::u16string_view(u"Hold the centre")));
        for (const int32_t id : {primary, secondary})
        {
            objectives.SetState(id, ObjectiveData::OS_Incomplete);
            objectives.SetVisible(id, true);
        }
        Target gate;
        gate.SetPosition(Math::Vector3f{25.0f, 0.0f, 59.0f});
        objectives.AddTarget(primary, gate);
        bossBinding->ShowTarget(true, kBossSquad, BossHealthMode::Squad, false);
        promptBinding->ShowPrompt(
            LocString(std::u16string_view(u"The east gate lies beyond the ridge.")));
    }
    void Frame()
    {
        host.ProcessPending(context);
        host.Update(context);
        host.Advance(1.0f / 30.0f);
        DrawFrame();
    }
    int64_t CountIn(uint32_t colour, int tolerance, int32_t left, int32_t top, int32_t right,
                    int32_t bottom) const
    {
        int64_t count = 0;
        for (int32_t y = std::max(top, 0); y < std::min(bottom, height); ++y)
        {
            for (int32_t x = std::max(left, 0); x < std::min(right, width); ++x)
            {
                count += Near(At(x, y), colour, tolerance) ? 1 : 0;
            }
        }
        return count;
    }
    // The box of a colour's pixels within a region (right and bottom exclusive).
    testsupport::Extent ExtentIn(uint32_t colour, int tolerance, int32_t left, int32_t top,
                                 int32_t right, int32_t bottom) const
    {
        testsupport::Extent extent;
        for (int32_t y = std::max(top, 0); y < std::min(bottom, height); ++y)
        {
            for (int32_t x = std::max(left, 0); x < std::min(right, width); ++x)
            {
                if (Near(At(x, y), colour, tolerance))
                {
                    extent.left = std::min(extent.left, x);
                    extent.top = std::min(extent.top, y);
                    extent.right = std::max(extent.right, x);
                    extent.bottom = std::max(extent.bottom, y);
                    ++extent.count;
                }
            }
        }
        return extent;
    }
    void WriteFrame(const std::string& name) const
    {
        const std::string path = ::testing::TempDir() + name;
        std::vector<uint32_t> rows(frame->pixels.size());
        for (int32_t y = 0; y < frame->height; ++y)
        {
            for (int32_t x = 0; x < frame->width; ++x)
            {
                rows[static_cast<size_t>(y) * frame->width + x] = At(x, y) | 0xFF000000u;
            }
        }
        EXPECT_TRUE(pm::WritePNG(path, rows.data(), frame->width, frame->height)) << path;
        std::printf("picture: %s\n", path.c_str());
    }

    ModSetup setup;
    ModSetup* previousSetup = nullptr;
    CampaignRules rules;
    Plat::VirtualClock clock{1000000};
    testsupport::QueuedTasks tasks;
    bool interfaceMade = false;
    ObjectiveManager objectives;
    BindingHost host{nullptr, nullptr};
    BindingUpdateContext context{nullptr, nullptr, nullptr, nullptr};
    ObjectivePanel* list = nullptr;  // the panels are owned by the movie manager
    ObjectiveArrowPanel* arrow = nullptr;
    BossHealthPanel* boss = nullptr;
    ScriptedPromptDialogPanel* prompt = nullptr;
    BindingObjectives* objectivesBinding = nullptr;  // the bindings by the host
    BindingBossHealth* bossBinding = nullptr;
    BindingScriptedPromptDialog* promptBinding = nullptr;
};

TEST_F(ScriptedHudPixelsTest, WhatTheScriptShowsLandsWhereItBelongs)
{
    ScriptCalls();
    // Half a second: the rows and the prompt have faded in.
    for (int i = 0; i < 15; ++i)
    {
        Frame();
    }
    WriteFrame("scripted_hud.png");

    // Two rows of the list, each with its title's light text.
    {
        const GFxViewport viewport = ViewportOf(*list);
        ASSERT_GT(viewport.width, 0);
        const float scale = static_cast<float>(viewport.width) / kListStageWidth;
        for (int32_t row = 0; row < 3; ++row)
        {
            SCOPED_TRACE(row);
            const float left = static_cast<float>(viewport.left) + (kRowLeft + kTextLeft) * scale;
            const float top = static_cast<float>(viewport.top) +
                              (kRowTop + kRowStep * static_cast<float>(row) + kTextTop) * scale;
            const int64_t text =
                CountIn(kTextColour, 60, static_cast<int32_t>(left), static_cast<int32_t>(top),
                        static_cast<int32_t>(left + kTextWidth * scale),
                        static_cast<int32_t>(top + kTextHeight * scale));
            if (row < 2)
            {
                EXPECT_GE(text, 40) << "the title's text";
            }
            else
            {
                EXPECT_EQ(text, 0) << "no third objective";
            }
        }
    }

    // The arrow at the right edge of the inset rectangle, half way down, turned east: wider
    // than tall, its tip to the right.
    {
        ASSERT_TRUE(arrow->IsObjectiveWanted());
        const float s = GetHUDScale(height, 1.0f);
        const float edge = static_cast<float>(width) - ObjectiveArrowPanel::kRightMargin * s;
        const GFxViewport viewport = ViewportOf(*arrow);
        EXPECT_NEAR(static_cast<float>(viewport.left), edge, 1.0f);
        EXPECT_NEAR(static_cast<float>(viewport.top), static_cast<float>(height) * 0.5f, 1.0f);
        const testsupport::Extent gold = ExtentIn(kArrowColour, 10, width / 2, 0, width, height);
        ASSERT_GT(gold.count, 0) << "no arrow drawn";
        EXPECT_GE(static_cast<float>(gold.left), edge - 1.0f);
        EXPECT_LE(static_cast<float>(gold.right), edge + kArrowSide * s + 1.0f);
        EXPECT_GT(gold.right - gold.left, gold.bottom - gold.top) << "not turned east or west";
        // The head (taller than the shaft) lies right of the middle: it points east.
        const int32_t middle = (gold.left + gold.right) / 2;
        const int64_t leftColumn =
            CountIn(kArrowColour, 10, gold.left, gold.top, gold.left + 1, gold.bottom + 1);
        const int64_t headColumn =
            CountIn(kArrowColour, 10, middle + (gold.right - middle) / 2, gold.top,
                    middle + (gold.right - middle) / 2 + 1, gold.bottom + 1);
        EXPECT_GT(headColumn, leftColumn);
    }

    // The boss bar's red fill over the share of the bar the boss's health is of its maximum.
    {
        ASSERT_TRUE(boss->IsVisible());
        const GFxViewport viewport = ViewportOf(*boss);
        ASSERT_GT(viewport.width, 0);
        const float scale = static_cast<float>(viewport.width) / kBossStageWidth;
        const float left = static_cast<float>(viewport.left) + kBarLeft * scale;
        const float middle =
            static_cast<float>(viewport.top) + (kBarTop + kBarHeight * 0.5f) * scale;
        const int32_t y = static_cast<int32_t>(middle);
        const int64_t filled = CountIn(kBarFill, 12, static_cast<int32_t>(left), y,
                                       static_cast<int32_t>(left + kBarWidth * scale) + 1, y + 1);
        const double barPixels = static_cast<double>(kBarWidth * scale);
        const double share = static_cast<double>(filled) / barPixels;
        EXPECT_NEAR(share, static_cast<double>(kBossHealth / kBossMaximum), 0.02)
            << filled << " filled pixels of " << barPixels;
        // The match summary's reading of the bar is the share drawn.
        const ScriptedHudFrame reading = ScriptedHudSummary::Read(host);
        ASSERT_TRUE(reading.bossShare.has_value());
        EXPECT_NEAR(static_cast<double>(*reading.bossShare), share, 0.02);
    }

    // The prompt's box at the centre of the screen.
    {
        const testsupport::Extent box = ExtentOf(kPromptLine, 10);
        ASSERT_GT(box.count, 0) << "no prompt drawn";
        EXPECT_NEAR((box.left + box.right) * 0.5, width * 0.5, 2.0);
        EXPECT_NEAR((box.top + box.bottom) * 0.5, height * 0.5, 2.0);
        EXPECT_GT(box.right - box.left, width / 3);
    }
}
}  // namespace
