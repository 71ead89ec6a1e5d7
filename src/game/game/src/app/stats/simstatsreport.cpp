/*
 * Turns the plain values of a match into a statistics report and works out the codes for its match
 * type and victory condition. Send drives the work: a Writer opens the report and declares the
 * schema from one column list, WriteRows fills the rows by table and column name, and Send then
 * submits the report or drops it. The match row stays open while the other rows are written inside
 * it. Steps answer with a bool, and the first refusal ends the writing.
 */
#include "game/game/src/app/stats/simstatsreport.h"

#include <array>

#include "engine/base/asciicase.h"
#include "engine/debug/trace.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/app/stats/statsvalue.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"

namespace
{
// The field types by the names the columns read best with.
struct T
{
    // These repeat the interface's own constants, so the column list follows the interface if its
    // type codes change.
    static constexpr int32_t kInt = Net::StatsInterface::kTypeInt;
    static constexpr int32_t kUnsignedInt = Net::StatsInterface::kTypeUnsignedInt;
    static constexpr int32_t kFloat = Net::StatsInterface::kTypeFloat;
    static constexpr int32_t kString = Net::StatsInterface::kTypeString;
    static constexpr int32_t kInt64 = Net::StatsInterface::kTypeInt64;
    static constexpr int32_t kUnsignedInt64 = Net::StatsInterface::kTypeUnsignedInt64;
};

// The values index kTableNames and Writer's table ids, so the order here and there must agree.
// kMatch has to come first, because its id is the parent of the tables declared after it, and
// kTableCount has to stay last, because it sizes the arrays.
enum Table : size_t
{
    kMatch,
    kPlayer,
    kCampaign,
    kBastion,
    kDeath,
    kUpgrades,
    kTableCount
};

// One column of the schema. A name identifies a column only together with its table: "Race" stands
// in both the player and the campaign table. The type has to agree with the C++ type WriteRows
// passes for the column, since StatsValue::Set picks the setter from the value and not from this
// entry; "FinalScore", for example, is kInt64 and is given an int64_t.
struct Column
{
    Table table;
    const char* name;
    int32_t type;
};

// The schema, table by table in declaration order.
constexpr Column kColumns[] = {
    {kMatch, "Duration", T::kInt},
    {kMatch, "ScenarioName", T::kString},
    {kMatch, "MatchType", T::kInt},
    {kMatch, "VictoryCondition", T::kInt},
    {kMatch, "HighResources", T::kInt},
    {kMatch, "PlayerCountHuman", T::kInt},
    {kMatch, "PlayerCount", T::kInt},
    {kMatch, "DevMode", T::kInt},
    {kMatch, "GameBuildNumber", T::kInt},
    {kPlayer, "AccountID", T::kUnsignedInt64},
    {kPlayer, "Race", T::kInt},
    {kPlayer, "HeroLoc_id", T::kInt},
    {kPlayer, "IsAI", T::kInt},
    {kPlayer, "AIDifficulty_id", T::kInt},
    {kPlayer, "FinalState_id", T::kInt},
    {kPlayer, "ELOStart", T::kUnsignedInt},
    {kPlayer, "ELOResult", T::kUnsignedInt},
    {kCampaign, "Race", T::kInt},
    {kCampaign, "Victory", T::kInt},
    {kCampaign, "HeroCount", T::kInt},
    {kCampaign, "SquadDeployment", T::kInt},
    {kCampaign, "AverageHeroLevel", T::kInt},
    {kCampaign, "UnitsBuilt", T::kInt},
    {kCampaign, "WargearDropCount", T::kInt},
    {kBastion, "HeroLoc_id", T::kInt},
    {kBastion, "FinalWaveCompleted", T::kInt},
    {kBastion, "FinalScore", T::kInt64},
    {kBastion, "AvgHeroLevel", T::kFloat},
    {kBastion, "HeroLevelSpread", T::kInt},
    {kDeath, "FrameNo", T::kInt},
    {kDeath, "VictimXcoordinate", T::kFloat},
    {kDeath, "VictimYcoordinate", T::kFloat},
    {kDeath, "VictimLocName_id", T::kInt},
    {kDeath, "VictimRace", T::kInt},
    {kDeath, "KillerXcoordinate", T::kFloat},
    {kDeath, "KillerYcoordinate", T::kFloat},
    {kDeath, "KillerLocName_id", T::kInt},
    {kDeath, "KillType", T::kInt},
    {kDeath, "KillerRace", T::kInt},
    {kUpgrades, "FrameNo", T::kInt},
    {kUpgrades, "SquadLocName_id", T::kInt},
    {kUpgrades, "ProductionPBGType_id", T::kInt},
};
// Indexed by Table, so a new table needs its name at the same position as its enumerator.
constexpr const char* kTableNames[kTableCount] = {
    "Match", "Player", "Campaign", "Bastion", "PlayerEntityDeath", "PlayerUpgrades"};

// The declared ids of one report, and its writing by table and column name.
class Writer
{
public:
    // Keeps a reference, so the interface must outlive the writer. The id arrays hold only zeros
    // until Declare has succeeded; Begin and Set are meaningful after that.
    explicit Writer(Net::StatsInterface& stats) : m_stats(stats) {}

