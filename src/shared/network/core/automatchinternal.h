#pragma once

// The network manager's automatch object. Its requests go to the service set's automatch
// service and the job that answers to the job driver; the plain service starts none, so no
// event follows and the automatch stays idle. Its job part is stepped by the service driver.

#include "shared/network/core/asyncjob.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"

namespace Net
{
class AutomatchInternal : public AutomatchInterface, public AsyncJob
{
public:
    AutomatchInternal() : AsyncJob("AutomatchInternal") {}
    bool RequestMaps() override;
    bool IsIdle() const override { return true; }
    JobState Process() override { return kJobWaiting; }
};
}  // namespace Net
