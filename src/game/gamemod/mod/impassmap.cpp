/*
 * Two byte layers of equal size carry the map: the terrain layer, written by Generate or Load, and
 * the current layer, which starts as its copy and takes the stamps. Stamps change only the current
 * layer, so a restore can copy the terrain byte back or, for buildings, write the flags of the
 * next building listed for the path sector. The passability tests run one rectangle scan over
 * either layer. Save writes both layers behind a checksum of the tuning; Load takes them only when
 * checksum and size agree, and otherwise leaves the map unbuilt for Generate. The override layer
 * is held apart from both and survives Clear.
 */
#include "game/gamemod/mod/impassmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/base/crc.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/chunky.h"
#include "game/gamemod/mod/impassterrain.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/simbase/pathfinding/boxcells.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathsector.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathsectormap.h"

namespace
{
// Cells along a side of `size` metres: at least one, at most what a grid may hold.
int32_t CellsFor(float size)
{
    // The cap is applied while the count is still a float, so the cast to int32_t stays in range
    // however large the size is.
    constexpr float kMaxCells = 65536.0f;
    const float cells = std::ceil(size / ImpassMap::kCellSize);
    // The negated comparison also catches NaN, for which every ordered comparison is false, so
    // zero, negative and NaN sizes give one cell. A side of 100.2 gives 101 cells.
    return !(cells >= 1.0f) ? 1 : static_cast<int32_t>(std::min(cells, kMaxCells));
}

constexpr fs::ChunkId kChunkId("IMPS");
constexpr fs::ChunkId kOverrideId("imps");
constexpr float kDiagonal = 0.70710677f;

uint32_t FloatBits(float value)
{
    // The bytes are copied because reading a float through an integer pointer is undefined
    // behaviour in C++.
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

ByteGrid ToGrid(const std::vector<uint8_t>& cells, int32_t width, int32_t height)
{
    ByteGrid grid;
    grid.Assign(static_cast<uint32_t>(width), static_cast<uint32_t>(height), cells);
    return grid;
}
}  // namespace

ImpassMap::ImpassMap() : m_tuning{0.5f, 0.577f, 0.4f, 0.0f} {}

uint32_t ImpassMap::ComputeParameterChecksum() const
{
    // The values are folded in array order and by exact bit pattern, so a change in the last bit,
    // a swap of two values, or -0.0 in place of 0.0 alters the input of the checksum.
    // T_WaterUnitMinDepth is folded too although TerrainByte does not read it, so changing it
    // alone also makes Load turn down a saved map.
    CRC state;
    for (const float value : m_tuning)
    {
        const uint32_t bits = FloatBits(value);
        CRC::AddUInt32(&bits, state);
    }
    return state.crc;
}

size_t ImpassMap::Index(int32_t x, int32_t y) const
{
    // Rows lie one after another: in a map 10 wide, cell (3, 2) is at 2 * 10 + 3 = 23. The casts
    // come before the product because 65536 * 65536 does not fit in int32_t. Nothing is checked
    // here, so callers must pass a cell inside the map.
    return static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x);
}

