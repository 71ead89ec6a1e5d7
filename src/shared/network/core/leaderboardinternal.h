#pragma once

// The network manager's leaderboard object: the offline statistics and leaderboard store, with
// a job part that the service driver steps every frame to hand the store's answers to the
// listeners.

#include "shared/network/core/asyncjob.h"
#include "shared/network/core/leaderboardinterface.h"

namespace Net
{
class LeaderboardInternal : public OfflineLeaderboard, public AsyncJob
{
public:
    LeaderboardInternal() : AsyncJob("LeaderboardInternal") {}
    JobState Process() override
    {
        DispatchEvents();
        return kJobWaiting;
    }
};
}  // namespace Net
