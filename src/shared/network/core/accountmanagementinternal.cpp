#include "shared/network/core/accountmanagementinternal.h"

#include <random>

#include "shared/network/core/accountcaches.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/listener.h"
#include "shared/network/core/loginservice.h"
#include "shared/network/core/networkclock.h"
#include "shared/network/internal/interfaces/onlinehelpers.h"

namespace Net
{
namespace
{
constexpr size_t kMaxOfflineProfileName = 15;
}  // namespace

AccountInfo MakeOfflineAccount(const AccountCreationRequest& request)
{
    AccountInfo account;
    account.accountName = request.accountName;
    account.offline = true;
    account.profiles = request.profiles;

    std::minstd_rand draw(static_cast<uint32_t>(NetworkClock::CalendarNow()));
    const uint64_t high = std::uniform_int_distribution<uint32_t>(1, 32767)(draw);
    const auto low = static_cast<uint32_t>(UserIDCache::HashName(request.accountName));
    ProfileInfo local;
    local.userID = (high << 32) | low;
    local.name = request.accountName.substr(0, kMaxOfflineProfileName);
    local.offline = true;
    account.profiles.push_back(local);
    return account;
}

JobState CreateOfflineAccount::Process()
{
    m_account = MakeOfflineAccount(m_request);
    AccountCreationRequest created = m_request;
    created.created = 1;
    ListenerRegistry::Instance().DispatchEvent(CreateAccountEvent(created));
    return kJobFinished;
}

AccountManagementInternal::AccountManagementInternal(ServiceInterface* services,
                                                     AsyncJobDriver* jobs)
    : m_services(services), m_jobs(jobs)
{
}

AccountManagementService* AccountManagementInternal::Service() const
{
    return m_services != nullptr ? m_services->GetAccountManagementService() : nullptr;
}

void AccountManagementInternal::Run(OwnedJob job)
{
    if (job != nullptr && m_jobs != nullptr)
    {
        m_jobs->AddJob(job.release());
    }
}

void AccountManagementInternal::CreateAccount(const AccountCreationRequest& request,
                                              const std::vector<ProfileInfo>& profiles)
{
    AccountCreationRequest withProfiles = request;
    withProfiles.profiles = profiles;
    if (request.offline)
    {
        Run(OwnedJob(new CreateOfflineAccount(std::move(withProfiles))));
        return;
    }
    if (AccountManagementService* service = Service())
    {
        Run(service->CreateAccountJob(
            std::make_unique<AccountCreationServiceRequest>(std::move(withProfiles))));
    }
}

bool AccountManagementInternal::CheckLoginDigest(const std::u16string& text)
{
    const LoginService* login = m_services != nullptr ? m_services->GetLoginService() : nullptr;
    if (login == nullptr)
    {
        return false;
    }
    std::string digest;
    DigestText(text, digest);
    return digest == login->GetDigestText();
}

void AccountManagementInternal::ForwardRequest2(uint64_t a)
{
    if (AccountManagementService* service = Service())
    {
        Run(service->CreateRequestJob2(a));
    }
}

void AccountManagementInternal::ForwardRequest3(uint64_t a, uint64_t b)
{
    if (AccountManagementService* service = Service())
    {
        Run(service->CreateRequestJob3(a, b));
    }
}

void AccountManagementInternal::ForwardRequest4(uint64_t a, uint64_t b)
{
    if (AccountManagementService* service = Service())
    {
        Run(service->CreateRequestJob4(a, b));
    }
}

void AccountManagementInternal::ForwardRequest5(uint64_t a, uint64_t b, uint64_t c)
{
    if (AccountManagementService* service = Service())
    {
        Run(service->CreateRequestJob5(a, b, c));
    }
}

void AccountManagementInternal::ForwardRequest6(uint64_t a)
{
    if (AccountManagementService* service = Service())
    {
        Run(service->CreateRequestJob6(a));
    }
}

void AccountManagementInternal::ForwardRequest7(uint64_t a, uint64_t b)
{
    if (AccountManagementService* service = Service())
    {
        Run(service->CreateRequestJob7(a, b));
    }
}

void AccountManagementInternal::ForwardRequest8(uint64_t a)
{
    if (AccountManagementService* service = Service())
    {
        Run(service->CreateRequestJob8(a));
    }
}
}  // namespace Net
