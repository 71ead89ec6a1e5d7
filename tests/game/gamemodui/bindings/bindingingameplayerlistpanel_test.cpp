// The multiplayer player list: rows by team halves, observers in the free rows, ping bands,
// the talkers sliding in and out while minimised, push-to-talk, the buttons and when the list
// binds at all.
#include "game/gamemodui/bindings/bindingingameplayerlistpanel.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/localizer/localizer.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/voicechatmanager.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindings/voicebuttons.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/hudmatchsession.h"
#include "game/gamemodui/panels/ingameplayerlistpanel.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sftext.h"
#include "hudbindingtestkit.h"
#include "kits/gfx/recordingmovieview.h"
#include "kits/steam/steamclient.h"
#include "kits/steam/steamfriends.h"
#include "support/tracecapture.h"

namespace
{
using Panel = InGamePlayerListPanel;
using List = BindingInGamePlayerListPanel;

// Id of the local player, shared by the m_local handed to the list and by AddPlayer(kLocal, ...),
// so the row of this id counts as the local one. Its user id is 7000 + 1000 = 8000, the key for
// its ping and voice.
constexpr uint32_t kLocal = 1000;
// The movie answers this as the clip height, and the slide-in places follow from it: the first
// talker sits at y 3, the second at 3 + 28 + 3 = 34.
constexpr double kRowHeight = 28.0;

// Scripted match state for the list. Tests change the public fields between frames and the getters
// hand out the current values, while the three actions are recorded instead of carried out. It has
// to stay copyable, because the row test gives every case its own copy.
class FakeSource : public PlayerListSource
{
public:
    // In the row test 16 splits the eight rows into team halves, while 256 and 1024 fill them in
    // order without regard to team.
    uint32_t gameType = 16;
    std::vector<PlayerListPlayer> players;
    // A key's presence is what makes a user a member, separately from the value. A member with
    // ping 0 is still in the match but shows no ping, while an erased user counts as having left.
    std::map<uint64_t, uint32_t> pings;  // members and their pings
    std::vector<HUDMatchObserver> observers;
    // By user id. The tests use 2 for talking and 1 for having voice without talking; a user
    // without an entry reads as 0.
    std::map<uint64_t, int32_t> voice;
    bool pushToTalk = false;
    bool held = false;
    // The list's clock for its once-a-second work. Ping texts stay as they are, however many
    // frames run, until this value moves on.
    int64_t seconds = 100;
    std::vector<uint64_t> profiles;
    std::vector<std::pair<uint64_t, bool>> voiceActions;
    // Counts sounds whatever their name, so a button that should do nothing can also be shown to
    // make no sound.
    int clicks = 0;

    uint32_t GetGameType() const override { return gameType; }
    std::vector<PlayerListPlayer> GetPlayers() const override { return players; }
    bool IsMember(uint64_t user) const override { return pings.count(user) != 0; }
    uint32_t GetPingMs(uint64_t user) const override
    {
        const auto found = pings.find(user);
        return found != pings.end() ? found->second : 0;
    }
    std::vector<HUDMatchObserver> GetObservers() const override { return observers; }
    int32_t GetVoiceState(uint64_t user) const override
    {
        const auto found = voice.find(user);
        return found != voice.end() ? found->second : 0;
    }
    int32_t GetVoiceOption(uint64_t /*user*/) const override { return 0; }
    bool IsPushToTalk() const override { return pushToTalk; }
    bool IsPushToTalkHeld() const override { return held; }
    int64_t GetTimeSeconds() const override { return seconds; }
    void OpenProfile(uint64_t user) override { profiles.push_back(user); }
    void RunVoiceButtonAction(uint64_t user, bool sameTeam) override
    {
        voiceActions.emplace_back(user, sameTeam);
    }
    void PlaySound(const char* /*name*/) override { ++clicks; }

