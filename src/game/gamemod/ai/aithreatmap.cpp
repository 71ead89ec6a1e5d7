/*
 * Rates how strong allies and enemies are around each point of the playable area, and keeps a
 * second layer of target values, recent deaths and a danger zone. Update appends squads and
 * defences to the write grid as sources, one phase at a time, and AdvancePhase swaps the grids
 * when the phase counter wraps, so queries read the grid filled before. A source costs almost
 * nothing when added: a cell catches up with the source list when it is read. The detail layer is
 * changed in place instead, by adding amounts and later subtracting them, so an amount must be
 * taken out with the position and side it went in with. Deaths, hits and danger zones arrive as
 * game events.
 */
#include "game/gamemod/ai/aithreatmap.h"

#include <algorithm>
#include <cmath>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/target/target.h"
#include "engine/numbrel/detmath.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/ai/aiplayerstats.h"
#include "game/gamemod/ai/aisharedstatistics.h"
#include "game/gamemod/ai/aisquad.h"
#include "game/gamemod/ai/aistatsmilitarypoint.h"
#include "game/gamemod/ai/aistatssquad.h"
#include "game/gamemod/ai/aithinkingturn.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/combat/combathelpers.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/sightext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/queries/relationshipqueries.h"
#include "game/gamemod/simulation/queries/squadleaderqueries.h"
#include "game/gamemod/simulation/states/meleeopponents.h"
#include "game/gamemod/simulation/weapon/weapon.h"

namespace
{
// Lookups return references, so a map without cells answers with these lasting objects.
const AIThreatMap::RatingCell kEmptyRatingCell;
const AIThreatMap::DetailCell kEmptyDetailCell;

constexpr uint32_t kArtillerySetEvent = 5;
constexpr float kConeMargin = 0.1f;
constexpr float kSetUpDiscFactor = 1.25f;

// A computed NaN counts as 0 wherever it would be compared.
float Sane(float value)
{
    return std::isnan(value) ? 0.0f : value;
}

// The largest angle Numbrel::Atan2 answers: pi rounded to the nearest float.
constexpr float kLargestAngle = 3.14159274f;

// Both ends count as inside. A NaN angle fails both comparisons and is outside.
bool InCone(float angle, float low, float high)
{
    return angle >= low && angle <= high;
}

bool IsZero(const AIClassRating::Vector& vector)
{
    return std::all_of(vector.begin(), vector.end(), [](float v) { return v == 0.0f; });
}

void AddVector(AIClassRating::Vector& sum, const AIClassRating::Vector& terms, bool scale,
               float factor)
{
    if (scale)
    {
        for (size_t i = 0; i < AIClassRating::kArmourTypes; ++i)
        {
            sum[i] += terms[i] * factor;
        }
    }
    else
    {
        for (size_t i = 0; i < AIClassRating::kArmourTypes; ++i)
        {
            sum[i] += terms[i];
        }
    }
}

// A NaN value fails both comparisons and comes back unchanged, so the distance tests that use the
// result are written to fail on NaN.
float Clamp(float value, float low, float high)
{
    return value < low ? low : (value > high ? high : value);
}

uint32_t TeamOf(const ModWorld* world, const Player* player)
{
    if (world == nullptr || player == nullptr)
    {
        // Update skips a player with this answer, while SideOfTeam counts it on the ally side.
        return AIThreatMap::kNoTeam;
    }
    // Asked for every military point of each update: once per player in a thinking turn.
    static AITurnMemo<uint32_t, uint32_t> s_teams;
    return s_teams.Get(
        player->GetID(), [world, player]
        { return static_cast<uint32_t>(world->GetAlliance().GetGameTeamID(player->GetID())); });
}

// The weapon an entity fights with now, as CombatExt::GetCurrentWeapon picks it. What the pick
// asks of the squad (its stance resolving to melee, a melee attack on it) is the same for every
// member and costs far more than the rest: asked once per squad in a thinking turn.
const Weapon* CurrentWeaponOf(const Entity& entity, const CombatExt& combat)
{
    // A forced weapon wins before the squad is looked at.
    if (combat.GetForcedWeapon() != nullptr)
    {
        return combat.GetForcedWeapon();
    }
    const Squad* squad = GetEntitySquad(entity);
    if (squad == nullptr)
    {
        return combat.GetRangedWeapon();  // neither in a melee stance nor under melee attack
    }
    struct SquadMelee
    {
        bool inMeleeStance = false;
        // Mutable because the memo hands out const references, yet a later member of the squad may
        // have to fill in the answer.
        mutable int8_t underAttack = -1;  // -1 until a member with a melee weapon asks
    };
    static AITurnMemo<uint32_t, SquadMelee> s_squads;
    const SquadMelee& melee =
        s_squads.Get(squad->GetID(), [squad] { return SquadMelee{IsSquadInMeleeStance(squad)}; });
    if (melee.inMeleeStance)
    {
        // May be null for a member without a melee weapon; AddDefenceContribution then goes
        // without an arc.
        return combat.GetMeleeWeapon();
    }
    // Without a melee weapon the attack question cannot change the pick, so it is not asked and
    // underAttack stays open for other members.
    if (combat.GetMeleeWeapon() == nullptr)
    {
        return combat.GetRangedWeapon();
    }
    if (melee.underAttack < 0)
    {
        melee.underAttack = IsSquadUnderMeleeAttack(squad) ? 1 : 0;
    }
    return melee.underAttack != 0 ? combat.GetMeleeWeapon() : combat.GetRangedWeapon();
}

// The statistics record of a squad, through its owner's player statistics.
AIStatsSquad* FindSquadStats(const AISharedStatistics* shared, uint32_t ownerID, uint32_t squadID)
{
    const AIPlayerStats* stats = shared != nullptr ? shared->FindPlayerStats(ownerID) : nullptr;
    return stats != nullptr ? stats->GetSquads().FindById(squadID) : nullptr;
}

// A kill credit of one unit of the armour type (0..kArmourTypes - 1).
AIClassRating::Vector OneKill(int32_t armourType)
{
    // Armour type 2, for example, gives 1 in slot 2 and 0 elsewhere. The index is not checked
    // here; AddDeath refuses types out of range before calling.
    AIClassRating::Vector kill{};
    kill[static_cast<size_t>(armourType)] = 1.0f;
    return kill;
}

// The current world's entity of an id; null without world or entity.
const Entity* EntityOf(uint32_t id)
{
    const ModWorld* world = ModWorld::Instance();
    return world != nullptr && id != 0 ? world->GetEntityFromID(id) : nullptr;
}
}  // namespace

