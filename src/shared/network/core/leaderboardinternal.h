#pragma once

// The network manager's leaderboard object: the offline statistics and leaderboard store, with
// a job part that the service driver steps every frame to hand the store's answers to the
// listeners, and the caches of users' and automatch teams' statistics.

#include "shared/network/core/asyncjob.h"
#include "shared/network/core/leaderboardinterface.h"
#include "shared/network/core/statscaches.h"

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

    UserStatsCache& GetUserStatsCache() { return m_userStats; }
    PartyStatsCache& GetPartyStatsCache() { return m_partyStats; }

private:
    UserStatsCache m_userStats;
    PartyStatsCache m_partyStats;
};
}  // namespace Net
