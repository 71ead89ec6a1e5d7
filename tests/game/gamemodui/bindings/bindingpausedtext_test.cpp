// The paused caption's binding: a caption asked before its panel exists shows at the first
// update after the panel is made, one asked while the panel lives shows at the next update, a
// cancelled request never shows, and a panel replaced while bound gets the text again.
#include "game/gamemodui/bindings/bindingpausedtext.h"

#include <gtest/gtest.h>

#include <string>

#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/panels/pausedtextpanel.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmoviemanager.h"
#include "kits/gfx/recordingmovieview.h"

namespace
{
class BindingPausedTextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SFMovieManager::Create();
        m_binding = new BindingPausedText(&m_host);
        m_host.AddBinding(m_binding);
    }
    void TearDown() override
    {
        SFMovieManager::Destroy();
        ClearPanelMovieID(PausedTextPanel::kPanelSlot);
    }

    void Frame() { m_host.Update(m_context); }
    // A hidden caption panel in its layer, over a new recording view.
    PausedTextPanel* AddPanel(GFxPtr<GFxMovieView>& view)
    {
        view = GFxPtr<GFxMovieView>(m_definition->CreateInstance(true));
        auto* panel = new PausedTextPanel(view.Get());
        panel->SetVisibleQuiet(false);
        SFMovieManager::Instance()->AddMovie(panel, PausedTextPanel::kLayer);
        SFMovieManager::Instance()->ProcessRequestQueue();
        return panel;
    }
    // The last text the caption's clip was sent; "(none)" when none.
    static std::string LastText(const GFxMovieView& view)
    {
        std::string text = "(none)";
        view.GetJournal().ForEach(
            [&](const GFxJournalEntry& entry)
            {
                if (entry.kind == GFxJournalKind::Invoke && entry.name == "Receive_SetText" &&
                    entry.args.size() == 2 &&
                    entry.args[0].GetString() == PausedTextPanel::kTextPath)
                {
                    const std::u16string& wide = entry.args[1].GetStringW();
                    text.assign(wide.begin(), wide.end());
                }
            });
        return text;
    }

    GFxPtr<RecordingMovieDef> m_definition{
        GFxNew<RecordingMovieDef>("paused_text.uid", 600.0f, 80.0f)};
    BindingHost m_host{nullptr, nullptr};
    BindingPausedText* m_binding = nullptr;  // owned by the host
    BindingUpdateContext m_context{nullptr, nullptr, nullptr, nullptr};
};

TEST_F(BindingPausedTextTest, ACaptionAskedBeforeItsPanelShowsOnceThePanelExists)
{
    Frame();
    ASSERT_TRUE(m_binding->IsBound()) << "always active";
    EXPECT_EQ(m_binding->GetPausedText(), nullptr);
    m_binding->ShowText(u"Paused");
    Frame();
    EXPECT_TRUE(m_binding->IsShowPending()) << "kept while the panel is missing";

    GFxPtr<GFxMovieView> view;
    PausedTextPanel* panel = AddPanel(view);
    EXPECT_FALSE(panel->IsVisible());
    Frame();
    EXPECT_TRUE(panel->IsVisible());
    EXPECT_FALSE(m_binding->IsShowPending());
    EXPECT_EQ(LastText(*view), "Paused");
}

TEST_F(BindingPausedTextTest, WhileThePanelLivesTheTextGoesAtOnceAndTheCaptionAtTheNextUpdate)
{
    GFxPtr<GFxMovieView> view;
    PausedTextPanel* panel = AddPanel(view);
    Frame();
    ASSERT_NE(m_binding->GetPausedText(), nullptr);
    m_binding->ShowText(u"Game paused");
    EXPECT_EQ(LastText(*view), "Game paused");
    EXPECT_FALSE(panel->IsVisible());
    Frame();
    EXPECT_TRUE(panel->IsVisible());

    // A request dropped before the next update never shows.
    panel->SetVisible(false);
    m_binding->ShowText(u"Paused again");
    m_binding->CancelShow();
    Frame();
    EXPECT_FALSE(panel->IsVisible());
}

TEST_F(BindingPausedTextTest, APanelMadeAgainWhileBoundGetsTheText)
{
    GFxPtr<GFxMovieView> first;
    AddPanel(first);
    Frame();
    SFMovieManager::Instance()->Clear();
    EXPECT_EQ(GetPanelMovieID(PausedTextPanel::kPanelSlot), PanelMovieIDs::kNoMovie);
    m_binding->ShowText(u"Paused");
    Frame();
    EXPECT_TRUE(m_binding->IsShowPending());
    GFxPtr<GFxMovieView> second;
    PausedTextPanel* panel = AddPanel(second);
    Frame();
    EXPECT_TRUE(panel->IsVisible());
    EXPECT_EQ(LastText(*second), "Paused");
}
}  // namespace
