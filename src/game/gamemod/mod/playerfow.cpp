/*
 * Keeps one player's view of the fog of war and answers what that player sees, has explored or
 * senses. Views share a grid of 32-bit cells in which each owns a four-bit field, and each view
 * privately counts the sources covering a cell: a bit goes on when its count leaves 0 and off when
 * it comes back to 0. Sources are entities, tagged entities and reveal areas, and a disc must come
 * off with the figures it was laid with. Update() drives them once per step. Revealed entities
 * touch no cells and are looked up by IsVisible(). Writes use m_playerFOWID, while position and
 * entity queries read through m_visionMask, which can join several fields.
 */
#include "game/gamemod/mod/playerfow.h"

#include <algorithm>
#include <cmath>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/entityextinfo.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/debug/fatal.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/chunky.h"
#include "game/gamemod/mod/gamemodstatics.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/simulation/animator/modactor.h"
#include "game/gamemod/simulation/extensions/sightext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/queries/healthrecord.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"

namespace
{
// The outcomes of the entity test in the control-flow log.
constexpr FourLetterID kAlwaysRevealed{0x58585834};  // XXX4
// The entity's owner has a field within this view's vision mask.
constexpr FourLetterID kOwnerShared{0x58585835};     // XXX5
// A cell under the entity's footprint carries a visible bit of the mask.
constexpr FourLetterID kFootprintSeen{0x58585836};   // XXX6
// No cell shows the entity, but a reveal record names it.
constexpr FourLetterID kRevealed{0x58585837};        // XXX7
constexpr FourLetterID kNotVisible{0x58585838};      // XXX8

// Without a world time stands at tick 0, so sources can still be made and aged.
int32_t CurrentTick()
{
    return g_World != nullptr ? static_cast<int32_t>(g_World->GetTick()) : 0;
}

// Expiry of a source made now for `duration` ticks (negative: never), saturating.
int32_t ExpiryFor(int32_t duration)
{
    if (duration < 0)
    {
        return PlayerFOW::kNever;
    }
    // Summed in 64 bits, since a late tick plus a long duration could overflow 32. At tick 100 a
    // duration of 50 gives 150; a sum at or past kNever becomes kNever.
    const int64_t expiry = static_cast<int64_t>(CurrentTick()) + duration;
    return expiry >= PlayerFOW::kNever ? PlayerFOW::kNever : static_cast<int32_t>(expiry);
}

// The channel byte copied into all eight fields.
uint32_t AllFields(uint8_t channel)
{
    // Only the low four bits take part. The multiplication repeats them in each field, so channel
    // 0x2 gives 0x22222222, and an AND with a field mask then picks the players that count.
    return static_cast<uint32_t>(channel & 0xF) * 0x11111111u;
}

void LogText(const char* text)
{
    if (g_World != nullptr)
    {
        g_World->LogControlData(text);
    }
}

bool IsLogRecording()
{
    return g_World != nullptr && g_World->IsControlLogRecording();
}

// Comment and value are written as a pair, and only while a recording runs; LogText() and
// LogOutcome() need no more than a world.
template <typename T>
void LogCommentAndValue(const char* comment, T value)
{
    if (IsLogRecording())
    {
        g_World->LogControlComment(comment);
        g_World->LogControlValue(value);
    }
}

void LogOutcome(FourLetterID id)
{
    if (g_World != nullptr)
    {
        g_World->LogControl(id);
    }
}

// The field mask of the entity's owner's view; 0 without owner.
uint32_t OwnerFieldMask(const Entity& entity)
{
    if (g_World == nullptr || entity.GetOwnerID() == Player::InvalidID)
    {
        return 0;
    }
    // A player of another class fails the cast and counts as having no view, just like an entity
    // without an owner.
    const auto* owner =
        dynamic_cast<const ModPlayer*>(g_World->GetPlayerFromID(entity.GetOwnerID()));
    return owner != nullptr ? owner->GetFOW().GetFieldMask() : 0u;
}

// A missing blueprint or a blueprint without the extension info counts as not revealed.
bool IsAlwaysRevealed(const Entity& entity)
{
    const PropertyBagGroup* blueprint = entity.GetBlueprint();
    const EntityExtInfo* info = blueprint != nullptr ? Query<EntityExtInfo>(*blueprint) : nullptr;
    return info != nullptr && info->alwaysRevealedInFOW;
}

// A float index clamped to lo..hi before it becomes an integer (NaN gives lo).
int32_t ClampToIndex(float value, int32_t lo, int32_t hi)
{
    // The negated comparison is what catches NaN: a plain "value < lo" is false for it and would
    // let it through to the cast.
    if (!(value >= static_cast<float>(lo)))
    {
        return lo;
    }
    // The bound has to come before the cast, because converting a float beyond the integer's range
    // is undefined.
    if (value >= static_cast<float>(hi))
    {
        return hi;
    }
    return static_cast<int32_t>(value);
}

// The x range of a convex quad on the line at z; false when the line misses it.
bool QuadRangeAt(const std::array<Math::Vector2f, 4>& quad, float z, float& lo, float& hi)
{
    // The y member of the corners holds the world's z. The quad's edges are cut with the line one
    // by one, and the cuts widen lo..hi.
    bool found = false;
    for (size_t i = 0; i < quad.size(); ++i)
    {
        const Math::Vector2f& a = quad[i];
        const Math::Vector2f& b = quad[(i + 1) % quad.size()];
        // Edges that do not reach the line are skipped. Touching an end counts, so a line through
        // a corner is still a hit.
        if (z < std::min(a.y, b.y) || z > std::max(a.y, b.y))
        {
            continue;
        }
        const auto take = [&](float x)
        {
            lo = found ? std::min(lo, x) : x;
            hi = found ? std::max(hi, x) : x;
            found = true;
        };
        // An edge along the line lies on it whole, so both ends count. The formula below would
        // divide by zero here.
        if (a.y == b.y)
        {
            take(a.x);
            take(b.x);
        }
        else
        {
            // Linear interpolation along the edge: from (0, 0) to (4, 2) the line at z = 1 is met
            // at x = 0 + 1/2 * 4 = 2.
            take(a.x + (z - a.y) / (b.y - a.y) * (b.x - a.x));
        }
    }
    return found;
}
}  // namespace

// ---- construction ----

PlayerFOW::PlayerFOW(WorldFOW& grid) : m_grid(&grid)
{
    // Room made ahead, so reveals up to that number do not reallocate the list.
    m_revealedEntities.reserve(kRevealedEntitiesReserved);
    uint32_t shift = 0;
    if (grid.TakeField(shift))
    {
        // The shift is in bits: a shift of 8 gives the field mask 0xF00.
        m_playerFOWID = 0xFu << shift;
    }
    else
    {
        // Eight fields per cell: a ninth view would shift past the word.
        dbTracef(
            "MOD -- A fog-of-war grid has %u fields, all taken: this player's view owns "
            "none and sees nothing of its own",
            kFieldCount);
    }
    // The view starts by seeing through its own field alone. Without a field both masks are 0 and
    // cell tests find nothing.
    m_visionMask = m_playerFOWID;
    // The counts are laid out like the grid's cells, row by row, so one index serves all three
    // arrays.
    m_sightCounts.assign(grid.GetCellCount(), 0);
    m_keenSenseCounts.assign(grid.GetCellCount(), 0);
}

