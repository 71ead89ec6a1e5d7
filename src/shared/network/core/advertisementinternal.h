#pragma once

// The network manager's advertisement object: it keeps the local build's compatibility record
// for the matches it would advertise, the cache of advertised matches and the ping cache, and
// creates the join and host jobs. Its job part is stepped by the service driver, its caches by
// the cache driver; nothing is advertised or listed without a platform advertisement service.

#include <cstdint>

#include "shared/network/core/advertisementcaches.h"
#include "shared/network/core/asyncjob.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"
#include "shared/network/internal/interfaces/stringtriple.h"
#include "shared/network/session/sessionevent.h"

namespace Net
{
class AccountInterface;
class AsyncJobDriver;
class MatchInfo;
class Session;

class AdvertisementInternal : public AdvertisementInterface, public AsyncJob
{
public:
    // The service may be null.
    explicit AdvertisementInternal(AdvertisementService* service = nullptr);

    // Wiring (not owned; each may be null): the driver that runs the join and host jobs and
    // the account that names the local user.
    void SetJobDriver(AsyncJobDriver* jobs) { m_jobs = jobs; }
    void SetAccount(const AccountInterface* account) { m_account = account; }
    AsyncJobDriver* GetJobDriver() const { return m_jobs; }
    AdvertisementService* GetPlatformService() const { return m_service; }

    // The compatibility record
    void SetCompatibilityInfo(const StringTriple& info) override { m_compatibility = info; }
    void GetCompatibilityInfo(StringTriple& out) const override { out = m_compatibility; }

    JobState Process() override { return kJobWaiting; }

    // The join and host jobs
    // Cancels every join job (and the platform's lobby entries they wait for).
    void CancelJoin();
    // Gives the reason of the match session's connection event to every join job.
    void SetJoinOperationInfo(const SessionReason& reason);
    bool IsJoinRunning() const;
    bool IsHostRunning() const;

    // Pings
    // Fills each slot's ping fields from the ping cache, without asking for a measurement: a
    // measured user's ping, 0xFFFF for one that failed, or an estimate through the host (the
    // host's ping plus the slot's ping to the host) where only that is known.
    void RefreshSlotPings(AdvertisementInfo& info) const;
    // The user's cached ping (0xFFFF: unreachable); a missing or stale entry is queued for a
    // measurement. False, out 0, while nothing is known.
    bool GetCachedPing(uint64_t userID, uint16_t& out);

    // A local-network host's answer to seekers: the description's advertisement, given to the
    // session as its session data. Nothing for an online match.
    bool UpdateLanSessionData(const MatchInfo& match, Session& session) const;

    AdvertisementCache& GetAdvertisementCache() { return m_advertisements; }
    PingCache& GetPingCache() { return m_pings; }
    // Hands the caches to the driver that steps them (not owned); null does nothing.
    void RegisterCaches(AsyncJobDriver* cacheDriver);

private:
    AdvertisementService* m_service;
    AsyncJobDriver* m_jobs = nullptr;
    const AccountInterface* m_account = nullptr;
    StringTriple m_compatibility;
    AdvertisementCache m_advertisements;
    PingCache m_pings;
};
}  // namespace Net
