#pragma once

// The login over Steam: follows the client's logged-on state (polled on every update of the
// Steam service) and its connection callbacks, classifies every disconnection by its reason,
// and raises the connect, login, account-used-elsewhere and system-update events. Its connect
// job answers with the connected flag; its profile selection takes the local Steam id. A
// connection that restores a lost one is reported as a reconnect, so that the account logs in
// and selects its profile again before it tells the listeners. The
// events go to the account linked with the service (LoginService::GetAccount) or, for the two
// the account does not handle, straight to the listeners. Main thread.

#include <cstdint>
#include <memory>
#include <string>

#include "kits/steam/steamcallbacks.h"
#include "kits/steam/steamtypes.h"
#include "shared/network/core/accountjobs.h"
#include "shared/network/core/loginservice.h"

namespace Net
{
class SteamLoginService : public LoginService
{
public:
    // Why the connection went; the numbers the traces and events carry.
    enum DisconnectReason : int32_t
    {
        kReasonUnknown = 0,
        kReasonNetworkDisconnect = 1,
        kReasonSteamClientFailure = 2,
        kReasonSteamServerShutdown = 3,
        kReasonLoggedOut = 4,
        kReasonLoggedInElsewhere = 5,
    };
    static DisconnectReason ReasonForResult(int32_t result);
    static const char* ReasonName(int32_t reason);

    // Not connected; the six callbacks registered.
    SteamLoginService();
    ~SteamLoginService() override;

    // A SteamConnectAsync.
    OwnedJob Create_ConnectAsync() override;
    // A SteamLoginAsync: the local Steam user's login as Steam has it now (the account asks
    // for it again after a reconnect).
    OwnedJob CreateLoginAsync(int32_t controller, const std::u16string& account,
                              const std::u16string& password, bool loginMode,
                              bool reconnect) override;
    // A SteamSelectProfile.
    OwnedJob Create_SelectProfileAsync(int32_t controller, const std::u16string& profile,
                                       bool reselect) override;
    bool IsConnected() const override { return m_connected; }

    // The Steam service's update: the logged-on state, then the login event while none was
    // raised.
    void Poll(bool loggedOn);
    // Connected, or disconnected for `reason` (see the header comment).
    void SetConnected(bool connected, int32_t reason);

    int32_t GetLastReason() const { return m_lastReason; }
    bool HasRaisedLogin() const { return m_loginRaised; }
    // The local user's login record as Steam has it: result 1 connected, 0 not.
    LoginInfo BuildLogin(int32_t controller) const;

private:
    class Callbacks;

    void OnServersConnected(SteamServersConnected_t* record);
    void OnServerConnectFailure(SteamServerConnectFailure_t* record);
    void OnServersDisconnected(SteamServersDisconnected_t* record);
    void OnLobbyKicked(LobbyKicked_t* record);
    void OnShutdown(SteamShutdown_t* record);
    void OnIPCFailure(IPCFailure_t* record);

    void Established();
    // The login record of the local user, to the account (see RaiseLogin in the source).
    void RaiseLogin();

    std::unique_ptr<Callbacks> m_callbacks;
    int32_t m_lastReason = kReasonUnknown;
    bool m_connected = false;
    bool m_loginRaised = false;
    bool m_loginRaisedDisconnected = true;  // the last login event came while disconnected
    bool m_everConnected = false;           // a later connection restores a lost one
};

// The login of the local Steam user, for the account's automatic re-login: succeeds while
// Steam is connected.
class SteamLoginAsync : public AsyncJob
{
public:
    SteamLoginAsync(SteamLoginService& login, int32_t controller, bool reconnect)
        : AsyncJob("SteamLoginAsync"),
          m_login(login),
          m_controller(controller),
          m_reconnect(reconnect)
    {
    }
    JobState Process() override;

private:
    SteamLoginService& m_login;
    int32_t m_controller;
    bool m_reconnect;
};

// Answers the connected flag with a connect event.
class SteamConnectAsync : public AsyncJob
{
public:
    explicit SteamConnectAsync(SteamLoginService& login)
        : AsyncJob("SteamConnectAsync"), m_login(login)
    {
    }
    JobState Process() override;

private:
    SteamLoginService& m_login;
};

// Selects the local Steam user's profile.
class SteamSelectProfile : public SelectProfileAsync
{
public:
    using SelectProfileAsync::SelectProfileAsync;
    JobState Process() override;
};
}  // namespace Net