    // A connected player (ping 30) of the team; user id = 7000 + player id.
    void AddPlayer(uint32_t id, int32_t team, const char16_t* name)
    {
        PlayerListPlayer player;
        player.id = id;
        player.team = team;
        player.name = name;
        player.userId = 7000 + id;
        player.raceIcon = "race_icons/ordovar";
        players.push_back(player);
        // Without this entry IsMember would be false and the player's row would count as not
        // connected.
        pings[player.userId] = 30;
    }
};

// Runs the real list binding and panel against a recording movie. A test changes the fake source,
// runs a frame, then reads either the panel's widgets or the journal of calls made on the movie.
// Movie events go the other way through RaiseFSCommand. Row numbers in the helpers count from 0,
// while clip paths count from 1.
class PlayerListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SFMovieManager::Create();
        m_view = GFxPtr<GFxMovieView>{m_definition->CreateInstance(true)};
        // The answers are scripted before the panel and the binding exist, so that whichever of
        // them asks for sizes and places gets these values.
        Recording().SetAnswer("Receive_GetMovieClipHeight", GFxStoredValue::Number(kRowHeight));
        for (int32_t row = 1; row <= Panel::kRows; ++row)
        {
            // Rows lie 30 apart from y 0, so row index 4, which is clip 5, has its own place at 30
            // * 4 = 120. The maximise test expects exactly that y.
            Recording().SetArrayAnswer(
                "Receive_GetMovieClipPosition",
                GFxStoredValue::String(Panel::RowPath(row, Panel::RowClip)),
                {GFxStoredValue::Number(0.0), GFxStoredValue::Number(30.0 * (row - 1))});
        }
        m_host = std::make_unique<BindingHost>(nullptr, nullptr);
        m_panel = new Panel(m_view.Get());
        SFMovieManager::Instance()->AddMovie(m_panel, Panel::kLayer);
        // Handles the queued movie requests now, so the panel is registered before the binding is
        // made and the first frame runs.
        SFMovieManager::Instance()->ProcessRequestQueue();
        auto source = std::make_unique<FakeSource>();
        // Taken before the move: the binding owns the source from here on, and this plain pointer
        // is valid only as long as the binding lives.
        m_source = source.get();
        m_binding = new List(m_host.get(), std::move(source));
        m_host->AddBinding(m_binding);
    }
    void TearDown() override
    {
        // The host goes first, while the movie manager and the panel its bindings work on still
        // exist. Clearing the panel slot last keeps the next test from finding this test's movie
        // id.
        m_host.reset();
        SFMovieManager::Destroy();
        ClearPanelMovieID(Panel::kPanelSlot);
    }

    RecordingMovieView& Recording() { return static_cast<RecordingMovieView&>(*m_view); }
    // Passing false leaves the local player out of the context, which is one of the two conditions
    // that keep the list from binding.
    void Frame(bool withLocal = true)
    {
        m_host->Update(
            BindingUpdateContext(nullptr, nullptr, withLocal ? &m_local : nullptr, nullptr));
    }
    void NextSecond()
    {
        // The second has to change before the frame, since the frame compares against the time it
        // reads from the source.
        ++m_source->seconds;
        Frame();
    }
    SFWidget* Widget(int32_t row, Panel::RowElement element)
    {
        // Turns the 0-based row of the binding into the 1-based number in the clip path.
        return m_panel->FindWidget(Panel::RowPath(row + 1, element).c_str());
    }
    bool Shown(int32_t row, Panel::RowElement element)
    {
        SFWidget* widget = Widget(row, element);
        // A widget that cannot be found reads as not shown, so a true result proves both that it
        // exists and that it is visible.
        return widget != nullptr && widget->IsVisible();
    }
    std::u16string Text(int32_t row, Panel::RowElement element)
    {
        auto* text = dynamic_cast<SFText*>(Widget(row, element));
        // A missing widget, or one that is not a text, gives an empty string rather than a crash.
        return text != nullptr ? text->GetText().GetText() : u"";
    }
    // The arguments after the clip path of each call of `method` on the clip, oldest first.
    std::vector<std::vector<GFxStoredValue>> CallsOn(const std::string& method,
                                                     const std::string& clip)
    {
        // The journal is not cleared during a test, so the result covers everything since SetUp.
        // Callers take back() to get the latest call.
        std::vector<std::vector<GFxStoredValue>> calls;
        Recording().Journal().ForEach(
            [&](const GFxJournalEntry& entry)
            {
                if (entry.kind == GFxJournalKind::Invoke && entry.name == method &&
                    !entry.args.empty() && entry.args[0].GetString() == clip)
                {
                    // The clip path is dropped, so index 0 of a result is the first real argument:
                    // the y, the frame label or the image address.
                    calls.emplace_back(entry.args.begin() + 1, entry.args.end());
                }
            });
        return calls;
    }
    // The row clip's last y; -1 when never set.
    double LastY(int32_t row)
    {
        const auto calls =
            CallsOn("Receive_SetMovieClipY", Panel::RowPath(row + 1, Panel::RowClip));
        return calls.empty() ? -1.0 : calls.back()[0].GetNumber();
    }
    // The row clip's last label and whether it played.
    std::pair<std::string, bool> LastLabel(int32_t row)
    {
        const auto calls = CallsOn("Receive_SetFrame", Panel::RowPath(row + 1, Panel::RowClip));
        // No call at all gives an empty label and false, which matches neither "in" nor "out".
        return calls.empty() ? std::pair<std::string, bool>{}
                             : std::pair<std::string, bool>{calls.back()[0].GetString(),
                                                            calls.back()[1].GetBool()};
    }
    // The state of the row's last "Receive_UpdateVoice"; -1 when none.
    int32_t LastVoice(int32_t row)
    {
        int32_t state = -1;
        Recording().Journal().ForEach(
            [&](const GFxJournalEntry& entry)
            {
                // Unlike the clip calls, this one names its row by a 0-based number and not by a
                // path, so it cannot go through CallsOn.
                if (entry.kind == GFxJournalKind::Invoke && entry.name == "Receive_UpdateVoice" &&
                    entry.args.size() == 2 && entry.args[0].GetNumber() == row)
                {
                    // Each later match overwrites the earlier one, which leaves the newest state
                    // when the walk ends.
                    state = static_cast<int32_t>(entry.args[1].GetNumber());
                }
            });
        return state;
    }
    // Calls the widget's release handler directly, the way a finished click would reach it,
    // without going through a movie event.
    void Release(SFWidget* widget) { widget->OnRelease(""); }
    void Maximise() { Release(m_panel->FindWidget(Panel::kMaximisePath)); }

    GFxPtr<RecordingMovieDef> m_definition{GFxNew<RecordingMovieDef>("list.uid", 320, 280)};
    GFxPtr<GFxMovieView> m_view;
    Panel* m_panel = nullptr;
    std::unique_ptr<BindingHost> m_host;
    List* m_binding = nullptr;
    FakeSource* m_source = nullptr;
    // Handed to the host by address on every frame, so it has to outlive the host; TearDown resets
    // the host before the members go.
    ModPlayer m_local{kLocal};
};

