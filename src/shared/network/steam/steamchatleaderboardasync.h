#pragma once

// The chat ban list, kept in Steam leaderboards "Chat_1", "Chat_2", ... (numbered from 1 without
// gaps; sort method 2, display type 1). Each user who bans others keeps his bans as the details
// of his one entry (score 0) on those boards: up to 32 records of two values, the banned user's
// account id and the expiry in Steam server time (0 permanent). A record is active while its
// expiry is 0 or later than the server time. The online service takes entries on these boards
// from moderators only, so every entry read counts (docs/formats/chatbanlist.md).
//
// The permanent job SteamChatLeaderboardAsync makes passes over the boards: it reads every board
// until the first one missing, applies the local user's ban and unban requests to his own
// entries (placing new bans, adding boards up to board 9), works out whether the local user is
// banned, uploads his changed entries and tells the other clients (through its owner, the chat
// service) which users it banned or unbanned; then it rests for 120 s. A failed or timed-out
// Steam call restarts the pass and leaves the local user's state unknown until a pass completes.
// Main thread; no lock.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kits/steam/steamid.h"
#include "kits/steam/steamtypes.h"
#include "shared/network/core/asyncjob.h"
#include "shared/network/core/chatevents.h"
#include "shared/network/steam/safesteamcall.h"

namespace Net
{
// One ban record of an entry: the banned user's account id and the expiry (0 permanent).
using BanRecord = std::pair<uint32_t, uint32_t>;

inline constexpr size_t kMaxBanRecordsPerEntry = 32;
inline constexpr size_t kMaxBanEntryDetails = 2 * kMaxBanRecordsPerEntry;
inline constexpr uint32_t kMaxChatBanBoards = 9;
inline constexpr int32_t kChatBanCallTimeoutSeconds = 60;
inline constexpr int64_t kChatBanRefreshSeconds = 120;

// The records of an entry's details: pairs of values, at most kMaxBanRecordsPerEntry; an odd
// last value is ignored, a count below 0 reads as none.
std::vector<BanRecord> ReadBanRecords(const int32_t* details, int32_t count);
// The details of `records` (at most the first kMaxBanRecordsPerEntry) into `details`; answers
// the number of values written.
int32_t WriteBanRecords(const std::vector<BanRecord>& records,
                        std::array<int32_t, kMaxBanEntryDetails>& details);
// Whether a record is active at `serverTime`.
inline bool IsActiveBan(const BanRecord& record, uint32_t serverTime)
{
    return record.second == 0 || record.second > serverTime;
}
// The board's name: "Chat_" and the number in decimal.
std::string ChatBanBoardName(uint32_t number);
// The Steam id of an individual account of the connected universe (1 without SteamUtils).
CSteamID ChatBanUserID(uint32_t accountID);

// What the ban list needs of the chat service that owns it.
class ChatBanListOwner
{
public:
    virtual ~ChatBanListOwner() = default;
    // Tells the other clients which account ids this client banned and unbanned.
    virtual void SendBanRefresh(const std::vector<uint32_t>& banned,
                                const std::vector<uint32_t>& unbanned) = 0;
    // The local user's restricted state changed: the chat channel cache's entry is looked up,
    // so that the channel list follows.
    virtual void LookUpChannelCacheEntry() = 0;
};

class SteamChatLeaderboardAsync final : public AsyncJob
{
public:
    // The pass's steps.
    enum State : int32_t
    {
        kStateStart = 0,
        kStateFinding = 1,
        kStateDownloading = 2,
        kStateCreating = 3,
        kStateUploading = 4,
        kStateIdle = 5,
    };

    struct EntryRecord
    {
        uint64_t owner = 0;    // Steam id
        bool seen = false;     // downloaded in the current pass
        bool changed = false;  // altered by this client in the current pass
        std::vector<BanRecord> records;
    };

    struct BoardRecord
    {
        uint32_t number = 0;
        SteamLeaderboard_t handle = 0;  // 0 while the board is not created
        bool visited = false;           // downloaded in the current pass
        std::vector<EntryRecord> entries;
    };

    struct BanRequest
    {
        uint32_t accountID = 0;
        bool ban = true;               // false: an unban
        uint32_t durationSeconds = 0;  // 0 permanent
    };

    // Restricted unknown, the first pass on the next step; `owner` outlives the job.
    explicit SteamChatLeaderboardAsync(ChatBanListOwner& owner);

    // Always running.
    JobState Process() override;

    // ---- Requests of the local user (the chat service's slots) ----
    // A user id of 0, or one that is not an individual account's, is ignored; a bare account id
    // (high half 0) is taken as a user of the connected universe.
    void BanUser(uint64_t userID, uint32_t durationSeconds);
    void UnbanUser(uint64_t userID);

    // ---- Queries ----
    // -1 unknown, 0 not banned, 1 banned.
    int32_t GetRestricted() const { return m_restricted; }
    // Whether any entry of any board holds an active record of the account.
    bool IsBannedAnywhere(uint32_t accountID, uint32_t serverTime) const;
    // Every record of every entry, active or not, in board, entry and record order.
    void GetBanList(std::vector<ChatBanListEntry>& out) const;
    // Another client's ban list refresh: account ids it banned (`banFlag`) or unbanned.
    void OnBanRefresh(uint64_t senderID, const std::vector<uint32_t>& accountIDs, bool banFlag);

    State GetState() const { return m_state; }
    const std::vector<BoardRecord>& GetBoards() const { return m_boards; }
    const std::vector<BanRequest>& GetRequests() const { return m_requests; }

private:
    // Passes and boards
    void Restart() { m_state = kStateStart; }
    // Starts a pass (from the start or idle states) or finds the next board (while reading).
    void FindNextBoard();
    void OnFound();
    void OnDownloaded();
    void OnCreated();
    void OnUploaded();
    void RegisterLeaderboardID(uint32_t number, SteamLeaderboard_t handle, bool found);
    void StoreEntry(SteamLeaderboard_t handle, CSteamID owner, std::vector<BanRecord> records);
    BoardRecord* FindBoard(uint32_t number);

    // The end of reading: the requests applied, the state worked out, the uploads begun.
    void HandleDownloadComplete();
    void RemoveMissingLeaderboardAndEntries();
    void ApplyRequestsToOwnEntries(uint32_t now);
    void DropSettledRequests(uint32_t now);
    void PlaceBans(uint32_t now);
    void AddNewBoards(uint32_t now);
    void UpdateRestricted(uint32_t now);
    void RequestNames() const;

    // Uploads the first changed entry of the local user on a board numbered `from` or above;
    // finishes the pass when there is none.
    void UploadFrom(uint32_t from);
    void StartUpload(const BoardRecord& board);
    void FinishPass();

    void AddRequest(uint32_t accountID, bool ban, uint32_t durationSeconds);
    void SetRestricted(int32_t state);

    ChatBanListOwner& m_owner;
    SafeSteamCall<LeaderboardFindResult_t> m_find;  // finds and creates
    SafeSteamCall<LeaderboardScoresDownloaded_t> m_download;
    SafeSteamCall<LeaderboardScoreUploaded_t> m_upload;
    int32_t m_restricted = -1;
    std::vector<BoardRecord> m_boards;  // in the order first seen
    std::vector<BanRequest> m_requests;
    std::vector<uint64_t> m_newlyBanned;  // since the last broadcast
    std::vector<uint64_t> m_newlyUnbanned;
    int64_t m_lastRefresh;  // network calendar seconds
    uint32_t m_boardNumber = 0;
    std::array<int32_t, kMaxBanEntryDetails> m_details{};
    State m_state = kStateStart;
};
}  // namespace Net
