// The HUD scale and the two panels of the intel-events movie: the event cues (slot 29) and the
// talking heads (slot 1), their placement, their slots, and the cue panel's slide-in event.
#include "game/gamemodui/panels/eventcuepanel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/gamemod/mod/modsetup.h"
#include "game/gamemodui/panels/hudscale.h"
#include "game/gamemodui/panels/inteleventspanel.h"
#include "game/scaleform/panelmovieids.h"
#include "kits/gfx/recordingmovieview.h"

namespace
{
// A recording view together with the definition it comes from. The definition must stay the first
// member, since the view's initialiser uses it.
struct RecordedView
{
    GFxPtr<RecordingMovieDef> definition{
        GFxNew<RecordingMovieDef>("intel_events_panel.uid", 400.0f, 600.0f)};
    GFxPtr<GFxMovieView> view{definition->CreateInstance(true)};

    // The downcast holds because the view was created by a RecordingMovieDef.
    RecordingMovieView& Recording() const { return static_cast<RecordingMovieView&>(*view); }
};

class EventPanelsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetHUDScaleForTest();
        m_setup.Reset();
        m_setup.SetGameType(4);  // a skirmish
        // Installs the fixture's own object as the global setup, which the cue panel's placement
        // depends on.
        ModSetup::SetInstance(&m_setup);
    }
    void TearDown() override
    {
        // The global pointer is taken back first, because m_setup is destroyed with the fixture
        // and would leave it dangling.
        ModSetup::SetInstance(nullptr);
        ClearPanelMovieID(EventCuePanel::kPanelSlot);
        ClearPanelMovieID(IntelEventsPanel::kPanelSlot);
        ResetHUDScaleForTest();
    }

    ModSetup m_setup;
};

TEST_F(EventPanelsTest, TheHUDScaleFollowsTheViewportHeightBetweenHalfAndFull)
{
    struct Case
    {
        int32_t height;
        float scale;
        float expected;
    };
    // Each expected value is height / 1200 times the scale, held between 0.5 and 1: 900 gives
    // 0.75, 300 would give 0.25 and is raised to 0.5, 2400 would give 2 and is cut to 1. A height
    // of 0 ends at the lower bound as well.
    const Case cases[] = {
        {1200, 1.0f, 1.0f}, {600, 1.0f, 0.5f},  {900, 1.0f, 0.75f}, {300, 1.0f, 0.5f},
        {2400, 1.0f, 1.0f}, {1200, 0.6f, 0.6f}, {1200, 0.2f, 0.5f}, {0, 1.0f, 0.5f},
    };
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(GetHUDScale(c.height, c.scale), c.expected) << c.height << " " << c.scale;
    }

    // The top-left rule: the movie's own size times the scale, truncated, at the corner.
    int32_t left = 7;
    int32_t top = 9;
    int32_t width = 400;
    // Odd on purpose for the second call: the first call leaves 400 x 601 unchanged, and half of
    // 601 is 300.5, which must come out as 300.
    int32_t height = 601;
    ScaleViewportByHUDScale(1600, 1200, 1.0f, left, top, width, height);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(top, 0);
    EXPECT_EQ(width, 400);
    EXPECT_EQ(height, 601);
    ScaleViewportByHUDScale(800, 600, 1.0f, left, top, width, height);
    EXPECT_EQ(width, 200);
    EXPECT_EQ(height, 300);
}

// Both panels live at the same time, so the test also shows that neither takes the other's slot.
TEST_F(EventPanelsTest, BothPanelsHoldTheirOwnSlotsWhileTheyLive)
{
    RecordedView cues;
    RecordedView heads;
    {
        EventCuePanel cuePanel(cues.view.Get());
        IntelEventsPanel headsPanel(heads.view.Get());
        EXPECT_EQ(GetPanelMovieID(EventCuePanel::kPanelSlot), cuePanel.GetMovieId());
        EXPECT_EQ(GetPanelMovieID(IntelEventsPanel::kPanelSlot), headsPanel.GetMovieId());
        EXPECT_NE(cuePanel.GetMovieId(), headsPanel.GetMovieId());
        for (int32_t slot = 0; slot < EventCuePanel::kCueSlotCount; ++slot)
        {
            EXPECT_NE(cuePanel.GetCueSlotIcon(slot), nullptr) << slot;
        }
        // An index one past the last slot, or below zero, yields null instead of an icon.
        EXPECT_EQ(cuePanel.GetCueSlotIcon(EventCuePanel::kCueSlotCount), nullptr);
        EXPECT_EQ(cuePanel.GetCueSlotIcon(-1), nullptr);
        EXPECT_NE(headsPanel.GetPortrait(), nullptr);
    }
    EXPECT_EQ(GetPanelMovieID(EventCuePanel::kPanelSlot), -1);
    EXPECT_EQ(GetPanelMovieID(IntelEventsPanel::kPanelSlot), -1);
}

