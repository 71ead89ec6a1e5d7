// The lobby's player list: its refresh cadence, the popup of each kind of slot as host and as
// client, online and on the local network, the host's slot changes (a random-race computer
// draws its race and hero; open, close, the observer slots, invite, kick, the swap with a
// computer player), the ready toggles, the slot-swap question and the traces of requests the
// match refuses, driven through the panel's clip events and the popup menu's item clicks on
// recording views.

#include "game/game/src/frontend/scaleformfrontend/forms/panels/playerlistpanel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/murmel/audiodriver.h"
#include "engine/murmel/murmel.h"
#include "engine/murmel/pooledcontainer.h"
#include "game/game/src/app/gameinfo/gameinfoslotmetadata.h"
#include "game/game/src/frontend/scaleformfrontend/femessageboxmanager.h"
#include "game/game/src/frontend/scaleformfrontend/frontendsounds.h"
#include "game/game/src/frontend/scaleformfrontend/heroselection.h"
#include "game/game/src/frontend/scaleformfrontend/popupmenumanager.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmoviemanager.h"
#include "kits/steam/steamfriends.h"
#include "kits/steam/steamoffline.h"
#include "lobbytestsupport.h"
#include "popuptestsupport.h"
#include "shared/assist/messagebuffer.h"
#include "shared/network/internal/interfaces/match/matchevents.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"
#include "support/tracecapture.h"

namespace
{
using formtest::RecordedMovie;

constexpr uint64_t kLocalUser = 0x1100000001ull;
// FakeVoice reports this user as talking and everyone else as just having a voice, so a voice call
// shows whose state it carries.
constexpr uint64_t kOtherUser = 0x1100000002ull;
constexpr const char* kClick = "ui/fe/x_x_ui_button_click";
constexpr const char* kToggleOn = "ui/fe/x_x_ui_button_toggle_on";
constexpr const char* kToggleOff = "ui/fe/x_x_ui_button_toggle_off";

// The match layer's requests, as the panel sends them.
struct SetSlotCall
{
    int32_t slot;
    // RequestSlot has no status or difficulty to record and leaves both at 0 here.
    int32_t status;
    uint8_t team;
    uint8_t hero;
    uint8_t race;
    uint8_t difficulty;
    // Tells a null metadata pointer from an empty vector; metaData is empty for both, yet the
    // panel sends the two in different cases.
    bool hasMetaData;
    std::vector<uint8_t> metaData;
};

// Plays the match layer: queries answer from `match` and `members`, and requests are written down
// in order for a test to read. Apart from RequestSlot on the host, no request changes the slots,
// so a slot that was asked to close still looks open at the next click unless the test edits
// match.slots itself.
class RecordingMatch : public lobbytest::FakeMatch
{
public:
    using lobbytest::FakeMatch::GetMatchInfo;
    // Hands out the live match, so a slot changed between two clicks is seen by the second one.
    const Net::MatchInfo* GetMatchInfo() const override { return inMatch ? &match : nullptr; }
    void GetPlayers(std::vector<Net::MatchPlayerInfo>& out) const override { out = members; }
    bool GetStationOfPlayer(uint64_t user, Net::StationInfo& out) const override
    {
        // Goes through the players of the stations, not through members; a user listed in members
        // alone has no station here. When the answer is false, `out` is left as it was.
        for (const Net::StationInfo& station : match.stations)
        {
            for (const Net::MatchPlayerInfo& player : station.players)
            {
                if (player.userID == user)
                {
                    out = station;
                    return true;
                }
            }
        }
        return false;
    }
    bool GetPlayer(uint64_t user, Net::MatchPlayerInfo& out) const override
    {
        // Searches the list that GetPlayers hands out. Clearing members therefore takes a user out
        // of the match even while a slot still carries his id, which the end of the ready test
        // relies on.
        for (const Net::MatchPlayerInfo& member : members)
        {
            if (member.userID == user)
            {
                out = member;
                return true;
            }
        }
        return false;
    }
    // The answer is the status asked for, or `refusedStatus` when set (the match refused).
    int32_t SetSlot(int32_t slot, int32_t status, uint8_t team, uint8_t hero, uint8_t race,
                    uint8_t difficulty, const std::vector<uint8_t>* metaData, bool, bool) override
    {
        // Recorded before the answer is chosen, so a refused change counts in setSlots as well.
        setSlots.push_back({slot, status, team, hero, race, difficulty, metaData != nullptr,
                            metaData != nullptr ? *metaData : std::vector<uint8_t>()});
        // 0 is a status the match can answer with, so "no refusal" has to be negative. With
        // refusedStatus at 0, a request for status 1 gets 0 back, and the panel sees from the
        // difference that it was refused.
        return refusedStatus >= 0 ? refusedStatus : status;
    }
    // On the host (with `seatOnRequest`) the user moves into the slot at once, as the match
    // layer does with the host's own requests.
    void RequestSlot(uint64_t user, int32_t slot, uint8_t team, uint8_t hero, uint8_t race,
                     const std::vector<uint8_t>& metaData) override
    {
        // The two zeros and the true fill the fields this request has no argument for: status,
        // difficulty and the metadata flag.
        requests.push_back({slot, 0, team, hero, race, 0, true, metaData});
        requestUser = user;
        // The sign is tested before the cast, which would turn -1 into a huge index. Off the host,
        // or with seatOnRequest false, the request is recorded but nobody moves; that is how a
        // test shows the panel a host who was not seated.
        if (host && seatOnRequest && slot >= 0 && static_cast<size_t>(slot) < match.slots.size())
        {
            for (Net::MatchSlotInfo& held : match.slots)
            {
                // The user leaves whatever slot he held before he is put into the new one, so he
                // never sits in two. Asking for the slot he already has works too, as he is
                // written back after the loop. Nothing but userID moves; team, hero, race and data
                // stay with their slots.
                held.userID = held.userID == user ? 0 : held.userID;
            }
            match.slots[static_cast<size_t>(slot)].userID = user;
        }
    }
    bool KickMember(uint64_t station, std::string_view reason) override
    {
        // Recorded whatever kickTaken answers, and the player stays in slots, stations and members
        // even after a kick that was taken.
        kicks.emplace_back(station, std::string(reason));
        return kickTaken;
    }
    void SetPlayerReady(uint64_t user, bool ready) override
    {
        readyCalls.emplace_back(user, ready);
    }
    void ReplySwapSlot(uint32_t id, uint32_t reply) override
    {
        // Recorded with zeros for team, hero and race, whereas a declined question is expected to
        // carry 255 in all three; the swap test thereby also proves that the answer came through
        // ReplySwapSlotEx.
        swapReplies.push_back({id, reply, 0, 0, 0, {}});
    }
    void ReplySwapSlotEx(uint32_t id, uint32_t reply, uint8_t team, uint8_t hero, uint8_t race,
                         const std::vector<uint8_t>& metaData) override
    {
        swapReplies.push_back({id, reply, team, hero, race, metaData});
    }

