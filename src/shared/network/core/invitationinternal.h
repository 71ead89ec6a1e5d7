#pragma once

// The network manager's invitation object: no invitation is sent or received without a
// platform invitation service. Its job part is stepped by the service driver.

#include "shared/network/core/asyncjob.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"

namespace Net
{
class InvitationInternal : public InvitationInterface, public AsyncJob
{
public:
    InvitationInternal() : AsyncJob("InvitationInternal") {}
    JobState Process() override { return kJobWaiting; }
};
}  // namespace Net
