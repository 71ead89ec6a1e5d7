/*
 * Checks how the life of the offline Steam client governs its interfaces: the accessors give null
 * until SteamAPI_Init and again after SteamAPI_Shutdown, unless a test has installed an object of
 * its own, which then takes precedence. Client state, counters and installed interfaces are shared
 * by the whole process, so each test has to leave the client stopped. State recorded during a run,
 * such as the notification corner and overlay requests, starts afresh with the next SteamAPI_Init.
 */
#include "kits/steam/steamclient.h"

#include <gtest/gtest.h>

#include <string>

#include "kits/steam/steamapps.h"
#include "kits/steam/steamfriends.h"
#include "kits/steam/steamoffline.h"
#include "kits/steam/steamutils.h"

namespace
{
class SteamClientTest : public ::testing::Test
{
protected:
    // Runs even when an ASSERT ends a test early, so the next one still finds a stopped client and
    // no installed interfaces. A test that already stopped the client is fine, since a second
    // shutdown does nothing.
    void TearDown() override
    {
        SteamAPI_Shutdown();
        SteamKit::SetAppsForTesting(nullptr);
        SteamKit::SetUtilsForTesting(nullptr);
    }
};

TEST_F(SteamClientTest, InterfacesExistOnlyWhileTheClientRuns)
{
    ASSERT_FALSE(SteamKit::IsClientRunning());
    EXPECT_EQ(SteamApps(), nullptr);
    EXPECT_EQ(SteamUtils(), nullptr);

    // The counters run on across tests in one process, so the checks compare with these starting
    // values instead of with 0 or 1.
    const int starts = SteamKit::GetInitCount();
    const int stops = SteamKit::GetShutdownCount();
    ASSERT_TRUE(SteamAPI_Init());
    EXPECT_TRUE(SteamAPI_Init());  // a second start changes nothing
    EXPECT_EQ(SteamKit::GetInitCount(), starts + 1);

    ASSERT_NE(SteamApps(), nullptr);
    EXPECT_EQ(std::string(SteamApps()->GetCurrentGameLanguage()), "english");
    EXPECT_FALSE(SteamApps()->BIsVACBanned());
    ASSERT_NE(SteamUtils(), nullptr);
    EXPECT_EQ(std::string(SteamUtils()->GetIPCountry()), "US");

    SteamAPI_Shutdown();
    SteamAPI_Shutdown();  // stopping a stopped client does nothing
    EXPECT_EQ(SteamKit::GetShutdownCount(), stops + 1);
    EXPECT_EQ(SteamApps(), nullptr);
    EXPECT_EQ(SteamUtils(), nullptr);
}

TEST_F(SteamClientTest, NotificationCornerIsRememberedUntilTheNextStart)
{
    ASSERT_TRUE(SteamAPI_Init());
    EXPECT_EQ(SteamKit::GetOfflineNotificationPosition(), SteamNotificationPosition::TopLeft);
    // The new corner differs from the one a start sets, otherwise neither the change nor the later
    // reset would show.
    SteamUtils()->SetOverlayNotificationPosition(SteamNotificationPosition::TopRight);
    EXPECT_EQ(SteamKit::GetOfflineNotificationPosition(), SteamNotificationPosition::TopRight);

    SteamAPI_Shutdown();
    ASSERT_TRUE(SteamAPI_Init());
    EXPECT_EQ(SteamKit::GetOfflineNotificationPosition(), SteamNotificationPosition::TopLeft);
}

// Derives from the offline implementation and replaces just two methods, while FakeApps below
// implements the interface directly. Their answers, DE and polish, differ from the built-in US and
// english, so each check shows which object replied.
class FakeUtils : public SteamKit::OfflineUtils
{
public:
    const char* GetIPCountry() override { return "DE"; }
    void SetOverlayNotificationPosition(SteamNotificationPosition position) override
    {
        last = position;
    }
    SteamNotificationPosition last = SteamNotificationPosition::TopLeft;
};

class FakeApps : public ISteamApps
{
public:
    bool BIsVACBanned() override { return true; }
    const char* GetCurrentGameLanguage() override { return "polish"; }
};

TEST_F(SteamClientTest, InterfacesInstalledByTestsWinWithOrWithoutTheClient)
{
    FakeUtils utils;
    FakeApps apps;
    SteamKit::SetUtilsForTesting(&utils);
    SteamKit::SetAppsForTesting(&apps);
    // No client runs yet, so without the installed objects both accessors would give null.
    EXPECT_EQ(SteamUtils(), &utils);
    EXPECT_EQ(SteamApps(), &apps);

    ASSERT_TRUE(SteamAPI_Init());
    EXPECT_EQ(std::string(SteamUtils()->GetIPCountry()), "DE");
    EXPECT_EQ(std::string(SteamApps()->GetCurrentGameLanguage()), "polish");

    // Removed while the client still runs, so the built-in interfaces must reappear without
    // another start. It also happens before the two local objects go out of scope.
    SteamKit::SetUtilsForTesting(nullptr);
    SteamKit::SetAppsForTesting(nullptr);
    EXPECT_EQ(std::string(SteamUtils()->GetIPCountry()), "US");
    EXPECT_EQ(std::string(SteamApps()->GetCurrentGameLanguage()), "english");
}
}  // namespace

namespace
{
// The offline overlay opens nothing: it records the request, and a new start forgets it.
TEST(SteamFriendsTest, OverlayRequestsAreRecordedWhileTheClientRuns)
{
    ASSERT_FALSE(SteamKit::IsClientRunning());
    EXPECT_EQ(SteamFriends(), nullptr);
    ASSERT_TRUE(SteamAPI_Init());
    ASSERT_NE(SteamFriends(), nullptr);
    EXPECT_EQ(SteamKit::GetOfflineOverlayRequestCount(), 0);
    SteamFriends()->ActivateGameOverlayToUser("steamid", 76561190000000001ull);
    // A null dialog name is accepted: the request still counts, and its name is recorded as an
    // empty string.
    SteamFriends()->ActivateGameOverlayToUser(nullptr, 7);
    EXPECT_EQ(SteamKit::GetOfflineOverlayRequestCount(), 2);
    EXPECT_EQ(SteamKit::GetLastOfflineOverlayRequest().dialog, "");
    EXPECT_EQ(SteamKit::GetLastOfflineOverlayRequest().steamID, 7u);
    SteamAPI_Shutdown();
    EXPECT_EQ(SteamFriends(), nullptr);
    ASSERT_TRUE(SteamAPI_Init());
    EXPECT_EQ(SteamKit::GetOfflineOverlayRequestCount(), 0);
    EXPECT_EQ(SteamKit::GetLastOfflineOverlayRequest().steamID, 0u);
    // This test uses no fixture, so it has to stop the client itself for those that follow.
    SteamAPI_Shutdown();
}
}  // namespace
