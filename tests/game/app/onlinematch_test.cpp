/*
 * Checks that one match record, built from the host's GameInfo and a list of joiners, gives the
 * same game description on the machines that take part. BuildOnlineMatch turns m_host and the
 * players into a record or refuses with an error text. HoldMatch then puts that record into the
 * shared m_match as a given station would see it, and ApplyOnlineMatch fills a GameInfo from
 * there. Since m_match holds one machine's view at a time, it has to be refilled before the next
 * machine builds.
 */
#include "game/game/src/app/onlinematch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game/src/app/gameinfo/gameinfo.h"
#include "gameinfotestsupport.h"

namespace
{
using namespace gameinfotest;

// These serve as both user and station IDs. The joiners' values do not fit in 32 bits, so an ID
// narrowed on its way through the record would no longer compare equal.
constexpr uint64_t kHost = 1;
constexpr uint64_t kFirst = 0x4000000000000011;
constexpr uint64_t kSecond = 0x4000000000000022;

// A team of -1 leaves the choice to BuildOnlineMatch; 0 and 1 are the teams it takes by number,
// and the refusal cases pass 2 and 5.
JoinedPlayer Player(uint64_t station, const char16_t* name, const char16_t* race, int32_t team)
{
    JoinedPlayer player;
    player.stationID = station;
    player.name = name;
    player.raceName = race;
    player.team = team;
    return player;
}

class OnlineMatchTest : public GameInfoEnvironment
{
protected:
    void SetUp() override
    {
        GameInfoEnvironment::SetUp();
        m_host.SetGameType(GT_MULTIPLAYER_SKIRMISH);
        m_host.SetScenario(MakeScenario("Data:Maps/PvP/ashen_ridge", 4));
        // Four slots with the host in slot 0 leave three for joiners. Two joiners therefore give a
        // record of 3 slots, not 4.
        m_host.SetPlayerCount(4);
        m_host.ResetPlayer(0, GameInfo::LocalHuman);
        m_host.SetRandomSeed(4242);
        m_host.SetOption(kOptionSpeed, 1);
    }

    // The match as the machine of `station` holds it: the record's map, options and slots, and
    // a station of its own for every member (the host's is kHost).
    void HoldMatch(uint64_t station, const OnlineMatchRecord& record,
                   const std::vector<Net::MatchPlayerInfo>& members)
    {
        m_match.match = record.info;
        // The stations are rebuilt from the members below. The peers lie outside the copied match,
        // so they need their own clear, or a second call in the same test would add to the
        // previous machine's list.
        m_match.match.stations.clear();
        m_match.peers.clear();
        for (const Net::MatchPlayerInfo& member : members)
        {
            Net::StationInfo info = MakeStation(member.stationID, member.stationID == kHost,
                                                member.stationID == station);
            // The peer entry is made before the player is added to info; the station stored in the
            // match afterwards carries its player.
            m_match.peers.push_back({member.userID, info});
            info.players.push_back(member);
            m_match.match.stations.push_back(info);
        }
        m_match.members = members;
        m_match.localStation = station;
        m_match.host = station == kHost;
    }

    // The description one machine builds from the record.
    GameInfo BuildOn(uint64_t station, const OnlineMatchRecord& record,
                     const std::vector<Net::MatchPlayerInfo>& members, int32_t localSyncLevel = 0)
    {
        // This has to come first: ApplyOnlineMatch is passed just the seed, so the map, the slots
        // and the local station come from the held match.
        HoldMatch(station, record, members);
        GameInfo info;
        info.SetRecordGame(true);
        info.SetReplayName("playback:mp.rec");
        info.SetSyncCheckLevel(localSyncLevel);
        // A fatal ASSERT cannot be used in a function that returns a value, so a failure is noted
        // with its station and the description is still returned.
        EXPECT_TRUE(ApplyOnlineMatch(info, record.randomSeed, 0)) << station;
        return info;
    }

    GameInfo m_host;
};

TEST_F(OnlineMatchTest, EveryMachineBuildsTheSameMatchWithItsOwnSlotLocal)
{
    const std::vector<JoinedPlayer> joiners = {Player(kFirst, u"first", u"ordovars", -1),
                                               Player(kSecond, u"second", u"nobody", -1)};
    OnlineMatchRecord record;
    std::string error;
    ASSERT_TRUE(
        BuildOnlineMatch(m_host, Player(kHost, u"host", u"vesk", -1), joiners, record, error))
        << error;
    ASSERT_EQ(record.info.slots.size(), 3u);  // the empty slot is left out
    struct Expected
    {
        uint64_t user;
        uint8_t team;
        uint8_t race;
    };
    // The host on team 0, the joiners alternating from team 1, an unknown race the mod's first.
    const Expected expected[] = {
        {kHost, 0, kVesk}, {kFirst, 1, kOrdovars}, {kSecond, 0, kOrdovars}, {0, 255, Net::kNoRace}};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(record.info.slots[i].userID, expected[i].user) << i;
        EXPECT_EQ(record.info.slots[i].teamID, expected[i].team) << i;
        EXPECT_EQ(record.info.slots[i].raceID, expected[i].race) << i;
    }
    EXPECT_EQ(record.randomSeed, 4242u);
    // User and station IDs are equal for each member, which lets the slots' user IDs and station
    // addresses be checked against the same constants.
    const std::vector<Net::MatchPlayerInfo> members = {
        {kHost, kHost, u"host"}, {kFirst, kFirst, u"first"}, {kSecond, kSecond, u"second"}};

