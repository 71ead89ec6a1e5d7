// The Steam advertisement service's jobs and lobby search against the online service.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kits/steam/steammatchmaking.h"
#include "onlinelobbyfixture.h"
#include "shared/network/core/advertisementcaches.h"
#include "shared/network/core/onlineadvertisementjobs.h"
#include "shared/network/steam/lobbydata.h"
#include "shared/network/steam/steamgetadvertisementsasync.h"
#include "support/tracecapture.h"

namespace
{
using Net::AdvertisementInfo;
using Net::MatchInfo;
using Net::OnlineJoinAsync;
using steamtest::OnlineLobbyTest;

// Copies the text out of Steam's buffer, so later lobby calls can't change a value already read. A
// key the lobby doesn't have reads as an empty string, and the tests below use that to show that
// nothing was written.
std::string Key(CSteamID lobby, const char* key)
{
    return SteamMatchmaking()->GetLobbyData(lobby, key);
}

bool Contains(const std::vector<CSteamID>& lobbies, CSteamID lobby)
{
    return std::find(lobbies.begin(), lobbies.end(), lobby) != lobbies.end();
}

// Hosting makes a lobby of the right type and kind with the host's match address; publishing
// needs the local machine to host; the joinable flag and leaving reach the service.
TEST_F(OnlineLobbyTest, HostingPublishingAndLeavingAMatchLobby)
{
    struct Case
    {
        const char* name;
        bool isPrivate;
        bool ranked;
    };
    const Case cases[] = {
        {"public match", false, false},
        {"private match", true, false},
        {"public ranked", false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Three places but one user: the two player places count towards the member limit of 2
        // expected after publishing, and the place with status 1 does not.
        MatchInfo match =
            steamtest::TestMatch({Net::kSlotPlayer, Net::kSlotPlayer, 1}, {Alice().ToUint64()});
        match.isPrivate = c.isPrivate;
        match.isRanked = c.ranked;
        // Hosting writes the new lobby's id and the match address into match, so both are read
        // from it only after the job has finished.
        Net::OwnedJob host = ads->Create_HostAsync(match);
        // A failed ASSERT ends the whole test, not just this case, since nothing below makes sense
        // without a job and a valid lobby id. The EXPECT checks let the remaining cases run.
        ASSERT_NE(host, nullptr);
        EXPECT_EQ(host->GetName(), "OnlineHostAsync");
        ASSERT_TRUE(Finish(*host));
        const CSteamID lobby(match.matchID);
        ASSERT_TRUE(lobby.IsValid());
        const int32_t kind = c.ranked ? Net::kLobbyKindAutomatch : Net::kLobbyKindMatch;
        EXPECT_EQ(match.url,
                  Net::SteamAddress(Alice(), Net::SteamAddress::kChannelMatch).ToString());
        EXPECT_EQ(Key(lobby, "type"), Net::LobbyData::KindText(kind));
        EXPECT_EQ(steam->GetKnownLobbyKind(lobby), kind);
        EXPECT_EQ(SteamMatchmaking()->GetLobbyMemberLimit(lobby), 1);  // room for the host

        // Publishing: nothing while the local machine does not host, then the whole record.
        neighbours.host = false;
        Net::OwnedJob update = ads->Create_UpdateAdvertisementAsync(match);
        EXPECT_EQ(update->GetName(), "OnlineUpdateAdvertisementAsync");
        // The job finishes even when it has nothing to publish, so the empty version key, not the
        // job's outcome, shows that the lobby was left alone.
        ASSERT_TRUE(Finish(*update));
        EXPECT_EQ(Key(lobby, "version"), "");
        neighbours.host = true;
        update = ads->Create_UpdateAdvertisementAsync(match);
        ASSERT_TRUE(Finish(*update));
        Run();
        EXPECT_EQ(Key(lobby, "version"), "17");
        EXPECT_EQ(SteamMatchmaking()->GetLobbyMemberLimit(lobby), 2);

        // Bob lists only public lobbies; he cannot enter one made unjoinable.
        steamtest::OnlineLobbyTest::Peer& bob = peers["bob"];
        // The search goes by kind, so a ranked match is looked for among the automatch lobbies.
        // That leaves privacy as the one reason for bob not to see it.
        EXPECT_EQ(Contains(ListAs(bob, kind), lobby), !c.isPrivate);
        match.isJoinable = false;
        ads->SetJoinable(match);
        // SetJoinable hands back no job to wait for. Run has to carry the flag to the service
        // before bob, who has a client of his own, asks to enter.
        Run();
        LobbyEnter_t entered;
        // The call itself succeeds; the refusal is in the answer's response field, so both are
        // checked.
        ASSERT_TRUE(Await(bob.lobbies->JoinLobby(lobby), entered));
        EXPECT_EQ(entered.m_EChatRoomEnterResponse, k_EChatRoomEnterResponseNotAllowed);

        Net::OwnedJob leave = ads->Create_LeaveAsync(match);
        EXPECT_EQ(leave->GetName(), "OnlineLeaveAdvertisementAsync");
        ASSERT_TRUE(Finish(*leave));
        Run();
        EXPECT_FALSE(steam->IsKnownLobby(lobby));
        EXPECT_FALSE(Contains(ListAs(bob, kind), lobby));
    }
}

// A local-network game makes no lobby: its address is the local socket's, its lobby id that
// address's IPv4 address; joining one succeeds at once and leaving it does nothing.
TEST_F(OnlineLobbyTest, LocalNetworkGamesGoWithoutLobby)
{
    // The null check makes a missing socket interface fail the assertion below instead of crashing
    // the test.
    const Net::SteamAddress* local = steam->GetSocketInterface() != nullptr
                                         ? steam->GetSocketInterface()->GetLocalAddress()
                                         : nullptr;
    ASSERT_NE(local, nullptr);
    MatchInfo match = steamtest::TestMatch({Net::kSlotPlayer, Net::kSlotPlayer});
    match.serviceType = AdvertisementInfo::kServiceLocalNetwork;
    // Must exist before the host job runs, or the line it writes would be missed.
    testsupport::TraceCapture traces("SteamHostAsync::Process: ");
    Net::OwnedJob host = ads->Create_HostAsync(match);
    ASSERT_TRUE(Finish(*host));
    EXPECT_EQ(match.url, local->ToString());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // It leaves out the port, which the comparison with the local address above already covers.
    EXPECT_EQ(match.url.rfind("lan://127.0.0.1:", 0), 0u) << match.url;
    EXPECT_EQ(match.matchID, uint64_t{local->GetIdentifier()});
    EXPECT_EQ(traces.Lines(), std::vector<std::string>{
                                  "SteamHostAsync::Process: hosting LAN game (" + match.url + ")"});

    // The odd starting values, -1 and two empty pings, show that creating the join job resets its
    // outputs itself: they are checked before the first Process call.
    int32_t result = -1;
    std::string url;
    std::vector<Net::PeerPingInfo> pings(2);
    Net::OwnedJob join = ads->Create_JoinAsync(match, false, u"", result, url, pings);
    EXPECT_EQ(result, OnlineJoinAsync::kFailed);
    EXPECT_EQ(url, match.url);
    EXPECT_TRUE(pings.empty());
    // One step without Run in between must be enough, which shows that a local-network join waits
    // for no answer from the service. Leaving is held to the same rule below.
    ASSERT_EQ(join->Process(), Net::kJobFinished);
    EXPECT_EQ(result, OnlineJoinAsync::kJoined);
    Net::OwnedJob leave = ads->Create_LeaveAsync(match);
    EXPECT_EQ(leave->Process(), Net::kJobFinished);
}

// The writer: member places are the seated statuses, slot keys only in set-up or in game,
// rating keys only for a ranked match with a rating.
TEST_F(OnlineLobbyTest, LobbyDataWriterMemberLimitSlotsAndRating)
{
    const uint64_t alice = Alice().ToUint64();
    const uint64_t bob = peers["bob"].Id().ToUint64();
    const uint64_t carol = peers["carol"].Id().ToUint64();
    struct Case
    {
        const char* name;
        std::vector<int32_t> statuses;
        uint32_t state;
        bool ranked;
        bool rated;
        int limit;
        size_t slotKeys;
        std::string rating;
    };
    // With {0, 0, 5} giving 3, statuses 0 and 5 both take a member place, so in {0, 1, 2, 3, 6}
    // just one of the other four does. Each listed status still gets its slot key, 5 in the first
    // row. In match state 2 no slot key is written and the limit reads 1, as for a newly hosted
    // lobby, although four places have status 0.
    const Case cases[] = {
        {"statuses 0, 1, 2, 3, 6", {0, 1, 2, 3, 6}, 0, false, true, 2, 5, ""},
        {"unranked with ratings", {0, 0, 5}, 1, false, true, 3, 3, ""},
        {"ranked with ratings", {0, 0, 5}, 1, true, true, 3, 3, "1500"},
        {"ranked without ratings", {0, 0, 5}, 0, true, false, 3, 3, ""},
        {"match state 2", {0, 0, 0, 0}, 2, true, true, 1, 0, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The ratings outlive a case, so without this the unrated case would still find those of
        // the case before it.
        neighbours.ratings.clear();
        if (c.rated)
        {
            // The rating expected for the ranked match equals the mean of these three: (1400 +
            // 1600 + 1500) / 3 = 1500.
            neighbours.ratings = {{alice, 1400}, {bob, 1600}, {carol, 1500}};
        }
        MatchInfo match = steamtest::TestMatch(c.statuses, {alice, bob, carol});
        match.isRanked = c.ranked;
        Net::OwnedJob host = ads->Create_HostAsync(match);
        ASSERT_TRUE(Finish(*host));
        const CSteamID lobby(match.matchID);
        match.matchState = c.state;
        neighbours.inMatch = true;
        // Taken only after hosting, so that it holds the lobby id. RefreshLobbyData is given no
        // match, which is why the current one has to be set here first.
        neighbours.match = match;
        ads->RefreshLobbyData(true);
        Run();

        EXPECT_EQ(SteamMatchmaking()->GetLobbyMemberLimit(lobby), c.limit);
        size_t slotKeys = 0;
        // Looks at eight slots although the largest case has five, so a key written beyond the
        // match's own places would be counted too.
        for (uint32_t slot = 0; slot < 8; ++slot)
        {
            slotKeys += Key(lobby, Net::LobbyData::SlotKey(slot).c_str()).empty() ? 0 : 1;
        }
        EXPECT_EQ(slotKeys, c.slotKeys);
        EXPECT_EQ(Key(lobby, "rating"), c.rating);
        EXPECT_EQ(Key(lobby, "ratingMin"), "");
        EXPECT_EQ(Key(lobby, "maxPlayerCount"), std::to_string(c.statuses.size()));
        EXPECT_EQ(Key(lobby, "matchState"), std::to_string(c.state));
        EXPECT_EQ(Key(lobby, "dataCRC"), "4294967295");
        EXPECT_EQ(Key(lobby, "version"), "17");

        // What a searcher reads back.
        AdvertisementInfo read;
        // GetLobbyData refuses the lobby of the match the local user is in, as the custom list
        // test shows. Alice has to be out of it to read her lobby the way a searcher would.
        neighbours.inMatch = false;
        ASSERT_TRUE(
            Net::SteamAdvertisementService::GetLobbyData(lobby, read, match.isRanked ? 2 : 1));
        EXPECT_EQ(read.sessionName, match.sessionName);
        EXPECT_EQ(read.hostUserID, alice);
        EXPECT_EQ(read.slots.size(), c.statuses.size());
        EXPECT_EQ(read.compatibility, match.compatibility);

        // Leaves the lobby so that the next case hosts from a clean start.
        Net::OwnedJob leave = ads->Create_LeaveAsync(match);
        ASSERT_TRUE(Finish(*leave));
    }
}

// Entering another user's lobby: its kind decides, and only an entered lobby of the wrong
// kind is left again.
TEST_F(OnlineLobbyTest, JoiningMapsTheAnswerAndLeavesTheWrongKind)
{
    steamtest::OnlineLobbyTest::Peer& bob = peers["bob"];
    struct Case
    {
        const char* name;
        int32_t kind;  // what bob's lobby advertises
        int limit;
        bool joinable;
        int32_t result;
        // Counts bob himself: 2 means that alice is in the lobby with him, 1 that he is alone.
        int bobsMembers;  // after the join
        bool leftAgain;   // entered, then left
    };
    // The party lobby and the closed one both end in kRefused with bob alone, and only leftAgain
    // tells them apart: alice enters the first and leaves it, but never gets into the second. In
    // the full case the limit of 1 is used up by bob.
    const Case cases[] = {
        {"match lobby", Net::kLobbyKindMatch, 8, true, OnlineJoinAsync::kJoined, 2, false},
        {"automatch lobby", Net::kLobbyKindAutomatch, 8, true, OnlineJoinAsync::kJoined, 2, false},
        {"party lobby", Net::kLobbyKindParty, 8, true, OnlineJoinAsync::kRefused, 1, true},
        {"no kind", Net::kLobbyKindNone, 8, true, OnlineJoinAsync::kGone, 1, true},
        {"not joinable", Net::kLobbyKindMatch, 8, false, OnlineJoinAsync::kRefused, 1, false},
        {"full", Net::kLobbyKindMatch, 1, true, OnlineJoinAsync::kFull, 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const CSteamID lobby = CreateLobby(bob, c.limit);
        Publish(bob, lobby, steamtest::TestMatch({0, 0}), c.kind);
        if (!c.joinable)
        {
            bob.lobbies->SetLobbyJoinable(lobby, false);
            Run();
        }
        // Filled in by hand rather than by a search, so the job learns the lobby's real kind only
        // from the lobby and can't be told it by the advertisement.
        AdvertisementInfo advertisement;
        advertisement.matchID = lobby.ToUint64();
        advertisement.serviceType = AdvertisementInfo::kServiceLobby;
        advertisement.url =
            Net::SteamAddress(bob.Id(), Net::SteamAddress::kChannelMatch).ToString();
        int32_t result = -1;
        std::string url;
        std::vector<Net::PeerPingInfo> pings;
        // Counts the one trace that marks leaving again. The member count alone can't show it,
        // because a refused entry also leaves bob alone.
        testsupport::TraceCapture left("SteamJoinAsync::Process: left lobby");
        Net::OwnedJob join = ads->Create_JoinAsync(advertisement, true, u"pw", result, url, pings);
        EXPECT_EQ(join->GetName(), "OnlineJoinAsync");
        ASSERT_TRUE(Finish(*join));
        // Lets alice's entry or departure reach bob's client, whose own member count is checked
        // below.
        Run();
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(url, advertisement.url);
        EXPECT_EQ(bob.lobbies->GetNumLobbyMembers(lobby), c.bobsMembers);
        EXPECT_EQ(steam->IsKnownLobby(lobby), c.result == OnlineJoinAsync::kJoined);
        EXPECT_EQ(left.Count(), c.leftAgain ? 1u : 0u);
        // In the other cases alice is not in the lobby at this point, so there is nothing for her
        // to leave.
        if (c.result == OnlineJoinAsync::kJoined)
        {
            Net::OwnedJob leave = ads->Create_LeaveAsync(advertisement);
            ASSERT_TRUE(Finish(*leave));
        }
        bob.lobbies->LeaveLobby(lobby);
        Run();
    }
}

// The lobby search at each iteration of the quick-match search: below "CloseIterations" the
// searcher's own region, then its close and far regions, then the world.
TEST_F(OnlineLobbyTest, SearchDistanceWidensWithTheIteration)
{
    constexpr uint32_t kMatchType = 7;
    // Turns host ids back into names for the comparison. An unexpected host would come out as an
    // empty name and so fail the case.
    std::map<uint64_t, std::string> owners;
    for (const char* name : {"bob", "carol", "dave", "frank"})
    {
        steamtest::OnlineLobbyTest::Peer& peer = peers[name];
        const CSteamID lobby = CreateLobby(peer);
        MatchInfo match = steamtest::TestMatch({0, 0});
        match.isRanked = true;
        match.matchTypeID = kMatchType;
        Publish(peer, lobby, match, Net::kLobbyKindAutomatch);
        owners[peer.Id().ToUint64()] = name;
    }
    neighbours.polling = true;
    neighbours.hasTuning = true;
    // With 3 close and 2 far iterations, 0 to 2 search close by, 3 and 4 far, and 5 onwards
    // worldwide. The number after the slash in the trace counts from the stage's start, so
    // iteration 9 is Worldwide/4 (9 - 5).
    neighbours.tuning.CloseIterations = 3;
    neighbours.tuning.FarIterations = 2;
    neighbours.search.playerCount = 1;

    struct Case
    {
        uint32_t iteration;
        std::vector<std::string> found;
        uint32_t stageStart;
        const char* description;
    };
    const Case cases[] = {
        {0, {"bob"}, 0, "iteration:Close/0, limit:50, distance:0/Close, slots:1"},
        {2, {"bob"}, 0, "iteration:Close/2, "},
        {3, {"bob", "carol", "dave"}, 3, "iteration:Far/0, "},
        {4, {"bob", "carol", "dave"}, 3, "iteration:Far/1, "},
        {5, {"bob", "carol", "dave", "frank"}, 5, "iteration:Worldwide/0, "},
        {9, {"bob", "carol", "dave", "frank"}, 5, "iteration:Worldwide/4, "},
    };
    // One cache serves all the cases, and the found names keep their duplicates. A search that
    // added to the previous list instead of replacing it would show bob twice.
    Net::AdvertisementCache cache(ads, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.iteration);
        neighbours.search.iteration = c.iteration;
        // Emptied for each case, so the last stage start read below was reported by this search
        // and not by an earlier one.
        neighbours.stages.clear();
        Net::CacheEntry* entry = static_cast<Net::Cache&>(cache).Find(kMatchType);
        ASSERT_NE(entry, nullptr);
        // Searches start ten seconds apart, as the last test shows. Without this step a case after
        // the first would still be waiting.
        calendar.seconds += 10;
        testsupport::TraceCapture traces("SteamGetAdvertisementsAsync::StartRequest: ");
        // The request maps the match type to the cache entry that is to take the answer, so the
        // results are read from that entry and not from the job.
        Net::OwnedJob search = ads->Create_FindAdvertisementsAsync(
            std::make_unique<Net::CacheFetchRequest>(cache, Net::CacheKeyMap{{kMatchType, entry}}));
        ASSERT_NE(search, nullptr);
        EXPECT_EQ(search->GetName(), "GetAdvertisementsAsync");
        ASSERT_TRUE(Finish(*search));

        std::vector<std::string> found;
        for (const AdvertisementInfo& listed :
             static_cast<Net::AdvertisementCache::Entry*>(entry)->advertisements)
        {
            found.push_back(owners[listed.hostUserID]);
        }
        // The order in which lobbies arrive is not checked, so the names are sorted to match the
        // alphabetical lists in the table.
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(entry->GetState(), Net::kCacheStateValid);
        ASSERT_FALSE(neighbours.stages.empty());
        EXPECT_EQ(neighbours.stages.back(), c.stageStart);
        ASSERT_FALSE(traces.Lines().empty());
        // Only the last trace line counts, and it has to contain the text, not equal it. That lets
        // most rows give just the stage and its number.
        EXPECT_NE(traces.Lines().back().find(c.description), std::string::npos)
            << traces.Lines().back();
    }
}

// Developer builds ("Internal") list only each other's custom matches; the own match is never
// listed.
TEST_F(OnlineLobbyTest, CustomListKeepsInternalBuildsApartAndSkipsTheOwnMatch)
{
    std::map<uint64_t, std::string> owners;
    for (const auto& [name, modVersion] :
         std::vector<std::pair<const char*, const char*>>{{"bob", "Internal"}, {"carol", "1.0"}})
    {
        steamtest::OnlineLobbyTest::Peer& peer = peers[name];
        MatchInfo match = steamtest::TestMatch({0, 0});
        match.compatibility.modVersion = modVersion;
        Publish(peer, CreateLobby(peer), match, Net::kLobbyKindMatch);
        owners[peer.Id().ToUint64()] = name;
    }
    // Alice's own match, published as released builds publish.
    MatchInfo own = steamtest::TestMatch({0, 0}, {Alice().ToUint64()});
    Net::OwnedJob host = ads->Create_HostAsync(own);
    ASSERT_TRUE(Finish(*host));
    // Hosting alone does not publish the match record, so it is written here directly for the
    // searches to read. This comes before the cases change the build's version, so the lobby keeps
    // the one it was published with.
    ASSERT_TRUE(ads->SetLobbyData(own));
    owners[Alice().ToUint64()] = "alice";
    Run();

    struct Case
    {
        const char* modVersion;
        bool inOwnMatch;
        std::vector<std::string> found;
    };
    // The last row shows that alice's lobby is hidden for being the current match and not for
    // being hers: once she is out of the match it is listed. Version 2.3 also finds carol's 1.0,
    // so released builds need not have the same version.
    const Case cases[] = {
        {"Internal", true, {"bob"}},
        {"1.0", true, {"carol"}},
        {"2.3", false, {"alice", "carol"}},
    };
    Net::AdvertisementCache cache(ads, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.modVersion);
        neighbours.build.modVersion = c.modVersion;
        neighbours.inMatch = c.inOwnMatch;
        neighbours.match = own;
        // Key 0 stands for the custom match list here, where the ranked search above used its
        // match type.
        Net::CacheEntry* entry = static_cast<Net::Cache&>(cache).Find(0);
        calendar.seconds += 10;
        Net::OwnedJob search = ads->Create_FindAdvertisementsAsync(
            std::make_unique<Net::CacheFetchRequest>(cache, Net::CacheKeyMap{{0, entry}}));
        ASSERT_TRUE(Finish(*search));
        std::vector<std::string> found;
        for (const AdvertisementInfo& listed :
             static_cast<Net::AdvertisementCache::Entry*>(entry)->advertisements)
        {
            found.push_back(owners[listed.hostUserID]);
        }
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, c.found);
        AdvertisementInfo read;
        // Reading the lobby directly follows the same rule as the list: it fails just while the
        // local user is in that match.
        EXPECT_EQ(Net::SteamAdvertisementService::GetLobbyData(CSteamID(own.matchID), read, 1),
                  !c.inOwnMatch);
    }
}

// A search starts its first pass 10 s after the previous search's: the second of two waits out
// the rest without asking Steam.
TEST_F(OnlineLobbyTest, ASecondSearchWaitsOutItsTenSeconds)
{
    Net::AdvertisementCache cache(ads, nullptr);
    Net::CacheEntry* entry = static_cast<Net::Cache&>(cache).Find(0);
    // The longer prefix picks out the line written when a pass starts, so the count is the number
    // of passes.
    testsupport::TraceCapture passes("SteamGetAdvertisementsAsync::StartRequest: calling");
    // The service was made now: the first search of all waits for nothing.
    Net::OwnedJob first = ads->Create_FindAdvertisementsAsync(
        std::make_unique<Net::CacheFetchRequest>(cache, Net::CacheKeyMap{{0, entry}}));
    ASSERT_TRUE(Finish(*first));
    ASSERT_EQ(passes.Count(), 1u);

    calendar.seconds += 3;
    Net::OwnedJob second = ads->Create_FindAdvertisementsAsync(
        std::make_unique<Net::CacheFetchRequest>(cache, Net::CacheKeyMap{{0, entry}}));
    // The second search is made 3 s after the first. The rounds run at 3 s and, after 6 more, at 9
    // s, and in both it must still be waiting.
    for (const int64_t wait : {0, 6})
    {
        calendar.seconds += wait;
        // Steps the job several times at the same calendar second, since the wait must depend on
        // the time passed and not on how often the job is asked.
        for (int round = 0; round < 5; ++round)
        {
            EXPECT_EQ(second->Process(), Net::kJobWaiting);
            Run(50);
        }
        EXPECT_EQ(passes.Count(), 1u) << "after " << wait;
        // A search that is only waiting must not hold the lobby list turn, or it would keep other
        // searches from using it.
        EXPECT_FALSE(steam->IsLobbyListTurnTaken());
    }
    calendar.seconds += 1;  // 10 s after the first
    ASSERT_TRUE(Finish(*second));
    EXPECT_EQ(passes.Count(), 2u);
}
}  // namespace
