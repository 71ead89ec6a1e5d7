#include "shared/network/core/advertisementinternal.h"

#include "engine/base/stringhelpers.h"
#include "engine/debug/trace.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/networkclock.h"

namespace Net
{
namespace
{
constexpr uint16_t kUnreachable = 0xFFFF;
}  // namespace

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
