#pragma once

// The advertisement events (listener kind 4): the lists the caches and the advertisement object
// raise, and the outcomes of the join and host jobs.

#include <cstdint>
#include <string>
#include <vector>

#include "shared/network/core/event.h"
#include "shared/network/internal/interfaces/advertisementinfo.h"
#include "shared/network/internal/interfaces/pingreport.h"

namespace Net
{
inline constexpr int32_t kAdvertisementEventJoin = 0;
inline constexpr int32_t kAdvertisementEventHost = 1;
inline constexpr int32_t kAdvertisementEventGetAdvertisements = 2;
inline constexpr int32_t kAdvertisementEventGetPing = 3;

// Type 2: a list of advertised matches: the online list (kind 0; also when it was cleared),
// the local-network list (1), or 2, the kind's unset value, with which the cache announces
// its answers.
class GetAdvertisementsEvent : public AdvertisementEvent
{
public:
    static constexpr int32_t kListOnline = 0;
    static constexpr int32_t kListCleared = 0;
    static constexpr int32_t kListLocalNetwork = 1;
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
// Type 0: how a join ended. Succeeded exactly for R_Success; the host's refusal codes 100 to 113
// arrive as the results 14 to 27.
class JoinEvent : public AdvertisementEvent
{
public:
    enum Result : int32_t
    {
        R_Success = 0,
        R_MatchExpired = 1,
        R_PartyExpired = 2,
        R_HostResponseTimeout = 3,
        R_ConnectFailed = 4,
        R_Disconnecting = 5,
        R_JoinInProgress = 6,
        R_NotLoggedIn = 7,
        R_Hosting = 8,
        R_InMatch = 9,
        R_InParty = 10,
        R_NetworkNotReady = 11,
        R_ServerCallFailed = 12,
        R_NATFailure = 13,
        R_PasswordMismatch = 14,
        R_DevModeMismatch = 15,
        R_ModNameMismatch = 16,
        R_ModVersionMismatch = 17,
        R_AppCRCMismatch = 18,
        R_ModDLLNameMismatch = 19,
        R_ModDLLCRCMismatch = 20,
        R_DataCRCMismatch = 21,
        R_UnImplemented = 22,
        R_NoSlotAvailable = 23,
        R_PlayerNameInUse = 24,
        R_Ignored = 25,
        R_NotJoinable = 26,
        R_AppValidationFailure = 27,
        R_Invalid = 28,
    };
    // The host's refusal codes and how far they lie from the results.
    static constexpr int32_t kFirstRefusal = 100;
    static constexpr int32_t kLastRefusal = 113;
    static constexpr int32_t kRefusalOffset = 86;

    // "JoinEvent::R_..." for a code this job produces, "unknown" for the party join's codes
    // (2, 10) and anything above R_Invalid.
    static const char* ResultName(int32_t result);

    JoinEvent() : AdvertisementEvent(kAdvertisementEventJoin, 0) {}
    void SetResult(int32_t code)
    {
        result = code;
        resultName = ResultName(code);
        succeeded = code == R_Success ? 1 : 0;
    }

    AdvertisementInfo advertisement;
    std::vector<PeerPingInfo> pings;
    int32_t result = R_Invalid;
    std::string resultName = "R_Invalid";
};

// Type 1: how hosting ended; on success with the hosted match's advertisement.
class HostEvent : public AdvertisementEvent
{
public:
    enum Result : int32_t
    {
        R_Success = 0,
        R_Disconnecting = 1,
        R_JoinInProgress = 2,
        R_NotLoggedIn = 3,
        R_HostInProgress = 4,
        R_InMatch = 5,
        R_Failed = 6,
        R_OnlineHostFailed = 7,
        R_Invalid = 8,
    };

    HostEvent() : AdvertisementEvent(kAdvertisementEventHost, 0) {}
    void SetResult(int32_t code)
    {
        result = code;
        succeeded = code == R_Success ? 1 : 0;
    }

    AdvertisementInfo advertisement;
    int32_t result = R_Invalid;
};

// The quick match this machine leads was hosted (quick-match listeners, type 1).
class QuickMatchHostEvent : public QuickMatchEvent
{
public:
    QuickMatchHostEvent() : QuickMatchEvent(1, 1) {}
};
}  // namespace Net
