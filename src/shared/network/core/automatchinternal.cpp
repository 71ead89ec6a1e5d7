/*
 * Starts a request for the automatch maps by walking from the network manager to its service set
 * and automatch service, then gives the job to the manager's driver.
 */
#include "shared/network/core/automatchinternal.h"

#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/networkmanagerinternal.h"
#include "shared/network/core/serviceinterface.h"

namespace Net
{
bool AutomatchInternal::RequestMaps()
{
    NetworkManagerInternal* manager = NetworkManagerInternal::Get();
    ServiceInterface* services = manager != nullptr ? manager->GetServiceSet() : nullptr;
    AutomatchService* service = services != nullptr ? services->GetAutomatchService() : nullptr;
    if (service == nullptr || manager->GetJobDriver() == nullptr)
    {
        return false;
    }
    OwnedJob job = service->CreateGetAutomatchMapsJob(std::make_unique<ServiceRequest>());
    // Read before release() below empties the pointer; tested afterwards, it would be false for
    // every request.
    const bool started = job != nullptr;
    manager->GetJobDriver()->AddJob(job.release());
    return started;
}
}  // namespace Net
