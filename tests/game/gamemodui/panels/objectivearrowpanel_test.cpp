// The objective arrow: which arrow shows, the compass label from where the line toward the
// target leaves the screen (inward turned round), the viewport on the inset rectangle, the
// just-below-the-edge rule, half HUD scale, the live movie id and the movie's labels.
#include "game/gamemodui/panels/objectivearrowpanel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "game/gamemodui/panels/hudscale.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sfwidget.h"
#include "kits/gfx/recordingmovieview.h"
#include "kits/gfx/uidesc/uidescription.h"

namespace
{
// Runs an ObjectiveArrowPanel on a recording movie view, so the tests can read back both the
// viewport it computes and the frame labels it sends to its clips. The projector installed in
// SetUp ignores the world point and hands out m_sx and m_sy, fractions of the screen with y
// growing downward. Place sets those two and then calls AdjustViewport, and Labels filters the
// view's journal for what the panel played. The journal grows through a whole test, so the checks
// look at the newest label or at a change in the count. The last test leaves the recording aside
// and checks the real movie description against the panel's compass labels.
class ObjectiveArrowPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetHUDScaleForTest();
        m_panel = std::make_unique<ObjectiveArrowPanel>(m_view.Get());
        // The lambda reads the members when it is called, so a test moves the target just by
        // changing m_sx and m_sy. It holds this, which is sound because the fixture outlives the
        // panel. Returning true reports that the point could be projected.
        m_panel->SetProjector(
            [this](const Math::Vector3f&, float& sx, float& sy)
            {
                sx = m_sx;
                sy = m_sy;
                return true;
            });
    }
    void TearDown() override
    {
        // The panel was built on the raw pointer of m_view, so it goes before the view is
        // released.
        m_panel.reset();
        ResetHUDScaleForTest();
    }

    RecordingMovieView& Recording() { return static_cast<RecordingMovieView&>(*m_view); }
    // The labels sent to a clip, oldest first.
    std::vector<std::string> Labels(const std::string& clip)
    {
        std::vector<std::string> labels;
        Recording().Journal().ForEach(
            [&](const GFxJournalEntry& entry)
            {
                // The size test comes before any indexing, since entries of other kinds or with
                // fewer arguments share the journal. The first argument is the clip path and the
                // second the label; an entry whose second argument is not a string is passed over.
                if (entry.kind == GFxJournalKind::Invoke && entry.name == "Receive_SetFrame" &&
                    entry.args.size() > 1 && entry.args[0].GetString() == clip &&
                    entry.args[1].GetType() == GFxValue::String)
                {
                    labels.push_back(entry.args[1].GetString());
                }
            });
        return labels;
    }
    // The position starts at -7, a value no expected result uses, so a panel that leaves the
    // viewport alone can be told from one that placed it. The size starts at the movie's own 64 x
    // 64.
    struct Placement
    {
        int32_t left = -7;
        int32_t top = -7;
        int32_t width = 64;
        int32_t height = 64;
    };
    // Each call starts from a fresh Placement, because AdjustViewport changes its arguments in
    // place and a size already halved would otherwise be halved again. The projected point must be
    // set before the call.
    Placement Place(float sx, float sy, int32_t w = 1600, int32_t h = 1200)
    {
        m_sx = sx;
        m_sy = sy;
        Placement p;
        m_panel->AdjustViewport(w, h, 1.0f, p.left, p.top, p.width, p.height);
        return p;
    }

    // Declaration order matters here: the view is created from the definition, so the definition
    // has to be initialised first, and it is destroyed after the view.
    GFxPtr<RecordingMovieDef> m_definition{GFxNew<RecordingMovieDef>("arrow", 64.0f, 64.0f)};
    GFxPtr<GFxMovieView> m_view{m_definition->CreateInstance(true)};
    std::unique_ptr<ObjectiveArrowPanel> m_panel;
    float m_sx = 0.5f;
    float m_sy = 0.5f;
};