// Calls AssignRow directly, without frames. With teams, team 0 searches from row 0 and any other
// team from row 4. The search runs on to the last row but does not wrap, so a fifth player of team
// 0 gets row 4, while a fifth of team 1 gets -1 although rows 0 to 3 are free.
TEST_F(PlayerListTest, RowsGoByTeamHalvesOrInOrderInFreeForAll)
{
    const struct
    {
        const char* what;
        uint32_t gameType;
        std::vector<int32_t> teams;
        // The expected row for each team at the same index; -1 means that no row was free. For
        // example teams 2, 0, 1 give 4, 0, 5: team 2 takes the first lower row and team 1 the
        // next.
        std::vector<int32_t> rows;
    } cases[] = {
        {"two against two", 16, {0, 1, 0, 1}, {0, 4, 1, 5}},
        {"a third team shares the lower half", 16, {2, 0, 1}, {4, 0, 5}},
        {"free-for-all", 256, {3, 1, 0}, {0, 1, 2}},
        {"a fifth player of the upper team spills over", 16, {0, 0, 0, 0, 0}, {0, 1, 2, 3, 4}},
        {"the lower half is full", 16, {1, 1, 1, 1, 1}, {4, 5, 6, 7, -1}},
        {"nine in free-for-all", 1024, {0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 2, 3, 4, 5, 6, 7, -1}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_source->gameType = c.gameType;
        // A fresh list per case starts with all rows free, since AssignRow marks the rows it gives
        // out. The copy is made after the game type is set, so it carries this case's value.
        List fresh(m_host.get(), std::make_unique<FakeSource>(*m_source));
        std::vector<int32_t> rows;
        for (const int32_t team : c.teams)
        {
            rows.push_back(fresh.AssignRow(team));
        }
        EXPECT_EQ(rows, c.rows);
    }
}

// Players are added with the teams mixed, so the rows show that team and order both count: Ana and
// Cy of team 0 get rows 0 and 1, Bo and Di of team 1 get rows 4 and 5. The observer then takes the
// first row left over, index 2.
TEST_F(PlayerListTest, TwoAgainstTwoFillRowsOneTwoAndFiveSixWithTheObserverInRowThree)
{
    m_source->AddPlayer(kLocal, 0, u"Ana");
    m_source->AddPlayer(1001, 1, u"Bo");
    m_source->AddPlayer(1002, 0, u"Cy");
    m_source->AddPlayer(1003, 1, u"Di");
    // The observer is no player, so it is made a member by hand; AddPlayer does this for the
    // players.
    m_source->pings[9001] = 20;
    m_source->observers.push_back({9001, u"Watcher", 20});
    Frame();
    ASSERT_TRUE(m_binding->IsBound());
    const struct
    {
        int32_t row;
        uint32_t player;
        const char16_t* name;
        Panel::RowElement text;
    } rows[] = {
        {0, kLocal, u"Ana", Panel::RowLocalName},
        {1, 1002, u"Cy", Panel::RowRemoteName},
        {4, 1001, u"Bo", Panel::RowRemoteName},
        {5, 1003, u"Di", Panel::RowRemoteName},
        {2, Player::InvalidID, u"Watcher", Panel::RowRemoteName},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.row);
        EXPECT_EQ(m_binding->GetRow(r.row).playerId, r.player);
        EXPECT_EQ(Text(r.row, r.text), r.name);
        EXPECT_TRUE(Shown(r.row, r.text));
        // The two name texts of a row exclude each other: the local player uses one, everyone
        // else, observers included, the other.
        EXPECT_FALSE(Shown(
            r.row, r.text == Panel::RowLocalName ? Panel::RowRemoteName : Panel::RowLocalName));
    }
    EXPECT_TRUE(m_binding->IsObserverRow(2));
    EXPECT_TRUE(Shown(2, Panel::RowRaceIcon));
    const auto icons = [&](int32_t row) {
        // The icon is loaded into a child clip named "image", so the journal has to be searched
        // for that longer path and not for the icon widget's own.
        return CallsOn("Receive_LoadMovie", Panel::RowPath(row + 1, Panel::RowRaceIcon) + "/image");
    };
    ASSERT_FALSE(icons(2).empty());
    EXPECT_EQ(icons(2).back()[0].GetString(),
              "img://DATA:ui/textures/generic/player_list/race_observer");
    ASSERT_FALSE(icons(4).empty());
    // A player's icon is its raceIcon behind a fixed texture folder, while observers share one
    // fixed picture that does not depend on the source.
    EXPECT_EQ(icons(4).back()[0].GetString(), "img://DATA:UI\\Textures\\race_icons/ordovar");
    EXPECT_FALSE(m_binding->IsObserverRow(3));
    EXPECT_EQ(m_binding->GetRow(3).playerId, Player::InvalidID);
    // Minimised: no row shows until someone talks.
    for (int32_t row = 0; row < Panel::kRows; ++row)
    {
        EXPECT_FALSE(Shown(row, Panel::RowClip)) << row;
    }
    // Maximised the observer shows with the players, until it leaves.
    Maximise();
    EXPECT_TRUE(Shown(2, Panel::RowClip));
    // Only the observer list is emptied; user 9001 keeps its entry in pings. The row is freed all
    // the same, so being listed as an observer is what holds it.
    m_source->observers.clear();
    Frame();
    EXPECT_FALSE(m_binding->IsObserverRow(2));
    EXPECT_FALSE(Shown(2, Panel::RowClip));
    EXPECT_TRUE(Shown(4, Panel::RowClip));
}

