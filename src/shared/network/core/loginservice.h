#pragma once

// The platform login: whether the program is connected to the online service, and the jobs
// that connect, log in, select a profile and log out. It is itself a job the account hands to
// the service driver (stepped every frame, never done). This base is the offline login: never
// connected, its connect job answers at once "not connected", and it makes no other job.
// Main thread.

#include <cstdint>
#include <memory>
#include <string>

#include "shared/network/core/asyncjob.h"

namespace Net
{
class AccountInternal;
struct LogoutInfo;

using OwnedJob = std::unique_ptr<AsyncJob>;

class LoginService : public AsyncJob
{
public:
    LoginService() : AsyncJob("LoginService") {}

    JobState Process() override { return kJobWaiting; }

    // Jobs for the account's job driver; no job: not supported.
    // A NullConnectAsync.
    virtual OwnedJob Create_ConnectAsync();
    virtual OwnedJob CreateLoginAsync(int32_t /*controller*/, const std::u16string& /*account*/,
                                      const std::u16string& /*password*/, bool /*loginMode*/,
                                      bool /*reconnect*/)
    {
        return nullptr;
    }
    virtual OwnedJob Create_SelectProfileAsync(int32_t /*controller*/,
                                               const std::u16string& /*profile*/, bool /*reselect*/)
    {
        return nullptr;
    }
    virtual OwnedJob CreateLogoutAsync(const LogoutInfo& /*logout*/) { return nullptr; }

    // The text the login digest is compared with.
    const std::string& GetDigestText() const { return m_digestText; }
    void SetDigestText(std::string text) { m_digestText = std::move(text); }
    const std::u16string& GetProfileName() const { return m_profileName; }
    void SetProfileName(std::u16string name) { m_profileName = std::move(name); }

    virtual void EnableReconnect() {}
    virtual bool IsConnected() const { return false; }
    virtual void DisableReconnect() {}
    virtual void Disconnect() {}

    // The account the login's jobs report to (it links itself); null until then.
    AccountInternal* GetAccount() const { return m_account; }
    void SetAccount(AccountInternal* account) { m_account = account; }

private:
    std::string m_digestText;
    std::u16string m_profileName;
    AccountInternal* m_account = nullptr;  // not owned
};
}  // namespace Net
