#pragma once

// The rank manager: turns experience into a rank and knows what each rank unlocks per race.
// Its tables come from the content catalog's control file, which hands its Lua configuration
// over while it loads (the table "Rank": "OldRankExp" and "NewRankExp", each a list of
// cumulative experience thresholds, rank 1 first, and "RankUpDialogInfo", per race the
// unlocks of its ranks). Only the new table ranks players; the old one converts experience
// recorded under the earlier table. Every comparison and difference of thresholds and
// experience is unsigned 32-bit. One instance for the program (Create / Destroy around the
// settings store's start-up step). Main thread.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class Velloc;

struct RankUnlock
{
    uint32_t rank = 0;
    int32_t locID = 0;  // localised text
    std::string icon;   // picture path
};

class RankManager
{
public:
    // The rank of an experience above every threshold.
    static constexpr uint32_t kTopRank = 60;

    // Makes the instance when none exists and has the content catalog hand its tables over.
    static RankManager* Create();
    static void Destroy();
    // Null before Create.
    static RankManager* Instance();

    // The source named by the content error of a refused table.
    static constexpr const char* kContentSource = "content catalog";

    // The hand-over: reads "Rank" ("OldRankExp", "NewRankExp", "RankUpDialogInfo") from the
    // globals of `config` in place of the tables held; nothing changes without a "Rank" table.
    // A threshold list that does not ascend (a threshold below the one before it) refuses the
    // whole table with a content error: the manager then holds no thresholds and no unlocks.
    void LoadRankConfig(Velloc& config);
    // Whether each threshold is at least the one before it (equal ones make an empty rank).
    static bool IsAscending(const std::vector<uint32_t>& thresholds);
    // Appends the numbers of the current table's sub-table `tableName` to `out` (low 32 bits
    // of each value as a 64-bit integer); other entries are skipped and traced.
    static void LoadRankTable(Velloc& config, const char* tableName, std::vector<uint32_t>& out);
    // "RankUpDialogInfo" of the current table: per sub-table with an integer "raceID" and a
    // table "unlocks", LoadUnlocks for that race.
    void LoadRankUpDialogInfo(Velloc& config);
    // The sub-tables of the current table's "unlocks" with an unsigned "rank", an integer
    // "locID" and a string "icon", appended to the race's list (made with its first record).
    void LoadUnlocks(Velloc& config, uint8_t raceId);

    // The 1-based rank of `experience` in `thresholds`: the first threshold at least the
    // value, kTopRank when none is.
    static uint32_t GetRank(uint32_t experience, const std::vector<uint32_t>& thresholds);
    // The rank on the new table.
    uint32_t GetRank(uint32_t experience) const { return GetRank(experience, m_newThresholds); }
    // The width of `rank` on the new table (see GetRankWidth).
    uint32_t GetRankSpan(uint32_t rank) const;
    // How far `experience` lies into its rank on the new table: the experience itself below
    // rank 2, else the experience beyond the threshold of the rank before.
    uint32_t GetExpIntoRank(uint32_t experience) const;
    // The first record of the race with that rank; false when there is none.
    bool FindUnlock(uint32_t rank, uint8_t raceId, std::string& icon, int32_t& locID) const;

    // Converts experience of the old table to the same fraction of the same rank of the new
    // one, writing it back and returning it. Without an old table, or with a new one shorter
    // than the old, the experience is kept unconverted (traced).
    uint32_t ConvertOldExperience(uint32_t& experience) const;

    const std::vector<uint32_t>& GetOldThresholds() const { return m_oldThresholds; }
    const std::vector<uint32_t>& GetNewThresholds() const { return m_newThresholds; }
    const std::map<uint8_t, std::vector<RankUnlock>>& GetUnlocks() const { return m_unlocks; }
    void SetThresholds(std::vector<uint32_t> oldThresholds, std::vector<uint32_t> newThresholds);

private:
    std::map<uint8_t, std::vector<RankUnlock>> m_unlocks;
    std::vector<uint32_t> m_oldThresholds;
    std::vector<uint32_t> m_newThresholds;
};

// The n-th threshold counting from 1; 0 for n 0 or beyond the list.
uint32_t GetRankThreshold(uint32_t n, const std::vector<uint32_t>& thresholds);
// The width of rank n: its threshold minus the previous one (the first threshold for n < 2);
// 0 for a rank past the list, whose threshold counts as 0, rather than a wrapped difference.
uint32_t GetRankWidth(uint32_t n, const std::vector<uint32_t>& thresholds);