    // Begins the report and declares its schema; false when another report is being built
    // (`began` false) or a step is refused.
    bool Declare(uint64_t matchId, bool& began)
    {
        // Stored before any other step, so the caller can tell a report this call opened from one
        // that was already being built.
        began = m_stats.BeginReport(matchId);
        if (!began || !m_stats.SetReportName("AFL2", 3))
        {
            return false;
        }
        for (size_t table = 0; table < kTableCount; ++table)
        {
            // The first pass declares the match table at the top level; the later passes read its
            // id from m_tables[kMatch] as their parent.
            m_tables[table] = m_stats.AddTable(
                table == kMatch ? Net::StatsInterface::kTopLevel : m_tables[kMatch],
                kTableNames[table]);
            if (m_tables[table] < 0)
            {
                return false;
            }
        }
        // Runs after all tables are declared, since each column needs its table's id. m_columns[i]
        // belongs to kColumns[i], and Set relies on that pairing.
        for (size_t i = 0; i < std::size(kColumns); ++i)
        {
            m_columns[i] =
                m_stats.AddField(m_tables[kColumns[i].table], kColumns[i].name, kColumns[i].type);
            if (m_columns[i] < 0)
            {
                return false;
            }
        }
        // FinishSchema needs somewhere to put its checksum; the report makes no use of it.
        uint32_t crc = 0;
        return m_stats.FinishSchema(crc);
    }

    // WriteRows calls Begin and End in nested pairs; End names no table, so the order of the calls
    // decides which row it closes.
    bool Begin(Table table) { return m_stats.BeginRow(m_tables[table]); }
    bool End() { return m_stats.EndRow(); }

