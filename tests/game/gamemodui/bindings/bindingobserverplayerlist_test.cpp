// The observer's player list: the layout label by game type and teams, the slots of team games
// (team columns, the sides' parity, teams beyond the columns), a lone player of a team
// free-for-all in two slots, the level blink of 30 frames, seven portraits at most and the
// keys that step through them.
#include "game/gamemodui/bindings/bindingobserverplayerlist.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/gamemod/mod/modplayer.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/modinputbinder.h"
#include "game/gamemodui/panels/observerplayerlistpanel.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sfwidget.h"
#include "hudbindingtestkit.h"
#include "kits/gfx/recordingmovieview.h"

namespace
{
using OL = BindingObserverPlayerList;
constexpr const char* kList = "/player_list_mc";
constexpr const char* kLevelText = "/player_list_mc/unit_info_mc/selection_text/unit_level";

// The facts are handed out by value on each call, so a change that a test makes to a field shows
// at the next Frame(). Selections are logged and reported as successful.
struct FakeServices : ObserverPlayerListServices
{
    int32_t gameType = 4;
    bool replay = true;
    int32_t memberIndex = 0;
    int32_t tick = 0;
    std::vector<ObserverPlayerFacts> players;
    ObserverUnitFacts unit;
    std::vector<uint32_t> selectedSquads;

    int32_t GetGameType() const override { return gameType; }
    bool HasCampaign() const override { return false; }
    bool IsWatchingReplay() const override { return replay; }
    int32_t GetLocalMemberIndex() const override { return memberIndex; }
    int32_t GetTick(const BindingUpdateContext&) const override { return tick; }
    std::vector<ObserverPlayerFacts> GetPlayers(const BindingUpdateContext&) const override
    {
        return players;
    }
    ObserverUnitFacts GetUnitInfo(const BindingUpdateContext&) const override { return unit; }
    std::u16string GetText(uint32_t) const override { return u"?"; }
    std::vector<uint32_t> selectedEntities;
    bool SelectEntity(const BindingUpdateContext&, uint32_t id) override
    {
        selectedEntities.push_back(id);
        return true;
    }
    void HideSelectionPanel() override {}
    bool SelectSquad(const BindingUpdateContext&, uint32_t id) override
    {
        selectedSquads.push_back(id);
        return true;
    }
};

// Players of the given teams, ids 1000 on.
std::vector<ObserverPlayerFacts> PlayersOfTeams(const std::vector<int32_t>& teams)
{
    std::vector<ObserverPlayerFacts> players;
    for (const int32_t team : teams)
    {
        ObserverPlayerFacts player;
        player.present = true;
        // The size is read before the player is added, so the first gets id 1000, the second 1001
        // and so on.
        player.id = 1000 + static_cast<uint32_t>(players.size());
        player.team = team;
        player.name = u"p";
        players.push_back(player);
    }
    return players;
}

// Keeps one panel for the whole test but can replace the host and binding through Restart(), so
// that a table of cases runs against fresh bindings. Tests set the facts in services, call Frame()
// and read the widgets, the slots or the journal.
class BindingObserverPlayerListTest : public ::testing::Test
{
protected:
    BindingObserverPlayerListTest()
    {
        EXPECT_TRUE(binder.LoadKeyText(
            R"(bindings = { next_primary_selection = "N", prev_primary_selection = "P" })",
            "keys"));
        SFMovieManager::Create();
        panel = new ObserverPlayerListPanel(view.Get());
        SFMovieManager::Instance()->AddMovie(panel, 1);
        SFMovieManager::Instance()->ProcessRequestQueue();
        // Comes last because the binding it creates works on the panel added above.
        Restart();
    }
    ~BindingObserverPlayerListTest() override
    {
        // Unbinding comes before the manager is destroyed, so that the binding lets go of its
        // panel while the panel still exists.
        Stop();
        SFMovieManager::Destroy();
        ClearPanelMovieID(ObserverPlayerListPanel::kPanelSlot);
    }

