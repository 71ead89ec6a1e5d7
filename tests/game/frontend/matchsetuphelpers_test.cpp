// The lobby's match set-up helpers: the start record turned into the match description, the
// host's all-ready test, the demo set-up, the random race and hero draws and the scenario
// look-ups, over a match served from memory.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/util/random.h"
#include "game/game/src/app/gameapp.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/app/gameinfo/gameinfoslotmetadata.h"
#include "game/game/src/app/profile/playerprofile.h"
#include "game/game/src/app/profile/playerprofileman.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/lobbyarbitratorhost.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/matchsetuphelpers.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/rankmanager.h"
#include "game/gamemod/mod/teamcolourmanager.h"
#include "lobbysetuptestsupport.h"
#include "shared/assist/messagebuffer.h"
#include "shared/network/internal/interfaces/party/partymemberinfo.h"
#include "support/tempfolder.h"
#include "support/tracecapture.h"

namespace
{
using namespace lobbysetuptest;

constexpr std::array<uint8_t, 16> kGuid{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                                        0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};

class MatchSetupHelpersTest : public LobbyEnvironment
{
protected:
    // The host and two computers of difficulty 1 on team 0 (slots 0 to 2, the description's
    // places 0 to 2, as the host's start record names them), the client on team 1.
    void TwoPlayersAndAComputer()
    {
        lobby.AddPlayer(kHostUser, kHostStation, 0, true, lobby.match.changeNumber, 0);
        for (int i = 0; i < 2; ++i)
        {
            lobby.AddSlot(Net::kSlotComputer, 0, 0, gameinfotest::kVesk, 0, u"").raceStat1 = 1;
        }
        lobby.AddPlayer(kClientUser, kClientStation, 3, true, lobby.match.changeNumber, 1);
        size_t slots = 0;
        std::vector<uint32_t> computers;
        MatchSetupHelpers::LobbyArbitratorHost host(&lobby);
        ASSERT_TRUE(host.PrepareDescription(kSetupKindSkirmish, slots, computers));
        ASSERT_EQ(computers, (std::vector<uint32_t>{1, 2}));
    }
};

// A kind outside 0 to 4 fills nothing: the description keeps its seed.
TEST_F(MatchSetupHelpersTest, AnUnknownGameKindLeavesTheDescription)
{
    ASSERT_NO_FATAL_FAILURE(TwoPlayersAndAComputer());
    GameApp app;
    app.GetGameInfo().SetRandomSeed(77);
    for (const int32_t kind : {5, -1})
    {
        EXPECT_FALSE(PopulateGameInfo(1234, kGuid, {}, 2, kind)) << kind;
        EXPECT_EQ(app.GetGameInfo().GetRandomSeed(), 77u) << kind;
    }
}

// The computer of slot 2 is simulated where its assignment says: kind 1 on this machine, 4 on
// the peer; its name ends in a blank, text 9110770 and the place number 3. Seed, braced GUID
// and sync level go into the description.
TEST_F(MatchSetupHelpersTest, ComputersTakeTheirStationsKindAndNumberedName)
{
    ASSERT_NO_FATAL_FAILURE(TwoPlayersAndAComputer());
    struct Case
    {
        uint64_t station;
        GameInfo::PlayerKind kind;
    };
    const Case cases[] = {{kHostStation, GameInfo::LocalComputer},
                          {kClientStation, GameInfo::RemoteComputer}};
    for (const Case& c : cases)
    {
        GameApp app;
        testsupport::TraceCapture traces;
        ASSERT_TRUE(PopulateGameInfo(1234, kGuid, {{c.station, {2}}}, 2, kSetupKindSkirmish));
        const GameInfo& info = app.GetGameInfo();
        const GameInfo::PlayerInfo& computer = info.GetPlayer(2);
        EXPECT_EQ(computer.kind, c.kind);
        EXPECT_EQ(computer.stationAddress, c.station);
        EXPECT_EQ(computer.name, u"Standard AI #3");
        EXPECT_EQ(info.GetRandomSeed(), 1234u);
        EXPECT_EQ(info.GetGuid(), "{01234567-89AB-CDEF-1032-547698BADCFE}");
        EXPECT_EQ(info.GetSyncCheckLevel(), 2);
        EXPECT_EQ(traces.Count("PopulateGameInfo - random seed:[1234], guid:[{01234567-89AB-CDEF-"
                               "1032-547698BADCFE}], sync level:[2]"),
                  1u);
    }
}

// A start record naming a slot beyond the description is refused, not fatal.
TEST_F(MatchSetupHelpersTest, AComputerSlotOutsideTheDescriptionIsRefused)
{
    ASSERT_NO_FATAL_FAILURE(TwoPlayersAndAComputer());
    GameApp app;
    EXPECT_FALSE(PopulateGameInfo(1, kGuid, {{kHostStation, {8}}}, 0, kSetupKindSkirmish));
}

// The host's all-ready test: two players or more, every one ready (or his station's flag with
// allowStationFlag 1) and every station on the current change number; a client never is.
TEST_F(MatchSetupHelpersTest, AllReadyOnlyOnTheHostWithEveryStationUpToDate)
{
    struct Case
    {
        const char* what;
        bool host;
        bool onePlayer;
        bool clientReady;
        uint8_t clientStationFlag;
        int64_t clientAcked;
        int32_t allowStationFlag;
        bool ready;
    };
    const Case cases[] = {
        {"both ready and current", true, false, true, 0, 6, 0, true},
        {"a single ready player", true, true, true, 0, 6, 0, false},
        {"on a client", false, false, true, 0, 6, 0, false},
        {"a client not ready", true, false, false, 0, 6, 0, false},
        {"its station's flag, allowed", true, false, false, 1, 6, 1, true},
        {"its station's flag, not allowed", true, false, false, 1, 6, 0, false},
        {"revision 5 acknowledged at 6", true, false, true, 0, 5, 0, false},
    };
    for (const Case& c : cases)
    {
        LobbyMatch match;
        match.host = c.host;
        match.localStation = kHostStation;
        match.match.changeNumber = 6;
        match.AddPlayer(kHostUser, kHostStation, 0, true, 6);
        if (!c.onePlayer)
        {
            match.AddPlayer(kClientUser, kClientStation, 1, c.clientReady, c.clientAcked);
            match.match.stations.back().stationFlag = c.clientStationFlag;
        }
        EXPECT_EQ(MatchSetupHelpers::AreAllPlayersReady(c.allowStationFlag, &match), c.ready)
            << c.what;
    }
}

// The demo file of the sample data: its map, the player in the first team-0 slot, the other
// team-0 slots closed (here three slots of team 0, no enemy slot).
TEST_F(MatchSetupHelpersTest, TheDemoSetUpPlacesThePlayerAndClosesTheRest)
{
    ASSERT_TRUE(
        fs::FilePath::AddAlias("DATA", "matchsetuptest", std::string(AFL2_SAMPLE_DATA) + "/", 100));
    for (int i = 0; i < 3; ++i)
    {
        lobby.AddSlot(Net::kSlotPlayer, i == 0 ? kHostUser : 0, 0, Net::kNoRace, 255, u"");
    }
    MatchSetupHelpers::ApplyDemoSetup(&lobby);
    fs::FilePath::RemoveAlias("DATA", "matchsetuptest");

    EXPECT_EQ(lobby.match.mapName, u"ember_crossing");
    ASSERT_EQ(lobby.slotWrites.size(), 3u);
    EXPECT_EQ(lobby.slotWrites[0].status, Net::kSlotPlayer);
    EXPECT_EQ(lobby.slotWrites[0].team, 0);
    EXPECT_EQ(lobby.slotWrites[0].race, 1);
    EXPECT_EQ(lobby.slotWrites[0].hero, 0);
    EXPECT_TRUE(lobby.slotWrites[0].withMetaData);
    for (size_t i = 1; i < 3; ++i)
    {
        EXPECT_EQ(lobby.slotWrites[i].status, Net::kSlotClosed) << i;
        EXPECT_EQ(lobby.slotWrites[i].race, Net::kNoRace) << i;
        EXPECT_FALSE(lobby.slotWrites[i].withMetaData) << i;
    }
}

// A demo file that does not load is traced and changes nothing.
TEST_F(MatchSetupHelpersTest, AMissingDemoFileChangesNothing)
{
    testsupport::TempFolder empty;
    ASSERT_TRUE(fs::FilePath::AddAlias("DATA", "matchsetuptest", empty.Path() + "/", 100));
    lobby.AddSlot(Net::kSlotPlayer, kHostUser, 0, Net::kNoRace, 255, u"");
    testsupport::TraceCapture traces;
    MatchSetupHelpers::ApplyDemoSetup(&lobby);
    fs::FilePath::RemoveAlias("DATA", "matchsetuptest");
    EXPECT_EQ(traces.Count("MatchSetupHelpers - Can't load file 'data:config/pvp_demo.lua'"), 1u);
    EXPECT_TRUE(lobby.slotWrites.empty());
    EXPECT_EQ(lobby.match.mapName, u"ashen_ridge");
}

// Random draws come from the set-up generator alone: the same seed gives the same races and
// heroes, and flags 1 and 3 draw from the same races. Without a race the draw fails (traced)
// instead of stopping the program.
TEST_F(MatchSetupHelpersTest, RandomRacesAndHeroesFollowTheSetupSeed)
{
    const auto draws = [](uint32_t flags)
    {
        MatchSetupHelpers::GetSetupRandom().SetSeed(99);
        std::vector<uint8_t> races;
        races.reserve(40);
        for (int i = 0; i < 40; ++i)
        {
            races.push_back(GetRandomRaceID(flags));
        }
        return races;
    };
    const std::vector<uint8_t> playable = draws(kRandomRacePlayable);
    EXPECT_EQ(playable, draws(kRandomRacePlayable | kRandomRaceAny));
    EXPECT_NE(std::count(playable.begin(), playable.end(), gameinfotest::kOrdovars), 0);
    EXPECT_NE(std::count(playable.begin(), playable.end(), gameinfotest::kVesk), 0);

    uint8_t race = 0;
    uint8_t hero = 0;
    MatchSetupHelpers::GetSetupRandom().SetSeed(5);
    ASSERT_TRUE(MatchSetupHelpers::PickRandomRaceAndHero(Net::kSlotComputer, race, hero));
    uint8_t again = 0;
    uint8_t againHero = 0;
    MatchSetupHelpers::GetSetupRandom().SetSeed(5);
    ASSERT_TRUE(MatchSetupHelpers::PickRandomRaceAndHero(Net::kSlotComputer, again, againHero));
    EXPECT_EQ(race, again);
    EXPECT_EQ(hero, againHero);

    heroes.playable.clear();
    heroes.all.clear();
    testsupport::TraceCapture traces;
    EXPECT_EQ(GetRandomRaceID(kRandomRacePlayable), kNoRaceAvailable);
    EXPECT_FALSE(MatchSetupHelpers::PickRandomRaceAndHero(Net::kSlotPlayer, race, hero));
    EXPECT_EQ(race, kNoRaceAvailable);
    std::vector<uint8_t> metaData{1, 2, 3};
    EXPECT_FALSE(
        MatchSetupHelpers::BuildSlotMetaData({&metaData, Net::kRandomRace, Net::kSlotPlayer, 0}));
    EXPECT_EQ(metaData, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_GE(traces.Count("GetRandomRaceID failed -- no available races!"), 2u);
}

// A random choice's metadata carries the drawn race and hero; a chosen race carries none.
TEST_F(MatchSetupHelpersTest, SlotMetaDataCarriesTheRandomDraw)
{
    const auto read = [](const std::vector<uint8_t>& bytes)
    {
        SlotMetaData metaData;
        MessageBuffer buffer(bytes);
        EXPECT_TRUE(ReadSlotArmyColours(buffer, metaData));
        return metaData;
    };
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(
        MatchSetupHelpers::BuildSlotMetaData({&bytes, gameinfotest::kVesk, Net::kSlotPlayer, 0}));
    EXPECT_EQ(read(bytes).randomRaceId, Net::kNoRace);
    ASSERT_TRUE(
        MatchSetupHelpers::BuildSlotMetaData({&bytes, Net::kRandomRace, Net::kSlotComputer, 0}));
    const SlotMetaData drawn = read(bytes);
    EXPECT_TRUE(drawn.randomRaceId == gameinfotest::kOrdovars ||
                drawn.randomRaceId == gameinfotest::kVesk);
    EXPECT_LT(drawn.randomHeroIndex, drawn.randomRaceId == gameinfotest::kOrdovars ? 3 : 1);
}

// The host publishes the race and hero of a random slot that holds no draw yet in the slot's
// metadata (the slot stays random, what follows the colours stays); a slot drawn already is
// left alone. Without a race to draw it refuses.
TEST_F(MatchSetupHelpersTest, TheHostDrawsOpenRandomSlotsOnce)
{
    lobby.AddPlayer(kHostUser, kHostStation, 0, true, 1);
    lobby.match.slots[0].raceID = Net::kRandomRace;
    ASSERT_TRUE(MatchSetupHelpers::BuildSlotMetaData(
        {&lobby.match.slots[0].metaData, gameinfotest::kVesk, Net::kSlotPlayer, 0}));
    const std::vector<uint8_t> loadout{1, 2, 3, 4};
    lobby.match.slots[0].metaData.insert(lobby.match.slots[0].metaData.end(), loadout.begin(),
                                         loadout.end());
    Net::MatchSlotInfo& drawnAlready =
        lobby.AddSlot(Net::kSlotComputer, 0, 1, Net::kRandomRace, 255, u"");
    ASSERT_TRUE(MatchSetupHelpers::BuildSlotMetaData(
        {&drawnAlready.metaData, Net::kRandomRace, Net::kSlotComputer, 0}));
    ASSERT_TRUE(MatchSetupHelpers::DrawRandomSlotChoices(&lobby));
    ASSERT_EQ(lobby.slotWrites.size(), 1u);
    EXPECT_EQ(lobby.slotWrites[0].slot, 0);
    EXPECT_EQ(lobby.slotWrites[0].race, Net::kNoRace);  // left as it is: random
    EXPECT_EQ(lobby.match.slots[0].raceID, Net::kRandomRace);
    SlotMetaData drawn;
    MessageBuffer buffer(lobby.match.slots[0].metaData);
    ASSERT_TRUE(ReadSlotArmyColours(buffer, drawn));
    EXPECT_TRUE(drawn.randomRaceId == gameinfotest::kOrdovars ||
                drawn.randomRaceId == gameinfotest::kVesk);
    EXPECT_EQ(std::vector<uint8_t>(lobby.match.slots[0].metaData.end() - 4,
                                   lobby.match.slots[0].metaData.end()),
              loadout);
    EXPECT_TRUE(lobby.randomChoices.empty());

    lobby.slotWrites.clear();
    lobby.match.slots[0].metaData.clear();
    heroes.playable.clear();
    heroes.all.clear();
    EXPECT_FALSE(MatchSetupHelpers::DrawRandomSlotChoices(&lobby));
    EXPECT_TRUE(lobby.slotWrites.empty());
}

// Map names to scenarios: the multiplayer lists, then the test list, case ignored; the
// free-for-all look-up searches its own list only.
TEST_F(MatchSetupHelpersTest, ScenarioLookUps)
{
    EXPECT_EQ(MatchSetupHelpers::FindSetupScenario(u"Ashen_Ridge").GetFileName(), "ashen_ridge");
    EXPECT_EQ(MatchSetupHelpers::FindSetupScenario(u"PROVING_GROUND").GetFileName(),
              "proving_ground");
    EXPECT_EQ(MatchSetupHelpers::FindSetupScenario(u"nowhere").GetPath(), "");
    EXPECT_EQ(MatchSetupHelpers::FindFreeForAllScenario(u"crucible").GetFileName(), "crucible");
    EXPECT_EQ(MatchSetupHelpers::FindFreeForAllScenario(u"ashen_ridge").GetPath(), "");
}

// The lobby of a signed-in host (profile user kHostUser) with a current player profile and the
// sample team colours (ordovar chapters for kOrdovars, vendrake ones for kVesk).
class SignedInHost final : public Net::LocalAccount
{
public:
    SignedInHost() : LocalAccount({}) {}
    bool GetProfileInfo(int32_t controller, Net::ProfileInfo& out) const override
    {
        out = Net::ProfileInfo();
        out.userID = kHostUser;
        return controller == 0 && signedIn;
    }
    bool signedIn = true;
};

class SignedInLobbyNetwork final : public Net::NetworkManager
{
public:
    SignedInLobbyNetwork(LobbyMatch& match, SignedInHost& account)
        : m_match(&match), m_account(&account)
    {
    }
    Net::MatchInterface* GetMatchInterface() override { return m_match; }
    Net::UserService* GetUserService() override { return m_match; }
    Net::AccountInterface* GetAccountInterface() override { return m_account; }

private:
    LobbyMatch* m_match;
    SignedInHost* m_account;
};

class MatchSetupSlotsTest : public MatchSetupHelpersTest
{
protected:
    void SetUp() override
    {
        MatchSetupHelpersTest::SetUp();
        Net::NetworkManager::InstallForTests(&m_network);
        const std::string config = std::string(AFL2_SAMPLE_DATA) + "/config/";
        TeamColourManager::Instance()->LoadConfiguration(
            config + "armyPainterColours.lua", config + "defaultChapterColours.lua",
            [](std::string_view name)
            {
                return name == "ordovar"    ? gameinfotest::kOrdovars
                       : name == "vendrake" ? gameinfotest::kVesk
                                            : TeamColourManager::kUnknownRace;
            });
        ASSERT_TRUE(PlayerProfileMan::Create(m_profiles.Path() + "/"));
        PlayerProfileMan::Instance()->AddProfile(u"Lyra");
        ASSERT_TRUE(PlayerProfileMan::Instance()->SetCurrentProfile(u"Lyra"));
    }
    void TearDown() override
    {
        PlayerProfileMan::Destroy();
        RankManager::Destroy();
        MatchSetupHelpersTest::TearDown();
    }

    static SlotMetaData Read(const std::vector<uint8_t>& bytes)
    {
        SlotMetaData metaData;
        MessageBuffer buffer(bytes);
        EXPECT_TRUE(ReadSlotArmyColours(buffer, metaData));
        EXPECT_EQ(buffer.GetRemaining(), 0u);
        return metaData;
    }
    static ArmyColours ChapterRecord(uint8_t race, size_t index)
    {
        const TeamColourManager& colours = *TeamColourManager::Instance();
        return colours.ToColourRecord(colours.GetChapterAt(race, index));
    }
    PlayerProfile& Profile() { return *PlayerProfileMan::Instance()->GetCurrentProfile(); }

    SignedInHost account;
    SignedInLobbyNetwork m_network{lobby, account};
    testsupport::TempFolder m_profiles;
};

// The record a request writes: a chosen race carries its chapter and 255 for the drawn race
// and hero; a random race (computer or player slot) carries the race and hero drawn and a
// chapter of that race; race 255 writes nothing. The rank is the rank table's for the local
// user's experience (none here: rank 1), 0 without a rank table.
TEST_F(MatchSetupSlotsTest, SlotMetaDataCarriesTheChoiceOrTheDraw)
{
    struct Case
    {
        const char* what;
        uint8_t race;
        int32_t slotKind;
        int32_t chapter;
        bool withRanks;
    };
    const Case cases[] = {
        {"a chosen race, its first chapter", gameinfotest::kVesk, Net::kSlotPlayer, 0, true},
        {"a chapter beyond the list", gameinfotest::kOrdovars, Net::kSlotPlayer, 9, true},
        {"a negative chapter: the first", gameinfotest::kVesk, Net::kSlotPlayer, -1, false},
        {"a random computer", Net::kRandomRace, Net::kSlotComputer, -1, true},
        {"a random player, chapter ignored", Net::kRandomRace, Net::kSlotPlayer, 5, false},
        {"no race", Net::kNoRace, Net::kSlotPlayer, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RankManager::Destroy();
        if (c.withRanks)
        {
            RankManager::Create()->SetThresholds({}, {100, 300, 600});
        }
        std::vector<uint8_t> bytes{9};
        ASSERT_TRUE(MatchSetupHelpers::BuildSlotMetaData({&bytes, c.race, c.slotKind, c.chapter}));
        if (c.race == Net::kNoRace)
        {
            EXPECT_EQ(bytes, std::vector<uint8_t>{9});
            continue;
        }
        const SlotMetaData written = Read(bytes);
        EXPECT_EQ(written.onlineLevel, c.withRanks ? 1 : 0);
        if (c.race != Net::kRandomRace)
        {
            EXPECT_EQ(written.randomRaceId, Net::kNoRace);
            EXPECT_EQ(written.randomHeroIndex, Net::kNoRace);
            EXPECT_EQ(written.colours,
                      ChapterRecord(c.race, static_cast<size_t>(std::max(c.chapter, 0))));
            continue;
        }
        const uint8_t drawn = written.randomRaceId;
        ASSERT_TRUE(drawn == gameinfotest::kOrdovars || drawn == gameinfotest::kVesk);
        EXPECT_LT(written.randomHeroIndex, drawn == gameinfotest::kOrdovars ? 3 : 1);
        EXPECT_EQ(written.colours, ChapterRecord(drawn, 0));  // the race's one default chapter
        EXPECT_FALSE(written.colours.chapterName.empty());
    }
    // The sample chapters tell the races apart.
    EXPECT_NE(ChapterRecord(gameinfotest::kVesk, 0), ChapterRecord(gameinfotest::kOrdovars, 0));
}

// On the host every open slot becomes a random computer of difficulty 1 on its own team; the
// local user's slot (status 0 too), a remote player's, closed and computer slots stay. A member
// changes nothing, nor does a host without a race to draw (traced).
TEST_F(MatchSetupSlotsTest, OpenSlotsBecomeComputerPlayers)
{
    lobby.AddPlayer(kHostUser, kHostStation, 0, true, 0, 0);
    lobby.AddSlot(Net::kSlotPlayer, 0, 1, Net::kNoRace, 255, u"");            // 1 open
    lobby.AddSlot(Net::kSlotClosed, 0, 1, Net::kNoRace, 255, u"");            // 2 closed
    lobby.AddSlot(Net::kSlotPlayer, kClientUser, 1, Net::kNoRace, 255, u"");  // 3 held
    lobby.AddSlot(Net::kSlotComputer, 0, 0, gameinfotest::kVesk, 0, u"");     // 4 computer
    lobby.AddSlot(Net::kSlotPlayer, 0, 0, Net::kNoRace, 255, u"");            // 5 open
    const Net::MatchInfo before = lobby.match;

    struct Case
    {
        const char* what;
        bool host;
        bool racesToDraw;
        std::vector<int32_t> filled;
    };
    const Case cases[] = {
        {"the host", true, true, {1, 5}},
        {"a member", false, true, {}},
        {"no race to draw", true, false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        lobby.match = before;
        lobby.slotWrites.clear();
        lobby.host = c.host;
        heroes.playable = c.racesToDraw
                              ? std::vector<uint8_t>{gameinfotest::kOrdovars, gameinfotest::kVesk}
                              : std::vector<uint8_t>{};
        heroes.all = heroes.playable;
        testsupport::TraceCapture traces;
        MatchSetupHelpers::PopulateSlotsWithComputerPlayers();
        std::vector<int32_t> filled;
        for (const LobbyMatch::SlotWrite& write : lobby.slotWrites)
        {
            filled.push_back(write.slot);
            const Net::MatchSlotInfo& slot = lobby.match.slots[static_cast<size_t>(write.slot)];
            EXPECT_EQ(write.status, Net::kSlotComputer);
            EXPECT_EQ(write.team, before.slots[static_cast<size_t>(write.slot)].teamID);
            EXPECT_EQ(write.race, Net::kRandomRace);
            EXPECT_EQ(write.hero, Net::kRandomRace);
            EXPECT_EQ(slot.raceStat1, 1);  // difficulty
            EXPECT_NE(Read(slot.metaData).randomRaceId, Net::kNoRace);
        }
        EXPECT_EQ(filled, c.filled);
        EXPECT_EQ(lobby.match.slots[0].status, Net::kSlotPlayer);
        EXPECT_EQ(lobby.match.slots[0].userID, kHostUser);
        EXPECT_EQ(traces.Count("MatchSetupHelpers - no race for a computer player of slot 1"),
                  c.racesToDraw ? 0u : 1u);
    }
}

// The remembered race: a playable stored race comes back; no entry, 255, 254 and a race not
// playable give a random playable race; without a profile too. 254 is never stored, nor is
// anything without a profile.
TEST_F(MatchSetupSlotsTest, TheRememberedRaceIsPlayableOrDrawn)
{
    heroes.playable = {gameinfotest::kOrdovars, gameinfotest::kVesk};
    heroes.all = {gameinfotest::kOrdovars, gameinfotest::kVesk, gameinfotest::kThallic};
    struct Case
    {
        const char* what;
        int32_t stored;    // -2: no entry
        uint8_t expected;  // kRandomRace: a random playable race
    };
    const Case cases[] = {
        {"a playable race", gameinfotest::kVesk, gameinfotest::kVesk},
        {"no entry", -2, Net::kRandomRace},
        {"no race", Net::kNoRace, Net::kRandomRace},
        {"random", Net::kRandomRace, Net::kRandomRace},
        {"a race not playable", gameinfotest::kThallic, Net::kRandomRace},
        {"out of range", 300, Net::kRandomRace},
    };
    char16_t profile = u'A';
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::u16string fresh(1, profile++);
        PlayerProfileMan::Instance()->AddProfile(fresh);
        ASSERT_TRUE(PlayerProfileMan::Instance()->SetCurrentProfile(fresh));
        if (c.stored != -2)
        {
            Profile().SetSettingInt("live", "LastUsedRaceID", c.stored);
        }
        // Random answers vary by seed; every one of them is playable.
        for (uint32_t seed = 0; seed < 8; ++seed)
        {
            MatchSetupHelpers::GetSetupRandom().SetSeed(seed);
            const uint8_t race = MatchSetupHelpers::GetLastUsedRaceID();
            if (c.expected != Net::kRandomRace)
            {
                EXPECT_EQ(race, c.expected);
            }
            else
            {
                EXPECT_TRUE(race == gameinfotest::kOrdovars || race == gameinfotest::kVesk)
                    << int{race};
            }
        }
    }

    ASSERT_TRUE(PlayerProfileMan::Instance()->SetCurrentProfile(u"Lyra"));
    int32_t stored = -1;
    MatchSetupHelpers::SaveLastUsedRaceID(gameinfotest::kOrdovars);
    ASSERT_TRUE(Profile().ReadSettingInt("live", "LastUsedRaceID", stored));
    EXPECT_EQ(stored, gameinfotest::kOrdovars);
    MatchSetupHelpers::SaveLastUsedRaceID(Net::kRandomRace);
    ASSERT_TRUE(Profile().ReadSettingInt("live", "LastUsedRaceID", stored));
    EXPECT_EQ(stored, gameinfotest::kOrdovars);
    EXPECT_EQ(MatchSetupHelpers::GetLastUsedRaceID(), gameinfotest::kOrdovars);

    // Without a profile nothing is stored and the race is drawn; without a race, 255.
    PlayerProfileMan::Destroy();
    MatchSetupHelpers::SaveLastUsedRaceID(gameinfotest::kVesk);
    const uint8_t drawn = MatchSetupHelpers::GetLastUsedRaceID();
    EXPECT_TRUE(drawn == gameinfotest::kOrdovars || drawn == gameinfotest::kVesk);
    heroes.playable.clear();
    EXPECT_EQ(MatchSetupHelpers::GetLastUsedRaceID(), kNoRaceAvailable);
}

// Whether the local profile's user is in a list of match players or party members.
TEST_F(MatchSetupSlotsTest, TheLocalUserIsFoundByHisProfileId)
{
    const auto players = [](std::vector<uint64_t> ids)
    {
        std::vector<Net::MatchPlayerInfo> list(ids.size());
        for (size_t i = 0; i < ids.size(); ++i)
        {
            list[i].userID = ids[i];
        }
        return list;
    };
    EXPECT_TRUE(MatchSetupHelpers::IsLocalUserInList(players({kClientUser, kHostUser})));
    EXPECT_FALSE(MatchSetupHelpers::IsLocalUserInList(players({kClientUser})));
    EXPECT_FALSE(MatchSetupHelpers::IsLocalUserInList(players({})));
    std::vector<Net::PartyMemberInfo> party(1);
    party[0].userID = kHostUser;
    EXPECT_TRUE(MatchSetupHelpers::IsLocalUserInList(party));
    // Without a signed-in profile nobody is the local user, not even an entry of id 0.
    account.signedIn = false;
    EXPECT_FALSE(MatchSetupHelpers::IsLocalUserInList(players({kHostUser, 0})));
}

}  // namespace