// Five players of team 1 compete for the four lower rows, and 1005 comes last. It does not move up
// into the free rows 1 to 3, and it stays without a row on later frames.
TEST_F(PlayerListTest, APlayerWithoutAFreeRowGetsNoneAndIsTracedOnce)
{
    for (uint32_t i = 0; i < 5; ++i)
    {
        m_source->AddPlayer(1001 + i, 1, u"Lower");
    }
    m_source->AddPlayer(kLocal, 0, u"Ana");
    // Captures just the traces with this text. The three frames below all meet the same player
    // without a row, and still one line is expected.
    const testsupport::TraceCapture trace("player list: no free row");
    Frame();
    NextSecond();
    NextSecond();
    EXPECT_EQ(trace.Count("player 1005"), 1u);
    // Counting every captured line as well shows that no other player was reported, the local one
    // included.
    EXPECT_EQ(trace.Count(), 1u);
    for (int32_t row = 4; row < 8; ++row)
    {
        EXPECT_EQ(m_binding->GetRow(row).playerId, 1001u + static_cast<uint32_t>(row - 4));
    }
    EXPECT_EQ(m_binding->GetRow(0).playerId, kLocal);
}

// The bands are below 50, 50 to 99, and 100 or more, tested on both sides of each limit. A ping of
// 0 shows none of the three texts, although the user is still a member.
TEST_F(PlayerListTest, PingsLandInTheirBands)
{
    const struct
    {
        uint32_t ms;
        Panel::RowElement shown;  // RowElementCount: none
        const char16_t* text;
    } cases[] = {
        {49, Panel::RowFastPing, u"49"},   {50, Panel::RowMediumPing, u"50"},
        {99, Panel::RowMediumPing, u"99"}, {100, Panel::RowSlowPing, u"100"},
        {0, Panel::RowElementCount, u""},
    };
    m_source->AddPlayer(kLocal, 0, u"Ana");
    m_source->AddPlayer(1001, 1, u"Bo");
    Frame();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.ms);
        // 8001 is Bo's user id, 7000 + 1001. Bo is the first player of team 1 and therefore sits
        // in row 4.
        m_source->pings[8001] = c.ms;
        NextSecond();
        for (const Panel::RowElement text :
             {Panel::RowFastPing, Panel::RowMediumPing, Panel::RowSlowPing})
        {
            // All three texts are checked each time, because moving to another band must also hide
            // the text of the previous one.
            EXPECT_EQ(Shown(4, text), text == c.shown) << text;
        }
        if (c.shown != Panel::RowElementCount)
        {
            EXPECT_EQ(Text(4, c.shown), c.text);
        }
    }
    // The ping waits for the next second.
    m_source->pings[8001] = 120;
    Frame();
    EXPECT_FALSE(Shown(4, Panel::RowSlowPing));
    // A user who leaves the match shows no ping.
    m_source->pings.erase(8001);
    NextSecond();
    EXPECT_FALSE(m_binding->GetRow(4).connected);
    EXPECT_FALSE(Shown(4, Panel::RowSlowPing));
}