float AIThreatMap::RatingCell::GetCombinedThreat() const
{
    // The simulated fight is worked out on the first request after Summed changed the ratings,
    // then kept until they change again.
    if (combinedDirty != 0)
    {
        combinedThreat = Sane(SimulateCombat(enemy, ally).result);
        combinedDirty = 0;
    }
    return combinedThreat;
}

// Works out once per source what AddTo would otherwise repeat for each cell. The column and row
// place the disc, while distances are measured from the exact position.
AIThreatMap::GridSource::GridSource(const Source& source, uint32_t column, uint32_t row)
    : m_rating(source.rating),
      m_position(source.position),
      m_facing(source.facing),
      m_r2(source.reach * source.reach),
      m_coneMin(source.coneMin),
      m_coneMax(source.coneMax),
      m_column(static_cast<int32_t>(column)),
      m_row(static_cast<int32_t>(row)),
      m_discCells(DiscCells(source.discRadius)),
      m_enemy(source.side == SIDE_Enemy),
      m_hasCone(source.hasCone),
      m_setUp(source.setUp),
      // Atan2 answers within [-kLargestAngle, kLargestAngle] (NaN only for a NaN input): a
      // cone wider than that leaves out no cell, and its angle need not be worked out.
      m_wholeCircle(source.coneMin <= -kLargestAngle && source.coneMax >= kLargestAngle),
      m_durability(!IsZero(source.rating.durability)),
      m_ranged(!IsZero(source.rating.rangedDamage)),
      m_melee(!IsZero(source.rating.meleeDamage))
{
}

// Adds this source to one cell. True means that the rating was added; a cell that only got its
// marks answers false, so Summed need not work out the strengths again.
bool AIThreatMap::GridSource::AddTo(RatingCell& cell, int32_t column, int32_t row, int32_t columns,
                                    int32_t rows, const AIThreatMap& map) const
{
    // The cells ForEachDiscSpan gives for the disc.
    const int32_t offset = row - m_row;
    if (offset < -m_discCells || offset > m_discCells || row < 0 || row >= rows)
    {
        return false;
    }
    // The table is symmetric in the row offset, so its absolute value is the index.
    const int32_t w =
        DiscHalfWidths(m_discCells)[static_cast<size_t>(offset < 0 ? -offset : offset)];
    const int32_t start = m_column - w < 0 ? 0 : m_column - w;
    const int32_t end = m_column + w > columns - 1 ? columns - 1 : m_column + w;
    // A span of a single column counts as empty. The outermost rows of a disc have half width 0,
    // so start equals end there and they get nothing.
    if (!(start < end) || column < start || column > end)
    {
        return false;
    }
    // The nearest point of the cell.
    const Math::Vector3f centre =
        map.GetCellCentre(static_cast<uint32_t>(column), static_cast<uint32_t>(row));
    // Clamping the source into the cell's square gives the cell's nearest point. For the source's
    // own cell both differences are 0 and the rating counts in full; a cell 6 away in z and 8 in x
    // has d2 = 100.
    const float dz = Clamp(m_position.z, centre.z - kHalfCell, centre.z + kHalfCell) - m_position.z;
    const float dx = Clamp(m_position.x, centre.x - kHalfCell, centre.x + kHalfCell) - m_position.x;
    const float d2 = dx * dx + dz * dz;
    if (m_hasCone)
    {
        // The angle of the nearest point to the right of the facing (positive).
        const float y = m_facing.z * dx - m_facing.x * dz;
        // The part of the offset along the facing; y is the part across it.
        const float x = m_facing.x * dx + m_facing.z * dz;
        // The whole-circle shortcut still turns away NaN, as the comparison with a NaN angle
        // would.
        if (m_wholeCircle ? std::isnan(y) || std::isnan(x)
                          : !InCone(Numbrel::Atan2(y, x), m_coneMin, m_coneMax))
        {
            return false;
        }
        // The marks are made before the range test on purpose: a set-up weapon has a disc wider
        // than its reach, and cells in that outer ring are marked without receiving any rating.
        if (m_setUp)
        {
            (m_enemy ? cell.enemyFireCone : cell.allyFireCone) = 1;
        }
    }
    if (m_enemy)
    {
        cell.clearOfEnemies = 0;
    }
    // Written as a negation so that a NaN distance is refused as well.
    if (!(d2 <= m_r2))
    {
        return false;
    }
    // The rating scaled by the fall-off, as Scale then Add would give it (a factor of 1 or
    // more leaves the rating unscaled); vectors that are all zero are left out, since adding
    // zeros changes no sum (a sum starts at +0 and adds products of non-negative factors, so
    // it is never -0).
    const float factor = FallOff(d2, m_r2);
    AIClassRating& sum = m_enemy ? cell.enemy : cell.ally;
    const bool scale = factor < 1.0f;
    if (m_durability)
    {
        AddVector(sum.durability, m_rating.durability, scale, factor);
    }
    if (m_ranged)
    {
        AddVector(sum.rangedDamage, m_rating.rangedDamage, scale, factor);
    }
    if (m_melee)
    {
        AddVector(sum.meleeDamage, m_rating.meleeDamage, scale, factor);
    }
    // These are added in full at any distance within reach; the fall-off applies to the three
    // vectors above.
    sum.regeneration += m_rating.regeneration;
    sum.suppressing += m_rating.suppressing;
    sum.suppressionImmune += m_rating.suppressionImmune;
    sum.melee += m_rating.melee;
    sum.disruption += m_rating.disruption;
    sum.inspiration += m_rating.inspiration;
    sum.members += m_rating.members;
    return true;
}