// Builds a new view on the grid and moves it over this one. The counts start again at zero, the
// old vision mask is kept with the new field added, and the scripted sources come along to be laid
// again by the next Update().
void PlayerFOW::AttachGrid(WorldFOW& grid)
{
    PlayerFOW fresh(grid);
    fresh.m_visionMask = m_visionMask | fresh.m_playerFOWID;
    fresh.m_revealAreas = std::move(m_revealAreas);
    // The applied flag of these records stands for a running marker, not for cells, so it is not
    // reset as the others are.
    fresh.m_revealedEntities = std::move(m_revealedEntities);
    fresh.m_taggedEntities = std::move(m_taggedEntities);
    for (FOWRevealArea& area : fresh.m_revealAreas)
    {
        // The disc lies on the old grid. Left set, the flag would keep it from being laid on the
        // new one, and its removal would take counts that were never added.
        area.applied = false;
    }
    for (FOWTaggedEntity& record : fresh.m_taggedEntities)
    {
        record.applied = false;
    }
    *this = std::move(fresh);
}

// Sets up the masks without taking a field from a grid. Index 2 gives 0xF00; an index past the
// last field gives an empty mask instead of a shift beyond the word.
PlayerFOW::PlayerFOW(uint32_t fieldIndex)
    : m_playerFOWID(fieldIndex < kFieldCount ? 0xFu << (fieldIndex * 4) : 0u),
      m_visionMask(m_playerFOWID)
{
    m_revealedEntities.reserve(kRevealedEntitiesReserved);
}

// ---- discs ----

int32_t PlayerFOW::DiscCells(float radius)
{
    // Turns a radius in world units into cells of two units. The sign is dropped, the fraction
    // cut, and the half cut again: 7.9 becomes 7, then 3.5, then 3 cells. Below 2 units the result
    // is 0, which callers take as no disc.
    const float cells = std::trunc(std::floor(std::fabs(radius)) * 0.5f);
    if (!(cells >= 1.0f))
    {
        return 0;  // NaN as well
    }
    // Compared as floats, so a huge or infinite radius is bounded before it becomes an integer.
    return cells >= static_cast<float>(kDiscCellsMax) ? kDiscCellsMax : static_cast<int32_t>(cells);
}

// Gives for each row of the disc, from one edge to the other, how many cells it reaches to either
// side of the centre column. For n = 2 that is 1, 2, 2, 2, 1: five cells in the middle rows and
// three in the outer ones. n must be at least 1, since for 0 the first step would index outside
// the single row.
std::vector<int32_t> PlayerFOW::DiscHalfWidths(int32_t n)
{
    // The midpoint circle over the disc's 2n + 1 rows.
    std::vector<int32_t> half(static_cast<size_t>(2 * n + 1), 0);
    half[static_cast<size_t>(n)] = n;
    int32_t x = 0;
    int32_t y = n;
    // The sign of d decides between a straight step (d below 0) and a diagonal one. e and f are
    // what each step adds to d, and they are updated along the way so that no squares are
    // computed.
    int32_t d = 1 - n;
    int32_t e = 3;
    int32_t f = 5 - 2 * n;
    // Rows n + offset and n - offset (0 <= offset <= n).
    const auto at = [n](int32_t offset)
    { return static_cast<size_t>(n) + static_cast<size_t>(offset); };
    const auto below = [n](int32_t offset) { return static_cast<size_t>(n - offset); };
    do
    {
        ++x;
        if (d < 0)
        {
            d += e;
            e += 2;
            f += 2;
        }
        else
        {
            --y;
            d += f;
            e += 2;
            f += 4;
        }
        // One step fills four rows by symmetry: those y away from the centre get x, those x away
        // get y. While y stays the same, later steps overwrite its rows with the larger x.
        half[below(y)] = x;
        half[at(y)] = x;
        half[below(x)] = y;
        half[at(x)] = y;
    } while (y > x);
    return half;
}

namespace
{
// Ends the run instead of letting a count wrap: after a wrap the bits would no longer change at
// the right source.
[[noreturn]] void CountOverflow(size_t cell, int32_t limit)
{
    dbFatalf("MOD -- Fog-of-war count of cell %zu would pass %d", cell, limit);
}

// One channel's counts over the cells first..last: adding sets `bits` where a count leaves 0,
// removing clears them where it reaches 0. A count never wraps: the step stops at that cell.
// Spans are mostly a cell or two wide (a disc that moved), so the loop is kept tight.
void AddCounts(int16_t* counts, uint32_t* cells, size_t first, size_t last, uint32_t bits)
{
    for (size_t i = first; i <= last; ++i)
    {
        const int16_t count = counts[i];
        // Tested before anything is written, so the cell named in the message is still unchanged.
        if (count == INT16_MAX)
        {
            CountOverflow(i, INT16_MAX);
        }
        // Only the step from 0 to 1 sets the bits. A second source over the same cell just raises
        // the count to 2.
        cells[i] |= count == 0 ? bits : 0u;
        counts[i] = static_cast<int16_t>(count + 1);
    }
}

void RemoveCounts(int16_t* counts, uint32_t* cells, size_t first, size_t last, uint32_t bits)
{
    for (size_t i = first; i <= last; ++i)
    {
        const int16_t count = counts[i];
        if (count == INT16_MIN)
        {
            CountOverflow(i, INT16_MIN);
        }
        // Only the step from 1 to 0 clears the bits; ~0u leaves the cell as it is. With two
        // sources the first removal goes from 2 to 1 and the cell stays lit.
        cells[i] &= count == 1 ? ~bits : ~0u;
        counts[i] = static_cast<int16_t>(count - 1);
    }
}
}  // namespace

void PlayerFOW::ApplySpan(size_t first, size_t last, uint8_t channel, bool add)
{
    // Sight sets the explored and visible bits and takes only the visible bit away; keen sense
    // has a bit of its own. The channels' bits are apart, so each channel runs on its own.
    uint32_t* cells = m_grid->GetCells();
    // Masking with the view's own field leaves the other players' bits in the shared word alone. A
    // view without a field still counts, but changes no bits.
    const uint32_t id = m_playerFOWID;
    if ((channel & kChannelSight) != 0)
    {
        // With the field mask 0xF0, adding sets 0x30 and removing clears 0x20, so 0x10 stays
        // behind as the memory of a cell once seen.
        if (add)
        {
            AddCounts(m_sightCounts.data(), cells, first, last, 0x33333333u & id);
        }
        else
        {
            RemoveCounts(m_sightCounts.data(), cells, first, last, 0x22222222u & id);
        }
    }
    // Keen sense leaves no memory: the same bit is set and cleared. It has counts of its own,
    // since a cell may be covered by the one channel and not the other.
    if ((channel & kChannelKeenSense) != 0)
    {
        if (add)
        {
            AddCounts(m_keenSenseCounts.data(), cells, first, last, 0x88888888u & id);
        }
        else
        {
            RemoveCounts(m_keenSenseCounts.data(), cells, first, last, 0x88888888u & id);
        }
    }
}

