#include "shared/network/core/advertisementinternal.h"

#include "engine/base/stringhelpers.h"
#include "engine/debug/trace.h"
#include "shared/assist/messagebuffer.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/joinasync.h"
#include "shared/network/core/networkclock.h"
#include "shared/network/internal/interfaces/matchinfo.h"
#include "shared/network/session/session.h"

namespace Net
{
namespace
{
constexpr uint16_t kUnreachable = 0xFFFF;
constexpr const char* kHostJobName = "HostAsync";
}  // namespace

AdvertisementInternal::AdvertisementInternal(AdvertisementService* service)
    : AsyncJob("AdvertisementInternal"),
      m_service(service),
      m_advertisements(service, this),
      m_pings(service)
{
}

void AdvertisementInternal::CancelJoin()
{
    if (m_jobs == nullptr)
    {
        return;
    }
    AsyncJobDriver::JobList joins;
    m_jobs->CollectJobs(joins, JoinAsync::kJobName);
    for (const AsyncJobDriver::JobEntry& entry : joins)
    {
        static_cast<JoinAsync*>(entry.job)->Cancel();
    }
}

void AdvertisementInternal::SetJoinOperationInfo(const SessionReason& reason)
{
    if (m_jobs == nullptr)
    {
        return;
    }
    AsyncJobDriver::JobList joins;
    m_jobs->CollectJobs(joins, JoinAsync::kJobName);
    for (const AsyncJobDriver::JobEntry& entry : joins)
    {
        dbTracef("JoinAsync - got operation info %d:%s", reason.code, reason.text.c_str());
        static_cast<JoinAsync*>(entry.job)->SetOperationInfo(reason);
    }
}

bool AdvertisementInternal::IsJoinRunning() const
{
    return m_jobs != nullptr && m_jobs->IsJobRunning(JoinAsync::kJobName, nullptr);
}

bool AdvertisementInternal::IsHostRunning() const
{
    return m_jobs != nullptr && m_jobs->IsJobRunning(kHostJobName, nullptr);
}

bool AdvertisementInternal::GetCachedPing(uint64_t userID, uint16_t& out)
{
    out = 0;
    const auto* entry = static_cast<const PingCache::Entry*>(m_pings.Find(userID));
    if (entry == nullptr)
    {
        return false;
    }
    if (entry->GetState() == kCacheStateFailed)
    {
        out = kUnreachable;
        return true;
    }
    if (entry->GetState() == kCacheStateValid)
    {
        out = static_cast<uint16_t>(entry->ping);
        return true;
    }
    return false;
}

bool AdvertisementInternal::UpdateLanSessionData(const MatchInfo& match, Session& session) const
{
    MessageBuffer buffer;
    static_cast<const AdvertisementInfo&>(match).Write(buffer);
    if (match.serviceType == AdvertisementInfo::kServiceLocalNetwork)
    {
        session.SetSessionData(buffer.GetBytes());
    }
    return true;
}

void AdvertisementInternal::RefreshSlotPings(AdvertisementInfo& info) const
{
    if (info.hostUserID == 0)
    {
        dbTracef("NET -- AdvertisementInternal: invalid hostUserID for ad name=%s version=%u",
                 ast::WideToUtf8String(info.sessionName).c_str(), info.version);
    }
    uint16_t hostPing = 0;
    if (const auto* host = static_cast<const PingCache::Entry*>(
            Cache::UInt64MapFind(m_pings.GetEntries(), info.hostUserID)))
    {
        if (host->GetState() == kCacheStateValid)
        {
            hostPing = static_cast<uint16_t>(host->ping);
        }
        else if (host->GetState() == kCacheStateFailed)
        {
            hostPing = kUnreachable;
        }
    }
    const int64_t now = NetworkClock::CalendarNow();
    for (MatchSlotInfo& slot : info.slots)
    {
        slot.currentPingMS = 0;
        slot.pingEstimated = false;
        if (slot.userID == 0)
        {
            continue;
        }
        if (info.serviceType == AdvertisementInfo::kServiceLocalNetwork)
        {
            slot.currentPingMS = 5;
        }
        const auto* entry = static_cast<const PingCache::Entry*>(
            Cache::UInt64MapFind(m_pings.GetEntries(), slot.userID));
        if (entry == nullptr)
        {
            continue;
        }
        if (entry->GetState() == kCacheStateValid)
        {
            slot.currentPingMS = static_cast<uint16_t>(entry->ping);
            slot.pingTime = now;
        }
        else if (entry->GetState() == kCacheStateFailed)
        {
            slot.currentPingMS = kUnreachable;
            slot.pingTime = 0;
        }
        if (slot.currentPingMS == kUnreachable && hostPing != 0 && hostPing != kUnreachable &&
            slot.pingToHostMS != 0 && slot.pingToHostMS != kUnreachable &&
            slot.userID != info.hostUserID)
        {
            slot.currentPingMS = static_cast<uint16_t>(hostPing + slot.pingToHostMS);
            slot.pingTime = now;
            slot.pingEstimated = true;
        }
    }
}

void AdvertisementInternal::RegisterCaches(AsyncJobDriver* cacheDriver)
{
    if (cacheDriver != nullptr)
    {
        cacheDriver->RegisterJob(&m_advertisements);
        cacheDriver->RegisterJob(&m_pings);
    }
}
}  // namespace Net
