#pragma once

// The computer player's picture of where strength stands: a grid of 8-unit cells over the whole
// world holding, per cell, the summed ratings of the squads and defences of the AI's side and of
// the enemy side, the fire cones of set-up weapons, the recent deaths of the AI's and its allies'
// units by armour type, the target values of military points and one temporary danger zone.
//
// The ratings are double-buffered: each update writes the squads and defences whose id modulo 4
// is the update's phase into the write grid, and after the fourth phase the host swaps the two
// grids, so readers always see a complete picture. The map listens to game events (deaths,
// landed projectiles, hits, artillery set-ups); it never sends any.
//
// A source reaches a cell's sums only when the cell is first read: writing keeps the grid's
// sources in the order they came, and the first read of a cell goes through them in that
// order, adding each that covers it, so a cell reads the same bits as if each source had been
// added to its cells at once, and the cells nobody reads cost nothing.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/corvane/target/constsquadpointer.h"
#include "engine/math/vector.h"
#include "game/gamemod/ai/aiclassrating.h"
#include "game/gamemod/ai/aistatsmilitarypoint.h"
#include "game/gamemod/simulation/events/gameeventsys.h"

class AIPlayer;
struct AITargetChoice;
class AISquad;
class AIStatsSquad;
class Entity;
class Squad;
class Target;

class AIThreatMap : public GameEventSys::Listener
{
public:
    static constexpr float kCellSize = 8.0f;
    static constexpr float kHalfCell = kCellSize * 0.5f;
    static constexpr uint32_t kPhases = 4;
    // The team of a player without one: what military points record for it too.
    static constexpr uint32_t kNoTeam = AIStatsMilitaryPoint::kNoTeam;
    // The discs of target values and deaths (world units).
    static constexpr float kSpreadRadius = 25.0f;
    static constexpr int32_t kMaxDiscCells = 127;
    // A death is forgotten once this old and its killer gone or moved this far.
    static constexpr float kDeathMemorySeconds = 25.0f;
    static constexpr float kKillerMoveSquared = 225.0f;
    // The fall-off at the edge of a source's reach: 1 - this (the float with bits 0x3DCCCCD0).
    static constexpr float kFallOff = std::bit_cast<float>(0x3DCCCCD0u);

    enum Side : int32_t
    {
        SIDE_Ally = 0,
        SIDE_Enemy = 1,
    };

    struct RatingCell
    {
        AIClassRating ally;
        AIClassRating enemy;
        float allyThreat = 0.0f;
        float enemyThreat = 0.0f;
        uint8_t allyFireCone = 0;
        uint8_t enemyFireCone = 0;
        uint8_t clearOfEnemies = 1;
        // The fight of the enemy rating against the ally rating, worked out when first asked.
        mutable float combinedThreat = 0.0f;
        mutable uint8_t combinedDirty = 1;

        void Reset() { *this = RatingCell(); }
        // The cached combined threat, computed first when stale.
        float GetCombinedThreat() const;
    };

    struct DetailCell
    {
        AIClassRating::Vector recentDeaths{};
        float deathWeight = 0.0f;
        float allyTargetValue = 0.0f;
        float enemyTargetValue = 0.0f;
        uint8_t inDangerZone = 0;
    };

    struct PlayerHits
    {
        float hits = 0.0f;
        float lastHitTime = -1.0f;
    };

    struct DeathRecord
    {
        int32_t armourType = 0;
        float count = 1.0f;
        Math::Vector3f victimPosition{};
        ConstSquadPointer killer;
        Math::Vector3f killerPosition{};
        float weight = 1.0f;
        float time = 0.0f;
        // The killer's statistics record, found again after the squad is gone.
        uint32_t killerSquadID = 0;
        uint32_t killerOwnerID = 0;
    };

    // One contribution to the write grid. With a cone, the cells whose nearest point lies
    // outside [coneMin, coneMax] (radians from the `facing` direction on x and z, positive to
    // its right) are left out; a set-up weapon also marks the cells' fire-cone byte of its side.
    struct Source
    {
        Math::Vector3f position{};
        float reach = 0.0f;
        float discRadius = 0.0f;  // world units
        int32_t side = SIDE_Ally;
        AIClassRating rating;
        bool hasCone = false;
        bool setUp = false;
        Math::Vector3f facing{0.0f, 0.0f, 1.0f};
        float coneMin = 0.0f;
        float coneMax = 0.0f;
    };

    // The world's playable area and players are read from the current world; the map registers
    // with the match's event system when there is one.
    explicit AIThreatMap(AIPlayer& host);
    // A map of the given world size (x and z span -half..+half) with `players` hit entries.
    AIThreatMap(AIPlayer* host, float worldWidth, float worldHeight, size_t players);
    ~AIThreatMap() override;
    AIThreatMap(const AIThreatMap&) = delete;
    AIThreatMap& operator=(const AIThreatMap&) = delete;

    // GameEventSys::Listener: deaths (10), landed projectiles (37), hits (69) and artillery
    // set-ups (108); every other event is ignored.
    void OnGameEvent(const GameEventSys::Event& event) override;

