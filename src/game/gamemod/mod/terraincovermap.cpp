/*
 * Holds two byte grids of equal size: the live cover types and the base types beneath them.
 * Generate or Load fills both; disc and box painting then write the live grid alone, PaintCell
 * writes both, and RestoreBox copies base types back over the live ones. Disc and box changes are
 * told to the callback before the write, while Generate, Load, Clear and PaintCell are silent. The
 * default type and the type count belong in place first, since Generate fills with the one and
 * Load checks stored cells against the other.
 */
#include "game/gamemod/mod/terraincovermap.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/debug/content.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/simbase/pathfinding/boxcells.h"
#include "game/gamemod/simulation/simbase/pathfinding/discspans.h"

namespace
{
constexpr fs::ChunkId kChunkId("TCVR");
constexpr uint32_t kOldestVersion = 2003;

// Types at or above the count fall back to the default, kNone included: with a count of 5 and a
// default of 2, cells holding 5 to 255 become 2 and those holding 0 to 4 stay.
void Remap(ByteGrid& grid, uint32_t count, uint8_t defaultType)
{
    for (uint32_t y = 0; y < grid.GetHeight(); ++y)
    {
        for (uint32_t x = 0; x < grid.GetWidth(); ++x)
        {
            if (grid.Get(x, y) >= count)
            {
                grid.Set(x, y, defaultType);
            }
        }
    }
}
}  // namespace

TerrainCoverMap::TerrainCoverMap()
{
    const FamilyManager* families = FamilyManager::Instance();
    if (families != nullptr)
    {
        const FamilyTable& cover = families->GetFamily(FamilyManager::kTypeCover);
        const int32_t defaultIndex = cover.defaultIndex < 0 ? kNone : cover.defaultIndex;
        if (defaultIndex > 254)
        {
            dbContent::LogMessage(dbContent::MT_Warning, dbContent::CT_Data, "TerrainCoverMap",
                                  "Default cover type out of range, attributes may be out of "
                                  "sync with code or map");
        }
        // The clamp has to come before the narrowing cast, which would turn an index of 300 into
        // 44.
        SetCoverTypes(static_cast<uint8_t>(std::min(defaultIndex, 255)),
                      static_cast<uint32_t>(cover.typeNames.size()));
    }
}

void TerrainCoverMap::SetCoverTypes(uint8_t defaultType, uint32_t count)
{
    m_defaultType = defaultType;
    m_coverTypeCount = count;
}

void TerrainCoverMap::Generate(uint32_t width, uint32_t height)
{
    m_coverTypes.Assign(width, height, m_defaultType);
    m_secondary.Assign(width, height, m_defaultType);
    m_generated = true;
    m_loadedFromFile = false;
    // The checksum starts afresh and takes only the two sizes, width first as in Load, so a
    // generated and a loaded map of the same size agree.
    m_checksum = CRC();
    CRC::AddUInt32(&width, m_checksum);
    CRC::AddUInt32(&height, m_checksum);
}

void TerrainCoverMap::Clear()
{
    m_coverTypes.Clear();
    m_secondary.Clear();
    m_checksum = CRC();
    m_generated = false;
    m_loadedFromFile = false;
}

uint8_t TerrainCoverMap::GetCoverType(const Math::Vector2f& position) const
{
    // Half the grid's size in cells goes in as the offset, because the world origin lies at the
    // middle of the map.
    const PathCell cell = GroundDynamicsUtils::WorldToCell(
        position.x, position.y, static_cast<float>(m_coverTypes.GetWidth()) * 0.5f,
        static_cast<float>(m_coverTypes.GetHeight()) * 0.5f);
    if (cell.x < 0 || cell.y < 0 || static_cast<uint32_t>(cell.x) >= m_coverTypes.GetWidth() ||
        static_cast<uint32_t>(cell.y) >= m_coverTypes.GetHeight())
    {
        return kNone;
    }
    return m_coverTypes.Get(static_cast<uint32_t>(cell.x), static_cast<uint32_t>(cell.y));
}