// Brings one cell up to date with the grid's source list and returns it. The summed count says how
// many sources the cell already holds: a cell read after 3 sources holds 3, and if 2 more are
// added, the next read applies just those with index 3 and 4. Sources must therefore only be
// appended until the grid is reset.
AIThreatMap::RatingCell& AIThreatMap::Summed(Grid& grid, uint32_t column, uint32_t row) const
{
    const size_t offset = static_cast<size_t>(row) * m_columns + column;
    RatingCell& cell = grid.cells[offset];
    uint32_t& summed = grid.summed[offset];
    if (summed == grid.sources.size())
    {
        return cell;
    }
    // Remembered before the count leaves 0, so a cell is listed once and ResetWriteGrid can find
    // it.
    if (summed == 0)
    {
        grid.changed.push_back(static_cast<uint32_t>(offset));
    }
    bool added = false;
    for (; summed < grid.sources.size(); ++summed)
    {
        // AddTo stands left of the || so that it runs for every source; with added in front, the
        // first success would skip the rest.
        added = grid.sources[summed].AddTo(
                    cell, static_cast<int32_t>(column), static_cast<int32_t>(row),
                    static_cast<int32_t>(m_columns), static_cast<int32_t>(m_rows), *this) ||
                added;
    }
    if (added)
    {
        // A threat is its side's strength.
        cell.allyThreat = Sane(cell.ally.GetStrength());
        // Both strengths and the combined threat depend on the ratings, so they are renewed only
        // after one was added.
        cell.enemyThreat = Sane(cell.enemy.GetStrength());
        cell.combinedDirty = 1;
    }
    return cell;
}

// Gives, for a disc radius in cells, the half width of each row by its distance from the centre
// row. For 3 cells the table starts 3, 3, 2, 0: the centre row and its neighbours span 7 columns,
// the next rows 5, and the outermost a single column, which AddTo drops.
const AIThreatMap::HalfWidths& AIThreatMap::DiscHalfWidths(int32_t cells)
{
    static const std::array<HalfWidths, kMaxDiscCells + 1> s_tables = []
    {
        std::array<HalfWidths, kMaxDiscCells + 1> tables{};
        // Table 0 stays all zero and is never handed out, since the lookup below raises its
        // argument to at least 1.
        for (int32_t n = 1; n <= kMaxDiscCells; ++n)
        {
            HalfWidths& half = tables[static_cast<size_t>(n)];
            int32_t x = n;
            int32_t y = 0;
            int32_t error = 1 - n;
            int32_t step = 5 - 2 * n;
            while (y < x)
            {
                // A midpoint circle walk in whole numbers: y grows by one each round, and x
                // shrinks when the error says the point has left the circle.
                if (error < 0)
                {
                    error += 2 * y + 3;
                    step += 2;
                }
                else
                {
                    --x;
                    error += step;
                    step += 4;
                }
                ++y;
                // One step fills two rows by symmetry. While x stays the same, its row is written
                // again with a larger y, so the widest value remains.
                half[static_cast<size_t>(y)] = x;
                half[static_cast<size_t>(x)] = y;
            }
            // The walk does not write row 0, and it leaves row n wider than 0; both ends are set
            // by hand.
            half[0] = n;
            half[static_cast<size_t>(n)] = 0;
        }
        return tables;
    }();
    const int32_t n = cells < 1 ? 1 : (cells > kMaxDiscCells ? kMaxDiscCells : cells);
    return s_tables[static_cast<size_t>(n)];
}

AIThreatMap::AIThreatMap(AIPlayer& host) : m_host(&host)
{
    const ModWorld* world = ModWorld::Instance();
    // Without a world the map has no cells, and the queries fall back to the empty cells.
    Construct(world != nullptr ? world->GetPlayableWidth() : 0.0f,
              world != nullptr ? world->GetPlayableLength() : 0.0f,
              world != nullptr ? world->GetPlayerCount() : 0);
}

AIThreatMap::AIThreatMap(AIPlayer* host, float worldWidth, float worldHeight, size_t players)
    : m_host(host)
{
    Construct(worldWidth, worldHeight, players);
}

void AIThreatMap::Construct(float worldWidth, float worldHeight, size_t players)
{
    if (GameEventSys* events = GameEventSys::Instance())
    {
        events->AddListener(this);
        // Remembered so that the destructor removes the listener only if it was added here.
        m_listening = true;
    }
    const float width = std::max(0.0f, Sane(worldWidth));
    const float height = std::max(0.0f, Sane(worldHeight));
    // The cast drops a partial cell at the far edge: a width of 10.5 cells gives 10 columns, and
    // GetCellIndex puts the remaining strip into the last one. The limit is applied before the
    // cast to keep the value in range.
    m_columns = static_cast<uint32_t>(std::min(width / kCellSize, 65535.0f));
    m_rows = static_cast<uint32_t>(std::min(height / kCellSize, 65535.0f));
    // World coordinates have their origin in the middle of the map, so half the size is added to
    // get from a coordinate to a cell.
    m_halfWidth = width * 0.5f;
    m_halfHeight = height * 0.5f;
    const size_t cells = static_cast<size_t>(m_columns) * m_rows;
    for (Grid& grid : m_grids)
    {
        grid.cells.assign(cells, RatingCell());
        // The three per-cell and per-source lists belong together: a count of 0 goes with an empty
        // cell and an empty source list.
        grid.summed.assign(cells, 0);
        grid.changed.clear();
        grid.sources.clear();
    }
    m_detail.assign(cells, DetailCell());
    m_hits.assign(players, PlayerHits());
    m_targetValueChanged = 1;
}