// Follows two talkers through the stack of the minimised list. A slide only ends when the movie
// reports it, so the test raises OnFadeInDone and OnFadeOutDone itself, with the 0-based row as
// the argument. The rows left in the stack close up after the fade-out is reported, not when the
// voice stops.
TEST_F(PlayerListTest, MinimisedTalkersSlideInBelowEachOtherAndMoveUpWhenOneLeaves)
{
    m_source->AddPlayer(kLocal, 0, u"Ana");
    m_source->AddPlayer(1001, 1, u"Bo");
    m_source->AddPlayer(1002, 1, u"Cy");
    Frame();
    const int32_t bo = 4;
    const int32_t cy = 5;
    m_source->voice[8001] = 2;
    Frame();
    // The first talker starts at the top margin of 3, not at the row's own place of 120.
    EXPECT_EQ(LastY(bo), 3.0);
    EXPECT_TRUE(Shown(bo, Panel::RowClip));
    EXPECT_EQ(LastLabel(bo), (std::pair<std::string, bool>{"in", true}));
    EXPECT_EQ(LastVoice(bo), 2);
    // Ends the slide-in. Without this report the row would still count as sliding in, and the
    // slide-out expected further down would be held back.
    Recording().RaiseFSCommand("OnFadeInDone", "4");
    m_source->voice[8002] = 2;
    Frame();
    EXPECT_EQ(LastY(cy), 3.0 + kRowHeight + 3.0);
    Recording().RaiseFSCommand("OnFadeInDone", "5");
    // Bo stops: the row slides out, and when it is gone Cy moves up.
    m_source->voice[8001] = 0;
    Frame();
    EXPECT_EQ(LastLabel(bo), (std::pair<std::string, bool>{"out", true}));
    // Bo is still on its way out and keeps its place, so Cy stays at 34 for now.
    EXPECT_EQ(m_binding->GetRow(cy).slideY, 34);
    Recording().RaiseFSCommand("OnFadeOutDone", "4");
    EXPECT_FALSE(Shown(bo, Panel::RowClip));
    // The hidden row goes back to the "in" label without playing, ready for the next slide-in.
    EXPECT_EQ(LastLabel(bo), (std::pair<std::string, bool>{"in", false}));
    EXPECT_EQ(LastY(cy), 3.0);
    // A slideY of 0 means the row has no place in the stack; the first real place is 3.
    EXPECT_EQ(m_binding->GetRow(bo).slideY, 0);
    // Bo talks again: below Cy.
    m_source->voice[8001] = 2;
    Frame();
    // The order goes by who started talking, not by row number: Cy now holds 3, so Bo comes in at
    // 34 although its row is the lower one.
    EXPECT_EQ(LastY(bo), 34.0);
    // Back to having voice: the row shows talking until its animation loops.
    m_source->voice[8001] = 1;
    Frame();
    // The drop from 2 to 1 is held back so that the talking animation does not break off halfway.
    // The loop event allows it and the frame after that sends it.
    EXPECT_EQ(LastVoice(bo), 2);
    Recording().RaiseFSCommand("OnVoiceAnimLooping", "4");
    Frame();
    EXPECT_EQ(LastVoice(bo), 1);
}

