#pragma once

// The network manager's quick-match object. The service set's quick-match service has no
// operation, so a quick match never starts: nothing is searched or hosted and no event
// follows. Its job part is stepped by the service driver.

#include "shared/network/core/asyncjob.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"

namespace Net
{
class QuickMatchInternal : public QuickMatchInterface, public AsyncJob
{
public:
    QuickMatchInternal() : AsyncJob("QuickMatchInternal") {}
    bool IsActive() const override { return false; }
    // Starts no job: false.
    bool Start() override { return false; }
    JobState Process() override { return kJobWaiting; }
};
}  // namespace Net
