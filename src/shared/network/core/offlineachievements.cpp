/*
 * Keeps achievement results in memory and mirrors them to one file in the chosen folder.
 * Definitions come in through BeginLoad, Load and EndLoad, and EndLoad lays the stored results
 * over them; later changes rewrite the whole file. The public methods that touch state take
 * m_lock, which is not recursive, while FindRow, Settle, ReadFile and WriteFile expect it to be
 * held already. Without a folder everything works in memory only.
 */
#include "shared/network/core/offlineachievements.h"

#include <algorithm>
#include <limits>

#include "engine/base/bytereader.h"
#include "engine/base/bytewriter.h"
#include "engine/base/crc.h"
#include "engine/debug/trace.h"
#include "shared/network/core/achievementinterface.h"
#include "shared/network/internal/interfaces/accountinterface.h"

namespace Net
{
namespace
{
constexpr uint32_t kMagic = 0x43414641;                      // "AFAC" read as a little-endian word
constexpr const char16_t* kStoreFile = u"achievements.dat";  // OfflineAchievements::kFileName
// A record is at least its id's count, the flag and the progress.
constexpr size_t kMinRecordBytes = 4 + 1 + 4;
// The largest file the writer makes (magic, version, count, the records and the CRC): a file
// it wrote is never refused for its size.
constexpr uint32_t kMaxFileBytes = static_cast<uint32_t>(
    4 + 4 + 4 +
    OfflineAchievements::kMaxRecords * (kMinRecordBytes + OfflineAchievements::kMaxIdLength) + 4);

// The sum is made in 64 bits and then clamped, so progress sticks at the limit instead of
// wrapping: 2147483647 plus 1 stays 2147483647.
int32_t SaturatingAdd(int32_t value, int32_t amount)
{
    const int64_t sum = static_cast<int64_t>(value) + amount;
    return static_cast<int32_t>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// A string_view must not be built from null; null becomes the empty id, which FindRow never
// matches.
std::string_view IdOf(const char* id)
{
    return id != nullptr ? std::string_view(id) : std::string_view();
}
}  // namespace

OfflineAchievements& GetOfflineAchievements()
{
    static OfflineAchievements offline;
    return offline;
}

void OfflineAchievements::SetFolder(const std::filesystem::path& folder)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_folder = folder;
    // The results belong to the folder being left, so they are reset before the new file is read;
    // the definitions stay. If the new folder has no file, each row starts ungranted at progress
    // 0.
    for (Row& row : m_rows)
    {
        row.record.achieved = false;
        row.record.progress = 0;
    }
    m_otherRecords.clear();
    ReadFile();
}

std::filesystem::path OfflineAchievements::GetFilePath() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_folder.empty() ? std::filesystem::path{} : m_folder / kFileName;
}

// Other records go as well, because EndLoad reads the file again and would otherwise append them a
// second time.
void OfflineAchievements::BeginLoad()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_rows.clear();
    m_otherRecords.clear();
}

