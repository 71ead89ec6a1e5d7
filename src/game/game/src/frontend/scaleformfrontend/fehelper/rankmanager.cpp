/*
 * Loads the rank thresholds and unlock records from a Lua configuration and answers rank questions
 * from them. Create registers HandOver, which passes a configuration to LoadRankConfig for as long
 * as an instance exists. Both threshold lists are read into locals and checked before they become
 * the members that the queries use. Entry i of a list is the highest experience of rank i + 1, and
 * the lookups and the conversion between the two lists rest on that through GetRank,
 * GetRankThreshold and GetRankWidth.
 */
#include "game/game/src/frontend/scaleformfrontend/fehelper/rankmanager.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/debug/content.h"
#include "engine/debug/trace.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/contentmanagement/contentmanager.h"

namespace
{
std::unique_ptr<RankManager>& TheInstance()
{
    static std::unique_ptr<RankManager> instance;
    return instance;
}

void HandOver(Velloc& config)
{
    if (RankManager* ranks = RankManager::Instance())
    {
        ranks->LoadRankConfig(config);
    }
}

// A field of the current table that holds a whole number in `min` ... `max`.
bool GetWholeNumber(const Velloc& config, const char* name, double min, double max, int64_t& out)
{
    // The type is tested first, so a string such as "5" is refused even though Lua itself can
    // convert it to a number.
    if (config.GetType(name) != LUA_TNUMBER)
    {
        return false;
    }
    double value = 0.0;
    // 3.5 fails because its floor is 3, and NaN and infinities fail isfinite. The range test keeps
    // the cast below within int64_t.
    if (!config.GetNumber(name, value) || !std::isfinite(value) || value != std::floor(value) ||
        value < min || value > max)
    {
        return false;
    }
    out = static_cast<int64_t>(value);
    return true;
}
}  // namespace

RankManager* RankManager::Create()
{
    if (!TheInstance())
    {
        TheInstance() = std::make_unique<RankManager>();
    }
    // Set on every call, also when the instance already existed.
    ContentManager::SetConfigurationReader(&HandOver);
    return TheInstance().get();
}

void RankManager::Destroy()
{
    // The reader is withdrawn before the instance goes, so no hand-over is registered for an
    // object that is being destroyed.
    ContentManager::SetConfigurationReader(nullptr);
    TheInstance().reset();
}

RankManager* RankManager::Instance()
{
    return TheInstance().get();
}

void RankManager::LoadRankConfig(Velloc& config)
{
    if (!config.PushTable("Rank"))
    {
        return;
    }
    std::vector<uint32_t> oldThresholds;
    std::vector<uint32_t> newThresholds;
    LoadRankTable(config, "OldRankExp", oldThresholds);
    LoadRankTable(config, "NewRankExp", newThresholds);
    // The held tables are dropped before the check, so a refusal leaves nothing of an earlier
    // load. With empty lists GetRank returns kTopRank for every experience.
    m_oldThresholds.clear();
    m_newThresholds.clear();
    m_unlocks.clear();
    // The old list is tested first, so when both are out of order the message names "OldRankExp".
    const char* refused = !IsAscending(oldThresholds)   ? "OldRankExp"
                          : !IsAscending(newThresholds) ? "NewRankExp"
                                                        : nullptr;
    if (refused != nullptr)
    {
        // Thresholds out of order would give wrong ranks: the table is not used at all.
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Data, kContentSource,
                              "Rank table refused: the thresholds of \"%s\" do not ascend",
                              refused);
        config.PopTable();
        return;
    }
    m_oldThresholds = std::move(oldThresholds);
    m_newThresholds = std::move(newThresholds);
    LoadRankUpDialogInfo(config);
    config.PopTable();
}

bool RankManager::IsAscending(const std::vector<uint32_t>& thresholds)
{
    // Empty and one-entry lists pass, so a missing sub-table does not cause a refusal.
    return std::is_sorted(thresholds.begin(), thresholds.end());
}