    // One update with phase 0..3: the contributions of that phase's squads and defences, the
    // target values of military points, the danger-zone countdown and the expiry of deaths.
    void Update(uint32_t phase);
    // The host's phase counter: after phase 3 it returns to 0, the grids swap and the new write
    // grid is reset.
    uint32_t GetPhase() const { return m_phase; }
    void AdvancePhase();
    // Read and write grids swapped, the new write grid reset.
    void SwapGrids();
    void ResetWriteGrid();
    bool WasWriteGridReset() const { return m_writeGridReset != 0; }

    // The grid
    uint32_t GetColumns() const { return m_columns; }
    uint32_t GetRows() const { return m_rows; }
    // The cell of a position, each index limited to the grid.
    void GetCellIndex(const Math::Vector3f& position, uint32_t& column, uint32_t& row) const;
    Math::Vector3f GetCellCentre(uint32_t column, uint32_t row) const;

    // Queries of the read grid (an empty cell when the grid has none)
    const RatingCell& GetRatingCell(const Math::Vector3f& position) const;
    const RatingCell& GetWriteCell(uint32_t column, uint32_t row) const;
    const DetailCell& GetDetailCell(const Math::Vector3f& position) const;
    float GetAllyThreat(const Math::Vector3f& position) const;
    float GetEnemyThreat(const Math::Vector3f& position) const;
    float GetCombinedThreat(const Math::Vector3f& position) const;
    bool IsEnemyFireCone(const Math::Vector3f& position) const;
    bool IsInDangerZone(const Math::Vector3f& position) const;
    // The enemy rating of the cell; with `withRecentDeaths` the recent deaths by armour type
    // added to its ranged damage.
    AIClassRating GetEnemyRating(const Math::Vector3f& position, bool withRecentDeaths) const;
    // The enemy rating and, separately, a rating holding only the recent deaths as damage.
    void GetEnemyRating(const Math::Vector3f& position, AIClassRating& enemy,
                        AIClassRating& recentDeaths) const;
    // Death weight plus both target values of the detail cell.
    float GetCombinedImportance(const Math::Vector3f& position) const;
    // The squad's rating scaled by the fall-off when its reach covers the position's cell;
    // false (output untouched) when it does not.
    bool GetSquadReachOver(const AISquad& squad, const Math::Vector3f& position,
                           AIClassRating& rating) const;
    float GetTotalDamageReceived() const { return m_damageReceived; }
    // Per player of the match in the world's player order; null outside.
    const PlayerHits* GetPlayerHits(size_t index) const;
    size_t GetPlayerHitsCount() const { return m_hits.size(); }
    bool HasTargetValueChanged() const { return m_targetValueChanged != 0; }
    void ClearTargetValueChanged() { m_targetValueChanged = 0; }
    const std::vector<DeathRecord>& GetDeathRecords() const { return m_deaths; }
    bool IsDangerZoneActive() const { return m_dangerRemaining > 0; }
    // The zone: its updates left and at the start, its clear radius (radius + half a cell) and
    // its centre.
    uint32_t GetDangerRemainingUpdates() const { return m_dangerRemaining; }
    uint32_t GetDangerInitialUpdates() const { return m_dangerInitial; }
    float GetDangerClearRadius() const { return m_dangerClearRadius; }
    const Math::Vector3f& GetDangerCentre() const { return m_dangerCentre; }

    // Contributions and records
    void AddSource(const Source& source);
    // Writes the point's current target value for this map's host when it changed; `valid`
    // when the caller has just found the point valid.
    void RefreshTargetValue(AIStatsMilitaryPoint& point, uint32_t aiTeam, bool valid = false);
    // Takes the value the point last wrote out of this map; the point then holds 0 for it.
    void ReleaseTargetValue(AIStatsMilitaryPoint& point);
    // Only one zone at a time: false (nothing changed) while one is active or for a duration
    // or radius of 0.
    bool StartDangerZone(const Math::Vector3f& centre, float radius, uint32_t duration);
    // The record of a death (the victim's armour type at its position, credited to `killer`).
    void AddDeath(int32_t armourType, const Math::Vector3f& position, const Squad* killer,
                  float time);
    void AddHit(size_t playerIndex, float time);
    void AddDamageReceived(float amount) { m_damageReceived += amount; }
    // Removes the expired deaths at game time `now`.
    void ExpireDeaths(float now);

    // The fall-off of a source at squared distance d2 with squared reach r2: 0 beyond the
    // reach, else 1 - (d2 / r2) * kFallOff.
    static float FallOff(float d2, float r2);
    // The largest sight radius of the members plus min(8, the farthest member's distance from
    // the centre); 0 for an empty squad.
    static float GetSquadReach(const Squad& squad);
    // ceil(radius / 8) in 1..127.
    static int32_t DiscCells(float radius);
    // The half-widths of a disc of `cells` (1..127), by row offset 0..cells from the integer
    // midpoint circle.
    using HalfWidths = std::array<int32_t, kMaxDiscCells + 1>;
    static const HalfWidths& DiscHalfWidths(int32_t cells);
    // Calls op(row, start, count) for the spans of a disc of `cells` (1..127) around a centre
    // cell, limited to a grid (a span of one cell is left out); returns the rows of the disc
    // (2 cells + 1).
    template <typename Op>
    static int32_t ForEachDiscSpan(int32_t column, int32_t row, int32_t cells, uint32_t columns,
                                   uint32_t rows, Op&& op);

