#pragma once

// The simulation statistics of a match as a statistics report built through the network
// manager's statistics interface and submitted for posting: the "Match" row
// (duration, scenario, match type, victory condition, options, player counts) with its child
// rows "Campaign", "Player" (one per player), "Bastion" (the survival mode),
// "PlayerEntityDeath" (one per recorded death) and "PlayerUpgrades" (one per production).
// The report is built from plain values gathered at the match's end (matchstatsgather.h),
// so that what it holds follows from its input alone.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Net
{
class StatsInterface;
}

namespace SimStatsReport
{
inline constexpr int32_t kGameBuildNumber = 6123;

// A blueprint as the report names it: the key of its localised name and its race.
struct NamedBlueprint
{
    int32_t nameKey = 0;
    int32_t race = 0;
};

struct CampaignRow
{
    int32_t race = -1;
    int32_t victory = -1;
    int32_t heroCount = 0;
    int32_t squadDeployment = 0;
    int32_t averageHeroLevel = 0;
    int32_t unitsBuilt = 0;
    int32_t wargearDropCount = 0;
};

struct PlayerRow
{
    uint64_t accountId = 0;
    // Race and hero name key: only for a player with a race blueprint.
    std::optional<int32_t> race;
    int32_t heroNameKey = 0;
    int32_t isAI = 0;
    int32_t aiDifficulty = 0;
    int32_t finalState = 0;
    // Only for a human in a rated game.
    std::optional<uint32_t> ratingStart;
    std::optional<uint32_t> ratingResult;
};

struct BastionRow
{
    bool hasHero = false;  // without a hero record the row has no values
    int32_t heroNameKey = 0;
    int32_t finalWave = 0;
    int64_t finalScore = 0;
    float averageHeroLevel = 0.0f;
    int32_t heroLevelSpread = 0;
};

struct DeathRow
{
    float time = 0.0f;
    std::string victimFile;  // the blueprints' file names, for the trace
    std::optional<NamedBlueprint> victim;
    float victimX = 0.0f;
    float victimY = 0.0f;
    bool hasKiller = false;
    std::string killerFile;
    std::optional<NamedBlueprint> killer;
    float killerX = 0.0f;
    float killerY = 0.0f;
    int32_t killType = 0;
};

struct UpgradeRow
{
    float time = 0.0f;
    std::string file;
    std::optional<NamedBlueprint> blueprint;
    int32_t groupType = 0;
};

struct Input
{
    uint64_t matchId = 0;
    int32_t duration = 0;
    std::string scenarioName;
    int32_t matchType = -1;
    int32_t victoryCondition = 1;
    int32_t highResources = 0;
    int32_t humanPlayers = 0;
    int32_t players = 0;
    int32_t devMode = 0;
    std::optional<CampaignRow> campaign;
    std::vector<PlayerRow> playerRows;
    std::optional<BastionRow> bastion;
    std::vector<DeathRow> deaths;
    std::vector<UpgradeRow> upgrades;
};

// What a submitted report held, for the match's summary.
struct Counts
{
    int32_t playerRows = 0;
    int32_t deaths = 0;
    int32_t upgrades = 0;
};

// The match type code of the game type's bits: 2 -> 2, 4 -> 8, 8 -> 4; 16, 256 and 1024 ->
// 32 when ranked, else 16; 32 and 64 -> 64; 2048 -> 128; others -1.
int32_t GetMatchTypeCode(uint32_t gameType, bool ranked);
// 2 for the free-for-all types (0x180), 3 for the free-for-all team types (0x600); otherwise
// 0 when a chosen win condition's lower-case name holds "vp", else 1.
int32_t GetVictoryConditionCode(uint32_t gameType, const std::vector<std::string>& winConditions);

// Declares the schema, writes the rows and submits the report for posting; a death or
// production without a named blueprint is traced and left out, a killer without one leaves
// its columns out. False, the report dropped so that a later try builds it anew, when a step
// is refused; false, touching nothing, while another report is being built. `counts` says
// what a submitted report held.
bool Send(Net::StatsInterface& stats, const Input& input, Counts* counts = nullptr);
}  // namespace SimStatsReport
