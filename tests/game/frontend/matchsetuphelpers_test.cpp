// The lobby's match set-up helpers: the start record turned into the match description, the
// host's all-ready test, the demo set-up, the random race and hero draws and the scenario
// look-ups, over a match served from memory.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/util/random.h"
#include "game/game/src/app/gameapp.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/app/gameinfo/gameinfoslotmetadata.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/lobbyarbitratorhost.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/matchsetuphelpers.h"
#include "lobbysetuptestsupport.h"
#include "shared/assist/messagebuffer.h"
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

}  // namespace
