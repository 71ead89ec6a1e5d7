#pragma once

// The network manager's advertisement object: it keeps the local build's compatibility record
// for the matches it would advertise, the cache of advertised matches and the ping cache. Its
// job part is stepped by the service driver, its caches by the cache driver; nothing is
// advertised or listed without a platform advertisement service.

#include <optional>

#include "shared/network/core/advertisementcaches.h"
#include "shared/network/core/asyncjob.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"

namespace Net
{
class AsyncJobDriver;

class AdvertisementInternal : public AdvertisementInterface, public AsyncJob
{
public:
    // The service may be null.
    explicit AdvertisementInternal(AdvertisementService* service = nullptr)
        : AsyncJob("AdvertisementInternal"), m_advertisements(service, this), m_pings(service)
    {
    }
    void SetLocalVersion(const VersionRecord& record) override { m_version = record; }
    const VersionRecord* GetLocalVersion() const override
    {
        return m_version.has_value() ? &*m_version : nullptr;
    }
    JobState Process() override { return kJobWaiting; }

    // Fills each slot's ping fields from the ping cache, without asking for a measurement: a
    // measured user's ping, 0xFFFF for one that failed, or an estimate through the host (the
    // host's ping plus the slot's ping to the host) where only that is known.
    void RefreshSlotPings(AdvertisementInfo& info) const;

    AdvertisementCache& GetAdvertisementCache() { return m_advertisements; }
    PingCache& GetPingCache() { return m_pings; }
    // Hands the caches to the driver that steps them (not owned); null does nothing.
    void RegisterCaches(AsyncJobDriver* cacheDriver);

private:
    std::optional<VersionRecord> m_version;
    AdvertisementCache m_advertisements;
    PingCache m_pings;
};
}  // namespace Net