    // A new host and binding with fresh facts over the same panel, its journal emptied.
    void Restart()
    {
        // The old binding must release the panel before a new one takes it over.
        Stop();
        host = std::make_unique<BindingHost>(&binder, nullptr);
        auto made = std::make_unique<FakeServices>();
        services = made.get();
        binding = new OL(host.get(), std::move(made));
        binding->SetPanelSlot(OL::kPanelSlot);
        host->AddBinding(binding);
        // Emptied before the first frame of the new binding, so label counts and LastLabel() cover
        // that binding alone, its "min" at the bind included.
        Recording().Journal().Clear();
    }
    void Stop()
    {
        // The host is tested first because binding is null before the first Restart() and no
        // longer valid once the host is gone.
        if (host != nullptr && binding->IsBound())
        {
            BindingHost::ForceUnbind(*binding);
        }
        host.reset();
    }
    RecordingMovieView& Recording() { return static_cast<RecordingMovieView&>(*view); }
    void Frame()
    {
        // Presses raised since the last frame are handled here, before the update shows their
        // result.
        host->ProcessPending(context);
        host->Update(context);
    }
    bool Visible(const std::string& path) { return panel->FindWidget(path.c_str())->IsVisible(); }
    static std::string SlotPath(int32_t slot)
    {
        // Appends a single digit after the zero, so it fits slots 0 to 9; the tests use 0 to 5.
        return std::string(kList) + "/slot0" + std::to_string(slot);
    }
    std::string LastLabel()
    {
        // The helper already matches the clip's path, so the first value of a call is the label.
        // Without a call the result is an empty string.
        const auto calls = hudbindingtest::RecordedCalls(*view, "Receive_SetFrame", kList);
        return calls.empty() ? "" : calls.back()[0].GetString();
    }
    bool Press(Plat::InputKey key)
    {
        Plat::InputEvent event;
        event.type = Plat::InputEvent_KeyPress;
        event.device = Plat::InputDevice_Keyboard;
        event.key = key;
        return host->OnInput(&event);
    }