    // The game time of the current world in seconds; 0 without one.
    static float GetGameSeconds();

private:
    // A source as written to a grid: where its disc lies and how it adds to a cell.
    class GridSource
    {
    public:
        GridSource(const Source& source, uint32_t column, uint32_t row);
        // Adds the source to the cell (column, row) of a grid of that many columns and rows
        // when its disc covers it: the cell's bytes, and its rating scaled by the fall-off when
        // the cell is within reach; answers whether the rating was added.
        bool AddTo(RatingCell& cell, int32_t column, int32_t row, int32_t columns, int32_t rows,
                   const AIThreatMap& map) const;

    private:
        AIClassRating m_rating;
        Math::Vector3f m_position;
        Math::Vector3f m_facing;
        float m_r2;
        float m_coneMin;
        float m_coneMax;
        int32_t m_column;
        int32_t m_row;
        int32_t m_discCells;
        bool m_enemy;
        bool m_hasCone;
        bool m_setUp;
        bool m_wholeCircle;
        // The vectors that hold some non-zero value: adding zeros changes no sum.
        bool m_durability;
        bool m_ranged;
        bool m_melee;
    };
    struct Grid
    {
        std::vector<RatingCell> cells;
        // Per cell, how many of the sources its sums hold.
        std::vector<uint32_t> summed;
        // The cells read since the last reset, and the sources written since then.
        std::vector<uint32_t> changed;
        std::vector<GridSource> sources;
    };

    // The grid's cell brought up to date with the grid's sources.
    RatingCell& Summed(Grid& grid, uint32_t column, uint32_t row) const;
    void Construct(float worldWidth, float worldHeight, size_t players);
    size_t CellOffset(const Math::Vector3f& position) const;
    // A source's ratings written to the write grid (summed when a cell is read).
    void Contribute(const Source& source);
    void AddSquadContribution(const AIStatsSquad& record, int32_t side);
    void AddDefenceContribution(const AIStatsMilitaryPoint& point, int32_t side);
    // Calls op(cell) for each detail cell of the disc of `radius` (world units) around `centre`.
    template <typename Op>
    void ForEachDetailCell(const Math::Vector3f& centre, float radius, Op&& op);
    void AddToTargetValues(const Math::Vector3f& position, int32_t side, float value);
    const AITargetChoice& GetTargetChoice() const;
    // Writes the point's target value for this map's host (owned by a player of that team)
    // when it changed.
    void WriteTargetValue(AIStatsMilitaryPoint& point, uint32_t aiTeam, uint32_t team,
                          float targetValue);
    void ApplyDeath(const DeathRecord& record, float sign);
    void ClearDangerZone();
    void OnEntityKilled(const GameEventSys::Event& event);
    void OnEntityAttacked(const GameEventSys::Event& event);
    void OnTargetedArea(const Target& target, float radius, int64_t duration);
    uint32_t HostIndex() const;
    int32_t SideOfTeam(uint32_t team, uint32_t aiTeam) const;

    AIPlayer* m_host;
    uint32_t m_columns = 0;
    uint32_t m_rows = 0;
    float m_halfWidth = 0.0f;
    float m_halfHeight = 0.0f;
    Grid m_grids[2];
    Grid* m_read = &m_grids[0];
    Grid* m_write = &m_grids[1];
    std::vector<DetailCell> m_detail;
    std::vector<PlayerHits> m_hits;
    float m_damageReceived = 0.0f;
    uint8_t m_writeGridReset = 0;
    uint8_t m_targetValueChanged = 1;
    uint32_t m_dangerRemaining = 0;
    uint32_t m_dangerInitial = 0;
    float m_dangerClearRadius = 0.0f;
    Math::Vector3f m_dangerCentre{};
    std::vector<DeathRecord> m_deaths;
    uint32_t m_phase = 0;
    bool m_listening = false;
};

template <typename Op>
int32_t AIThreatMap::ForEachDiscSpan(int32_t column, int32_t row, int32_t cells, uint32_t columns,
                                     uint32_t rows, Op&& op)
{
    const int32_t n = cells < 1 ? 1 : (cells > kMaxDiscCells ? kMaxDiscCells : cells);
    const HalfWidths& half = DiscHalfWidths(n);
    const int32_t lastColumn = static_cast<int32_t>(columns) - 1;
    for (int32_t offset = -n; offset <= n; ++offset)
    {
        const int32_t r = row + offset;
        if (r < 0 || r >= static_cast<int32_t>(rows))
        {
            continue;
        }
        const int32_t w = half[static_cast<size_t>(offset < 0 ? -offset : offset)];
        const int32_t start = column - w < 0 ? 0 : column - w;
        const int32_t end = column + w > lastColumn ? lastColumn : column + w;
        if (start < end)
        {
            op(r, start, end - start + 1);
        }
    }
    return 2 * n + 1;
}
