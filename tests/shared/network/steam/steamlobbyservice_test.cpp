/*
 * Checks how the Steam lobby code settles who owns a lobby, changes one, searches for lobbies and
 * reads their data. A fake matchmaking interface notes each call as a line of text, and Take
 * returns and empties those lines, so a test compares exact calls and their order. The static
 * lobby functions work on the Steam service that the fixture creates, so that service must exist
 * before they are called. Searches and information jobs move forward only when a test steps them,
 * after it has completed a list or posted a callback. The record of known lobbies and the turn for
 * lobby lists are shared state within the service.
 */
#include "shared/network/steam/steamlobbyservice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fakematchmaking.h"
#include "kits/steam/steamcallbacks.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/cache.h"
#include "shared/network/core/networkmanagerinternal.h"
#include "shared/network/internal/interfaces/advertisementinfo.h"
#include "shared/network/internal/interfaces/matchinfo.h"
#include "shared/network/internal/interfaces/matchslotinfo.h"
#include "shared/network/internal/interfaces/nomatch.h"
#include "shared/network/internal/interfaces/party/partyinfo.h"
#include "shared/network/steam/lobbydata.h"
#include "shared/network/steam/steamadvertisementservice.h"
#include "shared/network/steam/steamchatservice.h"
#include "shared/network/steam/steamgetadvertisementinfoasync.h"
#include "shared/network/steam/steamrequestlobbylistasync.h"
#include "shared/network/steam/steamservice.h"
#include "support/tracecapture.h"

namespace
{
using Net::SteamLobbyService;
using steamtest::LobbyMatchmaking;
using Lines = std::vector<std::string>;

// The account number is what shows in text: this user appears as "pub/user/1001" in urls and
// traces, and the other one as 1002.
const CSteamID kLocal(1001, 1, CSteamID::kAccountTypeIndividual, CSteamID::kUniversePublic);
const CSteamID kOther(1002, 1, CSteamID::kAccountTypeIndividual, CSteamID::kUniversePublic);
// An id counts as a lobby only with the chat account type and the lobby flag in its instance, so
// both are given here.
const CSteamID kLobby(777, CSteamID::kChatInstanceFlagLobby, CSteamID::kAccountTypeChat,
                      CSteamID::kUniversePublic);
const std::string kLobbyLeave = "leave " + std::to_string(kLobby.ToUint64());

// Each line holds its expected piece, in order.
void ExpectLines(const Lines& lines, const Lines& pieces)
{
    // A differing count has to stop the helper here, because the loop below uses one index for
    // both lists.
    ASSERT_EQ(lines.size(), pieces.size()) << ::testing::PrintToString(lines);
    for (size_t at = 0; at < lines.size(); ++at)
    {
        EXPECT_NE(lines[at].find(pieces[at]), std::string::npos) << lines[at];
    }
}

// The Steam service over a logged-on local user, with the lobby matchmaking in place of the
// fakes' plain one.
class SteamLobbyTest : public steamtest::SteamFixture
{
protected:
    void SetUp() override
    {
        SteamFixture::SetUp();
        user.id = kLocal;
        user.loggedOn = true;
        // Replaces what the base SetUp installed, and does so before the service is constructed,
        // so that the service meets only this matchmaking.
        SteamKit::SetMatchmakingForTesting(&lobbies);
        // Lobby list requests are completed through the same call results as the other fakes.
        lobbies.callResults = &utils.results;
        m_service = std::make_unique<Net::SteamService>();
    }
    void TearDown() override
    {
        // The service goes first, while the fakes it may still call are in place.
        m_service.reset();
        SteamFixture::TearDown();
    }

    // A lobby the local user is in, as the Steam service records it with `owner`.
    LobbyMatchmaking::Lobby AddKnownLobby(CSteamID lobby, CSteamID owner)
    {
        // The tests go on changing and reading fields of the returned record and see the service
        // react, so it refers to the fake's lobby and is not a snapshot of it.
        LobbyMatchmaking::Lobby record = lobbies.Add(lobby);
        record.owner = owner;
        record.members = {owner};
        // The call names no owner, so the owner has to be set in the fake before it.
        m_service->AddKnownLobby(lobby, Net::kLobbyKindMatch);
        return record;
    }

