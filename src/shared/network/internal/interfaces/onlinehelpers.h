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
//
// Beside them: the text digest the account-management object compares login texts with, the
// reader that pumps the external downloader's messages from its socket, and the reset values
// of the automatch's description and completion records.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace Net
{
class AdvertisementInfo;
class MatchInfo;
class MatchPlayerInfo;
class PartyStatsRecord;
class AutomatchPollCompleteEvent;
class StringTriple;
struct AutomatchSettings;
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

// Text digest
// The sixteen bytes of the MD5 digest of `bytes`; false when it cannot be made.
bool Md5Digest(std::span<const uint8_t> bytes, std::array<uint8_t, 16>& out);
// The MD5 digest of the text's UTF-8 form, each of its sixteen bytes as a signed 8-bit number
// in decimal ("%d"), without separators. `out` is emptied first and stays empty on failure.
bool DigestText(const std::u16string& text, std::string& out);

// Automatch records
// The four settings 255, maps and search text empty, team count and size 0.
void ResetAutomatchDescription(AutomatchSettings& description);
// Result 3, the searched-for settings reset as a description, the text empty.
void ResetAutomatchCompletion(AutomatchPollCompleteEvent& completion);

// Pipe reader
// The client end of the socket to the external downloader (SOCK_SEQPACKET, one message per
// read). Every message is UTF-16 text (little-endian) that may end in a 0 unit; the reader
// hands its UTF-8 form to the handler. Messages longer than kBufferBytes, of an odd byte count
// or holding a lone surrogate are refused (traced, no handler call). Owns the socket.
class PipeReader
{
public:
    static constexpr size_t kBufferBytes = 8192;
    using Handler = std::function<void(PipeReader& reader, const std::string& text)>;

    // `socket` is a connected descriptor (-1: none); reads never block.
    PipeReader(int socket, Handler handler);
    ~PipeReader();
    PipeReader(const PipeReader&) = delete;
    PipeReader& operator=(const PipeReader&) = delete;

    int GetSocket() const { return m_socket; }
    // Set once the first read has been issued (IssueRead or a pump).
    bool IsReadIssued() const { return m_readIssued; }
    void IssueRead() { m_readIssued = true; }
    // Bytes the last completed read delivered.
    uint32_t GetBytesRead() const { return m_bytesRead; }

private:
    friend bool PumpPipeMessages(PipeReader& reader);

    int m_socket = -1;
    uint32_t m_bytesRead = 0;
    // The message, then the room for one more 16-bit terminator.
    std::array<uint8_t, kBufferBytes + 2> m_buffer{};
    Handler m_handler;
    bool m_readIssued = false;
};

// Reads every message that has arrived, one per read, and hands each to the handler. True
// when no further message is waiting; false when the socket failed or the peer closed it.
bool PumpPipeMessages(PipeReader& reader);
}  // namespace Net
