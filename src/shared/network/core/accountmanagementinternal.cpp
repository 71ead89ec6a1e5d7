#include "shared/network/core/accountmanagementinternal.h"

#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/networkmanagerinternal.h"
#include "shared/network/core/serviceinterface.h"

namespace Net
{
namespace
{
// The account to create, kept by the platform's creation job.
struct AccountCreationRequest : ServiceRequest
{
    std::u16string accountName;
};
}  // namespace

bool AccountManagementInternal::CreateOnlineAccount(const std::u16string& accountName)
{
    NetworkManagerInternal* manager = NetworkManagerInternal::Get();
    ServiceInterface* services = manager != nullptr ? manager->GetServiceSet() : nullptr;
    AccountManagementService* service =
        services != nullptr ? services->GetAccountManagementService() : nullptr;
    if (service == nullptr || manager->GetJobDriver() == nullptr)
    {
        return false;
    }
    auto request = std::make_unique<AccountCreationRequest>();
    request->accountName = accountName;
    OwnedJob job = service->CreateAccountJob(std::move(request));
    const bool started = job != nullptr;
    manager->GetJobDriver()->AddJob(job.release());
    return started;
}
}  // namespace Net
