// Legacy progress files of the user's remote storage: "steamdata00.dat" (experience in the
// old scale) and "steamdata03.dat" (the current scale), raw little-endian words closed by a
// CRC-32, and their import into the ranked experience statistics.

#include <array>
#include <cmath>

#include "engine/base/bytereader.h"
#include "engine/base/crc.h"
#include "engine/debug/trace.h"
#include "game/gamemod/contentmanagement/statlogging.h"
#include "game/gamemod/simulation/propertybags/factionraceids.h"
#include "shared/network/internal/interfaces/accountinterface.h"

namespace
{
constexpr uint32_t kLegacyFormat = 1;
// The factions of the experience words, in file order.
constexpr FactionRaceIds::Faction kFactions[] = {
    FactionRaceIds::kQeshari, FactionRaceIds::kOrdovars, FactionRaceIds::kNethraxOrdovars,
    FactionRaceIds::kVyrmids, FactionRaceIds::kGruknars, FactionRaceIds::kIronmark};

// The words of a legacy file of `size` bytes with `values` experience words; false unless the
// bytes are exactly that long, the closing CRC matches, the format is 1 and the user id is
// `userId`.
bool ReadLegacyWords(std::span<const uint8_t> bytes, size_t size, size_t values, uint64_t userId,
                     LegacyProgress& out)
{
    if (bytes.size() != size)
    {
        return false;
    }
    base::ByteReader in(bytes);
    uint32_t format = 0;
    uint32_t high = 0;
    uint32_t low = 0;
    std::array<uint32_t, std::size(kFactions)> experience{};
    uint32_t crc = 0;
    in.ReadU32(format);
    in.ReadU32(high);
    in.ReadU32(low);
    for (size_t i = 0; i < values; ++i)
    {
        in.ReadU32(experience[i]);
    }
    in.ReadU32(crc);
    if (in.HasFailed() || !in.IsAtEnd() || crc != CRC32Update(0, bytes.data(), size - 4) ||
        format != kLegacyFormat || ((static_cast<uint64_t>(high) << 32) | low) != userId)
    {
        return false;
    }
    LegacyProgress progress;
    for (size_t i = 0; i < values; ++i)
    {
        const uint8_t raceId = FactionRaceIds::Get(kFactions[i]);
        // A faction the loaded data has no race for has nowhere to go.
        if (raceId != FactionRaceIds::kNoRace)
        {
            progress.experience.emplace_back(raceId, experience[i]);
        }
    }
    out = std::move(progress);
    return true;
}

uint32_t TableEntry(std::span<const uint32_t> table, size_t level)
{
    return level >= 1 && level <= table.size() ? table[level - 1] : 0;
}
}  // namespace

bool StatLogging::ReadLegacyFile00(std::span<const uint8_t> bytes, uint64_t userId,
                                   LegacyProgress& out) const
{
    if (!ReadLegacyWords(bytes, kLegacyFile00Size, 5, userId, out))
    {
        return false;
    }
    for (auto& [raceId, experience] : out.experience)
    {
        experience = ConvertLegacyExperience(experience, m_oldRankExp, m_newRankExp);
    }
    return true;
}

bool StatLogging::ReadLegacyFile03(std::span<const uint8_t> bytes, uint64_t userId,
                                   LegacyProgress& out)
{
    return ReadLegacyWords(bytes, kLegacyFile03Size, 6, userId, out);
}

uint32_t StatLogging::ConvertLegacyExperience(uint32_t value, std::span<const uint32_t> oldTable,
                                              std::span<const uint32_t> newTable)
{
    if (oldTable.empty())
    {
        return value;
    }
    // The first level whose entry reaches the value: the last level at the latest.
    value = std::min(value, oldTable.back());
    size_t level = oldTable.size();
    for (size_t i = 0; i < oldTable.size(); ++i)
    {
        if (oldTable[i] >= value)
        {
            level = i + 1;
            break;
        }
    }
    const uint32_t oldBelow = TableEntry(oldTable, level - 1);
    const uint32_t newBelow = TableEntry(newTable, level - 1);
    const uint32_t oldEntry = TableEntry(oldTable, level);
    const uint32_t newEntry = TableEntry(newTable, level);
    const uint32_t progress = value >= oldBelow ? value - oldBelow : 0;
    const uint32_t oldSpan = oldEntry >= oldBelow ? oldEntry - oldBelow : 0;
    const uint32_t newSpan = newEntry >= newBelow ? newEntry - newBelow : 0;
    if (oldSpan == 0)
    {
        return newBelow;
    }
    const double converted = static_cast<double>(newBelow) +
                             static_cast<double>(progress) / oldSpan * static_cast<double>(newSpan);
    return converted >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(std::trunc(converted));
}

