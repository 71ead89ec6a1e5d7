#pragma once

// The advertisement events (listener kind 4) the caches raise.

#include <cstdint>
#include <vector>

#include "shared/network/core/event.h"
#include "shared/network/internal/interfaces/advertisementinfo.h"

namespace Net
{
inline constexpr int32_t kAdvertisementEventGetAdvertisements = 2;
inline constexpr int32_t kAdvertisementEventGetPing = 3;

// Type 2: a list of advertised matches. The list kind 0 clears the list; 2 is the kind's
// unset value, with which the cache announces its answers.
class GetAdvertisementsEvent : public AdvertisementEvent
{
public:
    static constexpr int32_t kListCleared = 0;
    static constexpr int32_t kListUnset = 2;

    GetAdvertisementsEvent(int32_t kind, std::vector<AdvertisementInfo> list)
        : AdvertisementEvent(kAdvertisementEventGetAdvertisements, 1),
          listKind(kind),
          advertisements(std::move(list))
    {
    }

    int32_t listKind;
    std::vector<AdvertisementInfo> advertisements;
};

// Type 3: a user's ping was measured.
class GetPingEvent : public AdvertisementEvent
{
public:
    GetPingEvent(uint64_t user, int16_t milliseconds)
        : AdvertisementEvent(kAdvertisementEventGetPing, 1), userID(user), ping(milliseconds)
    {
    }

    uint64_t userID;
    int16_t ping;
};
}  // namespace Net