AIThreatMap::~AIThreatMap()
{
    if (m_listening)
    {
        // The event system may already be gone when the map is destroyed.
        if (GameEventSys* events = GameEventSys::Instance())
        {
            events->RemoveListener(this);
        }
    }
}

// ---- the grid ----

void AIThreatMap::GetCellIndex(const Math::Vector3f& position, uint32_t& column,
                               uint32_t& row) const
{
    const auto index = [](float coordinate, float half, uint32_t count)
    {
        const float cell = Sane((coordinate + half) * (1.0f / kCellSize));
        // Catches positions before the first cell, and also an empty axis, for which count - 1
        // would wrap around.
        if (!(cell > 0.0f) || count == 0)
        {
            return 0u;
        }
        // Compared as floats before the cast, so a far-off coordinate cannot overflow it. With 10
        // columns, 3.7 gives 3, while 9 and 42 both give 9.
        const float last = static_cast<float>(count - 1);
        return cell >= last ? count - 1 : static_cast<uint32_t>(cell);
    };
    column = index(position.x, m_halfWidth, m_columns);
    row = index(position.z, m_halfHeight, m_rows);
}

Math::Vector3f AIThreatMap::GetCellCentre(uint32_t column, uint32_t row) const
{
    return {static_cast<float>(column) * kCellSize + kHalfCell - m_halfWidth, 0.0f,
            static_cast<float>(row) * kCellSize + kHalfCell - m_halfHeight};
}

// Row by row, as in the rating grids. On an empty map this gives 0, which is no valid index, so
// callers test for emptiness first.
size_t AIThreatMap::CellOffset(const Math::Vector3f& position) const
{
    uint32_t column = 0;
    uint32_t row = 0;
    GetCellIndex(position, column, row);
    return static_cast<size_t>(row) * m_columns + column;
}

// Reading is what sums a cell, so this const query changes the grid's cached sums. The reference
// is good until the next swap, after which the cell may be emptied.
const AIThreatMap::RatingCell& AIThreatMap::GetRatingCell(const Math::Vector3f& position) const
{
    if (m_read->cells.empty())
    {
        return kEmptyRatingCell;
    }
    uint32_t column = 0;
    uint32_t row = 0;
    GetCellIndex(position, column, row);
    return Summed(*m_read, column, row);
}

// Looks into the grid still being filled: the answer covers the sources added so far, and a later
// call adds those that came since.
const AIThreatMap::RatingCell& AIThreatMap::GetWriteCell(uint32_t column, uint32_t row) const
{
    if (column >= m_columns || row >= m_rows)
    {
        return kEmptyRatingCell;
    }
    return Summed(*m_write, column, row);
}

const AIThreatMap::DetailCell& AIThreatMap::GetDetailCell(const Math::Vector3f& position) const
{
    return m_detail.empty() ? kEmptyDetailCell : m_detail[CellOffset(position)];
}

void AIThreatMap::ResetWriteGrid()
{
    // Only the cells read since the last reset differ from empty ones.
    for (const uint32_t offset : m_write->changed)
    {
        // Cell and count must go back together. A count left above 0 would make Summed skip that
        // many sources of the next round.
        m_write->cells[offset].Reset();
        m_write->summed[offset] = 0;
    }
    m_write->changed.clear();
    m_write->sources.clear();
    m_writeGridReset = 1;
}

// The reset comes after the swap, so it empties the grid that was read until now and not the one
// just completed.
void AIThreatMap::SwapGrids()
{
    std::swap(m_read, m_write);
    ResetWriteGrid();
}

void AIThreatMap::AdvancePhase()
{
    // The phase runs from 0 to kPhases - 1. Squads and defences are shared out by id % kPhases, so
    // a phase for which Update was not called leaves its share out of the grid that gets swapped
    // in.
    if (++m_phase > kPhases - 1)
    {
        m_phase = 0;
        SwapGrids();
    }
}

// ---- queries ----

float AIThreatMap::GetAllyThreat(const Math::Vector3f& position) const
{
    return GetRatingCell(position).allyThreat;
}

float AIThreatMap::GetEnemyThreat(const Math::Vector3f& position) const
{
    return GetRatingCell(position).enemyThreat;
}

float AIThreatMap::GetCombinedThreat(const Math::Vector3f& position) const
{
    return GetRatingCell(position).GetCombinedThreat();
}

bool AIThreatMap::IsEnemyFireCone(const Math::Vector3f& position) const
{
    return GetRatingCell(position).enemyFireCone != 0;
}

bool AIThreatMap::IsInDangerZone(const Math::Vector3f& position) const
{
    // The countdown is tested first, which spares the cell lookup while no zone is running.
    return m_dangerRemaining > 0 && GetDetailCell(position).inDangerZone != 0;
}

AIClassRating AIThreatMap::GetEnemyRating(const Math::Vector3f& position,
                                          bool withRecentDeaths) const
{
    AIClassRating enemy = GetRatingCell(position).enemy;
    if (withRecentDeaths)
    {
        // Deaths counted per armour type are added as if they were ranged damage of the enemy
        // against that armour. The change is made to a copy, so the cell keeps its own rating.
        enemy.AddRangedDamage(GetDetailCell(position).recentDeaths);
    }
    return enemy;
}

// Gives the same two parts unmixed, so a caller can weigh the recent deaths by itself.
void AIThreatMap::GetEnemyRating(const Math::Vector3f& position, AIClassRating& enemy,
                                 AIClassRating& recentDeaths) const
{
    enemy = GetRatingCell(position).enemy;
    recentDeaths.Clear();
    recentDeaths.AddRangedDamage(GetDetailCell(position).recentDeaths);
}

float AIThreatMap::GetCombinedImportance(const Math::Vector3f& position) const
{
    const DetailCell& cell = GetDetailCell(position);
    return cell.deathWeight + cell.allyTargetValue + cell.enemyTargetValue;
}