TEST_F(ObjectiveArrowPanelTest, TheLabelAndPlaceFollowTheEdgeTheLineLeavesBy)
{
    m_panel->SetObjectiveWanted(true);
    // At scale 1 on 1600 x 1200 the inset rectangle is 60..1380 across and 36..822 down.
    const float right = 1.0f - 220.0f / 1600.0f;
    // The place is where the line from the centre to the target crosses the inset, cut to whole
    // pixels. For (2, 2) it meets the bottom, 0.685, at x = 0.5 + 0.185 = 0.685, which gives 1096
    // and 822. For (-1, -0.63) it meets the left side, 0.0375, at y = 0.5 - 1.13 x 0.4625 / 1.5,
    // about 0.1516, so 181. The right edge is computed rather than written as 1380, since 0.8625
    // has no exact float and the cut could give 1379.
    const struct
    {
        float sx;
        float sy;
        bool inward;
        const char* label;
        int32_t left;
        int32_t top;
    } cases[] = {
        {2.0f, 0.5f, false, "e", static_cast<int32_t>(1600.0f * right), 600},
        {2.0f, 0.5f, true, "w", static_cast<int32_t>(1600.0f * right), 600},
        {-1.0f, 0.5f, false, "w", 60, 600},
        {0.5f, -1.0f, false, "n", 800, 36},
        {0.5f, 3.0f, false, "s", 800, 822},
        {0.5f, 3.0f, true, "n", 800, 822},
        {2.0f, 2.0f, false, "se", 1096, 822},  // leaves by the inset's bottom
        {-1.0f, -0.63f, false, "nw", 60, 181},
        {0.0f, -4.5f, false, "n", 724, 36},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.sx << ", " << c.sy << (c.inward ? " inward" : ""));
        // Turning the arrow inward changes the label alone: the rows that differ only in this flag
        // expect the same left and top.
        m_panel->SetInward(c.inward);
        const Placement p = Place(c.sx, c.sy);
        ASSERT_FALSE(Labels("/arrow_mc").empty());
        EXPECT_EQ(Labels("/arrow_mc").back(), c.label);
        EXPECT_EQ(p.left, c.left);
        EXPECT_EQ(p.top, c.top);
        EXPECT_EQ(p.width, 64);
    }
    // With just the objective wanted, the other clip must not have been sent a label in any of the
    // cases.
    EXPECT_TRUE(Labels("/threat_arrow_mc").empty());
}

TEST_F(ObjectiveArrowPanelTest, ATargetOnScreenOrJustBelowTheBottomEdgeShowsNoArrow)
{
    m_panel->SetObjectiveWanted(true);
    // The margin applies below the screen only: 1.1 down still counts as on screen and 1.15 does
    // not, while 0.01 past the right or the top is enough to bring the arrow up.
    const struct
    {
        float sx;
        float sy;
        bool onScreen;
    } cases[] = {
        {0.5f, 0.5f, true},   {0.0f, 1.0f, true},   {0.5f, 1.05f, true},   {1.0f, 1.1f, true},
        {0.5f, 1.15f, false}, {1.01f, 0.5f, false}, {0.5f, -0.01f, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.sx << ", " << c.sy);
        // Made visible before every case, so that a hidden arrow afterwards is the work of this
        // AdjustViewport call and not left from the case before.
        m_panel->GetObjectiveArrow()->SetVisible(true);
        const size_t before = Labels("/arrow_mc").size();
        const Placement p = Place(c.sx, c.sy);
        EXPECT_EQ(m_panel->GetObjectiveArrow()->IsVisible(), !c.onScreen);
        // A shown arrow gets exactly one label per placement, and a target on screen sends none.
        EXPECT_EQ(Labels("/arrow_mc").size(), before + (c.onScreen ? 0 : 1));
        if (c.onScreen)
        {
            EXPECT_EQ(p.left, -7);
            EXPECT_EQ(p.top, -7);
        }
    }
}

TEST_F(ObjectiveArrowPanelTest, HalfTheHUDScaleHalvesTheMarginsAndTheArrow)
{
    m_panel->SetObjectiveWanted(true);
    // 800 x 600 gives the scale 0.5: the right inset is 1 - 0.5 x 220 / 800.
    const Placement east = Place(2.0f, 0.5f, 800, 600);
    // The margins shrink with the arrow: 60 becomes 30 on the left, 36 becomes 18 at the top, and
    // the right inset lands at about 690 of 800.
    EXPECT_EQ(east.width, 32);
    EXPECT_EQ(east.height, 32);
    EXPECT_EQ(east.left, static_cast<int32_t>(800.0f * (1.0f - 0.5f * 220.0f / 800.0f)));
    EXPECT_EQ(east.top, 300);
    const Placement north = Place(0.5f, -1.0f, 800, 600);
    EXPECT_EQ(north.top, 18);
    const Placement west = Place(-1.0f, 0.5f, 800, 600);
    EXPECT_EQ(west.left, 30);
}