void StatLogging::SetLegacyExperienceTables(std::vector<uint32_t> oldTable,
                                            std::vector<uint32_t> newTable)
{
    m_oldRankExp = std::move(oldTable);
    m_newRankExp = std::move(newTable);
}

namespace
{
// The validated progress of both files for the signed-in user; none for a file missing or
// refused.
std::vector<std::pair<uint8_t, uint32_t>> ReadLegacyProgress(const StatLogging& logging,
                                                             uint64_t& userId)
{
    std::vector<std::pair<uint8_t, uint32_t>> values;
    Net::AccountInterface* account = StatLogging::GetAccount();
    Net::ProfileInfo profile;
    if (account == nullptr || !account->GetLocalUser(0, profile))
    {
        return values;
    }
    userId = profile.userID;
    // One byte more than the larger file, so a longer file is never taken for a whole one.
    std::array<uint8_t, StatLogging::kLegacyFile03Size + 1> buffer{};
    const auto read = [&](const char16_t* file)
    {
        const uint32_t got =
            account->ReadUserFile(file, buffer.data(), static_cast<uint32_t>(buffer.size()));
        return std::span<const uint8_t>(buffer.data(), std::min<size_t>(got, buffer.size()));
    };
    LegacyProgress progress;
    if (logging.ReadLegacyFile00(read(StatLogging::kLegacyFile00), userId, progress))
    {
        values.insert(values.end(), progress.experience.begin(), progress.experience.end());
    }
    if (StatLogging::ReadLegacyFile03(read(StatLogging::kLegacyFile03), userId, progress))
    {
        values.insert(values.end(), progress.experience.begin(), progress.experience.end());
    }
    return values;
}

// Whether the legacy value is larger than the user's current experience with the race (an
// unreadable current value counts as not smaller).
bool IsLarger(uint64_t userId, uint8_t raceId, uint32_t experience, StatLogging::StatName& name)
{
    int32_t current = 0;
    return StatLogging::BuildPvpStatName(0, StatLogging::kPvpExperience, raceId, name) &&
           StatLogging::ReadStat(userId, name, current) &&
           static_cast<int64_t>(experience) > static_cast<int64_t>(current);
}
}  // namespace

bool StatLogging::HasLegacyProgress() const
{
    uint64_t userId = 0;
    for (const auto& [raceId, experience] : ReadLegacyProgress(*this, userId))
    {
        StatName name{};
        if (IsLarger(userId, raceId, experience, name))
        {
            return true;
        }
    }
    return false;
}

bool StatLogging::ImportLegacyProgress()
{
    uint64_t userId = 0;
    bool written = false;
    for (const auto& [raceId, experience] : ReadLegacyProgress(*this, userId))
    {
        StatName name{};
        if (!IsLarger(userId, raceId, experience, name))
        {
            continue;
        }
        const int32_t value = experience > static_cast<uint32_t>(INT32_MAX)
                                  ? INT32_MAX
                                  : static_cast<int32_t>(experience);
        if (!WriteStat(name, value))
        {
            dbTracef("StatLogging::ImportLegacyProgress - failed to set stat[%s], value[%d]",
                     name.data(), value);
            return written;
        }
        dbTracef("StatLogging::ImportLegacyProgress - set stat[%s], value[%d]", name.data(), value);
        written = true;
    }
    return written;
}

bool StatLogging::DeleteLegacyProgressFile()
{
    Net::AccountInterface* account = GetAccount();
    return account != nullptr && account->DeleteUserFile(kLegacyFile00);
}