const std::vector<int32_t>& PlayerFOW::CachedHalfWidths(int32_t cells)
{
    // Built once for all radii up to kDiscCellsMax, so laying a disc costs a lookup. Entry 0 stays
    // empty; ApplyDisc() and MoveDisc() return before they would ask for it.
    static const std::array<std::vector<int32_t>, kDiscCellsMax + 1> s_table = []
    {
        std::array<std::vector<int32_t>, kDiscCellsMax + 1> table;
        for (int32_t n = 1; n <= kDiscCellsMax; ++n)
        {
            table[static_cast<size_t>(n)] = DiscHalfWidths(n);
        }
        return table;
    }();
    return s_table[static_cast<size_t>(std::clamp(cells, 0, kDiscCellsMax))];
}

bool PlayerFOW::DiscSpan(int32_t column, int32_t row, int32_t cells,
                         const std::vector<int32_t>& halfWidths, int32_t gridRow, int32_t& left,
                         int32_t& right) const
{
    // The row's index within the disc, where 0 is its first row and cells its centre. For a centre
    // on row 10 with 2 cells, grid row 9 is index 1. Outside the disc left and right are not
    // written.
    const int32_t i = gridRow - row + cells;
    if (i < 0 || i > 2 * cells)
    {
        return false;
    }
    const int32_t width = static_cast<int32_t>(m_grid->GetWidth());
    const int32_t half = halfWidths[static_cast<size_t>(i)];
    // The span is cut at the grid's sides: column 1 with a half width of 2 covers 0 to 3. Adding,
    // moving and removing all come through here, so a disc is cut alike each time.
    left = std::clamp(column - half, 0, width - 1);
    right = std::clamp(column + half, 0, width - 1);
    return right >= left;
}

// Adds or removes one disc. A removal must repeat the column, row, radius and channel of the call
// that added it; otherwise some counts never return to 0 and others fall below it.
void PlayerFOW::ApplyDisc(int32_t column, int32_t row, float radius, uint8_t channel, bool add)
{
    if (m_grid == nullptr || m_grid->GetCellCount() == 0)
    {
        return;
    }
    // A marker rather than a length, so it is compared exactly and before DiscCells() could
    // measure it.
    if (radius == kWholeMap)
    {
        ApplySpan(0, m_grid->GetCellCount() - 1, channel, add);
        return;
    }
    const int32_t n = DiscCells(radius);
    if (n == 0)
    {
        return;
    }
    const int32_t height = static_cast<int32_t>(m_grid->GetHeight());
    const size_t width = m_grid->GetWidth();
    const std::vector<int32_t>& half = CachedHalfWidths(n);
    // The loop leaves out rows beyond the grid; DiscSpan() does the same for the columns.
    for (int32_t gridRow = std::max(0, row - n); gridRow <= std::min(height - 1, row + n);
         ++gridRow)
    {
        int32_t left = 0;
        int32_t right = 0;
        if (DiscSpan(column, row, n, half, gridRow, left, right))
        {
            const size_t base = static_cast<size_t>(gridRow) * width;
            ApplySpan(base + static_cast<size_t>(left), base + static_cast<size_t>(right), channel,
                      add);
        }
    }
}

// Both discs are laid out with one radius, so one table of half widths serves the two. A source
// whose radius changes has to go through ApplyDisc() twice instead.
void PlayerFOW::MoveDisc(WorldFOW::CellIndex from, WorldFOW::CellIndex to, float radius,
                         uint8_t channel)
{
    if (m_grid == nullptr || m_grid->GetCellCount() == 0)
    {
        return;
    }
    const int32_t n = DiscCells(radius);
    if (n == 0)
    {
        return;
    }
    // Row by row, only the cells of one disc and not the other change: the counts and bits
    // come out as removing the old disc and adding the new one would leave them.
    const int32_t height = static_cast<int32_t>(m_grid->GetHeight());
    const size_t width = m_grid->GetWidth();
    const auto apply = [&](size_t base, int32_t left, int32_t right, bool add)
    {
        // Spans may arrive empty, with right below left, and are dropped here. The callers can
        // then compute edges freely: a newLeft of 0 gives a right end of -1, which must not reach
        // the cast to size_t.
        if (right >= left)
        {
            ApplySpan(base + static_cast<size_t>(left), base + static_cast<size_t>(right), channel,
                      add);
        }
    };
    const std::vector<int32_t>& half = CachedHalfWidths(n);
    // The rows of both discs together, cut to the grid. For discs far apart this includes rows
    // that neither one touches.
    const int32_t first = std::max(0, std::min(from.row, to.row) - n);
    const int32_t last = std::min(height - 1, std::max(from.row, to.row) + n);
    // The rows lie a grid row apart in memory, so each changes cells of its own cache lines:
    // the edges of a row a few ahead are fetched early. Only timing, never a value.
    const int16_t* counts =
        (channel & kChannelSight) != 0 ? m_sightCounts.data() : m_keenSenseCounts.data();
    const uint32_t* cells = m_grid->GetCells();
    constexpr int32_t kRowsAhead = 6;
    for (int32_t gridRow = first; gridRow <= last; ++gridRow)
    {
        const size_t base = static_cast<size_t>(gridRow) * width;
        int32_t aheadLeft = 0;
        int32_t aheadRight = 0;
        if (gridRow + kRowsAhead <= last &&
            DiscSpan(to.column, to.row, n, half, gridRow + kRowsAhead, aheadLeft, aheadRight))
        {
            const size_t ahead = base + static_cast<size_t>(kRowsAhead) * width;
            for (const int32_t edge : {aheadLeft, aheadRight})
            {
                __builtin_prefetch(counts + ahead + static_cast<size_t>(edge), 1);
                __builtin_prefetch(cells + ahead + static_cast<size_t>(edge), 1);
            }
        }
        // The defaults form an empty span, and DiscSpan() leaves them so on a row its disc does
        // not reach. A row outside both discs thus changes nothing.
        int32_t oldLeft = 0;
        int32_t oldRight = -1;
        int32_t newLeft = 0;
        int32_t newRight = -1;
        const bool inOld = DiscSpan(from.column, from.row, n, half, gridRow, oldLeft, oldRight);
        const bool inNew = DiscSpan(to.column, to.row, n, half, gridRow, newLeft, newRight);
        if (!inNew)
        {
            apply(base, oldLeft, oldRight, false);
        }
        else if (inOld)
        {
            // Takes off the old cells left of the new span, then those right of it. With old 3..7
            // and new 5..9 that is 3..4, and on the right 10..7, which is empty.
            apply(base, oldLeft, std::min(oldRight, newLeft - 1), false);
            apply(base, std::max(oldLeft, newRight + 1), oldRight, false);
        }
        if (!inOld)
        {
            apply(base, newLeft, newRight, true);
        }
        else if (inNew)
        {
            // The mirror case, new cells outside the old span. With old 3..7 and new 5..9 the left
            // part 5..2 is empty and the right part 8..9 is added; the shared cells 5..7 are never
            // touched.
            apply(base, newLeft, std::min(newRight, oldLeft - 1), true);
            apply(base, std::max(newLeft, oldRight + 1), newRight, true);
        }
    }
}

// ---- per-step maintenance ----

