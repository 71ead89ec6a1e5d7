#pragma once

// The network manager's automatch object. Its requests go to the service set's automatch
// service and the job that answers to the job driver; the plain service starts none, so no
// event follows and the automatch stays idle. Its job part is stepped by the service driver.
// It owns the automatch map cache, which is not stepped.

#include "shared/network/core/asyncjob.h"
#include "shared/network/core/automatchmapcache.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"

namespace Net
{
class AutomatchInternal : public AutomatchInterface, public AsyncJob
{
public:
    // The service may be null.
    explicit AutomatchInternal(AutomatchService* service = nullptr)
        : AsyncJob("AutomatchInternal"), m_maps(service)
    {
    }
    bool RequestMaps() override;
    bool IsIdle() const override { return true; }
    JobState Process() override { return kJobWaiting; }

    AutomatchMapCache& GetMapCache() { return m_maps; }

private:
    AutomatchMapCache m_maps;
};
}  // namespace Net
