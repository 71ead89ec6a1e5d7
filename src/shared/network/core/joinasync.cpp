#include "shared/network/core/joinasync.h"

#include "shared/network/core/advertisementinternal.h"

namespace Net
{
JoinAsync::JoinAsync(AdvertisementInternal& service, const AdvertisementInfo& advertisement,
                     bool hasPassword, std::u16string password, std::vector<uint64_t> groupUserIDs,
                     bool byInvitation)
    : AsyncJob(kJobName),
      m_service(service),
      m_byInvitation(byInvitation),
      m_advertisement(advertisement),
      m_hasPassword(hasPassword),
      m_password(std::move(password)),
      m_groupUserIDs(std::move(groupUserIDs))
{
}

JobState JoinAsync::Process()
{
    return m_cancelled ? kJobFinished : kJobWaiting;
}
}  // namespace Net
