#pragma once

// The job that makes this machine the host of a new match: checks that hosting may start,
// installs the description in the match core with an empty slot table, asks the platform for
// the lobby (online) or the local-network address, opens the match session as host and, once
// it is up, makes the match visible. It ends with one HostEvent and tells the platform service
// the outcome.

#include <cstdint>
#include <vector>

#include "shared/network/core/asyncjob.h"
#include "shared/network/internal/interfaces/matchinfo.h"

namespace Net
{
class AdvertisementInternal;

class HostAsync : public AsyncJob
{
public:
    static constexpr const char* kJobName = "HostAsync";

    HostAsync(AdvertisementInternal& service, const MatchInfo& match,
              std::vector<uint64_t> groupUserIDs);

    JobState Process() override;

private:
    enum Step : int32_t
    {
        kStepStart = 0,
        kStepLobby = 1,
        kStepSessionUp = 2,
        kStepConfirm = 3,
    };
    JobState Start();
    JobState OpenSession();
    JobState WaitForSession();
    JobState Confirm();
    // Raises the HostEvent and tells the platform, the automatch and the quick match; the job
    // then ends.
    JobState Complete(int32_t result);

    AdvertisementInternal& m_service;
    std::vector<uint8_t> m_joinBytes;  // the host's own join data
    Step m_step = kStepStart;
    MatchInfo m_match;  // handed to the match core at the start
    std::vector<uint64_t> m_groupUserIDs;
};
}  // namespace Net