void TerrainCoverMap::PaintDisc(const Math::Vector2f& centre, float radius, uint8_t coverType)
{
    // The negated comparison turns a NaN radius away too.
    if (!(radius > 0.0f) || m_coverTypes.IsEmpty())
    {
        return;
    }
    const auto width = static_cast<int32_t>(m_coverTypes.GetWidth());
    const auto height = static_cast<int32_t>(m_coverTypes.GetHeight());
    const PathCell cell = GroundDynamicsUtils::WorldToCell(
        centre.x, centre.y, static_cast<float>(width) * 0.5f, static_cast<float>(height) * 0.5f);
    // Whole cells, at least one; far beyond any map the rasteriser's limit holds.
    const float whole = std::floor(std::fmin(radius, 1000.0f));
    // A radius of 0.4 floors to 0 and is raised to 1, 3.7 gives 3, and anything above 1000 is held
    // at 1000, which also keeps the cast in range.
    const int32_t cells = std::max(static_cast<int32_t>(whole), 1);
    RasteriseDiscSpans(cells, cell.x, cell.y, width, height,
                       [&](int32_t first, int32_t row, int32_t count)
                       {
                           const auto uy = static_cast<uint32_t>(row);
                           // Every changing cell of the span is told before any is written.
                           if (m_onCellChanged)
                           {
                               // A callback that reads the grid still finds the old types across
                               // this whole span, though spans handled earlier are already
                               // written.
                               for (int32_t x = first; x < first + count; ++x)
                               {
                                   if (m_coverTypes.Get(static_cast<uint32_t>(x), uy) != coverType)
                                   {
                                       m_onCellChanged(x, row, coverType);
                                   }
                               }
                           }
                           for (int32_t x = first; x < first + count; ++x)
                           {
                               // The base grid is left alone, so a later RestoreBox over these
                               // cells replaces the painted type with the base type.
                               m_coverTypes.Set(static_cast<uint32_t>(x), uy, coverType);
                           }
                       });
}

void TerrainCoverMap::PaintCover(const Math::Vector2f& centre, float radius, int32_t coverKind)
{
    // The range is tested on the wide integer, since the cast would turn 256 into 0; 255 is
    // refused because it is kNone.
    if (coverKind >= 0 && coverKind < kNone)
    {
        PaintDisc(centre, radius, static_cast<uint8_t>(coverKind));
    }
}

void TerrainCoverMap::StampBox(const Math::OBB2f& box, uint8_t coverType)
{
    ChangeCellsInBox(box, [coverType](uint32_t, uint32_t) { return coverType; });
}

void TerrainCoverMap::RestoreBox(const Math::OBB2f& box)
{
    ChangeCellsInBox(box, [this](uint32_t x, uint32_t y) { return m_secondary.Get(x, y); });
}

// Shared loop behind StampBox and RestoreBox; newType(x, y) yields the type a cell is to end with.
// Unlike PaintDisc it tells and writes one cell at a time, so a callback sees earlier cells of the
// same row already changed.
template <class NewType>
void TerrainCoverMap::ChangeCellsInBox(const Math::OBB2f& box, NewType&& newType)
{
    if (m_coverTypes.IsEmpty())
    {
        return;
    }
    const auto width = static_cast<int32_t>(m_coverTypes.GetWidth());
    const auto height = static_cast<int32_t>(m_coverTypes.GetHeight());
    ForEachCellRowInBox(box, static_cast<float>(width) * 0.5f, static_cast<float>(height) * 0.5f,
                        width, height,
                        [&](int32_t row, int32_t first, int32_t last)
                        {
                            for (int32_t x = first; x <= last; ++x)
                            {
                                const auto ux = static_cast<uint32_t>(x);
                                const auto uy = static_cast<uint32_t>(row);
                                const uint8_t type = newType(ux, uy);
                                // Skipping equal cells limits the callback to real changes:
                                // stamping the same box twice in a row tells nothing the second
                                // time.
                                if (m_coverTypes.Get(ux, uy) == type)
                                {
                                    continue;
                                }
                                if (m_onCellChanged)
                                {
                                    m_onCellChanged(x, row, type);
                                }
                                m_coverTypes.Set(ux, uy, type);
                            }
                        });
}

void TerrainCoverMap::PaintCell(int32_t column, int32_t row, uint8_t coverType)
{
    if (column >= 0 && row >= 0)
    {
        m_coverTypes.Set(static_cast<uint32_t>(column), static_cast<uint32_t>(row), coverType);
        m_secondary.Set(static_cast<uint32_t>(column), static_cast<uint32_t>(row), coverType);
    }
}

