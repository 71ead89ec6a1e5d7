#pragma once

// The network manager's account object. It keeps the player's online identity: whether the
// login service is connected, which account is logged in on controller 0, which profile of it
// is selected, and the recovery after a lost connection (the held connect event is told to the
// listeners once the automatic re-login and re-selection have run). The login service's jobs
// report through OnConnect, OnLogin, OnSelectProfile and OnLogout.
//
// Without an online login (no login record, or one logged in offline) it is the process's
// offline account (GetLocalAccount): every query and every storage operation goes to that one,
// so that the folder the shell gives it and its signed-in profile stay the program's. Its job
// part, stepped by the service driver, hands the offline account's finished requests to the
// listeners each frame. On construction it also hands the service set's login service to the
// service driver, not owned, and links itself to it.

#include <memory>
#include <vector>

#include "shared/network/core/accountcaches.h"
#include "shared/network/core/accountlogin.h"
#include "shared/network/core/asyncjob.h"
#include "shared/network/core/loginservice.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "shared/network/internal/interfaces/networkmanager.h"

namespace Net
{
class AccountService;
class AsyncJobDriver;
class ChatInternal;
class LoginService;
class RelationshipInternal;

class AccountInternal : public AccountInterface, public UserService, public AsyncJob
{
public:
    // Any may be null. The account's jobs go to `jobDriver`.
    AccountInternal(AsyncJobDriver* serviceDriver, LoginService* login,
                    AccountService* service = nullptr, AsyncJobDriver* jobDriver = nullptr);
    ~AccountInternal() override;

    // Stops the login service's reconnecting and disconnects it.
    void Disconnect();

    // ---- Connection, login and profile selection (controller 0 only) ----
    // Asks the login service to connect, unless a successful connection is held.
    void Connect() override;
    void Login(int32_t controller, const std::u16string& account,
               const std::u16string& password) override;
    void LoginSecondary(int32_t controller, const std::u16string& account,
                        const std::u16string& password) override;
    // Offline for an offline login, else through the login service.
    void SelectProfile(int32_t controller, const std::u16string& profile) override;
    // Empties both records at once, then logs out offline or through the login service.
    void Logout(int32_t controller) override;
    bool IsConnecting() const override;
    bool IsDisconnected() const override;
    bool IsLoggingIn() const override;
    bool IsSelectingProfile(int32_t controller) const override;
    bool IsLoggedIn(int32_t controller) const override;
    bool IsProfileSelected(int32_t controller) const override;
    bool IsLoggingOut(int32_t controller) const override;
    bool GetProfileInfo(int32_t controller, ProfileInfo& out) const override;
    // Empties the list; false (no account is stored).
    bool GetStoredAccounts(std::vector<AccountInfo>& accounts) const;
    bool GetAccountInfo(int32_t controller, AccountInfo& out) const;
    bool GetAccountProfiles(int32_t controller, std::vector<ProfileInfo>& out) const;
    bool GetConnectInfo(ConnectInfo& out) const;
    // A login that reached the online service is held (result 1).
    bool HasOnlineLogin() const;
    // An offline login is held (result 0).
    bool HasOfflineLogin() const;

    // The login service's reports; each takes the event.
    void OnConnect(std::unique_ptr<ConnectEvent> event);
    void OnLogin(std::unique_ptr<LoginEvent> event);
    void OnSelectProfile(std::unique_ptr<SelectProfileEvent> event);
    void OnLogout(std::unique_ptr<LogoutEvent> event);

    // AccountInterface: the online records after an online login, else the offline account.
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
    // Asks the account service for the check job and hands it to the job driver.
    void VerifyString(const std::u16string& text) override;
    bool GetUserTitleData(const std::u16string& fileName) override;
    bool SetUserTitleData(const std::u16string& fileName, const void* data,
                          uint32_t length) override;
    size_t DispatchEvents(EventDelivery deliver) override;

    // The user directory (accountinternaldirectory.cpp), from the user id and user name
    // caches; a look-up queues a fetch that nothing runs, so only stored names are known.
    bool GetUserIDByName(const std::u16string& name, uint64_t& out) override;
    bool GetUserNameByID(uint64_t userID, std::u16string& out) override;
    bool GetLocalUserID(int32_t controller, uint64_t& out) const override;
    // Any user as a profile record: the local profile for the local user, else the cached
    // name with the user's id (valid false, index -1).
    void GetProfileInfoForUser(uint64_t userID, ProfileInfo& out) const;
    // The platform renamed the local user: the login's first profile and the selected
    // profile take the name. Raises nothing.
    void RenameLocalUser(const std::u16string& name);

    // A match on the local network needs no login: until a login is held, controller 0's
    // profile (GetProfileInfo, IsProfileSelected, GetLocalUserID) is this machine's own user.
    // Set once; a later call keeps the first user (a match knows its players by id).
    void UseLocalNetworkUser(uint64_t userID, const std::u16string& name);
    // The stand-in user goes by `name` from now on (nothing without one, or with an empty name).
    void RenameLocalNetworkUser(const std::u16string& name);
    bool HasLocalNetworkUser() const { return m_localNetworkUser.userID != 0; }

    // UserService: the selected profile's id after an online login, else 0.
    uint64_t GetLocalUserID() const override;

    // Delivers the offline account's events to the listener registry; runs every frame.
    JobState Process() override;

    // The account caches. None is stepped: they fill through their store operations.
    UserIDCache& GetUserIDCache() { return m_userIDs; }
    UserNameCache& GetUserNameCache() { return m_userNames; }
    UserStatusCache& GetUserStatusCache() { return m_userStatuses; }
    // Links the caches with the friends object: the status cache's friend notifications and
    // the names of the relationships it adds. Null unlinks.
    void LinkRelationship(RelationshipInternal* relationship);
    // The chat object, which rejoins its channels after a reconnect and leaves them at an
    // offline logout (not owned; null: none).
    void LinkChat(ChatInternal* chat) { m_chat = chat; }
    ChatInternal* GetChat() const { return m_chat; }

private:
    // Hands a job to the job driver (deleted without one).
    void StartJob(OwnedJob job);
    // The account service's storage after an online login, else null (the offline account's).
    AccountService* OnlineStorage() const { return HasOnlineLogin() ? m_service : nullptr; }
    bool HasUnfinishedJob(const char* name, int32_t controller, bool byLogout) const;
    const LoginEvent* LoginRecord(int32_t controller) const;
    // The local-network user stands in: one is set and no login is held.
    bool LocalNetworkUserStandsIn(int32_t controller) const;

    LoginService* m_login;         // the service set's; not owned
    AccountService* m_service;     // the service set's; not owned
    AsyncJobDriver* m_jobDriver;   // not owned
    bool m_automaticStep = false;  // an automatic re-login or re-selection is running
    std::unique_ptr<ConnectEvent> m_connectEvent;         // the last successful connection
    std::unique_ptr<LoginEvent> m_loginRecord;            // controller 0's
    std::unique_ptr<SelectProfileEvent> m_profileRecord;  // controller 0's
    ProfileInfo m_localNetworkUser;                       // userID 0: none
    UserIDCache m_userIDs;
    UserNameCache m_userNames;
    UserStatusCache m_userStatuses;
    ChatInternal* m_chat = nullptr;
};
}  // namespace Net
