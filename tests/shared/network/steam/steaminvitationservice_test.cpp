/*
 * Drives the Steam invitation service through fake matchmaking and checks the events that come out
 * of the invitation object built over it. Invitations enter by a Steam callback, by the command
 * line or by a direct call, become jobs in the driver, and end as entries in the event log. Jobs
 * that need a lobby's data wait until the test posts Steam's answer, so the usual order is to act,
 * settle, deliver the data and then read the log. The tables share one fixture, so cases that
 * leave an invitation, a job or a log entry behind clear it before the next one.
 */
#include "shared/network/steam/steaminvitationservice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../interfaces/invitationfakes.h"
#include "engine/platform/options.h"
#include "fakematchmaking.h"
#include "kits/steam/steamcallbacks.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/invitationinternal.h"
#include "shared/network/steam/steamchatservice.h"
#include "shared/network/steam/steamservice.h"
#include "support/tracecapture.h"

namespace
{
using Details = Net::InvitationDetails;
using invitationtest::Heard;
using steamtest::Lobby;
using steamtest::User;

const CSteamID kLocal = User(1001);
const CSteamID kBob = User(1002);
// The fixture registers the first three lobbies with the Steam service as known ones. kOtherLobby
// is left unregistered, so it serves as the lobby the local user is not in.
const CSteamID kMatchLobby = Lobby(700);
const CSteamID kPartyLobby = Lobby(701);
const CSteamID kChatLobby = Lobby(702);
const CSteamID kOtherLobby = Lobby(703);

// The lobby matchmaking, with the invitations it was asked to send.
class InviteMatchmaking : public steamtest::LobbyMatchmaking
{
public:
    bool InviteUserToLobby(CSteamID lobby, CSteamID invitee) override
    {
        // Reports success for any pair, so whether an invitation is sent depends only on the
        // checks made before this call. The recorded pair is lobby first, invitee second.
        invites.emplace_back(lobby, invitee);
        return true;
    }

    std::vector<std::pair<CSteamID, CSteamID>> invites;
};

// The Steam service with a match, a party and a chat lobby the local user is in, the
// invitation service, and an invitation object over them with a fake context.
class SteamInvitationTest : public steamtest::SteamFixture
{
protected:
    void SetUp() override
    {
        SteamFixture::SetUp();
        user.id = kLocal;
        user.loggedOn = true;
        friends.persona = "Ana";
        friends.names[kBob.ToUint64()] = "Bob";
        SteamKit::SetMatchmakingForTesting(&lobbies);
        // Empties the command line so that no connect option from elsewhere is found; TearDown
        // does the same for the tests that follow.
        Plat::Options::SetCommandLine(0, nullptr);
        steam = std::make_unique<Net::SteamService>();
        for (const auto& [lobby, kind] :
             {std::pair{kMatchLobby, Net::SteamService::kKnownLobbyMatch},
              std::pair{kPartyLobby, Net::SteamService::kKnownLobbyParty},
              std::pair{kChatLobby, Net::SteamService::kKnownLobbyChat}})
        {
            auto record = lobbies.Add(lobby);
            record.owner = kLocal;
            record.members = {kLocal};
            steam->AddKnownLobby(lobby, kind);
        }
        auto owned = std::make_unique<invitationtest::FakeContext>();
        // The raw pointer is taken before ownership moves into the invitation object. It lets
        // tests set the context's flags, and is valid only as long as `invitations` lives.
        context = owned.get();
        // The object is given the driver and the service by address, so both have to outlive it.
        // Its events go through the lambda into `log`.
        invitations = std::make_unique<Net::InvitationInternal>(
            &jobs, &service, nullptr, std::move(owned),
            [this](const Net::Event& event) { log(event); });
        // Drops the calls recorded during set-up, so a test starts with an empty record.
        lobbies.Take();
    }
    void TearDown() override
    {
        // The invitation object is released before the Steam service, and `context` dangles from
        // here on.
        invitations.reset();
        steam.reset();
        Plat::Options::SetCommandLine(0, nullptr);
        SteamFixture::TearDown();
    }

