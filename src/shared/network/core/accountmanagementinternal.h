#pragma once

// The network manager's account-management object. An offline account is created by a local
// job that reports a CreateAccountEvent; every other request goes to the service set's
// account-management service and the job it answers to the job driver. The plain service makes
// no job, so those requests have no effect. Main thread.

#include <cstdint>
#include <string>
#include <vector>

#include "shared/network/core/accountlogin.h"
#include "shared/network/core/asyncjob.h"
#include "shared/network/core/event.h"
#include "shared/network/core/networkmemorypool.h"
#include "shared/network/core/serviceinterface.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"

namespace Net
{
class AsyncJobDriver;

inline constexpr int32_t kAccountManagementEventCreateAccount = 1;

// An account was created; carries the request as created.
class CreateAccountEvent : public AccountManagementEvent
{
public:
    explicit CreateAccountEvent(const AccountCreationRequest& created)
        : AccountManagementEvent(kAccountManagementEventCreateAccount, 1), request(created)
    {
    }

    AccountCreationRequest request;
};

// The request as the platform's creation job receives it.
class AccountCreationServiceRequest : public ServiceRequest
{
public:
    explicit AccountCreationServiceRequest(AccountCreationRequest forRequest)
        : request(std::move(forRequest))
    {
    }

    AccountCreationRequest request;
};

// A creation job: keeps the request; its step is the subclass's.
class CreateAccountAsync : public AsyncJob
{
public:
    explicit CreateAccountAsync(AccountCreationRequest request)
        : AsyncJob("CreateAccountAsync"), m_request(std::move(request))
    {
    }

    const AccountCreationRequest& GetRequest() const { return m_request; }

protected:
    AccountCreationRequest m_request;
};

// The local account for offline play: the request's name with an empty password, the request's
// profiles, and one more profile named after the account (at most 15 characters) whose id has
// the account name's hash (UserIDCache::HashName) in its low 32 bits and a number from 1 to
// 32767 drawn with the time of day as seed in its high 32 bits.
AccountInfo MakeOfflineAccount(const AccountCreationRequest& request);

// Creates the account locally: one step that builds the account record and reports the request
// as created.
class CreateOfflineAccount : public CreateAccountAsync
{
public:
    using CreateAccountAsync::CreateAccountAsync;

    JobState Process() override;
    // The record the step built (empty before).
    const AccountInfo& GetAccount() const { return m_account; }

private:
    AccountInfo m_account;
};

class AccountManagementInternal : public AccountManagementInterface, public NetworkMemoryPool
{
public:
    // Either may be null: without the service set only offline creations run, without the job
    // driver nothing runs.
    AccountManagementInternal(ServiceInterface* services, AsyncJobDriver* jobs);

    void CreateAccount(const AccountCreationRequest& request,
                       const std::vector<ProfileInfo>& profiles) override;
    bool CheckLoginDigest(const std::u16string& text) override;
    void ForwardRequest2(uint64_t a) override;
    void ForwardRequest3(uint64_t a, uint64_t b) override;
    void ForwardRequest4(uint64_t a, uint64_t b) override;
    void ForwardRequest5(uint64_t a, uint64_t b, uint64_t c) override;
    void ForwardRequest6(uint64_t a) override;
    void ForwardRequest7(uint64_t a, uint64_t b) override;
    void ForwardRequest8(uint64_t a) override;

private:
    AccountManagementService* Service() const;
    void Run(OwnedJob job);

    ServiceInterface* m_services;  // not owned
    AsyncJobDriver* m_jobs;        // not owned
};
}  // namespace Net
