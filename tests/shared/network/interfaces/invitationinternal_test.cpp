/*
 * Tests the invitation object from both ends: calls and arrivals go in, and the requests to the
 * platform and the delivered events are compared with what is expected. The first group runs over
 * a World of fakes, where an extension passes through the job driver, reaches the fake platform
 * once it is accepted, and comes back through OnExtendComplete as an event. The second group puts
 * a real match behind the context, to show that joining and leaving it drive the same rules. Jobs
 * advance only when a test steps the driver, which lets the tests tell what happens at once from
 * what happens later.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "invitationfakes.h"
#include "matchfixture.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/invitationcontext.h"
#include "shared/network/core/invitationinternal.h"
#include "shared/network/core/serviceinterface.h"
#include "support/tracecapture.h"

namespace
{
using namespace invitationtest;
using Details = Net::InvitationDetails;

// 4352 in decimal, which is why the trace expected for kMatch + 1 names group 4353.
constexpr uint64_t kMatch = 0x1100;
constexpr uint64_t kBo = 9;
// Stands for no group: a request to be invited has to carry it, and a party invitation with it is
// refused.
constexpr uint64_t kAll = ~uint64_t{0};

// The platform: records what it was asked; its extend job reports the extension as sent.
class FakePlatform : public Net::InvitationService
{
public:
    // Finishes on its first step and reports success to the invitation object, which then lists
    // the invitation and raises the event. It keeps its own copy of the details, as it runs after
    // the call that created it has returned.
    class ExtendJob : public Net::AsyncJob
    {
    public:
        ExtendJob(Net::InvitationInternal& owner, const Details& details)
            : AsyncJob("FakeExtendAsync"), m_owner(owner), m_details(details)
        {
        }
        Net::JobState Process() override
        {
            m_owner.OnExtendComplete(m_details, true);
            return Net::kJobFinished;
        }

    private:
        Net::InvitationInternal& m_owner;
        Details m_details;
    };

    Net::OwnedJob Create_ExtendInvitationAsync(const Details& details) override
    {
        extended.push_back(details);
        // Dereferences owner, which no test sets by hand: the invitation object has to register
        // itself through SetInvitationObject before its first extension gets here.
        return std::make_unique<ExtendJob>(*owner, details);
    }
    Net::OwnedJob Create_CancelInvitationAsync(const Details& details) override
    {
        cancelled.push_back(details);
        // With no job returned, nothing reports an outcome for a withdrawal, and the same holds
        // for replies below. Tests can therefore expect silence after a successful one.
        return nullptr;
    }
    Net::OwnedJob Create_ReplyToInvitationAsync(const Details& details, int32_t answer) override
    {
        replies.push_back({details, answer});
        return nullptr;
    }
    void SetInvitationObject(Net::InvitationInternal* invitations) override { owner = invitations; }

    Net::InvitationInternal* owner = nullptr;
    std::vector<Details> extended;
    std::vector<Details> cancelled;
    std::vector<std::pair<Details, int32_t>> replies;
};

// One invitation object over the fakes.
struct World
{
    World()
    {
        auto owned = std::make_unique<FakeContext>();
        // The raw pointer is taken before ownership moves to the invitation object; it stays
        // usable for as long as that object holds the context.
        context = owned.get();
        invitations = std::make_unique<Net::InvitationInternal>(
            &jobs, &platform, &account, std::move(owned),
            [this](const Net::Event& event) { log(event); });
    }
    // Runs the jobs until none is left.
    void Settle()
    {
        // A fixed number of passes, one driver step each, because an extension takes more than
        // one: it is checked first and then sent by the platform's job. A longer chain of jobs
        // would need more passes.
        for (int pass = 0; pass < 8; ++pass)
        {
            jobs.Step(false);
        }
    }
    std::vector<Details> Sent() const
    {
        std::vector<Details> out;
        // EXPECT rather than ASSERT, since the fatal form cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(invitations->GetSentInvitations(0, 0, out));
        return out;
    }
    std::vector<Details> Received() const
    {
        std::vector<Details> out;
        EXPECT_TRUE(invitations->GetReceivedInvitations(0, 0, out));
        return out;
    }
    // Sends an invitation and lets it go out.
    void Send(int32_t type, uint64_t group, uint64_t recipient, const std::u16string& message = {})
    {
        // The events this causes stay in the log, so a caller that checks later ones has to take
        // them first.
        invitations->ExtendInvitation(type, group, recipient, message);
        Settle();
    }

    // The order of the members matters. The calendar comes first, so the clock is in place before
    // the invitation object exists and goes away after it. The invitation object comes last and is
    // destroyed first, while the driver, platform, account and log it was given are still alive.
    Calendar calendar;
    Net::AsyncJobDriver jobs;
    FakePlatform platform;
    FakeAccount account;
    EventLog log;
    FakeContext* context = nullptr;
    std::unique_ptr<Net::InvitationInternal> invitations;
};

// Builds an invitation as it would arrive for the local profile, whose id is 7 in FakeAccount. The
// message and the other details keep their defaults.
Details Arrival(int32_t type, uint64_t group, uint64_t sender = kBo)
{
    Details details;
    details.type = type;
    details.group = group;
    details.sender = sender;
    details.recipient = 7;
    return details;
}

// Each extension is checked before the platform sends it, and reports one extend event on a
// later step; the same invitation twice fails the second time.
TEST(InvitationTest, ExtensionsAreCheckedBeforeThePlatformSendsThem)
{
    struct Case
    {
        const char* name;
        int32_t type;
        uint64_t group;
        uint64_t recipient;
        std::u16string message;
        bool sent;
        const char* trace;
    };
    // The cases run against match 0x1100 with password "pw" and player 5, and an automatch that
    // takes party 0x51. Each refused case breaks one condition: kMatch + 1 misses the id,
    // recipient 5 is already at a station, and 0x50 is not the accepted party.
    const Case cases[] = {
        {"match invitation", 1, kMatch, kBo, u"pw", true, nullptr},
        {"no recipient", 1, kMatch, 0, u"pw", false, nullptr},
        {"another match", 1, kMatch + 1, kBo, u"pw", false, nullptr},
        {"wrong password", 1, kMatch, kBo, u"", false, nullptr},
        {"a player of the match", 1, kMatch, 5, u"pw", false, nullptr},
        {"party without id", 2, kAll, kBo, u"", false,
         "ValidateExtendAutomatchInvitation failed - partyID was invalid"},
        {"party the automatch refuses", 2, 0x50, kBo, u"", false, nullptr},
        {"party the automatch takes", 2, 0x51, kBo, u"", true, nullptr},
        {"request", 3, kAll, kBo, u"", true, nullptr},
        {"request with a group", 3, kMatch, kBo, u"", false, nullptr},
        {"unknown type", 5, kMatch, kBo, u"", false, nullptr},
    };
    for (const Case& c : cases)
    {
        // A fresh world for each case keeps the sent list and the log of one from turning the next
        // into a duplicate.
        World world;
        world.context->Host(kMatch, u"pw", {5});
        world.context->automatchParty = 0x51;
        testsupport::TraceCapture trace;

        world.invitations->ExtendInvitation(c.type, c.group, c.recipient, c.message);
        EXPECT_TRUE(world.log.heard.empty()) << c.name << ": nothing before the jobs run";
        world.Settle();
        const std::vector<Heard> heard = world.log.Take();
        ASSERT_EQ(heard.size(), 1u) << c.name;
        EXPECT_EQ(heard[0].type, Net::ExtendInvitationEvent::kType) << c.name;
        EXPECT_EQ(heard[0].succeeded, c.sent ? 1 : 0) << c.name;
        EXPECT_EQ(world.platform.extended.size(), c.sent ? 1u : 0u) << c.name;
        EXPECT_EQ(heard[0].details.sender, 7u) << c.name;
        EXPECT_EQ(heard[0].details.senderName, u"Ana") << c.name;
        // Names are looked up for refused extensions too. The account knows only id 9, so
        // recipients 0 and 5 give an empty name.
        EXPECT_EQ(heard[0].details.recipientName, c.recipient == kBo ? u"Bo" : u"") << c.name;
        EXPECT_EQ(heard[0].details.time, world.calendar.seconds) << c.name;
        EXPECT_EQ(world.Sent().size(), c.sent ? 1u : 0u) << c.name;
        if (c.trace != nullptr)
        {
            EXPECT_EQ(trace.Count(c.trace), 1u) << c.name;
        }
        if (c.sent)
        {
            // The identical extension has to be stopped before the platform: it raises its own
            // failed event, while the platform's record and the sent list both stay at one.
            world.Send(c.type, c.group, c.recipient, c.message);
            const std::vector<Heard> again = world.log.Take();
            ASSERT_EQ(again.size(), 1u) << c.name;
            EXPECT_EQ(again[0].succeeded, 0) << c.name << ": a duplicate";
            EXPECT_EQ(world.platform.extended.size(), 1u) << c.name;
            EXPECT_EQ(world.Sent().size(), 1u) << c.name;
        }
    }
}

// Withdrawing or answering what is not there fails on the next step of the job driver, not at
// once; what is there goes to the platform.
TEST(InvitationTest, UnknownCancelsAndRepliesFailOnTheNextStep)
{
    World world;
    world.context->Host(kMatch, u"");
    world.Send(1, kMatch, kBo);
    world.invitations->OnInvitationReceived(Arrival(2, 0x77), 0);
    world.log.Take();

    // Both calls miss by one: the invitation sent went to 9, not 10, and the one received was for
    // group 0x77, not 0x78.
    world.invitations->CancelInvitation(1, kBo + 1);
    world.invitations->ReplyToInvitation(2, 0x78, 1);
    EXPECT_TRUE(world.log.heard.empty());
    // A single step has to deliver both failures, in the order of the calls. The events carry the
    // values asked for, as there is no stored invitation to take them from.
    world.jobs.Step(false);
    const std::vector<Heard> heard = world.log.Take();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].type, Net::CancelInvitationEvent::kType);
    EXPECT_EQ(heard[0].succeeded, 0);
    EXPECT_EQ(heard[0].details.recipient, kBo + 1);
    EXPECT_EQ(heard[0].details.type, 1);
    EXPECT_EQ(heard[1].type, Net::ReplyToInvitationEvent::kType);
    EXPECT_EQ(heard[1].succeeded, 0);
    EXPECT_EQ(heard[1].answer, 1);
    EXPECT_EQ(heard[1].details.group, 0x78u);

    // These two match what is stored, so the platform is asked within the call itself; the checks
    // below come before any further step.
    world.invitations->CancelInvitation(1, kBo);
    world.invitations->ReplyToInvitation(2, 0x77, 1);
    ASSERT_EQ(world.platform.cancelled.size(), 1u);
    EXPECT_EQ(world.platform.cancelled[0].group, kMatch);
    ASSERT_EQ(world.platform.replies.size(), 1u);
    EXPECT_EQ(world.platform.replies[0].first.sender, kBo);
    EXPECT_EQ(world.platform.replies[0].second, 1);
    world.Settle();
    // The fake platform returned no jobs for them, so an event here would mean that the invitation
    // object announced success by itself.
    EXPECT_TRUE(world.log.heard.empty()) << "the platform's jobs report";

    // Starts with one entry to show that a failed query empties the list rather than leaving old
    // contents in it.
    std::vector<Details> list{Details{}};
    EXPECT_FALSE(world.invitations->GetReceivedInvitations(0, 1, list));
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(world.invitations->GetSentInvitations(0, 1, list));
}

// A request to be invited is answered by itself when it can be: 8 without a match, 1 with a
// match an invitation needs no password for (and the invitation goes out); with a password the
// player decides.
TEST(InvitationTest, RequestsToBeInvitedAreAnsweredWhenTheyCanBe)
{
    struct Case
    {
        const char* name;
        bool connected;
        std::u16string password;
        int32_t answer;  // -1: none, the arrival is reported
    };
    const Case cases[] = {
        {"not in a match", false, u"", Net::kInvitationRefuseNoMatch},
        {"in a match without password", true, u"", Net::kInvitationAccept},
        {"in a match with password", true, u"pw", -1},
    };
    for (const Case& c : cases)
    {
        World world;
        if (c.connected)
        {
            // Player 7 is the local profile, so the match already holds the one being asked, and
            // Bo, who asks, is not in it.
            world.context->Host(kMatch, c.password, {7});
        }
        world.invitations->OnInvitationReceived(Arrival(3, kAll), 0);
        world.Settle();
        const std::vector<Heard> heard = world.log.Take();
        // With a password set, the object neither replies nor invites; the request is passed on as
        // an arrival for the player to answer.
        if (c.answer < 0)
        {
            EXPECT_TRUE(world.platform.replies.empty()) << c.name;
            ASSERT_EQ(heard.size(), 1u) << c.name;
            EXPECT_EQ(heard[0].type, Net::ExtendInvitationReceivedEvent::kType) << c.name;
            EXPECT_EQ(heard[0].succeeded, 1) << c.name;
            EXPECT_EQ(heard[0].details.sender, kBo) << c.name;
            continue;
        }
        ASSERT_EQ(world.platform.replies.size(), 1u) << c.name;
        EXPECT_EQ(world.platform.replies[0].first.type, 3) << c.name;
        EXPECT_EQ(world.platform.replies[0].second, c.answer) << c.name;
        // Other events may be present, since accepting also sends an invitation that reports its
        // own outcome. What must not appear is the arrival, because the request has already been
        // answered.
        for (const Heard& event : heard)
        {
            EXPECT_NE(event.type, Net::ExtendInvitationReceivedEvent::kType) << c.name;
        }
        if (c.answer == Net::kInvitationAccept)
        {
            // Accepting leads to a second message: the request of type 3 from Bo is followed by a
            // match invitation of type 1 to Bo, carrying the id of the hosted match.
            ASSERT_EQ(world.platform.extended.size(), 1u) << c.name;
            EXPECT_EQ(world.platform.extended[0].type, 1) << c.name;
            EXPECT_EQ(world.platform.extended[0].group, kMatch) << c.name;
            EXPECT_EQ(world.platform.extended[0].recipient, kBo) << c.name;
        }
        else
        {
            EXPECT_TRUE(world.platform.extended.empty()) << c.name;
        }
    }
}

// A newer invitation into the same group replaces the one received, whose withdrawal is
// reported first; a withdrawal of one never received is only traced.
TEST(InvitationTest, ArrivalsReplaceTheirPredecessorAndWithdrawalsDropThem)
{
    World world;
    Details first = Arrival(1, kMatch);
    first.message = u"old";
    world.invitations->OnInvitationReceived(first, 0);
    // Same group but another type, so it stands beside the first one instead of replacing it.
    world.invitations->OnInvitationReceived(Arrival(2, kMatch), 0);
    world.log.Take();

    // Type and group both equal those of the first arrival, so that one is replaced. The last
    // argument, 1, comes back as the answer of the arrival event.
    world.invitations->OnInvitationReceived(Arrival(1, kMatch), 1);
    std::vector<Heard> heard = world.log.Take();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].type, Net::CancelInvitationReceivedEvent::kType);
    // The old message proves that the withdrawal describes the invitation that was dropped, not
    // the one taking its place.
    EXPECT_EQ(heard[0].details.message, u"old");
    EXPECT_EQ(heard[1].type, Net::ExtendInvitationReceivedEvent::kType);
    EXPECT_EQ(heard[1].answer, 1);
    ASSERT_EQ(world.Received().size(), 2u);
    // The replacement goes to the end: the list was type 1, type 2 and is now type 2, type 1.
    EXPECT_EQ(world.Received()[0].type, 2);

    testsupport::TraceCapture trace;
    world.invitations->OnCancelInvitationNotification(1, kMatch + 1);
    EXPECT_TRUE(world.log.heard.empty());
    EXPECT_EQ(trace.Count("OnCancelInvitationNotification - received unmatched cancel invitation "
                          "with details type:1 group:4353"),
              1u);
    // Group 0x1100 is now shared by both entries, so the type has to decide which one goes; the
    // match invitation stays.
    world.invitations->OnCancelInvitationNotification(2, kMatch);
    heard = world.log.Take();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].type, Net::CancelInvitationReceivedEvent::kType);
    ASSERT_EQ(world.Received().size(), 1u);
    EXPECT_EQ(world.Received()[0].type, 1);
}

// A sent invitation leaves the list when it is withdrawn, answered or 30 seconds old; the list
// never holds more than 64.
TEST(InvitationTest, SentInvitationsLeaveTheListAndTheListIsBounded)
{
    struct Case
    {
        const char* name;
        int32_t type;
        // Ends the first invitation in the way the case names. The lambdas capture nothing, which
        // lets them convert to this plain function pointer.
        void (*end)(World&);
        size_t left;  // Bo+1's invitation stays unless it ended too
        bool cancelledOnThePlatform;
    };
    const Case cases[] = {
        {"withdrawn", 1, [](World& w) { w.invitations->CancelInvitation(1, kBo); }, 1, true},
        {"withdrawn with its kind", 1, [](World& w) { w.invitations->CancelInvitationsOfType(1); },
         0, true},
        {"the recipient joined", 1,
         [](World& w) {
             // Hosting again with Bo in the player list makes him a player of the match. The next
             // Process drops his invitation, and the platform is not asked to withdraw it, as it
             // has served its purpose.
             w.context->Host(kMatch, u"", {7, kBo});
         },
         1, false},
        {"the request was answered", 3,
         [](World& w) { w.invitations->OnInvitationReceived(Arrival(1, 0x99, kBo), 0); }, 1, false},
        {"expired", 1, [](World& w) { w.calendar.seconds += 20; }, 1, true},
    };
    for (const Case& c : cases)
    {
        World world;
        world.context->Host(kMatch, u"", {7});
        world.Send(c.type, c.type == 1 ? kMatch : kAll, kBo);
        world.calendar.seconds += 10;
        world.Send(1, kMatch, kBo + 1);
        ASSERT_EQ(world.Sent().size(), 2u) << c.name;
        // Ten seconds have passed since the first invitation, so adding 30 - 11 = 19 brings it to
        // 29, one short of expiry. Process must keep both.
        world.calendar.seconds += Net::InvitationInternal::kExpirySeconds - 11;
        world.invitations->Process();
        EXPECT_EQ(world.Sent().size(), 2u) << c.name << ": 29 seconds keep them";
        // Goes back to second 10, so that in the cases that are not about age nothing expires.
        world.calendar.seconds -= 19;

        c.end(world);
        world.invitations->Process();
        const std::vector<Details> left = world.Sent();
        ASSERT_EQ(left.size(), c.left) << c.name;
        if (!left.empty())
        {
            EXPECT_EQ(left[0].recipient, kBo + 1) << c.name;
        }
        // Bo's invitation was sent first, so it is also the first withdrawn when a whole kind is.
        // The test for an empty list has to come before the access to its first element.
        const bool cancelledBo =
            !world.platform.cancelled.empty() && world.platform.cancelled[0].recipient == kBo;
        EXPECT_EQ(cancelledBo, c.cancelledOnThePlatform) << c.name;
    }

    World world;
    world.context->Host(kMatch, u"", {7});
    // Fills the list exactly, with recipients 100 to 163. The ids differ so that none is refused
    // as a duplicate, and all are requested before any job runs.
    for (uint64_t recipient = 100; recipient < 100 + Net::InvitationInternal::kMaxSentInvitations;
         ++recipient)
    {
        world.invitations->ExtendInvitation(1, kMatch, recipient, u"");
    }
    world.Settle();
    EXPECT_EQ(world.Sent().size(), Net::InvitationInternal::kMaxSentInvitations);
    world.log.Take();
    // The list is full, so this one has to be refused although it passes every check on the match
    // and the recipient.
    world.Send(1, kMatch, kBo);
    std::vector<Heard> heard = world.log.Take();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].succeeded, 0) << "a 65th";
    // The platform's own report cannot push the list over either.
    Details extra = heard[0].details;
    // Calls the completion directly with the refused details, going past the check made before
    // sending. Even a reported success has to become a failed event when there is no room, and the
    // list must not grow.
    world.invitations->OnExtendComplete(extra, true);
    heard = world.log.Take();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].succeeded, 0);
    EXPECT_EQ(world.Sent().size(), Net::InvitationInternal::kMaxSentInvitations);
    // Frees one place at once, without waiting for the platform. It raises no event here, so the
    // single one found below belongs to the new extension.
    world.invitations->CancelInvitation(1, 100);
    world.Send(1, kMatch, kBo);
    heard = world.log.Take();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].succeeded, 1) << "room again";
}
}  // namespace

namespace
{
// Over a real match hosted on the hub: a request to be invited is answered with 1 and a match
// invitation of the match's id goes out; a player of the match cannot be invited; once the
// host leaves, requests are answered with 8.
class InvitationIntoAMatchTest : public matchtest::MatchFixture
{
};

TEST_F(InvitationIntoAMatchTest, RequestsAreAnsweredFromTheMatchItself)
{
    matchtest::Machine& host = AddMachine(7);
    Host(host);
    // Replaces the id of the hosted match with the constant the expectations below use.
    host.match->GetMatchInfo()->matchID = kMatch;
    Net::AsyncJobDriver jobs;
    FakePlatform platform;
    FakeAccount account;
    EventLog log;
    Net::InvitationInternal invitations(
        &jobs, &platform, &account,
        Net::MakeInvitationContext({[&] { return host.match.get(); }, nullptr, nullptr, nullptr}),
        [&](const Net::Event& event) { log(event); });

    invitations.OnInvitationReceived(Arrival(3, kAll), 0);
    for (int pass = 0; pass < 4; ++pass)
    {
        jobs.Step(false);
    }
    ASSERT_EQ(platform.replies.size(), 1u);
    EXPECT_EQ(platform.replies[0].second, Net::kInvitationAccept);
    ASSERT_EQ(platform.extended.size(), 1u);
    EXPECT_EQ(platform.extended[0].group, kMatch);
    EXPECT_EQ(platform.extended[0].recipient, kBo);

    // User 7 is the host itself and so already at a station of the real match. The extension fails
    // its check and the platform still has only the one sent for Bo.
    invitations.ExtendInvitation(1, kMatch, 7, u"");
    for (int pass = 0; pass < 4; ++pass)
    {
        jobs.Step(false);
    }
    EXPECT_EQ(platform.extended.size(), 1u) << "the host's own player";
    EXPECT_EQ(log.heard.back().succeeded, 0);

    host.match->DisconnectAsync();
    // Disconnecting takes time, so the match has to be run until it reports the end; a request
    // arriving earlier could still find it connected.
    ASSERT_TRUE(RunUntil([&] { return !host.match->IsConnected(); }));
    invitations.OnInvitationReceived(Arrival(3, kAll, kBo + 1), 0);
    // The refusal reaches the platform within the arrival call, with no step of the driver in
    // between.
    ASSERT_EQ(platform.replies.size(), 2u);
    EXPECT_EQ(platform.replies[1].second, Net::kInvitationRefuseNoMatch);
}

// Leaving the match withdraws the match invitations this machine sent.
TEST_F(InvitationIntoAMatchTest, LeavingTheMatchWithdrawsItsInvitations)
{
    Net::AsyncJobDriver jobs;
    FakePlatform platform;
    FakeAccount account;
    EventLog log;
    // The machine needs the invitation object and that object needs the machine's match, so the
    // pointer starts as null and is set below. The lambda captures it by reference and sees the
    // later value; the context must not ask for the match before then.
    matchtest::Machine* host = nullptr;
    Net::InvitationInternal invitations(
        &jobs, &platform, &account,
        Net::MakeInvitationContext({[&] { return host->match.get(); }, nullptr, nullptr, nullptr}),
        [&](const Net::Event& event) { log(event); });
    // Handing over the invitation object ties it to the match, which is how it learns that the
    // match was left.
    host = &AddMachine(7, &invitations);
    Host(*host);
    host->match->GetMatchInfo()->matchID = kMatch;

    invitations.ExtendInvitation(1, kMatch, kBo, u"");
    for (int pass = 0; pass < 4; ++pass)
    {
        jobs.Step(false);
    }
    ASSERT_EQ(platform.extended.size(), 1u);
    // Shows that nothing was withdrawn while the match was up, so the withdrawal found below comes
    // from leaving.
    ASSERT_TRUE(platform.cancelled.empty());

    host->match->DisconnectAsync();
    ASSERT_TRUE(RunUntil([&] { return !host->match->IsConnected(); }));
    // The local driver is not stepped after the disconnect: the withdrawal goes to the platform
    // while the match shuts down, not through a later job.
    ASSERT_EQ(platform.cancelled.size(), 1u);
    EXPECT_EQ(platform.cancelled[0].type, 1);
    EXPECT_EQ(platform.cancelled[0].recipient, kBo);
}
}  // namespace