void TerrainCoverMap::Save(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk(kChunkId, kChunkVersion);
    // Count, live grid, base grid: Load reads them back in exactly this order.
    chunky.GetAdapter().WriteUInt32(m_coverTypeCount);
    m_coverTypes.Write(chunky.GetAdapter());
    m_secondary.Write(chunky.GetAdapter());
    chunky.PopChunk();
}

void TerrainCoverMap::Load(fs::Chunky& chunky, uint32_t width, uint32_t height)
{
    // Dropped first, so each early return or throw leaves IsLoaded false, while the grids and
    // IsBuilt keep their earlier state.
    m_loadedFromFile = false;
    fs::Chunky::ChunkHeader next;
    // Peeking leaves a chunk of another kind unread for the next reader.
    if (!chunky.PeekNextChunk(next))
    {
        dbTracef("WARNING: Terrain Cover Map is not in the file - level needs to be re-saved!");
        return;
    }
    if (next.IsFolder() || next.GetId() != kChunkId || next.GetVersion() < kOldestVersion ||
        next.GetVersion() > kChunkVersion)
    {
        dbTracef(
            "WARNING: Terrain Cover Map is an unsupported version.  Level needs to be "
            "re-saved!");
        return;
    }
    const fs::Chunky::ChunkHeader header = chunky.ReadDataChunk(kChunkId, kChunkVersion);
    if (header.GetSize() < 4)
    {
        throw fs::Chunky::Exception("TCVR: truncated");
    }
    const uint32_t storedCount = chunky.GetAdapter().ReadUInt32();
    // Both grids are read into locals, so a failed read or a wrong size cannot leave the members
    // half replaced.
    ByteGrid types;
    ByteGrid secondary;
    types.Read(chunky.GetAdapter(), header.GetSize() - 4);
    // The 12 is the 4 bytes of the count plus the 8 the first grid takes besides its cells. With
    // two 10x10 grids the chunk has 220 bytes: the first read may use 216, the second 220 - 12 -
    // 100 = 108.
    secondary.Read(chunky.GetAdapter(), header.GetSize() - 12 - types.GetCells().size());
    // Popped before the sizes are judged, so the stream stands past the chunk even when the map is
    // turned down.
    chunky.PopChunk();
    if (types.GetWidth() != width || types.GetHeight() != height || secondary.GetWidth() != width ||
        secondary.GetHeight() != height)
    {
        dbTracef("MOD -- The terrain cover map of %ux%u does not fit the map of %ux%u cells",
                 types.GetWidth(), types.GetHeight(), width, height);
        return;
    }
    if (m_coverTypeCount != 0 && storedCount != m_coverTypeCount)
    {
        Remap(types, m_coverTypeCount, m_defaultType);
        Remap(secondary, m_coverTypeCount, m_defaultType);
    }
    else if (m_coverTypeCount == 0)
    {
        // Without a count of its own the map adopts the stored one and takes the cells as they
        // are.
        m_coverTypeCount = storedCount;
    }
    m_coverTypes = std::move(types);
    m_secondary = std::move(secondary);
    m_checksum = CRC();
    CRC::AddUInt32(&width, m_checksum);
    CRC::AddUInt32(&height, m_checksum);
    m_generated = true;
    m_loadedFromFile = true;
}

void TerrainCoverMap::GetSyncToken(CRCBlock& block, bool detailed) const
{
    static const Dictionary::Key s_crc = keyedCRCEntry::s_dictionary.GetKey("TerrainCoverMap");
    static const Dictionary::Key s_quant =
        keyedCRCEntry::s_dictionary.GetKey("TerrainCoverMap Quant");
    static const Dictionary::Key s_cells =
        keyedCRCEntry::s_dictionary.GetKey("TerrainCoverMap Cells");

    // Painting does not touch m_checksum, so maps of equal size whose cells differ are told apart
    // only by the detailed CRC below.
    AddCRCValues(block, CRCField{s_crc, m_checksum.crc}, CRCField{s_quant, m_checksum.byteCount});
    if (detailed)
    {
        AddCRCValue(block, s_cells, m_coverTypes.ComputeCRC());
    }
}
