// The friends object and the account's files over the Steam service set, through the network
// manager's update: what a logged-in program sees.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "kits/steam/steamclient.h"
#include "kits/steam/steamremotestorage.h"
#include "shared/network/core/accountinternal.h"
#include "shared/network/core/networkmanagerinternal.h"
#include "shared/network/core/relationshipinternal.h"
#include "shared/network/core/serviceinterface.h"
#include "shared/network/steam/steamaccountservice.h"
#include "shared/network/steam/steamrelationshipservice.h"
#include "shared/network/steam/steamservice.h"
#include "steamfakes.h"

namespace
{
// A user id made from a plain account number, and the one friend the fake below knows.
const CSteamID kBob = steamtest::User(200);

// Bob is a friend, in whatever game `game` says.
class FriendlyFriends : public steamtest::FakeFriends
{
public:
    // The flags argument is ignored, so Bob is counted whatever kind of friend is asked for. Count
    // and index have to agree: index 0 is Bob, and other indices give a default id.
    int GetFriendCount(int) override { return 1; }
    CSteamID GetFriendByIndex(int index, int) override { return index == 0 ? kBob : CSteamID(); }
    EFriendRelationship GetFriendRelationship(CSteamID user) override
    {
        return user == kBob ? k_EFriendRelationshipFriend : k_EFriendRelationshipNone;
    }
    EPersonaState GetFriendPersonaState(CSteamID user) override
    {
        return user == kBob ? state : k_EPersonaStateOffline;
    }
    bool GetFriendGamePlayed(CSteamID user, FriendGameInfo_t* info) override
    {
        // A game of 0 stands for not playing. The answer is then false and `info` is left
        // untouched, so a caller may read it only after true.
        if (user != kBob || game == 0)
        {
            return false;
        }
        info->m_gameID = game;
        return true;
    }

    // Both fields are read afresh at each call, so a test moves Bob by assigning them. Assigning
    // posts no callback; the notice has to be posted separately.
    EPersonaState state = k_EPersonaStateOnline;
    AppId_t game = 0;
};

// Keeps the files in memory under exactly the name it is given. The map is case-sensitive, so a
// test can see how the caller spelled the name.
class NamedFiles : public SteamKit::OfflineRemoteStorage
{
public:
    bool FileWrite(const char* name, const void* data, int32_t size) override
    {
        const auto* bytes = static_cast<const char*>(data);
        // The length is taken from `size`, so bytes after a zero are kept. Writing a name again
        // replaces the old content.
        files[name].assign(bytes, bytes + size);
        return true;
    }
    bool FileExists(const char* name) override { return files.count(name) == 1; }
    int32_t GetFileSize(const char* name) override
    {
        // The existence check comes first because operator[] would insert an empty entry, and
        // FileExists would then report a file nobody wrote.
        return FileExists(name) ? static_cast<int32_t>(files[name].size()) : 0;
    }

    std::map<std::string, std::string> files;
};

class SteamFriendsAndFilesTest : public steamtest::SteamFixture
{
protected:
    void SetUp() override
    {
        SteamFixture::SetUp();
        SteamKit::SetFriendsForTesting(&bobsFriend);
        SteamKit::SetRemoteStorageForTesting(&storage);
        // The factory has to be set before LoggedIn creates the manager, whose service set the
        // tests expect to be Steam's.
        Net::SetPlatformServiceSetFactory(&Net::SteamService::CreateServiceSet);
    }
    void TearDown() override
    {
        // The manager goes first, while the factory, Steam and the storage fake are still in
        // place.
        Net::NetworkManager::Destroy();
        Net::SetPlatformServiceSetFactory(nullptr);
        SteamAPI_Shutdown();
        SteamKit::SetRemoteStorageForTesting(nullptr);
        SteamFixture::TearDown();
    }

    // A manager logged in online as the fixture's user, its profile selected.
    Net::NetworkManagerInternal* LoggedIn()
    {
        // EXPECT is used because gtest's ASSERT macros return without a value, which does not
        // compile in a function returning a pointer.
        EXPECT_TRUE(SteamAPI_Init());
        Net::NetworkManager::Create("AFL2", u"Ashfall II", 19, u"", nullptr, 0, nullptr);
        Net::NetworkManagerInternal* manager = Net::NetworkManagerInternal::Get();
        // The user is logged on only after the manager exists, so the login has to be picked up by
        // the updates that follow.
        user.loggedOn = true;
        for (int update = 0; update < 4; ++update)
        {
            manager->Update();
        }
        return manager;
    }