TEST_F(ObjectiveArrowPanelTest, TheThreatArrowWinsAndNothingMovesWhenNoArrowIsWanted)
{
    // Neither arrow is wanted yet, so even a target far off screen leaves position and size as
    // they were passed in.
    const Placement idle = Place(2.0f, 0.5f);
    EXPECT_EQ(idle.left, -7);
    EXPECT_EQ(idle.top, -7);
    EXPECT_EQ(idle.width, 64);
    m_panel->OnUpdate(0.0f);
    EXPECT_FALSE(m_panel->GetObjectiveArrow()->IsVisible());
    EXPECT_FALSE(m_panel->GetThreatArrow()->IsVisible());

    m_panel->SetObjectiveWanted(true);
    m_panel->SetThreatWanted(true);
    // The visibility of the two clips is checked after OnUpdate, which must run again once a wish
    // has changed.
    m_panel->OnUpdate(0.0f);
    EXPECT_FALSE(m_panel->GetObjectiveArrow()->IsVisible());
    EXPECT_TRUE(m_panel->GetThreatArrow()->IsVisible());
    Place(-1.0f, 0.5f);
    EXPECT_EQ(Labels("/threat_arrow_mc").back(), "w");
    // The objective is still wanted from before, so dropping the threat is enough to bring its
    // arrow back.
    m_panel->SetThreatWanted(false);
    m_panel->OnUpdate(0.0f);
    EXPECT_TRUE(m_panel->GetObjectiveArrow()->IsVisible());
    EXPECT_FALSE(m_panel->GetThreatArrow()->IsVisible());
}

TEST_F(ObjectiveArrowPanelTest, TheLivePanelIsFoundByItsMovieIdInLayerOne)
{
    EXPECT_EQ(ObjectiveArrowPanel::GetLiveMovieId(), m_panel->GetMovieId());
    EXPECT_EQ(ObjectiveArrowPanel::Find(), nullptr);  // no movie manager
    SFMovieManager::Create();
    // A second panel while the fixture's own still exists: the live id now follows the newer one,
    // which is why Find returns it below. It is handed to the manager, and the test does not
    // delete it.
    auto* queued = new ObjectiveArrowPanel(nullptr);
    SFMovieManager::Instance()->AddMovie(queued, ObjectiveArrowPanel::kLayer);
    // The added movie is looked up only after the request queue has been processed.
    SFMovieManager::Instance()->ProcessRequestQueue();
    EXPECT_EQ(ObjectiveArrowPanel::Find(), queued);
    SFMovieManager::Destroy();
    // Destroying the manager takes its panel along, and the live id falls to -1 rather than back
    // to the fixture's older panel.
    EXPECT_EQ(ObjectiveArrowPanel::GetLiveMovieId(), -1);
    EXPECT_EQ(ObjectiveArrowPanel::Find(), nullptr);
}

TEST_F(ObjectiveArrowPanelTest, TheMovieHasBothArrowsWithTheirEightLabels)
{
    const char* root = std::getenv("AFL2_SOURCE_DIR");
    // Without the variable the test fails here, before a null pointer could reach the std::string
    // below.
    ASSERT_NE(root, nullptr);
    GFxMovieData movie;
    std::string error;
    ASSERT_TRUE(LoadUIDescriptionFile(
        std::string(root) + "/data/GameAssets/Data/UI/movies/hud/objective_arrow.uid", movie,
        error))
        << error;
    for (const char* path : {"/arrow_mc", "/threat_arrow_mc"})
    {
        const int32_t clip = movie.FindClip(path);
        ASSERT_GE(clip, 0) << path;
        // The nine indices include one with an empty label, which is skipped. Frames count from 1,
        // so the label of index i must sit on frame i + 1; reordering the labels in the movie or
        // in the panel breaks this match.
        for (int32_t i = 0; i < 9; ++i)
        {
            const char* label = ObjectiveArrowPanel::GetCompassLabel(i);
            if (*label != '\0')
            {
                EXPECT_EQ(movie.clips[static_cast<size_t>(clip)].FindLabel(label),
                          static_cast<uint32_t>(i + 1))
                    << path << " " << label;
            }
        }
    }
}
}  // namespace