uint8_t ImpassMap::TerrainByte(const ImpassTerrain* terrain, int32_t c, int32_t r) const
{
    // The ring is decided before the terrain is looked at, so it is barred on flat maps too. A map
    // one or two cells wide or long consists of ring alone; 3 by 3 is the smallest with an open
    // cell.
    if (c == 0 || r == 0 || c == m_width - 1 || r == m_height - 1)
    {
        return kBlocked;
    }
    if (terrain == nullptr)
    {
        return kBuildable;
    }
    // The terrain is read about the cell centre counted from the halved cell counts (whole
    // cells), so an odd-sized map reads half a cell off the box grid's centres.
    const float x = static_cast<float>(c - m_width / 2) + 0.5f;
    // For example, with 5 rows, row 2 is read at 2 - 2 + 0.5 = 0.5, while CellCentre puts it at
    // 2.5 - 2.5 = 0.
    const float y = static_cast<float>(r - m_height / 2) + 0.5f;
    // The corners run round the cell, so neighbours in the array share an edge and corners two
    // apart are diagonal. The slope tests below rely on this order.
    const float corners[4][2] = {
        {x - 0.5f, y - 0.5f}, {x + 0.5f, y - 0.5f}, {x + 0.5f, y + 0.5f}, {x - 0.5f, y + 0.5f}};
    float h[4];
    for (int32_t k = 0; k < 4; ++k)
    {
        h[k] = terrain->GetHeight(corners[k][0], corners[k][1]);
    }
    float depth = 0.0f;
    // Water is looked for at the centre only, but the depth is that of the deepest corner. A
    // corner above the water counts as 0, so a bank is judged by its low side.
    if (terrain->IsWater(x, y))
    {
        const float water = terrain->GetWaterHeight(x, y);
        for (const float corner : h)
        {
            depth = std::max(depth, std::max(water - corner, 0.0f));
        }
    }
    const float step = m_tuning[T_MaxHeightStep];
    // The diagonal is longer than an edge by sqrt 2, so its height difference is scaled down
    // before it meets the same limit. With the limit 0.577, a difference of 0.8 across the
    // diagonal counts as about 0.566 and passes, while 0.8 along an edge fails.
    bool walkable = std::fabs((h[0] - h[2]) * kDiagonal) <= step &&
                    std::fabs((h[1] - h[3]) * kDiagonal) <= step;
    for (int32_t k = 0; k < 4; ++k)
    {
        // The modulo closes the loop with the edge from corner 3 back to corner 0.
        walkable = walkable && std::fabs(h[(k + 1) % 4] - h[k]) <= step;
    }
    const bool passable = walkable && depth <= m_tuning[T_LandMaxWaterDepth];
    // Building needs a passable cell as well, so raising the building depth above the land depth
    // opens no further cells. With the initial tuning, water 0.3 deep is within the land limit 0.5
    // but over the building limit 0.0, which gives 0x9E; a dry level cell loses 0x80 and becomes
    // 0x1E.
    const bool buildable = passable && depth <= m_tuning[T_BuildingMaxWaterDepth];
    uint8_t byte = passable ? kPassableNotBuildable : kBlocked;
    return buildable ? static_cast<uint8_t>(byte & ~kCantBuild) : byte;
}

void ImpassMap::Generate(float playWidth, float playLength, const ImpassTerrain* terrain,
                         bool applyOverride)
{
    m_width = CellsFor(playWidth);
    m_height = CellsFor(playLength);
    // The halves come from the cell counts and not from the play area, so the grid stays centred
    // on the origin after rounding up: a width of 100.2 gives 101 cells and a half width of 50.5.
    m_halfWidth = static_cast<float>(m_width) * 0.5f;
    m_halfHeight = static_cast<float>(m_height) * 0.5f;
    const size_t count = static_cast<size_t>(m_width) * static_cast<size_t>(m_height);
    m_terrainCells.assign(count, 0);
    // SetOverride takes a grid of any size, so the sizes are compared here before the layer is
    // read by this map's cell numbers. A layer of another size is ignored but stays held.
    const bool withOverride = applyOverride &&
                              m_override.GetWidth() == static_cast<uint32_t>(m_width) &&
                              m_override.GetHeight() == static_cast<uint32_t>(m_height);
    for (int32_t r = 0; r < m_height; ++r)
    {
        for (int32_t c = 0; c < m_width; ++c)
        {
            uint8_t byte = TerrainByte(terrain, c, r);
            const uint8_t painted =
                withOverride ? m_override.Get(static_cast<uint32_t>(c), static_cast<uint32_t>(r))
                             : 0;
            if (painted != 0)
            {
                // Or-ing can only add bars, never open a cell: 0x20 painted on a buildable 0x1E
                // gives 0x7E. The result goes into the terrain layer, so a later restore brings
                // back the painted bits and the 0x40 mark with it.
                byte = static_cast<uint8_t>(byte | painted | kOverride);
            }
            m_terrainCells[Index(c, r)] = byte;
        }
    }
    // The copy discards every stamp made so far; buildings and static objects have to be stamped
    // again after a generation.
    m_cells = m_terrainCells;
    m_built = true;
    m_loaded = false;
    m_current = true;
}

