#pragma once

// The network manager's party object. No party session exists without a platform party
// service: the local player belongs to no party, so leaving finds none and every party is
// idle. Its job part is stepped by the service driver.

#include "shared/network/core/asyncjob.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"

namespace Net
{
class PartyInternal : public PartyInterface, public AsyncJob
{
public:
    PartyInternal() : AsyncJob("PartyInternal") {}
    void GetParties(std::vector<uint64_t>& out) const override { out.clear(); }
    void LeaveParty(uint64_t) override {}
    void LeaveAllParties() override {}
    bool AllPartiesIdle() const override { return true; }
    JobState Process() override { return kJobWaiting; }
};
}  // namespace Net