// Applies the reach test and fall-off of GridSource::AddTo to a single squad, at its position now
// and not where it stood when it was added to a grid. The kill credit is left out. On false,
// rating is untouched.
bool AIThreatMap::GetSquadReachOver(const AISquad& squad, const Math::Vector3f& position,
                                    AIClassRating& rating) const
{
    const Squad* game = squad.GetSquad();
    const AIStatsSquad* stats = squad.GetStats();
    if (game == nullptr || stats == nullptr)
    {
        return false;
    }
    const float reach = GetSquadReach(*game);
    uint32_t column = 0;
    uint32_t row = 0;
    GetCellIndex(position, column, row);
    const Math::Vector3f centre = GetCellCentre(column, row);
    const Math::Vector3f from = GetSquadPosition(*game);
    const float dx = Clamp(from.x, centre.x - kHalfCell, centre.x + kHalfCell) - from.x;
    const float dz = Clamp(from.z, centre.z - kHalfCell, centre.z + kHalfCell) - from.z;
    const float d2 = dx * dx + dz * dz;
    const float r2 = reach * reach;
    if (!(d2 <= r2))
    {
        return false;
    }
    rating = stats->GetRating();
    const float f = FallOff(d2, r2);
    if (f < 1.0f)
    {
        rating.Scale(f);
    }
    return true;
}

const AIThreatMap::PlayerHits* AIThreatMap::GetPlayerHits(size_t index) const
{
    return index < m_hits.size() ? &m_hits[index] : nullptr;
}

// ---- contributions ----

float AIThreatMap::FallOff(float d2, float r2)
{
    if (!(d2 <= r2))
    {
        return 0.0f;
    }
    // Only d2 = 0 gets this far with r2 = 0, and the division below would be 0 / 0.
    if (!(r2 > 0.0f))
    {
        return 1.0f;  // a source of no reach counts only on its own point
    }
    // Falls with the squared distance: at half the reach d2 / r2 is 0.25, so the factor is 1 -
    // 0.25 * kFallOff, and at the full reach 1 - kFallOff.
    return Sane(1.0f - (d2 / r2) * kFallOff);
}

int32_t AIThreatMap::DiscCells(float radius)
{
    // Rounds up, so a radius of 2.5 cells gives 3. A radius of zero or less, or NaN, ends up at 1,
    // and large ones stop at the last half-width table.
    const float cells = std::ceil(Sane(radius) / kCellSize);
    if (!(cells >= 1.0f))
    {
        return 1;
    }
    return cells >= static_cast<float>(kMaxDiscCells) ? kMaxDiscCells : static_cast<int32_t>(cells);
}

void AIThreatMap::AddSource(const Source& source)
{
    Contribute(source);
}

void AIThreatMap::Contribute(const Source& source)
{
    if (m_write->cells.empty())
    {
        return;
    }
    uint32_t column = 0;
    uint32_t row = 0;
    GetCellIndex(source.position, column, row);
    // Nothing is summed here; the source waits in the list until a cell is read. A source outside
    // the map is placed in the nearest border cell by GetCellIndex, but keeps its true position
    // for distances.
    m_write->sources.emplace_back(source, column, row);
}

// The best sight radius among the members plus the distance of the farthest one from the squad's
// position, the latter capped at one cell so that a straggler cannot stretch the reach. Sight 35
// and a member 3 away give 38, if a cell is at least 3 wide.
float AIThreatMap::GetSquadReach(const Squad& squad)
{
    const std::vector<Entity*> members = GetSquadMembers(&squad, false);
    if (members.empty())
    {
        return 0.0f;
    }
    const Math::Vector3f centre = GetSquadPosition(squad);
    float sight = 0.0f;
    float farthest = 0.0f;
    for (const Entity* member : members)
    {
        if (const SightExt* ext = SightExt::Of(*member))
        {
            sight = std::max(sight, Sane(ext->GetSightRadius()));
        }
        const Math::Vector3f offset = member->GetPosition() - centre;
        farthest = std::max(farthest, Sane(Numbrel::Sqrt(Math::LengthSq(offset))));
    }
    return sight + std::min(kCellSize, farthest);
}

void AIThreatMap::AddSquadContribution(const AIStatsSquad& record, int32_t side)
{
    const Squad* squad = record.GetSquad();
    if (!record.IsValid() || squad == nullptr || squad->GetMemberCount() == 0)
    {
        return;
    }
    Source source;
    source.position = GetSquadPosition(*squad);
    source.reach = GetSquadReach(*squad);
    source.discRadius = source.reach;
    source.side = side;
    source.rating = record.GetRating();
    // Recent kills raise the squad's rating here until ExpireDeaths takes the credit back.
    source.rating.Add(record.GetKillCredit());
    Contribute(source);
}

void AIThreatMap::AddDefenceContribution(const AIStatsMilitaryPoint& point, int32_t side)
{
    const Entity* entity = point.GetEntity();
    const CombatExt* combat = entity != nullptr ? CombatExt::Of(*entity) : nullptr;
    const SightExt* sight = entity != nullptr ? SightExt::Of(*entity) : nullptr;
    if (entity == nullptr || !entity->HasEntityFlag(Entity::EF_Alive) || combat == nullptr ||
        sight == nullptr)
    {
        return;
    }
    // A defence counts only as far as it can both see and shoot: range 60 with sight 35 gives 35.
    // The minimum of 1 keeps the reach above zero.
    const float radius =
        std::max(std::min(Sane(combat->GetMaxWeaponRange()), Sane(sight->GetSightRadius())), 1.0f);
    Source source;
    source.position = entity->GetPosition();
    source.reach = radius;
    source.discRadius = radius;
    source.side = side;
    source.rating = point.GetRating();
    Math::Vector3f facing{};
    float minAngle = 0.0f;
    float maxAngle = 0.0f;
    const Weapon* weapon = CurrentWeaponOf(*entity, *combat);
    const WeaponBag* bag = weapon != nullptr ? weapon->GetWeaponBag() : nullptr;
    // Without a weapon or an arc the defence stays a plain circle.
    if (bag != nullptr && GetEntityWeaponArc(facing, *entity, weapon, minAngle, maxAngle))
    {
        source.setUp = bag->HasSetup();
        if (source.setUp)
        {
            // With a radius of 40 the disc reaches 50. Between the two, AddTo sets marks but adds
            // no rating.
            source.discRadius = kSetUpDiscFactor * radius;
        }
        // Equal angles mean no cone, and then AddTo sets no fire-cone mark either, even for a
        // weapon that is set up.
        if (minAngle != maxAngle)
        {
            source.hasCone = true;
            source.facing = facing;
            // The cone is widened by the margin, in radians, at both ends.
            source.coneMin = minAngle - kConeMargin;
            source.coneMax = maxAngle + kConeMargin;
        }
    }
    Contribute(source);
}