void RankManager::LoadRankTable(Velloc& config, const char* tableName, std::vector<uint32_t>& out)
{
    if (!config.PushTable(tableName))
    {
        return;
    }
    lua_State* lua = config.GetState();
    for (Velloc::Iterator entry = config.IterateBegin(); entry != config.IterateEnd(); ++entry)
    {
        if (entry.GetType() != LUA_TNUMBER)
        {
            dbTracef(
                "RankManager::LoadRankTable : failed to get number. table : [%s], name : "
                "[%s], type : [%d]",
                tableName, entry.GetName(), entry.GetType());
            continue;
        }
        // The value is popped straight after it is read, which keeps the Lua stack level for the
        // next step of the loop.
        entry.PushValue();
        const double value = lua_tonumber(lua, -1);
        lua_pop(lua, 1);
        // The low 32 bits of the value as a 64-bit integer (values outside that range wrap the
        // same way on every build).
        const int64_t whole =
            std::isfinite(value) && std::fabs(value) < 9.2e18 ? static_cast<int64_t>(value) : 0;
        // Fractions are cut and the upper bits dropped: 100.7 becomes 100, 4294967297 becomes 1
        // and -1 becomes 4294967295. A value that is not finite or is too large becomes 0, which
        // breaks the ascending order if it follows a positive threshold.
        out.push_back(static_cast<uint32_t>(static_cast<uint64_t>(whole)));
    }
    config.PopTable();
}

void RankManager::LoadRankUpDialogInfo(Velloc& config)
{
    if (!config.PushTable("RankUpDialogInfo"))
    {
        return;
    }
    for (Velloc::Iterator entry = config.IterateBegin(); entry != config.IterateEnd(); ++entry)
    {
        // When PushTable fails the entry is skipped without a PopTable; past this test each pass
        // must reach the PopTable at its end.
        if (entry.GetType() != LUA_TTABLE || !config.PushTable(entry))
        {
            continue;
        }
        int64_t race = 0;
        if (GetWholeNumber(config, "raceID", -2147483648.0, 2147483647.0, race) &&
            config.GetType("unlocks") == LUA_TTABLE)
        {
            // The race is the low byte of the number, so 257 shares the list of race 1 and -1
            // means race 255.
            LoadUnlocks(config, static_cast<uint8_t>(race & 0xFF));
        }
        config.PopTable();
    }
    config.PopTable();
}

void RankManager::LoadUnlocks(Velloc& config, uint8_t raceId)
{
    if (!config.PushTable("unlocks"))
    {
        return;
    }
    for (Velloc::Iterator entry = config.IterateBegin(); entry != config.IterateEnd(); ++entry)
    {
        if (entry.GetType() != LUA_TTABLE || !config.PushTable(entry))
        {
            continue;
        }
        int64_t rank = 0;
        int64_t locID = 0;
        RankUnlock unlock;
        // A record needs all three fields; one that lacks any is skipped without a trace, and the
        // race's list is not created on its account.
        if (GetWholeNumber(config, "rank", 0.0, 4294967295.0, rank) &&
            GetWholeNumber(config, "locID", -2147483648.0, 2147483647.0, locID) &&
            config.GetType("icon") == LUA_TSTRING && config.GetString("icon", unlock.icon))
        {
            unlock.rank = static_cast<uint32_t>(rank);
            unlock.locID = static_cast<int32_t>(locID);
            m_unlocks[raceId].push_back(std::move(unlock));
        }
        config.PopTable();
    }
    config.PopTable();
}

uint32_t RankManager::GetRank(uint32_t experience, const std::vector<uint32_t>& thresholds)
{
    for (size_t i = 0; i < thresholds.size(); ++i)
    {
        // A threshold belongs to its own rank. With {100, 300}, experience 100 is rank 1, 101 and
        // 300 are rank 2, and 301 passes the whole list and gets kTopRank, however short the list
        // is.
        if (thresholds[i] >= experience)
        {
            return static_cast<uint32_t>(i + 1);
        }
    }
    return kTopRank;
}

uint32_t RankManager::GetRankSpan(uint32_t rank) const
{
    return GetRankWidth(rank, m_newThresholds);
}