    // Finds the column by a linear search over table and name, then uses the id at the same index.
    // The string_view makes the comparison one of text and not of pointers. A name the table does
    // not have answers false, which makes Send drop the whole report, so a misspelt column is not
    // passed over quietly.
    bool Set(Table table, const char* name, const StatsValue::Value& value)
    {
        for (size_t i = 0; i < std::size(kColumns); ++i)
        {
            if (kColumns[i].table == table && std::string_view(kColumns[i].name) == name)
            {
                return StatsValue::Set(m_stats, m_columns[i], value);
            }
        }
        return false;
    }

private:
    Net::StatsInterface& m_stats;
    std::array<int32_t, kTableCount> m_tables{};
    std::array<int32_t, std::size(kColumns)> m_columns{};
};

// Cuts the fraction off, so a time of 12.9 becomes 12.
int32_t FrameOf(float time)
{
    return static_cast<int32_t>(time);
}

// Used for victims, killers and upgrades alike; the file name is the only thing left to identify a
// blueprint without a name.
void TraceUnnamed(const std::string& file)
{
    dbTracef("GameApp::ReportSimStats - warning, [%s] does not have localized name.", file.c_str());
}

// Writes the match row and, while it is open, its child rows. A false return can leave rows open,
// so the caller must then drop the report. Each count goes up only after its row has ended, so
// skipped entries are not counted.
bool WriteRows(Writer& out, const SimStatsReport::Input& in, SimStatsReport::Counts& counts)
{
    // The chain stops at the first refusal. There is no End here, because the child rows below
    // must begin inside this row.
    bool ok = out.Begin(kMatch) && out.Set(kMatch, "Duration", in.duration) &&
              out.Set(kMatch, "ScenarioName", in.scenarioName) &&
              out.Set(kMatch, "MatchType", in.matchType) &&
              out.Set(kMatch, "VictoryCondition", in.victoryCondition) &&
              out.Set(kMatch, "HighResources", in.highResources) &&
              out.Set(kMatch, "PlayerCountHuman", in.humanPlayers) &&
              out.Set(kMatch, "PlayerCount", in.players) &&
              out.Set(kMatch, "DevMode", in.devMode) &&
              out.Set(kMatch, "GameBuildNumber", SimStatsReport::kGameBuildNumber);
    if (!ok)
    {
        return false;
    }
    // Without campaign data no row is written at all, in contrast to a row full of default values.
    if (const auto& c = in.campaign)
    {
        ok = out.Begin(kCampaign) && out.Set(kCampaign, "Race", c->race) &&
             out.Set(kCampaign, "Victory", c->victory) &&
             out.Set(kCampaign, "HeroCount", c->heroCount) &&
             out.Set(kCampaign, "SquadDeployment", c->squadDeployment) &&
             out.Set(kCampaign, "AverageHeroLevel", c->averageHeroLevel) &&
             out.Set(kCampaign, "UnitsBuilt", c->unitsBuilt) &&
             out.Set(kCampaign, "WargearDropCount", c->wargearDropCount) && out.End();
        if (!ok)
        {
            return false;
        }
    }
    for (const SimStatsReport::PlayerRow& p : in.playerRows)
    {
        if (!out.Begin(kPlayer))
        {
            return false;
        }
        ok = out.Set(kPlayer, "AccountID", p.accountId);
        // The race also decides on the hero key: without a race both columns stay unset, so the
        // default key of 0 is not reported as if it were real.
        if (p.race)
        {
            // Starting from the old value of ok keeps an earlier refusal and skips the remaining
            // calls.
            ok = ok && out.Set(kPlayer, "Race", *p.race) &&
                 out.Set(kPlayer, "HeroLoc_id", p.heroNameKey);
        }
        ok = ok && out.Set(kPlayer, "IsAI", p.isAI) &&
             out.Set(kPlayer, "AIDifficulty_id", p.aiDifficulty) &&
             out.Set(kPlayer, "FinalState_id", p.finalState);
        // The ratings are written as a pair; if only one is present, neither is.
        if (p.ratingStart && p.ratingResult)
        {
            ok = ok && out.Set(kPlayer, "ELOStart", *p.ratingStart) &&
                 out.Set(kPlayer, "ELOResult", *p.ratingResult);
        }
        if (!ok || !out.End())
        {
            return false;
        }
        ++counts.playerRows;
    }
    if (const auto& b = in.bastion)
    {
        ok = out.Begin(kBastion);
        // A bastion entry without a hero still begins and ends its row, which then shows that the
        // mode was played but carries no values.
        if (ok && b->hasHero)
        {
            ok = out.Set(kBastion, "HeroLoc_id", b->heroNameKey) &&
                 out.Set(kBastion, "FinalWaveCompleted", b->finalWave) &&
                 out.Set(kBastion, "FinalScore", b->finalScore) &&
                 out.Set(kBastion, "AvgHeroLevel", b->averageHeroLevel) &&
                 out.Set(kBastion, "HeroLevelSpread", b->heroLevelSpread);
        }
        if (!ok || !out.End())
        {
            return false;
        }
    }
    for (const SimStatsReport::DeathRow& d : in.deaths)
    {
        // Checked before Begin, so a death that is left out does not leave an empty row behind.
        if (!d.victim)
        {
            TraceUnnamed(d.victimFile);
            continue;
        }
        ok = out.Begin(kDeath) && out.Set(kDeath, "FrameNo", FrameOf(d.time)) &&
             out.Set(kDeath, "VictimXcoordinate", d.victimX) &&
             out.Set(kDeath, "VictimYcoordinate", d.victimY) &&
             out.Set(kDeath, "VictimLocName_id", d.victim->nameKey) &&
             out.Set(kDeath, "VictimRace", d.victim->race) &&
             out.Set(kDeath, "KillType", d.killType);
        // Three cases: without a killer the killer columns stay unset and nothing is traced; a
        // named killer fills all four; an unnamed one is traced and loses its coordinates too,
        // while the death itself is still written and counted.
        if (ok && d.hasKiller)
        {
            if (d.killer)
            {
                ok = out.Set(kDeath, "KillerXcoordinate", d.killerX) &&
                     out.Set(kDeath, "KillerYcoordinate", d.killerY) &&
                     out.Set(kDeath, "KillerLocName_id", d.killer->nameKey) &&
                     out.Set(kDeath, "KillerRace", d.killer->race);
            }
            else
            {
                TraceUnnamed(d.killerFile);
            }
        }
        if (!ok || !out.End())
        {
            return false;
        }
        ++counts.deaths;
    }
    for (const SimStatsReport::UpgradeRow& u : in.upgrades)
    {
        // As with deaths, the check comes before Begin so that a skipped upgrade opens no row.
        if (!u.blueprint)
        {
            TraceUnnamed(u.file);
            continue;
        }
        ok = out.Begin(kUpgrades) && out.Set(kUpgrades, "FrameNo", FrameOf(u.time)) &&
             out.Set(kUpgrades, "SquadLocName_id", u.blueprint->nameKey) &&
             out.Set(kUpgrades, "ProductionPBGType_id", u.groupType) && out.End();
        if (!ok)
        {
            return false;
        }
        ++counts.upgrades;
    }
    // Ends the match row opened at the top; a refusal here fails the report like any other.
    return out.End();
}
}  // namespace