    struct SwapReply
    {
        uint32_t id;
        uint32_t reply;
        uint8_t team = 0;
        uint8_t hero = 0;
        uint8_t race = 0;
        std::vector<uint8_t> metaData;
    };
    std::vector<SetSlotCall> setSlots;
    std::vector<SetSlotCall> requests;
    uint64_t requestUser = 0;
    int32_t refusedStatus = -1;
    bool seatOnRequest = true;
    std::vector<std::pair<uint64_t, std::string>> kicks;
    bool kickTaken = true;
    std::vector<std::pair<uint64_t, bool>> readyCalls;
    std::vector<SwapReply> swapReplies;
};

// Answers from constants and drops whatever is set: muting a user or holding the talk key can't be
// read back from it.
class FakeVoice : public Net::VoiceInterface
{
public:
    void Initialise() override {}
    void Shutdown() override {}
    int32_t GetTalkerState(uint64_t user) override
    {
        return user == kOtherUser ? kTalkerTalking : kTalkerHasVoice;
    }
    // False even for kOtherUser, whom GetTalkerState calls talking, so the talking state expected
    // in the voice call has to come from GetTalkerState.
    bool IsTalking(uint64_t) override { return false; }
    bool HasVoice(uint64_t) override { return true; }
    int32_t GetMuteState(uint64_t) const override { return kNotMuted; }
    void SetMuted(uint64_t, int32_t, bool) override {}
    void SetPushToTalk(bool) override {}
    bool IsPushToTalk() const override { return false; }
    void SetTalkKeyDown(bool) override {}
    bool IsTalkKeyDown() const override { return false; }
};

using popuptest::FakeFriends;

// Adds voice and friends to the fake network and passes the recording match to its base. The
// pointers are borrowed, so the fixture declares this object after the three it refers to, which
// also makes it the first of them to be destroyed.
class PanelNetwork : public lobbytest::FakeNetwork
{
public:
    PanelNetwork(RecordingMatch& match, FakeVoice& voice, FakeFriends* friends)
        : FakeNetwork(match), m_voice(&voice), m_friends(friends)
    {
    }
    Net::VoiceInterface* GetVoiceInterface() override { return m_voice; }
    Net::RelationshipInterface* GetRelationshipInterface() override { return m_friends; }

private:
    FakeVoice* m_voice;
    FakeFriends* m_friends;
};

// The heroes source with the races a random choice may draw.
class DrawingHeroes : public lobbytest::FakeHeroes
{
public:
    // Ignores the flag: the pool is whatever `candidates` holds, and a test that clears it leaves
    // no race to draw.
    std::vector<uint8_t> GetRandomRaceCandidates(bool) const override { return candidates; }
    // Race ids, which the random-race test also uses as indexes into races, so each must have an
    // entry there.
    std::vector<uint8_t> candidates{0, 1};
};

// The set-up form's hero selection child, as far as the player list asks it.
class HeroPanelStub : public BaseForm, public FEHelpers::HeroSelectionPanelAccess
{
public:
    using BaseForm::BaseForm;
    // Set by the test alone; OpenForSlot leaves it unchanged, so a click on the hero button does
    // not make the selection count as shown.
    bool IsHeroSelectShown() const override { return shown; }
    void OpenForSlot(int32_t slot, uint8_t race, bool computer, Delegate) override
    {
        // The delegate is dropped, so no choice ever comes back; the tests look at what was asked
        // for.
        opened.push_back({slot, race, computer});
    }
    struct Open
    {
        int32_t slot;
        uint8_t race;
        bool computer;
    };
    bool shown = false;
    std::vector<Open> opened;
};

// Puts the player list and a hero panel under one set-up form and records two movies: `host` takes
// the calls of the forms, `popupMovie` those of the popup menu. A test fills the match with Slot,
// raises a clip event on the panel, picks an entry with ClickItem and then reads the requests kept
// in `recorder`. The panel's time is `now`, in seconds.
class PlayerListPanelTest : public lobbytest::LobbyEnvironment
{
protected:
    void SetUp() override
    {
        LobbyEnvironment::SetUp();
        // Comes after the base set-up, so the network installed last is the one with the recording
        // match, the voices and the friends.
        Net::NetworkManager::InstallForTests(&m_panelNetwork);
        // `drawing` becomes the shared hero source in the next line, so it needs the race table
        // first; without it a drawn race id would have no entry to point at.
        drawing.races = heroes.races;
        FEHelpers::HeroListSource::SetInstance(&drawing);
        // The tests count played sounds by name, so the sound engine has to run. The driver comes
        // up before the engine, and TearDown takes them down the other way round.
        ASSERT_TRUE(murmel::AudioDriver::Create()->init(false, 44100, 80, 16, 2, 0, 0));
        ASSERT_TRUE(murmel::startup(murmel::Setup{}));
        // Starts the counts from zero, without the names left by an earlier test.
        murmel::clearPlayedNames();
        SetFrontEndPresentRule([] { return true; });
        std::vector<uint8_t> bytes;
        std::string error;
        // A fatal failure leaves SetUp here; googletest then skips the test body but still runs
        // TearDown.
        ASSERT_TRUE(loc::StringTableSource::Compile(kPanelTexts, bytes, &error)) << error;
        ASSERT_TRUE(Localizer::ResLoadFromMemory(bytes, "playerlisttest", &error)) << error;

        recorder.localUser = kLocalUser;
        recorder.match.mapName = u"ashen_ridge";
        parent.SetNames("_root.setup", "game_setup_movie.swf", "game_setup_movie");
        heroPanel.SetNames("_root.setup.heroes", "hero_selection_panel.swf",
                           "hero_selection_panel");
        // The hero panel and the player list are tied together by nothing but this shared parent,
        // and the hero button and the swap request both have to find the hero panel through it.
        parent.AddChild(&heroPanel);
        panel.SetNames("_root.setup.players", "player_list_panel.swf", PlayerListPanel::kFormId);
        parent.AddChild(&panel);
        panel.SetParent(&parent);
        panel.SetPopupMenuManager(&popup);
        // Reads `now` at each call, so a test moves the panel's clock by assigning to it.
        panel.SetClock([this] { return now; });
    }
    void TearDown() override
    {
        Localizer::ResUnload("playerlisttest");
        // The rule is held outside the fixture, so it is taken back here or it would still apply
        // in the next test.
        SetFrontEndPresentRule(nullptr);
        murmel::shutdown();
        murmel::AudioDriver::Release();
        LobbyEnvironment::TearDown();
    }

    // A slot of the match; a slot with a user also gets a member on its own station.
    Net::MatchSlotInfo& Slot(int32_t status, uint64_t user = 0, std::u16string name = {})
    {
        recorder.AddSlot(status, user, 0, std::move(name));
        if (user != 0)
        {
            // The station id is user + 100, so a request that mixes up user and station shows in
            // the kick test. recorder.host is read at this point: a host test sets it before it
            // adds the local player's slot.
            recorder.AddMember(user, user + 100, user == kLocalUser && recorder.host, status);
        }
        // Refers to an entry inside match.slots. Set its fields before the next Slot call, since a
        // growing list may move its entries.
        return recorder.match.slots.back();
    }
    // An empty match and no requests recorded (for the next case of a table).
    void ResetMatch()
    {
        // Clears the slots, stations, members and two of the request lists. The host flag, the
        // service type, the refusal switches, the kicks and the panel's own state, such as the
        // remembered slot and the slot flags, live on into the next case.
        recorder.match.slots.clear();
        recorder.match.stations.clear();
        recorder.members.clear();
        recorder.setSlots.clear();
        recorder.requests.clear();
    }
    size_t Count(const char* function) const
    {
        // Counts under the panel's full path, because the parent and the hero panel share the same
        // movie.
        return host.Recording().InvokeCount(
            (std::string("_root.setup.players.") + function).c_str());
    }
    // The texts of the items of the menu on show; empty when none shows.
    std::vector<std::u16string> ShownItems() const
    {
        std::vector<std::u16string> texts;
        // The recording still holds the last menu's arguments after the menu closes, so without
        // this question a closed menu would seem to list its items.
        if (!popup.IsShown())
        {
            return texts;
        }
        const std::vector<GFxStoredValue>* args =
            popupMovie.Recording().LastInvokeArgs("Receive_ActivatePopupMenu");
        // Argument 0 is the title and the items follow it: a menu of three items is a call with
        // four arguments.
        for (size_t i = 1; args != nullptr && i < args->size(); ++i)
        {
            texts.push_back((*args)[i].GetStringW());
        }
        return texts;
    }
    std::u16string ShownTitle() const
    {
        // Gives the title last sent and does not ask whether the menu still shows, unlike
        // ShownItems.
        const std::vector<GFxStoredValue>* args =
            popupMovie.Recording().LastInvokeArgs("Receive_ActivatePopupMenu");
        return args != nullptr && !args->empty() ? (*args)[0].GetStringW() : std::u16string();
    }
    static std::vector<std::u16string> Texts(const std::vector<uint32_t>& ids)
    {
        std::vector<std::u16string> out;
        for (uint32_t id : ids)
        {
            // Looked up the way ClickItem does it, through the localizer. Ids that kPanelTexts
            // does not hold, such as 9066537, compare by whatever text the localizer gives for
            // them.
            out.push_back(Localizer::GetString(id).GetText());
        }
        return out;
    }
    // Clicks the shown item with that text.
    void ClickItem(uint32_t textId)
    {
        const std::vector<std::u16string> items = ShownItems();
        // Found by text, so an item is told from its neighbours only as long as their texts
        // differ.
        const auto found =
            std::find(items.begin(), items.end(), Localizer::GetString(textId).GetText());
        // A failed ASSERT leaves this helper, not the calling test. The tests therefore check the
        // number of recorded requests before they index into them.
        ASSERT_NE(found, items.end()) << "no item " << textId;
        // Counted from the first item, as ShownItems has already dropped the title. In the host's
        // menu {9150125, 555006, 555004, 9073920}, the last entry is sent as "3".
        const std::string index = std::to_string(found - items.begin());
        popupMovie.Recording().RaiseFSCommand("OnClickItem", index.c_str());
    }