void ImpassMap::Regenerate(float playWidth, float playLength)
{
    // Without terrain every cell inside the ring starts as 0x1E, so only the ring and the override
    // layer bar anything.
    Generate(playWidth, playLength, nullptr, true);
}

void ImpassMap::Clear()
{
    // With both sizes zero, Contains refuses every cell and the getters answer kBlocked without
    // touching the emptied vectors. The override layer and the tuning are kept, so a following
    // Generate can still use them.
    m_width = 0;
    m_height = 0;
    m_cells.clear();
    m_terrainCells.clear();
    m_built = false;
    m_loaded = false;
    m_current = false;
}

bool ImpassMap::Contains(const Cell& cell) const
{
    return cell.x >= 0 && cell.y >= 0 && cell.x < m_width && cell.y < m_height;
}

uint8_t ImpassMap::GetCell(int32_t x, int32_t y) const
{
    return Contains({x, y}) ? m_cells[Index(x, y)] : kBlocked;
}

uint8_t ImpassMap::GetTerrainCell(int32_t x, int32_t y) const
{
    return Contains({x, y}) ? m_terrainCells[Index(x, y)] : kBlocked;
}

void ImpassMap::SetCell(const Cell& cell, uint8_t bits)
{
    if (Contains(cell))
    {
        // Only the current layer changes, and a 0x40 mark is no protection here; the terrain byte
        // remains for a later restore.
        m_cells[Index(cell.x, cell.y)] = bits;
    }
}

void ImpassMap::StampBox(const Math::OBB2f& box, uint8_t value, bool keepOverride)
{
    // The runs are inclusive at both ends and are indexed without a further check, which is why
    // the map's size is handed to the row walk.
    ForEachCellRowInBox(box, m_halfWidth, m_halfHeight, m_width, m_height,
                        [&](int32_t y, int32_t x0, int32_t x1)
                        {
                            for (int32_t x = x0; x <= x1; ++x)
                            {
                                uint8_t& cell = m_cells[Index(x, y)];
                                // The mark is read from the current byte. A plain stamp without
                                // 0x40 that overwrote a marked cell has removed its protection
                                // until the terrain byte is put back.
                                if (!keepOverride || (cell & kOverride) == 0)
                                {
                                    cell = value;
                                }
                            }
                        });
}

void ImpassMap::RestoreBox(const Math::OBB2f& box, bool keepOverride)
{
    ForEachCellRowInBox(box, m_halfWidth, m_halfHeight, m_width, m_height,
                        [&](int32_t y, int32_t x0, int32_t x1)
                        {
                            for (int32_t x = x0; x <= x1; ++x)
                            {
                                uint8_t& cell = m_cells[Index(x, y)];
                                if (!keepOverride || (cell & kOverride) == 0)
                                {
                                    // No record is kept of who stamped a cell, so where two stamps
                                    // overlap, restoring one box removes both. PriorityRestoreBox
                                    // settles such overlaps for buildings through the sector
                                    // lists.
                                    cell = m_terrainCells[Index(x, y)];
                                }
                            }
                        });
}

namespace
{
// The answer of a path sector for a run of its cells, looked up once per sector.
template <class Decide>
class SectorRun
{
public:
    SectorRun(const PathSectorMap& sectors, Decide decide) : m_sectors(sectors), m_decide(decide) {}
    // What the sector of the cell says (the same as for the cell before when its sector is).
    const auto& At(int32_t x, int32_t y)
    {
        // The answer is kept until the sector id changes, which saves a list lookup and a callback
        // per cell. The sector map and its building lists must therefore stay unchanged while a
        // run is in use, and the returned reference holds the answer of the latest call only.
        const uint16_t id = m_sectors.GetCell(x, y);
        if (id != m_id)
        {
            m_id = id;
            const PathSector* sector = m_sectors.GetSector(id);
            static const std::vector<uint32_t> s_none;
            m_answer = m_decide(sector != nullptr ? sector->buildings : s_none);
        }
        return m_answer;
    }

private:
    const PathSectorMap& m_sectors;
    Decide m_decide;
    uint16_t m_id = PathSectorMap::kNoSector;
    std::invoke_result_t<Decide, const std::vector<uint32_t>&> m_answer{};
};
}  // namespace

