#pragma once

// The account events the program raises and reads (listener kind 0), by type.

#include <cstdint>
#include <string>
#include <vector>

#include "shared/network/core/event.h"

namespace Net
{
inline constexpr int32_t kAccountEventUsedRemotely = 1;
inline constexpr int32_t kAccountEventConnect = 2;
inline constexpr int32_t kAccountEventLogin = 3;
inline constexpr int32_t kAccountEventSelectProfile = 5;
inline constexpr int32_t kAccountEventLogout = 6;
inline constexpr int32_t kAccountEventPresenceUpdated = 7;
inline constexpr int32_t kAccountEventOverlay = 10;
inline constexpr int32_t kAccountEventSignedOut = 12;
inline constexpr int32_t kAccountEventVerifyString = 13;
inline constexpr int32_t kAccountEventGetUserID = 8;
inline constexpr int32_t kAccountEventGetUserName = 9;
inline constexpr int32_t kAccountEventSetUserTitleData = 18;
inline constexpr int32_t kAccountEventGetUserTitleData = 19;

// Type 8: the id of a user name arrived.
class GetUserIDEvent : public AccountEvent
{
public:
    GetUserIDEvent(std::u16string userName, uint64_t id)
        : AccountEvent(kAccountEventGetUserID, 1), name(std::move(userName)), userID(id)
    {
    }

    std::u16string name;
    uint64_t userID;
};

// Type 9: the name of a user id arrived.
class GetUserNameEvent : public AccountEvent
{
public:
    GetUserNameEvent(uint64_t id, std::u16string userName)
        : AccountEvent(kAccountEventGetUserName, 1), userID(id), name(std::move(userName))
    {
    }

    uint64_t userID;
    std::u16string name;
};

// Type 10: the platform overlay was shown or hidden.
class OverlayVisibilityToggledEvent : public AccountEvent
{
public:
    explicit OverlayVisibilityToggledEvent(bool shown)
        : AccountEvent(kAccountEventOverlay, 1), visible(shown)
    {
    }

    bool visible;
};

// Type 12: the platform signed the user out for an update; `clientFailure` when its client
// failed.
class SystemUpdateEvent : public AccountEvent
{
public:
    explicit SystemUpdateEvent(bool failure)
        : AccountEvent(kAccountEventSignedOut, 1), clientFailure(failure)
    {
    }

    bool clientFailure;
};

// The end of a title-data request (types 18 and 19). Type 18 (write): `succeeded`. Type 19
// (read): `result` and, on success, the file's bytes.
class UserTitleDataEvent : public AccountEvent
{
public:
    enum Result : int32_t
    {
        kResultSuccess = 0,
        kResultMissing = 1,
        kResultFailed = 2,
    };

    explicit UserTitleDataEvent(int32_t eventType, std::u16string file = {})
        : AccountEvent(eventType, 0), fileName(std::move(file))
    {
    }

    std::u16string fileName;
    int32_t result = kResultFailed;
    std::vector<uint8_t> data;
};

// Type 13: a text was checked by the online service's word filter; always successful.
// `flagged` when the filter masked at least one of its words; `text` is the text as it was
// given.
class VerifyStringEvent : public AccountEvent
{
public:
    VerifyStringEvent(std::u16string checked, bool wasFlagged)
        : AccountEvent(kAccountEventVerifyString, 1), text(std::move(checked)), flagged(wasFlagged)
    {
    }

    std::u16string text;
    bool flagged;
};

// Type 19: a title-data read ended (`result`, and the bytes read on success).
class GetUserTitleDataEvent : public UserTitleDataEvent
{
public:
    explicit GetUserTitleDataEvent(std::u16string file = {})
        : UserTitleDataEvent(kAccountEventGetUserTitleData, std::move(file))
    {
    }
};

// Type 18: a title-data write ended (`succeeded`).
class SetUserTitleDataEvent : public UserTitleDataEvent
{
public:
    explicit SetUserTitleDataEvent(std::u16string file = {})
        : UserTitleDataEvent(kAccountEventSetUserTitleData, std::move(file))
    {
    }
};

// Type 7: the player's presence was published.
class PresenceUpdatedEvent : public AccountEvent
{
public:
    explicit PresenceUpdatedEvent(bool success)
        : AccountEvent(kAccountEventPresenceUpdated, success ? 1 : 0)
    {
    }
};
}  // namespace Net
