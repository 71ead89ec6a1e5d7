#pragma once

// The network manager as the program reaches it: the one owner of everything online (the
// platform service set, the job drivers, every service object, the session manager and the
// datastore). "NetworkGlobal" creates it at start-up and destroys it at exit; between the two
// Get answers it, before and after Get answers null. The service objects it hands out live as
// long as it does, and an accessor answers null for an object that could not be built.
// Main thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shared/network/core/fileaccessor.h"
#include "shared/network/core/relationshipevents.h"
#include "shared/network/internal/interfaces/matchinterface.h"

namespace Net
{
// The account side of the network manager.
class UserService
{
public:
    virtual ~UserService() = default;
    // The signed-in local user's online id, 0 when nobody is signed in.
    virtual uint64_t GetLocalUserID() const = 0;
};

// The online service's relationships between users. A profile index names a local profile
// (only 0 is one); statuses are RelationshipRecord's. The defaults know no relationship and
// send nothing.
class RelationshipInterface
{
public:
    static constexpr int32_t kFriends = 1;
    // A relationship that is not a friendship (a pending request, an ignored user).
    static constexpr int32_t kOtherRelationship = 2;
    // The notification that offers a user friendship.
    static constexpr int32_t kNotifyFriendship = 3;

    virtual ~RelationshipInterface() = default;
    // The local user's relationship to the user (kFriends, kOtherRelationship, 0 for none).
    virtual int32_t GetRelationship(uint64_t userID) const = 0;
    // Sends the user a notification of `kind`; what `flag` means depends on the kind (for
    // kNotifyFriendship: there is no relationship yet).
    virtual void SendNotification(uint64_t userID, int32_t kind, bool flag) = 0;

    // The profile's relationships, every list in status order; false when it has none to give.
    virtual bool GetAllRelationships(int32_t /*profileIndex*/, std::vector<RelationshipRecord>& out)
    {
        out.clear();
        return false;
    }
    // The profile's relationships of one status (1 to 4).
    virtual bool GetRelationships(int32_t /*profileIndex*/, int32_t /*status*/,
                                  std::vector<RelationshipRecord>& out)
    {
        out.clear();
        return false;
    }
    virtual bool FindRelationship(uint64_t /*userID*/, uint64_t /*otherID*/,
                                  RelationshipRecord& /*out*/)
    {
        return false;
    }
    // The requests about another user. Each ends with its relationship event; while the
    // account is not connected that event comes at once, not sent (succeeded 0).
    virtual void AddFriendByName(int32_t /*profileIndex*/, const std::u16string& /*name*/) {}
    virtual void AddFriend(int32_t /*profileIndex*/, uint64_t /*friendID*/) {}
    virtual void AcceptFriend(int32_t /*profileIndex*/, uint64_t /*friendID*/) {}
    virtual void DeclineFriend(int32_t /*profileIndex*/, uint64_t /*friendID*/) {}
    virtual void IgnoreUser(int32_t /*profileIndex*/, uint64_t /*userID*/) {}
    virtual void ClearRelationship(int32_t /*profileIndex*/, uint64_t /*userID*/) {}
    // The online state of `otherID` as `userID` knows it; -1 and false when unknown.
    virtual bool GetOnlineState(uint64_t /*userID*/, uint64_t /*otherID*/, int32_t& out)
    {
        out = -1;
        return false;
    }
    // Publishes the profile's presence; false when nothing was asked of the platform.
    virtual bool SetPresence(int32_t /*profileIndex*/, int32_t /*value*/) { return false; }
    virtual bool SetPresenceEx(int32_t, int32_t, int32_t) { return false; }
    virtual bool SetPresenceEx2(int32_t, int32_t, int32_t, int32_t) { return false; }
    // The user's membership of the community group; false when the user is not known to be in
    // it (`out` untouched).
    virtual bool GetGroupMembership(uint64_t /*userID*/, uint64_t /*groupID*/,
                                    GroupMembershipRecord& /*out*/)
    {
        return false;
    }
    // Any user's relationships of one status (1 to 4), as far as they are cached.
    virtual bool GetRelationshipsOfUser(uint64_t /*userID*/, int32_t /*status*/,
                                        std::vector<RelationshipRecord>& out)
    {
        out.clear();
        return false;
    }
};

class AccountInterface;
class AccountManagementInterface;
class NewsInterface;
class ChatInterface;
class LeaderboardInterface;
class AchievementInterface;
class AdvertisementInterface;
class AutomatchInterface;
class QuickMatchInterface;
class PartyInterface;
class VoiceInterface;
class MessageInterface;
class StatsInterface;
class InvitationInterface;
class DownloadInterface;

// The operations keep their slot order: the per-frame pump, the queries, the forwarding to the
// service set, the transport setting, the seventeen accessors, the destructor. Each answers
// nothing by default, so that a test's manager states only what it serves; only a derived
// class makes a manager.
class NetworkManager
{
public:
    // The manager, or null (the file accessor destroyed) when one exists already. The product
    // tag names the program to the downloader and the statistics service; the downloader path
    // is empty when there is no external downloader. The accessor, which may be null, goes to
    // the datastore. The arguments are parsed for the options of the network core.
    static NetworkManager* Create(const std::string& productTag,
                                  const std::u16string& applicationName,
                                  int32_t downloaderGameNumber,
                                  const std::u16string& downloaderPath,
                                  std::unique_ptr<FileAccessor> fileAccessor, int argc,
                                  const char* const* argv);
    // Tears the manager down and deletes it; nothing when there is none.
    static void Destroy();
    // Null before Create and after Destroy.
    static NetworkManager* Get();
    // Test seam: installs a manager a test made (null removes it), owned by the test. The
    // program never calls it; Destroy does not touch an installed manager.
    static void InstallForTests(NetworkManager* manager);

