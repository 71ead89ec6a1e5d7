/*
 * Turns Steam's numeric codes into short texts for trace lines by indexing constant name tables.
 * The position of a name in its table is the mapping: Lookup subtracts the code a table starts at
 * and checks the range. Flag sets go through JoinBits instead, where the position is the bit
 * number. Nothing here keeps state, and the plain names are string literals that callers need not
 * free.
 */
#include "shared/network/steam/steamnames.h"

#include <iterator>

namespace Net
{
namespace
{
// Entry i names code i + 1, so a name put in or taken out shifts the meaning of those after it.
const char* const kResultNames[] = {
    "OK",
    "Fail",
    "NoConnection",
    "NoConnectionRetry",
    "InvalidPassword",
    "LoggedInElsewhere",
    "InvalidProtocolVer",
    "InvalidParam",
    "FileNotFound",
    "Busy",
    "InvalidState",
    "InvalidName",
    "InvalidEmail",
    "DuplicateName",
    "AccessDenied",
    "Timeout",
    "Banned",
    "AccountNotFound",
    "InvalidSteamID",
    "ServiceUnavailable",
    "NotLoggedOn",
    "Pending",
    "EncryptionFailure",
    "InsufficientPrivilege",
    "LimitExceeded",
    "Revoked",
    "Expired",
    "AlreadyRedeemed",
    "DuplicateRequest",
    "AlreadyOwned",
    "IPNotFound",
    "PersistFailed",
    "LockingFailed",
    "LogonSessionReplaced",
    "ConnectFailed",
    "HandshakeFailed",
    "IOFailure",
    "RemoteDisconnect",
    "ShoppingCartNotFound",
    "Blocked",
    "Ignored",
    "NoMatch",
    "AccountDisabled",
    "ServiceReadOnly",
    "AccountNotFeatured",
    "AdministratorOK",
    "ContentVersion",
    "TryAnotherCM",
    "PasswordRequiredToKickSession",
    "AlreadyLoggedInElsewhere",
    "Suspended",
    "Cancelled",
    "DataCorruption",
    "DiskFull",
    "RemoteCallFailed",
    "PasswordUnset",
    "ExternalAccountUnlinked",
    "PSNTicketInvalid",
    "ExternalAccountAlreadyLinked",
    "RemoteFileConflict",
};
// Catches a lost or extra name when compiling; two swapped names would still pass.
static_assert(std::size(kResultNames) == 60);

const char* const kEnterResponseNames[] = {"Success", "DoesntExist",  "NotAllowed",
                                           "Full",    "Error",        "Banned",
                                           "Limited", "ClanDisabled", "CommunityBan"};
const char* const kPersonaStateNames[] = {"Offline", "Online", "Busy", "Away", "Snooze"};
const char* const kLobbyTypeNames[] = {"Private", "FriendsOnly", "Public", "Invisible"};
const char* const kCallFailureNames[] = {"None", "SteamGone", "NetworkFailure", "InvalidHandle",
                                         "MismatchedCallback"};
const char* const kKnownLobbyKindNames[] = {"match", "automatch", "party", "chat"};
// Each name carries its own trailing slash, which JoinBits counts on when it drops the last
// character.
const char* const kMemberStateNames[] = {"Entered/", "Left/", "Disconnected/", "Kicked/",
                                         "Banned/"};
const char* const kPersonaChangeNames[] = {
    "Name/",        "Status/", "ComeOnline/",   "GoneOffline/", "GamePlayed/",
    "GameServer/",  "Avatar/", "JoinedSource/", "LeftSource/",  "RelationshipChanged/",
    "NameFirstSet/"};

// names[value - first], or "?" outside the table.
template <size_t N>
const char* Lookup(const char* const (&names)[N], int64_t value, int64_t first)
{
    // The subtraction is done in 64 bits, so neither an int32_t at its limit nor a large uint32_t
    // wraps round into the table's range.
    const int64_t index = value - first;
    return index >= 0 && index < static_cast<int64_t>(N) ? names[index] : "?";
}

// The names of the set bits joined, the last separator dropped; "None" without any.
template <size_t N>
std::string JoinBits(const char* const (&names)[N], uint32_t bits)
{
    std::string text;
    // Bits from N up are ignored: a change of 0x20 alone gives "None" for the five member states.
    // The shift needs N to stay at 32 or less.
    for (size_t bit = 0; bit < N; ++bit)
    {
        if ((bits & (1u << bit)) != 0)
        {
            text += names[bit];
        }
    }
    if (text.empty())
    {
        return "None";
    }
    // Needs the empty case gone, as pop_back must not be called on an empty string. 0x3 has given
    // "Entered/Left/" here, which becomes "Entered/Left".
    text.pop_back();
    return text;
}
}  // namespace

const char* EResultName(int32_t result)
{
    // Zero lies before the table and would come out as "?"; 2 gives index 1, "Fail".
    return result == 0 ? "0" : Lookup(kResultNames, result, 1);
}

const char* APICallFailureName(int32_t reason)
{
    // -1 becomes index 0 and 3 becomes index 4, the last name.
    return Lookup(kCallFailureNames, reason, -1);
}

const char* ChatRoomEnterResponseName(uint32_t response)
{
    return response == 0 ? "0" : Lookup(kEnterResponseNames, response, 1);
}

const char* PersonaStateName(int32_t state)
{
    return Lookup(kPersonaStateNames, state, 0);
}

const char* LobbyTypeName(int32_t type)
{
    return Lookup(kLobbyTypeNames, type, 0);
}

const char* KnownLobbyKindName(int32_t kind)
{
    // Does its own range check instead of using Lookup, because an unknown kind has to give an
    // empty text and not "?".
    return kind >= 1 && kind <= 4 ? kKnownLobbyKindNames[kind - 1] : "";
}

const char* P2PSessionErrorName(int32_t error)
{
    constexpr const char* kNames[] = {"None", "NotRunningApp", "NoRightsToApp",
                                      "DestinationNotLoggedIn", "Timeout"};
    return error >= 0 && error < 5 ? kNames[error] : "?";
}

const char* ChannelKindName(uint32_t channel)
{
    switch (channel)
    {
        case 0:
            return "lobby";
        case 77:
            return "match";
        case 80:
            return "party";
        default:
            return "?";
    }
}

std::string ChatMemberStateChangeText(uint32_t stateChange)
{
    return JoinBits(kMemberStateNames, stateChange);
}

std::string PersonaChangeText(int32_t changeFlags)
{
    return JoinBits(kPersonaChangeNames, static_cast<uint32_t>(changeFlags));
}
}  // namespace Net
