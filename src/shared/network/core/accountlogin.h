#pragma once

// The records of the account's connection, login and profile selection, and the account
// events that carry them (listener kind 0). The login service's jobs build the events and
// hand them to the account (AccountInternal::OnConnect, OnLogin, OnSelectProfile,
// OnLogout), which keeps the last successful ones as its records and tells the listeners.

#include <cstdint>
#include <string>
#include <vector>

#include "shared/network/core/accountevents.h"
#include "shared/network/internal/interfaces/accountinterface.h"

namespace Net
{
// Login results.
inline constexpr int32_t kLoginOffline = 0;  // logged in without the platform's servers
inline constexpr int32_t kLoginOnline = 1;
inline constexpr int32_t kLoginFailed = 2;  // 2 and above: failed
inline constexpr int32_t kLoginNone = 9;    // no login

struct AccountInfo
{
    std::u16string accountName;
    std::u16string password;
    // Kept with the account by the platform's login; the automatic re-login asks with its
    // negation.
    bool loginMode = false;
    std::vector<ProfileInfo> profiles;
    bool offline = false;  // logged in without the platform's servers
};

struct LoginInfo
{
    int32_t controller = -1;  // -1 none
    int32_t result = kLoginNone;
    AccountInfo account;
    bool reconnect = false;  // the automatic re-login after a reconnect
};

struct SelectedProfileInfo
{
    int32_t controller = -1;
    uint64_t userID = 0;
    std::u16string name;
    bool reselect = false;  // the automatic re-selection after a reconnect
};

struct LogoutInfo
{
    int32_t controller = -1;
    LoginInfo login;
    SelectedProfileInfo profile;
};

// The platform's connection details, carried unchanged; `reconnect`: this connection
// restores a lost one.
struct ConnectInfo
{
    std::u16string firstText;
    uint64_t firstValue = 0;
    std::u16string secondText;
    bool reconnect = false;
    uint64_t secondValue = 0;
    std::u16string thirdText;
    uint64_t thirdValue = 0;
};

// Type 1: the platform reports the account logged out or logged in elsewhere.
class AccountUsedRemotelyEvent : public AccountEvent
{
public:
    explicit AccountUsedRemotelyEvent(LoginInfo loginInfo = {})
        : AccountEvent(kAccountEventUsedRemotely, 1), login(std::move(loginInfo))
    {
    }

    LoginInfo login;
};

// Type 2: a connection attempt ended (succeeded: connected).
class ConnectEvent : public AccountEvent
{
public:
    ConnectEvent(bool connected, ConnectInfo connectInfo = {})
        : AccountEvent(kAccountEventConnect, connected ? 1 : 0), info(std::move(connectInfo))
    {
    }

    ConnectInfo info;
};

// Type 3: a login ended; succeeded for the results below kLoginFailed.
class LoginEvent : public AccountEvent
{
public:
    explicit LoginEvent(LoginInfo loginInfo)
        : AccountEvent(kAccountEventLogin, loginInfo.result < kLoginFailed ? 1 : 0),
          info(std::move(loginInfo))
    {
    }

    LoginInfo info;
};

// Type 5: a profile selection ended. The offline account's own sign-in announcement is a
// UserTitleDataEvent of the same type.
class SelectProfileEvent : public AccountEvent
{
public:
    SelectProfileEvent(bool selected, SelectedProfileInfo profileInfo)
        : AccountEvent(kAccountEventSelectProfile, selected ? 1 : 0), info(std::move(profileInfo))
    {
    }

    SelectedProfileInfo info;
};

// Type 6: the account logged out.
class LogoutEvent : public AccountEvent
{
public:
    explicit LogoutEvent(LogoutInfo logoutInfo)
        : AccountEvent(kAccountEventLogout, 1), info(std::move(logoutInfo))
    {
    }

    LogoutInfo info;
};
}  // namespace Net