    LobbyMatchmaking lobbies;
    std::unique_ptr<Net::SteamService> m_service;
};

// Who owns an advertised lobby: Steam's owner, else the user its "url" names; a local user
// whom Steam made the owner rewrites the "url".
TEST_F(SteamLobbyTest, GetLobbyOwnerSettlesTheOwner)
{
    // One question about ownership, with the url before and after, the writes it causes and the
    // traces it leaves.
    struct Case
    {
        const char* name;
        CSteamID steamOwner;
        char kindLetter;
        std::string url;
        // Whether GetLobbyOwner finds an owner at all; when it does not, the owner it gives back
        // is not compared.
        bool settled;
        CSteamID owner;
        std::string urlAfter;
        Lines calls;
        Lines traces;
    };
    const Case cases[] = {
        {"advertised owner",
         kOther,
         'M',
         "match://pub/user/1002",
         true,
         kOther,
         "match://pub/user/1002",
         {},
         {}},
        {"invalid owner, valid url user",
         CSteamID(),
         'M',
         "match://pub/user/1002",
         true,
         kOther,
         "match://pub/user/1002",
         {},
         {}},
        {"invalid owner, socket url",
         CSteamID(),
         'M',
         "lan://10.0.0.1:6112",
         false,
         CSteamID(),
         "lan://10.0.0.1:6112",
         {},
         {"GetLobbyOwner: lobby owner is not valid (lobby="}},
        {"invalid owner, no url",
         CSteamID(),
         'M',
         "",
         false,
         CSteamID(),
         "",
         {},
         {"GetLobbyOwner: lobby owner is not valid (lobby=steam://pub/lobby/777"}},
        {"ownership given to us",
         kLocal,
         'M',
         "match://pub/user/1002",
         true,
         kLocal,
         "match://pub/user/1001",
         {"set url=match://pub/user/1001"},
         {"GetLobbyOwner: owner of lobby is different from advertisement (lobby="
          "steam://pub/lobby/777, url=match://pub/user/1002, owner=steam://pub/user/1001)",
          "ReportLobbyOwnerLost: ownership changed - updating steam://pub/lobby/777 "
          "(owner=steam://pub/user/1002)",
          "GetLobbyOwner: lobby ownership has been given to us (lobby=steam://pub/lobby/777, "
          "url=match://pub/user/1001, owner=steam://pub/user/1001)"}},
        {"party lobby given to us without url",
         kLocal,
         'P',
         "",
         true,
         kLocal,
         "party://pub/user/1001",
         {"set url=party://pub/user/1001"},
         {"GetLobbyOwner: lobby ownership has been given to us"}},
        {"we lost it",
         kOther,
         'M',
         "match://pub/user/1001",
         true,
         kOther,
         "match://pub/user/1001",
         {kLobbyLeave},
         {"GetLobbyOwner: owner of lobby is different from advertisement",
          "ReportLobbyOwnerLost: we lost ownership - leaving steam://pub/lobby/777"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto lobby = lobbies.Add(kLobby);
        lobby.owner = c.steamOwner;
        lobby.data = {{"url", c.url}};
        // Empties the call log, so that only the calls made by GetLobbyOwner are compared.
        lobbies.Take();
        // The second argument has the prefix removed from the captured lines, which is why the
        // expected traces start at the function name.
        testsupport::TraceCapture trace("SteamLobbyService::", true);

        CSteamID owner;
        // Passed in and out: the caller's copy must end up equal to the url stored on the lobby,
        // also when it is rewritten.
        std::string url = c.url;
        EXPECT_EQ(SteamLobbyService::GetLobbyOwner(owner, kLobby, c.kindLetter, url), c.settled);
        if (c.settled)
        {
            EXPECT_EQ(owner, c.owner);
        }
        EXPECT_EQ(url, c.urlAfter);
        EXPECT_EQ(lobby.data["url"], c.urlAfter);
        EXPECT_EQ(lobbies.Take(), c.calls);
        ExpectLines(trace.Lines(), c.traces);
    }
}

// Before a write the owner is rethought: a lobby Steam gives to someone else is left and
// forgotten; without Steam's answer the recorded owner decides.
TEST_F(SteamLobbyTest, RethinkLobbyOwner)
{
    // Steam and the service's record both name the local user, so nothing changes and the answer
    // is yes.
    auto lobby = AddKnownLobby(kLobby, kLocal);
    EXPECT_TRUE(SteamLobbyService::RethinkLobbyOwner(kLobby));

    lobby.owner = CSteamID();  // Steam knows no owner: the record says the local user
    EXPECT_TRUE(SteamLobbyService::RethinkLobbyOwner(kLobby));

    // Steam now names someone else, and that outweighs the record. The lobby is left with one call
    // and dropped from the known lobbies.
    lobby.owner = kOther;
    lobbies.Take();
    {
        testsupport::TraceCapture trace("SteamLobbyService::", true);
        EXPECT_FALSE(SteamLobbyService::RethinkLobbyOwner(kLobby));
        EXPECT_EQ(
            trace.Lines(),
            (Lines{"RethinkLobbyOwner: we have lost ownership of steam://pub/lobby/777 "
                   "(owner=steam://pub/user/1002)",
                   "ReportLobbyOwnerLost: we lost ownership - leaving steam://pub/lobby/777"}));
    }
    EXPECT_EQ(lobbies.Take(), Lines{kLobbyLeave});
    EXPECT_FALSE(m_service->IsKnownLobby(kLobby));

    // The same missing owner as above, but now the record is gone too, so there is nothing to fall
    // back on and the answer is no.
    lobby.owner = CSteamID();
    testsupport::TraceCapture trace("SteamLobbyService::", true);
    EXPECT_FALSE(SteamLobbyService::RethinkLobbyOwner(kLobby));
    EXPECT_EQ(trace.Lines(), (Lines{"RethinkLobbyOwner: unable to determine owner of "
                                    "steam://pub/lobby/777 (was unknown)"}));
}

// The member limit and the joinable flag change only for a lobby recorded as the local
// user's; an equal limit makes no call.
TEST_F(SteamLobbyTest, MemberLimitAndJoinable)
{
    auto lobby = AddKnownLobby(kLobby, kLocal);
    lobby.memberLimit = 4;
    const CSteamID othersLobby(778, CSteamID::kChatInstanceFlagLobby, CSteamID::kAccountTypeChat,
                               CSteamID::kUniversePublic);
    // Recorded with another owner, so changes to it must be turned down before Steam is called.
    AddKnownLobby(othersLobby, kOther);
    lobbies.Take();
    testsupport::TraceCapture trace("SteamLobbyService::", true);

    // False here means that nothing was changed, not that something went wrong: the limit is
    // already 4.
    EXPECT_FALSE(SteamLobbyService::SetLobbyMemberLimit(kLobby, 4));
    EXPECT_TRUE(SteamLobbyService::SetLobbyMemberLimit(kLobby, 6));
    EXPECT_EQ(lobby.memberLimit, 6);
    EXPECT_FALSE(SteamLobbyService::SetLobbyMemberLimit(othersLobby, 2));
    EXPECT_FALSE(SteamLobbyService::SetJoinable(othersLobby, false));
    EXPECT_TRUE(SteamLobbyService::SetJoinable(kLobby, false));
    EXPECT_FALSE(lobby.joinable);
    // From here on the fake turns writes down. The calls still reach it and are logged, but the
    // limit stays at 6.
    lobbies.refuseWrites = true;
    EXPECT_FALSE(SteamLobbyService::SetLobbyMemberLimit(kLobby, 2));
    EXPECT_FALSE(SteamLobbyService::SetJoinable(kLobby, true));
    EXPECT_EQ(lobby.memberLimit, 6);

    // Seven attempts, four calls: the equal limit and the two changes to the other user's lobby
    // stop before Steam.
    EXPECT_EQ(lobbies.Take(), (Lines{"limit 6", "joinable 0", "limit 2", "joinable 1"}));
    EXPECT_EQ(trace.Lines(),
              (Lines{"SetLobbyMemberLimit: set steam://pub/lobby/777 limit to 6 (was 4)",
                     "SetJoinable: set steam://pub/lobby/777 joinable to 0",
                     "SetLobbyMemberLimit: failed to set steam://pub/lobby/777 limit to 2 (was 6)",
                     "SetJoinable: failed to set steam://pub/lobby/777 joinable to 1"}));
}

// A cache that only lends the lobby list jobs their fetch request.
class IdleCache : public Net::Cache
{
public:
    // Searches need a CacheFetchRequest, and that needs a cache; nothing is ever stored in this
    // one.
    IdleCache() : Cache("IdleCache", 60, 60, 0) {}

protected:
    // Null is enough, because the test calls Process on the searches itself and asks the cache for
    // no entry.
    Net::CacheEntry* CreateEntry(uint64_t) override { return nullptr; }
    Net::CacheAsync* CreateFetchJob(Net::CacheKeyMap) override { return nullptr; }
    const char* GetFetchJobName() const override { return "IdleFetch"; }
};

// A search of `passes` passes that logs what it is handed.
class TestSearch : public Net::SteamRequestLobbyListAsync
{
public:
    // Searches share one log by reference, so it shows the order in which their steps interleave.
    // The log and the request must outlive the search.
    TestSearch(const char* name, Net::CacheFetchRequest& request, uint32_t passes, Lines& log)
        : SteamRequestLobbyListAsync(name, request), m_passes(passes), m_log(log)
    {
    }

    std::string description;

protected:
    bool StartRequest(uint32_t pass) override
    {
        m_log.push_back(GetName() + " start " + std::to_string(pass));
        // Each filter call appends to the text, so a second pass would repeat the first one's
        // filters without this.
        description.clear();
        AddBaseFilter(description, Net::kLobbyKindMatch, 50, k_ELobbyDistanceFilterWorldwide);
        AddStringFilter(description, "modVersion", "Internal", k_ELobbyComparisonNotEqual);
        AddNumericalFilter(description, "matchTypeID", 3, k_ELobbyComparisonEqualToOrLessThan);
        // The base class asks for the list after this returns, so the filters must all be set by
        // now.
        return true;
    }
    void OnLobby(CSteamID lobby) override
    {
        m_log.push_back(GetName() + " lobby " + std::to_string(lobby.GetAccountID()));
    }
    bool EndRequest() override
    {
        m_log.push_back(GetName() + " end " + std::to_string(GetPass()));
        // True asks for another pass. With two passes, pass 0 gives 1 < 2 and goes on; pass 1
        // gives 2 < 2 and ends.
        return GetPass() + 1 < m_passes;
    }

private:
    uint32_t m_passes;
    Lines& m_log;
};

// The near filter and the free-slot count reach Steam and the description; no free-slot filter
// is asked for 0.
TEST_F(SteamLobbyTest, NearAndFreeSlotFiltersAreAskedAndDescribed)
{
    using Filters = Net::SteamRequestLobbyListAsync;
    std::string description;
    // The last argument is the number of free slots; when it is left out, as in the second call,
    // neither the description nor Steam gets a slot filter.
    Filters::AddBaseFilter(description, Net::kLobbyKindMatch, 20, k_ELobbyDistanceFilterFar, 3);
    Filters::AddNearFilter(description, "rating", 1500);
    EXPECT_EQ(description, "limit:20, distance:2/Far, slots:3, rating NEAR 1500");
    // The kind filter reaches Steam but is not part of the description.
    EXPECT_EQ(lobbies.Take(), (Lines{"count 20", "distance 2", "filter type 0 match", "slots 3",
                                     "near rating 1500"}));
    description.clear();
    Filters::AddBaseFilter(description, Net::kLobbyKindMatch, 20, k_ELobbyDistanceFilterClose);
    EXPECT_EQ(description, "limit:20, distance:0/Close");
    EXPECT_EQ(lobbies.Take(), (Lines{"count 20", "distance 0", "filter type 0 match"}));
}

// Two searches started together: the second waits for the first's last pass, so their
// requests never overlap; a failed request ends its search and releases the turn.
TEST_F(SteamLobbyTest, TwoSearchesNeverOverlap)
{
    IdleCache cache;
    Net::CacheFetchRequest request(cache, {});
    Lines log;
    TestSearch first("FirstSearch", request, 2, log);
    TestSearch second("SecondSearch", request, 1, log);
    testsupport::TraceCapture trace;

    // The first search finds the turn free, takes it, and sends its filters and its request in the
    // same call.
    EXPECT_EQ(first.Process(), Net::kJobWaiting);
    EXPECT_TRUE(first.HoldsLobbyListTurn());
    // The filters come before "list", because Steam applies them to the next request. The
    // comparisons show as their enum values: 3 for not equal and -2 for equal or less.
    EXPECT_EQ(lobbies.Take(),
              (Lines{"count 50", "distance 3", "filter type 0 match",
                     "filter modVersion 3 Internal", "filter matchTypeID -2 3", "list"}));
    EXPECT_EQ(first.description,
              "limit:50, distance:3/Worldwide, modVersion != \"Internal\", matchTypeID <= 3");
    // The turn is taken, so the second search waits without setting a filter; its filters would
    // otherwise be applied to the first search's next request.
    EXPECT_EQ(second.Process(), Net::kJobWaiting);
    EXPECT_FALSE(second.HoldsLobbyListTurn());
    EXPECT_EQ(first.Process(), Net::kJobWaiting);  // the list has not come

    // A result of three of which the second is not a lobby id; then a second pass at once.
    lobbies.listResult = {CSteamID(11, 0x40000, 8, 1), CSteamID(), CSteamID(13, 0x40000, 8, 1)};
    ASSERT_TRUE(lobbies.CompleteList());
    // Ready and not finished: the results were handed out and EndRequest asked for another pass,
    // which the next Process starts.
    EXPECT_EQ(first.Process(), Net::kJobReady);
    EXPECT_EQ(first.Process(), Net::kJobWaiting);
    // The first search keeps the turn between its passes, so the second still has to wait.
    EXPECT_EQ(second.Process(), Net::kJobWaiting);
    // An empty list is a normal result. It ends the last pass, and with it the turn.
    ASSERT_TRUE(lobbies.CompleteList(0));
    EXPECT_EQ(first.Process(), Net::kJobFinished);
    EXPECT_FALSE(first.HoldsLobbyListTurn());

    EXPECT_EQ(second.Process(), Net::kJobWaiting);
    EXPECT_TRUE(second.HoldsLobbyListTurn());
    // The request fails this time. EndRequest is still called, as the log below shows, and the
    // turn is given back.
    ASSERT_TRUE(lobbies.CompleteList(0, true));
    EXPECT_EQ(second.Process(), Net::kJobFinished);
    EXPECT_FALSE(m_service->IsLobbyListTurnTaken());
    EXPECT_EQ(lobbies.overlaps, 0);

    // The entry at index 1 was not a lobby id, so only 11 and 13 reach OnLobby. The second
    // search's start comes after the first one's last end.
    EXPECT_EQ(log, (Lines{"FirstSearch start 0", "FirstSearch lobby 11", "FirstSearch lobby 13",
                          "FirstSearch end 0", "FirstSearch start 1", "FirstSearch end 1",
                          "SecondSearch start 0", "SecondSearch end 0"}));
    ExpectLines(trace.Matching("HandleRequestDone"),
                {"SteamRequestLobbyListAsync::HandleRequestDone: lobby 1 is invalid ("});
    EXPECT_EQ(trace.Count("SecondSearch::Process: RequestLobbyList failed"), 1u);

    // A search that cannot make its call ends at once; one destroyed while it holds the turn
    // gives it back.
    lobbies.refuseRequests = true;
    TestSearch refused("RefusedSearch", request, 1, log);
    // The call is refused at once, so no result will come; keeping the turn would block every
    // later search.
    EXPECT_EQ(refused.Process(), Net::kJobFinished);
    EXPECT_FALSE(m_service->IsLobbyListTurnTaken());
    lobbies.refuseRequests = false;
    {
        // Goes out of scope while its list is still outstanding, so it is the destructor that
        // frees the turn.
        TestSearch dropped("DroppedSearch", request, 1, log);
        EXPECT_EQ(dropped.Process(), Net::kJobWaiting);
        EXPECT_TRUE(m_service->IsLobbyListTurnTaken());
    }
    EXPECT_FALSE(m_service->IsLobbyListTurnTaken());
}

// The any-kind information job asks for one lobby's data, waits for the update of the lobby
// itself and reads the lobby by its kind.
TEST_F(SteamLobbyTest, AnyAdvertisementInfoReadsTheLobbyByItsKind)
{
    // Makes lobby ids that differ only in their account number.
    const auto lobbyId = [](uint32_t account)
    {
        return CSteamID(account, CSteamID::kChatInstanceFlagLobby, CSteamID::kAccountTypeChat,
                        CSteamID::kUniversePublic);
    };
    Net::MatchSlotInfo slot;
    slot.name = u"Zoë";
    std::string slotText;
    {
        // The slot is written to a scratch lobby by the real writer and its text taken from there,
        // so the cases need not repeat the stored format.
        auto scratch = lobbies.Add(lobbyId(1));
        Net::LobbyData::WriteMatchSlot(lobbyId(1), 0, slot);
        slotText = scratch.data["slot.0"];
        // Drops the calls logged by that write, so they do not show up in the first case.
        lobbies.Take();
    }
    struct Case
    {
        const char* name;
        std::map<std::string, std::string> data;
        bool exists;
        int32_t kind;
        const char* trace;
    };
    // The type is matched without regard to case, as "Match" shows. A slot can be stored whole, as
    // in slot.0, or field by field, as in slot.1.name. A lobby without a type and one that is gone
    // both give no kind, but leave different traces.
    const Case cases[] = {
        {"match",
         {{"type", "Match"},
          {"version", "17"},
          {"url", "match://pub/user/1002"},
          {"sessionName", "Zo\xC3\xAB's game"},
          {"maxPlayerCount", "2"},
          {"modName", "ashfall"},
          {"slot.0", slotText}},
         true,
         Net::kLobbyKindMatch,
         nullptr},
        {"party",
         {{"type", "party"},
          {"version", "9"},
          {"url", "party://pub/user/1002"},
          {"partyID", "-1"},
          {"maxPlayerCount", "2"},
          {"slot.1.name", "Bob"}},
         true,
         Net::kLobbyKindParty,
         nullptr},
        {"chat",
         {{"type", "chat"}, {"name", "General"}, {"instance", "2"}, {"clan", "0"}},
         true,
         Net::kLobbyKindChat,
         nullptr},
        {"no kind",
         {{"name", "General"}},
         true,
         Net::kLobbyKindNone,
         "no advertisement type for steam://pub/lobby/"},
        {"gone", {}, false, Net::kLobbyKindNone, "SteamGetAdvertisementInfoAsync::Process: lobby "},
    };
    uint32_t account = 100;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new id for each case, so that one case's lobby data and updates cannot answer another.
        const CSteamID lobby = lobbyId(++account);
        auto record = lobbies.Add(lobby);
        record.data = c.data;
        record.owner = kOther;
        Net::AsyncJobDriver driver;
        // The outputs start with wrong values, so that the checks after Create show it has reset
        // them before the job first runs.
        bool done = true;
        int32_t kind = 9;
        Net::AdvertisementInfo advertisement;
        advertisement.sessionName = u"stale";
        Net::PartyInfo party;
        Net::ChatLobbyRecord chat;
        testsupport::TraceCapture trace;
        ASSERT_TRUE(Net::SteamGetAnyAdvertisementInfoAsync::Create(driver, lobby, done, kind,
                                                                   advertisement, party, chat));
        EXPECT_FALSE(done);
        EXPECT_EQ(kind, 0);
        EXPECT_EQ(advertisement.sessionName, u"");

        // The first pass sends the request; the lobby is read only after an update has answered
        // it.
        driver.Step(false);
        EXPECT_EQ(lobbies.Take(), Lines{"request " + std::to_string(lobby.ToUint64())});
        // A member's data, and another lobby's, do not answer the request.
        LobbyDataUpdate_t update;
        // An update is about the lobby itself when its member id equals its lobby id. This one
        // names a member, so it must be passed over even though the lobby is right.
        update.m_ulSteamIDLobby = lobby.ToUint64();
        update.m_ulSteamIDMember = kOther.ToUint64();
        update.m_bSuccess = 1;
        SteamKit::PostCallback(update);
        // Lobby and member are equal here, but they name another lobby.
        update.m_ulSteamIDLobby = update.m_ulSteamIDMember = lobbyId(1).ToUint64();
        SteamKit::PostCallback(update);
        SteamAPI_RunCallbacks();
        driver.Step(false);
        EXPECT_FALSE(done);

        update.m_ulSteamIDLobby = update.m_ulSteamIDMember = lobby.ToUint64();
        // A lobby that is gone is answered with success 0: the job still ends, with the kind left
        // at none.
        update.m_bSuccess = c.exists ? 1 : 0;
        SteamKit::PostCallback(update);
        SteamAPI_RunCallbacks();
        driver.Step(false);
        EXPECT_TRUE(done);
        EXPECT_EQ(kind, c.kind);
        if (c.trace != nullptr)
        {
            EXPECT_EQ(trace.Count(c.trace), 1u);
        }
        if (c.kind == Net::kLobbyKindMatch)
        {
            EXPECT_EQ(advertisement.matchID, lobby.ToUint64());
            EXPECT_EQ(advertisement.hostUserID, kOther.ToUint64());
            EXPECT_EQ(advertisement.sessionName, u"Zoë's game");
            EXPECT_EQ(advertisement.compatibility.modName, "ashfall");
            // maxPlayerCount decides the number of slots, not the slots written: only slot.0 is
            // stored, and the second is filled in with index 1.
            ASSERT_EQ(advertisement.slots.size(), 2u);
            EXPECT_EQ(advertisement.slots[0].name, u"Zoë");
            EXPECT_EQ(advertisement.slots[1].slotIndex, 1);
        }
        if (c.kind == Net::kLobbyKindParty)
        {
            EXPECT_EQ(party.advertisement.advertisementID, lobby.ToUint64());
            // The stored "-1" reads as an unsigned 64-bit number with every bit set.
            EXPECT_EQ(party.advertisement.partyID, ~uint64_t{0});
            ASSERT_EQ(party.advertisement.slots.size(), 2u);
            EXPECT_EQ(party.advertisement.slots[1].name, u"Bob");
        }
        if (c.kind == Net::kLobbyKindChat)
        {
            EXPECT_EQ(chat.id, lobby.ToUint64());
            EXPECT_EQ(chat.name, u"General");
            EXPECT_EQ(chat.instance, 2);
        }
    }

    // A request Steam refuses ends the job at once.
    lobbies.refuseRequests = true;
    Net::AsyncJobDriver driver;
    // Create sets this to false in any case; the job sets it to true in its first pass, with no
    // update posted.
    bool done = false;
    int32_t kind = 0;
    Net::AdvertisementInfo advertisement;
    Net::PartyInfo party;
    Net::ChatLobbyRecord chat;
    testsupport::TraceCapture trace("SteamGetAdvertisementInfoAsync::Process: ", true);
    ASSERT_TRUE(Net::SteamGetAnyAdvertisementInfoAsync::Create(driver, kLobby, done, kind,
                                                               advertisement, party, chat));
    driver.Step(false);
    EXPECT_TRUE(done);
    EXPECT_EQ(trace.Lines(), (Lines{"RequestLobbyData failed for steam://pub/lobby/777"}));
}
// The match the local machine is in, on a lobby.
class CurrentMatch : public Net::NoMatch
{
public:
    bool CopyMatchInfo(Net::MatchInfo& out) const override
    {
        // Reset clears what the caller's object held before, so the match id is the one field with
        // a value.
        out.Reset();
        out.matchID = lobby;
        return true;
    }

    uint64_t lobby = 0;
};

// The match reader never lists the own match's lobby; any other lobby reads.
TEST_F(SteamLobbyTest, MatchReaderSkipsTheOwnMatch)
{
    auto lobby = lobbies.Add(kLobby);
    lobby.owner = kOther;
    lobby.data = {{"type", "match"},
                  {"version", "17"},
                  {"url", "match://pub/user/1002"},
                  {"maxPlayerCount", "2"}};
    // The reader finds the current match through the network manager, so one has to exist for this
    // test.
    ASSERT_NE(Net::NetworkManager::Create("AFL2", u"", 19, u"", nullptr, 0, nullptr), nullptr);
    CurrentMatch match;
    Net::NetworkManagerInternal::Get()->SetMatchInterface(&match);

    Net::AdvertisementInfo info;
    // The match's id is its lobby's id, so this makes the lobby the local machine's own.
    match.lobby = kLobby.ToUint64();
    EXPECT_FALSE(Net::SteamAdvertisementService::GetLobbyData(kLobby, info, Net::kLobbyKindMatch));
    // One higher is a different id, so the same lobby with the same data can now be listed.
    match.lobby = kLobby.ToUint64() + 1;
    EXPECT_TRUE(Net::SteamAdvertisementService::GetLobbyData(kLobby, info, Net::kLobbyKindMatch));
    EXPECT_EQ(info.slots.size(), 2u);
    // An automatch reader does not take a match lobby.
    EXPECT_FALSE(
        Net::SteamAdvertisementService::GetLobbyData(kLobby, info, Net::kLobbyKindAutomatch));

    // The match is a local variable, so the manager must let go of it before the test returns.
    Net::NetworkManagerInternal::Get()->SetMatchInterface(nullptr);
    Net::NetworkManager::Destroy();
}
}  // namespace