// When the voice stops during the slide-in, the slide-out is remembered and starts from the
// OnFadeInDone event itself; no further frame is needed.
TEST_F(PlayerListTest, AShortTalkStillSlidesOutOnceTheSlideInEnds)
{
    m_source->AddPlayer(kLocal, 0, u"Ana");
    m_source->AddPlayer(1001, 1, u"Bo");
    Frame();
    m_source->voice[8001] = 2;
    Frame();
    m_source->voice[8001] = 0;
    Frame();  // still sliding in
    EXPECT_EQ(LastLabel(4), (std::pair<std::string, bool>{"in", true}));
    Recording().RaiseFSCommand("OnFadeInDone", "4");
    EXPECT_EQ(LastLabel(4), (std::pair<std::string, bool>{"out", true}));
}

// Under push-to-talk the held key overrides the voice state of the local row. The source says 2
// until the list is maximised, and still the row appears and leaves with the key.
TEST_F(PlayerListTest, WithPushToTalkTheLocalRowTalksOnlyWhileTheKeyIsHeld)
{
    m_source->AddPlayer(kLocal, 0, u"Ana");
    m_source->pushToTalk = true;
    m_source->voice[8000] = 2;
    Frame();
    Frame();
    EXPECT_FALSE(Shown(0, Panel::RowClip));
    m_source->held = true;
    Frame();
    EXPECT_TRUE(Shown(0, Panel::RowClip));
    EXPECT_EQ(LastVoice(0), 2);
    Recording().RaiseFSCommand("OnFadeInDone", "0");
    // Released: the row slides out.
    m_source->held = false;
    Frame();
    EXPECT_EQ(LastLabel(0), (std::pair<std::string, bool>{"out", true}));
    // No OnVoiceAnimLooping is raised here: with the key released the local row goes from 2 to 1
    // in the same frame, unlike the remote row in the slide test.
    EXPECT_EQ(LastVoice(0), 1);

    // Maximised the key alone decides, whatever the voice service says.
    Maximise();
    // The voice state is now the opposite of the key, so the 2 below can come only from the key.
    m_source->voice[8000] = 0;
    m_source->held = true;
    Frame();
    EXPECT_EQ(LastVoice(0), 2);
    m_source->held = false;
    Frame();
    EXPECT_EQ(LastVoice(0), 1);
}