void OfflineAchievements::Load(const char* id, const char* progressStatistic, int32_t target,
                               int32_t mode)
{
    const std::string_view name = IdOf(id);
    // Serialize cuts longer ids and Parse refuses empty ones, so neither may become a row.
    if (name.empty() || name.size() > kMaxIdLength)
    {
        dbTracef("OfflineAchievements::Load - achievement id of %zu characters refused",
                 name.size());
        return;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    Row* row = FindRow(name);
    // Loading an id again replaces its definition but keeps its result, and never makes a second
    // row.
    if (row == nullptr)
    {
        row = &m_rows.emplace_back();
        row->record.id = std::string(name);
    }
    row->progressStatistic = std::string(IdOf(progressStatistic));
    row->target = target;
    row->mode = mode;
}

void OfflineAchievements::Load(const char* id)
{
    // Without a progress statistic, the first positive step grants the achievement.
    Load(id, nullptr, 0, AchievementInterface::kProgressReachesTarget);
}

void OfflineAchievements::EndLoad()
{
    std::lock_guard<std::mutex> guard(m_lock);
    ReadFile();
}

void OfflineAchievements::Grant(const char* id)
{
    std::lock_guard<std::mutex> guard(m_lock);
    Row* row = FindRow(IdOf(id));
    if (row != nullptr && !row->record.achieved)
    {
        row->record.achieved = true;
        WriteFile();
    }
}

// Progress is left alone, so a row whose progress still meets its target is granted again at the
// next change of progress.
void OfflineAchievements::Clear(const char* id)
{
    std::lock_guard<std::mutex> guard(m_lock);
    Row* row = FindRow(IdOf(id));
    if (row != nullptr && row->record.achieved)
    {
        row->record.achieved = false;
        WriteFile();
    }
}

void OfflineAchievements::IncProgress(const char* id, int32_t step)
{
    std::lock_guard<std::mutex> guard(m_lock);
    Row* row = FindRow(IdOf(id));
    if (row == nullptr)
    {
        return;
    }
    if (row->progressStatistic.empty())
    {
        if (step > 0 && !row->record.achieved)
        {
            row->record.achieved = true;
            WriteFile();
        }
        return;
    }
    // Progress keeps counting after the grant, and a negative step lowers it.
    if (step != 0)
    {
        row->record.progress = SaturatingAdd(row->record.progress, step);
        Settle(*row);
    }
}

void OfflineAchievements::SetProgress(const char* id, int32_t value)
{
    std::lock_guard<std::mutex> guard(m_lock);
    Row* row = FindRow(IdOf(id));
    // An unchanged value returns early, which spares a write of the file.
    if (row == nullptr || row->progressStatistic.empty() || row->record.progress == value)
    {
        return;
    }
    row->record.progress = value;
    Settle(*row);
}

bool OfflineAchievements::HasProgress(const char* id, int32_t& hasProgress)
{
    std::lock_guard<std::mutex> guard(m_lock);
    const Row* row = FindRow(IdOf(id));
    if (row == nullptr)
    {
        return false;
    }
    hasProgress = row->progressStatistic.empty() ? 0 : 1;
    return true;
}

bool OfflineAchievements::IsGranted(const char* id, bool& granted)
{
    std::lock_guard<std::mutex> guard(m_lock);
    const Row* row = FindRow(IdOf(id));
    if (row == nullptr)
    {
        return false;
    }
    granted = row->record.achieved;
    return true;
}

bool OfflineAchievements::GetProgress(const char* id, int32_t& value)
{
    std::lock_guard<std::mutex> guard(m_lock);
    const Row* row = FindRow(IdOf(id));
    if (row == nullptr || row->progressStatistic.empty())
    {
        return false;
    }
    value = row->record.progress;
    return true;
}

// On false the outputs are untouched. The current value is not clamped, so it can lie outside the
// range from 0 to the target.
bool OfflineAchievements::GetProgressRange(const char* id, int32_t& minimum, int32_t& maximum,
                                           int32_t& current)
{
    std::lock_guard<std::mutex> guard(m_lock);
    const Row* row = FindRow(IdOf(id));
    if (row == nullptr || row->progressStatistic.empty())
    {
        return false;
    }
    minimum = 0;
    maximum = row->target;
    current = row->record.progress;
    return true;
}

// The pointer leads into m_rows: use it only under the lock and before rows are added or cleared.
OfflineAchievements::Row* OfflineAchievements::FindRow(std::string_view id)
{
    if (id.empty())
    {
        return nullptr;
    }
    auto found = std::find_if(m_rows.begin(), m_rows.end(),
                              [id](const Row& row) { return row.record.id == id; });
    return found != m_rows.end() ? &*found : nullptr;
}

void OfflineAchievements::Settle(Row& row)
{
    // In the equals mode the target is a set of bits that must all be present: target 5 is reached
    // by progress 7 (7 & 5 = 5) but not by 4. Otherwise progress must be at least the target. A
    // target of 0 is never reached in either mode.
    const bool reached = row.mode == AchievementInterface::kProgressEqualsTarget
                             ? row.target != 0 && (row.record.progress & row.target) == row.target
                             : row.target > 0 && row.record.progress >= row.target;
    // Once granted, a row stays granted when its progress falls again; only Clear or a reload
    // takes it back.
    row.record.achieved = row.record.achieved || reached;
    WriteFile();
}

void OfflineAchievements::ReadFile()
{
    if (m_folder.empty())
    {
        return;
    }
    LocalAccount storage(m_folder);
    const std::u16string name = kStoreFile;
    const uint32_t size = storage.GetUserFileSize(name);
    if (size == 0)
    {
        return;  // no file yet
    }
    // The buffer is capped whatever size the file reports; an oversized file is then refused by
    // the first test below, before any read.
    std::vector<uint8_t> bytes(std::min(size, kMaxFileBytes + 1));
    std::vector<Record> records;
    if (size > kMaxFileBytes ||
        storage.ReadUserFile(name, bytes.data(), static_cast<uint32_t>(bytes.size())) != size ||
        !Parse(bytes, records))
    {
        dbTracef("OfflineAchievements - '%s' is damaged and left out",
                 (m_folder / kFileName).string().c_str());
        return;
    }
    for (Record& record : records)
    {
        if (Row* row = FindRow(record.id))
        {
            // Only the result is replaced; statistic, target and mode come from Load. Should the
            // file repeat an id, the last record wins.
            row->record = std::move(record);
        }
        else
        {
            // Ids with no row are kept so that the next WriteFile does not drop them from the
            // file.
            m_otherRecords.push_back(std::move(record));
        }
    }
}

void OfflineAchievements::WriteFile()
{
    if (m_folder.empty())
    {
        return;
    }
    std::vector<Record> records;
    records.reserve(m_rows.size() + m_otherRecords.size());
    // Rows go first: if the total exceeds kMaxRecords, Serialize cuts from the end, where the
    // other records are.
    for (const Row& row : m_rows)
    {
        records.push_back(row.record);
    }
    records.insert(records.end(), m_otherRecords.begin(), m_otherRecords.end());
    const std::vector<uint8_t> bytes = Serialize(records);
    bool success = false;
    LocalAccount(m_folder).WriteUserFile(kStoreFile, bytes.data(),
                                         static_cast<uint32_t>(bytes.size()), success);
    if (!success)
    {
        dbTracef("OfflineAchievements - could not write '%s'",
                 (m_folder / kFileName).string().c_str());
    }
}
// One record with a 5-character id takes 4 + 5 + 1 + 4 = 14 bytes, and a file holding just that
// one takes 12 + 14 + 4 = 30.
std::vector<uint8_t> OfflineAchievements::Serialize(const std::vector<Record>& records)
{
    std::vector<uint8_t> bytes;
    base::ByteWriter writer(bytes);
    writer.WriteU32(kMagic);
    writer.WriteU32(kFileVersion);
    const size_t count = std::min(records.size(), kMaxRecords);
    writer.WriteU32(static_cast<uint32_t>(count));
    for (size_t i = 0; i < count; ++i)
    {
        const Record& record = records[i];
        writer.WriteByteArray(std::string_view(record.id).substr(0, kMaxIdLength));
        writer.WriteBool(record.achieved);
        writer.WriteI32(record.progress);
    }
    // The checksum is computed before its own four bytes are appended, so it covers everything in
    // front of it.
    writer.WriteU32(CRC32Update(0, bytes.data(), bytes.size()));
    return bytes;
}

bool OfflineAchievements::Parse(const std::vector<uint8_t>& bytes, std::vector<Record>& out)
{
    if (bytes.size() < 4)
    {
        return false;
    }
    // Of a 30-byte file, the first 26 bytes are the body and the last 4 its checksum, which is
    // tested before any field is trusted.
    const size_t body = bytes.size() - 4;
    base::ByteReader check(std::span<const uint8_t>(bytes).subspan(body));
    uint32_t crc = 0;
    if (!check.ReadU32(crc) || crc != CRC32Update(0, bytes.data(), body))
    {
        return false;
    }
    base::ByteReader reader(std::span<const uint8_t>(bytes).first(body));
    uint32_t magic = 0;
    uint32_t version = 0;
    uint32_t count = 0;
    if (!reader.ReadU32(magic) || magic != kMagic || !reader.ReadU32(version) ||
        version != kFileVersion || !reader.ReadCount(count, kMaxRecords, kMinRecordBytes))
    {
        return false;
    }
    std::vector<Record> records(count);
    for (Record& record : records)
    {
        if (!reader.ReadByteArray(record.id, kMaxIdLength) || record.id.empty() ||
            !reader.ReadBool(record.achieved) || !reader.ReadI32(record.progress))
        {
            return false;
        }
    }
    // Bytes left over after the last record mean the count does not fit the body, so the file is
    // refused.
    if (!reader.IsAtEnd())
    {
        return false;
    }
    // Assigned only after every check has passed; a failed parse leaves out untouched.
    out = std::move(records);
    return true;
}
}  // namespace Net