void ImpassMap::PriorityStampBox(const Math::OBB2f& box, uint8_t value, uint32_t entityId,
                                 const PathSectorMap& sectors, const BuildingFlags& flagsOf)
{
    // The mask drops the building and override bits and leaves the five movement bits, compared as
    // one number. Land, 0x20, therefore outweighs the four lower bits together, 0x1E.
    const int32_t priority = value & 0x3E;
    SectorRun run(sectors,
                  [&](const std::vector<uint32_t>& buildings)
                  {
                      if (buildings.empty() || buildings.front() == 0)
                      {
                          return true;
                      }
                      const int32_t top = flagsOf(buildings.front()) & 0x3E;
                      // On equal priority the smaller id wins, whatever the order of the calls:
                      // building 7 with 0xBE overwrites building 9 with 0x3E, as both reduce to
                      // 0x3E. A building that already heads the list with the same priority does
                      // not win against itself, so the stamp has to be decided before the building
                      // is entered at the top.
                      return priority > top || (priority == top && entityId < buildings.front());
                  });
    ForEachCellRowInBox(box, m_halfWidth, m_halfHeight, m_width, m_height,
                        [&](int32_t y, int32_t x0, int32_t x1)
                        {
                            for (int32_t x = x0; x <= x1; ++x)
                            {
                                uint8_t& cell = m_cells[Index(x, y)];
                                if ((cell & kOverride) == 0 && run.At(x, y))
                                {
                                    cell = value;
                                }
                            }
                        });
}

void ImpassMap::PriorityRestoreBox(const Math::OBB2f& box, uint32_t entityId,
                                   const PathSectorMap& sectors, const BuildingFlags& flagsOf)
{
    // Whether the sector's cells are affected, and what they get when they are (-1 the terrain).
    struct Restore
    {
        bool affected = false;
        // The value is wider than a byte so that -1 cannot be mistaken for any flags, including 0
        // and 0xFF.
        int32_t value = -1;
    };
    SectorRun run(sectors,
                  [&](const std::vector<uint32_t>& buildings)
                  {
                      Restore restore;
                      // The building must still head the sector's list when this runs, since the
                      // second entry is taken as its successor. Where another building is on top,
                      // the cells show that one's flags and are left as they are. For example,
                      // with the list 7, 9, restoring 7 writes the flags of 9, and restoring 9
                      // changes nothing.
                      restore.affected =
                          buildings.empty() ? entityId == 0 : buildings.front() == entityId;
                      if (restore.affected && buildings.size() >= 2)
                      {
                          restore.value = flagsOf(buildings[1]);
                      }
                      return restore;
                  });
    ForEachCellRowInBox(box, m_halfWidth, m_halfHeight, m_width, m_height,
                        [&](int32_t y, int32_t x0, int32_t x1)
                        {
                            for (int32_t x = x0; x <= x1; ++x)
                            {
                                uint8_t& cell = m_cells[Index(x, y)];
                                if ((cell & kOverride) != 0)
                                {
                                    continue;
                                }
                                const Restore& restore = run.At(x, y);
                                if (restore.affected)
                                {
                                    cell = restore.value < 0 ? m_terrainCells[Index(x, y)]
                                                             : static_cast<uint8_t>(restore.value);
                                }
                            }
                        });
}

ImpassMap::Cell ImpassMap::WorldToCell(float x, float z) const
{
    const PathCell cell = GroundDynamicsUtils::WorldToCell(x, z, m_halfWidth, m_halfHeight);
    return Cell{cell.x, cell.y};
}

