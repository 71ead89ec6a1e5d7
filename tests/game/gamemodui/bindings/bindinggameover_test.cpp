// The end-of-match bindings: the game-over window by game type and result (the observer's
// window, none in campaign or survival games), the result music, view battlefield and continue,
// the concede window's slide in and out with the answer to the vote, and the survival victory
// handing over to the debriefing.
#include <stdlib.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/gamemod/contentmanagement/bastionmanager.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemodui/bindings/bindingbastionvictory.h"
#include "game/gamemodui/bindings/bindingconcedematch.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindings/bindingmpgameover.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/panels/bastionvictorypanel.h"
#include "game/gamemodui/panels/mpgameoverpanel.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfmovie.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sfwidget.h"
#include "kits/gfx/gfxmoviedata.h"
#include "kits/gfx/recordingmovieview.h"
#include "kits/gfx/runtime/gfxmoviedefimpl.h"
#include "kits/gfx/runtime/gfxmovieviewimpl.h"
#include "kits/gfx/uidesc/uidescription.h"

namespace
{
constexpr uint32_t kLocal = 1000;

class FakeSession : public GameOverSession
{
public:
    int32_t gameType = 4;
    std::string victoryMusic = "music/victory";
    std::string defeatMusic = "music/defeat";
    std::vector<std::string> played;
    std::vector<std::string> missing;
    int leaves = 0;

    int32_t GetGameType() override { return gameType; }
    std::string GetResultMusic(const ModPlayer& /*player*/, bool won,
                               std::string& raceName) override
    {
        raceName = "races/test_race";
        return won ? victoryMusic : defeatMusic;
    }
    void PlayMusic(const std::string& name) override { played.push_back(name); }
    void ReportMissingMusic(const std::string& raceName) override { missing.push_back(raceName); }
    void LeaveMatch() override { ++leaves; }
};

// The labels sent to a clip and the visibility it was last given.
std::vector<std::string> Labels(const RecordingMovieView& view, const std::string& clip)
{
    std::vector<std::string> labels;
    view.GetJournal().ForEach(
        [&](const GFxJournalEntry& entry)
        {
            if (entry.kind == GFxJournalKind::Invoke && entry.name == "Receive_SetFrame" &&
                entry.args.size() >= 2 && entry.args[0].GetString() == clip &&
                entry.args[1].GetType() == GFxValue::String)
            {
                labels.push_back(entry.args[1].GetString());
            }
        });
    return labels;
}

enum class Seen
{
    Never,
    Shown,
    Hidden,
};
Seen LastVisibility(const RecordingMovieView& view, const std::string& clip)
{
    Seen seen = Seen::Never;
    view.GetJournal().ForEach(
        [&](const GFxJournalEntry& entry)
        {
            if (entry.kind == GFxJournalKind::Invoke && entry.name == "Receive_SetVisible" &&
                entry.args.size() >= 2 && entry.args[0].GetString() == clip)
            {
                seen = entry.args[1].GetBool() ? Seen::Shown : Seen::Hidden;
            }
        });
    return seen;
}

class GameOverTest : public ::testing::Test
{
protected:
    void SetUp() override { Open(true); }
    void TearDown() override { Close(); }

    // A new movie manager with (or without) the game-over panel, and a new host with the
    // binding alone.
    void Open(bool withPanel)
    {
        SFMovieManager::Create();
        m_view = GFxPtr<GFxMovieView>{m_definition->CreateInstance(true)};
        m_panel = nullptr;
        if (withPanel)
        {
            m_panel = new MPGameOverPanel(m_view.Get());
            m_panel->SetVisibleQuiet(false);
            SFMovieManager::Instance()->AddMovie(m_panel, MPGameOverPanel::kLayer);
            SFMovieManager::Instance()->ProcessRequestQueue();
        }
        auto session = std::make_unique<FakeSession>();
        m_session = session.get();
        m_host = std::make_unique<BindingHost>(nullptr, nullptr);
        m_binding = new BindingMPGameOver(m_host.get(), std::move(session));
        m_host->AddBinding(m_binding);
    }
    void Close()
    {
        m_host.reset();
        SFMovieManager::Destroy();
        ClearPanelMovieID(MPGameOverPanel::kPanelSlot);
    }

