#include "shared/network/core/hostasync.h"

#include "shared/network/core/advertisementinternal.h"

namespace Net
{
HostAsync::HostAsync(AdvertisementInternal& service, const MatchInfo& match,
                     std::vector<uint64_t> groupUserIDs)
    : AsyncJob(kJobName),
      m_service(service),
      m_match(match),
      m_groupUserIDs(std::move(groupUserIDs))
{
}

JobState HostAsync::Process()
{
    return kJobFinished;
}
}  // namespace Net
