#pragma once

// Questions about the local user's online state that the front end, the game session and the
// online services ask instead of combining the service interfaces themselves: user and lobby
// ids, the local user's match and parties, the platform overlay, the build checksum, and the
// text forms of ids used in traces. Each is a few calls on the running network manager's
// interfaces (NetworkManager::Get); none keeps state. Without a manager every question answers
// no. Main thread.
//
// The overlay openers ask the platform's friends interface; our Steam layer records and traces
// each request and opens nothing: no address or page from data or the network reaches a shell.

#include <cstdint>
#include <string>

namespace Net
{
class AdvertisementInfo;
class MatchInfo;
class MatchPlayerInfo;
class PartyStatsRecord;
class StringTriple;
struct RelationshipRecord;

// Ids
// The platform's rule for 64-bit user and lobby ids: universe 1 to 5, account type 1 to 10;
// an individual user has instance 1 and a non-zero account number, a group instance 0 and a
// non-zero account number.
bool IsValidPlatformID(uint64_t id);
// The id of controller 0's local user can be read and is `id`.
bool IsLocalUserID(uint64_t id);

// The local user's match and parties
bool IsIdleWithProfile();
// Connected, idle with a profile, and the automatch neither building, leaving nor in a party.
bool IsFreeForNewMatch();
// The local station of the current match; all ones without one.
uint64_t GetLocalStationID();
// The match's player record of the user of `controller`'s profile.
bool FindProfilePlayerInMatch(int32_t controller, MatchPlayerInfo& out);
// A slot of the match description that holds the user (or any slot) has its flag set.
bool IsSlotFlagSetForUser(uint64_t userID);
bool IsAnySlotFlagSet();
// Every party is idle (neither joining, connected nor leaving); true without parties.
bool AllPartiesIdle();
// Starts leaving each connected party; whether any leave was started.
bool LeaveAllParties();
// The index of the last slot of the party's description that holds controller 0's profile
// user; -1 when there is none, no profile is selected or the party is not known.
int32_t FindLocalUserPartySlot(uint64_t partyID);

// Friends
// The relationship between `controller`'s profile user and another user; false without a
// profile, for the profile's own user, or when the friends object knows none.
bool GetRelationshipForProfile(int32_t controller, uint64_t userID, RelationshipRecord& out);
bool HasRelationshipOfKind(int32_t controller, uint64_t userID, int32_t kind);

// Platform overlay
void OpenPlatformOverlay();
void OpenCommunityOverlay();
void OpenUserOverlay(uint64_t userID);
void OpenWebPageOverlay(const std::string& address);
// The invitation dialog for a lobby: scope 0 takes the current match's, else the first
// connected party's; scope 1 the given id, else the match's; scope 2 the given id, else a
// party's. Without a valid lobby the general "LobbyInvite" dialog.
void OpenInviteOverlay(int32_t scope, uint64_t lobbyID);
// Where the platform shows its notifications: 0 top left, 1 and 2 top right, 3 and 6 bottom
// left, any other bottom right.
void SetOverlayNotificationCorner(int32_t position);

// Build compatibility
// The advertisement's build equals the local one (the mod's file name is not compared).
bool IsCompatibleWithLocalBuild(const AdvertisementInfo& advertisement);
// CRC-32 from appBinaryCRC over each text as its 4-byte little-endian length and its bytes
// (mod name, version, file), then the developer flag byte.
uint32_t ComputeBuildChecksum(const StringTriple& build);

// Text forms for traces (each cut at 1,024 characters)
// "[high:low]" in decimal.
std::u16string IdToText(uint64_t id);
// "[sid hhhhhhhh:llllllll, pid high:low, name]".
std::u16string MatchPlayerToText(const MatchPlayerInfo& player);
// The match id as IdToText.
std::u16string MatchInfoToText(const MatchInfo& match);
// "[hhhhhhhh:llllllll name]".
std::u16string NamedIdToText(uint64_t id, const std::u16string& name);
// A party statistics record: "[high:low names]".
std::u16string PartyStatsToText(const PartyStatsRecord& record);
}  // namespace Net