    std::vector<GameInfo> built;
    for (const Net::MatchPlayerInfo& member : members)
    {
        built.push_back(BuildOn(member.stationID, record, members));
    }
    for (size_t m = 0; m < built.size(); ++m)
    {
        const GameInfo& info = built[m];
        EXPECT_EQ(info.GetRandomSeed(), 4242u);
        EXPECT_TRUE(info.GetRecordGame());
        EXPECT_EQ(info.GetReplayName(), "playback:mp.rec");
        EXPECT_EQ(info.GetGameType(), GT_MULTIPLAYER_SKIRMISH);
        EXPECT_TRUE(info.GetScenarioInfo().IsSameScenario(built[0].GetScenarioInfo()));
        // Fatal, because the loop below uses the same index for this machine's slots and for those
        // of built[0].
        ASSERT_EQ(info.GetPlayerCount(), built[0].GetPlayerCount());
        int32_t locals = 0;
        for (size_t i = 0; i < info.GetPlayerCount(); ++i)
        {
            const GameInfo::PlayerInfo& player = info.GetPlayer(i);
            const GameInfo::PlayerInfo& reference = built[0].GetPlayer(i);
            EXPECT_EQ(player.userId, reference.userId) << m << " slot " << i;
            EXPECT_EQ(player.stationAddress, reference.stationAddress) << m << " slot " << i;
            EXPECT_EQ(player.team, reference.team) << m << " slot " << i;
            EXPECT_EQ(player.raceId, reference.raceId) << m << " slot " << i;
            // The kind is the one slot property expected to differ between machines, so it is
            // counted instead of compared. With three members that makes 1 local and 2 remote
            // humans.
            if (player.kind == GameInfo::LocalHuman)
            {
                ++locals;
                EXPECT_EQ(player.stationAddress, members[m].stationID);
            }
        }
        EXPECT_EQ(locals, 1) << m;
        EXPECT_EQ(info.GetPlayerKindCount(GameInfo::RemoteHuman), 2u) << m;
    }
}

TEST_F(OnlineMatchTest, EveryMachineChecksAtOneLevelWhateverItsSetUpScriptChose)
{
    OnlineMatchRecord record;
    std::string error;
    ASSERT_TRUE(BuildOnlineMatch(m_host, Player(kHost, u"host", u"vesk", -1),
                                 {Player(kFirst, u"first", u"vesk", -1)}, record, error))
        << error;
    const std::vector<Net::MatchPlayerInfo> members = {{kHost, kHost, u"host"},
                                                       {kFirst, kFirst, u"first"}};
    struct Case
    {
        int32_t local;
        int32_t match;
    };
    // A script's minimal level is its own machine's: the match checks normally.
    const Case cases[] = {{0, 0}, {1, 1}, {2, 0}};
    for (const Case& c : cases)
    {
        // The record and the station stay the same, so the local level is all that varies: 0 stays
        // 0, 1 stays 1, and 2 is brought back to 0.
        EXPECT_EQ(BuildOn(kHost, record, members, c.local).GetSyncCheckLevel(), c.match) << c.local;
    }
}

TEST_F(OnlineMatchTest, RefusedOnlineMatches)
{
    struct Case
    {
        const char* what;
        int32_t hostTeam;
        std::vector<JoinedPlayer> joiners;
        size_t slots;
    };
    // In the first case 2 slots minus the host's leave one for two joiners. The other two have
    // room enough and fail on the team number alone.
    const Case cases[] = {
        {"more players than open slots",
         0,
         {Player(kFirst, u"a", u"", -1), Player(kSecond, u"b", u"", -1)},
         2},
        {"a joiner's team past team 1", 0, {Player(kFirst, u"a", u"", 2)}, 4},
        {"the host's team past team 1", 5, {}, 4},
    };
    for (const Case& c : cases)
    {
        m_host.SetPlayerCount(c.slots);
        OnlineMatchRecord record;
        // A marker that differs from the host's seed of 4242, so a refused build that had already
        // written its seed would show.
        record.randomSeed = 99;
        std::string error;
        EXPECT_FALSE(BuildOnlineMatch(m_host, Player(kHost, u"host", u"", c.hostTeam), c.joiners,
                                      record, error))
            << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_EQ(record.randomSeed, 99u) << c.what;
    }
}

TEST_F(OnlineMatchTest, AMatchThatMakesNoDescriptionLeavesItAsItWas)
{
    OnlineMatchRecord record;
    record.info.mapName = u"no_such_map";
    HoldMatch(kHost, record, {{kHost, kHost, u"host"}});
    // Starts as a single-player skirmish with a known session name, so a failed apply that changed
    // either before giving up is caught.
    GameInfo info = MakeSkirmish();
    info.SetSessionName(u"before");
    EXPECT_FALSE(ApplyOnlineMatch(info, record.randomSeed, 0));
    EXPECT_EQ(info.GetSessionName(), u"before");
    EXPECT_EQ(info.GetGameType(), GT_SINGLEPLAYER_SKIRMISH);
}
}  // namespace
