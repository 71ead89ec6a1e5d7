#include <gtest/gtest.h>

#include "kits/steam/steamclient.h"
#include "shared/network/core/accountinternal.h"
#include "shared/network/core/networkmanagerinternal.h"
#include "shared/network/core/serviceinterface.h"
#include "shared/network/steam/steamloginservice.h"
#include "shared/network/steam/steamservice.h"
#include "steamfakes.h"

namespace
{
// The network manager with the Steam service set's builder installed.
class SteamNetworkManagerTest : public steamtest::SteamFixture
{
protected:
    void SetUp() override
    {
        SteamFixture::SetUp();
        Net::SetPlatformServiceSetFactory(&Net::SteamService::CreateServiceSet);
    }
    void TearDown() override
    {
        Net::NetworkManager::Destroy();
        Net::SetPlatformServiceSetFactory(nullptr);
        SteamAPI_Shutdown();
        SteamFixture::TearDown();
    }

    static Net::NetworkManagerInternal* Create()
    {
        Net::NetworkManager::Create("AFL2", u"Ashfall II", 19, u"", nullptr, 0, nullptr);
        return Net::NetworkManagerInternal::Get();
    }
};

TEST_F(SteamNetworkManagerTest, WithoutAClientThePlainBasesAreBuilt)
{
    Net::NetworkManagerInternal* manager = Create();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(dynamic_cast<Net::SteamService*>(manager->GetServiceSet()), nullptr);
    EXPECT_EQ(Net::SteamService::Get(), nullptr);
    EXPECT_EQ(manager->GetServiceSet()->CountServices(), 17);
}

TEST_F(SteamNetworkManagerTest, WithAClientTheSteamSetLogsInThroughTheUpdate)
{
    ASSERT_TRUE(SteamAPI_Init());
    Net::NetworkManagerInternal* manager = Create();
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(Net::SteamService::Get(), manager->GetServiceSet());
    EXPECT_EQ(manager->GetServiceSet()->CountServices(), 17);
    EXPECT_NE(dynamic_cast<Net::SteamLoginService*>(manager->GetServiceSet()->GetLoginService()),
              nullptr);

    steamtest::AccountEventLog log;
    manager->Update();
    manager->Update();
    user.loggedOn = true;
    manager->Update();
    manager->Update();
    ASSERT_EQ(log.Count(Net::kAccountEventLogin), 2);
    EXPECT_EQ(log.Count(Net::kAccountEventConnect), 1);
    auto* account = dynamic_cast<Net::AccountInternal*>(manager->GetAccountInterface());
    ASSERT_NE(account, nullptr);
    EXPECT_TRUE(account->IsConnected());
    EXPECT_TRUE(account->IsSignedIn(0));
    Net::UserInfo info;
    ASSERT_TRUE(account->GetUserInfo(0, info));
    EXPECT_EQ(info.userID, user.id.ToUint64());
    EXPECT_EQ(info.name, u"alice");

    Net::NetworkManager::Destroy();
    EXPECT_EQ(Net::SteamService::Get(), nullptr);
}
}  // namespace