    RecordingMovieView& Recording() { return static_cast<RecordingMovieView&>(*m_view); }
    void Frame(const ModPlayer* player)
    {
        const BindingUpdateContext context(nullptr, nullptr, player, nullptr);
        m_host->ProcessPending(context);
        m_host->Update(context);
    }
    SFButton* Button(const std::string& window, const char* name)
    {
        return m_panel->FindButtonWidget(("/" + window + "/window/buttons/" + name).c_str());
    }

    GFxPtr<RecordingMovieDef> m_definition{
        GFxNew<RecordingMovieDef>("victory_defeat_panel.uid", 1024.0f, 768.0f)};
    GFxPtr<GFxMovieView> m_view;
    MPGameOverPanel* m_panel = nullptr;
    std::unique_ptr<BindingHost> m_host;
    BindingMPGameOver* m_binding = nullptr;
    FakeSession* m_session = nullptr;
};

TEST_F(GameOverTest, TheWindowOfTheGameTypeAndResult)
{
    enum Result
    {
        Playing,
        Won,
        Lost,
        Observer,
    };
    const struct
    {
        const char* what;
        int32_t gameType;
        Result result;
        bool activeBeforeShow;
        const char* window;  // null: no window
        const char* music;
    } cases[] = {
        {"skirmish won", 4, Won, true, "victory", "music/victory"},
        {"multiplayer lost", 16, Lost, true, "defeat", "music/defeat"},
        {"free-for-all won", 128, Won, true, "victory", "music/victory"},
        {"observer", 16, Observer, false, "game_over", nullptr},
        {"still playing", 4, Playing, false, nullptr, nullptr},
        {"campaign", 2, Won, false, nullptr, nullptr},
        {"network campaign", 8, Lost, false, nullptr, nullptr},
        {"survival", 0x20, Won, false, nullptr, nullptr},
        {"network survival", 0x40, Lost, false, nullptr, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Close();
        Open(true);
        m_session->gameType = c.gameType;
        ModPlayer player(kLocal);
        player.RestoreOutcome(c.result == Lost, 0, c.result == Won, c.result == Lost);
        const ModPlayer* local = c.result == Observer ? nullptr : &player;
        Frame(local);
        EXPECT_EQ(m_binding->IsBound(), c.activeBeforeShow);
        EXPECT_FALSE(m_panel->IsVisible());

        m_binding->Show();  // the match's end
        EXPECT_TRUE(m_panel->IsVisible());
        Frame(local);
        EXPECT_EQ(m_binding->IsBound(), c.window != nullptr || c.result == Playing);
        // Only a bound binding takes the result up.
        EXPECT_EQ(m_binding->IsPending(), !m_binding->IsBound());
        for (const char* window : {"victory", "defeat", "game_over"})
        {
            const std::string root = std::string("/") + window;
            const bool chosen = c.window != nullptr && root == std::string("/") + c.window;
            EXPECT_EQ(Labels(Recording(), root),
                      chosen ? std::vector<std::string>{"start"} : std::vector<std::string>{})
                << root;
            if (c.window != nullptr)
            {
                EXPECT_EQ(LastVisibility(Recording(), root), chosen ? Seen::Shown : Seen::Hidden)
                    << root;
            }
        }
        EXPECT_EQ(m_session->played, c.music != nullptr ? std::vector<std::string>{c.music}
                                                        : std::vector<std::string>{});
    }
}

TEST_F(GameOverTest, ViewBattlefieldHidesTheWindowAndContinueLeaves)
{
    ModPlayer player(kLocal);
    player.RestoreOutcome(false, 0, true, false);
    Frame(&player);
    m_binding->Show();
    Frame(&player);
    ASSERT_EQ(m_binding->GetResultWindow(), BindingMPGameOver::Window_Victory);

    // The buttons of the other windows do nothing; an event with an argument is not a press.
    Button("defeat", "view_battlefield_btn")->OnPress("");
    Button("game_over", "continue_btn")->OnPress("");
    Button("victory", "view_battlefield_btn")->OnPress("elsewhere");
    Frame(&player);
    EXPECT_TRUE(m_panel->IsVisible());
    EXPECT_EQ(m_session->leaves, 0);

    Button("victory", "view_battlefield_btn")->OnPress("");
    Frame(&player);
    EXPECT_FALSE(m_panel->IsVisible());
    // The binding stays: only another Show brings the window back.
    player.RestoreOutcome(false, 0, false, false);
    Frame(&player);
    EXPECT_TRUE(m_binding->IsBound());
    EXPECT_TRUE(m_binding->IsShown());
    m_binding->Show();
    EXPECT_TRUE(m_panel->IsVisible());

    Button("victory", "continue_btn")->OnPress("");
    Frame(&player);
    EXPECT_EQ(m_session->leaves, 1);
    int hooked = 0;
    m_binding->SetContinueHook([&] { ++hooked; });
    Button("victory", "continue_btn")->OnPress("");
    Frame(&player);
    EXPECT_EQ(hooked, 1);
    EXPECT_EQ(m_session->leaves, 1);
}

TEST_F(GameOverTest, MissingMusicIsReportedAndMissingWindowsStartNothing)
{
    m_session->defeatMusic.clear();
    ModPlayer player(kLocal);
    player.RestoreOutcome(true, 0, false, true);
    Frame(&player);
    m_binding->Show();
    Frame(&player);
    EXPECT_TRUE(m_session->played.empty());
    EXPECT_EQ(m_session->missing, std::vector<std::string>{"races/test_race"});
    EXPECT_EQ(Labels(Recording(), "/defeat"), std::vector<std::string>{"start"});

    // A panel without its windows: the music plays, no window starts, nothing waits.
    Close();
    Open(false);
    m_session->defeatMusic = "music/defeat";
    Frame(&player);
    m_binding->Show();
    Frame(&player);
    EXPECT_EQ(m_session->played, std::vector<std::string>{"music/defeat"});
    EXPECT_EQ(m_binding->GetResultWindow(), BindingMPGameOver::Window_None);
    EXPECT_FALSE(m_binding->IsPending());
}

// Our movie: the victory plate fades in its colour from "start" while the others stay out.
TEST_F(GameOverTest, OurWindowFadesInTheVictoryColour)
{
    const char* root = getenv("AFL2_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    GFxMovieData data;
    std::string error;
    ASSERT_TRUE(LoadUIDescriptionFile(std::string(root) +
                                          "/data/GameAssets/Data/UI/movies/message_boxes/"
                                          "victory_defeat_panel.uid",
                                      data, error))
        << error;
    Close();
    SFMovieManager::Create();
    GFxPtr<GFxMovieDef> definition(GFxNew<GFxMovieDefImpl>(std::move(data)));
    GFxPtr<GFxMovieView> view(definition->CreateInstance(true));
    const auto* runtime = static_cast<const GFxMovieViewImpl*>(view.Get());
    auto* panel = new MPGameOverPanel(view.Get());
    panel->SetVisibleQuiet(false);
    SFMovieManager::Instance()->AddMovie(panel, MPGameOverPanel::kLayer);
    SFMovieManager::Instance()->ProcessRequestQueue();
    m_host = std::make_unique<BindingHost>(nullptr, nullptr);
    m_binding = new BindingMPGameOver(m_host.get(), std::make_unique<FakeSession>());
    m_host->AddBinding(m_binding);

    ModPlayer player(kLocal);
    player.RestoreOutcome(false, 0, true, false);
    Frame(&player);
    ASSERT_NE(runtime->FindClip("/victory"), nullptr);
    EXPECT_EQ(runtime->FindClip("/victory")->alpha, 0.0f);  // resting, out of sight
    m_binding->Show();
    Frame(&player);
    for (int i = 0; i < 20; ++i)
    {
        panel->Update(1.0f / 30.0f);
    }
    const GFxClipInstance* victory = runtime->FindClip("/victory");
    EXPECT_TRUE(victory->visible);
    EXPECT_FLOAT_EQ(victory->alpha, 1.0f);
    EXPECT_EQ(victory->fillColor, 0xFF2E8B3Au);
    EXPECT_FALSE(runtime->FindClip("/defeat")->visible);
    EXPECT_FALSE(runtime->FindClip("/game_over")->visible);
    EXPECT_TRUE(runtime->FindClip("/victory/window/buttons/continue_btn")->visible);
}

// The concede panel as its binding sees it.
class ConcedePanel : public SFMovie
{
public:
    explicit ConcedePanel(GFxMovieView* view) : SFMovie(view, "concede")
    {
        SetPanelMovieID(BindingConcedeMatch::kPanelSlot, GetMovieId());
        AddWidget(new SFWidget(this, "/concede"));
        AddWidget(new SFButton(this, "/concede/concede_mc/continue_btn"));
        AddWidget(new SFButton(this, "/concede/concede_mc/surrender_btn"));
    }
    ~ConcedePanel() override { ClearPanelMovieID(BindingConcedeMatch::kPanelSlot); }
};

class ConcedeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SFMovieManager::Create();
        SFMovieManager::Instance()->AddMovie(new ConcedePanel(m_view.Get()), 6);
        SFMovieManager::Instance()->ProcessRequestQueue();
        m_setup.Reset();
        m_setup.SetGameType(4);
        ModSetup::SetInstance(&m_setup);
        BindingConcedeMatch::SetVoteHook([this](uint32_t player, bool surrender)
                                         { votes.emplace_back(player, surrender); });
        BindingConcedeMatch::SetResumeHook([this] { ++resumes; });
        m_binding = new BindingConcedeMatch(&m_host);
        m_host.AddBinding(m_binding);
    }
    void TearDown() override
    {
        BindingConcedeMatch::SetVoteHook({});
        BindingConcedeMatch::SetResumeHook({});
        ModSetup::SetInstance(nullptr);
        SFMovieManager::Destroy();
    }
    RecordingMovieView& Recording() { return static_cast<RecordingMovieView&>(*m_view); }
    void Frame(const ModPlayer* player)
    {
        m_host.Update(BindingUpdateContext(nullptr, nullptr, player, nullptr));
    }
    SFWidget* Find(const char* path)
    {
        SFMovie* movie = SFMovieManager::Instance()->FindMovieByName("concede");
        return movie != nullptr ? movie->FindWidget(path) : nullptr;
    }

    GFxPtr<RecordingMovieDef> m_definition{GFxNew<RecordingMovieDef>("concede.uid", 400, 300)};
    GFxPtr<GFxMovieView> m_view{m_definition->CreateInstance(true)};
    ModSetup m_setup;
    BindingHost m_host{nullptr, nullptr};
    BindingConcedeMatch* m_binding = nullptr;
    std::vector<std::pair<uint32_t, bool>> votes;
    int resumes = 0;
};

TEST_F(ConcedeTest, ShowSlidesInOnceAndAnAnswerGoesToTheVote)
{
    ModPlayer player(kLocal);
    Frame(&player);
    ASSERT_TRUE(m_binding->IsBound());
    EXPECT_EQ(Labels(Recording(), "/concede"), std::vector<std::string>{"in"});  // parked

    m_binding->Show(false);  // hidden already: nothing
    m_binding->Show(true);
    m_binding->Show(true);
    EXPECT_EQ(Labels(Recording(), "/concede"), (std::vector<std::string>{"in", "in"}));
    EXPECT_TRUE(m_binding->IsShown());

    const struct
    {
        const char* button;
        bool surrender;
    } answers[] = {{"/concede/concede_mc/continue_btn", false},
                   {"/concede/concede_mc/surrender_btn", true}};
    for (const auto& a : answers)
    {
        m_binding->Show(true);
        Find(a.button)->OnRelease("");
        EXPECT_FALSE(m_binding->IsShown());
        EXPECT_EQ(votes.back(), std::make_pair(kLocal, a.surrender));
        EXPECT_EQ(Labels(Recording(), "/concede").back(), "out");
    }
    EXPECT_EQ(resumes, 2);
    EXPECT_EQ(votes.size(), 2u);
}

TEST_F(ConcedeTest, TheMenusConcedeButtonSlidesTheWindowInOnce)
{
    ModPlayer player(kLocal);
    ConcedeMatchPanelOpener& opener = *m_binding;
    opener.OpenConcedePanel();  // not bound yet: no window to show
    EXPECT_FALSE(opener.IsConcedePanelShown());
    Frame(&player);
    ASSERT_TRUE(m_binding->IsBound());
    const size_t before = Labels(Recording(), "/concede").size();
    opener.OpenConcedePanel();
    opener.OpenConcedePanel();
    EXPECT_TRUE(opener.IsConcedePanelShown());
    EXPECT_TRUE(m_binding->IsShown());
    EXPECT_EQ(Labels(Recording(), "/concede").size(), before + 1);
    EXPECT_EQ(Labels(Recording(), "/concede").back(), "in");
}

TEST_F(ConcedeTest, OnlySkirmishesWithALocalPlayerConcede)
{
    ModPlayer player(kLocal);
    const struct
    {
        int32_t gameType;
        bool local;
        bool active;
    } cases[] = {{4, true, true},  {16, true, true},    {16, false, false},
                 {2, true, false}, {0x20, true, false}, {128, true, false}};
    for (const auto& c : cases)
    {
        m_setup.SetGameType(c.gameType);
        EXPECT_EQ(m_binding->IsActive(
                      BindingUpdateContext(nullptr, nullptr, c.local ? &player : nullptr, nullptr)),
                  c.active)
            << c.gameType;
    }
}

class TimelineListener : public Binding, public VictoryTimelineListener
{
public:
    using Binding::Binding;
    bool IsActive(const BindingUpdateContext& /*context*/) override { return false; }
    void OnVictoryTimelineEnded() override { ++ended; }
    int ended = 0;
};

TEST(BastionVictory, TheAnimationPlaysOnceWonAndHandsOverAtItsEnd)
{
    SFMovieManager::Create();
    GFxPtr<RecordingMovieDef> definition{GFxNew<RecordingMovieDef>("gamewin.uid", 1024, 768)};
    GFxPtr<GFxMovieView> view{definition->CreateInstance(true)};
    auto& recording = static_cast<RecordingMovieView&>(*view);
    auto* panel = new BastionVictoryPanel(view.Get());
    panel->SetVisibleQuiet(false);
    SFMovieManager::Instance()->AddMovie(panel, BastionVictoryPanel::kLayer);
    SFMovieManager::Instance()->ProcessRequestQueue();
    ModSetup setup;
    setup.Reset();
    setup.SetGameType(0x20);
    ModSetup::SetInstance(&setup);
    BastionManager::Create();
    BastionManager::Instance()->SetActive(true);

    BindingHost host(nullptr, nullptr);
    auto* debrief = new TimelineListener(&host);
    host.AddBinding(debrief);
    host.SetFieldBinding(BindingHostField::BastionDebrief, debrief);
    auto* victory = new BindingBastionVictory(&host);
    host.AddBinding(victory);

    ModPlayer player(kLocal);
    const BindingUpdateContext context(nullptr, nullptr, &player, nullptr);
    host.Update(context);
    EXPECT_FALSE(victory->IsBound());
    player.RestoreOutcome(false, 0, true, false);
    host.Update(context);
    ASSERT_TRUE(victory->IsBound());
    EXPECT_TRUE(panel->IsVisible());
    EXPECT_EQ(Labels(recording, "/victory_mc"), std::vector<std::string>{"begin"});

    recording.QueueFSCommand("OnVictoryTimelineComplete", "");
    panel->Update(0.1f);
    EXPECT_EQ(debrief->ended, 1);
    EXPECT_FALSE(panel->IsPlaying());

    // Outside survival games the animation never plays.
    setup.SetGameType(4);
    host.Update(context);
    EXPECT_FALSE(victory->IsBound());

    BastionManager::Destroy();
    ModSetup::SetInstance(nullptr);
    SFMovieManager::Destroy();
    ClearPanelMovieID(BastionVictoryPanel::kPanelSlot);
}
}  // namespace