    // 0: the per-frame pump.
    virtual void Update() {}
    // 1, 2: the unfinished jobs by name; the server call in progress longest.
    virtual void GetRunningJobNames(std::vector<std::string>& names) { names.clear(); }
    virtual void GetLongestServerCall(std::string& name, uint32_t& milliseconds)
    {
        name.clear();
        milliseconds = 0;
    }
    // 3 to 7: forwarded to the service set.
    virtual void ServiceOperation1(int32_t /*argument*/) {}
    virtual void ServiceOperation2() {}
    virtual bool CheckForStartupInvitation() { return false; }
    virtual bool ServiceQuery1(int32_t /*argument*/) { return false; }
    virtual bool ServiceQuery2(int32_t /*argument*/) { return false; }
    // 8: an integer setting of the application for the session manager's transport.
    virtual void SetTransportParameter(int32_t /*value*/) {}
    // 9 to 25: the service objects.
    virtual AccountInterface* GetAccountInterface() { return nullptr; }
    virtual AccountManagementInterface* GetAccountManagementInterface() { return nullptr; }
    virtual NewsInterface* GetNewsInterface() { return nullptr; }
    virtual ChatInterface* GetChatInterface() { return nullptr; }
    virtual RelationshipInterface* GetRelationshipInterface() { return nullptr; }
    virtual LeaderboardInterface* GetLeaderboardInterface() { return nullptr; }
    virtual AchievementInterface* GetAchievementInterface() { return nullptr; }
    virtual AdvertisementInterface* GetAdvertisementInterface() { return nullptr; }
    virtual AutomatchInterface* GetAutomatchInterface() { return nullptr; }
    virtual QuickMatchInterface* GetQuickMatchInterface() { return nullptr; }
    virtual PartyInterface* GetPartyInterface() { return nullptr; }
    virtual VoiceInterface* GetVoiceInterface() { return nullptr; }
    virtual MatchInterface* GetMatchInterface() { return nullptr; }
    virtual MessageInterface* GetMessageInterface() { return nullptr; }
    virtual StatsInterface* GetStatsInterface() { return nullptr; }
    virtual InvitationInterface* GetInvitationInterface() { return nullptr; }
    virtual DownloadInterface* GetDownloadInterface() { return nullptr; }
    // 26.
    virtual ~NetworkManager() = default;

    // The signed-in user's id as the game's set-up reads it, until the account answers it
    // itself; null by default (nobody is signed in).
    virtual UserService* GetUserService() { return nullptr; }

protected:
    NetworkManager() = default;
    // Publishes the manager Create is building (null clears it).
    static void Publish(NetworkManager* manager);
};
}  // namespace Net