    // Runs the callbacks and the jobs a few passes.
    void Settle()
    {
        // Callbacks run before the jobs in each pass, so an answer delivered by Steam can be used
        // by a job in the same pass. Several passes are made because a job may need more than one
        // step.
        for (int pass = 0; pass < 4; ++pass)
        {
            SteamAPI_RunCallbacks();
            jobs.Step(false);
        }
    }
    // Steam answers the data request of `lobby` (which a test filled, or not).
    void DeliverLobbyData(CSteamID lobby)
    {
        LobbyDataUpdate_t update;
        // Steam marks an update of the lobby's own data, as opposed to one member's, by giving the
        // lobby's id in both fields.
        update.m_ulSteamIDLobby = update.m_ulSteamIDMember = lobby.ToUint64();
        update.m_bSuccess = 1;
        SteamKit::PostCallback(update);
        Settle();
    }
    // A lobby the local user is not in, advertising `type` (nothing when empty).
    void Advertise(CSteamID lobby, const std::string& type)
    {
        auto record = lobbies.Add(lobby);
        record.owner = kBob;
        record.members = {kBob};
        if (type.empty())
        {
            return;
        }
        record.data = {
            {"type", type},          {"version", "17"},  {"url", "match://pub/user/1002"},
            {"maxPlayerCount", "2"}, {"matchType", "3"}, {"partyID", "77"},
            {"name", "Talk"}};
    }
    int JobsNamed(const char* name) const
    {
        // Counts the jobs the driver holds at this moment under that name, so a job that has ended
        // and left the driver is not counted.
        Net::AsyncJobDriver::JobList list;
        jobs.CollectJobs(list, name);
        return static_cast<int>(list.size());
    }