// Minimised, the name and voice buttons do nothing. Maximising puts the occupied rows at their own
// places without an animation and makes the buttons work, and minimising hides the rows again as
// nobody talks.
TEST_F(PlayerListTest, MaximiseShowsEveryRowAtItsPlaceAndTheButtonsActOnlyThen)
{
    m_source->AddPlayer(kLocal, 0, u"Ana");
    m_source->AddPlayer(1001, 1, u"Bo");
    Frame();
    SFWidget* boName = Widget(4, Panel::RowNameButton);
    SFWidget* boVoice = Widget(4, Panel::RowVoiceButton);
    Release(boName);
    Release(boVoice);
    EXPECT_TRUE(m_source->profiles.empty());
    EXPECT_TRUE(m_source->voiceActions.empty());

    Maximise();
    EXPECT_TRUE(m_binding->IsMaximised());
    // Exactly one sound, from the maximise button: the two releases before it were ignored without
    // a sound.
    EXPECT_EQ(m_source->clicks, 1);
    EXPECT_TRUE(Shown(0, Panel::RowClip));
    EXPECT_TRUE(Shown(4, Panel::RowClip));
    EXPECT_FALSE(Shown(1, Panel::RowClip));
    // The row's scripted place, 30 * 4, and not a place in the talkers' stack.
    EXPECT_EQ(LastY(4), 120.0);
    // The false tells that the label was set without playing, so the row stands still instead of
    // sliding.
    EXPECT_EQ(LastLabel(4), (std::pair<std::string, bool>{"out", false}));
    Release(boName);
    Release(boVoice);
    Release(Widget(0, Panel::RowVoiceButton));  // the local row has no voice action
    EXPECT_EQ(m_source->profiles, std::vector<uint64_t>{8001});
    // The flag is whether the user shares the local player's team: Ana is on team 0 and Bo on team
    // 1, hence false. The single entry also proves that the local row's button added nothing.
    EXPECT_EQ(m_source->voiceActions, (std::vector<std::pair<uint64_t, bool>>{{8001, false}}));

    Release(m_panel->FindWidget(Panel::kMinimisePath));
    EXPECT_FALSE(m_binding->IsMaximised());
    EXPECT_FALSE(Shown(4, Panel::RowClip));
    EXPECT_EQ(CallsOn("Receive_SetFrame", Panel::kListPath).back()[0].GetString(), "minimized");
}

