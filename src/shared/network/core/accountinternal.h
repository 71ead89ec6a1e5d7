#pragma once

// The network manager's account object. Without a platform login it is the process's offline
// account (GetLocalAccount): every query and every storage operation goes to that one, so that
// the folder the shell gives it and its signed-in profile stay the program's. Its job part,
// stepped by the service driver, hands the offline account's finished requests to the
// listeners each frame. On construction it also hands the service set's login service to the
// service driver, not owned.

#include "shared/network/core/accountcaches.h"
#include "shared/network/core/asyncjob.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "shared/network/internal/interfaces/networkmanager.h"

namespace Net
{
class AccountService;
class AsyncJobDriver;
class LoginService;
class RelationshipInternal;

class AccountInternal : public AccountInterface, public UserService, public AsyncJob
{
public:
    // Any may be null.
    AccountInternal(AsyncJobDriver* serviceDriver, LoginService* login,
                    AccountService* service = nullptr);
    ~AccountInternal() override;

    // Stops the login service's reconnecting and disconnects it.
    void Disconnect();

    // AccountInterface, answered by the offline account.
    bool IsSignedIn(int32_t userIndex) const override;
    bool GetUserInfo(int32_t userIndex, UserInfo& out) const override;
    bool IsConnected() const override;
    bool IsProfileSelected() const override;
    bool GetLocalUser(int32_t userIndex, ProfileInfo& out) const override;
    uint32_t GetServerTime() const override;
    uint32_t GetUserFileCount() const override;
    bool GetUserFileName(uint32_t index, std::u16string& out) const override;
    uint32_t GetUserFileSize(const std::u16string& path) const override;
    uint32_t ReadUserFile(const std::u16string& path, void* buffer, uint32_t size) const override;
    void WriteUserFile(const std::u16string& path, const void* data, uint32_t size,
                       bool& success) override;
    bool DeleteUserFile(const std::u16string& path) override;
    uint64_t GetAvailableUserStorage() const override;
    bool GetUserTitleData(const std::u16string& fileName) override;
    bool SetUserTitleData(const std::u16string& fileName, const void* data,
                          uint32_t length) override;
    size_t DispatchEvents(EventDelivery deliver) override;

    // The user directory (accountinternaldirectory.cpp), from the user id and user name
    // caches; a look-up queues a fetch that nothing runs, so only stored names are known.
    bool GetUserIDByName(const std::u16string& name, uint64_t& out) override;
    bool GetUserNameByID(uint64_t userID, std::u16string& out) override;

    // UserService: nobody is signed in online.
    uint64_t GetLocalUserID() const override { return 0; }

    // Delivers the offline account's events to the listener registry; runs every frame.
    JobState Process() override;

    // The account caches. None is stepped: they fill through their store operations.
    UserIDCache& GetUserIDCache() { return m_userIDs; }
    UserNameCache& GetUserNameCache() { return m_userNames; }
    UserStatusCache& GetUserStatusCache() { return m_userStatuses; }
    // Links the caches with the friends object: the status cache's friend notifications and
    // the names of the relationships it adds. Null unlinks.
    void LinkRelationship(RelationshipInternal* relationship);

private:
    LoginService* m_login;  // the service set's; not owned
    UserIDCache m_userIDs;
    UserNameCache m_userNames;
    UserStatusCache m_userStatuses;
};
}  // namespace Net
