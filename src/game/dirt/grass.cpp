/*
 * Manages a terrain's grass: the named types, the blades they share, the texture pack of the blade
 * images and one optional cell grid per chunk. A cell stores its type as a one-based position in
 * the type list, with 0 for no grass, so removing a type also renumbers the cells. Types hold raw
 * pointers into the blade list, so a change to either list has to be followed by Rebuild, which
 * reads the files again, links entries to blades and refills the pack. The terrain detail setting
 * is read once and decides whether grass exists at all and how large the pack's pages are.
 */
#include "game/dirt/grass.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>

#include "engine/base/stringhelpers.h"
#include "engine/debug/content.h"
#include "engine/debug/trace.h"
#include "engine/prismel/device.h"
#include "engine/prismel/texture.h"
#include "engine/util/dictionary.h"
#include "engine/util/systemconfig.h"
#include "game/dirt/grassfiles.h"
#include "game/dirt/grassgeometry.h"
#include "shared/renderanim/texturepack.h"
#include "shared/renderanim/textureset.h"

namespace Dirt
{
namespace
{
constexpr int kContentGrass = 12;  // the content type of grass messages
// Lies outside the valid levels 0 to 2, so it cannot be mistaken for a setting that was read.
constexpr int32_t kDetailNotRead = -2;
constexpr int32_t kFullDetail = 2;
constexpr uint32_t kPageWidth = 1024;
constexpr uint32_t kPageHeight = 512;
constexpr float kHeightScale = 1.0f / 255.0f;

// The kept "TerrainDetail"; written once on the main thread (kDetailNotRead until then).
std::atomic<int32_t> g_terrainDetail{kDetailNotRead};

// Type and blade names match without regard to case throughout. The copies supply the terminating
// null that a string_view does not guarantee.
bool SameName(std::string_view a, std::string_view b)
{
    return ast::StringEqualNoCase(std::string(a).c_str(), std::string(b).c_str());
}

using QuadVertices = std::array<Math::Vector3f, 4>;
using ShapeBase = std::array<QuadVertices, 3>;

// Shape 0: a star of three quads leaning 30 degrees from vertical; shape 1: three vertical
// quads crossing at 60 degrees.
constexpr std::array<ShapeBase, kGrassShapes> kShapeBases = {{
    {{
        {{{-0.5f, 0.0f, 0.1f}, {0.5f, 0.0f, 0.1f}, {-0.5f, 0.1732f, 0.2f}, {0.5f, 0.1732f, 0.2f}}},
        {{{-0.1634f, 0.0f, -0.483f},
          {0.3366f, 0.0f, 0.383f},
          {-0.0768f, 0.1732f, -0.533f},
          {0.4232f, 0.1732f, 0.333f}}},
        {{{0.1634f, 0.0f, -0.483f},
          {-0.3366f, 0.0f, 0.383f},
          {0.0768f, 0.1732f, -0.533f},
          {-0.4232f, 0.1732f, 0.333f}}},
    }},
    {{
        {{{-0.5f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.0f}, {-0.5f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}}},
        {{{-0.25f, 0.0f, -0.433f},
          {0.25f, 0.0f, 0.433f},
          {-0.25f, 0.5f, -0.433f},
          {0.25f, 0.5f, 0.433f}}},
        {{{0.25f, 0.0f, -0.433f},
          {-0.25f, 0.0f, 0.433f},
          {0.25f, 0.5f, -0.433f},
          {-0.25f, 0.5f, 0.433f}}},
    }},
}};

// A seed of the grid's layout: every terrain of one layout gets the same tufts.
uint32_t GridSeed(const TerrainGrid& grid)
{
    uint32_t seed = 0x9E3779B9u;
    // Multiplying after each xor makes the order count, so swapping width and height gives another
    // seed. Spacing and samples per chunk do not enter, so grids that differ only in those share
    // their tufts.
    for (const uint32_t value : {grid.width, grid.height, grid.chunksX, grid.chunksZ})
    {
        seed = (seed ^ value) * 16777619u;
    }
    return seed;
}

// Halvings of the pack's page size: detail 2 gives 0, detail 1 gives 1 and detail 0 gives 2. At
// detail 1 the 1024 by 512 page becomes 512 by 256.
int32_t DetailShift()
{
    return std::max(0, kFullDetail - GetGrassTerrainDetail());
}
}  // namespace

// Reads the setting on first use and then answers from the kept value, so a later change of the
// setting shows only after ResetGrassTerrainDetail. A first call made before the configuration is
// initialized keeps full detail in the same way.
int32_t GetGrassTerrainDetail()
{
    // Relaxed order is enough because the number stands alone; no other data is published through
    // it.
    int32_t detail = g_terrainDetail.load(std::memory_order_relaxed);
    if (detail == kDetailNotRead)
    {
        detail = kFullDetail;
        if (SystemConfig::IsInitialized())
        {
            const int32_t setting =
                SystemConfig::Instance().GetSetting(Dictionary::Instance().GetKey("TerrainDetail"));
            // The unset value is tested before the clamp, which would otherwise turn it into an
            // ordinary level. A setting of 5 becomes 2.
            detail =
                setting == SystemConfig::kUnset ? kFullDetail : std::clamp(setting, 0, kFullDetail);
        }
        g_terrainDetail.store(detail, std::memory_order_relaxed);
    }
    return detail;
}

bool IsGrassEnabled()
{
    return GetGrassTerrainDetail() > 0;
}

// Only forgets the kept value; the next query reads the setting again. A manager that already
// exists keeps its pack until it is rebuilt.
void ResetGrassTerrainDetail()
{
    g_terrainDetail.store(kDetailNotRead, std::memory_order_relaxed);
}

// Precomputes every variant of both base shapes, so that a cell needs to store only a small
// variant number. The draws come in a fixed order, so the same generator state gives the same
// table.
GrassTuftShapes GrassTuftShapes::Build(Random& random)
{
    GrassTuftShapes table;
    for (uint32_t shape = 0; shape < kGrassShapes; ++shape)
    {
        for (uint32_t k = 0; k < kGrassVariants; ++k)
        {
            Variant& variant = table.shapes[shape][k];
            float angle = 0.0f;
            // Variant 0 stays the unrotated base shape and takes no draws.
            if (k != 0)
            {
                const float quarter = std::numbers::pi_v<float> / 4.0f;
                // Each variant turns around its own multiple of 45 degrees, with a random shift
                // centred on it: for k = 1 a draw of 0.5 gives exactly 45 degrees, a draw of 0
                // gives 22.5.
                angle = static_cast<float>(k) * quarter + random.GetUnitInclusive() * quarter -
                        quarter / 2.0f;
                variant.offset.x = random.GetUnitInclusive() - 0.5f;
                variant.offset.z = random.GetUnitInclusive() - 0.5f;
            }
            const float c = std::cos(angle);
            const float s = std::sin(angle);
            for (size_t q = 0; q < 3; ++q)
            {
                Quad& quad = variant.quads[q];
                for (size_t v = 0; v < 4; ++v)
                {
                    const Math::Vector3f& base = kShapeBases[shape][q][v];
                    // A rotation about the vertical axis; y is untouched, so the tuft keeps its
                    // height and its foot stays on the ground.
                    quad.vertex[v] = k == 0 ? base
                                            : Math::Vector3f{base.x * c + base.z * s, base.y,
                                                             -base.x * s + base.z * c};
                }
                // Vertices 0 and 1 are the foot and 2 and 3 the top, so these differences run
                // along the foot and up the blade. They are perpendicular in the base shapes,
                // which leaves the cross product at unit length.
                quad.edge = Math::Normalized(quad.vertex[1] - quad.vertex[0]);
                quad.up = Math::Normalized(quad.vertex[2] - quad.vertex[0]);
                quad.normal = Math::Cross(quad.edge, quad.up);
            }
        }
    }
    return table;
}

// The shape table draws from m_random first, and the later cell variants and jitters continue the
// same sequence. All chunks start without a cell grid.
GrassManager::GrassManager(const TerrainGrid& grid)
    : m_grid(grid),
      m_random(GridSeed(grid)),
      m_cells(static_cast<size_t>(grid.chunksX) * grid.chunksZ)
{
    m_shapes = GrassTuftShapes::Build(m_random);
}

GrassManager::~GrassManager() = default;

// The save chunks

std::unique_ptr<GrassManager> GrassManager::Load(fs::Chunky& reader, const TerrainGrid& grid)
{
    // The record is read before the test, so the reader has moved past it even when no manager is
    // returned.
    const GrassManagerRecord record = ReadGrassManagerRecord(reader);
    if (!IsGrassEnabled() || !record.enabled)
    {
        return nullptr;
    }
    auto manager = std::make_unique<GrassManager>(grid);
    manager->m_bounds = record.bounds;
    manager->m_extra = record.extra;
    for (const std::string& name : record.typeNames)
    {
        manager->AddType(name);  // a type that cannot be added is left out
    }
    // One rebuild after all types are added; until then no entry is linked to a blade.
    manager->Rebuild();
    return manager;
}

void GrassManager::Save(fs::Chunky& writer) const
{
    GrassManagerRecord record;
    record.enabled = true;
    record.bounds = m_bounds;
    record.extra = m_extra;
    for (const GrassType& type : m_types)
    {
        // List order matters, since the cells store positions in it. Blades are not written,
        // because AddType finds them again through the type files.
        record.typeNames.push_back(type.name);
    }
    WriteGrassManagerRecord(writer, record);
}

void GrassManager::LoadCells(fs::Chunky& reader, uint32_t column, uint32_t row)
{
    std::unique_ptr<GrassCellGrid> cells = ReadGrassCells(reader, GetCellsPerChunkSide());
    // When no cells come back, the chunk keeps what it had.
    if (cells != nullptr)
    {
        SetCells(column, row, std::move(cells));
    }
}

void GrassManager::SaveCells(fs::Chunky& writer, uint32_t column, uint32_t row) const
{
    WriteGrassCells(writer, GetCells(column, row));
}

// Types and blades

bool GrassManager::AddType(std::string_view name)
{
    uint32_t existing = 0;
    if (FindType(name, existing))
    {
        return true;
    }
    const std::string typeName(name);
    if (m_types.size() >= kMaxGrassTypes)
    {
        dbContent::LogMessage(1, kContentGrass, typeName.c_str(),
                              "Unable to add grass type - internal limited of '%d' exceeded!",
                              static_cast<int>(kMaxGrassTypes));
        return false;
    }
    const std::optional<GrassTypeFile> file = LoadGrassTypeFile(name);
    const std::string path = GrassTypePath(name);
    if (!file)
    {
        dbContent::LogMessage(0, kContentGrass, path.c_str(), "Content Missing!");
        return false;
    }
    // New blades are collected here first, so that hitting the limit halfway leaves both lists as
    // they were.
    std::vector<std::string> queued;
    for (const std::string& blade : file->allBladeNames)
    {
        // The queue is searched too, since a type file may name the same new blade twice.
        const bool known =
            std::any_of(m_blades.begin(), m_blades.end(),
                        [&](const GrassBlade& b) { return SameName(b.name, blade); }) ||
            std::any_of(queued.begin(), queued.end(),
                        [&](const std::string& q) { return SameName(q, blade); });
        if (known)
        {
            continue;
        }
        if (m_blades.size() + queued.size() + 1 > kMaxGrassBlades)
        {
            dbContent::LogMessage(
                1, kContentGrass, blade.c_str(),
                "Unable to add blade for grass type '%s' - internal limited of '%d' exceeded!",
                path.c_str(), static_cast<int>(kMaxGrassBlades));
            return false;
        }
        queued.push_back(blade);
    }
    GrassType type;
    type.name = typeName;
    m_types.push_back(std::move(type));
    for (std::string& blade : queued)
    {
        GrassBlade added;
        added.name = std::move(blade);
        m_blades.push_back(std::move(added));
    }
    return true;
}

// Drops the type, then the blades no other type uses, then moves the cells' numbers down to match
// the shorter list.
void GrassManager::RemoveType(std::string_view name)
{
    uint32_t index = 0;
    if (!FindType(name, index))
    {
        dbTracef(
            "GRASS -- The grass type '%s' cannot be removed because it is not in the "
            "current set of types!",
            std::string(name).c_str());
        return;
    }
    m_types.erase(m_types.begin() + index);
    // The blades no remaining type names, by position before anything moves.
    std::vector<bool> named(m_blades.size(), false);
    for (const GrassType& type : m_types)
    {
        for (uint32_t e = 0; e < type.bladeCount; ++e)
        {
            // An entry whose blade was not found holds null and keeps nothing alive.
            if (const GrassBlade* blade = type.blade[e])
            {
                for (size_t b = 0; b < m_blades.size(); ++b)
                {
                    named[b] = named[b] || SameName(m_blades[b].name, blade->name);
                }
            }
        }
    }
    // Going backwards, an erase shifts only positions already visited, so named[b] still belongs
    // to m_blades[b].
    for (size_t b = m_blades.size(); b-- > 0;)
    {
        if (!named[b])
        {
            m_blades.erase(m_blades.begin() + static_cast<std::ptrdiff_t>(b));
        }
    }
    for (GrassType& type : m_types)
    {
        // The erases moved or destroyed the blades these pointers referred to.
        type.blade.fill(nullptr);  // the rebuild finds them again
    }
    // Cells count types from 1, so list position 2 is cell number 3.
    RenumberCells(index + 1);
    Rebuild();
}

// Turns every cell of the old type into the new one, adding the new type if needed, and then
// removes the old. False means that the old type is unknown or the new one could not be added, and
// no cell has changed.
bool GrassManager::ReplaceType(std::string_view oldName, std::string_view newName)
{
    uint32_t oldIndex = 0;
    if (!FindType(oldName, oldIndex))
    {
        return false;
    }
    uint32_t newIndex = 0;
    if (!FindType(newName, newIndex))
    {
        if (!AddType(newName))
        {
            return false;
        }
        // Has to come before RemoveType below, which keeps only blades that some type points to;
        // without the links the new type's own blades would be dropped.
        Rebuild();
        FindType(newName, newIndex);
    }
    const auto o = static_cast<uint8_t>(oldIndex + 1);
    const auto n = static_cast<uint8_t>(newIndex + 1);
    for (const std::unique_ptr<GrassCellGrid>& grid : m_cells)
    {
        if (grid == nullptr)
        {
            continue;
        }
        for (GrassCell& cell : grid->cells)
        {
            if (cell.type != o)
            {
                continue;
            }
            // The converted cell gets a fresh variant and jitter, while its burnt and kept marks
            // survive.
            cell.variant = static_cast<uint8_t>(m_random.GetMax(kGrassVariants));
            const auto jitter = static_cast<uint8_t>(m_random.GetMax(32));
            cell.flags = static_cast<uint8_t>(
                jitter | (cell.flags & (GrassCell::kBurntFlag | GrassCell::kKeptFlag)));
            cell.type = n;
        }
    }
    // The cells are converted first, because removal resets those still carrying the old number.
    // With old number 2 and new number 4, cells go from 2 to 4, and the removal then lowers them
    // to 3, where the new type now stands. For equal names the type stays and only the cells are
    // redrawn.
    if (!SameName(oldName, newName))
    {
        RemoveType(oldName);
    }
    return true;
}

// Takes the one-based number stored in cells, not a list position, and leaves the type list alone.
void GrassManager::RemoveTypeFromCells(uint32_t number)
{
    RenumberCells(number);
}

void GrassManager::RenumberCells(uint32_t removed)
{
    for (const std::unique_ptr<GrassCellGrid>& grid : m_cells)
    {
        if (grid == nullptr)
        {
            continue;
        }
        for (GrassCell& cell : grid->cells)
        {
            // The reduced number is written back in every branch except the reset. Removing 2
            // turns 3 into 2, clears 2 and leaves 1 as it is.
            const uint32_t t = cell.type % kMaxGrassTypes;
            if (t > removed)
            {
                cell.type = static_cast<uint8_t>(t - 1);
            }
            else if (t == removed)
            {
                ResetCell(cell);
            }
            else
            {
                cell.type = static_cast<uint8_t>(t);
            }
        }
    }
}

// Leaves a cell without grass but with a new variant and jitter ready for later use. The whole
// flags byte is replaced, so burnt and kept marks are not carried over.
void GrassManager::ResetCell(GrassCell& cell)
{
    cell.slopeX = 0.0f;
    cell.slopeZ = 0.0f;
    cell.height = 0.0f;
    cell.type = 0;
    cell.density = 255;
    cell.variant = static_cast<uint8_t>(m_random.GetMax(kGrassVariants));
    cell.flags = static_cast<uint8_t>(m_random.GetMax(32));
}

// True the first time a kind and value pair is seen since the last Rebuild, which lets a caller
// report a problem once instead of repeatedly.
bool GrassManager::FirstReport(uint32_t kind, uint32_t value) const
{
    return m_reported.insert({kind, value}).second;
}

// Restores everything derived from the two lists: blade values, entries, links and the pack. It
// adds no blades, so a name newly written into a type file stays unlinked until AddType has
// brought that blade in.
void GrassManager::Rebuild()
{
    m_reported.clear();
    m_pack.reset();
    // Points at a page obtained from the pack just released, so it must not outlive it.
    m_firstPage = nullptr;
    for (GrassType& type : m_types)
    {
        type.blade.fill(nullptr);
    }
    for (size_t i = 0; i < m_blades.size(); ++i)
    {
        GrassBlade& blade = m_blades[i];
        // A blade whose file does not load keeps its previous values.
        if (const std::optional<GrassBladeFile> file = LoadGrassBladeFile(blade.name))
        {
            blade.scale = file->scale;
            blade.tint = file->tint;
            blade.tintVariation = file->tintVariation;
        }
        blade.index = static_cast<uint32_t>(i);
    }
    for (GrassType& type : m_types)
    {
        const std::optional<GrassTypeFile> file = LoadGrassTypeFile(type.name);
        if (!file)
        {
            // Without its file the type has no entries: nothing of it is drawn.
            type.bladeCount = 0;
            continue;
        }
        uint32_t count = 0;
        for (const GrassTypeFile::Entry& entry : file->entries)
        {
            // A shape the table does not have draws the first.
            type.mesh[count] = entry.mesh < kGrassShapes ? entry.mesh : 0;
            type.tufts[count] = std::min(entry.tufts, kMaxGrassTufts);
            type.blade[count] = nullptr;
            for (const GrassBlade& blade : m_blades)
            {
                if (SameName(blade.name, entry.bladeName))
                {
                    // Points into m_blades itself and holds only while that vector does not
                    // change.
                    type.blade[count] = &blade;
                    break;
                }
            }
            // The entry keeps its slot with a null blade, so users of the entries must check the
            // pointer.
            if (type.blade[count] == nullptr)
            {
                dbTracef(
                    "GRASS -- Grass type specifies the blade '%s', but it is not in the "
                    "current set of blades!",
                    entry.bladeName.c_str());
            }
            type.height[count].fill(0.0f);
            for (size_t h = 0; h < entry.heights.size() && h < kMaxGrassHeights; ++h)
            {
                // File heights are fractions of 255: a value of 51 with a type scale of 2 gives
                // 0.4. Slots beyond the file's list stay 0.
                type.height[count][h] = entry.heights[h] * kHeightScale * file->scale;
            }
            ++count;
        }
        type.bladeCount = count;
    }
    RebuildTexturePack();
}

// Acquires all fragments, commits them together and only then reads back where each one landed.
void GrassManager::RebuildTexturePack()
{
    if (pm::Device::Instance() == nullptr)
    {
        return;  // nothing to place textures on
    }
    const int32_t shift = DetailShift();
    TexturePackPageDesc desc;
    desc.Init({{std::max(1u, kPageWidth >> shift), std::max(1u, kPageHeight >> shift),
                pm::Texture::kTexelDXT3, "Grass texture pack"}},
              false, true, shift, false, false, 0, TexturePackPageDesc::kUVExact, "Grass pack",
              nullptr, 0);
    m_pack = std::make_unique<ra::TexturePack>("Grass pack", desc);
    for (GrassBlade& blade : m_blades)
    {
        for (uint32_t t = 0; t < GrassBlade::kTextures; ++t)
        {
            // Cleared first, so a texture that is skipped below keeps an empty rectangle and not
            // one from the previous pack.
            blade.u[t] = blade.v[t] = blade.width[t] = blade.height[t] = 0.0f;
            const std::string path =
                std::string(kGrassTextureFolder) + GrassBladeTextureName(blade.name, t);
            blade.fragment[t] = m_pack->AcquireFragment(path.c_str(), 0, 0, true);
        }
    }
    m_pack->CommitPending();
    for (GrassBlade& blade : m_blades)
    {
        for (uint32_t t = 0; t < GrassBlade::kTextures; ++t)
        {
            pm::Texture* page = nullptr;
            ra::TexturePackUV uv;
            if (blade.fragment[t] == -1 ||
                !m_pack->GetFragmentTextureAndUV(blade.fragment[t], page, uv) || page == nullptr)
            {
                continue;
            }
            // The first texture that resolves decides which page GetPageTexture returns.
            if (m_firstPage == nullptr)
            {
                m_firstPage = page;
            }
            if (page != m_firstPage)
            {
                // Only fragments on the first page keep their packed rectangle; one on another
                // page gets the full 0 to 1 range.
                uv = {0.0f, 0.0f, 1.0f, 1.0f};
            }
            blade.u[t] = uv.u;
            blade.v[t] = uv.v;
            blade.width[t] = uv.du;
            blade.height[t] = uv.dv;
        }
    }
}

bool GrassManager::FindType(std::string_view name, uint32_t& index) const
{
    for (size_t i = 0; i < m_types.size(); ++i)
    {
        if (SameName(m_types[i].name, name))
        {
            index = static_cast<uint32_t>(i);
            return true;
        }
    }
    return false;
}

// Expects a zero-based list position, whereas the number in a cell counts from 1. Gives null when
// no type stands there; the pointer lasts until the type list changes.
const GrassType* GrassManager::GetTypeForCell(uint32_t typeIndex) const
{
    const uint32_t index = typeIndex % kMaxGrassTypes;
    return index < m_types.size() ? &m_types[index] : nullptr;
}

// The cells

GrassCellGrid* GrassManager::GetCells(uint32_t column, uint32_t row) const
{
    if (column >= m_grid.chunksX || row >= m_grid.chunksZ)
    {
        return nullptr;
    }
    return m_cells[column + static_cast<size_t>(row) * m_grid.chunksX].get();
}

// Takes ownership and replaces the chunk's former grid; a null clears it. For a chunk outside the
// grid the passed cells are simply freed.
void GrassManager::SetCells(uint32_t column, uint32_t row, std::unique_ptr<GrassCellGrid> cells)
{
    if (column < m_grid.chunksX && row < m_grid.chunksZ)
    {
        m_cells[column + static_cast<size_t>(row) * m_grid.chunksX] = std::move(cells);
    }
}

// Neighbouring samples enclose one interval, hence the minus one: 65 samples at spacing 1 give 64
// cells. Fractions are cut off.
uint32_t GrassManager::GetCellsPerChunkSide() const
{
    return static_cast<uint32_t>(static_cast<float>(m_grid.chunkSamples - 1) * m_grid.spacing);
}

// TerrainGrassInterface

void GrassManager::ClearDisc(const Math::Vector2f& position, float radius)
{
    // Written as a negation so that a NaN radius is refused as well.
    if (!IsGrassEnabled() || !(radius >= 1.0f))
    {
        return;
    }
    const SampleCoord centre = WorldToSample(m_grid, position.x, position.y);
    // The cap keeps a huge or infinite radius within what the integer conversion below can
    // represent.
    const float cells = std::floor(std::min(radius, 1.0e6f)) / m_grid.spacing;
    // The upper limit matches the half-width table, which has 2 * 127 + 1 rows.
    const int32_t r = std::clamp(static_cast<int32_t>(cells), 0, 127);
    if (r < 1)
    {
        return;
    }
    // Half-widths of rows -r .. r by the midpoint circle method.
    std::array<int32_t, 2 * 127 + 1> halfWidth{};
    const auto at = [&](int32_t i) -> int32_t&
    { return halfWidth[static_cast<size_t>(i) + static_cast<size_t>(r)]; };
    at(0) = r;
    int32_t d = 1 - r;
    // Holds 2 * (x - y) + 5, the change of d for a diagonal step, and is kept current by adding 2
    // or 4 instead of being recomputed.
    int32_t e = 5 - 2 * r;
    int32_t x = 0;
    int32_t y = r;
    do
    {
        if (d < 0)
        {
            d += 2 * x + 3;
            e += 2;
        }
        else
        {
            y -= 1;
            d += e;
            e += 4;
        }
        x += 1;
        // One computed point fills four rows through the circle's symmetry. For r = 3 the rows 0
        // to 3 get half-widths 3, 3, 2 and 1.
        at(x) = at(-x) = y;
        at(y) = at(-y) = x;
    } while (x < y);

    // Adjoining chunks share their border samples, so each advances by one less than its sample
    // count. With n = 64, column 70 falls in chunk 1 at cell 6.
    const auto n = static_cast<int32_t>(m_grid.chunkSamples) - 1;
    const int32_t width = static_cast<int32_t>(m_grid.chunksX) * n;
    const int32_t height = static_cast<int32_t>(m_grid.chunksZ) * n;
    for (int32_t i = -r; i <= r; ++i)
    {
        const int32_t w = centre.row + i;
        if (w < 0 || w >= height)
        {
            continue;
        }
        // Clipping comes before the division into chunks, since -1 / n would round to chunk 0.
        const int32_t first = std::max(0, centre.column - at(i));
        const int32_t last = std::min(width - 1, centre.column + at(i));
        for (int32_t c = first; c <= last; ++c)
        {
            GrassCellGrid* grid =
                GetCells(static_cast<uint32_t>(c / n), static_cast<uint32_t>(w / n));
            const auto cellX = static_cast<uint32_t>(c % n);
            const auto cellZ = static_cast<uint32_t>(w % n);
            if (grid != nullptr && cellX < grid->width && cellZ < grid->height)
            {
                // Only the type is cleared; height, slope, variant and flags stay in the cell.
                grid->At(cellX, cellZ).type = 0;
            }
        }
    }
}

// Reads the type and blade files again and builds a new pack; the cells are not touched.
void GrassManager::Reload()
{
    if (IsGrassEnabled())
    {
        Rebuild();
    }
}

// Writes the first page only, and nothing when no blade texture was placed.
void GrassManager::SaveTexture()
{
    if (m_firstPage != nullptr)
    {
        ra::SaveTextureToFile(*m_firstPage, "SCREEN:blade_tp.tga");
    }
}

// Null until a blade texture has been placed. The manager keeps the page, and the next Rebuild
// replaces it, so callers should ask again rather than store the pointer.
pm::Texture* GrassManager::GetPageTexture() const
{
    return m_firstPage;
}
}  // namespace Dirt
