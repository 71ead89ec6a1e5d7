/*
 * Runs the lobby's list senders against a faked match and checks the values that reach the screen.
 * The fixture gives the tests a form on a recording movie, so each helper's calls are kept and can
 * be read back by function name. The player list arrives as one flat run of values, a header and
 * then a fixed block per slot, and the fixture does the index arithmetic for the tests. Match,
 * heroes and network come from the shared lobby environment, and a test sets these up before it
 * calls the helper. The remaining tests cover the free-for-all choice, rating buckets, hero texts,
 * party, player status and the popup item.
 */
#include "game/game/src/frontend/scaleformfrontend/lobbylists.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/game/src/app/gameinfo/gameinfoslotmetadata.h"
#include "game/game/src/frontend/scaleformfrontend/baseform.h"
#include "game/game/src/frontend/scaleformfrontend/formfactory.h"
#include "game/game/src/frontend/scaleformfrontend/formmanager.h"
#include "game/game/src/frontend/scaleformfrontend/forms/matchmakingform.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/gameoptionspanel.h"
#include "game/game/src/frontend/scaleformfrontend/herodisplay.h"
#include "game/game/src/frontend/scaleformfrontend/screenmoviecalls.h"
#include "game/scaleform/sfmoviemanager.h"
#include "lobbytestsupport.h"
#include "shared/assist/messagebuffer.h"
#include "support/tracecapture.h"

namespace
{
using formtest::RecordedMovie;
using testsupport::TraceCapture;

constexpr uint64_t kLocalUser = 0x1100000001ull;
constexpr uint64_t kOtherUser = 0x1100000002ull;
// The header holds the slots per team, whether the local machine hosts, whether the local member
// is locked, and the two team captions. A value added to the header must be counted here, or every
// Field lookup shifts.
constexpr size_t kHeaderValues = 5;
// Two slots therefore make a call of 5 + 2 * 20 = 45 values.
constexpr size_t kEntryValues = 20;

// A lobby form that tells a free-for-all choice.
class ModeForm : public BaseForm, public FEHelpers::LobbyModeChoice
{
public:
    using BaseForm::BaseForm;
    // Both answers are plain public fields, so a test can change what the same form tells between
    // two calls.
    bool IsFreeForAllSoloChosen() const override { return solo; }
    bool IsFreeForAllTeamChosen() const override { return team; }
    bool solo = false;
    bool team = false;
};

// The matchmaking form as the front end's form manager makes it (the game options panel is the
// program's own).
class MatchmakingForm : public ModeForm
{
public:
    static constexpr const char* kFormId = "matchmaking";
    using ModeForm::ModeForm;
};

class LobbyListsTest : public lobbytest::LobbyEnvironment
{
protected:
    // GoogleTest calls only the most derived SetUp, so the environment's own has to be called by
    // hand, and first, before the match is changed.
    void SetUp() override
    {
        LobbyEnvironment::SetUp();
        // The first name is the path that Args and Count put before a function name; if the two
        // differ, the lookups no longer find the recorded calls.
        form.SetNames("_root.lobby", "forms/player_list_panel.swf", "player_list_panel");
        match.localUser = kLocalUser;
    }

    const std::vector<GFxStoredValue>* Args(const std::string& function) const
    {
        return host.Recording().LastInvokeArgs(("_root.lobby." + function).c_str());
    }
    size_t Count(const std::string& function) const
    {
        return host.Recording().InvokeCount(("_root.lobby." + function).c_str());
    }
    // Value `field` (1 to 20) of entry `entry` of the last player list.
    const GFxStoredValue& Field(size_t entry, size_t field) const
    {
        // Fields count from 1 and entries from 0. Field(1, 19) reads index 5 + 1 * 20 + 19 - 1 =
        // 43. The at() below throws on a list that is too short, which fails the test instead of
        // reading past the end.
        const std::vector<GFxStoredValue>& args = *Args("Receive_PopulatePlayerList");
        return args.at(kHeaderValues + entry * kEntryValues + field - 1);
    }
    static std::u16string Text(uint32_t id) { return Localizer::GetString(id).GetText(); }