// Adds one phase's share of squads and defences to the write grid, but refreshes the target value
// of every valid point on each call. It also moves the danger countdown and the memory of deaths
// forward.
void AIThreatMap::Update(uint32_t phase)
{
    const ModWorld* world = ModWorld::Instance();
    const AISharedStatistics* shared = m_host != nullptr ? m_host->GetSharedStatistics() : nullptr;
    const uint32_t aiTeam = m_host != nullptr ? m_host->GetTeamID() : kNoTeam;
    if (shared != nullptr && world != nullptr)
    {
        for (const std::unique_ptr<AIPlayerStats>& stats : shared->GetPlayerStats())
        {
            const uint32_t team = TeamOf(world, &stats->GetPlayer());
            if (team == kNoTeam)
            {
                continue;
            }
            const int32_t side = team != aiTeam ? SIDE_Enemy : SIDE_Ally;
            // The records of a player hold its own points and its nearest ally's, mixed as they
            // came and went: the ally's team is asked once for the record.
            const Player* ally = nullptr;
            // Together with the null ally this already fits a point without an owner, for which
            // TeamOf would answer kNoTeam too.
            uint32_t allyTeam = kNoTeam;
            for (AIStatsMilitaryPoint* point : stats->GetMilitaryPoints().GetObjects())
            {
                if (point == nullptr || !point->IsValid())
                {
                    continue;
                }
                const int32_t kind = point->GetKind();
                if ((kind == AIStatsMilitaryPoint::MPK_Defence ||
                     kind == AIStatsMilitaryPoint::MPK_ImmobileDefence) &&
                    point->GetID() % kPhases == phase)
                {
                    AddDefenceContribution(*point, side);
                }
                const Player* owner = point->GetOwner();
                // Looks the team up again only when the owner differs from the last one
                // remembered, so mixed points of one ally cost a single lookup.
                if (owner != &stats->GetPlayer() && owner != ally)
                {
                    ally = owner;
                    allyTeam = TeamOf(world, owner);
                }
                WriteTargetValue(*point, aiTeam, owner == &stats->GetPlayer() ? team : allyTeam,
                                 point->GetValidTargetValue(GetTargetChoice()));
            }
            for (const AIStatsSquad* squad : stats->GetSquads().GetObjects())
            {
                if (squad != nullptr && squad->IsValid() && squad->GetID() % kPhases == phase)
                {
                    AddSquadContribution(*squad, side);
                }
            }
        }
        for (AIStatsMilitaryPoint* point : shared->GetNeutralPoints().GetObjects())
        {
            if (point != nullptr && point->IsValid())
            {
                RefreshTargetValue(*point, aiTeam, true);
            }
        }
    }
    // The duration counts calls of Update: a zone started with 3 is cleared during the third call.
    if (m_dangerRemaining > 0 && --m_dangerRemaining == 0)
    {
        ClearDangerZone();
    }
    ExpireDeaths(GetGameSeconds());
}

// ---- target values ----

uint32_t AIThreatMap::HostIndex() const
{
    return m_host != nullptr ? m_host->GetRegistryIndex() : 0;
}

int32_t AIThreatMap::SideOfTeam(uint32_t team, uint32_t aiTeam) const
{
    return team == kNoTeam || team == aiTeam ? SIDE_Ally : SIDE_Enemy;
}

// Runs op on the detail cells of a disc. Which cells are visited depends on the centre's cell and
// the radius alone, and the callers that later undo an amount rely on getting the same cells
// again.
template <typename Op>
void AIThreatMap::ForEachDetailCell(const Math::Vector3f& centre, float radius, Op&& op)
{
    if (m_detail.empty())
    {
        return;
    }
    uint32_t column = 0;
    uint32_t row = 0;
    GetCellIndex(centre, column, row);
    ForEachDiscSpan(
        static_cast<int32_t>(column), static_cast<int32_t>(row), DiscCells(radius), m_columns,
        m_rows,
        [&](int32_t r, int32_t start, int32_t count)
        {
            // The cells of a row lie next to each other, so one pointer walks the whole span.
            DetailCell* cell =
                &m_detail[static_cast<size_t>(r) * m_columns + static_cast<size_t>(start)];
            for (int32_t c = 0; c < count; ++c, ++cell)
            {
                op(*cell);
            }
        });
}

void AIThreatMap::AddToTargetValues(const Math::Vector3f& position, int32_t side, float value)
{
    if (value == 0.0f)
    {
        return;
    }
    ForEachDetailCell(
        position, kSpreadRadius,
        [&](DetailCell& cell)
        { (side == SIDE_Ally ? cell.allyTargetValue : cell.enemyTargetValue) += value; });
}

const AITargetChoice& AIThreatMap::GetTargetChoice() const
{
    static const AITargetChoice s_none{};
    return m_host != nullptr ? m_host->GetTargetChoice() : s_none;
}