uint32_t RankManager::GetExpIntoRank(uint32_t experience) const
{
    const uint32_t rank = GetRank(experience);
    if (rank < 2)
    {
        return experience;
    }
    // Every threshold below the experience's rank lies below the experience.
    const uint32_t below = GetRankThreshold(rank - 1, m_newThresholds);
    // With {100, 300}, experience 250 is rank 2 and lies 150 into it. Experience 301 is rank 60;
    // threshold 59 is past this list and counts as 0, so the result is 301 itself.
    return experience >= below ? experience - below : 0;
}

bool RankManager::FindUnlock(uint32_t rank, uint8_t raceId, std::string& icon, int32_t& locID) const
{
    const auto race = m_unlocks.find(raceId);
    if (race == m_unlocks.end())
    {
        return false;
    }
    // Records keep their load order and duplicates are not merged, so the earliest one for a rank
    // wins. The outputs are written on a match and otherwise left alone.
    for (const RankUnlock& unlock : race->second)
    {
        if (unlock.rank == rank)
        {
            icon = unlock.icon;
            locID = unlock.locID;
            return true;
        }
    }
    return false;
}

uint32_t RankManager::ConvertOldExperience(uint32_t& experience) const
{
    // The rank found in the old list is used as an index into the new one, which therefore must be
    // at least as long.
    if (m_oldThresholds.empty() || m_newThresholds.size() < m_oldThresholds.size())
    {
        dbTracef(
            "RankManager::ConvertOldExperience - kept %u unconverted: %zu old and %zu new "
            "thresholds",
            experience, m_oldThresholds.size(), m_newThresholds.size());
        return experience;
    }
    uint32_t value = experience;
    if (value > m_oldThresholds.back())
    {
        // Experience past the old list is capped at its last threshold; otherwise GetRank would
        // return kTopRank, which need not be a rank of the list.
        value = m_oldThresholds.back();
    }
    const uint32_t rank = GetRank(value, m_oldThresholds);
    const uint32_t offset = rank < 2 ? value : value - GetRankThreshold(rank - 1, m_oldThresholds);
    const uint32_t oldWidth = GetRankWidth(rank, m_oldThresholds);
    const uint32_t newWidth = GetRankWidth(rank, m_newThresholds);
    // An empty old rank (two equal thresholds) has no fraction: the value lands at its start.
    const double fraction =
        oldWidth == 0 ? 0.0 : static_cast<double>(offset) / static_cast<double>(oldWidth);
    // With old {100, 300} and new {200, 600}, experience 150 is rank 2 with offset 50 of width
    // 200. That is a quarter of the new width 400, so x is 100 and the result is 200 + 100 = 300.
    // The fraction is at most 1 for ascending lists, so x stays within the new width.
    const uint32_t x = static_cast<uint32_t>(std::trunc(fraction * static_cast<double>(newWidth)));
    experience = rank >= 2 ? x + GetRankThreshold(rank - 1, m_newThresholds) : x;
    return experience;
}

// Takes the lists as given, without the ascending check of LoadRankConfig, so the caller must pass
// them in order. The unlocks are left as they are.
void RankManager::SetThresholds(std::vector<uint32_t> oldThresholds,
                                std::vector<uint32_t> newThresholds)
{
    m_oldThresholds = std::move(oldThresholds);
    m_newThresholds = std::move(newThresholds);
}

uint32_t GetRankThreshold(uint32_t n, const std::vector<uint32_t>& thresholds)
{
    return n == 0 || n > thresholds.size() ? 0 : thresholds[n - 1];
}

uint32_t GetRankWidth(uint32_t n, const std::vector<uint32_t>& thresholds)
{
    if (n < 2)
    {
        return GetRankThreshold(n, thresholds);
    }
    const uint32_t top = GetRankThreshold(n, thresholds);
    const uint32_t below = GetRankThreshold(n - 1, thresholds);
    // For rank 3 of {100, 300} the top counts as 0 and the threshold below is 300; the unsigned
    // difference would wrap, so the width is 0.
    return top >= below ? top - below : 0;
}