    // One entry per line: id, tab, text. No two texts are the same, which ClickItem needs. The
    // names of computer players are not among them; "Add Easy" is a menu entry, while the name is
    // "Easy".
    static constexpr const char* kPanelTexts =
        "555003\tOpen slot\n555004\tClose slot\n555005\tTake this slot\n"
        "555006\tMove here\n555015\tSlot Swap\n555016\t%1% asks to swap\n555020\tReady\n"
        "555021\tNot ready\n555026\tAdd Easy\n555027\tAdd Standard\n555028\tAdd Hard\n"
        "555029\tAdd Brutal\n9073920\tKick\n9113992\tOpen all observer slots\n"
        "9150124\tProfile\n9101450\tStatistics\n9150125\tAdd friend\n"
        "9150126\tRemove friend\n";

    RecordingMatch recorder;
    FakeVoice voice;
    FakeFriends friends;
    PanelNetwork m_panelNetwork{recorder, voice, &friends};
    DrawingHeroes drawing;
    RecordedMovie host;
    RecordedMovie popupMovie;
    // Draws on a movie of its own, declared before it, so that menu calls and panel calls can be
    // read apart.
    PopupMenuManager popup{popupMovie.view.Get()};
    BaseForm parent{&host.movie};
    HeroPanelStub heroPanel{&host.movie};
    PlayerListPanel panel{&host.movie};
    int64_t now = 1000;
};

TEST_F(PlayerListPanelTest, TheWholeListRefreshesAtMostEveryTwoSeconds)
{
    Slot(Net::kSlotPlayer, kLocalUser, u"Iri");
    Slot(Net::kSlotPlayer, kOtherUser, u"Oska");
    // Sends the first list and the first voices, and starts the two-second wait at the clock's
    // 1000.
    panel.Initialize(BaseForm::ChildRequest());
    ASSERT_EQ(Count("Receive_PopulatePlayerList"), 1u);
    ASSERT_EQ(Count("Receive_UpdateVoice"), 2u);  // one per player

    // Clock seconds of each frame and whether that frame refreshes the whole list. A clock
    // set back refreshes the voices only and starts the wait again from its time.
    struct Frame
    {
        int64_t time;
        bool full;
    };
    // Traced from the start at 1000: 1001 is one second on, 1002 is two and refreshes, and 1004 is
    // two after that. 990 lies before 1004, so the wait restarts there; 991 is too early and 992
    // refreshes. The jump to 1500 brings one refresh, not one for each missed interval.
    const Frame frames[] = {{1000, false}, {1001, false}, {1002, true}, {1003, false},
                            {1003, false}, {1004, true},  {990, false}, {991, false},
                            {992, true},   {1500, true}};
    // Initialize has already sent one list and two voice calls, so the running totals begin there.
    size_t lists = 1;
    size_t voices = 2;
    for (const Frame& frame : frames)
    {
        SCOPED_TRACE(frame.time);
        now = frame.time;
        // The frame time stays 0.1 throughout while `now` jumps, so the cadence is seen to follow
        // the clock and not the sum of frame times.
        panel.OnUpdate(0.1f);
        lists += frame.full ? 1 : 0;
        // Two players, one voice call each, in every frame, whether or not the list is sent too.
        voices += 2;
        EXPECT_EQ(Count("Receive_PopulatePlayerList"), lists);
        EXPECT_EQ(Count("Receive_UpdateVoice"), voices);
    }
    // The voice call: slot, observer slot, the talker state.
    const std::vector<GFxStoredValue>& last =
        *host.Recording().LastInvokeArgs("_root.setup.players.Receive_UpdateVoice");
    // Slots are handled in order, so the last call belongs to slot 1, where the talking user sits.
    EXPECT_EQ(last[0].GetNumber(), 1.0);
    EXPECT_FALSE(last[1].GetBool());
    EXPECT_EQ(last[2].GetNumber(), Net::VoiceInterface::kTalkerTalking);
}

// Without the game options panel in the front end, a match update refreshes the whole list;
// other match events leave it.
TEST_F(PlayerListPanelTest, AMatchUpdateRefreshesTheListWithoutAnOptionsPanel)
{
    Slot(Net::kSlotPlayer, kLocalUser, u"Iri");
    // The panel is neither initialized nor updated in this test, so the one list call can come
    // from the event alone.
    panel.OnMatchEvent(Net::MatchInfoUpdatedEvent(recorder.match, recorder.match));
    EXPECT_EQ(Count("Receive_PopulatePlayerList"), 1u);
    panel.OnMatchEvent(Net::MatchInfoAckEvent(1, 2));
    EXPECT_EQ(Count("Receive_PopulatePlayerList"), 1u);
}

TEST_F(PlayerListPanelTest, EachSlotKindOpensItsPopupForHostAndClient)
{
    constexpr bool kOnline = true;
    constexpr bool kLan = false;
    struct Case
    {
        const char* name;
        int32_t status;
        uint64_t user;
        bool host;
        bool online;
        bool localReady;
        std::vector<uint32_t> items;  // empty: no popup shows
        uint32_t title;               // 0: no title
    };
    const std::vector<uint32_t> difficulties = {555026, 555027, 555028, 555029};
    // Both lists come by value, so `before` can be extended and returned. with({9066537}, {555005,
    // 555004}) gives 9066537, 555026 to 555029, 555005, 555004: the difficulties always sit as one
    // block in the middle.
    auto with = [&difficulties](std::vector<uint32_t> before, std::vector<uint32_t> after)
    {
        before.insert(before.end(), difficulties.begin(), difficulties.end());
        before.insert(before.end(), after.begin(), after.end());
        return before;
    };
    // Items are compared in order, not as a set. Closed and computer slots open a menu for the
    // host alone. On his own slot a client gets the one ready entry, worded for the state it leads
    // to, while the host gets no menu there.
    const Case cases[] = {
        {"closed observer, client", Net::kSlotClosedObserver, 0, false, kLan, false, {}, 0},
        {"closed observer, host",
         Net::kSlotClosedObserver,
         0,
         true,
         kLan,
         false,
         {9113992, 555003},
         0},
        {"closed player, host", Net::kSlotClosed, 0, true, kLan, false, with({}, {555003}), 0},
        {"closed player, client", Net::kSlotClosed, 0, false, kLan, false, {}, 0},
        {"computer, host", Net::kSlotComputer, 0, true, kLan, false,
         with({}, {555005, 555003, 555004}), 555036},
        {"computer, host, online", Net::kSlotComputer, 0, true, kOnline, false,
         with({9066537}, {555005, 555003, 555004}), 555036},
        {"computer, client", Net::kSlotComputer, 0, false, kLan, false, {}, 0},
        {"own slot, client, ready", Net::kSlotPlayer, kLocalUser, false, kLan, true, {555021}, 0},
        {"own slot, client, not ready",
         Net::kSlotPlayer,
         kLocalUser,
         false,
         kLan,
         false,
         {555020},
         0},
        {"own slot, host", Net::kSlotPlayer, kLocalUser, true, kLan, true, {}, 0},
        {"other player, client",
         Net::kSlotPlayer,
         kOtherUser,
         false,
         kLan,
         false,
         {9150125, 555006},
         0},
        {"other player, host",
         Net::kSlotPlayer,
         kOtherUser,
         true,
         kLan,
         false,
         {9150125, 555006, 555004, 9073920},
         0},
        // The empty slot's menu: invite online only, the difficulties for the host's player
        // slots only, move here for everyone, close for the host.
        {"open slot, client, LAN", Net::kSlotPlayer, 0, false, kLan, false, {555005}, 0},
        {"open slot, client, online",
         Net::kSlotPlayer,
         0,
         false,
         kOnline,
         false,
         {9066537, 555005},
         0},
        {"open slot, host, LAN", Net::kSlotPlayer, 0, true, kLan, false, with({}, {555005, 555004}),
         0},
        {"open slot, host, online", Net::kSlotPlayer, 0, true, kOnline, false,
         with({9066537}, {555005, 555004}), 0},
        {"open observer slot, host, LAN",
         Net::kSlotObserver,
         0,
         true,
         kLan,
         false,
         {555005, 555004},
         0},
        {"open observer slot, host, online",
         Net::kSlotObserver,
         0,
         true,
         kOnline,
         false,
         {9066537, 555005, 555004},
         0},
        {"open observer slot, client, online",
         Net::kSlotObserver,
         0,
         false,
         kOnline,
         false,
         {9066537, 555005},
         0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ResetMatch();
        recorder.host = c.host;
        recorder.match.serviceType = c.online ? Net::AdvertisementInfo::kServiceLobby
                                              : Net::AdvertisementInfo::kServiceLocalNetwork;
        // A menu left open by the case before would make IsShown true in a case that expects none.
        popup.Close();
        // The local player sits in slot 0 (unless the case is about his slot), the case's slot
        // is slot 1.
        if (c.user != kLocalUser)
        {
            Slot(Net::kSlotPlayer, kLocalUser, u"Iri");
        }
        else
        {
            Slot(Net::kSlotClosed);
        }
        Net::MatchSlotInfo& slot = Slot(c.status, c.user, c.user != 0 ? u"Someone" : u"");
        // A computer slot keeps its difficulty in this field, as the swap test shows, so the
        // computer cases carry a level within 0 to 3. The other kinds of slot get it too, and
        // their menus must not change for it.
        slot.raceStat1 = 1;
        if (c.user == kLocalUser)
        {
            slot.isReady = c.localReady;
        }

        panel.OnSlotClicked("1");
        EXPECT_EQ(panel.GetSelectedSlot(), 1);  // remembered even without a popup
        if (c.items.empty())
        {
            EXPECT_FALSE(popup.IsShown());
            continue;
        }
        const std::vector<std::u16string> shown = ShownItems();
        EXPECT_EQ(shown, Texts(c.items));
        if (c.title != 0)
        {
            EXPECT_EQ(ShownTitle(), Localizer::GetString(c.title).GetText());
        }
    }
}

// The computer player's name: difficulties 0 to 3, nothing else, cut to the buffer.
TEST_F(PlayerListPanelTest, ComputerPlayerNamesFollowTheDifficulty)
{
    struct Case
    {
        int32_t difficulty;
        size_t size;
        std::u16string name;
    };
    // The size counts the terminator: size 4 leaves room for three characters, "Sta", and size 1
    // for none. Levels outside 0 to 3 give an empty string instead of the nearest name.
    const Case cases[] = {
        {0, 32, u"Easy"}, {1, 32, u"Standard"}, {2, 32, u"Hard"}, {3, 32, u"Brutal"}, {4, 32, u""},
        {-1, 32, u""},    {255, 32, u""},       {1, 4, u"Sta"},   {1, 1, u""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.difficulty);
        SCOPED_TRACE(c.size);
        // The marks show where writing stopped. 40 is more than the largest size, 32, so
        // buffer[c.size] can be read in every case.
        std::u16string buffer(40, u'#');
        EXPECT_EQ(GetComputerPlayerName(c.difficulty, buffer.data(), c.size), buffer.data());
        EXPECT_EQ(std::u16string(buffer.c_str()), c.name);
        EXPECT_EQ(buffer[c.size], u'#');  // nothing past the buffer
    }
    char16_t untouched = u'#';
    // With size 0 there is no room even for a terminator, so the function must not write at all.
    GetComputerPlayerName(1, &untouched, 0);
    EXPECT_EQ(untouched, u'#');
}

TEST_F(PlayerListPanelTest, AnOnlineMatchAddsTheProfileAndStatisticsOfAPlayer)
{
    recorder.match.serviceType = Net::AdvertisementInfo::kServiceLobby;
    // Makes the other player a friend, which swaps the add entry, 9150125, for the remove entry,
    // 9150126.
    friends.friendUser = kOtherUser;
    Slot(Net::kSlotPlayer, kLocalUser, u"Iri");
    Slot(Net::kSlotPlayer, kOtherUser, u"Oska");
    panel.OnSlotClicked("1");
    EXPECT_EQ(ShownTitle(), u"Oska");
    // Profile and statistics come before the friend entry. The host's entries to close the slot
    // and to kick are absent, as the local player is a client here.
    EXPECT_EQ(ShownItems(), Texts({9150124, 9101450, 9150126, 555006}));

    ClickItem(9150126);  // a friend: the item ends the friendship
    EXPECT_EQ(friends.cleared, std::vector<uint64_t>{kOtherUser});
    EXPECT_TRUE(friends.added.empty());
}

TEST_F(PlayerListPanelTest, ClicksOutsideTheSlotListDoNothingButTheClickSound)
{
    Slot(Net::kSlotClosed);
    recorder.host = true;
    // A good click first, so that there is a remembered slot for the bad clicks to leave alone.
    panel.OnSlotClicked("0");
    ASSERT_EQ(panel.GetSelectedSlot(), 0);
    popup.Close();
    // The match has one slot, so "1" is already one past the end. "x" and the empty text must not
    // be read as 0, since that would open the menu of slot 0.
    for (const char* text : {"-1", "1", "8", "x", "", "1x"})
    {
        SCOPED_TRACE(text);
        murmel::clearPlayedNames();
        panel.OnSlotClicked(text);
        EXPECT_FALSE(popup.IsShown());
        EXPECT_EQ(panel.GetSelectedSlot(), 0);
        // The sound belongs to the click, not to its outcome, so it is expected even for text that
        // names no slot.
        EXPECT_EQ(murmel::getPlayCount(kClick), 1);
    }
}

TEST_F(PlayerListPanelTest, ARandomRaceSlotGivenToAComputerDrawsARaceAndAHero)
{
    recorder.host = true;
    Slot(Net::kSlotPlayer, kLocalUser, u"Iri");
    Net::MatchSlotInfo& random = Slot(Net::kSlotClosed);
    random.raceID = Net::kRandomRace;
    random.teamID = 1;
    Net::MatchSlotInfo& chosen = Slot(Net::kSlotClosed);
    chosen.raceID = 1;
    chosen.factionID = 0;

    // The draw is random, so it is repeated and each result is checked for its range, not for one
    // value. The recording match leaves slot 1 closed and random after each request, so the same
    // menu opens all eight times.
    for (int32_t draw = 0; draw < 8; ++draw)
    {
        panel.OnSlotClicked("1");
        ClickItem(555028);  // hard
    }
    ASSERT_EQ(recorder.setSlots.size(), 8u);
    for (const SetSlotCall& call : recorder.setSlots)
    {
        EXPECT_EQ(call.slot, 1);
        EXPECT_EQ(call.status, Net::kSlotComputer);
        EXPECT_EQ(call.team, 1);
        EXPECT_EQ(call.race, Net::kRandomRace);  // the slot stays random; the draw is in the data
        EXPECT_EQ(call.difficulty, 2);
        ASSERT_TRUE(call.hasMetaData);
        // The race field keeps saying "random"; which race and hero were drawn can be learned from
        // the metadata alone, so it is read back here.
        MessageBuffer buffer(call.metaData);
        SlotMetaData data;
        ASSERT_TRUE(ReadSlotArmyColours(buffer, data));
        // An ASSERT, since the next line uses the id as an index into races. `second` is the hero
        // list of that race.
        ASSERT_LT(data.randomRaceId, drawing.races.size());
        EXPECT_LT(data.randomHeroIndex, drawing.races[data.randomRaceId].second.size());
    }
    EXPECT_EQ(panel.GetSelectedSlot(), -1);

    // An open slot has no race: its computer player plays a drawn one too (a computer player
    // without a race would fail the set-up's check and keep the match from starting).
    recorder.setSlots.clear();
    // The new slot is number 3 and starts without a race. That is asserted, because the case would
    // prove nothing if it came with one.
    ASSERT_EQ(Slot(Net::kSlotPlayer).raceID, Net::kNoRace);
    panel.OnSlotClicked("3");
    ClickItem(555028);
    ASSERT_EQ(recorder.setSlots.size(), 1u);
    EXPECT_EQ(recorder.setSlots[0].slot, 3);
    EXPECT_EQ(recorder.setSlots[0].race, Net::kRandomRace);
    EXPECT_TRUE(recorder.setSlots[0].hasMetaData);

    // With no race to draw the slot stays as it is.
    recorder.setSlots.clear();
    // Slot 1 still asks for a random race, so its computer player now has nothing to draw from.
    drawing.candidates.clear();
    panel.OnSlotClicked("1");
    ClickItem(555028);
    EXPECT_TRUE(recorder.setSlots.empty());

    // The candidates are still empty here; slot 2 has race 1 already, so no draw is needed and the
    // request goes out.
    panel.OnSlotClicked("2");
    ClickItem(555026);  // easy, a chosen race: kept, no metadata
    ASSERT_EQ(recorder.setSlots.size(), 1u);
    EXPECT_EQ(recorder.setSlots[0].race, 1);
    EXPECT_EQ(recorder.setSlots[0].difficulty, 0);
    EXPECT_FALSE(recorder.setSlots[0].hasMetaData);
}

TEST_F(PlayerListPanelTest, SlotItemsChangeTheSlotAndClearItsFlag)
{
    recorder.host = true;
    Slot(Net::kSlotPlayer, kLocalUser, u"Iri");
    Slot(Net::kSlotComputer);
    // The referee toggle sets the flag of slot 1; closing the slot clears it.
    panel.OnRefereeClicked("1");
    ASSERT_TRUE(panel.GetSlotFlag(1));

    struct Case
    {
        uint32_t item;
        int32_t status;
    };
    // The recording match does not act on the request, so slot 1 is still a computer in the second
    // round and its menu has both entries each time.
    for (const Case& c : {Case{555004, Net::kSlotClosed}, Case{555003, Net::kSlotPlayer}})
    {
        SCOPED_TRACE(c.item);
        recorder.setSlots.clear();
        panel.OnSlotClicked("1");
        ClickItem(c.item);
        ASSERT_EQ(recorder.setSlots.size(), 1u);
        EXPECT_EQ(recorder.setSlots[0].status, c.status);
        // No race was set on this slot, and its 255 is handed back as it stands instead of being
        // replaced by a race or a draw.
        EXPECT_EQ(recorder.setSlots[0].race, 255);  // team, hero and race kept
        EXPECT_EQ(panel.GetSelectedSlot(), -1);
    }
    // Closing came first and opening second, so the flag must also still be clear after the open
    // request.
    EXPECT_FALSE(panel.GetSlotFlag(1));
}

// Open and close keep the slot's pair: an observer slot opens to 5 and closes to 6, a player
// slot opens to 0 and closes to 1; both play the click of the entry besides the menu's own.
TEST_F(PlayerListPanelTest, OpeningAndClosingKeepTheObserverOrPlayerPair)
{
    recorder.host = true;
    struct Case
    {
        const char* name;
        int32_t status;
        uint32_t item;
        int32_t result;
    };
    const Case cases[] = {
        {"empty observer slot, close", Net::kSlotObserver, 555004, Net::kSlotClosedObserver},
        {"empty player slot, close", Net::kSlotPlayer, 555004, Net::kSlotClosed},
        {"closed observer slot, open", Net::kSlotClosedObserver, 555003, Net::kSlotObserver},
        {"closed player slot, open", Net::kSlotClosed, 555003, Net::kSlotPlayer},
        {"computer slot, open", Net::kSlotComputer, 555003, Net::kSlotPlayer},
        {"computer slot, close", Net::kSlotComputer, 555004, Net::kSlotClosed},
    };
    // Slot 0 holds the local player in each case, so the slot under test is number 1 and is never
    // the host's own.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ResetMatch();
        Slot(Net::kSlotPlayer, kLocalUser, u"Iri");
        Slot(c.status);
        panel.OnSlotClicked("1");
        // OnSlotClicked plays a click as well. Clearing after it leaves the two counted below: the
        // menu's and the entry's.
        murmel::clearPlayedNames();
        ClickItem(c.item);
        ASSERT_EQ(recorder.setSlots.size(), 1u);
        EXPECT_EQ(recorder.setSlots[0].slot, 1);
        EXPECT_EQ(recorder.setSlots[0].status, c.result);
        EXPECT_EQ(panel.GetSelectedSlot(), -1);
        EXPECT_EQ(murmel::getPlayCount(kClick), 2);
    }
}

// Each difficulty entry makes the remembered slot a computer player of its level with the
// slot's team, hero and race, forgets the slot and plays the click.
TEST_F(PlayerListPanelTest, EachDifficultyEntryMakesAComputerOfItsLevel)
{
    recorder.host = true;
    Slot(Net::kSlotPlayer, kLocalUser, u"Iri");
    Net::MatchSlotInfo& open = Slot(Net::kSlotPlayer);
    open.teamID = 1;
    // The panel passes factionID on as the hero, so this 2 is expected in call.hero.
    open.factionID = 2;
    open.raceID = 1;
    // Toggled once, before the loop; from the first entry on, the flag has to be clear.
    panel.OnRefereeClicked("1");
    for (const uint32_t item : {555026u, 555027u, 555028u, 555029u})
    {
        SCOPED_TRACE(item);
        recorder.setSlots.clear();
        panel.OnSlotClicked("1");
        murmel::clearPlayedNames();
        ClickItem(item);
        ASSERT_EQ(recorder.setSlots.size(), 1u);
        const SetSlotCall& call = recorder.setSlots[0];
        EXPECT_EQ(call.slot, 1);
        EXPECT_EQ(call.status, Net::kSlotComputer);
        // The four entries have consecutive ids, so 555028 - 555026 = 2 is the level of the third.
        EXPECT_EQ(call.difficulty, item - 555026u);
        EXPECT_EQ(call.team, 1);
        EXPECT_EQ(call.hero, 2);
        EXPECT_EQ(call.race, 1);
        // The slot has a race of its own, so nothing is drawn and the metadata pointer stays null.
        EXPECT_FALSE(call.hasMetaData);
        EXPECT_EQ(panel.GetSelectedSlot(), -1);
        EXPECT_EQ(murmel::getPlayCount(kClick), 2);
        EXPECT_FALSE(panel.GetSlotFlag(1));
    }
}

// The observer entry of a closed observer slot opens every closed observer slot, in slot
// order, with its team, hero and race, difficulty 0 and no extra data; other slots stay.
TEST_F(PlayerListPanelTest, OpeningTheObserverSlotsOpensEveryClosedOne)
{
    recorder.host = true;
    Slot(Net::kSlotPlayer, kLocalUser, u"Iri");
    // The list becomes 0 player, 1 closed, 2 closed observer, 3 open observer, 4 closed observer.
    // Slots 1 and 3 are there to show that neither a closed player slot nor an observer slot
    // already open is touched.
    Slot(Net::kSlotClosed);
    Net::MatchSlotInfo& first = Slot(Net::kSlotClosedObserver);
    first.teamID = 3;
    first.factionID = 1;
    first.raceID = 0;
    // This data must not travel with the request; an empty but non-null vector is expected in its
    // place.
    first.metaData = {1, 2};
    Slot(Net::kSlotObserver);
    // A level left in the slot, to show that difficulty 0 is sent and not the slot's own value.
    Slot(Net::kSlotClosedObserver).raceStat1 = 2;

    panel.OnSlotClicked("2");
    murmel::clearPlayedNames();
    ClickItem(9113992);
    ASSERT_EQ(recorder.setSlots.size(), 2u);
    // The first row repeats what was set on slot 2. Slot 4 had no team, hero or race set, and its
    // 0, 255 and 255 go out as they are.
    const SetSlotCall expected[] = {{2, Net::kSlotObserver, 3, 1, 0, 0, true, {}},
                                    {4, Net::kSlotObserver, 0, 255, 255, 0, true, {}}};
    for (size_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        const SetSlotCall& call = recorder.setSlots[i];
        EXPECT_EQ(call.slot, expected[i].slot);
        EXPECT_EQ(call.status, expected[i].status);
        EXPECT_EQ(call.team, expected[i].team);
        EXPECT_EQ(call.hero, expected[i].hero);
        EXPECT_EQ(call.race, expected[i].race);
        EXPECT_EQ(call.difficulty, 0);
        EXPECT_TRUE(call.hasMetaData);
        EXPECT_TRUE(call.metaData.empty());
    }
    EXPECT_EQ(panel.GetSelectedSlot(), -1);
    EXPECT_EQ(murmel::getPlayCount(kClick), 2);
}

// Invite: on a computer player's menu it first opens the slot (status 0), then the platform's
// invitation dialog opens; on an empty slot only the dialog. No sound of its own.
TEST_F(PlayerListPanelTest, InviteOpensAComputerSlotFirstThenTheInvitationDialog)
{
    SteamKit::OfflineFriends steamFriends;
    SteamKit::ResetOfflineFriends();
    // Points at an object local to this test, so it is set back to null at the end, before the
    // object goes away.
    SteamKit::SetFriendsForTesting(&steamFriends);
    recorder.host = true;
    recorder.match.serviceType = Net::AdvertisementInfo::kServiceLobby;
    Slot(Net::kSlotPlayer, kLocalUser, u"Iri");
    Slot(Net::kSlotComputer).raceStat1 = 2;
    Slot(Net::kSlotPlayer);
    struct Case
    {
        const char* slot;
        size_t slotChanges;
    };
    // The count does not belong to this test, so it is taken as found and counted on from there.
    int requests = SteamKit::GetOfflineOverlayRequestCount();
    // Slot 1 holds the computer and needs one change before a guest can sit there; slot 2 is empty
    // already and needs none.
    for (const Case& c : {Case{"1", 1}, Case{"2", 0}})
    {
        SCOPED_TRACE(c.slot);
        recorder.setSlots.clear();
        panel.OnSlotClicked(c.slot);
        murmel::clearPlayedNames();
        ClickItem(9066537);
        ASSERT_EQ(recorder.setSlots.size(), c.slotChanges);
        if (c.slotChanges == 1)
        {
            EXPECT_EQ(recorder.setSlots[0].slot, 1);
            EXPECT_EQ(recorder.setSlots[0].status, Net::kSlotPlayer);
        }
        // Raised inside the check, so every round must add exactly one request to the overlay.
        EXPECT_EQ(SteamKit::GetOfflineOverlayRequestCount(), ++requests);
        EXPECT_EQ(SteamKit::GetLastOfflineOverlayRequest().dialog, "LobbyInvite");
        EXPECT_EQ(panel.GetSelectedSlot(), -1);
        EXPECT_EQ(murmel::getPlayCount(kClick), 1);  // the menu's own click only
    }
    SteamKit::SetFriendsForTesting(nullptr);
}

// Kick removes the station of the remembered slot's player with reason text; a slot that left
// the slot list meanwhile does nothing and stays remembered.
TEST_F(PlayerListPanelTest, KickRemovesTheStationOfTheSlotsPlayerWhileTheSlotIsThere)
{
    recorder.host = true;
    Slot(Net::kSlotPlayer, kLocalUser, u"Iri");
    Slot(Net::kSlotPlayer, kOtherUser, u"Oska");
    panel.OnSlotClicked("1");
    murmel::clearPlayedNames();
    ClickItem(9073920);
    ASSERT_EQ(recorder.kicks.size(), 1u);
    // The request names the station, not the user. The fixture sets the two 100 apart, so passing
    // the user id would fail here.
    EXPECT_EQ(recorder.kicks[0].first, kOtherUser + 100);
    EXPECT_EQ(recorder.kicks[0].second, "PlayerListPanel::OnKickPlayer");
    EXPECT_EQ(panel.GetSelectedSlot(), -1);
    EXPECT_EQ(murmel::getPlayCount(kClick), 1);

    panel.OnSlotClicked("1");
    // The menu is still open and slot 1 remembered when the list shrinks to one entry, so the
    // index has to be checked again at the click and not just when the menu opens.
    recorder.match.slots.resize(1);  // the player's slot is gone from the list
    ClickItem(9073920);
    EXPECT_EQ(recorder.kicks.size(), 1u);
    // The entry leaves before it forgets the slot, unlike after a kick that was sent.
    EXPECT_EQ(panel.GetSelectedSlot(), 1);
}

// The host swaps places with a computer player: the computer's slot is emptied and takes the
// host with its team and the host's own hero, race and data; the host's former slot becomes
// the computer (a player slot, with its team) or an empty observer slot (an observer slot,
// the computer gone). The referee mark of the former slot is cleared.
TEST_F(PlayerListPanelTest, SwappingWithAComputerMovesTheHostAndTheComputer)
{
    struct Case
    {
        const char* name;
        int32_t ownStatus;
        int32_t formerStatus;
    };
    for (const Case& c : {Case{"from a player slot", Net::kSlotPlayer, Net::kSlotComputer},
                          Case{"from an observer slot", Net::kSlotObserver, Net::kSlotObserver}})
    {
        SCOPED_TRACE(c.name);
        ResetMatch();
        recorder.host = true;
        // Slot 0 is a bystander, the computer sits in slot 1 and the host in slot 2. The two
        // differ in team, hero, race and data, so each value in the requests can be traced to its
        // owner.
        Slot(Net::kSlotPlayer, kOtherUser, u"Oska");
        Net::MatchSlotInfo& computer = Slot(Net::kSlotComputer);
        computer.teamID = 1;
        computer.factionID = 2;
        computer.raceID = 1;
        // Comes back as the difficulty of the former slot's request below.
        computer.raceStat1 = 2;
        computer.metaData = {9};
        Net::MatchSlotInfo& own = Slot(c.ownStatus, kLocalUser, u"Iri");
        own.teamID = 0;
        own.factionID = 3;
        own.raceID = 0;
        own.metaData = {5, 6};
        // Marks the host's place, so that the swap has something to clear. The panel lives through
        // both rounds, so the second begins with the mark the first swap took away.
        panel.OnRefereeClicked("2");
        ASSERT_TRUE(panel.GetSlotFlag(2));
        recorder.setSlots.clear();

        testsupport::TraceCapture traces("PlayerListPanel::");
        panel.OnSlotClicked("1");
        murmel::clearPlayedNames();
        ClickItem(555005);

        // The two slot changes come in order: first the computer's slot, then the host's former
        // one. The host's own move is a slot request and is found in `requests`.
        ASSERT_EQ(recorder.setSlots.size(), 2u);
        const SetSlotCall& emptied = recorder.setSlots[0];
        EXPECT_EQ(emptied.slot, 1);
        EXPECT_EQ(emptied.status, Net::kSlotPlayer);
        EXPECT_EQ(emptied.difficulty, 0);
        EXPECT_TRUE(emptied.hasMetaData);
        EXPECT_TRUE(emptied.metaData.empty());
        ASSERT_EQ(recorder.requests.size(), 1u);
        EXPECT_EQ(recorder.requestUser, kLocalUser);
        EXPECT_EQ(recorder.requests[0].slot, 1);
        // Team 1 belongs to the computer's place, while hero 3, race 0 and {5, 6} come from the
        // host. Teams stay with the slots and choices go with the player.
        EXPECT_EQ(recorder.requests[0].team, 1);
        EXPECT_EQ(recorder.requests[0].hero, 3);
        EXPECT_EQ(recorder.requests[0].race, 0);
        EXPECT_EQ(recorder.requests[0].metaData, (std::vector<uint8_t>{5, 6}));
        const SetSlotCall& former = recorder.setSlots[1];
        EXPECT_EQ(former.slot, 2);
        EXPECT_EQ(former.status, c.formerStatus);
        // The reverse of the move above: team 0 stays with the place, and hero 2, race 1, level 2
        // and {9} come from the computer. The observer round expects the same values, though the
        // status then leaves no computer there.
        EXPECT_EQ(former.team, 0);
        EXPECT_EQ(former.hero, 2);
        EXPECT_EQ(former.race, 1);
        EXPECT_EQ(former.difficulty, 2);
        EXPECT_EQ(former.metaData, std::vector<uint8_t>{9});
        EXPECT_FALSE(panel.GetSlotFlag(2));
        EXPECT_EQ(panel.GetSelectedSlot(), -1);
        EXPECT_EQ(murmel::getPlayCount(kClick), 1);
        // googletest evaluates the streamed part on failure alone, so front() is not called on an
        // empty list when no trace was written.
        EXPECT_EQ(traces.Count(), 0u) << traces.Lines().front();
    }
}

// A request the match refuses is traced; the menu goes on as if it had been taken (the slot
// forgotten), since the match's next update shows the slots as they are.
TEST_F(PlayerListPanelTest, RefusedRequestsAreTracedAndTheMenuGoesOn)
{
    // Equal to the recording match's "no refusal" value, so it can be assigned to refusedStatus as
    // it is.
    constexpr int32_t kTaken = -1;
    struct Case
    {
        const char* name;
        int32_t status;  // of slot 1
        uint32_t item;
        int32_t answer;  // the status the match answers a slot change with; kTaken: as asked
        bool seated;     // the host's own slot request seats him
        bool kickTaken;
        const char* trace;
    };
    // For slot changes the panel compares the answer with its request. Closing asks for status 1,
    // the match answers 0, and the trace names the slot and both numbers. A kick is judged by the
    // returned bool, and moving the host by whether he then holds the slot, since RequestSlot
    // returns nothing.
    const Case cases[] = {
        {"close", Net::kSlotPlayer, 555004, Net::kSlotPlayer, true, true,
         "PlayerListPanel::SetSlotStatus - the match refused status 1 for slot 1 (it stays 0)"},
        {"open", Net::kSlotClosed, 555003, Net::kSlotClosed, true, true,
         "PlayerListPanel::SetSlotStatus - the match refused status 0 for slot 1 (it stays 1)"},
        {"difficulty", Net::kSlotPlayer, 555029, Net::kSlotPlayer, true, true,
         "PlayerListPanel::SetComputerSlot - the match refused status 2 for slot 1"},
        {"observer slots", Net::kSlotClosedObserver, 9113992, Net::kSlotClosedObserver, true, true,
         "PlayerListPanel::OpenObserverSlots - the match refused status 5 for slot 1"},
        {"kick", Net::kSlotPlayer, 9073920, kTaken, true, false,
         "PlayerListPanel::OnKickPlayer - the match refused to remove the station of slot 1"},
        {"swap, the host not seated", Net::kSlotComputer, 555005, kTaken, false, true,
         "PlayerListPanel::OnSwapWithComputerItem - the match refused to seat the local player "
         "in slot 1"},
        {"move here, the host not seated", Net::kSlotPlayer, 555005, kTaken, false, true,
         "PlayerListPanel::MoveLocalPlayerToSelectedSlot - the match refused to seat the local "
         "player in slot 1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ResetMatch();
        recorder.host = true;
        Slot(Net::kSlotPlayer, kLocalUser, u"Iri");
        const bool kick = c.item == 9073920;
        // Kicking needs someone in slot 1. The other cases leave it without a user, and then Slot
        // adds no member or station either.
        Slot(c.status, kick ? kOtherUser : 0, kick ? u"Oska" : u"");
        recorder.refusedStatus = c.answer;
        recorder.seatOnRequest = c.seated;
        recorder.kickTaken = c.kickTaken;

        testsupport::TraceCapture traces("PlayerListPanel::");
        panel.OnSlotClicked("1");
        ClickItem(c.item);
        EXPECT_EQ(traces.Count(c.trace), 1u) << (traces.Size() > 0 ? traces.Lines()[0] : "");
        // Also holds after a refused kick; what keeps a slot remembered in the kick test is its
        // absence from the list, not a refusal.
        EXPECT_EQ(panel.GetSelectedSlot(), -1);
    }
    recorder.refusedStatus = -1;
    recorder.seatOnRequest = true;
    recorder.kickTaken = true;
}

TEST_F(PlayerListPanelTest, ReadyTogglesSendTheInvertedStateWithTheirSound)
{
    // The other player comes first, so the local player sits in slot 1 and the call can't pass by
    // taking the first slot.
    Slot(Net::kSlotPlayer, kOtherUser, u"Oska");
    Net::MatchSlotInfo& own = Slot(Net::kSlotPlayer, kLocalUser, u"Iri");
    struct Case
    {
        bool ready;
        bool sent;
        const char* sound;
    };
    for (const Case& c : {Case{false, true, kToggleOn}, Case{true, false, kToggleOff}})
    {
        SCOPED_TRACE(c.ready);
        // Set anew for each round, since the recorded ready call does not change the slot.
        recorder.match.slots[1].isReady = c.ready;
        recorder.readyCalls.clear();
        murmel::clearPlayedNames();
        panel.OnReadyClicked("1");
        ASSERT_EQ(recorder.readyCalls.size(), 1u);
        // The opposite of the slot's state is sent: false gives true with the "on" sound, true
        // gives false with the "off" sound.
        EXPECT_EQ(recorder.readyCalls[0], std::make_pair(kLocalUser, c.sent));
        EXPECT_EQ(murmel::getPlayCount(c.sound), 1);

        // The popup's entry does the same, and the slot stays remembered.
        recorder.readyCalls.clear();
        murmel::clearPlayedNames();
        panel.OnSlotClicked("1");
        // The entry names the state it leads to, so a player who is ready is offered 555021, "Not
        // ready".
        ClickItem(c.ready ? 555021 : 555020);
        ASSERT_EQ(recorder.readyCalls.size(), 1u);
        EXPECT_EQ(recorder.readyCalls[0].second, c.sent);
        EXPECT_EQ(murmel::getPlayCount(c.sound), 1);
        EXPECT_EQ(panel.GetSelectedSlot(), 1);
    }
    recorder.readyCalls.clear();
    panel.OnReadyClicked("ready");  // not a number: nothing
    EXPECT_TRUE(recorder.readyCalls.empty());

    // The popup menu's source never changes the host's own state; the other callers do.
    recorder.host = true;
    // The result tells whether the match was asked at all. For the host, the popup source stops
    // before that, while the same call from another source goes through.
    EXPECT_FALSE(SetLocalReadyState(kReadySourcePopupMenu, true));
    EXPECT_TRUE(recorder.readyCalls.empty());
    EXPECT_TRUE(SetLocalReadyState(kReadySourceOther, true));
    ASSERT_EQ(recorder.readyCalls.size(), 1u);
    EXPECT_EQ(recorder.readyCalls[0], std::make_pair(kLocalUser, true));
    // Without the local player in the match nothing is asked.
    recorder.members.clear();
    // Slot 1 still carries the local user's id, so it is the member list that decides whether he
    // is in the match.
    EXPECT_FALSE(SetLocalReadyState(kReadySourceOther, false));
    EXPECT_EQ(recorder.readyCalls.size(), 1u);
    static_cast<void>(own);
}

TEST_F(PlayerListPanelTest, MovingHereAsksForTheSlotWithTheOwnChoices)
{
    Net::MatchSlotInfo& own = Slot(Net::kSlotPlayer, kLocalUser, u"Iri");
    own.factionID = 2;
    own.raceID = 0;
    own.metaData = {7, 8, 9};
    Slot(Net::kSlotPlayer);
    panel.OnSlotClicked("1");
    ClickItem(555005);
    ASSERT_EQ(recorder.requests.size(), 1u);
    EXPECT_EQ(recorder.requestUser, kLocalUser);
    EXPECT_EQ(recorder.requests[0].slot, 1);
    // The team goes out as 255, neither his own nor that of the new slot, while the swap with a
    // computer asks for the slot's team. Hero, race and data are his present ones.
    EXPECT_EQ(recorder.requests[0].team, 255);
    EXPECT_EQ(recorder.requests[0].hero, 2);
    EXPECT_EQ(recorder.requests[0].race, 0);
    EXPECT_EQ(recorder.requests[0].metaData, (std::vector<uint8_t>{7, 8, 9}));
    EXPECT_EQ(panel.GetSelectedSlot(), -1);
}

TEST_F(PlayerListPanelTest, TheHeroButtonOpensTheSetUpFormsHeroSelection)
{
    Slot(Net::kSlotPlayer, kLocalUser, u"Iri");
    Slot(Net::kSlotComputer).raceID = 1;
    panel.OnHeroClicked("1");
    ASSERT_EQ(heroPanel.opened.size(), 1u);
    EXPECT_EQ(heroPanel.opened[0].slot, 1);
    EXPECT_EQ(heroPanel.opened[0].race, 1);  // the slot's own race
    EXPECT_TRUE(heroPanel.opened[0].computer);
    // With two slots, 9 is outside the list. The count stays at 1, so no second selection was
    // opened.
    panel.OnHeroClicked("9");
    EXPECT_EQ(heroPanel.opened.size(), 1u);
}

TEST_F(PlayerListPanelTest, ThePanelOfSlot18HidesWhileAPopupShows)
{
    SFMovieManager::Create();
    RecordedMovie other;
    // Handed to the movie manager and not deleted here. The pointer is used until Destroy at the
    // end and not after it.
    auto* covered = new SFMovie(other.view.Get(), "covered");
    SFMovieManager::Instance()->AddMovie(covered, 2);
    SFMovieManager::Instance()->Update(0.0f);
    // Registered by id under the panel slot; this is how the player list finds the movie, as it is
    // never given the pointer.
    SetPanelMovieID(PlayerListPanel::kPopupHiddenPanelSlot, covered->GetMovieId());
    // Starts visible, so that both the hiding and the return can be seen.
    covered->SetVisible(true);
    recorder.host = true;
    Slot(Net::kSlotClosed);

    panel.OnSlotClicked("0");
    ASSERT_TRUE(popup.IsShown());
    // The covered movie follows the menu from frame to frame: an update with the menu open hides
    // it, and the one after the menu has closed brings it back.
    panel.OnUpdate(0.0f);
    EXPECT_FALSE(covered->IsVisible());
    // Pointer input goes off along with the picture, so the hidden movie takes no clicks meant for
    // the menu.
    EXPECT_FALSE(covered->IsPointerInputEnabled());
    popup.Close();
    panel.OnUpdate(0.0f);
    EXPECT_TRUE(covered->IsVisible());
    EXPECT_TRUE(covered->IsPointerInputEnabled());

    // Leaving shows it again whatever the menu does.
    panel.OnSlotClicked("0");
    // Hides the movie again. The menu is left open on purpose, so it is OnUnload and not a closing
    // menu that has to restore it.
    panel.OnUpdate(0.0f);
    panel.OnUnload();
    EXPECT_TRUE(covered->IsVisible());
    EXPECT_TRUE(covered->IsPointerInputEnabled());
    // The id table outlasts this test, so the entry goes before the movie it names is destroyed.
    ClearPanelMovieID(PlayerListPanel::kPopupHiddenPanelSlot);
    SFMovieManager::Destroy();
}

TEST_F(PlayerListPanelTest, SwapRequestsAreAskedOnceAndAnswered)
{
    SFMovieManager::Create();
    RecordedMovie boxMovie;
    auto* boxes = new FEMessageBoxManager(boxMovie.view.Get(), nullptr);
    // The panel is not given the box manager; it has to reach it through the movie manager, which
    // is why that is created first.
    SFMovieManager::Instance()->AddMovie(boxes, FEMessageBoxManager::kLayer);
    SFMovieManager::Instance()->Update(0.0f);
    Net::MatchSlotInfo& own = Slot(Net::kSlotPlayer, kLocalUser, u"Iri");
    own.factionID = 1;
    own.raceID = 0;
    own.metaData = {4};

    Net::SwapSlotRequest request;
    request.requestID = 7;
    request.requesterName = u"Oska";
    const Net::SwapSlotRequestEvent asked(request);

    // While the hero selection shows, the request is refused at once.
    heroPanel.shown = true;
    panel.OnMatchEvent(asked);
    ASSERT_EQ(recorder.swapReplies.size(), 1u);
    // 3 is the reply that goes out without asking the player. It differs from his own answers, 1
    // and 2, and no message box may appear with it.
    EXPECT_EQ(recorder.swapReplies[0].reply, 3u);
    EXPECT_FALSE(boxes->HasMessageBoxes());
    heroPanel.shown = false;

    struct Case
    {
        int32_t answer;
        uint32_t reply;
        uint8_t hero;
        uint8_t race;
        std::vector<uint8_t> metaData;
    };
    // Accepting sends reply 1 with the player's own hero 1, race 0 and {4}. Declining sends reply
    // 2 with 255 for hero and race and no data.
    for (const Case& c : {Case{1, 1, 1, 0, {4}}, Case{2, 2, 255, 255, {}}})
    {
        SCOPED_TRACE(c.answer);
        recorder.swapReplies.clear();
        panel.OnMatchEvent(asked);
        ASSERT_NE(panel.GetSwapQuestion(), -1);
        EXPECT_EQ(panel.GetSwapRequest(), 7);
        EXPECT_TRUE(recorder.swapReplies.empty());
        // A second request while the question is open is refused.
        panel.OnMatchEvent(asked);
        // The one reply so far is the refusal of the second request; the first still waits for its
        // answer.
        ASSERT_EQ(recorder.swapReplies.size(), 1u);
        EXPECT_EQ(recorder.swapReplies[0].reply, 3u);

        // Kept now, because the panel sets its question back to -1 once it has been answered.
        const int32_t box = panel.GetSwapQuestion();
        // Closes the box and delivers the answer by hand, in place of a click on one of its
        // buttons.
        boxes->DeactivateMessageBox(box);
        panel.OnSwapAnswer(box, c.answer);
        ASSERT_EQ(recorder.swapReplies.size(), 2u);
        // Entry 0 is the refusal from above, so the player's answer is the second reply.
        const RecordingMatch::SwapReply& reply = recorder.swapReplies[1];
        EXPECT_EQ(reply.id, 7u);
        EXPECT_EQ(reply.reply, c.reply);
        EXPECT_EQ(reply.team, 255);
        EXPECT_EQ(reply.hero, c.hero);
        EXPECT_EQ(reply.race, c.race);
        EXPECT_EQ(reply.metaData, c.metaData);
        // Both ids go back to -1. Without that, the next round's request would count as a second
        // one and be refused with 3.
        EXPECT_EQ(panel.GetSwapQuestion(), -1);
        EXPECT_EQ(panel.GetSwapRequest(), -1);
    }
    // Destroyed while boxMovie, a local of this test, still exists, since the box manager was
    // built on its view.
    SFMovieManager::Destroy();
}
}  // namespace