void AIThreatMap::RefreshTargetValue(AIStatsMilitaryPoint& point, uint32_t aiTeam, bool valid)
{
    // A caller that has already checked the point passes true and spares the second check. An
    // invalid point gets the value 0, which takes its former amount out of the cells.
    const float value =
        valid || point.IsValid() ? point.GetValidTargetValue(GetTargetChoice()) : 0.0f;
    WriteTargetValue(point, aiTeam, TeamOf(ModWorld::Instance(), point.GetOwner()), value);
}

void AIThreatMap::WriteTargetValue(AIStatsMilitaryPoint& point, uint32_t aiTeam, uint32_t team,
                                   float targetValue)
{
    const uint32_t index = HostIndex();
    // A point has one slot per computer player, up to kMaxAIPlayers; beyond that nothing is
    // written to the cells, since it could not be remembered for removal.
    if (index >= AIStatsMilitaryPoint::kMaxAIPlayers)
    {
        return;
    }
    const float value = Sane(targetValue);
    const float old = point.GetWrittenTargetValue(index);
    const uint32_t oldTeam = point.GetWrittenTeam();
    // Most work is saved here, as Update asks for every point on each call.
    if (value == old && team == oldTeam)
    {
        return;
    }
    // The old amount comes out before the new one goes in. A value changing from 6 to 4 on the
    // same side adds -6 and then 4, a net change of -2. Both steps use the point's present
    // position, so the point must still be in the cell where the old amount was written.
    AddToTargetValues(point.GetPosition(), SideOfTeam(oldTeam, aiTeam), -old);
    AddToTargetValues(point.GetPosition(), SideOfTeam(team, aiTeam), value);
    point.SetWrittenTargetValue(index, value);
    point.SetWrittenTeam(team);
    m_targetValueChanged = 1;
}

void AIThreatMap::ReleaseTargetValue(AIStatsMilitaryPoint& point)
{
    const uint32_t index = HostIndex();
    if (index >= AIStatsMilitaryPoint::kMaxAIPlayers)
    {
        return;
    }
    const uint32_t aiTeam = m_host != nullptr ? m_host->GetTeamID() : kNoTeam;
    AddToTargetValues(point.GetPosition(), SideOfTeam(point.GetWrittenTeam(), aiTeam),
                      -point.GetWrittenTargetValue(index));
    // With the stored value at 0 a second release changes no cell, because AddToTargetValues
    // returns at once for 0.
    point.SetWrittenTargetValue(index, 0.0f);
    m_targetValueChanged = 1;
}

// ---- danger zone ----

bool AIThreatMap::StartDangerZone(const Math::Vector3f& centre, float radius, uint32_t duration)
{
    // One zone runs at a time: while the countdown is above 0 a new one is refused and the old one
    // keeps its place and time.
    if (m_dangerRemaining > 0 || duration == 0 || !(radius > 0.0f))
    {
        return false;
    }
    m_dangerCentre = centre;
    m_dangerRemaining = duration;
    m_dangerInitial = duration;
    // Half a cell more than the marked radius, so the clearing disc is never smaller than the
    // marked one.
    m_dangerClearRadius = radius + kHalfCell;
    ForEachDetailCell(centre, radius, [](DetailCell& cell) { cell.inDangerZone = 1; });
    return true;
}

void AIThreatMap::ClearDangerZone()
{
    m_dangerRemaining = 0;
    // The stored centre and radius are used because the event that started the zone is long past.
    ForEachDetailCell(m_dangerCentre, m_dangerClearRadius,
                      [](DetailCell& cell) { cell.inDangerZone = 0; });
}

// ---- deaths and hits ----

void AIThreatMap::ApplyDeath(const DeathRecord& record, float sign)
{
    if (record.armourType < 0 ||
        record.armourType >= static_cast<int32_t>(AIClassRating::kArmourTypes))
    {
        return;
    }
    const size_t armour = static_cast<size_t>(record.armourType);
    // Centred on the position stored in the record, so the call with -1 reaches the cells that the
    // call with +1 changed.
    ForEachDetailCell(record.victimPosition, kSpreadRadius,
                      [&](DetailCell& cell)
                      {
                          cell.recentDeaths[armour] += sign * record.count;
                          cell.deathWeight += sign * record.weight;
                      });
}

void AIThreatMap::AddDeath(int32_t armourType, const Math::Vector3f& position, const Squad* killer,
                           float time)
{
    if (armourType < 0 || armourType >= static_cast<int32_t>(AIClassRating::kArmourTypes))
    {
        return;
    }
    DeathRecord record;
    record.armourType = armourType;
    record.victimPosition = position;
    record.time = time;
    if (killer != nullptr)
    {
        const AISharedStatistics* shared =
            m_host != nullptr ? m_host->GetSharedStatistics() : nullptr;
        // The killer is noted only when its statistics were found. Credit given and credit
        // recorded thus go together, and ExpireDeaths takes back only what was added here.
        if (AIStatsSquad* stats = FindSquadStats(shared, killer->GetOwnerID(), killer->GetID()))
        {
            stats->GetKillCredit().AddRangedDamage(OneKill(armourType));
            record.killer = ConstSquadPointer(killer);
            record.killerPosition = GetSquadPosition(*killer);
            // The ids are kept beside the pointer, so the credit can still be looked up once the
            // squad itself is gone.
            record.killerSquadID = killer->GetID();
            record.killerOwnerID = killer->GetOwnerID();
        }
    }
    ApplyDeath(record, 1.0f);
    m_deaths.push_back(record);
}

