/*
 * Keeps users' statistics and leaderboard entries on this machine, in one checksummed file per
 * user, or in memory alone when no folder is set. m_loaded holds what was last read or committed,
 * and m_working holds a copy with the local user's unstored writes; a read of a statistic prefers
 * the working copy. A user's statistics have to be requested before they can be read, written or
 * uploaded. The Create_ methods do their work at once and return a job that merely delivers the
 * outcome as an event, so a result can be visible in the data before its event arrives.
 */
#include "shared/network/core/leaderboardinterface.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "engine/base/bytereader.h"
#include "engine/base/bytewriter.h"
#include "engine/base/crc.h"
#include "engine/base/utf.h"
#include "shared/network/core/listener.h"
#include "shared/network/internal/interfaces/accountinterface.h"

namespace Net
{
namespace
{
constexpr uint8_t kMagic[4] = {'A', 'F', 'S', 'T'};
// Written by EncodeRecord and compared for equality in DecodeRecord, so a changed number makes
// existing files unreadable.
constexpr uint32_t kRecordVersion = 1;
// The least bytes of one statistic and one leaderboard entry (a name of one character).
constexpr size_t kStatBytes = 1 + 1 + 1 + 4;
constexpr size_t kEntryBytes = 1 + 1 + 4 + 4;

// The local static is constructed at the first call, so the path exists even for a caller that
// runs during static initialisation.
std::filesystem::path& ProcessFolder()
{
    static std::filesystem::path folder;
    return folder;
}

// The length takes one byte, which relies on the name having passed IsValidStatName. Names enter a
// record through WritableStat, Upload and ReadName, and all three check it.
void WriteName(base::ByteWriter& out, std::string_view name)
{
    out.WriteU8(static_cast<uint8_t>(name.size()));
    out.WriteBytes({reinterpret_cast<const uint8_t*>(name.data()), name.size()});
}

// Applies the same name rule to stored names as to new ones; a stored length of 0 therefore fails
// here.
bool ReadName(base::ByteReader& in, std::string& name)
{
    uint8_t length = 0;
    std::span<const uint8_t> bytes;
    if (!in.ReadU8(length) || !in.Take(length, bytes))
    {
        return false;
    }
    name.assign(bytes.begin(), bytes.end());
    return IsValidStatName(name);
}

QueryId& NextRequestId()
{
    static QueryId next = 0;
    return next;
}

// The offline store's answer: handed to the listeners at the job's first step.
template <class Answer>
class OfflineAnswerAsync final : public AsyncJob
{
public:
    explicit OfflineAnswerAsync(Answer answer)
        : AsyncJob("OfflineLeaderboardAsync"), m_answer(std::move(answer))
    {
    }
    // The answer was settled when the job was made, and the job owns its copy, so nothing the
    // caller held has to outlive the call.
    JobState Process() override
    {
        ListenerRegistry::Dispatch(m_answer);
        return kJobFinished;
    }

private:
    Answer m_answer;
};

// Deduces the concrete event type, so the job stores the whole event by value instead of slicing
// it to a base class.
template <class Answer>
OwnedJob AnswerJob(Answer answer)
{
    return OwnedJob(new OfflineAnswerAsync<Answer>(std::move(answer)));
}
}  // namespace

QueryId TakeRequestId()
{
    return NextRequestId()++;
}

void ResetRequestIdsForTesting(QueryId next)
{
    NextRequestId() = next;
}

// Accepts printable ASCII without the space: "wins_1v1" passes and "wins 1v1" does not. Bytes of
// 0x80 and above fail whether char is signed (they are negative) or unsigned (they exceed 0x7E).
bool IsValidStatName(std::string_view name)
{
    return !name.empty() && name.size() <= LeaderboardInterface::kMaxStatNameLength &&
           std::all_of(name.begin(), name.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}

void SetOfflineStatsFolder(const std::filesystem::path& folder)
{
    ProcessFolder() = folder;
}

const std::filesystem::path& GetOfflineStatsFolder()
{
    return ProcessFolder();
}

OfflineLeaderboard::OfflineLeaderboard(std::filesystem::path folder) : m_folder(std::move(folder))
{
}

// The process folder is looked up at each call, so an object built without a folder follows a
// later SetOfflineStatsFolder.
const std::filesystem::path& OfflineLeaderboard::GetFolder() const
{
    return m_folder.empty() ? ProcessFolder() : m_folder;
}

// The id is padded to 16 hex digits, so 255 gives stats_00000000000000ff.dat. That is 26
// characters and a terminator, well inside the buffer.
std::string OfflineLeaderboard::RecordFileName(uint64_t userId)
{
    char name[40];
    std::snprintf(name, sizeof(name), "stats_%016llx.dat", static_cast<unsigned long long>(userId));
    return name;
}

// Lays the record out as magic, version, user id, counted statistics, counted leaderboards and a
// checksum. DecodeRecord reads the same order, so the two must change together. A record with no
// statistics and no leaderboards takes 28 bytes: 16 of header, two counts of 4 and the checksum.
std::vector<uint8_t> OfflineLeaderboard::EncodeRecord(const Record& record)
{
    std::vector<uint8_t> bytes;
    base::ByteWriter out(bytes);
    out.WriteBytes(kMagic);
    out.WriteU32(kRecordVersion);
    out.WriteU64(record.userId);
    out.WriteU32(static_cast<uint32_t>(record.stats.size()));
    for (const auto& [name, stat] : record.stats)
    {
        out.WriteU8(static_cast<uint8_t>(stat.kind));
        WriteName(out, name);
        switch (stat.kind)
        {
            case StatKind::Int:
                out.WriteI32(stat.intValue);
                break;
            case StatKind::Float:
                out.WriteF32(stat.floatValue);
                break;
            // The sum and the length are stored apart, not their quotient, so a later run can go
            // on adding to both.
            case StatKind::AvgRate:
                out.WriteF32(stat.floatValue);
                out.WriteF64(stat.rateLength);
                break;
        }
    }
    out.WriteU32(static_cast<uint32_t>(record.leaderboards.size()));
    for (const auto& [name, entry] : record.leaderboards)
    {
        WriteName(out, name);
        out.WriteI32(entry.score);
        out.WriteU32(static_cast<uint32_t>(entry.details.size()));
        for (const int32_t detail : entry.details)
        {
            out.WriteI32(detail);
        }
    }
    // The checksum is computed before it is appended, so it covers every byte ahead of it and not
    // itself.
    out.WriteU32(CRC32Update(0, bytes.data(), bytes.size()));
    return bytes;
}

// Parses into a local record and hands it over only at the end, so a refused file leaves out
// untouched.
bool OfflineLeaderboard::DecodeRecord(std::span<const uint8_t> bytes, uint64_t userId, Record& out)
{
    if (bytes.size() < 4 || bytes.size() > kMaxRecordBytes)
    {
        return false;
    }
    const std::span<const uint8_t> body = bytes.first(bytes.size() - 4);
    base::ByteReader crcReader(bytes.last(4));
    uint32_t crc = 0;
    // Checked before any field is parsed, so a damaged or cut file is turned away as a whole.
    if (!crcReader.ReadU32(crc) || crc != CRC32Update(0, body.data(), body.size()))
    {
        return false;
    }
    base::ByteReader in(body);
    std::span<const uint8_t> magic;
    uint32_t version = 0;
    Record record;
    // The id inside the file has to match the user asked for; a file renamed to another user's
    // name is refused even though its checksum holds.
    if (!in.Take(4, magic) || !std::equal(magic.begin(), magic.end(), kMagic) ||
        !in.ReadU32(version) || version != kRecordVersion || !in.ReadU64(record.userId) ||
        record.userId != userId)
    {
        return false;
    }
    uint32_t count = 0;
    if (!in.ReadCount(count, kMaxEntries, kStatBytes))
    {
        return false;
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        uint8_t kind = 0;
        std::string name;
        Stat stat;
        // The kind is range-checked before the cast, so the enum never holds a value outside Int
        // to AvgRate here.
        if (!in.ReadU8(kind) || kind > static_cast<uint8_t>(StatKind::AvgRate) ||
            !ReadName(in, name))
        {
            return false;
        }
        stat.kind = static_cast<StatKind>(kind);
        const bool read = stat.kind == StatKind::Int ? in.ReadI32(stat.intValue)
                          : stat.kind == StatKind::Float
                              ? in.ReadF32(stat.floatValue)
                              : in.ReadF32(stat.floatValue) && in.ReadF64(stat.rateLength);
        // The emplace fails on a name that is already there, so a file with the same statistic
        // twice is refused instead of one value silently winning.
        if (!read || !record.stats.emplace(std::move(name), stat).second)
        {
            return false;
        }
    }
    if (!in.ReadCount(count, kMaxEntries, kEntryBytes))
    {
        return false;
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        std::string name;
        Entry entry;
        uint32_t details = 0;
        if (!ReadName(in, name) || !in.ReadI32(entry.score) ||
            !in.ReadCount(details, kMaxDetails, 4))
        {
            return false;
        }
        entry.details.resize(details);
        for (int32_t& detail : entry.details)
        {
            in.ReadI32(detail);
        }
        // The detail reads in the loop are not tested one by one; a failure among them shows in
        // the reader's state here, before the entry is kept.
        if (in.HasFailed() || !record.leaderboards.emplace(std::move(name), entry).second)
        {
            return false;
        }
    }
    // Bytes left over after the last leaderboard mean that the counts do not describe the file, so
    // it is refused.
    if (!in.IsAtEnd())
    {
        return false;
    }
    out = std::move(record);
    return true;
}

// Takes the user of local profile 0; without one it returns false and leaves userId as it was.
bool OfflineLeaderboard::LocalUser(uint64_t& userId)
{
    ProfileInfo profile;
    if (!GetAccountInterface().GetLocalUser(0, profile))
    {
        return false;
    }
    userId = profile.userID;
    return true;
}

// Tells an absent record from a refused one: no file gives an empty record and true, while a file
// that is too large, short or damaged gives false. Callers rely on this to avoid writing over a
// file they could not read.
bool OfflineLeaderboard::ReadRecord(uint64_t userId, Record& out) const
{
    const std::filesystem::path& folder = GetFolder();
    if (folder.empty())
    {
        // Without a folder the stored records live for the run.
        const auto kept = m_loaded.find(userId);
        out = kept != m_loaded.end() ? kept->second : Record{};
        out.userId = userId;
        return true;
    }
    const std::u16string file = base::Utf8ToUtf16(RecordFileName(userId));
    // The folder's files are reached as plain user files, written whole or not at all.
    const LocalAccount files(folder);
    const uint32_t size = files.GetUserFileSize(file);
    if (size == 0)
    {
        // Nothing committed yet: every statistic reads 0.
        out = Record{};
        out.userId = userId;
        return true;
    }
    // Tested before the buffer is allocated, so an oversized file costs no memory.
    if (size > kMaxRecordBytes)
    {
        return false;
    }
    std::vector<uint8_t> bytes(size);
    return files.ReadUserFile(file, bytes.data(), size) == size && DecodeRecord(bytes, userId, out);
}

bool OfflineLeaderboard::WriteRecord(const Record& record) const
{
    const std::filesystem::path& folder = GetFolder();
    // Without a folder there is nothing to write, and success lets the callers go on to update
    // m_loaded, which is then the only store.
    if (folder.empty())
    {
        return true;
    }
    const std::vector<uint8_t> bytes = EncodeRecord(record);
    LocalAccount files(folder);
    bool written = false;
    files.WriteUserFile(base::Utf8ToUtf16(RecordFileName(record.userId)), bytes.data(),
                        static_cast<uint32_t>(bytes.size()), written);
    return written;
}

// Returns true with a null stat when the user's statistics are there but the name was never
// written; the getters turn that into 0. False means the statistics were not loaded or the name is
// not valid.
bool OfflineLeaderboard::FindStat(uint64_t userId, std::string_view name, const Stat*& stat) const
{
    stat = nullptr;
    const Record* record = nullptr;
    if (const auto working = m_working.find(userId); working != m_working.end())
    {
        record = &working->second;
    }
    else if (const auto loaded = m_loaded.find(userId); loaded != m_loaded.end())
    {
        record = &loaded->second;
    }
    if (record == nullptr || !IsValidStatName(name))
    {
        return false;
    }
    if (const auto found = record->stats.find(name); found != record->stats.end())
    {
        stat = &found->second;
    }
    return true;
}

// Gives the local user's statistic for writing, or null. The first write copies the loaded record
// into m_working, so m_loaded keeps the committed values until a store succeeds. A user whose
// statistics were not requested, or could not be read, has nothing to copy and cannot write.
OfflineLeaderboard::Stat* OfflineLeaderboard::WritableStat(std::string_view name, StatKind kind)
{
    uint64_t userId = 0;
    if (!IsValidStatName(name) || !LocalUser(userId))
    {
        return nullptr;
    }
    auto working = m_working.find(userId);
    if (working == m_working.end())
    {
        const auto loaded = m_loaded.find(userId);
        if (loaded == m_loaded.end())
        {
            return nullptr;
        }
        working = m_working.emplace(userId, loaded->second).first;
    }
    auto& stats = working->second.stats;
    auto found = stats.find(name);
    if (found == stats.end())
    {
        // A record never grows past what a later run reads back.
        if (stats.size() >= kMaxEntries)
        {
            return nullptr;
        }
        found = stats.emplace(std::string(name), Stat{}).first;
        found->second.kind = kind;
    }
    // The first write fixes the kind of a statistic: one made as Int refuses a Float write or a
    // rate update from then on.
    return found->second.kind == kind ? &found->second : nullptr;
}

bool OfflineLeaderboard::GetUserStatsExt(uint64_t userId, const std::string& name, int32_t& out)
{
    const Stat* stat = nullptr;
    if (!FindStat(userId, name, stat) || (stat != nullptr && stat->kind != StatKind::Int))
    {
        return false;
    }
    out = stat != nullptr ? stat->intValue : 0;
    return true;
}

// Reads Float statistics directly and AvgRate ones as a quotient; an Int statistic is refused, not
// converted.
bool OfflineLeaderboard::GetUserStatsExt(uint64_t userId, const std::string& name, float& out)
{
    const Stat* stat = nullptr;
    if (!FindStat(userId, name, stat) || (stat != nullptr && stat->kind == StatKind::Int))
    {
        return false;
    }
    if (stat == nullptr)
    {
        out = 0.0f;
    }
    else if (stat->kind == StatKind::Float)
    {
        out = stat->floatValue;
    }
    else
    {
        // Updates of 10 over 40 and 20 over 80 add up to 30 over 120, which reads as 0.25. A
        // stored length of 0 reads as 0 instead of dividing by it.
        out = stat->rateLength > 0.0
                  ? static_cast<float>(static_cast<double>(stat->floatValue) / stat->rateLength)
                  : 0.0f;
    }
    return true;
}

bool OfflineLeaderboard::SetUserStatsExt(const std::string& name, int32_t value)
{
    Stat* stat = WritableStat(name, StatKind::Int);
    if (stat == nullptr)
    {
        return false;
    }
    stat->intValue = value;
    return true;
}

bool OfflineLeaderboard::SetUserStatsExt(const std::string& name, float value)
{
    Stat* stat = WritableStat(name, StatKind::Float);
    if (stat == nullptr)
    {
        return false;
    }
    stat->floatValue = value;
    return true;
}

bool OfflineLeaderboard::UpdateAvgRateStatExt(const std::string& name, float count,
                                              double sessionLength)
{
    // Written as a negation so that NaN is refused along with zero and negative lengths.
    if (!(sessionLength > 0.0))
    {
        return false;
    }
    Stat* stat = WritableStat(name, StatKind::AvgRate);
    if (stat == nullptr)
    {
        return false;
    }
    // Sum and length grow together, so the rate is weighted by session length and is not an
    // average of the separate rates.
    stat->floatValue += count;
    stat->rateLength += sessionLength;
    return true;
}

// Reads the record right away, so the getters see the new values before the job has delivered its
// event.
OwnedJob OfflineLeaderboard::Create_RequestUserStatsExtAsync(uint64_t userId, uint64_t requestId)
{
    Record record;
    const bool read = ReadRecord(userId, record);
    // A fresh read replaces unstored writes of the user; a refused record leaves the user's
    // statistics not there, so that nothing is stored over the file.
    m_working.erase(userId);
    if (read)
    {
        m_loaded[userId] = std::move(record);
    }
    else
    {
        m_loaded.erase(userId);
    }
    return AnswerJob(ReceivedUserStatsExtEvent(read, requestId, userId));
}

// Commits the working copy of the local user. It becomes the loaded record only after the write
// succeeds; on failure it stays in m_working, so the writes still read back and a later store can
// try again.
OwnedJob OfflineLeaderboard::Create_StoreUserStatsExtAsync(uint64_t requestId)
{
    uint64_t userId = 0;
    if (!LocalUser(userId))
    {
        return AnswerJob(StoredUserStatsExtEvent(false, requestId));
    }
    const auto working = m_working.find(userId);
    if (working == m_working.end())
    {
        // Nothing written: stored when the user's statistics are there.
        return AnswerJob(StoredUserStatsExtEvent(m_loaded.contains(userId), requestId));
    }
    // The leaderboards are committed by their uploads; the stored ones stay.
    Record record = working->second;
    if (const auto loaded = m_loaded.find(userId); loaded != m_loaded.end())
    {
        record.leaderboards = loaded->second.leaderboards;
    }
    const bool stored = WriteRecord(record);
    if (stored)
    {
        m_loaded[userId] = record;
        m_working.erase(working);
    }
    return AnswerJob(StoredUserStatsExtEvent(stored, requestId));
}

// Changes a copy of the loaded record and takes it over only once it is written, so a failed write
// leaves the entry in memory as it was. The copy comes from m_loaded, not m_working, which keeps
// unstored statistics out of the file.
bool OfflineLeaderboard::Upload(const std::string& name, int32_t uploadType, int32_t score,
                                const std::vector<int32_t>& details,
                                UploadSteamLeaderboardEvent& outcome)
{
    uint64_t userId = 0;
    const auto loaded = LocalUser(userId) ? m_loaded.find(userId) : m_loaded.end();
    if (loaded == m_loaded.end() || !IsValidStatName(name) || details.size() > kMaxDetails ||
        (uploadType != LeaderboardInterface::kKeepBest &&
         uploadType != LeaderboardInterface::kForceUpdate))
    {
        return false;
    }
    Record record = loaded->second;
    // A full record still accepts a new score for a board it already has; only a further board is
    // refused.
    if (record.leaderboards.size() >= kMaxEntries && !record.leaderboards.contains(name))
    {
        return false;
    }
    auto [entry, added] = record.leaderboards.try_emplace(name);
    // With 500 stored, keep-best leaves the entry alone for 400 and for another 500, and the
    // outcome then reports 500 as unchanged. A first score counts as a change whatever its value,
    // even a negative one.
    const bool changed =
        added || uploadType == LeaderboardInterface::kForceUpdate || score > entry->second.score;
    if (changed)
    {
        entry->second.score = score;
        entry->second.details.assign(details.begin(), details.end());
    }
    if (!WriteRecord(record))
    {
        return false;
    }
    outcome.score = entry->second.score;
    outcome.scoreChanged = changed ? 1 : 0;
    // The machine's board holds its own user only.
    outcome.globalRankNew = 1;
    // 0 says that the user had no entry before this upload.
    outcome.globalRankPrevious = added ? 0 : 1;
    loaded->second.leaderboards = std::move(record.leaderboards);
    // The working copy gets the new boards as well, while its unstored statistics stay as they
    // are.
    if (const auto working = m_working.find(userId); working != m_working.end())
    {
        working->second.leaderboards = loaded->second.leaderboards;
    }
    return true;
}

OwnedJob OfflineLeaderboard::Create_UploadEntryAsync(uint64_t requestId, const std::string& name,
                                                     int32_t uploadType, int32_t score,
                                                     const std::vector<int32_t>& details)
{
    UploadSteamLeaderboardEvent outcome(true, requestId);
    // On failure a new event is built, so that nothing from a partly done upload reaches the
    // listeners.
    if (!Upload(name, uploadType, score, details, outcome))
    {
        return AnswerJob(UploadSteamLeaderboardEvent(false, requestId));
    }
    return AnswerJob(outcome);
}

OwnedJob OfflineLeaderboard::Create_UploadEntryAsync(uint64_t requestId,
                                                     const LeaderboardDescription& board,
                                                     int32_t uploadType, int32_t score,
                                                     const std::vector<int32_t>& details)
{
    // The machine's boards are made by their first upload; only the description is checked.
    if (board.sortMethod < 0 || board.sortMethod > 2 || board.displayType < 0 ||
        board.displayType > 3)
    {
        return AnswerJob(UploadSteamLeaderboardEvent(false, requestId));
    }
    return Create_UploadEntryAsync(requestId, board.name, uploadType, score, details);
}

// Builds the board from the loaded records at the moment of the call. A bad name, detail count or
// request type ends in a failed event, while a valid name without entries succeeds with no rows.
OwnedJob OfflineLeaderboard::Create_GetLeaderboardAsync(uint64_t requestId, const std::string& name,
                                                        int32_t detailCount, int32_t firstRank,
                                                        int32_t lastRank, int32_t requestType)
{
    if (!IsValidStatName(name) || detailCount < 0 ||
        detailCount > static_cast<int32_t>(kMaxDetails) ||
        requestType < LeaderboardInterface::kRequestGlobal ||
        requestType > LeaderboardInterface::kRequestFriends)
    {
        return AnswerJob(GetSteamLeaderboardEvent(false, requestId, {}));
    }
    // The machine's board: the entries of the users whose statistics were read, best first.
    std::vector<LeaderboardEntry> rows;
    for (const auto& [userId, record] : m_loaded)
    {
        const auto entry = record.leaderboards.find(name);
        if (entry == record.leaderboards.end())
        {
            continue;
        }
        LeaderboardEntry row;
        row.steamID = userId;
        row.score = entry->second.score;
        row.details = entry->second.details;
        // Brings each row to the length asked for: stored details 7, 8, 9 become 7, 8 for a count
        // of 2 and 7, 8, 9, 0 for a count of 4.
        row.details.resize(static_cast<size_t>(detailCount), 0);
        rows.push_back(std::move(row));
    }
    // The sort is stable, so equal scores keep the order in which m_loaded lists their users.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const LeaderboardEntry& a, const LeaderboardEntry& b)
                     { return a.score > b.score; });
    int32_t localRank = 0;
    uint64_t localUser = 0;
    const bool signedIn = LocalUser(localUser);
    for (size_t i = 0; i < rows.size(); ++i)
    {
        // Ranks come from the position on the full board, before any rows are dropped, so a row
        // keeps its true rank in a partial answer. Equal scores get different ranks: 500, 500, 300
        // become 1, 2, 3.
        rows[i].globalRank = static_cast<int32_t>(i + 1);
        if (signedIn && rows[i].steamID == localUser)
        {
            localRank = rows[i].globalRank;
        }
    }
    // A friends request skips the range and returns the whole board.
    if (requestType != LeaderboardInterface::kRequestFriends)
    {
        // Global ranks from first to last; around the user relative to the user's rank.
        int64_t low = firstRank;
        int64_t high = lastRank;
        if (requestType == LeaderboardInterface::kRequestAroundUser)
        {
            // Without a ranked local user there is no centre to count from, so the answer succeeds
            // with no rows.
            if (localRank == 0)
            {
                rows.clear();
            }
            // For a user at rank 5, a range of -2 to 2 becomes 3 to 7. The 64-bit sums cannot
            // overflow, even with a bound at the limit of int32_t.
            low += localRank;
            high += localRank;
        }
        std::erase_if(rows, [&](const LeaderboardEntry& row)
                      { return row.globalRank < low || row.globalRank > high; });
    }
    return AnswerJob(GetSteamLeaderboardEvent(true, requestId, std::move(rows)));
}

// Looks in the committed data alone and returns null for an unknown user or board. The pointer
// leads into m_loaded, so it must not be kept across a later request, store or upload, which may
// replace the entries.
const OfflineLeaderboard::Entry* OfflineLeaderboard::FindEntry(uint64_t userId,
                                                               std::string_view leaderboard) const
{
    const auto loaded = m_loaded.find(userId);
    if (loaded == m_loaded.end())
    {
        return nullptr;
    }
    const auto entry = loaded->second.leaderboards.find(leaderboard);
    return entry != loaded->second.leaderboards.end() ? &entry->second : nullptr;
}
}  // namespace Net