TEST_F(EventPanelsTest, TheCuePanelSitsAtTheTopLeftLiftedOutsideCampaigns)
{
    RecordedView recorded;
    EventCuePanel panel(recorded.view.Get());
    struct Case
    {
        int32_t gameType;
        int32_t viewportHeight;
        int32_t width;
        int32_t height;
        int32_t top;
    };
    // The lift is taken from the scaled height: 600 gives -6, and at half scale 300 gives -3.
    const Case cases[] = {
        {4, 1200, 400, 600, -6},  // a skirmish: lifted by 1 % of its height
        {4, 600, 200, 300, -3},   // half size
        {2, 1200, 400, 600, 0},   // a campaign: at the corner
    };
    for (const Case& c : cases)
    {
        // The type changes while the panel lives, so the panel must read it when it is placed and
        // not keep the one it was constructed with.
        m_setup.SetGameType(c.gameType);
        int32_t left = 5;
        int32_t top = 5;
        int32_t width = 400;
        int32_t height = 600;
        panel.AdjustViewport(1600, c.viewportHeight, 1.0f, left, top, width, height);
        EXPECT_EQ(left, 0) << c.gameType;
        EXPECT_EQ(width, c.width) << c.gameType;
        EXPECT_EQ(height, c.height) << c.gameType;
        EXPECT_EQ(top, c.top) << c.gameType << " " << c.viewportHeight;
    }

    // The talking heads' panel has no lift.
    RecordedView heads;
    IntelEventsPanel headsPanel(heads.view.Get());
    // Set back to a skirmish, as the last case above left a campaign. The cue panel would stand at
    // -3 here.
    m_setup.SetGameType(4);
    int32_t left = 5;
    int32_t top = 5;
    int32_t width = 400;
    int32_t height = 600;
    headsPanel.AdjustViewport(1600, 600, 1.0f, left, top, width, height);
    EXPECT_EQ(top, 0);
    EXPECT_EQ(width, 200);
    EXPECT_EQ(height, 300);
}

TEST_F(EventPanelsTest, ASlideInEndingBeforeABindingListensIsDropped)
{
    RecordedView recorded;
    EventCuePanel panel(recorded.view.Get());
    struct Listener
    {
        void OnInsert(const char* args) { received.emplace_back(args); }
        std::vector<std::string> received;
    } listener;

    // No delegate is set yet. The event must be lost and not kept for later, or "early" would lead
    // the list below.
    recorded.Recording().RaiseFSCommand(EventCuePanel::kInsertNewEvent, "early");
    panel.SetInsertNewEventDelegate(fastdelegate::MakeDelegate(&listener, &Listener::OnInsert));
    recorded.Recording().RaiseFSCommand(EventCuePanel::kInsertNewEvent, "3");
    // An event with an empty argument still reaches the listener and counts as a second entry.
    recorded.Recording().RaiseFSCommand(EventCuePanel::kInsertNewEvent, "");
    EXPECT_EQ(listener.received, (std::vector<std::string>{"3", ""}));

    // A default-made delegate is empty, so setting it detaches the listener and "late" must not
    // arrive.
    panel.SetInsertNewEventDelegate(EventCuePanel::InsertNewEventDelegate());
    recorded.Recording().RaiseFSCommand(EventCuePanel::kInsertNewEvent, "late");
    EXPECT_EQ(listener.received.size(), 2u);
}
}  // namespace