namespace SimStatsReport
{
// Compares the whole value, so a game type with two bits set matches no case and gives -1, as do
// the single-player free-for-all types. The ranked flag matters only for multiplayer skirmish and
// free-for-all.
int32_t GetMatchTypeCode(uint32_t gameType, bool ranked)
{
    switch (gameType)
    {
        case GT_SINGLEPLAYER_CAMPAIGN:
            return 2;
        case GT_SINGLEPLAYER_SKIRMISH:
            return 8;
        case GT_MULTIPLAYER_CAMPAIGN:
            return 4;
        case GT_MULTIPLAYER_SKIRMISH:
        case GT_MULTIPLAYER_FFA_SOLO:
        case GT_MULTIPLAYER_FFA_TEAM:
            return ranked ? 32 : 16;
        case GT_SINGLEPLAYER_BASTION:
        case GT_MULTIPLAYER_BASTION:
            return 64;
        case GT_PLAYBACK:
            return 128;
        default:
            return -1;
    }
}

// Tests bits with masks, so other bits in the game type do not disturb it. The free-for-all checks
// come first and outrank the win conditions. Otherwise "VPControl" in the list gives 0, since "vp"
// may stand anywhere in the name in either case, and an empty list gives 1.
int32_t GetVictoryConditionCode(uint32_t gameType, const std::vector<std::string>& winConditions)
{
    if ((gameType & (GT_SINGLEPLAYER_FFA_SOLO | GT_MULTIPLAYER_FFA_SOLO)) != 0)
    {
        return 2;
    }
    if ((gameType & (GT_SINGLEPLAYER_FFA_TEAM | GT_MULTIPLAYER_FFA_TEAM)) != 0)
    {
        return 3;
    }
    for (const std::string& name : winConditions)
    {
        if (base::ToLowerAscii(name).find("vp") != std::string::npos)
        {
            return 0;
        }
    }
    return 1;
}

bool Send(Net::StatsInterface& stats, const Input& input, Counts* counts)
{
    Writer writer(stats);
    Counts held;
    bool began = false;
    // If Declare fails, WriteRows is not run, since the ids it needs may be incomplete.
    if (!writer.Declare(input.matchId, began) || !WriteRows(writer, input, held))
    {
        // When began is false the open report belongs to someone else, and ending it here would
        // destroy their work.
        if (began)
        {
            stats.EndReport(false);
        }
        return false;
    }
    if (!stats.EndReport(true))
    {
        return false;
    }
    // The counts are gathered in a local and copied only after the submission succeeded, so on
    // failure the caller's object keeps its old contents.
    if (counts != nullptr)
    {
        *counts = held;
    }
    return true;
}
}  // namespace SimStatsReport