void ImpassMap::CellCentre(const Cell& cell, float& x, float& z) const
{
    // The 0.5 moves from the cell's corner to its centre: in a map 10 wide, cell 0 lies at 0.5 - 5
    // = -4.5. The cell is not checked, so one outside the map gets a position too.
    x = (static_cast<float>(cell.x) + 0.5f) * kCellSize - m_halfWidth;
    z = (static_cast<float>(cell.y) + 0.5f) * kCellSize - m_halfHeight;
}

bool ImpassMap::IsFootprintPassable(const Cell& centre, int32_t size, uint8_t mask) const
{
    // Sizes below one count as one cell. An even size covers the next odd one, as 2 / 2 and 3 / 2
    // both give one cell on either side.
    const int32_t half = std::max(size, 1) / 2;
    const Cell first{centre.x - half, centre.y - half};
    const Cell last{centre.x + half, centre.y + half};
    // Both corners are tested first because the scan itself judges cells off the map by the mask,
    // whereas a footprint must lie wholly inside for any mask.
    return Contains(first) && Contains(last) && ImpassRectPassable(first, last, *this, mask);
}

bool ImpassMap::ScanRect(const std::vector<uint8_t>& layer, const Cell& first, const Cell& last,
                         uint8_t mask) const
{
    if (first.y > last.y || first.x > last.x)
    {
        return true;
    }
    const Cell low{std::max(first.x, 0), std::max(first.y, 0)};
    const Cell high{std::min(last.x, m_width - 1), std::min(last.y, m_height - 1)};
    // A cell cut off lies outside the map and bars the mover as kBlocked does.
    if ((!(low == first) || !(high == last)) && (mask & static_cast<uint8_t>(~kBlocked)) == 0)
    {
        return false;
    }
    for (int32_t y = low.y; y <= high.y; ++y)
    {
        for (int32_t x = low.x; x <= high.x; ++x)
        {
            // One unbarred class is enough: mask 0x30 on 0x1E leaves 0x20 and passes, while on
            // 0xBE it leaves 0 and fails.
            if ((mask & static_cast<uint8_t>(~layer[Index(x, y)])) == 0)
            {
                return false;
            }
        }
    }
    return true;
}

bool ImpassRectPassable(const ImpassMap::Cell& first, const ImpassMap::Cell& last,
                        const ImpassMap& map, uint8_t mask)
{
    return map.ScanRect(map.m_cells, first, last, mask);
}

bool ImpassRectPassableIB(const ImpassMap::Cell& first, const ImpassMap::Cell& last,
                          const ImpassMap& map, uint8_t mask)
{
    return map.ScanRect(map.m_terrainCells, first, last, mask);
}

void ImpassMap::Save(fs::Chunky& chunky) const
{
    const uint32_t checksum = ComputeParameterChecksum();
    dbTracef("ImpassMap Save CRC");
    for (const float value : m_tuning)
    {
        dbTracef("  :  %d", static_cast<int32_t>(FloatBits(value)));
    }
    dbTracef("  g: %d", static_cast<int32_t>(checksum));
    chunky.WriteDataChunk(kChunkId, kChunkVersion, fs::Chunky::kAnyReader, "Impass Map");
    // Load reads these fields back in the same order, so any change to the layout needs a new
    // kChunkVersion. The current layer is written with its stamps in it.
    chunky.GetAdapter().WriteUInt32(checksum);
    chunky.GetAdapter().WriteFloat(1.0f);
    ToGrid(m_cells, m_width, m_height).Write(chunky.GetAdapter());
    ToGrid(m_terrainCells, m_width, m_height).Write(chunky.GetAdapter());
    chunky.PopChunk();
    if (!m_override.IsEmpty())
    {
        WriteByteGridChunk(chunky, kOverrideId.Value(), kOverrideVersion, nullptr, m_override);
    }
}