void PlayerFOW::UpdateSource(const Registration& last, WorldFOW::CellIndex cell, float sight,
                             float keen)
{
    const WorldFOW::CellIndex lastCell{last.column, last.row};
    // Nothing of this source is on the grid yet, so there is nothing to take off and the recorded
    // figures have no meaning.
    if (!last.applied)
    {
        ApplyDisc(cell.column, cell.row, sight, kChannelSight, true);
        if (keen > 0.0f)
        {
            ApplyDisc(cell.column, cell.row, keen, kChannelKeenSense, true);
        }
    }
    else
    {
        // A source is re-applied only when its cell or a radius changed; a disc that only
        // moved changes the cells of the two discs' difference.
        const bool moved = !(cell == lastCell);
        // The cheap path needs an unchanged radius. If neither the cell nor the radius changed,
        // both branches are passed over and the grid is left alone.
        if (moved && sight == last.sightRadius)
        {
            MoveDisc(lastCell, cell, sight, kChannelSight);
        }
        else if (moved || sight != last.sightRadius)
        {
            // The old disc comes off with the recorded cell and radius, not the present ones, so
            // the counts it added are the ones removed.
            ApplyDisc(last.column, last.row, last.sightRadius, kChannelSight, false);
            ApplyDisc(cell.column, cell.row, sight, kChannelSight, true);
        }
        // A moving source without keen sense fails this test and enters the branch below, where
        // both radius checks skip it.
        if (moved && keen == last.keenRadius && keen > 0.0f)
        {
            MoveDisc(lastCell, cell, keen, kChannelKeenSense);
        }
        else if (moved || keen != last.keenRadius)
        {
            if (last.keenRadius > 0.0f)
            {
                ApplyDisc(last.column, last.row, last.keenRadius, kChannelKeenSense, false);
            }
            if (keen > 0.0f)
            {
                ApplyDisc(cell.column, cell.row, keen, kChannelKeenSense, true);
            }
        }
    }
    // The members of last refer to the caller's record, so these assignments store the new state
    // there although last itself is const. They must follow the removals above, which still need
    // the old figures.
    last.column = cell.column;
    last.row = cell.row;
    last.sightRadius = sight;
    last.keenRadius = keen;
    last.applied = true;
}

void PlayerFOW::UpdateEntitySight(Entity& entity)
{
    // An entity that is not spawned is left as it stands; this method does not take its discs off,
    // RemoveEntitySight() does.
    if (m_grid == nullptr || !entity.HasEntityFlag(Entity::EF_Spawned))
    {
        return;
    }
    SightExt* sight = SightExt::Of(entity);
    const PropertyBagGroup* blueprint = entity.GetBlueprint();
    const SightExtInfo* info = blueprint != nullptr ? QuerySightExtInfo(*blueprint) : nullptr;
    if (sight == nullptr || info == nullptr)
    {
        return;
    }
    const Math::Vector3f& position = entity.GetPosition();
    // Keen sense needs an entity that is alive, conscious and no detector. When that ends the
    // radius becomes 0 and UpdateSource() removes the old disc. Sight is not subject to this test.
    const float keen =
        !info->isDetector && IsEntityAliveAndSpawned(&entity) && !IsEntityUnconscious(&entity)
            ? sight->GetKeenSenseRadius()
            : 0.0f;
    // Binds the record kept in the entity's SightExt, so RemoveEntitySight() later finds the very
    // disc laid here.
    UpdateSource({sight->lastFOW.cX, sight->lastFOW.cZ, sight->lastFOW.sightRadius,
                  sight->lastFOW.detectRadius, sight->inFOW},
                 m_grid->CellOf(position.x, position.z), sight->GetSightRadius(), keen);
}