// Forgets deaths that are old enough, taking their amounts out of the cells and the credit away
// from the killer's record.
void AIThreatMap::ExpireDeaths(float now)
{
    const AISharedStatistics* shared = m_host != nullptr ? m_host->GetSharedStatistics() : nullptr;
    const auto expired = [&](const DeathRecord& record)
    {
        // A death exactly kDeathMemorySeconds old is still kept.
        if (!(now - record.time > kDeathMemorySeconds))
        {
            return false;
        }
        if (const Squad* killer = record.killer.Get())
        {
            const Math::Vector3f moved = GetSquadPosition(*killer) - record.killerPosition;
            // While the killer exists and has hardly moved from where it made the kill, the death
            // stays remembered however old it is. A killer that is gone no longer holds it back.
            if (!(Math::LengthSq(moved) > kKillerMoveSquared))
            {
                return false;
            }
        }
        ApplyDeath(record, -1.0f);
        // An id of 0 marks a death for which no credit was given.
        if (record.killerSquadID != 0)
        {
            if (AIStatsSquad* stats =
                    FindSquadStats(shared, record.killerOwnerID, record.killerSquadID))
            {
                stats->GetKillCredit().SubtractRangedDamage(OneKill(record.armourType));
            }
        }
        return true;
    };
    // The test has side effects, which works because remove_if applies it exactly once to each
    // record.
    m_deaths.erase(std::remove_if(m_deaths.begin(), m_deaths.end(), expired), m_deaths.end());
}

void AIThreatMap::AddHit(size_t playerIndex, float time)
{
    // A player made after the map was built has no entry.
    if (playerIndex < m_hits.size())
    {
        // The count only grows here, unlike the deaths, which expire.
        m_hits[playerIndex].hits += 1.0f;
        m_hits[playerIndex].lastHitTime = time;
    }
}

float AIThreatMap::GetGameSeconds()
{
    const ModWorld* world = ModWorld::Instance();
    // Ten ticks make a second: tick 25 gives 2.5.
    return world != nullptr ? static_cast<float>(world->GetTick()) / 10.0f : 0.0f;
}

// ---- events ----

void AIThreatMap::OnGameEvent(const GameEventSys::Event& event)
{
    switch (event.code)
    {
        case GameEventSys::GE_EntityKilled:
            OnEntityKilled(event);
            break;
        case GameEventSys::GE_ProjectileLanded:
            if (const auto* landed = dynamic_cast<const ProjectileGameEvent*>(&event))
            {
                OnTargetedArea(landed->aimTarget, landed->areaRadius, landed->countdown);
            }
            break;
        case GameEventSys::GE_EntityAttacked:
            OnEntityAttacked(event);
            break;
        case GameEventSys::GE_CustomUIEvent:
            if (const auto* custom = dynamic_cast<const CustomUIGameEvent*>(&event);
                custom != nullptr && custom->eventType == static_cast<int32_t>(kArtillerySetEvent))
            {
                // The event's extra value is raised to at least 5, and a tenth of it, cut to a
                // whole number, is the duration: 85 gives 8, while 5 gives 0, which OnTargetedArea
                // ignores. The upper limit keeps the casts in range.
                const float extra = std::max(Sane(custom->extraParameter), 5.0f);
                OnTargetedArea(custom->target, static_cast<float>(custom->parameter),
                               static_cast<int64_t>(std::min(0.1f * extra, 1.0e9f)));
            }
            break;
        default:
            break;
    }
}

void AIThreatMap::OnTargetedArea(const Target& target, float radius, int64_t duration)
{
    const Target::Kind kind = target.GetKind();
    // A target of these two kinds gives no place to mark, so it is dropped before its position is
    // asked for.
    if (duration <= 0 || !(radius > 0.0f) || kind == Target::TK_None || kind == Target::TK_Invalid)
    {
        return;
    }
    StartDangerZone(target.GetPosition(), radius, static_cast<uint32_t>(duration));
}

void AIThreatMap::OnEntityKilled(const GameEventSys::Event& event)
{
    const auto* killed = dynamic_cast<const EntityKilledGameEvent*>(&event);
    const Entity* victim = killed != nullptr ? EntityOf(killed->entityID) : nullptr;
    if (victim == nullptr || victim->GetSquadID() == Squad::InvalidID ||
        victim->GetBlueprint() == nullptr)
    {
        return;
    }
    const Player* player = m_host != nullptr ? m_host->GetPlayer() : nullptr;
    // Losses of hostile players are left out, so the remembered deaths are those of the player's
    // own side and of others not hostile to it.
    if (IsEntityHostileToPlayer(victim, player))
    {
        return;
    }
    const TypeExtInfo* type = QueryTypeExtInfo(*victim->GetBlueprint());
    if (type == nullptr)
    {
        return;
    }
    // The killer may be missing or have no squad. The death still marks the cells, but then no
    // squad gets credit for it.
    const Entity* killer = EntityOf(killed->killerID);
    const ModWorld* world = ModWorld::Instance();
    const Squad* killerSquad =
        killer != nullptr && world != nullptr && killer->GetSquadID() != Squad::InvalidID
            ? world->GetSquadFromID(killer->GetSquadID())
            : nullptr;
    AddDeath(type->armourType, victim->GetPosition(), killerSquad, GetGameSeconds());
}

void AIThreatMap::OnEntityAttacked(const GameEventSys::Event& event)
{
    const auto* attacked = dynamic_cast<const EntityAttackedGameEvent*>(&event);
    if (attacked == nullptr)
    {
        return;
    }
    const Entity* victim = EntityOf(attacked->targetID);
    const Player* player = m_host != nullptr ? m_host->GetPlayer() : nullptr;
    // The damage total counts only attacks on the player's own entities, whereas the hit count
    // below covers attacks on anyone.
    if (victim != nullptr && player != nullptr && victim->GetOwnerID() == player->GetID())
    {
        m_damageReceived += Sane(attacked->damage);
    }
    const Entity* attacker = EntityOf(attacked->attackerID);
    const ModWorld* world = ModWorld::Instance();
    if (attacker == nullptr || world == nullptr || !Player::IsValidID(attacker->GetOwnerID()))
    {
        return;
    }
    for (size_t i = 0; i < world->GetPlayerCount(); ++i)
    {
        const Player* owner = world->GetPlayerAt(i);
        if (owner != nullptr && owner->GetID() == attacker->GetOwnerID())
        {
            // Hits are stored by the player's place in the world's list and not by id, matching
            // m_hits, which was sized by the player count.
            AddHit(i, GetGameSeconds());
            return;
        }
    }
}
