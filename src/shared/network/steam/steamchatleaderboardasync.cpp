/*
 * Keeps a list of chat bans in numbered Steam leaderboards, where each user's entry holds ban
 * pairs (account id, expiry time) as its score details. Process drives a state machine: a pass
 * finds and downloads the boards from number 1 up to the first missing one, merges the waiting ban
 * and unban requests into the local user's own entries, then uploads the changed entries one board
 * at a time. FinishPass announces the changes and goes idle until the refresh interval passes, a
 * request comes in or another user reports a change. Requests collect in m_requests and are
 * applied together once reading ends, so BanUser and UnbanUser take effect later than the call.
 * m_boardNumber is the cursor for both reading and uploading.
 */
#include "shared/network/steam/steamchatleaderboardasync.h"

#include <algorithm>
#include <limits>

#include "engine/debug/trace.h"
#include "kits/steam/steamremotestorage.h"
#include "kits/steam/steamuser.h"
#include "kits/steam/steamuserstats.h"
#include "kits/steam/steamutils.h"
#include "shared/network/core/listener.h"
#include "shared/network/core/networkclock.h"
#include "shared/network/steam/steamservice.h"

namespace Net
{
namespace
{
// The %llx in the traces needs an unsigned long long, whatever integer type the handle has.
unsigned long long Hex(SteamLeaderboard_t handle)
{
    return static_cast<unsigned long long>(handle);
}

// Now plus the duration, 0 (permanent) for a duration of 0; a time past the end of the 32-bit
// clock is cut there rather than wrapping into the past.
uint32_t ExpiryOf(uint32_t now, uint32_t durationSeconds)
{
    // Without this early return a duration of 0 would yield `now`, a ban ending at once instead of
    // a permanent one.
    if (durationSeconds == 0)
    {
        return 0;
    }
    // The sum is made in 64 bits: with now 4294967000 and a duration of 1000 it is 4294968000,
    // which is cut to 4294967295; a 32-bit sum would wrap to 704, long past.
    const uint64_t expiry = uint64_t{now} + durationSeconds;
    return static_cast<uint32_t>(std::min<uint64_t>(expiry, std::numeric_limits<uint32_t>::max()));
}

uint32_t LocalAccountID()
{
    return SteamService::GetLocalSteamID().GetAccountID();
}

// The validity check keeps an unset local id from matching an entry whose owner is just as unset.
bool IsLocalOwner(uint64_t owner)
{
    const CSteamID local = SteamService::GetLocalSteamID();
    return local.IsValid() && owner == local.ToUint64();
}

void AddOnce(std::vector<uint64_t>& list, uint64_t id)
{
    if (std::find(list.begin(), list.end(), id) == list.end())
    {
        list.push_back(id);
    }
}
}  // namespace

// Decodes an entry's details, laid out as account, expiry, account, expiry. An odd last value has
// no partner and is ignored: a count of 5 gives 2 records. Null or a count of 0 or less gives an
// empty list.
std::vector<BanRecord> ReadBanRecords(const int32_t* details, int32_t count)
{
    std::vector<BanRecord> records;
    if (details == nullptr || count <= 0)
    {
        return records;
    }
    const size_t pairs = std::min(static_cast<size_t>(count) / 2, kMaxBanRecordsPerEntry);
    records.reserve(pairs);
    for (size_t i = 0; i < pairs; ++i)
    {
        // The casts keep the bit pattern, so an account id above 2147483647, stored as a negative
        // int32, comes back unchanged.
        records.emplace_back(static_cast<uint32_t>(details[2 * i]),
                             static_cast<uint32_t>(details[2 * i + 1]));
    }
    return records;
}

// The inverse of ReadBanRecords. Returns the number of integers used, not of records (3 records
// give 6); records past the per-entry limit are left out, and the array beyond the returned count
// is not touched.
int32_t WriteBanRecords(const std::vector<BanRecord>& records,
                        std::array<int32_t, kMaxBanEntryDetails>& details)
{
    const size_t count = std::min(records.size(), kMaxBanRecordsPerEntry);
    for (size_t i = 0; i < count; ++i)
    {
        details[2 * i] = static_cast<int32_t>(records[i].first);
        details[2 * i + 1] = static_cast<int32_t>(records[i].second);
    }
    return static_cast<int32_t>(2 * count);
}

std::string ChatBanBoardName(uint32_t number)
{
    return "Chat_" + std::to_string(number);
}

// Rebuilds a full Steam id from the 32-bit account id that records store. The missing parts are
// filled in as the desktop instance of an individual user in the connected universe, or in the
// public universe when Steam's utils are not available.
CSteamID ChatBanUserID(uint32_t accountID)
{
    ISteamUtils* utils = SteamUtils();
    const uint32_t universe = utils != nullptr
                                  ? static_cast<uint32_t>(utils->GetConnectedUniverse())
                                  : CSteamID::kUniversePublic;
    return CSteamID(accountID, CSteamID::kDefaultUserInstance, CSteamID::kAccountTypeIndividual,
                    universe);
}

SteamChatLeaderboardAsync::SteamChatLeaderboardAsync(ChatBanListOwner& owner)
    : AsyncJob("SteamChatLeaderboardAsync"),
      m_owner(owner),
      m_lastRefresh(NetworkClock::CalendarNow())
{
    // m_find serves both the search for a board and its creation, so these three limits cover all
    // four waiting states.
    m_find.SetTimeout(kChatBanCallTimeoutSeconds);
    m_download.SetTimeout(kChatBanCallTimeoutSeconds);
    m_upload.SetTimeout(kChatBanCallTimeoutSeconds);
}

// Runs one step per call and returns kJobWaiting in every case, so the job never reports itself
// done. Each waiting state polls its own call and hands over to the matching On... method once
// that is done.
JobState SteamChatLeaderboardAsync::Process()
{
    // Checked on every tick, so the handlers called below can use SteamUserStats() without testing
    // it again.
    if (SteamRemoteStorage() == nullptr || SteamUtils() == nullptr || SteamUser() == nullptr ||
        SteamUserStats() == nullptr)
    {
        return kJobWaiting;
    }
    switch (m_state)
    {
        // -1 means the ban state is unknown, so the next SetRestricted counts as a change and is
        // reported whichever way it goes. The id lists are emptied so that changes of an abandoned
        // pass are not announced; m_requests is kept.
        case kStateStart:
            m_restricted = -1;
            m_newlyBanned.clear();
            m_newlyUnbanned.clear();
            FindNextBoard();
            break;
        case kStateFinding:
            if (m_find.UpdateAndCheckDone())
            {
                OnFound();
            }
            break;
        case kStateDownloading:
            if (m_download.UpdateAndCheckDone())
            {
                OnDownloaded();
            }
            break;
        case kStateCreating:
            if (m_find.UpdateAndCheckDone())
            {
                OnCreated();
            }
            break;
        case kStateUploading:
            if (m_upload.UpdateAndCheckDone())
            {
                OnUploaded();
            }
            break;
        case kStateIdle:
            if (NetworkClock::CalendarNow() - m_lastRefresh >= kChatBanRefreshSeconds)
            {
                FindNextBoard();
            }
            break;
    }
    return kJobWaiting;
}

// ---- Requests ----

namespace
{
// The account a ban request names: a full id of an individual user, or an account id alone
// (the connected universe's user); false for anything else.
bool RequestAccountID(uint64_t userID, uint32_t& accountID)
{
    if (userID == 0)
    {
        return false;
    }
    CSteamID user(userID);
    // An id with empty upper 32 bits is taken as an account id. Both 5 and 76561197960265733, the
    // public universe's full id of account 5, give account 5, while a lobby or group id fails the
    // account type test below.
    if ((userID >> 32) == 0)
    {
        user = ChatBanUserID(static_cast<uint32_t>(userID));
    }
    if (!user.IsValid() || user.GetAccountType() != CSteamID::kAccountTypeIndividual)
    {
        return false;
    }
    accountID = user.GetAccountID();
    return true;
}
}  // namespace

void SteamChatLeaderboardAsync::BanUser(uint64_t userID, uint32_t durationSeconds)
{
    uint32_t accountID = 0;
    if (RequestAccountID(userID, accountID))
    {
        AddRequest(accountID, true, durationSeconds);
    }
}

void SteamChatLeaderboardAsync::UnbanUser(uint64_t userID)
{
    uint32_t accountID = 0;
    if (RequestAccountID(userID, accountID))
    {
        AddRequest(accountID, false, 0);
    }
}

// Keeps at most one request per account, so a later call merges into the waiting one. A new
// request starts a pass at once when the job is idle. One that arrives while boards are read is
// applied at the end of that reading, and one that arrives during uploads is left for the
// following pass.
void SteamChatLeaderboardAsync::AddRequest(uint32_t accountID, bool ban, uint32_t durationSeconds)
{
    for (BanRequest& request : m_requests)
    {
        if (request.accountID != accountID)
        {
            continue;
        }
        // The later call wins when ban and unban meet. Two bans keep the longer one, 0 being the
        // longest: a waiting 3600 stays against 600, becomes 86400 against 86400, and becomes
        // permanent against 0, after which no duration shortens it.
        if (request.ban != ban)
        {
            request.ban = ban;
            request.durationSeconds = durationSeconds;
        }
        else if (ban && request.durationSeconds != 0 &&
                 (durationSeconds == 0 || durationSeconds > request.durationSeconds))
        {
            request.durationSeconds = durationSeconds;
        }
        // A changed request waits for the next pass.
        return;
    }
    m_requests.push_back({accountID, ban, durationSeconds});
    if (m_state == kStateIdle)
    {
        FindNextBoard();
    }
}

// ---- Queries ----

bool SteamChatLeaderboardAsync::IsBannedAnywhere(uint32_t accountID, uint32_t serverTime) const
{
    for (const BoardRecord& board : m_boards)
    {
        for (const EntryRecord& entry : board.entries)
        {
            for (const BanRecord& record : entry.records)
            {
                if (record.first == accountID && IsActiveBan(record, serverTime))
                {
                    return true;
                }
            }
        }
    }
    return false;
}

// Lists the records as they are stored: an account banned by two owners appears twice, and expired
// records in other users' entries are not filtered out.
void SteamChatLeaderboardAsync::GetBanList(std::vector<ChatBanListEntry>& out) const
{
    out.clear();
    for (const BoardRecord& board : m_boards)
    {
        for (const EntryRecord& entry : board.entries)
        {
            for (const BanRecord& record : entry.records)
            {
                out.push_back({ChatBanUserID(record.first).ToUint64(), entry.owner, record.second});
            }
        }
    }
}

// Handles another user's notice that the ban list changed. The local user's own notice is skipped,
// since FinishPass sends it after a pass and reacting to it would start a further pass each time.
void SteamChatLeaderboardAsync::OnBanRefresh(uint64_t senderID,
                                             const std::vector<uint32_t>& accountIDs, bool banFlag)
{
    if (IsLocalOwner(senderID))
    {
        return;
    }
    if (banFlag &&
        std::find(accountIDs.begin(), accountIDs.end(), LocalAccountID()) != accountIDs.end())
    {
        if (SteamUtils() == nullptr)
        {
            return;
        }
        // Restricts the local user right away instead of after the next pass, but just from the
        // known unrestricted state; at -1 the first pass has yet to decide. UpdateRestricted
        // recomputes the state from the boards when a pass has been read.
        if (m_restricted == 0)
        {
            SetRestricted(1);
        }
    }
    if (m_state == kStateIdle)
    {
        FindNextBoard();
    }
}

// ---- Passes and boards ----

void SteamChatLeaderboardAsync::FindNextBoard()
{
    ISteamUser* user = SteamUser();
    ISteamUserStats* stats = SteamUserStats();
    if (user == nullptr || stats == nullptr)
    {
        return;
    }
    // Going back to the start state makes Process retry on each tick until the user is logged on.
    if (!user->BLoggedOn())
    {
        m_state = kStateStart;
        return;
    }
    if (m_state == kStateFinding || m_state == kStateDownloading)
    {
        ++m_boardNumber;
    }
    else
    {
        m_boardNumber = 1;
        // Clears the marks of the previous pass. What is still unmarked when reading ends has
        // vanished from Steam and is removed; the cached bans stay in place until then, so queries
        // keep answering during a pass.
        for (BoardRecord& board : m_boards)
        {
            board.visited = false;
            for (EntryRecord& entry : board.entries)
            {
                entry.seen = false;
                entry.changed = false;
            }
        }
    }
    m_find.Start(stats->FindLeaderboard(ChatBanBoardName(m_boardNumber).c_str()));
    m_state = kStateFinding;
}

void SteamChatLeaderboardAsync::OnFound()
{
    if (!m_find.Succeeded())
    {
        Restart();
        return;
    }
    const LeaderboardFindResult_t& result = m_find.GetResult();
    const bool found = result.m_bLeaderboardFound != 0;
    RegisterLeaderboardID(m_boardNumber, result.m_hSteamLeaderboard, found);
    // The first missing number ends the reading: with boards 1 and 2 present, the failed search
    // for 3 starts the merge. Boards must therefore be numbered without gaps to be read.
    if (!found)
    {
        HandleDownloadComplete();
        return;
    }
    ISteamUserStats* stats = SteamUserStats();
    const int count = stats->GetLeaderboardEntryCount(result.m_hSteamLeaderboard);
    // An empty board has no range to download and is not marked as visited, so it leaves the local
    // list after reading. Its name can be used again, because the creating call finds an existing
    // board too.
    if (count < 1)
    {
        FindNextBoard();
        return;
    }
    // Global ranks count from 1, so 1 to count covers the whole board.
    m_download.Start(stats->DownloadLeaderboardEntries(result.m_hSteamLeaderboard,
                                                       k_ELeaderboardDataRequestGlobal, 1, count));
    m_state = kStateDownloading;
}

void SteamChatLeaderboardAsync::OnDownloaded()
{
    if (!m_download.Succeeded())
    {
        Restart();
        return;
    }
    const LeaderboardScoresDownloaded_t& result = m_download.GetResult();
    ISteamUserStats* stats = SteamUserStats();
    for (int32_t i = 0; i < result.m_cEntryCount; ++i)
    {
        LeaderboardEntry_t entry;
        std::array<int32_t, kMaxBanEntryDetails> details{};
        if (!stats->GetDownloadedLeaderboardEntry(result.m_hSteamLeaderboardEntries, i, &entry,
                                                  details.data(),
                                                  static_cast<int>(kMaxBanEntryDetails)))
        {
            continue;
        }
        // The entry may report more details than the buffer was offered; the smaller number keeps
        // the read inside the array.
        const int32_t count = std::min(entry.m_cDetails, static_cast<int32_t>(kMaxBanEntryDetails));
        StoreEntry(result.m_hSteamLeaderboard, entry.m_steamIDUser,
                   ReadBanRecords(details.data(), count));
    }
    // The mark is set after the entries are stored, so it stands for a board that was downloaded,
    // not merely found.
    if (BoardRecord* board = FindBoard(m_boardNumber))
    {
        board->visited = true;
    }
    FindNextBoard();
}

// Continues an upload whose board did not exist yet. RegisterLeaderboardID first puts the new
// handle into the waiting board record, which StartUpload then reads; when creation fails it
// removes the record, and the uploads go on with the next number.
void SteamChatLeaderboardAsync::OnCreated()
{
    if (!m_find.Succeeded())
    {
        Restart();
        return;
    }
    const LeaderboardFindResult_t& result = m_find.GetResult();
    const bool found = result.m_bLeaderboardFound != 0;
    RegisterLeaderboardID(m_boardNumber, result.m_hSteamLeaderboard, found);
    if (!found)
    {
        dbTracef("SteamChatLeaderboardAsync::Process: failed to create leaderboard %u",
                 m_boardNumber);
        UploadFrom(m_boardNumber + 1);
        return;
    }
    dbTracef("SteamChatLeaderboardAsync::Process: created leaderboard %u (handle=%llx)",
             m_boardNumber, Hex(result.m_hSteamLeaderboard));
    const BoardRecord* board = FindBoard(m_boardNumber);
    const bool hasEntry =
        board != nullptr && std::any_of(board->entries.begin(), board->entries.end(),
                                        [](const EntryRecord& entry)
                                        { return entry.changed && IsLocalOwner(entry.owner); });
    if (hasEntry)
    {
        StartUpload(*board);
        return;
    }
    UploadFrom(m_boardNumber + 1);
}

// A failed call goes to Restart, while an upload that Steam answered with a refusal is traced and
// the remaining boards still get their turn.
void SteamChatLeaderboardAsync::OnUploaded()
{
    if (!m_upload.Succeeded())
    {
        Restart();
        return;
    }
    if (m_upload.GetResult().m_bSuccess == 0)
    {
        dbTracef("SteamChatLeaderboardAsync::Process: failed to upload entry for leaderboard %u",
                 m_boardNumber);
    }
    UploadFrom(m_boardNumber + 1);
}

// The pointer leads into m_boards and is invalid once a board is added or removed, so look it up
// again after RegisterLeaderboardID.
SteamChatLeaderboardAsync::BoardRecord* SteamChatLeaderboardAsync::FindBoard(uint32_t number)
{
    for (BoardRecord& board : m_boards)
    {
        if (board.number == number)
        {
            return &board;
        }
    }
    return nullptr;
}

// Brings the local record in line with a search or creation result: adds the board, replaces its
// handle, or removes it with all its entries when Steam does not have it.
void SteamChatLeaderboardAsync::RegisterLeaderboardID(uint32_t number, SteamLeaderboard_t handle,
                                                      bool found)
{
    BoardRecord* board = FindBoard(number);
    if (found)
    {
        if (board == nullptr)
        {
            m_boards.push_back({number, handle, false, {}});
            return;
        }
        if (board->handle != 0 && board->handle != handle)
        {
            dbTracef(
                "SteamChatLeaderboardAsync::RegisterLeaderboardID: leaderboard %u changed (from "
                "%llx to %llx)",
                number, Hex(board->handle), Hex(handle));
        }
        board->handle = handle;
        return;
    }
    if (board != nullptr)
    {
        dbTracef(
            "SteamChatLeaderboardAsync::RegisterLeaderboardID: unable to find leaderboard %u "
            "(handle=%llx)",
            number, Hex(board->handle));
        m_boards.erase(m_boards.begin() + (board - m_boards.data()));
    }
}

void SteamChatLeaderboardAsync::StoreEntry(SteamLeaderboard_t handle, CSteamID owner,
                                           std::vector<BanRecord> records)
{
    const auto board = std::find_if(m_boards.begin(), m_boards.end(),
                                    [handle](const BoardRecord& b) { return b.handle == handle; });
    // Handle 0 marks a board that is planned but not yet created on Steam, so it must not match
    // here.
    if (handle == 0 || board == m_boards.end())
    {
        dbTracef(
            "SteamChatLeaderboardAsync::RegisterLeaderboardID: downloaded entry for unknown "
            "leaderboard (handle=%llx)",
            Hex(handle));
        return;
    }
    // An owner has one entry per board. The downloaded records replace the cached ones completely,
    // which also drops bans the owner has lifted.
    for (EntryRecord& entry : board->entries)
    {
        if (entry.owner == owner.ToUint64())
        {
            entry.records = std::move(records);
            entry.seen = true;
            return;
        }
    }
    board->entries.push_back({owner.ToUint64(), true, false, std::move(records)});
}

// ---- The end of reading ----

void SteamChatLeaderboardAsync::HandleDownloadComplete()
{
    ISteamUtils* utils = SteamUtils();
    if (utils == nullptr)
    {
        return;
    }
    const uint32_t now = utils->GetServerRealTime();
    RemoveMissingLeaderboardAndEntries();
    ApplyRequestsToOwnEntries(now);
    DropSettledRequests(now);
    PlaceBans(now);
    AddNewBoards(now);
    UpdateRestricted(now);
    RequestNames();
    // Requests are left here when the board limit is reached; they are given up, not carried into
    // the next pass.
    if (!m_requests.empty())
    {
        dbTracef(
            "SteamChatLeaderboardAsync::HandleDownloadComplete: unable to create new leaderboard");
        m_requests.clear();
    }
    UploadFrom(1);
}

void SteamChatLeaderboardAsync::RemoveMissingLeaderboardAndEntries()
{
    for (auto board = m_boards.begin(); board != m_boards.end();)
    {
        if (!board->visited)
        {
            dbTracef(
                "SteamChatLeaderboardAsync::RemoveMissingLeaderboardAndEntries: removing "
                "leaderboard %u (handle=%llx)",
                board->number, Hex(board->handle));
            board = m_boards.erase(board);
            continue;
        }
        std::erase_if(board->entries, [](const EntryRecord& entry) { return !entry.seen; });
        ++board;
    }
}

// Touches the local user's entries alone, as Steam lets a user write no other. Expired records are
// removed along the way, which marks the entry as changed and so frees their space on Steam even
// without a request.
void SteamChatLeaderboardAsync::ApplyRequestsToOwnEntries(uint32_t now)
{
    for (BoardRecord& board : m_boards)
    {
        for (EntryRecord& entry : board.entries)
        {
            if (!IsLocalOwner(entry.owner))
            {
                continue;
            }
            for (auto record = entry.records.begin(); record != entry.records.end();)
            {
                bool removed = !IsActiveBan(*record, now);
                for (const BanRequest& request : m_requests)
                {
                    if (removed || request.accountID != record->first)
                    {
                        continue;
                    }
                    if (!request.ban)
                    {
                        removed = true;
                        AddOnce(m_newlyUnbanned, ChatBanUserID(record->first).ToUint64());
                        continue;
                    }
                    if (record->second == 0)
                    {
                        continue;
                    }
                    // A ban is lengthened but not shortened: at time 4000 with a record ending at
                    // 5000, a request for 600 gives 4600 and changes nothing, while 3600 gives
                    // 7600 and is stored. A record with expiry 0 is permanent and was skipped
                    // above.
                    const uint32_t expiry = ExpiryOf(now, request.durationSeconds);
                    if (expiry == 0 || expiry > record->second)
                    {
                        record->second = expiry;
                        entry.changed = true;
                    }
                }
                if (removed)
                {
                    record = entry.records.erase(record);
                    entry.changed = true;
                    continue;
                }
                ++record;
            }
        }
    }
}

// Unbans have done their work by now, whether or not they matched a record. A ban is dropped when
// the account has an active record from any owner, so the same account does not take up a second
// place.
void SteamChatLeaderboardAsync::DropSettledRequests(uint32_t now)
{
    std::erase_if(m_requests, [this, now](const BanRequest& request)
                  { return !request.ban || IsBannedAnywhere(request.accountID, now); });
}

// Puts each ban on the first board with room: a board without an own entry gets a new one,
// otherwise the own entry must be below the record limit. Requests that fit nowhere stay in
// m_requests for AddNewBoards.
void SteamChatLeaderboardAsync::PlaceBans(uint32_t now)
{
    const CSteamID local = SteamService::GetLocalSteamID();
    for (auto request = m_requests.begin(); request != m_requests.end();)
    {
        const BanRecord record{request->accountID, ExpiryOf(now, request->durationSeconds)};
        bool placed = false;
        for (BoardRecord& board : m_boards)
        {
            const auto own =
                std::find_if(board.entries.begin(), board.entries.end(),
                             [](const EntryRecord& entry) { return IsLocalOwner(entry.owner); });
            if (own == board.entries.end())
            {
                board.entries.push_back({local.ToUint64(), false, true, {record}});
                placed = true;
                break;
            }
            if (own->records.size() < kMaxBanRecordsPerEntry)
            {
                own->records.push_back(record);
                own->changed = true;
                placed = true;
                break;
            }
        }
        if (!placed)
        {
            ++request;
            continue;
        }
        AddOnce(m_newlyBanned, ChatBanUserID(request->accountID).ToUint64());
        request = m_requests.erase(request);
    }
}

// Expects PlaceBans to have filled the existing boards. Each round plans one board, numbered one
// above the highest, and moves up to an entry's worth of requests there from the end of the list:
// two more than the limit make one full board and one with 2 records.
void SteamChatLeaderboardAsync::AddNewBoards(uint32_t now)
{
    const CSteamID local = SteamService::GetLocalSteamID();
    while (!m_requests.empty())
    {
        uint32_t highest = 0;
        for (const BoardRecord& board : m_boards)
        {
            highest = std::max(highest, board.number);
        }
        if (highest >= kMaxChatBanBoards)
        {
            return;
        }
        const size_t taken = std::min(m_requests.size(), kMaxBanRecordsPerEntry);
        EntryRecord entry{local.ToUint64(), false, true, {}};
        for (auto request = m_requests.end() - static_cast<ptrdiff_t>(taken);
             request != m_requests.end(); ++request)
        {
            if (!request->ban)
            {
                continue;
            }
            entry.records.push_back({request->accountID, ExpiryOf(now, request->durationSeconds)});
            AddOnce(m_newlyBanned, ChatBanUserID(request->accountID).ToUint64());
        }
        m_requests.erase(m_requests.end() - static_cast<ptrdiff_t>(taken), m_requests.end());
        // Handle 0 tells UploadFrom to create the board on Steam before uploading to it.
        BoardRecord board{highest + 1, 0, false, {}};
        board.entries.push_back(std::move(entry));
        m_boards.push_back(std::move(board));
    }
}

void SteamChatLeaderboardAsync::UpdateRestricted(uint32_t now)
{
    SetRestricted(IsBannedAnywhere(LocalAccountID(), now) ? 1 : 0);
}

void SteamChatLeaderboardAsync::SetRestricted(int32_t state)
{
    // Listeners hear of changes only, so this can be called after each pass. The new state is
    // stored before the event goes out, so code run by the event already sees it.
    if (state == m_restricted)
    {
        return;
    }
    m_restricted = state;
    ListenerRegistry::Dispatch(BanStateChangedEvent(state != 0));
    m_owner.LookUpChannelCacheEntry();
}

void SteamChatLeaderboardAsync::RequestNames() const
{
    SteamService* service = SteamService::Get();
    if (service == nullptr)
    {
        return;
    }
    for (const BoardRecord& board : m_boards)
    {
        for (const EntryRecord& entry : board.entries)
        {
            service->RequestUserName(CSteamID(entry.owner));
            for (const BanRecord& record : entry.records)
            {
                service->RequestUserName(ChatBanUserID(record.first));
            }
        }
    }
}

// ---- Uploads ----

void SteamChatLeaderboardAsync::UploadFrom(uint32_t from)
{
    const BoardRecord* next = nullptr;
    for (const BoardRecord& board : m_boards)
    {
        if (board.number < from || (next != nullptr && board.number >= next->number))
        {
            continue;
        }
        const bool changed = std::any_of(board.entries.begin(), board.entries.end(),
                                         [](const EntryRecord& entry)
                                         { return entry.changed && IsLocalOwner(entry.owner); });
        if (changed)
        {
            next = &board;
        }
    }
    if (next == nullptr)
    {
        FinishPass();
        return;
    }
    m_boardNumber = next->number;
    if (next->handle == 0)
    {
        m_find.Start(SteamUserStats()->FindOrCreateLeaderboard(
            ChatBanBoardName(m_boardNumber).c_str(), k_ELeaderboardSortMethodDescending,
            k_ELeaderboardDisplayTypeNumeric));
        m_state = kStateCreating;
        return;
    }
    StartUpload(*next);
}

void SteamChatLeaderboardAsync::StartUpload(const BoardRecord& board)
{
    const auto own = std::find_if(board.entries.begin(), board.entries.end(),
                                  [](const EntryRecord& entry)
                                  { return entry.changed && IsLocalOwner(entry.owner); });
    m_details.fill(0);
    const int32_t count = own != board.entries.end() ? WriteBanRecords(own->records, m_details) : 0;
    // The score is always 0 and the bans travel in the details, so the upload has to be forced:
    // the keep-best method would hold on to the old entry, because 0 never beats 0.
    m_upload.Start(SteamUserStats()->UploadLeaderboardScore(
        board.handle, k_ELeaderboardUploadScoreMethodForceUpdate, 0, m_details.data(), count));
    m_state = kStateUploading;
}

// The notice goes out after the uploads, because clients that receive it may start reading the
// boards at once and should find the new entries there.
void SteamChatLeaderboardAsync::FinishPass()
{
    if (!m_newlyBanned.empty() || !m_newlyUnbanned.empty())
    {
        std::vector<uint32_t> banned;
        std::vector<uint32_t> unbanned;
        for (const uint64_t id : m_newlyBanned)
        {
            banned.push_back(CSteamID(id).GetAccountID());
        }
        for (const uint64_t id : m_newlyUnbanned)
        {
            unbanned.push_back(CSteamID(id).GetAccountID());
        }
        m_owner.SendBanRefresh(banned, unbanned);
        m_newlyBanned.clear();
        m_newlyUnbanned.clear();
    }
    m_lastRefresh = NetworkClock::CalendarNow();
    m_state = kStateIdle;
}
}  // namespace Net
