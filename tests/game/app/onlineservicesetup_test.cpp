// The switches "onlineservice" and "onlineuser": a service to log in to, or the reason the
// program stays offline.
#include "game/game/src/app/onlineservicesetup.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/platform/options.h"
#include "kits/steam/steamclient.h"
#include "shared/network/core/invitationevents.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "shared/network/internal/interfaces/networkmanager.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"
#include "support/invitationrecorder.h"

namespace
{
// Success fills host, port and user and leaves the error empty. A false result has two meanings,
// told apart by the error: empty when no switch was given, a reason when the switches are refused.
TEST(OnlineServiceSetupTest, ReadsAnAddressAPortAndAUser)
{
    OnlineServiceAddress out;
    std::string error;
    ASSERT_TRUE(ParseOnlineServiceSwitches("127.0.0.1:41873", "alice", out, error)) << error;
    EXPECT_EQ(out.host, "127.0.0.1");
    EXPECT_EQ(out.port, 41873);
    EXPECT_EQ(out.user, "alice");
    EXPECT_TRUE(error.empty());
    // 65535 is the highest port accepted; the refusal cases below try 65536. The name localhost
    // passes although other host names are refused as no IPv4 address.
    ASSERT_TRUE(ParseOnlineServiceSwitches("localhost:65535", "bob", out, error)) << error;
    EXPECT_EQ(out.host, "localhost");
    EXPECT_EQ(out.port, 65535);

    // Neither switch: offline without a word.
    EXPECT_FALSE(ParseOnlineServiceSwitches(nullptr, nullptr, out, error));
    EXPECT_TRUE(error.empty());
}

TEST(OnlineServiceSetupTest, RefusesBadAddressesPortsAndMissingUsers)
{
    struct Case
    {
        const char* address;
        const char* user;
        const char* reason;  // a part of the error
    };
    // One byte over the limit of 255. The table keeps a pointer into this string, so it has to
    // outlive the cases.
    const std::string longName(256, 'a');
    // The port must lie in range and be the whole text after the colon, so "41873x" is refused and
    // not read as 41873. An empty user counts as a missing one, while a user without an address is
    // an error of its own, not a quiet offline start.
    const Case cases[] = {
        {"", "alice", "wants ADDRESS:PORT"},
        {"127.0.0.1", "alice", "wants ADDRESS:PORT"},
        {"example.org:41873", "alice", "no IPv4 address"},
        {"127.0.0.256:41873", "alice", "no IPv4 address"},
        {":41873", "alice", "no IPv4 address"},
        {"127.0.0.1:", "alice", "no port from 1 to 65535"},
        {"127.0.0.1:0", "alice", "no port from 1 to 65535"},
        {"127.0.0.1:65536", "alice", "no port from 1 to 65535"},
        {"127.0.0.1:-1", "alice", "no port from 1 to 65535"},
        {"127.0.0.1:41873x", "alice", "no port from 1 to 65535"},
        {"127.0.0.1:41873", nullptr, "needs the switch 'onlineuser'"},
        {"127.0.0.1:41873", "", "needs the switch 'onlineuser'"},
        {"127.0.0.1:41873", longName.c_str(), "over 255 bytes"},
        {nullptr, "alice", "without 'onlineservice'"},
    };
    for (const Case& c : cases)
    {
        OnlineServiceAddress out;
        std::string error;
        EXPECT_FALSE(ParseOnlineServiceSwitches(c.address, c.user, out, error))
            << (c.address != nullptr ? c.address : "(none)");
        EXPECT_NE(error.find(c.reason), std::string::npos)
            << (c.address != nullptr ? c.address : "(none)") << ": " << error;
        EXPECT_TRUE(out.host.empty());
    }
}

// The command line reaches the Steam client's configuration; a bad one leaves it offline.
TEST(OnlineServiceSetupTest, ConfiguresTheClientFromTheCommandLine)
{
    const char* good[] = {"afl2", "-onlineservice", "127.0.0.1:41873", "-onlineuser", "alice"};
    // The count includes the program name: 1 plus two switches with a value each makes 5.
    Plat::Options::SetCommandLine(5, good);
    EXPECT_TRUE(ConfigureOnlineService());
    EXPECT_TRUE(SteamKit::IsOnlineServiceConfigured());

    const char* noUser[] = {"afl2", "-onlineservice", "127.0.0.1:41873"};
    Plat::Options::SetCommandLine(3, noUser);
    // Runs straight after a good configuration, so the client being unconfigured afterwards shows
    // that a refused command line also takes back the earlier service.
    EXPECT_FALSE(ConfigureOnlineService());
    EXPECT_FALSE(SteamKit::IsOnlineServiceConfigured());

    const char* none[] = {"afl2"};
    Plat::Options::SetCommandLine(1, none);
    EXPECT_FALSE(ConfigureOnlineService());
    EXPECT_FALSE(SteamKit::IsOnlineServiceConfigured());
}

// A network manager that counts the start-up invitation checks, with an account that is logged
// in once told so.
class LoginAccount : public Net::LocalAccount
{
public:
    LoginAccount() : LocalAccount({}) {}
    bool IsLoggedIn(int32_t controller) const override { return controller == 0 && loggedIn; }
    bool loggedIn = false;
};

using AnswerRecorder = testsupport::InvitationRecorder;

// Hands out its own members as the invitation and account interfaces, so it must outlive whatever
// still uses those pointers.
class InvitationNetwork : public Net::NetworkManager
{
public:
    Net::InvitationInterface* GetInvitationInterface() override { return &invitations; }
    AnswerRecorder invitations;
    bool CheckForStartupInvitation() override
    {
        ++checks;
        // True means that the check found a lobby; NoLobby below overrides this to report none.
        return true;
    }
    Net::AccountInterface* GetAccountInterface() override
    {
        return withAccount ? &account : nullptr;
    }
    LoginAccount account;
    bool withAccount = true;
    int checks = 0;
};

// Polls six times per case and notes the pass in which Poll returns true. With a login at pass 3,
// passes 0 to 2 must give false, pass 3 true, and passes 4 and 5 false again because the check is
// already made.
TEST(StartupInvitationTest, AsksOnceAndOnlyAfterTheLogin)
{
    struct Case
    {
        bool serviceConfigured;
        bool withAccount;
        int loginAtPass;    // -1: never
        int checkedAtPass;  // -1: never
    };
    const Case cases[] = {
        {false, true, -1, 0},  // no service: at once
        {false, false, -1, 0}, {true, true, 0, 0},
        {true, true, 3, 3},                            // waits for the service to let the user in
        {true, true, -1, -1},  {true, false, -1, -1},  // no account, no login
    };
    for (const Case& c : cases)
    {
        InvitationNetwork network;
        network.withAccount = c.withAccount;
        StartupInvitation startup;
        int askedAt = -1;
        for (int pass = 0; pass < 6; ++pass)
        {
            // The first condition is needed for the cases that never log in: with -1 alone, pass 0
            // >= -1 would count as logged in at once.
            network.account.loggedIn = c.loginAtPass >= 0 && pass >= c.loginAtPass;
            if (startup.Poll(&network, c.serviceConfigured))
            {
                EXPECT_EQ(askedAt, -1) << "asked twice";
                askedAt = pass;
            }
        }
        EXPECT_EQ(askedAt, c.checkedAtPass) << c.serviceConfigured << c.loginAtPass;
        // Counts the calls that reached the network, so a Poll that returned true without
        // checking, or checked again silently, fails here.
        EXPECT_EQ(network.checks, c.checkedAtPass >= 0 ? 1 : 0);
        EXPECT_EQ(startup.IsChecked(), c.checkedAtPass >= 0);
    }
    StartupInvitation none;
    // Without a network there is nothing to ask, even when no login has to be awaited, and the
    // check stays open.
    EXPECT_FALSE(none.Poll(nullptr, false));
    EXPECT_FALSE(none.IsChecked());
}

// The invitation the check makes arrives chosen by the user: the first usable match invitation
// after a check that found a lobby is accepted, once; nothing else is answered.
TEST(StartupInvitationTest, TheChosenMatchInvitationIsAccepted)
{
    // An answer of 1 marks an invitation the user has chosen, 0 one still undecided. The group
    // tells the arrivals apart in the recorder.
    const auto arrival = [](int32_t type, uint64_t group, int32_t answer, bool usable)
    {
        Net::InvitationDetails details;
        details.type = type;
        details.group = group;
        return Net::ExtendInvitationReceivedEvent(details, answer, usable);
    };
    InvitationNetwork network;
    StartupInvitation startup;
    startup.OnInvitationEvent(arrival(Net::InvitationDetails::kTypeMatch, 5, 1, true));
    EXPECT_TRUE(network.invitations.answers.empty()) << "before the check";
    // With no service configured the check is made in the first poll, without a login. The event
    // handler takes no network, so the accept goes out through the one passed here, which must
    // live as long as events arrive.
    ASSERT_TRUE(startup.Poll(&network, false));
    const struct
    {
        int32_t type;
        int32_t answer;
        // Each entry differs in one property from the accepted combination: a match invitation,
        // answer 1, usable.
        bool usable;
    } ignored[] = {
        {Net::InvitationDetails::kTypeMatch, 0, true},   // not chosen yet
        {Net::InvitationDetails::kTypeMatch, 1, false},  // could not be used
        {2, 1, true},                                    // a party's
    };
    for (const auto& c : ignored)
    {
        startup.OnInvitationEvent(arrival(c.type, 6, c.answer, c.usable));
    }
    EXPECT_TRUE(network.invitations.answers.empty());
    startup.OnInvitationEvent(arrival(Net::InvitationDetails::kTypeMatch, 7, 1, true));
    // Identical to the one before except for its group. A single answer for group 7 shows that the
    // first is taken and the second left alone, and that the ignored arrivals did not use up the
    // one accept.
    startup.OnInvitationEvent(arrival(Net::InvitationDetails::kTypeMatch, 8, 1, true));
    ASSERT_EQ(network.invitations.answers.size(), 1u);
    EXPECT_EQ(network.invitations.answers[0].group, 7u);
    EXPECT_EQ(network.invitations.answers[0].answer, Net::kInvitationAccept);
    EXPECT_TRUE(startup.IsAnswered());

    // A check that found no lobby answers nothing.
    class NoLobby : public InvitationNetwork
    {
    public:
        bool CheckForStartupInvitation() override { return false; }
    } none;
    StartupInvitation quiet;
    // Poll returns true because the check was made, whatever it found. The arrival below would be
    // accepted after a successful check, so the missing lobby is what keeps it unanswered.
    ASSERT_TRUE(quiet.Poll(&none, false));
    quiet.OnInvitationEvent(arrival(Net::InvitationDetails::kTypeMatch, 9, 1, true));
    EXPECT_TRUE(none.invitations.answers.empty());
}
}  // namespace
