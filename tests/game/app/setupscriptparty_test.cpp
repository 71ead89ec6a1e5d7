// The party functions of the game-setup script interface: their argument rules, their answers
// without a network manager, and joining the party a named host invited this machine into; and
// the news items read.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apptestfolder.h"
#include "engine/velloc/velloc.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/app/lua/setupscript.h"
#include "shared/network/core/listener.h"
#include "shared/network/core/newsevents.h"
#include "shared/network/internal/interfaces/invitationdetails.h"
#include "shared/network/internal/interfaces/networkmanager.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"

using ::testing::HasSubstr;

namespace
{
// Holds the invitations received; records the answers.
class ReceivedInvitations : public Net::InvitationInterface
{
public:
    void ExtendInvitation(int32_t, uint64_t, uint64_t, const std::u16string&) override {}
    void CancelInvitation(int32_t, uint64_t) override {}
    // An answer is noted and nothing more: the invitation stays in the received list, so a test
    // can check exactly what was sent.
    void ReplyToInvitation(int32_t type, uint64_t group, int32_t answer) override
    {
        replies.push_back({type, group, answer});
    }
    // An empty list with true means "asked and none there", which differs from a failed request.
    bool GetSentInvitations(int32_t, int32_t,
                            std::vector<Net::InvitationDetails>& out) const override
    {
        out.clear();
        return true;
    }
    // The type asked for is ignored and the whole list returned, so match invitations reach the
    // caller as well and PartyJoin has to pick by type itself.
    bool GetReceivedInvitations(int32_t, int32_t,
                                std::vector<Net::InvitationDetails>& out) const override
    {
        out = received;
        return true;
    }

    struct Reply
    {
        int32_t type;
        uint64_t group;
        int32_t answer;
    };
    std::vector<Net::InvitationDetails> received;
    std::vector<Reply> replies;
};

// Becomes the installed network manager on construction and is taken out again on destruction,
// before its invitations member goes. Declaring one in a test body is enough to connect PartyJoin
// to the held invitations.
class InvitationNetwork : public Net::NetworkManager
{
public:
    InvitationNetwork() { InstallForTests(this); }
    ~InvitationNetwork() override { InstallForTests(nullptr); }
    Net::InvitationInterface* GetInvitationInterface() override { return &invitations; }
    ReceivedInvitations invitations;
};

// Holds the news items a test gives; counts the reads.
class HeldNews : public Net::NewsInterface
{
public:
    int32_t NewsReserved() override { return 0; }
    // Hands over the items at once and reports success, but dispatches no event. The test sends
    // the event itself and can so look at the time between the request and the arrival.
    bool GetNews(std::vector<Net::NewsItem>& out, std::u16string& date) override
    {
        ++reads;
        out = items;
        date.clear();
        return true;
    }
    bool GetTips(std::vector<std::u16string>&) override { return false; }
    bool GetOnlineStats(Net::OnlineStatsRecord&) override { return true; }
    void SetNewsFeedAddress(const std::u16string&) override {}

    std::vector<Net::NewsItem> items;
    int reads = 0;
};

// Installed for its own lifetime, like the invitation network, but offering the news interface so
// that NewsItemsRead has something to ask.
class NewsNetwork : public Net::NetworkManager
{
public:
    NewsNetwork() { InstallForTests(this); }
    ~NewsNetwork() override { InstallForTests(nullptr); }
    Net::NewsInterface* GetNewsInterface() override { return &news; }
    HeldNews news;
};

class SetupScriptPartyTest : public AppTestFolder
{
protected:
    void SetUp() override
    {
        AppTestFolder::SetUp();
        m_setup.Register(m_state);
    }
    // Returns "" when the script ran through and the Lua error otherwise. Conditions are written
    // as asserts in the script, so a false one shows up here as error text.
    std::string Run(const char* text)
    {
        return m_state.RunString(text, false) ? std::string() : m_state.GetLastError();
    }