void ImpassMap::Load(fs::Chunky& chunky, float playWidth, float playLength)
{
    // Clearing first means that an exception from any read below leaves the map unbuilt and not
    // half filled.
    Clear();
    // The sizes are worked out exactly as Generate does it, so a saved map fits when the play area
    // yields the same cell counts, even if its metres differ slightly.
    const auto width = static_cast<uint32_t>(CellsFor(playWidth));
    const auto height = static_cast<uint32_t>(CellsFor(playLength));
    fs::Chunky::ChunkHeader next;
    if (chunky.PeekNextChunk(next) && !next.IsFolder() && next.GetId() == kChunkId)
    {
        if (next.GetVersion() != kChunkVersion)
        {
            dbTracef("MOD -- Impass map version %u is not read; it is generated",
                     next.GetVersion());
            chunky.SkipNextChunk();
        }
        else
        {
            const fs::Chunky::ChunkHeader header = chunky.ReadDataChunk(kChunkId, kChunkVersion);
            // The checksum and the float after it take 8 bytes. The check also keeps the unsigned
            // subtraction of 8 below from wrapping round.
            if (header.GetSize() < 8)
            {
                throw fs::Chunky::Exception("IMPS: truncated");
            }
            const uint32_t stored = chunky.GetAdapter().ReadUInt32();
            const uint32_t own = ComputeParameterChecksum();
            dbTracef("ImpassMap Load CRC");
            for (const float value : m_tuning)
            {
                dbTracef("  :  %d", static_cast<int32_t>(FloatBits(value)));
            }
            dbTracef("  g: %d", static_cast<int32_t>(own));
            dbTracef("  f: %d", static_cast<int32_t>(stored));
            chunky.GetAdapter().ReadFloat();
            ByteGrid cells;
            ByteGrid terrain;
            cells.Read(chunky.GetAdapter(), header.GetSize() - 8);
            // The 16 is made up of those 8 leading bytes and 8 that the first grid takes besides
            // its cells. For two grids of 10 by 10 in a chunk of 224 bytes, the first may read 216
            // and the second 224 - 16 - 100 = 108.
            terrain.Read(chunky.GetAdapter(), header.GetSize() - 16 - cells.GetCells().size());
            // The chunk is closed before the grids are judged, so that a map turned down still
            // leaves the stream at the override chunk that may follow.
            chunky.PopChunk();
            const bool fits = cells.GetWidth() == width && cells.GetHeight() == height &&
                              terrain.GetWidth() == width && terrain.GetHeight() == height;
            if (!fits)
            {
                dbTracef(
                    "MOD -- Saved impass map of %ux%u does not fit the play area of %ux%u cells",
                    cells.GetWidth(), cells.GetHeight(), width, height);
            }
            // Nothing was written to the members before this point, so a mismatch leaves the map
            // as Clear left it, and IsBuilt tells the caller to generate.
            if (fits && own == stored)
            {
                m_width = static_cast<int32_t>(width);
                m_height = static_cast<int32_t>(height);
                m_halfWidth = static_cast<float>(m_width) * 0.5f;
                m_halfHeight = static_cast<float>(m_height) * 0.5f;
                m_cells = cells.GetCells();
                m_terrainCells = terrain.GetCells();
                m_built = true;
                m_loaded = true;
                m_current = true;
            }
        }
    }
    if (chunky.PeekNextChunk(next) && !next.IsFolder() && next.GetId() == kOverrideId)
    {
        if (next.GetVersion() != kOverrideVersion)
        {
            dbTracef("MOD -- Impass override layer version %u is not read", next.GetVersion());
            chunky.SkipNextChunk();
            return;
        }
        const fs::Chunky::ChunkHeader header = chunky.ReadDataChunk(kOverrideId, kOverrideVersion);
        ByteGrid layer;
        layer.Read(chunky.GetAdapter(), header.GetSize());
        chunky.PopChunk();
        if (layer.GetWidth() == width && layer.GetHeight() == height)
        {
            // The layer is kept even when the saved map was turned down, so the generation that
            // then follows can apply it.
            m_override = std::move(layer);
        }
        else
        {
            dbTracef("MOD -- Impass override layer of %ux%u does not fit the play area; dropped",
                     layer.GetWidth(), layer.GetHeight());
        }
    }
}
