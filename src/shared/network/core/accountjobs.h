#pragma once

// The account's own jobs: the offline connect, the profile selection and the logout, each with
// the offline form that finishes in one step. The platform's login service derives its own
// selection from SelectProfileAsync. Each reports to the account it was made for (null: the
// job only ends). Main thread.

#include <cstdint>
#include <string>

#include "shared/network/core/accountlogin.h"
#include "shared/network/core/asyncjob.h"

namespace Net
{
class AccountInternal;

// The offline connect: a ConnectEvent that failed.
class NullConnectAsync : public AsyncJob
{
public:
    explicit NullConnectAsync(AccountInternal* account)
        : AsyncJob("NullConnectAsync"), m_account(account)
    {
    }
    JobState Process() override;

private:
    AccountInternal* m_account;
};

class SelectProfileAsync : public AsyncJob
{
public:
    SelectProfileAsync(AccountInternal* account, int32_t controller, std::u16string profileName,
                       bool reselect, std::string name = "SelectProfileAsync")
        : AsyncJob(std::move(name)),
          m_account(account),
          m_controller(controller),
          m_profileName(std::move(profileName)),
          m_reselect(reselect)
    {
    }

    int32_t GetController() const { return m_controller; }
    const std::u16string& GetProfileName() const { return m_profileName; }
    bool IsReselect() const { return m_reselect; }
    AccountInternal* GetAccount() const { return m_account; }

private:
    AccountInternal* m_account;
    int32_t m_controller;
    std::u16string m_profileName;
    bool m_reselect;
};

// Selects a profile of an offline login: the first of the account's profiles with exactly the
// asked name.
class OfflineSelectProfileAsync : public SelectProfileAsync
{
public:
    using SelectProfileAsync::SelectProfileAsync;
    JobState Process() override;
};

class LogoutAsync : public AsyncJob
{
public:
    LogoutAsync(AccountInternal* account, LogoutInfo logout)
        : AsyncJob("LogoutAsync"), m_account(account), m_logout(std::move(logout))
    {
    }

    const LogoutInfo& GetLogoutInfo() const { return m_logout; }
    AccountInternal* GetAccount() const { return m_account; }

private:
    AccountInternal* m_account;
    LogoutInfo m_logout;
};

// The offline logout: a LogoutEvent; the chat leaves its channels.
class OfflineLogoutAsync : public LogoutAsync
{
public:
    using LogoutAsync::LogoutAsync;
    JobState Process() override;
};
}  // namespace Net