    GameInfo m_info;
    Velloc m_state{"setup party test", false};
    SetupScript m_setup{m_info, nullptr};
};

TEST_F(SetupScriptPartyTest, ArgumentsAndAnswersWithoutANetwork)
{
    // The sizes 1 and 9 lie just outside the range of 2 to 8, and the message repeats the value
    // given.
    EXPECT_THAT(Run("PartyHost(1)"), HasSubstr("a party holds 2 to 8 players, not 1"));
    EXPECT_THAT(Run("PartyHost(9)"), HasSubstr("not 9"));
    EXPECT_THAT(Run("PartyJoin('')"), HasSubstr("the party host's user name is needed"));
    EXPECT_THAT(Run("PartyText('')"), HasSubstr("party text is needed"));
    // Size 3 passes the argument check, so what is left is the missing network, which is answered
    // with false instead of an error.
    EXPECT_EQ(Run("assert(not PartyHost(3))"), "");
    EXPECT_EQ(Run("assert(not PartyInvite('bob'))"), "");
    EXPECT_EQ(Run("assert(PartyState() == 'none')"), "");
    EXPECT_EQ(Run("assert(PartyMemberCount() == 0 and PartyLinesHeard() == 0)"), "");
    EXPECT_EQ(Run("PartyLeave()"), "");
    EXPECT_EQ(Run("assert(not OnlineReady())"), "");
    EXPECT_THAT(Run("VoiceSource('')"), HasSubstr("a wave file is needed"));
    // A file that does not exist gives false, while an empty name is an error: the first can
    // happen at run time, the second is a wrong call.
    EXPECT_EQ(Run("assert(not VoiceSource('no/such/tone.wav'))"), "");
    EXPECT_EQ(Run("assert(not VoiceHeardFrom('bob'))"), "");
    // Here -1 stands for no news read, so that 0 stays free for a feed without items.
    EXPECT_EQ(Run("assert(NewsItemsRead() == -1)"), "");
    // Type 255 is refused although the size 3 is valid, and in the next call type 6 passes but
    // size 1 does not. With both valid the start simply answers false.
    EXPECT_THAT(Run("QuickMatchStart(255, 3)"), HasSubstr("invalid quick-match type (255)"));
    EXPECT_THAT(Run("QuickMatchStart(6, 1)"), HasSubstr("2 to 8 players, not 1"));
    EXPECT_EQ(Run("assert(not QuickMatchStart(6, 3) and not QuickMatchStarted())"), "");
}

TEST_F(SetupScriptPartyTest, JoinAcceptsOnlyTheNamedHostsPartyInvitation)
{
    InvitationNetwork network;
    // Each of the two invitations fails on one point: this one has the right sender but is for a
    // match, the other is for a party but from carol. Joining alice must match both sender and
    // type.
    Net::InvitationDetails match;
    match.type = Net::InvitationDetails::kTypeMatch;
    match.senderName = u"alice";
    match.group = 5;
    Net::InvitationDetails party;
    party.type = Net::InvitationDetails::kTypeParty;
    party.senderName = u"carol";
    party.group = 6;
    network.invitations.received = {match, party};
    EXPECT_EQ(Run("assert(not PartyJoin('alice'))"), "");  // no party invitation from alice yet
    // The vector holds copies, so this changes a new invitation and leaves carol's as it was. The
    // capital letter also shows that the name is compared without regard to case.
    party.senderName = u"Alice";                           // the name as the host's friends see it
    network.invitations.received.push_back(party);
    EXPECT_EQ(Run("assert(PartyJoin('alice'))"), "");
    // Exactly one reply also proves that the refused first call answered nobody. It is an ASSERT
    // because the lines below read element 0.
    ASSERT_EQ(network.invitations.replies.size(), 1u);
    EXPECT_EQ(network.invitations.replies[0].type, Net::InvitationDetails::kTypeParty);
    EXPECT_EQ(network.invitations.replies[0].group, 6u);
    EXPECT_EQ(network.invitations.replies[0].answer, 1);
}
// The news items count once the feed arrived (the news listeners hear it); every read asks the
// news interface, which starts the fetch.
TEST_F(SetupScriptPartyTest, NewsItemsCountOnceTheFeedArrived)
{
    NewsNetwork network;
    // Three default items are enough, as the test looks at their number and not at their content.
    network.news.items.resize(3);
    // Still -1 although the interface has just returned three items with success: the count is
    // taken from the event, not from this call's result.
    EXPECT_EQ(Run("assert(NewsItemsRead() == -1)"), "");
    EXPECT_EQ(network.news.reads, 1);
    Net::ListenerRegistry::Instance().DispatchEvent(Net::GetNewsEvent(network.news.items));
    EXPECT_EQ(Run("assert(NewsItemsRead() == 3)"), "");
    // The second read asked the interface again, even though the count was known by then.
    EXPECT_EQ(network.news.reads, 2);
}
}  // namespace