    FriendlyFriends bobsFriend;
    NamedFiles storage;
};

TEST_F(SteamFriendsAndFilesTest, TheSteamServicesFillTheirSlots)
{
    Net::NetworkManagerInternal* manager = LoggedIn();
    ASSERT_NE(manager, nullptr);
    EXPECT_NE(
        dynamic_cast<Net::SteamAccountService*>(manager->GetServiceSet()->GetAccountService()),
        nullptr);
    EXPECT_NE(dynamic_cast<Net::SteamRelationshipService*>(
                  manager->GetServiceSet()->GetRelationshipService()),
              nullptr);
    ASSERT_NE(manager->GetAccount(), nullptr);
    EXPECT_TRUE(manager->GetAccount()->HasOnlineLogin());
    EXPECT_EQ(manager->GetAccount()->GetProfileIndexOfUser(user.id.ToUint64()), 0);
}

TEST_F(SteamFriendsAndFilesTest, AFriendInThisGameIsSeenAndFollowed)
{
    // Set before the login so that Bob is in this program's own game from the start. Without
    // SteamUtils it would be 0, which means no game, and the assert below stops the test.
    bobsFriend.game = SteamUtils() != nullptr ? SteamUtils()->GetAppID() : 0;
    Net::NetworkManagerInternal* manager = LoggedIn();
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(bobsFriend.game, 0u);
    Net::RelationshipInterface* relationships = manager->GetRelationshipInterface();
    ASSERT_NE(relationships, nullptr);
    const uint64_t local = user.id.ToUint64();

    // A look-up asks for the list (when nothing has yet); the updates fetch it.
    std::vector<Net::RelationshipRecord> friends;
    // This first look-up succeeds even before the list is there, so the content of `friends` is
    // checked only after the two updates.
    EXPECT_TRUE(relationships->GetRelationships(0, Net::RelationshipRecord::kFriend, friends));
    manager->Update();
    manager->Update();
    ASSERT_TRUE(relationships->GetRelationships(0, Net::RelationshipRecord::kFriend, friends));
    ASSERT_EQ(friends.size(), 1u);
    EXPECT_EQ(friends[0].otherId, kBob.ToUint64());
    // Starts at a value that is neither of the expected ones, 2 and 0, so an unwritten result
    // cannot pass.
    int32_t state = -1;
    EXPECT_TRUE(relationships->GetOnlineState(local, kBob.ToUint64(), state));
    EXPECT_EQ(state, 2);
    EXPECT_EQ(relationships->GetRelationship(kBob.ToUint64()),
              Net::RelationshipInterface::kFriends);

    // Bob leaves the game and goes offline; the update delivers Steam's notice.
    bobsFriend.game = 0;
    bobsFriend.state = k_EPersonaStateOffline;
    PersonaStateChange_t change;
    change.m_ulSteamID = kBob.ToUint64();
    change.m_nChangeFlags = k_EPersonaChangeGoneOffline | k_EPersonaChangeGamePlayed;
    SteamKit::PostCallback(change);
    EXPECT_TRUE(relationships->GetOnlineState(local, kBob.ToUint64(), state));
    EXPECT_EQ(state, 2);
    manager->Update();
    EXPECT_TRUE(relationships->GetOnlineState(local, kBob.ToUint64(), state));
    EXPECT_EQ(state, 0);
}

TEST_F(SteamFriendsAndFilesTest, TheAccountsFilesGoToRemoteStorage)
{
    Net::NetworkManagerInternal* manager = LoggedIn();
    ASSERT_NE(manager, nullptr);
    Net::AccountInterface* account = manager->GetAccountInterface();
    bool written = false;
    // Three spellings name one file: it is written as Campaign.SAV, stored as campaign.sav and
    // measured as CAMPAIGN.sav. The size of 3 leaves out the literal's terminating zero.
    account->WriteUserFile(u"Campaign.SAV", "abc", 3, written);
    EXPECT_TRUE(written);
    EXPECT_EQ(storage.files["campaign.sav"], "abc");
    EXPECT_EQ(account->GetUserFileSize(u"CAMPAIGN.sav"), 3u);
}
}  // namespace