    InviteMatchmaking lobbies;
    std::unique_ptr<Net::SteamService> steam;
    Net::AsyncJobDriver jobs;
    Net::SteamInvitationService service;
    invitationtest::EventLog log;
    invitationtest::FakeContext* context = nullptr;
    std::unique_ptr<Net::InvitationInternal> invitations;
};

// "+connect_lobby" takes decimal digits naming a lobby id within 64 bits; anything else is
// refused with its trace, and only the first check reads the option.
TEST_F(SteamInvitationTest, StartupLobbyIsTakenOnlyInItsOneForm)
{
    const std::string lobby = std::to_string(kOtherLobby.ToUint64());
    // Pins the number because a literal in the table depends on it: 109775240917156543 +
    // 18446744073709551616 = 18556519314626708159. If the id changed, that case would no longer
    // wrap to a real lobby and would prove nothing.
    ASSERT_EQ(lobby, "109775240917156543");  // the wrapping case below is this plus 2^64
    struct Case
    {
        const char* name;
        std::string text;  // empty: the option is absent
        bool accepted;
        // Null means that the check has to stay silent.
        const char* trace;
    };
    // The numeric cases sit on both sides of the 64-bit limit. 18446744073709551615 is 2^64 - 1,
    // so it parses and is refused only for not being a lobby. One more no longer fits and is
    // refused for its format, as is the number that would wrap round to kOtherLobby. The two
    // refusals are told apart by their traces.
    const Case cases[] = {
        {"absent", "", false, nullptr},
        {"a lobby", lobby, true, "invitation found to connect to lobby: steam://"},
        {"trailing characters", lobby + "x", false, "invitation found in unexpected format: "},
        {"a space inside", lobby.substr(0, 4) + " " + lobby.substr(4), false,
         "invitation found in unexpected format: "},
        {"hexadecimal", "0x1A", false, "invitation found in unexpected format: 0x1A"},
        {"beyond 64 bits", "18446744073709551616", false,
         "invitation found in unexpected format: 18446744073709551616"},
        {"wrapping to a lobby", "18556519314626708159", false,
         "invitation found in unexpected format: 18556519314626708159"},
        {"a user", std::to_string(kBob.ToUint64()), false, "invitation is not to a lobby: "},
        {"all ones", "18446744073709551615", false, "invitation is not to a lobby: "},
    };
    for (const Case& c : cases)
    {
        // Each case needs its own service, because a service looks at the option only once. It is
        // tied to the fixture's invitation object so that the job it starts lands in `jobs`.
        Net::SteamInvitationService fresh;
        fresh.SetInvitationObject(invitations.get());
        std::vector<const char*> argv = {"afl2"};
        // For the absent case both the option and its value are left out, which is different from
        // an option with nothing after it.
        if (!c.text.empty())
        {
            argv.push_back(Net::SteamInvitationService::kConnectLobbyOption);
            argv.push_back(c.text.c_str());
        }
        Plat::Options::SetCommandLine(static_cast<int>(argv.size()), argv.data());
        // Only traces with this function's prefix are captured, so the counts below are not
        // disturbed by other output.
        testsupport::TraceCapture trace("SteamInvitationService::CheckForStartupInvitation: ",
                                        true);
        EXPECT_EQ(fresh.CheckForStartupInvitation(), c.accepted) << c.name;
        EXPECT_EQ(trace.Size(), c.trace != nullptr ? 1u : 0u) << c.name;
        if (c.trace != nullptr)
        {
            EXPECT_EQ(trace.Count(c.trace), 1u) << c.name;
        }
        EXPECT_EQ(JobsNamed("SteamInvitationReceivedAsync"), c.accepted ? 1 : 0) << c.name;
        // The check runs once: a valid lobby later is not looked at.
        const char* again[] = {"afl2", Net::SteamInvitationService::kConnectLobbyOption,
                               lobby.c_str()};
        Plat::Options::SetCommandLine(3, again);
        EXPECT_FALSE(fresh.CheckForStartupInvitation()) << c.name;
        EXPECT_EQ(trace.Size(), c.trace != nullptr ? 1u : 0u) << c.name;
        // The started job goes with the case.
        Net::AsyncJobDriver::JobList list;
        // The jobs are gathered into a separate list first, then each is taken out of the driver
        // before it is deleted. Otherwise the job of the accepted case would still be counted in
        // the next one, which expects 0.
        jobs.CollectJobs(list, nullptr);
        for (const auto& entry : list)
        {
            jobs.RemoveJob(entry.job);
            delete entry.job;
        }
    }
}

// An invitation's lobby decides what arrives: a match, party or chat lobby an invitation of
// its type, an automatch lobby or one without kind an unusable one; a lobby the local user is
// in only as a chat channel; an id that is no lobby an unusable one at once.
TEST_F(SteamInvitationTest, ArrivalsFollowTheirLobbysKind)
{
    struct Case
    {
        const char* name;
        CSteamID lobby;
        std::string type;   // what the lobby advertises (lobbies not known)
        bool requested;     // the lobby's data was asked for
        // The event type expected in the log, which is 3 for both usable and unusable arrivals;
        // `usable` is what tells them apart.
        int32_t heardType;  // -1: nothing arrives
        bool usable;
        int32_t invitationType;
        // Compared with the details' `value`. The match case expects 3, the number Advertise
        // writes under matchType; the others expect 0.
        int32_t subtype;
        uint64_t group;
    };
    // The first five go through a data request. The last three are decided without one: the lobby
    // is already known, or the id is a user's. The known match lobby is the one case where nothing
    // at all is reported.
    const Case cases[] = {
        {"match", kOtherLobby, "match", true, 3, true, 1, 3, kOtherLobby.ToUint64()},
        {"party", kOtherLobby, "party", true, 3, true, 2, 0, kOtherLobby.ToUint64()},
        {"chat", kOtherLobby, "chat", true, 3, true, 4, 0, kOtherLobby.ToUint64()},
        {"automatch", kOtherLobby, "automatch", true, 3, false, 0, 0, kOtherLobby.ToUint64()},
        {"no kind", kOtherLobby, "", true, 3, false, 0, 0, kOtherLobby.ToUint64()},
        {"known match lobby", kMatchLobby, "", false, -1, false, 0, 0, 0},
        {"known chat lobby", kChatLobby, "", false, 3, true, 4, 0, kChatLobby.ToUint64()},
        {"not a lobby", kBob, "", false, 3, false, 0, 0, kBob.ToUint64()},
    };
    for (const Case& c : cases)
    {
        if (c.lobby == kOtherLobby)
        {
            Advertise(kOtherLobby, c.type);
        }
        // Clears the recorded calls right before the invitation is posted, so that `requested`
        // below reflects this invitation alone.
        lobbies.Take();
        LobbyInvite_t invite;
        invite.m_ulSteamIDUser = kBob.ToUint64();
        invite.m_ulSteamIDLobby = c.lobby.ToUint64();
        SteamKit::PostCallback(invite);
        Settle();
        // Any recorded call counts as the request. Take also empties the record, so the result is
        // kept in a variable.
        const bool requested = !lobbies.Take().empty();
        EXPECT_EQ(requested, c.requested) << c.name;
        if (c.requested)
        {
            EXPECT_TRUE(log.heard.empty()) << c.name << ": waits for the lobby's data";
            DeliverLobbyData(c.lobby);
        }
        const std::vector<Heard> heard = log.Take();
        // Nothing arrived, so there is no invitation to withdraw, and the clean-up at the end of
        // the loop can be skipped.
        if (c.heardType < 0)
        {
            EXPECT_TRUE(heard.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(heard.size(), 1u) << c.name;
        EXPECT_EQ(heard[0].type, c.heardType) << c.name;
        // An unusable invitation is still reported, but as failed, with type 0 and with its lobby,
        // sender and recipient filled in.
        EXPECT_EQ(heard[0].succeeded, c.usable ? 1 : 0) << c.name;
        EXPECT_EQ(heard[0].answer, 0) << c.name << ": a fresh invitation";
        EXPECT_EQ(heard[0].details.type, c.invitationType) << c.name;
        EXPECT_EQ(heard[0].details.value, c.subtype) << c.name;
        EXPECT_EQ(heard[0].details.group, c.group) << c.name;
        EXPECT_EQ(heard[0].details.sender, kBob.ToUint64()) << c.name;
        EXPECT_EQ(heard[0].details.senderName, u"Bob") << c.name;
        EXPECT_EQ(heard[0].details.recipient, kLocal.ToUint64()) << c.name;
        EXPECT_EQ(heard[0].details.recipientName, u"Ana") << c.name;
        std::vector<Details> received;
        invitations->GetReceivedInvitations(0, 0, received);
        // Only usable invitations are kept; an unusable one leaves the list empty after its event.
        EXPECT_EQ(received.empty(), !c.usable) << c.name;
        // Five cases use the same lobby, so the invitation is withdrawn before the next arrives,
        // and the events this causes are thrown away.
        invitations->OnCancelInvitationNotification(c.invitationType, c.group);
        log.Take();
    }

    // The overlay's "join" and the command line arrive accepted; the latter without inviter.
    Advertise(kOtherLobby, "match");
    GameLobbyJoinRequested_t join;
    join.m_steamIDLobby = kOtherLobby;
    join.m_steamIDFriend = kBob;
    SteamKit::PostCallback(join);
    Settle();
    DeliverLobbyData(kOtherLobby);
    std::vector<Heard> heard = log.Take();
    ASSERT_EQ(heard.size(), 1u);
    // The answer is 1 here, where the plain invitations above had 0: the user has already chosen
    // to join.
    EXPECT_EQ(heard[0].answer, 1);
    invitations->OnCancelInvitationNotification(1, kOtherLobby.ToUint64());
    log.Take();
    const std::string text = std::to_string(kOtherLobby.ToUint64());
    const char* argv[] = {"afl2", Net::SteamInvitationService::kConnectLobbyOption, text.c_str()};
    Plat::Options::SetCommandLine(3, argv);
    // The fixture's service has not made its check in this test yet, so its single look at the
    // command line is still available.
    ASSERT_TRUE(service.CheckForStartupInvitation());
    Settle();
    DeliverLobbyData(kOtherLobby);
    heard = log.Take();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].succeeded, 1);
    EXPECT_EQ(heard[0].answer, 1);
    // The option carries only a lobby id, so there is no inviter to name and the sender stays 0.
    EXPECT_EQ(heard[0].details.sender, 0u);
    EXPECT_EQ(heard[0].details.senderName, u"");
}

// An invitation goes out only into a lobby the local user is in whose kind fits its type,
// from the local user to a user.
TEST_F(SteamInvitationTest, InvitationsGoOnlyIntoFittingLobbiesTheInviterIsIn)
{
    struct Case
    {
        const char* name;
        int32_t type;
        CSteamID lobby;
        CSteamID sender;
        CSteamID invitee;
        bool sent;
        // Null on a refused case means that the refusal leaves no trace with the captured prefix.
        const char* trace;
    };
    const char* unknown = "attempted to invite to unknown lobby steam://";
    const char* match = "attempted to invite to unexpected match steam://";
    const char* party = "attempted to invite to unexpected party steam://";
    // Types 1, 2 and 4 each fit one kind of lobby. A wrong kind or an unknown lobby is refused
    // with a trace; a type 3 without a lobby, a foreign sender and an invitee that is no user are
    // refused without one. The chat invitation into the match lobby is refused with the party
    // wording, so the text does not tell types 2 and 4 apart.
    const Case cases[] = {
        {"match into the match lobby", 1, kMatchLobby, kLocal, kBob, true, nullptr},
        {"party into the party lobby", 2, kPartyLobby, kLocal, kBob, true, nullptr},
        {"chat into the chat lobby", 4, kChatLobby, kLocal, kBob, true, nullptr},
        {"party into the match lobby", 2, kMatchLobby, kLocal, kBob, false, party},
        {"match into the party lobby", 1, kPartyLobby, kLocal, kBob, false, match},
        {"chat into the match lobby", 4, kMatchLobby, kLocal, kBob, false, party},
        {"a lobby the inviter is not in", 1, kOtherLobby, kLocal, kBob, false, unknown},
        {"no lobby", 3, CSteamID(~uint64_t{0}), kLocal, kBob, false, nullptr},
        {"from someone else", 1, kMatchLobby, kBob, User(1003), false, nullptr},
        {"to a lobby", 1, kMatchLobby, kLocal, kPartyLobby, false, nullptr},
    };
    for (const Case& c : cases)
    {
        // The record is cleared for each case because the checks below look at its size and at
        // entry 0.
        lobbies.invites.clear();
        Details details;
        details.type = c.type;
        details.group = c.lobby.ToUint64();
        details.sender = c.sender.ToUint64();
        details.recipient = c.invitee.ToUint64();
        testsupport::TraceCapture trace("SteamExtendInvitationAsync::Process: ", true);
        // The created job gives up its owning pointer here and is handed to the driver, which runs
        // it in Settle. The capture above has to exist before that.
        jobs.AddJob(service.Create_ExtendInvitationAsync(details).release());
        Settle();
        const std::vector<Heard> heard = log.Take();
        // Exactly one event is due whether the invitation was sent or refused; only its
        // `succeeded` differs.
        ASSERT_EQ(heard.size(), 1u) << c.name;
        EXPECT_EQ(heard[0].type, Net::ExtendInvitationEvent::kType) << c.name;
        EXPECT_EQ(heard[0].succeeded, c.sent ? 1 : 0) << c.name;
        // ASSERT rather than EXPECT, since invites[0] is read next and must exist.
        ASSERT_EQ(lobbies.invites.size(), c.sent ? 1u : 0u) << c.name;
        if (c.sent)
        {
            EXPECT_EQ(lobbies.invites[0].first, c.lobby) << c.name;
            EXPECT_EQ(lobbies.invites[0].second, c.invitee) << c.name;
        }
        EXPECT_EQ(trace.Size(), c.trace != nullptr ? 1u : 0u) << c.name;
        if (c.trace != nullptr)
        {
            EXPECT_EQ(trace.Count(c.trace), 1u) << c.name;
        }
        // Types repeat in the table, so whatever this case left is cancelled and its events
        // dropped before the next case.
        invitations->CancelInvitationsOfType(c.type);
        Settle();
        log.Take();
    }
}

// Accepting an invitation reports the answer once the lobby is read, leaves the current match
// and parties, and joins only once both are left; a refusal joins nothing; a failure after the
// answer went out withdraws it.
TEST_F(SteamInvitationTest, AnswersLeaveMatchAndPartyBeforeJoining)
{
    struct Case
    {
        const char* name;
        std::string type;  // the invitation's lobby
        int32_t answer;
        bool inMatch;
        bool inParty;
        bool joins;
        // Runs in step with `succeeded`: entry n of both describes the nth event, so the two lists
        // need equal lengths.
        std::vector<int32_t> heard;  // event types, in order
        std::vector<int32_t> succeeded;
    };
    // The refused case is in a match and a party on purpose, to show that a refusal leaves
    // neither. The last two cases have an accepted answer that cannot lead to a join: the answer
    // is heard first (2), then a second event (1).
    const Case cases[] = {
        {"match, nothing to leave", "match", 1, false, false, true, {2}, {1}},
        {"match, in a match", "match", 1, true, false, true, {2}, {1}},
        {"match, in a party", "match", 1, false, true, true, {2}, {1}},
        {"match, in both", "match", 1, true, true, true, {2}, {1}},
        {"refused", "match", 0, true, true, false, {2}, {1}},
        {"automatch", "automatch", 1, false, false, false, {2, 1}, {1, 1}},
        {"no kind", "", 1, false, false, false, {2, 1}, {1, 1}},
    };
    for (const Case& c : cases)
    {
        *context = invitationtest::FakeContext();
        context->inMatch = c.inMatch;
        context->inParty = c.inParty;
        Advertise(kOtherLobby, c.type);
        Details arrival;
        // The type is 1 in each case, also for the automatch lobby and the one without kind. What
        // the lobby really is comes out only when its data is read after the answer.
        arrival.type = 1;
        arrival.group = kOtherLobby.ToUint64();
        arrival.sender = kBob.ToUint64();
        // Hands the invitation straight to the object, without a Steam callback; the 0 marks it as
        // not answered yet.
        invitations->OnInvitationReceived(arrival, 0);
        log.Take();

        invitations->ReplyToInvitation(1, kOtherLobby.ToUint64(), c.answer);
        Settle();
        // Only an acceptance has to read the lobby. A refusal is reported without it, so no data
        // is delivered in that case.
        if (c.answer == 1)
        {
            EXPECT_TRUE(log.heard.empty()) << c.name << ": waits for the lobby's data";
            LobbyDataUpdate_t update;
            update.m_ulSteamIDLobby = update.m_ulSteamIDMember = kOtherLobby.ToUint64();
            update.m_bSuccess = 1;
            SteamKit::PostCallback(update);
            Settle();
        }
        // The conditional binds weaker than &&, so this reads (accepted and in a match) ? 1 : 0.
        // The count stays at 1 although the job is stepped over several passes, so the request to
        // leave is not repeated.
        EXPECT_EQ(context->leaveMatchCalls, c.answer == 1 && c.inMatch ? 1 : 0) << c.name;
        EXPECT_EQ(context->leavePartiesCalls, c.answer == 1 && c.inParty ? 1 : 0) << c.name;
        // The fake context does not leave by itself; the test clears the flags to play the
        // finished departure, match first. With both set, clearing the match still joins nothing,
        // and the join follows once the party is cleared too. With only a match, the join comes
        // after the first step.
        if (c.joins && (c.inMatch || c.inParty))
        {
            EXPECT_TRUE(context->joinedMatches.empty()) << c.name << ": not before leaving";
            context->inMatch = false;
            Settle();
            EXPECT_EQ(context->joinedMatches.empty(), c.inParty) << c.name;
            context->inParty = false;
            Settle();
        }
        EXPECT_EQ(context->joinedMatches.size(), c.joins ? 1u : 0u) << c.name;
        if (c.joins)
        {
            EXPECT_EQ(context->joinedMatches[0], kOtherLobby.ToUint64()) << c.name;
        }
        const std::vector<Heard> heard = log.Take();
        // Stops on a different count, since the loop indexes the expected lists by the position in
        // `heard`. Each case expects at least one event, so heard[0] exists afterwards.
        ASSERT_EQ(heard.size(), c.heard.size()) << c.name;
        for (size_t at = 0; at < heard.size(); ++at)
        {
            EXPECT_EQ(heard[at].type, c.heard[at]) << c.name << " " << at;
            EXPECT_EQ(heard[at].succeeded, c.succeeded[at]) << c.name << " " << at;
        }
        EXPECT_EQ(heard[0].answer, c.answer) << c.name;
        // The reply job has to be gone from the driver by now; one still waiting could act in the
        // next case, which uses the same lobby.
        EXPECT_EQ(JobsNamed("SteamReplyToInvitationAsync"), 0) << c.name;
        invitations->OnCancelInvitationNotification(1, kOtherLobby.ToUint64());
        log.Take();
    }

    // A lobby the local user is in already cannot be answered into.
    Details arrival;
    arrival.type = 1;
    // The fixture registered this lobby as known, so the acceptance fails with a single reply
    // event and no lobby data has to be delivered.
    arrival.group = kMatchLobby.ToUint64();
    invitations->OnInvitationReceived(arrival, 0);
    log.Take();
    invitations->ReplyToInvitation(1, kMatchLobby.ToUint64(), 1);
    Settle();
    const std::vector<Heard> heard = log.Take();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].type, Net::ReplyToInvitationEvent::kType);
    EXPECT_EQ(heard[0].succeeded, 0);
}
}  // namespace