    ModInputBinder binder;
    // Declared after the binder it refers to, so it is destroyed first.
    std::unique_ptr<BindingHost> host;
    GFxPtr<RecordingMovieDef> definition{GFxNew<RecordingMovieDef>("list.uid", 440, 1000)};
    GFxPtr<GFxMovieView> view{definition->CreateInstance(true)};
    ObserverPlayerListPanel* panel = nullptr;  // the movie manager's
    FakeServices* services = nullptr;
    OL* binding = nullptr;
    BindingUpdateContext context{nullptr, nullptr, nullptr, nullptr};
};

TEST_F(BindingObserverPlayerListTest, TheLayoutFollowsTheLargestTeamOrTheFreeForAllsTeams)
{
    // Types 4 and 16 go by the larger team: four a side still gives "3v3". Types 128 and 256 give
    // three teams "2v2", where four places are enough, while 1024 gives three teams "3v3", since a
    // team there takes two places, six in all.
    const struct
    {
        int32_t gameType;
        std::vector<int32_t> teams;
        const char* label;
    } cases[] = {
        {4, {0, 1}, "1v1"},
        {4, {0, 1, 0, 1}, "2v2"},
        {16, {0, 1, 0, 1, 0, 1}, "3v3"},
        {4, {0, 0, 0, 0, 1, 1, 1, 1}, "3v3"},  // no label beyond three a side
        {128, {0, 1}, "1v1"},
        {256, {0, 1, 2}, "2v2"},
        {128, {0, 1, 2, 3, 4}, "3v3"},
        {512, {0, 0, 1, 1}, "2v2"},
        {1024, {0, 1, 2}, "3v3"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        Restart();
        services->gameType = c.gameType;
        services->players = PlayersOfTeams(c.teams);
        Frame();
        ASSERT_TRUE(binding->IsBound());
        EXPECT_EQ(LastLabel(), c.label);
        // Nothing changed since the first frame, so the second must not play the layout label
        // again.
        Frame();
        EXPECT_EQ(hudbindingtest::RecordedCalls(*view, "Receive_SetFrame", kList).size(), 2u)
            << "\"min\" at the bind, then the layout once";
    }
}

TEST_F(BindingObserverPlayerListTest, TeamGamesFillTheirColumnsAndMarkTheViewersSide)
{
    // A player's slot is the team plus twice the place within it. For {1, 1, 0, 0, 1} the third
    // player of team 1 gets 1 + 2 * 2 = 5. A fourth of team 0 would need 0 + 2 * 3 = 6, beyond the
    // six slots, and gets -1.
    const struct
    {
        std::vector<int32_t> teams;
        std::vector<int32_t> slots;
    } cases[] = {
        {{0, 1, 0, 1}, {0, 1, 2, 3}},
        {{1, 1, 0, 0, 1}, {1, 3, 0, 2, 5}},
        {{0, 0, 0, 0}, {0, 2, 4, -1}},  // a fourth of a side has no slot
        // No team, no team entry, a team beyond the columns.
        {{10000, 0x7FFFFFFE, 2, -1, 0}, {-1, -1, -1, -1, 0}},
    };
    for (const auto& c : cases)
    {
        Restart();
        services->players = PlayersOfTeams(c.teams);
        Frame();
        EXPECT_EQ(binding->GetPlayerSlots(), c.slots);
    }

    // Slots 0, 2, 4 are the allies' in a replay; a watching member of the second half of the
    // match sees slots 1, 3, 5 as its allies.
    for (const int32_t memberIndex : {0, 4})
    {
        SCOPED_TRACE(memberIndex);
        Restart();
        // Index 0 runs as a replay and index 4 as a live match that is watched. The context holds
        // no player, so the list is bound in both.
        services->replay = memberIndex == 0;
        services->memberIndex = memberIndex;
        services->players = PlayersOfTeams({0, 1});
        Frame();
        // Index 4 starts the second half of the match, which makes the odd slots the allies' side.
        const int32_t parity = memberIndex >= 4 ? 1 : 0;
        // Runs over all six slots although two are filled: the side's background depends on the
        // slot, not on a player being there.
        for (int32_t k = 0; k < OL::kSlots; ++k)
        {
            const bool ally = k % 2 == parity;
            EXPECT_EQ(Visible(SlotPath(k) + "/bg_ally"), ally) << k;
            EXPECT_EQ(Visible(SlotPath(k) + "/bg_enemy"), !ally) << k;
            EXPECT_EQ(Visible(SlotPath(k) + "/resources/bg_ally"), ally) << k;
        }
    }
}

TEST_F(BindingObserverPlayerListTest, ALonePlayerOfATeamFreeForAllTakesTwoSlots)
{
    services->gameType = 512;
    services->players = PlayersOfTeams({0, 1, 1, 2});
    Frame();
    // Team 0 has one player, who holds slots 0 and 1; team 1 fills 2 and 3; the lone player of
    // team 2 starts at 4. The team backgrounds below follow the same pairs.
    EXPECT_EQ(binding->GetPlayerSlots(), (std::vector<int32_t>{0, 2, 3, 4}));
    EXPECT_EQ(binding->GetShownPlayerCount(), 4);
    EXPECT_TRUE(Visible(SlotPath(0) + "/bg_team00"));
    EXPECT_TRUE(Visible(SlotPath(1) + "/bg_team00")) << "the empty place beside the lone player";
    EXPECT_TRUE(Visible(SlotPath(3) + "/bg_team01"));
    EXPECT_TRUE(Visible(SlotPath(5) + "/resources/bg_team02"));
    // Nothing about the slots may add up from frame to frame, so a second pass must give the same
    // ones.
    Frame();
    EXPECT_EQ(binding->GetPlayerSlots(), (std::vector<int32_t>{0, 2, 3, 4})) << "every frame alike";
}

TEST_F(BindingObserverPlayerListTest, ALevelChangeBlinksTheLevelTextForThirtyFrames)
{
    // A reference into the services, so each change below is what the binding reads at its next
    // update.
    ObserverUnitFacts& unit = services->unit;
    unit.kind = ObserverUnitFacts::Kind::Squad;
    unit.id = 7;
    unit.hasLeveling = true;
    unit.levelCount = 5;
    unit.level = 1;
    const auto flashes = [&]
    {
        int32_t count = 0;
        for (const auto& args :
             hudbindingtest::RecordedCalls(*view, "Receive_SetTextColor", kLevelText))
        {
            // The flash colour is masked to its lower 24 bits, the form in which the movie gets
            // it. The count covers the journal from the start of the test.
            count += args[0].GetNumber() == (OL::kLevelFlashColour & 0xFFFFFFu);
        }
        return count;
    };
    // The test advances the tick itself, one for each frame, and leaves it at 3 for the loop
    // below.
    for (services->tick = 0; services->tick < 3; ++services->tick)
    {
        Frame();
    }
    EXPECT_EQ(flashes(), 0) << "the first level shown does not blink";
    EXPECT_TRUE(Visible(kLevelText));

    unit.level = 2;
    for (int32_t frame = 0; frame < 40; ++frame, ++services->tick)
    {
        Frame();
        // The frame that sees the new level already counts as 1. The count then climbs to thirty
        // and stays there for the last ten passes.
        EXPECT_EQ(binding->GetLevelFlashFrames(), std::min(frame + 1, OL::kLevelFlashFrames));
    }
    // The thirty frames run from tick 3 to tick 32, and the odd ticks 3, 5 and so on up to 31 make
    // fifteen.
    EXPECT_EQ(flashes(), 15) << "every odd tick of the thirty frames";
    const auto colours = hudbindingtest::RecordedCalls(*view, "Receive_SetTextColor", kLevelText);
    EXPECT_EQ(colours.back()[0].GetNumber(), 0xFFFFFF) << "the default colour after";

    unit.id = 8;  // another squad's level is not a change
    unit.level = 4;
    Frame();
    // A new id drops the finished count and takes level 4 as a first level, although the number
    // differs from the last one shown.
    EXPECT_EQ(binding->GetLevelFlashFrames(), OL::kNoLevelFlash);
    unit.levelCount = 1;
    Frame();
    EXPECT_FALSE(Visible(kLevelText)) << "a squad of one level shows none";
}

TEST_F(BindingObserverPlayerListTest, SevenPortraitsAtMostAndTheKeysStepThroughThem)
{
    services->players = PlayersOfTeams({0, 1});
    // One squad more than there are portraits: ids 50 to 56 get portraits 0 to 6, and 57 gets
    // none.
    for (uint32_t i = 0; i < 8; ++i)
    {
        ObserverSquadFacts squad;
        squad.id = 50 + i;
        squad.memberCount = i == 2 ? 0 : 3;  // a squad without members keeps its place
        // Squad 54 may not be tabbed to, and its portrait is hidden just like that of squad 52,
        // which has no members.
        squad.allowTab = i != 4;
        squad.icon = "icon";
        services->players[0].squads.push_back(squad);
    }
    Frame();
    // Stepping needs a portrait to start from. Until one has been pressed the key is consumed but
    // selects nothing.
    EXPECT_TRUE(Press(Plat::Key_N)) << "consumed with no portrait pressed before";
    Frame();
    EXPECT_TRUE(services->selectedSquads.empty());

    for (int32_t i = 0; i < OL::kMiniPortraits; ++i)
    {
        const std::string portrait =
            SlotPath(0) + "/multi_select/mini_portrait0" + std::to_string(i);
        EXPECT_EQ(Visible(portrait), i != 2 && i != 4) << i;
        if (i != 2 && i != 4)
        {
            // The squad is read back from the widget itself. The hidden portraits 2 and 4 keep
            // their places, so portrait i still means squad 50 + i.
            EXPECT_EQ(OL::SquadOfPortrait(*panel->FindWidget(portrait.c_str())),
                      50u + static_cast<uint32_t>(i));
        }
    }
    EXPECT_EQ(panel->FindWidget((SlotPath(0) + "/multi_select/mini_portrait07").c_str()), nullptr);

    Recording().RaiseFSCommand("OnRelease",
                               (SlotPath(0) + "/multi_select/mini_portrait06").c_str());
    Frame();
    ASSERT_EQ(services->selectedSquads, std::vector<uint32_t>{56});
    // Next wraps to the first; previous from there skips the hidden portraits 4 and 2.
    const struct
    {
        Plat::InputKey key;
        uint32_t squad;
    } steps[] = {{Plat::Key_N, 50},
                 {Plat::Key_P, 56},
                 {Plat::Key_P, 55},
                 {Plat::Key_P, 53},
                 {Plat::Key_P, 51}};
    for (const auto& s : steps)
    {
        EXPECT_TRUE(Press(s.key));
        // The key press leaves the selection to the frame, so the log is read after it.
        Frame();
        EXPECT_EQ(services->selectedSquads.back(), s.squad);
    }
    EXPECT_FALSE(Press(Plat::Key_Q));
}

TEST_F(BindingObserverPlayerListTest, ARowShowsItsHQsTierAndQueueHeadAndSelectsTheHQ)
{
    services->players = PlayersOfTeams({0, 1});
    services->players[0].hqEntity = 9;
    // Tiers count from 0 in the facts and from 1 in the movie's labels, so 2 is shown as "tier_3".
    services->players[0].hqTier = 2;
    services->players[0].hqQueue.shown = true;
    services->players[0].hqQueue.progress = 0.25f;
    Frame();
    EXPECT_TRUE(Visible(SlotPath(0) + "/queue_btn00"));
    EXPECT_TRUE(Visible(SlotPath(0) + "/tier_indicator"));
    EXPECT_TRUE(Visible(SlotPath(0) + "/resources/tier_indicator"));
    EXPECT_FALSE(Visible(SlotPath(1) + "/queue_btn00")) << "no HQ, no queue";
    EXPECT_FALSE(Visible(SlotPath(1) + "/tier_indicator"));
    const auto labels =
        hudbindingtest::RecordedCalls(*view, "Receive_SetFrame", SlotPath(0) + "/tier_indicator");
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(labels.back()[0].GetString(), "tier_3");
    Recording().RaiseFSCommand("OnRelease", (SlotPath(0) + "/queue_btn00").c_str());
    Frame();
    // The queue button selects the HQ's entity, here 9, and not what is being built.
    EXPECT_EQ(services->selectedEntities, std::vector<uint32_t>{9});

    // The HQ is still there; an empty queue alone is enough to hide the button.
    services->players[0].hqQueue.shown = false;
    Frame();
    EXPECT_FALSE(Visible(SlotPath(0) + "/queue_btn00")) << "the queue emptied";
}

TEST_F(BindingObserverPlayerListTest, MinimiseAndTheResourceRows)
{
    services->players = PlayersOfTeams({0, 1, 0, 1});
    Frame();
    EXPECT_FALSE(Visible(SlotPath(0) + "/resources"));
    Recording().RaiseFSCommand("OnRelease", "/player_list_mc/info_toggle_btn");
    Frame();
    EXPECT_TRUE(binding->AreResourcesShown());
    // Four players fill slots 0 to 3, so slot 5 is empty: the toggle shows the resource rows of
    // unused slots too.
    EXPECT_TRUE(Visible(SlotPath(5) + "/resources"));

    Recording().RaiseFSCommand("OnRelease", "/player_list_mc/minimize_btn");
    Frame();
    EXPECT_EQ(LastLabel(), "min");
    EXPECT_FALSE(Visible("/player_list_mc/info_toggle_btn"));
    Recording().RaiseFSCommand("OnRelease", "/player_list_mc/minimize_btn");
    Frame();
    // Leaving the minimised state must play the layout label again, although neither the players
    // nor the game type changed.
    EXPECT_EQ(LastLabel(), "2v2");
    EXPECT_TRUE(Visible("/player_list_mc/info_toggle_btn"));
}
TEST_F(BindingObserverPlayerListTest, APanelDestroyedWhileBoundIsLeftAlone)
{
    services->players = PlayersOfTeams({0, 1});
    Frame();
    ASSERT_TRUE(binding->IsBound());
    // The panel is destroyed while the binding is bound to it. With the replay over and a player
    // in the context the next frame unbinds, and that must not touch the destroyed widgets. Stop()
    // later finds the binding unbound and does not unbind it again.
    SFMovieManager::Instance()->Clear();
    services->replay = false;
    ModPlayer player(1000);
    context = BindingUpdateContext(nullptr, nullptr, &player, nullptr);
    Frame();
    EXPECT_FALSE(binding->IsBound()) << "a player who plays has no observer list";
}
}  // namespace