// Both conditions are tried one at a time: first no local player with the panel shown, then a
// local player with the panel hidden. The list binds in the first frame that has both.
TEST_F(PlayerListTest, TheListBindsWithALocalPlayerWhileItsPanelShows)
{
    m_source->AddPlayer(kLocal, 0, u"Ana");
    Frame(false);
    EXPECT_FALSE(m_binding->IsBound());
    m_panel->SetVisibleQuiet(false);
    Frame();
    EXPECT_FALSE(m_binding->IsBound());
    m_panel->SetVisibleQuiet(true);
    Frame();
    EXPECT_TRUE(m_binding->IsBound());
    // The height comes from the movie's answer of 28.0, kept as a whole number.
    EXPECT_EQ(m_binding->GetRowHeight(), 28);
}
// Uses the two voice button functions without a list: first the tooltip for each option, then the
// click action against a real voice chat manager on the offline Steam kit.
TEST(VoiceButtons, TheTooltipFollowsTheOptionAndAClickTogglesItOrOpensTheProfile)
{
    ASSERT_TRUE(hudbindingtest::LoadStringTable(
        "9098315\tTalks\n9150132\tMute\n9098317\tUnmute\n9098318\tMuted by you\n", "voicebuttons"));
    SFButton button(nullptr, "/voice_btn");
    const struct
    {
        int32_t option;
        bool local;
        // One button is used for the whole table, so the order of the cases matters: options 4 and
        // -1 expect the "Unmute" that option 2 left behind.
        const char16_t* text;
    } tooltips[] = {
        {0, false, u"Talks"},   {1, false, u"Mute"},   {3, true, u"Muted by you"},
        {2, false, u"Unmute"},  {4, false, u"Unmute"},  // no such option: unchanged
        {-1, false, u"Unmute"}, {0, true, u""},         // the local user's none: cleared
    };
    for (const auto& t : tooltips)
    {
        SetVoiceButtonTooltip(&button, t.option, true, t.local);
        EXPECT_EQ(button.GetTooltip().GetText1().GetText(), t.text) << t.option;
    }
    // A null button has to be accepted; getting past this call is the whole check.
    SetVoiceButtonTooltip(nullptr, 1, true, false);
    Localizer::ResUnload("voicebuttons");

    // The Steam kit is started before the manager is created, and the end of the test takes both
    // down in the opposite order.
    ASSERT_TRUE(SteamAPI_Init());
    ASSERT_TRUE(CreateVoiceChatManager());
    VoiceChatManager& voice = *VoiceChatManager::Instance();
    // The counter may already hold requests from earlier tests, so the check below compares with
    // this value instead of with 1.
    const int before = SteamKit::GetOfflineOverlayRequestCount();
    RunVoiceButtonAction(42, false);  // option 0, no toggle
    EXPECT_EQ(voice.GetVoiceOption(42), 0);
    RunVoiceButtonAction(42, true);
    EXPECT_EQ(voice.GetVoiceOption(42), 1);
    RunVoiceButtonAction(42, true);  // option 1 opens the profile
    EXPECT_EQ(voice.GetVoiceOption(42), 1);
    EXPECT_EQ(SteamKit::GetOfflineOverlayRequestCount(), before + 1);
    EXPECT_EQ(SteamKit::GetLastOfflineOverlayRequest().steamID, 42u);
    // A click at option 3 goes back to 0. Together with the steps above: 0 becomes 1, 1 stays and
    // opens the profile, 3 becomes 0.
    voice.SetVoiceOption(42, 3);
    RunVoiceButtonAction(42, true);
    EXPECT_EQ(voice.GetVoiceOption(42), 0);
    voice.SetVoiceOption(42, 9);  // out of range: kept as it was
    EXPECT_EQ(voice.GetVoiceOption(42), 0);
    // User id 0 stands for nobody: the same click that took user 42 from 0 to 1 changes nothing
    // here.
    RunVoiceButtonAction(0, true);
    EXPECT_EQ(voice.GetVoiceOption(0), 0);
    DestroyVoiceChatManager();
    SteamAPI_Shutdown();
}

}  // namespace