    // Must stay above the form: members are built in the order of declaration, and the form takes
    // the address of this host's movie.
    RecordedMovie host;
    BaseForm form{&host.movie};
};

// Each case starts from a match that could be sent and spoils one thing in it, so a refusal can
// only come from that one thing.
TEST_F(LobbyListsTest, MissingInputSendsNothingAndTracesWhy)
{
    struct Case
    {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing;
        // they work only on the match handed to them.
        void (*prepare)(lobbytest::FakeMatch&);
        const char* trace;  // null: silent
    };
    const Case cases[] = {
        {"no match", [](lobbytest::FakeMatch& m) { m.inMatch = false; },
         "InvokePopulatePlayerList - missing game info, probably not in a match."},
        {"co-operative", [](lobbytest::FakeMatch& m) { m.match.hostSetting = 0; },
         "InvokePopulatePlayerList  - this is co-op. ignoring."},
        {"frozen", [](lobbytest::FakeMatch& m) { m.match.matchState = 1; }, nullptr},
        {"unknown map", [](lobbytest::FakeMatch& m) { m.match.mapName = u"nowhere"; },
         "InvokePopulatePlayerList - invalid map passed in mapName=nowhere"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new match per case keeps one case's damage out of the next. It replaces the fixture's
        // match only for the length of the loop body.
        lobbytest::FakeMatch fresh;
        fresh.match.mapName = u"ashen_ridge";
        fresh.AddSlot(Net::kSlotPlayer, kLocalUser, 0, u"Iri");
        // Runs after the valid values are filled in, so that it can overwrite them, as the unknown
        // map case does with the map name.
        c.prepare(fresh);
        lobbytest::FakeNetwork network(fresh);
        Net::NetworkManager::InstallForTests(&network);
        TraceCapture trace;
        EXPECT_FALSE(FEHelpers::InvokePopulatePlayerList(form));
        // The recording is shared by all cases and not reset, so a zero here also covers the cases
        // before this one.
        EXPECT_EQ(Count("Receive_SetMaxPlayers"), 0u);
        EXPECT_EQ(Count("Receive_PopulatePlayerList"), 0u);
        if (c.trace != nullptr)
        {
            EXPECT_GT(trace.Count(c.trace), 0u);
        }
        // The network above lives only until the end of this loop body, so the fixture's own must
        // be back in place before then.
        Net::NetworkManager::InstallForTests(&m_network);
    }
}

// The greatest number of players follows the map, 6 or 8 here, while the slots per team follow the
// kind of match. Teams on the map for 8 get 4 each, solo free-for-all gets 1, and team
// free-for-all gets 2 on either map.
TEST_F(LobbyListsTest, SlotsPerTeamFollowTheFreeForAllChoice)
{
    struct Case
    {
        const char16_t* map;
        int32_t kind;
        int32_t maxPlayers;
        int32_t slotsPerTeam;
    };
    const Case cases[] = {
        {u"six_wells", Net::MatchOptions::kKindFreeForAllSolo, 6, 1},
        {u"ashen_ridge", Net::MatchOptions::kKindTeams, 8, 4},
        {u"six_wells", Net::MatchOptions::kKindFreeForAllTeam, 6, 2},
        {u"ashen_ridge", Net::MatchOptions::kKindFreeForAllTeam, 8, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.slotsPerTeam);
        match.match.mapName = c.map;
        match.SetKind(c.kind);
        // No slot has been added, so this also shows that an empty list is still sent. It is an
        // ASSERT because the next lines read through the recorded arguments.
        ASSERT_TRUE(FEHelpers::InvokePopulatePlayerList(form));
        EXPECT_EQ((*Args("Receive_SetMaxPlayers"))[0].GetNumber(), c.maxPlayers);
        EXPECT_EQ((*Args("Receive_PopulatePlayerList"))[0].GetNumber(), c.slotsPerTeam);
    }
}

// The match is a solo free-for-all throughout, so a false result shows that a form has overruled
// it. The match's record counts only when both form pointers are null; a form that is present but
// does not tell a choice still shuts the record out.
TEST_F(LobbyListsTest, FormsDecideTheFreeForAllChoiceBeforeTheMatch)
{
    ModeForm options{&host.movie};
    ModeForm matchmaking{&host.movie};
    BaseForm silent{&host.movie};
    match.SetKind(Net::MatchOptions::kKindFreeForAllSolo);
    struct Case
    {
        const char* name;
        const BaseForm* options;
        const BaseForm* matchmaking;
        bool optionsSolo;
        bool matchmakingSolo;
        bool expected;
    };
    const Case cases[] = {
        {"the match's record", nullptr, nullptr, false, false, true},
        {"options flag", &options, nullptr, true, false, true},
        {"options flag unset", &options, nullptr, false, false, false},
        {"matchmaking decides when the flag is unset", &options, &matchmaking, false, true, true},
        {"matchmaking alone", nullptr, &matchmaking, false, false, false},
        {"a form that tells nothing", &silent, nullptr, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The two forms are shared by all cases, so both flags are written every time, even where
        // the case passes no such form.
        options.solo = c.optionsSolo;
        matchmaking.solo = c.matchmakingSolo;
        // The first argument picks the question: false asks for solo, true for team. The team
        // answer below stays false since neither form sets its team flag and the match is solo.
        EXPECT_EQ(FEHelpers::IsFreeForAll(false, c.options, c.matchmaking), c.expected);
        EXPECT_FALSE(FEHelpers::IsFreeForAll(true, c.options, c.matchmaking));
    }
    // With no forms and no match there is nothing left to ask, and the answer falls to false.
    match.inMatch = false;
    EXPECT_FALSE(FEHelpers::IsFreeForAll(false, nullptr, nullptr));
}

TEST_F(LobbyListsTest, FrontEndFormsAreFoundByTheirIds)
{
    SFMovieManager::Create();
    {
        // The inner block ends the form manager's life before the movie manager is destroyed. The
        // manager registers itself as the front end's instance on construction, which is how the
        // helpers without form arguments find the forms.
        FormManager forms(host.view.Get());
        ASSERT_EQ(FormManager::GetFrontEndInstance(), &forms);
        // The program's matchmaking form, on its default type (not a free-for-all one).
        match.SetKind(Net::MatchOptions::kKindFreeForAllSolo);
        // The leading colons pick the program's class from the global namespace; the test class of
        // this file differs from it only in the case of one letter.
        auto* matchmaking = dynamic_cast<::MatchMakingForm*>(
            forms.CreateClipForm("_root.mm", "forms/matchmaking.swf"));
        ASSERT_NE(matchmaking, nullptr);
        // A lobby form is up: the match's record no longer decides.
        EXPECT_FALSE(FEHelpers::IsFreeForAllSolo());
        matchmaking->SelectGameType(4);  // the team free-for-all type
        EXPECT_TRUE(FEHelpers::IsFreeForAllTeam());
        auto* options = dynamic_cast<GameOptionsPanel*>(
            forms.CreateClipForm("_root.opts", "forms/game_options_panel.swf"));
        ASSERT_NE(options, nullptr);
        // Only the solo flag is set. Solo is then answered by the options panel and team by the
        // matchmaking form's type, so both questions are true at once.
        options->SetModeFlags(GameOptionsPanel::kVictorySoloFreeForAll);
        EXPECT_TRUE(FEHelpers::IsFreeForAllSolo());
        EXPECT_TRUE(FEHelpers::IsFreeForAllTeam());  // the options flag unset: matchmaking's
    }
    SFMovieManager::Destroy();
}

TEST_F(LobbyListsTest, RatingBuckets)
{
    struct Case
    {
        uint16_t rating;
        int32_t bucket;
    };
    // The pairs pin the edges: 61 to 62 enters bucket 1, 71 to 72 bucket 2, and 99 to 100 bucket
    // 4. For bucket 3 they only show that 84 and 99 lie in it. 65535 is the largest value the type
    // can hold.
    const Case cases[] = {{0, 0},  {61, 0}, {62, 1},  {71, 1},   {72, 2},
                          {84, 3}, {99, 3}, {100, 4}, {65535, 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rating);
        EXPECT_EQ(FEHelpers::RatingBucket(c.rating), c.bucket);
    }
    // The ping of the slot goes through the same buckets before it is sent as field 19, so 62
    // arrives as 1 and 65535 as 4.
    match.AddSlot(Net::kSlotPlayer, kLocalUser, 0).pingToHostMS = 62;
    match.AddSlot(Net::kSlotPlayer, kOtherUser, 1).pingToHostMS = 65535;
    ASSERT_TRUE(FEHelpers::InvokePopulatePlayerList(form));
    EXPECT_EQ(Field(0, 19).GetNumber(), 1.0);
    EXPECT_EQ(Field(1, 19).GetNumber(), 4.0);
}

TEST_F(LobbyListsTest, SlotStatesAndNames)
{
    struct Case
    {
        int32_t kind;
        uint64_t user;
        uint8_t difficulty;
        // The states run from 0 to 6: local player, other player, computer, open, closed, open
        // observer seat, taken observer seat.
        int32_t state;
        std::u16string name;
        bool observer;
    };
    const Case cases[] = {
        {Net::kSlotPlayer, kLocalUser, 0, 0, u"Iri", false},
        {Net::kSlotPlayer, kOtherUser, 0, 1, u"<font color='#ff0000'>Kael</font>", false},
        {Net::kSlotComputer, 0, 0, 2, u"Easy", false},
        {Net::kSlotComputer, 0, 3, 2, u"Brutal", false},
        {Net::kSlotComputer, 0, 4, 2, u"", false},
        {Net::kSlotPlayer, 0, 0, 3, u"Open", false},
        {Net::kSlotClosed, 0, 0, 4, u"Closed", false},
        {Net::kSlotClosedObserver, 0, 0, 4, u"Closed", true},
        {Net::kSlotObserver, 0, 0, 5, u"Open seat", true},
        {Net::kSlotObserver, kOtherUser + 1, 0, 6, u"Watcher", true},
    };
    for (const Case& c : cases)
    {
        // Slots without a user are added with an empty name, so texts such as "Easy" or "Open"
        // must come from the helper. The difficulty travels in raceStat1; 4 lies past the named
        // difficulties and gives an empty name.
        match.AddSlot(c.kind, c.user, 0, c.user == 0 ? u"" : c.name).raceStat1 = c.difficulty;
    }
    ASSERT_TRUE(FEHelpers::InvokePopulatePlayerList(form));
    // Checked before any Field call, so that a missing or surplus entry shows up as a wrong size
    // and not as shifted fields.
    ASSERT_EQ(Args("Receive_PopulatePlayerList")->size(),
              kHeaderValues + kEntryValues * std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(Field(i, 1).GetBool(), cases[i].user != 0);
        EXPECT_EQ(Field(i, 2).GetBool(), cases[i].observer);
        EXPECT_EQ(Field(i, 4).GetNumber(), static_cast<double>(i));
        EXPECT_EQ(Field(i, 5).GetNumber(), cases[i].state);
        // Names from other machines arrive as they stand, never escaped or dressed as markup.
        EXPECT_EQ(Field(i, 6).GetStringW(), cases[i].name);
        // Only a computer is forced ready.
        EXPECT_EQ(Field(i, 13).GetBool(), cases[i].kind == Net::kSlotComputer);
    }
}

// Four slots cover the local player, another player, the host's computer and an open slot. Fields
// 14 and 15 tell whether the local machine may change the entry, 16 whether it is on the local
// side, and 17 whether it is the host.
TEST_F(LobbyListsTest, EntriesTellSidesHostAndRank)
{
    match.host = true;
    match.AddMember(kLocalUser, 0x10, true, Net::kSlotObserver);
    match.AddMember(kOtherUser, 0x20, false);
    std::vector<uint8_t> lobbyData;
    {
        MessageBuffer buffer;
        SlotMetaData data;
        data.onlineLevel = 7;
        // Level 7 is packed by the program's own writer, so the "Rank 7" expected below also shows
        // that the list can read that format back.
        ASSERT_TRUE(WriteSlotArmyColours(buffer, data));
        lobbyData = buffer.GetBytes();
    }
    Net::MatchSlotInfo& local = match.AddSlot(Net::kSlotPlayer, kLocalUser, 1, u"Iri");
    local.raceID = 0;
    local.factionID = 1;
    local.metaData = lobbyData;
    local.timePerFrameMS = 1234;
    local.isReady = true;
    Net::MatchSlotInfo& other = match.AddSlot(Net::kSlotPlayer, kOtherUser, 0, u"Kael");
    other.raceID = Net::kRandomRace;
    // The same level 7 data as in the local slot, so the "Rank 0" expected for this player is not
    // caused by missing data.
    other.metaData = lobbyData;
    match.AddSlot(Net::kSlotComputer, 0, 0).raceID = 1;
    match.AddSlot(Net::kSlotPlayer, 0, 1);
    match.match.isRanked = true;

    ASSERT_TRUE(FEHelpers::InvokePopulatePlayerList(form));
    const std::vector<GFxStoredValue>& args = *Args("Receive_PopulatePlayerList");
    EXPECT_TRUE(args[1].GetBool());  // the local machine hosts
    EXPECT_TRUE(args[2].GetBool());  // the local member is locked
    // The captions stand in team order. The local player is on team 1, so the first caption, for
    // team 0, names the enemy.
    EXPECT_EQ(args[3].GetStringW(), u"Enemy team");
    EXPECT_EQ(args[4].GetStringW(), u"Your team");

    // The local player: race, hero, rank from its lobby data, own side, host, no rank caption.
    EXPECT_EQ(Field(0, 7).GetNumber(), 0.0);
    // The hero travels in factionID: index 1 of race 0 gives the name and image of the Seer below.
    EXPECT_EQ(Field(0, 8).GetNumber(), 1.0);
    EXPECT_EQ(Field(0, 9).GetStringW(), u"Ordovars");
    EXPECT_EQ(Field(0, 10).GetString(), FEHelpers::MakeUITextureUrl("heroes/seer"));
    EXPECT_EQ(Field(0, 11).GetStringW(), u"Seer");
    EXPECT_EQ(Field(0, 12).GetStringW(), u"Rank 7");
    EXPECT_TRUE(Field(0, 13).GetBool());
    EXPECT_TRUE(Field(0, 14).GetBool());
    EXPECT_TRUE(Field(0, 15).GetBool());
    EXPECT_TRUE(Field(0, 16).GetBool());
    EXPECT_TRUE(Field(0, 17).GetBool());
    EXPECT_EQ(Field(0, 18).GetNumber(), 1234.0);
    EXPECT_EQ(Field(0, 20).GetStringW(), u"");

    // The other player chose a random race: random texts, rank 0, the other side.
    EXPECT_EQ(Field(1, 7).GetNumber(), Net::kRandomRace);
    EXPECT_EQ(Field(1, 9).GetStringW(), u"Random");
    EXPECT_EQ(Field(1, 10).GetString(),
              FEHelpers::MakeUITextureUrl(FEHelpers::SlotHeroDisplay::kRandomHeroImage));
    EXPECT_EQ(Field(1, 12).GetStringW(), u"Rank 0");
    EXPECT_FALSE(Field(1, 14).GetBool());
    EXPECT_FALSE(Field(1, 15).GetBool());
    EXPECT_FALSE(Field(1, 16).GetBool());
    EXPECT_FALSE(Field(1, 17).GetBool());
    EXPECT_EQ(Field(1, 20).GetStringW(), u"Rank");

    // The host's computer: race 255 sent, hero texts of its race, changeable by the host.
    EXPECT_EQ(Field(2, 7).GetNumber(), Net::kNoRace);
    EXPECT_EQ(Field(2, 9).GetStringW(), u"Vesk");
    EXPECT_EQ(Field(2, 12).GetStringW(), u"");
    EXPECT_TRUE(Field(2, 14).GetBool());
    EXPECT_TRUE(Field(2, 15).GetBool());

    // An open slot on the local team: own side, but nobody to change.
    EXPECT_FALSE(Field(3, 14).GetBool());
    EXPECT_FALSE(Field(3, 15).GetBool());
    EXPECT_TRUE(Field(3, 16).GetBool());
}

// Race 0 has three heroes, so 2 is the last index that gives a hero and 3 is already outside. An
// index outside the list keeps the race's name but falls back to the random hero's text and image.
TEST_F(LobbyListsTest, SlotHeroDisplayReadsOnlyHeroesInsideTheList)
{
    struct Case
    {
        const char* name;
        uint8_t race;
        uint8_t hero;
        bool survival;
        std::u16string raceText;
        std::u16string heroText;
        std::string image;
    };
    const std::string random = FEHelpers::SlotHeroDisplay::kRandomHeroImage;
    const Case cases[] = {
        {"known hero", 0, 2, false, u"Ordovars", u"Reaver", "heroes/reaver"},
        {"hero index equal to the count", 0, 3, false, u"Ordovars", u"Random", random},
        {"hero index from far outside", 1, 200, false, u"Vesk", u"Random", random},
        {"random hero", 0, 254, false, u"Ordovars", u"Random", random},
        {"random race", 254, 0, false, u"Random", u"Random", random},
        {"unknown race", 9, 0, false, u"Random", u"Random", random},
        {"survival ignores the race", 254, 0, true, u"Random", u"Bastion", "heroes/bastion"},
    };
    // The survival heroes are present in all cases; only the survivalActive flag set in the loop
    // decides whether they are used.
    heroes.survival = {lobbytest::FakeHeroes::Hero(u"Bastion", "heroes/bastion")};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        heroes.survivalActive = c.survival;
        const FEHelpers::SlotHeroDisplay shown = FEHelpers::GetSlotHeroDisplay(c.race, c.hero);
        EXPECT_EQ(shown.raceText, c.raceText);
        EXPECT_EQ(shown.heroText, c.heroText);
        // This path is bare. The list sender wraps it with MakeUITextureUrl before it reaches the
        // movie.
        EXPECT_EQ(shown.imagePath, c.image);
    }
}

TEST_F(LobbyListsTest, HeroImagePathsAreCutTo511Bytes)
{
    struct Case
    {
        std::string path;
        size_t length;
    };
    const std::string accent = "\xC3\xA9";  // two bytes
    // With 510 letters and the accent the path has 512 bytes, and a cut at 511 would split the
    // accent, so the whole character goes and 510 remain. With 509 letters the accent ends exactly
    // at 511 and only the "b" is dropped.
    const Case cases[] = {
        {std::string(511, 'a'), 511},
        {std::string(512, 'a'), 511},
        {std::string(5000, 'a'), 511},
        {std::string(510, 'a') + accent, 510},  // never inside a character
        {std::string(509, 'a') + accent + "b", 511},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path.size());
        EXPECT_EQ(FEHelpers::CutHeroImagePath(c.path).size(), c.length);
    }
    // Shows that the cut is applied on the way through GetSlotHeroDisplay too, not just when the
    // function is called directly.
    heroes.races[0].second[0].image = std::string(600, 'x');
    EXPECT_EQ(FEHelpers::GetSlotHeroDisplay(0, 0).imagePath, std::string(511, 'x'));
}

TEST_F(LobbyListsTest, PartyNeedsExactlyTwoSlots)
{
    struct Case
    {
        size_t slots;
        bool sent;
    };
    // The one case that sends comes last, so the arguments read after the loop belong to it.
    const Case cases[] = {{3, false}, {1, false}, {0, false}, {2, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.slots);
        match.match.slots.clear();
        match.AddSlot(Net::kSlotPlayer, kLocalUser, 0, u"Iri");
        for (size_t i = 1; i < c.slots; ++i)
        {
            match.AddSlot(Net::kSlotPlayer, 0, 0);
        }
        // The first slot is added in every case, so the case without slots has to take it away
        // again.
        if (c.slots == 0)
        {
            match.match.slots.clear();
        }
        // The recording keeps counting across cases, so each case is judged by how much the count
        // grows.
        const size_t before = Count("Receive_PopulateParty");
        TraceCapture trace;
        EXPECT_EQ(FEHelpers::Receive_PopulateParty(form), c.sent);
        EXPECT_EQ(Count("Receive_PopulateParty"), before + (c.sent ? 1u : 0u));
        EXPECT_EQ(trace.Count("Slot size does not match GameInfo::MAX_COOP_PLAYERS, did we "
                              "accept an invite?") > 0,
                  !c.sent);
    }
    const std::vector<GFxStoredValue>& args = *Args("Receive_PopulateParty");
    // Two values for each of the two slots, a number and a name. The slot without a user shows
    // "Waiting" in place of a name.
    ASSERT_EQ(args.size(), 4u);
    EXPECT_EQ(args[0].GetNumber(), 0.0);
    EXPECT_EQ(args[1].GetStringW(), u"Iri");
    EXPECT_EQ(args[2].GetNumber(), 1.0);
    EXPECT_EQ(args[3].GetStringW(), u"Waiting");
}

TEST_F(LobbyListsTest, PlayerStatusFindsTheFirstPlayerOfTheUser)
{
    ModSetup setup;
    setup.SetSlotCount(3);
    // The id is given in two halves: 0x11 in the upper 32 bits and 2 in the lower make
    // 0x1100000002. Slots 1 and 2 carry the same id, so the index 1 expected below shows that the
    // search stops at the first match.
    setup.SetSlotOnlineId(1, 0x11, 2);
    setup.SetSlotOnlineId(2, 0x11, 2);
    ModSetup::SetInstance(&setup);
    FEHelpers::SetPartyStatusQuery([](uint64_t user) { return user == 0x1100000002ull ? 3 : 0; });

    FEHelpers::Receive_SetPlayerStatus(form, 0x1100000002ull);
    ASSERT_EQ(Args("Receive_SetPlayerStatus")->size(), 2u);
    EXPECT_EQ((*Args("Receive_SetPlayerStatus"))[0].GetNumber(), 1.0);
    EXPECT_EQ((*Args("Receive_SetPlayerStatus"))[1].GetNumber(), 3.0);
    // No slot has this id. The call is still made, but without arguments, so the count rises to 2
    // and the argument list is empty.
    FEHelpers::Receive_SetPlayerStatus(form, 0x99);
    EXPECT_EQ(Count("Receive_SetPlayerStatus"), 2u);
    EXPECT_TRUE(Args("Receive_SetPlayerStatus")->empty());

    // The query and the set-up instance outlive this test, while the setup object is local to it,
    // so both are cleared before the test returns.
    FEHelpers::SetPartyStatusQuery(nullptr);
    ModSetup::SetInstance(nullptr);
}

TEST_F(LobbyListsTest, RefreshSendsTheModeThenTheList)
{
    match.SetKind(Net::MatchOptions::kKindFreeForAllTeam);
    match.AddSlot(Net::kSlotPlayer, kLocalUser, 0, u"Iri");
    // One refresh sends the two mode flags as separate calls and then one list. For a team
    // free-for-all the solo flag is false and the team flag true.
    FEHelpers::RefreshLobbyModeAndPlayers(form);
    EXPECT_FALSE((*Args("Receive_SetFFASolo"))[0].GetBool());
    EXPECT_TRUE((*Args("Receive_SetFFATeam"))[0].GetBool());
    EXPECT_EQ(Count("Receive_PopulatePlayerList"), 1u);
}

TEST_F(LobbyListsTest, PlayerStatsItemCarriesItsData)
{
    PopupMenuInfo menu;
    FEHelpers::PopupMenuHelper::PlayerStatsItemData data(kOtherUser, u"Kael", 4, 9);
    FEHelpers::PopupMenuHelper::AddPlayerStatsItem(menu, &data, {});
    ASSERT_EQ(menu.items.size(), 1u);
    EXPECT_EQ(menu.items[0].text.GetText(), Localizer::GetString(9101450).GetText());
    // The menu item holds its data through a more general pointer; the cast proves that the stored
    // object is still of the full type and keeps the user's id.
    auto* stored =
        dynamic_cast<FEHelpers::PopupMenuHelper::PlayerStatsItemData*>(menu.items[0].data);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->userId, kOtherUser);
    EXPECT_EQ(stored->third, -1);
}
}  // namespace