// Tagged entities are sight sources whose last disc is kept in this view's own list, so the
// registration in the entity's SightExt is neither used nor changed.
void PlayerFOW::UpdateTaggedEntities()
{
    for (size_t i = 0; i < m_taggedEntities.size();)
    {
        FOWTaggedEntity& record = m_taggedEntities[i];
        const Entity* entity = record.entity.Get();
        // True of an entity that is gone and of one that UntagEntity() released. The discs come
        // off from the record alone, as there is no entity left to ask.
        if (entity == nullptr)
        {
            if (record.applied)
            {
                ApplyDisc(record.lastColumn, record.lastRow, record.lastSightRadius, kChannelSight,
                          false);
                ApplyDisc(record.lastColumn, record.lastRow, record.lastKeenRadius,
                          kChannelKeenSense, false);
            }
            // Erasing moves the next record into slot i, so i is not advanced.
            m_taggedEntities.erase(m_taggedEntities.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        const SightExt* sight = SightExt::Of(*entity);
        const PropertyBagGroup* blueprint = entity->GetBlueprint();
        const SightExtInfo* info = blueprint != nullptr ? QuerySightExtInfo(*blueprint) : nullptr;
        if (sight != nullptr && info != nullptr && m_grid != nullptr)
        {
            // The same condition as in UpdateEntitySight(); the two should change together.
            const float keen =
                !info->isDetector && entity->IsAliveAndSpawned() && !IsEntityUnconscious(entity)
                    ? sight->GetKeenSenseRadius()
                    : 0.0f;
            const Math::Vector3f& position = entity->GetPosition();
            UpdateSource({record.lastColumn, record.lastRow, record.lastSightRadius,
                          record.lastKeenRadius, record.applied},
                         m_grid->CellOf(position.x, position.z), sight->GetSightRadius(), keen);
        }
        ++i;
    }
}

void PlayerFOW::UpdateRevealAreas(int32_t now)
{
    for (size_t i = 0; i < m_revealAreas.size();)
    {
        FOWRevealArea& area = m_revealAreas[i];
        // The cell is worked out anew rather than stored, which gives the same one each time
        // because an area never moves on its grid.
        const WorldFOW::CellIndex cell =
            m_grid != nullptr ? m_grid->CellOf(area.x, area.z) : WorldFOW::CellIndex{};
        // An area still holds on its expiry tick: with expiry 150 it goes at tick 151. Revealed
        // entities differ and end on the tick itself.
        if (area.expiry < now)
        {
            if (area.applied)
            {
                ApplyDisc(cell.column, cell.row, area.radius, area.channel, false);
            }
            m_revealAreas.erase(m_revealAreas.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        // An area is laid once and then left alone. One made while there is no grid waits here
        // until a grid is attached.
        if (!area.applied && m_grid != nullptr)
        {
            ApplyDisc(cell.column, cell.row, area.radius, area.channel, true);
            area.applied = true;
        }
        ++i;
    }
}

void PlayerFOW::UpdateRevealedEntities(int32_t now)
{
    // Records with an entity by its id, then by expiry; records of gone entities last. Records
    // that compare equal are gone ones, which are dropped, or the same entity with the same
    // expiry, which the merge below makes one: their order does not matter, so the sort need
    // not be stable (which would take a buffer from the heap every frame).
    std::sort(m_revealedEntities.begin(), m_revealedEntities.end(),
              [](const FOWRevealedEntity& a, const FOWRevealedEntity& b)
              {
                  const bool aLive = a.entity.Get() != nullptr;
                  const bool bLive = b.entity.Get() != nullptr;
                  if (aLive != bLive)
                  {
                      return aLive;
                  }
                  if (!aLive)
                  {
                      // Two gone records must compare as equal: std::sort needs a strict weak
                      // order, and answering true both ways round would break it.
                      return false;
                  }
                  if (a.entity.GetID() != b.entity.GetID())
                  {
                      return a.entity.GetID() < b.entity.GetID();
                  }
                  return a.expiry < b.expiry;
              });
    // Of one entity's records only the latest expiry survives, carrying the marker.
    for (size_t i = 0; i + 1 < m_revealedEntities.size(); ++i)
    {
        // The earlier record of a pair is emptied and passes its marker on. Expiries 20, 50 and 90
        // of one entity end as 90 alone, with the marker handed along twice. This works on
        // neighbours only and so relies on the sort above.
        FOWRevealedEntity& first = m_revealedEntities[i];
        FOWRevealedEntity& second = m_revealedEntities[i + 1];
        if (first.entity.Get() != nullptr && first.entity.GetID() == second.entity.GetID())
        {
            // Without this the surviving record would start the marker a second time.
            second.applied = second.applied || first.applied;
            first.entity = ConstEntityPointer();
        }
    }
    // The reveal marker: the animator action "UI/FOW_Reveal" the entity's actor runs under
    // kRevealTag while the record lasts.
    for (FOWRevealedEntity& record : m_revealedEntities)
    {
        const Entity* entity = record.entity.Get();
        if (entity == nullptr)
        {
            continue;
        }
        ModActor* actor = ModActor::Of(*entity);
        if (record.expiry <= now)
        {
            // Stopped by tag without looking at applied.
            if (actor != nullptr)
            {
                actor->StopTaggedAction(kRevealTag);
            }
            record.applied = false;
        }
        else if (!record.applied)
        {
            if (actor != nullptr)
            {
                actor->StartTaggedAction(kRevealTag, GameModStatics::GetDcaKeys().fowReveal);
            }
            // Set even when the entity has no actor, so a start is tried once per record and not
            // at every update.
            record.applied = true;
        }
    }
    // Drops the expired records together with the duplicates emptied by the merge.
    std::erase_if(m_revealedEntities, [now](const FOWRevealedEntity& record)
                  { return record.entity.Get() == nullptr || record.expiry <= now; });
}

// The tick is read once and handed down, so all timed sources of a step are judged by the same
// moment.
void PlayerFOW::Update(const std::vector<Entity*>& entities)
{
    Update(entities, CurrentTick());
}

void PlayerFOW::Update(const std::vector<Entity*>& entities, int32_t now)
{
    for (Entity* entity : entities)
    {
        if (entity != nullptr)
        {
            UpdateEntitySight(*entity);
        }
    }
    UpdateTaggedEntities();
    UpdateRevealAreas(now);
    UpdateRevealedEntities(now);
}

// Forgets which sources are registered without taking their discs off: the counts go to zero and
// the flags are cleared, so the next Update() lays everything anew. The cells keep their bits
// until RebuildCellBits() matches them to the counts. The list has to hold every registered
// entity; one left out would later remove counts that no longer exist and drive them below zero.
void PlayerFOW::ResetSight(const std::vector<Entity*>& entities)
{
    std::fill(m_sightCounts.begin(), m_sightCounts.end(), int16_t{0});
    std::fill(m_keenSenseCounts.begin(), m_keenSenseCounts.end(), int16_t{0});
    for (Entity* entity : entities)
    {
        if (SightExt* sight = entity != nullptr ? SightExt::Of(*entity) : nullptr)
        {
            sight->inFOW = false;
        }
    }
    for (FOWRevealArea& area : m_revealAreas)
    {
        area.applied = false;
    }
    for (FOWTaggedEntity& record : m_taggedEntities)
    {
        record.applied = false;
    }
}

// Lays again the discs that entities had when the game was saved. The saved cell and radii are
// used, not the present position, so that the counts agree with lastFOW and the next update can
// move each disc from there.
void PlayerFOW::RestoreSight(const std::vector<Entity*>& entities)
{
    if (m_grid == nullptr)
    {
        return;
    }
    for (Entity* entity : entities)
    {
        SightExt* sight = entity != nullptr ? SightExt::Of(*entity) : nullptr;
        if (sight == nullptr || !sight->registeredAtSave)
        {
            continue;
        }
        // Used up here, so a second call does not count the same discs twice.
        sight->registeredAtSave = false;
        const SightExt::LastFOW& last = sight->lastFOW;
        ApplyDisc(last.cX, last.cZ, last.sightRadius, kChannelSight, true);
        if (last.detectRadius > 0.0f)
        {
            ApplyDisc(last.cX, last.cZ, last.detectRadius, kChannelKeenSense, true);
        }
        // From now on UpdateSource() treats the entity as registered and changes only the
        // difference.
        sight->inFOW = true;
    }
}

// Brings the visible and keen-sense bits of this view's field in line with the counts. The
// explored bits cannot be derived, since a cell seen earlier may well have a count of 0, so they
// are left as they are.
void PlayerFOW::RebuildCellBits()
{
    if (m_grid == nullptr)
    {
        return;
    }
    uint32_t* cells = m_grid->GetCells();
    const uint32_t visible = m_playerFOWID & kVisibleBits;
    const uint32_t keen = m_playerFOWID & kKeenSenseBits;
    for (size_t i = 0; i < m_grid->GetCellCount(); ++i)
    {
        cells[i] = m_sightCounts[i] != 0 ? cells[i] | visible : cells[i] & ~visible;
        cells[i] = m_keenSenseCounts[i] != 0 ? cells[i] | keen : cells[i] & ~keen;
    }
}

void PlayerFOW::RemoveEntitySight(const Entity* entity)
{
    if (entity == nullptr || m_grid == nullptr)
    {
        return;
    }
    SightExt* sight = SightExt::Of(*entity);
    // The flag makes the removal happen once: a second call, or one for an entity never laid,
    // changes no count.
    if (sight == nullptr || !sight->inFOW)
    {
        return;
    }
    ApplyDisc(sight->lastFOW.cX, sight->lastFOW.cZ, sight->lastFOW.sightRadius, kChannelSight,
              false);
    ApplyDisc(sight->lastFOW.cX, sight->lastFOW.cZ, sight->lastFOW.detectRadius, kChannelKeenSense,
              false);
    sight->inFOW = false;
}

// ---- scripted sources ----

FOWRevealArea& PlayerFOW::RevealArea(int32_t duration, uint8_t channel, float x, float z,
                                     float radius)
{
    const int32_t expiry = ExpiryFor(duration);
    for (FOWRevealArea& area : m_revealAreas)
    {
        // Same centre, radius and channel mean the same area: the later expiry wins and the cells
        // are not counted twice. The floats are compared exactly, so a slightly different centre
        // makes a second area. An area cancelled but not yet dropped is revived here.
        if (area.x == x && area.z == z && area.radius == radius && area.channel == channel)
        {
            area.expiry = std::max(area.expiry, expiry);
            return area;
        }
    }
    // Only recorded for now; UpdateRevealAreas() lays the disc. The reference returned points into
    // the vector and holds until an area is added or dropped.
    m_revealAreas.push_back({x, z, radius, expiry, channel, false});
    return m_revealAreas.back();
}

void PlayerFOW::RevealAll()
{
    // A negative duration means no expiry, and the centre plays no part for kWholeMap. Repeated
    // calls match the same area and add nothing.
    RevealArea(-1, kChannelRevealAll, 0.0f, 0.0f, kWholeMap);
}

void PlayerFOW::UnRevealArea(float x, float z, float radius, uint8_t channel)
{
    for (FOWRevealArea& area : m_revealAreas)
    {
        // All four values must equal those given to RevealArea(). The first match is enough,
        // because that method makes no second area of the same values.
        if (area.x == x && area.z == z && area.radius == radius && area.channel == channel)
        {
            // The area is only marked as expired. UpdateRevealAreas() drops it and knows whether a
            // disc has to come off first.
            area.expiry = 0;
            return;
        }
    }
}

int32_t PlayerFOW::RevealEntity(const Entity* entity, int32_t duration)
{
    if (duration == 0)
    {
        return 0;
    }
    // Counts at once, as IsRevealed() reads this list directly; the marker on the actor waits for
    // the next update. A second reveal of the same entity adds another record, which the update
    // merges.
    m_revealedEntities.push_back({ConstEntityPointer(entity), ExpiryFor(duration), false});
    return duration;
}

void PlayerFOW::RevealSquad(const Squad* squad, int32_t duration)
{
    if (squad == nullptr || g_World == nullptr)
    {
        return;
    }
    for (uint32_t id : squad->GetMemberIDs())
    {
        // Members whose ID no longer leads to an entity are skipped. The squad is read once, so a
        // member who joins later is not revealed.
        if (const Entity* member = g_World->GetEntityFromID(id))
        {
            RevealEntity(member, duration);
        }
    }
}

// Tagging an entity twice makes two records with discs of their own, and each UntagEntity() call
// releases one of them. The discs appear with the next update.
void PlayerFOW::TagEntity(const Entity* entity)
{
    FOWTaggedEntity record;
    record.entity = ConstEntityPointer(entity);
    m_taggedEntities.push_back(record);
}

void PlayerFOW::UntagEntity(const Entity* entity)
{
    if (entity == nullptr)
    {
        return;
    }
    for (FOWTaggedEntity& record : m_taggedEntities)
    {
        if (record.entity.GetID() == entity->GetID())
        {
            // Gone for the next update, which takes its discs off.
            record.entity = ConstEntityPointer();
            return;
        }
    }
}

// Between updates an entity revealed twice can appear twice, since duplicates are merged only in
// UpdateRevealedEntities().
void PlayerFOW::GetRevealedEntityIDs(std::vector<uint32_t>& ids) const
{
    ids.clear();
    for (const FOWRevealedEntity& record : m_revealedEntities)
    {
        if (record.entity.Get() != nullptr)
        {
            ids.push_back(record.entity.GetID());
        }
    }
}

// ---- queries ----

bool PlayerFOW::TestCell(const Math::Vector3f& position, uint32_t bits) const
{
    if (m_grid == nullptr || m_grid->GetCellCount() == 0)
    {
        return false;
    }
    const WorldFOW::CellIndex cell = m_grid->CellOf(position.x, position.z);
    // The bits may span several fields, and one of them being set is enough: a single player of
    // the mask who sees the cell makes the test true.
    return (m_grid->GetCell(static_cast<uint32_t>(cell.column), static_cast<uint32_t>(cell.row)) &
            bits) != 0;
}

bool PlayerFOW::IsPositionVisible(const Math::Vector3f& position) const
{
    return TestCell(position, m_visionMask & kVisibleBits);
}

bool PlayerFOW::IsPositionExplored(const Math::Vector3f& position) const
{
    return TestCell(position, m_visionMask & kExploredBits);
}

int32_t PlayerFOW::GetExploredPercent() const
{
    if (m_grid == nullptr || m_grid->GetCellCount() == 0)
    {
        return 0;
    }
    // Uses the player's own field, not the vision mask, so what others share does not count as
    // explored by this player.
    const uint32_t bits = m_playerFOWID & kExploredBits;
    const uint32_t* cells = m_grid->GetCells();
    uint32_t explored = 0;
    for (size_t i = 0; i < m_grid->GetCellCount(); ++i)
    {
        explored += (cells[i] & bits) != 0 ? 1u : 0u;
    }
    const float percent =
        static_cast<float>(explored) / static_cast<float>(m_grid->GetCellCount()) * 100.0f;
    if (!(percent > 0.0f))
    {
        return 0;
    }
    // Rounded down, but never to 0 once a cell is explored: 3 of 1000 cells are 0.3 percent and
    // give 1. The result 0 is thus kept for a map with nothing explored.
    return std::max(1, static_cast<int32_t>(std::floor(percent)));
}

uint32_t PlayerFOW::CountVisibleCells() const
{
    if (m_grid == nullptr)
    {
        return 0;
    }
    // The own field again, so cells seen only through shared vision are not counted.
    const uint32_t bits = m_playerFOWID & kVisibleBits;
    const uint32_t* cells = m_grid->GetCells();
    uint32_t visible = 0;
    for (size_t i = 0; i < m_grid->GetCellCount(); ++i)
    {
        visible += (cells[i] & bits) != 0 ? 1u : 0u;
    }
    return visible;
}

// Lays the blueprint's box, turned along the heading, over the map and tells whether a cell under
// it has one of the wanted bits. The box is scanned in strips one unit deep, while a grid cell is
// two units wide. Visibility, detection and the test for a bare footprint all end here.
bool PlayerFOW::IsChannelSet(const PropertyBagGroup* blueprint, const Math::Vector3f& position,
                             const Math::Vector3f& heading, uint8_t channel, uint32_t mask) const
{
    LogText("PlayerFOW::IsChannelSet");
    LogCommentAndValue("fowQueryID", mask);
    LogCommentAndValue("channels", channel);
    if (m_grid == nullptr || m_grid->GetCellCount() == 0)
    {
        return false;
    }
    // Channel 0x2 with the mask 0xFF gives 0x22: the visible bit of either of two players.
    const uint32_t bits = AllFields(channel) & mask;
    const uint32_t* cells = m_grid->GetCells();

    // The footprint: centred on the position, forward along the heading on the ground.
    float fx = heading.x;
    float fz = heading.z;
    const float length2 = fx * fx + fz * fz;
    // A heading with almost no part on the ground, such as straight up, cannot be normalised; the
    // box then faces along +z.
    if (length2 < 0.000001f)
    {
        fx = 0.0f;
        fz = 1.0f;
    }
    else
    {
        const float length = std::sqrt(length2);
        fx /= length;
        fz /= length;
    }
    // The sideways direction, at right angles to forward: forward (0, 1) gives (1, 0).
    const float rx = fz;
    const float rz = -fx;
    // Without a blueprint the box shrinks to a point, no strip fits in it, and the cell of the
    // position decides.
    const EntityExtInfo* info = blueprint != nullptr ? RequireEntityExtInfo(*blueprint) : nullptr;
    const float halfX = info != nullptr ? info->simBoxX : 0.0f;
    const float halfZ = info != nullptr ? info->simBoxZ : 0.0f;
    // simBoxX and simBoxZ are applied as half extents. The corners go round the box in order,
    // which QuadRangeAt() needs because it joins neighbours into edges.
    const std::array<Math::Vector2f, 4> quad = {
        Math::Vector2f{position.x + rx * halfX + fx * halfZ, position.z + rz * halfX + fz * halfZ},
        Math::Vector2f{position.x - rx * halfX + fx * halfZ, position.z - rz * halfX + fz * halfZ},
        Math::Vector2f{position.x - rx * halfX - fx * halfZ, position.z - rz * halfX - fz * halfZ},
        Math::Vector2f{position.x + rx * halfX - fx * halfZ, position.z + rz * halfX - fz * halfZ}};
    float top = quad[0].y;
    float bottom = quad[0].y;
    for (const Math::Vector2f& corner : quad)
    {
        top = std::max(top, corner.y);
        bottom = std::min(bottom, corner.y);
    }

    // The world's unit grid (the precise map's), centred on the origin.
    const float unitWidth = g_World != nullptr && g_World->GetPlayableWidth() > 0.0f
                                ? g_World->GetPlayableWidth()
                                : m_grid->GetHalfWidth() * 2.0f;
    const float unitLength = g_World != nullptr && g_World->GetPlayableLength() > 0.0f
                                 ? g_World->GetPlayableLength()
                                 : m_grid->GetHalfLength() * 2.0f;
    const float ox = unitWidth * 0.5f;
    const float oz = unitLength * 0.5f;
    // A width of 256 units gives 255 as the last column. A width below one unit still leaves
    // column 0.
    const int32_t lastColumn = std::max(0, ClampToIndex(unitWidth, 0, INT32_MAX / 2) - 1);
    const int32_t lastRow = std::max(0, ClampToIndex(unitLength, 0, INT32_MAX / 2) - 1);

    bool covered = false;
    // A position or heading that is not finite skips the scan and is left to the single cell at
    // the end.
    if (std::isfinite(top) && std::isfinite(bottom))
    {
        // Scan lines a unit apart, bounded to just beyond the grid (rows clamp onto it).
        const float firstLine = std::min(std::floor(top), oz + 2.0f);
        const float lastLine = std::max(std::ceil(bottom), -oz - 2.0f);
        // Each pass takes the strip from z to z + 1, and only strips wholly inside the box come
        // up. A box from 3.2 to 6.7 starts at z = 5 and ends at z = 4, leaving out the partly
        // covered ends.
        for (float z = firstLine - 1.0f; z >= lastLine; z -= 1.0f)
        {
            float lo0 = 0.0f;
            float hi0 = 0.0f;
            float lo1 = 0.0f;
            float hi1 = 0.0f;
            if (!QuadRangeAt(quad, z, lo0, hi0) || !QuadRangeAt(quad, z + 1.0f, lo1, hi1))
            {
                continue;
            }
            // Whole units covered on both edges of the strip. Ranges 1.3..5.8 and 1.6..6.1 give 2
            // and 5, so with ox = 128 the columns run from 130 to 132, three units.
            const float left = std::ceil(std::max(lo0, lo1));
            const float right = std::floor(std::min(hi0, hi1));
            const int32_t first = ClampToIndex(std::floor(left + ox + 0.5f), 0, lastColumn);
            // The lower bound is -1, not 0, so a box wholly left of the map gives last below first
            // and is skipped instead of touching column 0.
            const int32_t last = ClampToIndex(std::floor(right - 0.5f + ox), -1, lastColumn);
            if (last < first)
            {
                continue;
            }
            // From here on the scan has the last word: a footprint that covered a unit and found
            // no bit is not given the fallback.
            covered = true;
            const int32_t row = ClampToIndex(std::floor(z + oz + 0.5f), 0, lastRow);
            for (int32_t column = first; column <= last; ++column)
            {
                // Two units share a cell in each direction: unit column 131 on unit row 40 lies in
                // cell column 65 of cell row 20.
                const size_t index = static_cast<size_t>(row / 2) * m_grid->GetWidth() +
                                     static_cast<size_t>(column / 2);
                // The unit grid is sized by the world and the cells by the fog grid, so the index
                // is checked against the latter.
                if (index < m_grid->GetCellCount() && (cells[index] & bits) != 0)
                {
                    LogText("WorldFOW::GetCell() true");
                    return true;
                }
            }
        }
    }
    if (covered)
    {
        return false;
    }
    // Less than a unit across: the cell of the position.
    const WorldFOW::CellIndex cell = m_grid->CellOf(position.x, position.z);
    return (m_grid->GetCell(static_cast<uint32_t>(cell.column), static_cast<uint32_t>(cell.row)) &
            bits) != 0;
}

// The expiry is not looked at; a record counts until UpdateRevealedEntities() drops it.
bool PlayerFOW::IsRevealed(const Entity& entity) const
{
    return std::any_of(m_revealedEntities.begin(), m_revealedEntities.end(),
                       [&entity](const FOWRevealedEntity& record)
                       { return record.entity.GetID() == entity.GetID(); });
}

// Runs through the reasons for being visible, and the first that holds decides. Each outcome goes
// into the control log, so a new order of the tests changes the log even where the answer stays
// the same.
bool PlayerFOW::IsVisible(const Entity* entity, bool ignoreAlwaysRevealed) const
{
    if (entity == nullptr)
    {
        return false;
    }
    LogText("PlayerFOW::IsVisible");
    LogCommentAndValue("m_playerFOWID", m_playerFOWID);
    LogCommentAndValue("Entity ID", entity->GetID());
    if (!ignoreAlwaysRevealed && IsAlwaysRevealed(*entity))
    {
        LogOutcome(kAlwaysRevealed);
        return true;
    }
    // An owner whose field is in the vision mask shares its entities whatever the cells say.
    if ((OwnerFieldMask(*entity) & m_visionMask) != 0)
    {
        LogOutcome(kOwnerShared);
        return true;
    }
    if (IsChannelSet(entity->GetBlueprint(), entity->GetPosition(), entity->GetHeading(),
                     kChannelSight, m_visionMask))
    {
        LogOutcome(kFootprintSeen);
        return true;
    }
    // Comes last and needs no cell: this is how an entity is shown while the ground around it
    // stays dark.
    if (IsRevealed(*entity))
    {
        LogOutcome(kRevealed);
        return true;
    }
    LogOutcome(kNotVisible);
    return false;
}

bool PlayerFOW::IsEntityDetected(const Entity* entity) const
{
    if (entity == nullptr)
    {
        return false;
    }
    // Short-circuits, so the footprint is scanned and logged only if the first two tests fail.
    // Unlike in IsVisible(), reveal records do not count and no outcome is logged.
    return IsAlwaysRevealed(*entity) || (OwnerFieldMask(*entity) & m_visionMask) != 0 ||
           IsChannelSet(entity->GetBlueprint(), entity->GetPosition(), entity->GetHeading(),
                        kChannelKeenSense, m_visionMask);
}

// Takes a bare blueprint and place, so no entity has to exist. The owner and reveal tests of
// IsVisible() therefore have no part in it.
bool PlayerFOW::IsFootprintVisible(const PropertyBagGroup* blueprint,
                                   const Math::Vector3f& position,
                                   const Math::Vector3f& heading) const
{
    return IsChannelSet(blueprint, position, heading, kChannelSight, m_visionMask);
}

bool PlayerFOW::IsRectangleVisible(float minX, float minZ, float maxX, float maxZ) const
{
    if (m_grid == nullptr || m_grid->GetCellCount() == 0)
    {
        LogText("GetRectangleFOWPoints()");
        return false;
    }
    // The minimum and maximum let the caller give the two corners in any order.
    const WorldFOW::CellIndex a = m_grid->CellOf(std::min(minX, maxX), std::min(minZ, maxZ));
    const WorldFOW::CellIndex b = m_grid->CellOf(std::max(minX, maxX), std::max(minZ, maxZ));
    // The cells row by row into a fixed list ended by -1.
    std::array<int32_t, kRectangleCellsMax + 2> points{};
    // The list is two longer than the limit, so the end mark fits even when kRectangleCellsMax
    // cells are listed.
    size_t count = 0;
    bool cut = false;
    for (int32_t row = a.row; row <= b.row && !cut; ++row)
    {
        for (int32_t column = a.column; column <= b.column; ++column)
        {
            // Tested before storing. A larger rectangle is cut here, and the cells beyond the
            // limit take no part in the answer.
            if (count == kRectangleCellsMax)
            {
                cut = true;
                break;
            }
            points[count++] = row * static_cast<int32_t>(m_grid->GetWidth()) + column;
        }
    }
    points[count] = -1;
    LogText("GetRectangleFOWPoints()");
    // The count is logged only for a list that holds the whole rectangle.
    if (!cut)
    {
        LogCommentAndValue("i", static_cast<int32_t>(count));
    }
    const uint32_t bits = m_visionMask & kVisibleBits;
    const uint32_t* cells = m_grid->GetCells();
    // The end mark cannot be mistaken for a cell, since cell indices are never negative.
    for (size_t i = 0; points[i] != -1; ++i)
    {
        const auto index = static_cast<size_t>(points[i]);
        if (index < m_grid->GetCellCount() && (cells[index] & bits) != 0)
        {
            return true;
        }
    }
    return false;
}

// A place outside the grid gives 0, the same as a cell that no source covers.
int16_t PlayerFOW::GetSightCount(uint32_t column, uint32_t row) const
{
    if (m_grid == nullptr || column >= m_grid->GetWidth() || row >= m_grid->GetHeight())
    {
        return 0;
    }
    return m_sightCounts[static_cast<size_t>(row) * m_grid->GetWidth() + column];
}

int16_t PlayerFOW::GetKeenSenseCount(uint32_t column, uint32_t row) const
{
    if (m_grid == nullptr || column >= m_grid->GetWidth() || row >= m_grid->GetHeight())
    {
        return 0;
    }
    return m_keenSenseCounts[static_cast<size_t>(row) * m_grid->GetWidth() + column];
}

// ---- persistence ----

namespace
{
// The size of one saved area: x, z, radius and expiry at four bytes each and the channel byte, 17
// in all. These sizes have to follow what Save() writes.
constexpr uint64_t kSavedAreaBytes = 4 * 4 + 1;
// ID, expiry and the marker flag, 9 bytes.
constexpr uint64_t kSavedRevealedBytes = 4 + 4 + 1;
constexpr uint64_t kSavedTaggedBytes = 4;
// Load() refuses an area with a channel bit outside this set.
constexpr uint8_t kKnownChannelBits = PlayerFOW::kChannelRevealAll | PlayerFOW::kChannelKeenSense;
}  // namespace

// Writes the vision mask and the scripted sources. The counts are left out, as are the applied
// flags of areas and tagged entities, which only describe what those counts hold.
void PlayerFOW::Save(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk("PFOW", kSaveVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteUInt32(m_visionMask);
    out.WriteUInt32(static_cast<uint32_t>(m_revealAreas.size()));
    for (const FOWRevealArea& area : m_revealAreas)
    {
        out.WriteFloat(area.x);
        out.WriteFloat(area.z);
        out.WriteFloat(area.radius);
        out.WriteInt32(area.expiry);
        out.WriteUInt8(area.channel);
    }
    // Records of gone entities are not saved. The counts written ahead of the lists use this same
    // test as the loops; if they differed, Load() would read out of step.
    const auto live = [](const auto& record) { return record.entity.Get() != nullptr; };
    out.WriteUInt32(static_cast<uint32_t>(
        std::count_if(m_revealedEntities.begin(), m_revealedEntities.end(), live)));
    for (const FOWRevealedEntity& record : m_revealedEntities)
    {
        if (live(record))
        {
            out.WriteUInt32(record.entity.GetID());
            out.WriteInt32(record.expiry);
            // Whether its marker was started: a loaded game must not start it again, since
            // starting takes one of the actor's saved animator handles.
            out.WriteBool(record.applied);
        }
    }
    out.WriteUInt32(static_cast<uint32_t>(
        std::count_if(m_taggedEntities.begin(), m_taggedEntities.end(), live)));
    for (const FOWTaggedEntity& record : m_taggedEntities)
    {
        if (live(record))
        {
            out.WriteUInt32(record.entity.GetID());
        }
    }
    chunky.PopChunk();
}

// Reads everything into local lists first and takes them over at the end, so an exception on the
// way leaves the view as it was. The order of the reads must match Save().
void PlayerFOW::Load(fs::Chunky& chunky)
{
    if (chunky.ReadDataChunk("PFOW", kSaveVersion).GetVersion() != kSaveVersion)
    {
        throw fs::Chunky::Exception("PFOW: unknown version");
    }
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    const uint32_t visionMask = in.ReadUInt32();
    std::vector<FOWRevealArea> areas(chunky.ReadCount(kSavedAreaBytes, "reveal areas"));
    for (FOWRevealArea& area : areas)
    {
        area.x = in.ReadFloat();
        area.z = in.ReadFloat();
        area.radius = in.ReadFloat();
        area.expiry = in.ReadInt32();
        area.channel = in.ReadUInt8();
        // NaN equals nothing, itself included, so an area holding one could never be matched again
        // by RevealArea() or UnRevealArea().
        if (!std::isfinite(area.x) || !std::isfinite(area.z) || !std::isfinite(area.radius))
        {
            throw fs::Chunky::Exception("PFOW: a reveal area that is not finite");
        }
        if ((area.channel & ~kKnownChannelBits) != 0)
        {
            throw fs::Chunky::Exception("PFOW: a reveal area of an unknown channel");
        }
    }
    std::vector<FOWRevealedEntity> revealed(
        chunky.ReadCount(kSavedRevealedBytes, "revealed entities"));
    for (FOWRevealedEntity& record : revealed)
    {
        record.entity = ConstEntityPointer::FromSavedID(in.ReadUInt32());
        record.expiry = in.ReadInt32();
        record.applied = in.ReadBool();
    }
    std::vector<FOWTaggedEntity> tagged(chunky.ReadCount(kSavedTaggedBytes, "tagged entities"));
    for (FOWTaggedEntity& record : tagged)
    {
        record.entity = ConstEntityPointer::FromSavedID(in.ReadUInt32());
    }
    chunky.PopChunk();
    // The chunk has been read in full. What follows is an assignment and three vector moves, none
    // of which can throw and leave the view half loaded.
    m_visionMask = visionMask;
    m_revealAreas = std::move(areas);
    m_revealedEntities = std::move(revealed);
    m_taggedEntities = std::move(tagged);
}
