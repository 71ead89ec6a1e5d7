/*
 * Keeps the ground splats, which are textured rectangles turned about their centre, and files
 * their handles in one priority-ordered list per terrain chunk. A change that affects placement
 * takes the splat out of its chunk lists, edits it, binds its textures, rebuilds its chunk mesh
 * entries and files it again. Binding comes before filing because the diffuse texture's aspect
 * sets the drawn depth. World bounds, chunk grid, chunk cells and height sources have to be set
 * before splats are placed, since setting them later does not place existing splats again. Saving,
 * normalising and most queries see only splats filed in some chunk list.
 */
#include "game/dirt/rendercompositesplats.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <list>
#include <map>

#include "engine/base/asciicase.h"
#include "engine/debug/content.h"
#include "engine/filesystem/pathutil.h"
#include "engine/prismel/device.h"
#include "engine/prismel/texture.h"
#include "engine/util/dictionary.h"
#include "engine/util/systemconfig.h"
#include "game/dirt/chunkmanager.h"
#include "game/dirt/rendercomposite.h"
#include "game/dirt/splatchunkmesh.h"
#include "game/dirt/terraindebug.h"
#include "game/dirt/terraingrid.h"
#include "game/dirt/terrainstats.h"
#include "game/dirt/terraintextureload.h"
#include "shared/renderanim/texturepack.h"
#include "shared/renderanim/texturepackpagedesc.h"

namespace Dirt::TT
{
namespace
{
using Handle = SplatCompositorInterface::Handle;
using HandleVector = SplatCompositorInterface::HandleVector;

constexpr const char* kFolder = "art/terrain_textures/splats";
// Splats with either flag stay filed in their chunk lists but get no mesh entries, and the spatial
// queries pass over them.
constexpr uint32_t kRetiredOrHidden =
    SplatCompositorInterface::kFlagRetired | SplatCompositorInterface::kFlagHidden;
// Times at or below this count as zero in UpdateFades, which also keeps its divisions away from a
// zero divisor.
constexpr float kFadeEpsilon = 0.000001f;
constexpr size_t kFadeReserve = 512;
constexpr const char* kMeterSticks = "nm_metersticks";
constexpr size_t kMeterSticksLength = 15;  // with its separator
// The least bytes a stored splat takes: a chunk header and its fixed fields.
constexpr uint64_t kMinSplatBytes = 16;
constexpr const char* kPackNames[MaterialPackSet::kPackCount] = {
    "Splat Diffuse Pack", "Splat Specular Pack", "Splat Bump Pack"};

// Every name a splat is given: cut to 259 characters, '/' made '\'.
std::string NormaliseName(const char* name)
{
    // A null name becomes the empty string, so callers may pass null.
    std::string out = name != nullptr ? name : "";
    if (out.size() > RenderCompositeSplats::kMaxNameLength)
    {
        out.resize(RenderCompositeSplats::kMaxNameLength);
    }
    fs::BracketConvert(out);
    return out;
}

// Splat names are kept relative to the splat folder. The full path is built just for the packs, so
// saved splats hold the short name.
std::string TexturePath(const std::string& name)
{
    return std::string("data:") + kFolder + "/" + name;
}

// Logs and then throws, so code after a call to it is not reached and LoadSplats needs no return
// of its own.
[[noreturn]] void Refuse(const std::string& what)
{
    dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Data, "RCSP", "Splats refused: %s",
                          what.c_str());
    throw fs::Chunky::Exception("terrain splats: " + what);
}

// The half extents of a rectangle turned by `angle` about its centre.
void HalfExtents(float width, float depth, float angle, float& hx, float& hz)
{
    // The sign of the angle does not matter, as the absolute values drop it. A 4 by 2 rectangle
    // turned a quarter circle gives hx = 2 * 0 + 1 * 1 = 1 and hz = 2 * 1 + 1 * 0 = 2.
    const float c = std::cos(-angle);
    const float s = std::sin(-angle);
    hx = std::fabs(width * 0.5f * c) + std::fabs(depth * 0.5f * s);
    hz = std::fabs(width * 0.5f * s) + std::fabs(depth * 0.5f * c);
}

// Turns away the -1 that stands for no fragment as well as ids past the end of the pack.
bool HasFragment(const ra::TexturePack& pack, int32_t id)
{
    return id >= 0 && static_cast<size_t>(id) < pack.GetFragmentCount();
}

// The fields a splat is made from, and the body of a stored one.
struct SplatDesc
{
    // Serial number taken from nextOrder. It stays with the splat through edits, and FindByOrder
    // searches by it.
    uint32_t order = 0;
    std::string name;
    float x = 0.0f;
    float z = 0.0f;
    float width = 1.0f;
    // Depth before the texture's aspect is applied: the drawn depth is this times Splat::aspect.
    float depth = 1.0f;
    float angle = 0.0f;
    uint32_t colour = SplatCompositorInterface::kWhite;
    // The chunk lists run from the lowest priority to the highest.
    int32_t priority = 0;
    bool mirrorU = false;
    bool mirrorV = false;
    uint32_t flags = 0;
};

// A placed splat. Its destructor reaches into the mesh grid through part.grid, so that grid has to
// be alive at that moment or the pointer has to be null.
struct Splat
{
    ~Splat() { ClearMeshEntries(); }
    // Every chunk mesh entry of the splat removed from its chunk mesh.
    void ClearMeshEntries()
    {
        // The pointer is null until PlaceMeshPart first runs, and again once the compositor's
        // destructor has cut the splat loose.
        if (part.grid != nullptr)
        {
            for (const SplatMeshPart::ChunkEntry& entry : part.entries)
            {
                if (SplatChunkMesh* mesh = part.grid->GetChunkMesh(entry.column, entry.row))
                {
                    part.grid->RemoveSplatEntry(*mesh, entry.entry);
                }
            }
        }
        part.entries.clear();
    }

    // Fragment ids in the diffuse, specular and bump packs, -1 where there is none. They are valid
    // only for the packs they were looked up in, hence RebindAll.
    std::array<int32_t, 3> ids{-1, -1, -1};
    SplatDesc desc;
    // What the chunk mesh entries are made from. SetColour writes the colour here directly,
    // without placing the splat again.
    SplatMeshPart part;
    SplatTextures textures{};
    float aspect = 1.0f;  // the diffuse texture's height over its width
    // World box of the turned rectangle with the drawn depth, set by PlaceInCells.
    WorldRect bounds;
    // Inclusive chunk range the splat was last filed in. RemoveFromCells walks exactly this range,
    // so only PlaceInCells, or a clone about to be filed, may overwrite it. The starting value is
    // an empty range.
    ChunkRange cells{0, -1, 0, -1};
};

// A running fade. Times are measured in time left, so fadeInEnd is the time left at which the
// splat becomes fully opaque, not the time since its start.
struct Fade
{
    Handle splat;
    float timeLeft = 0.0f;
    float fadeInTime = 0.0f;
    float fadeInEnd = 0.0f;
    float fadeOutTime = 0.0f;
};

// The value of a field of a splat, for the handle queries: false (out untouched) without one.
template <class T, class Field>
bool Answer(const Splat* splat, T& out, Field field)
{
    if (splat == nullptr)
    {
        return false;
    }
    out = field(*splat);
    return true;
}
}  // namespace

// The compositor's whole state together with the placement steps that the public methods share.
// Get gives null for a handle without a splat, and the steps rely on that test.
struct RenderCompositeSplats::Record
{
    Record(TerrainTextureSettings* textureSettings, pm::Device* renderDevice)
        : settings(textureSettings), device(renderDevice), meshes(renderDevice)
    {
        // Room is set aside up front so that pushing fades seldom has to allocate.
        for (std::vector<Fade>& list : fades)
        {
            list.reserve(kFadeReserve);
        }
    }

    // Lookups
    Splat* Get(const Handle& handle) { return splats.Get(handle); }
    const Splat* Get(const Handle& handle) const { return splats.Get(handle); }
    // Null has two meanings here: the position is outside the grid, or the chunk has no list.
    // Callers treat both as nothing filed. The lists are stored row by row.
    std::list<Handle>* Cell(int32_t column, int32_t row) const
    {
        if (column < 0 || row < 0 || static_cast<uint32_t>(column) >= columns ||
            static_cast<uint32_t>(row) >= rows)
        {
            return nullptr;
        }
        return cells[static_cast<size_t>(row) * columns + static_cast<size_t>(column)].get();
    }
    // The chunks a world rectangle touches, clamped to the grid (empty without a grid).
    ChunkRange RangeOf(const WorldRect& rect) const
    {
        // First above last makes the callers' loops run zero times.
        if (columns == 0 || rows == 0)
        {
            return {0, -1, 0, -1};
        }
        // A world from 0 to 256 with 8 columns has chunks 32 wide, so a rectangle from x = 40 to x
        // = 70 touches columns 1 to 2.
        const float chunkWidth = (world.maxX - world.minX) / static_cast<float>(columns);
        const float chunkDepth = (world.maxZ - world.minZ) / static_cast<float>(rows);
        const auto index = [](float value, float minimum, float size, uint32_t count)
        {
            // A world without extent gives index 0 instead of a division by zero. The clamp files
            // a rectangle beyond the edge under the border chunk, so it is not lost.
            const int32_t i = size > 0.0f ? ExactFloorToInt((value - minimum) / size) : 0;
            return std::clamp(i, 0, static_cast<int32_t>(count) - 1);
        };
        return {index(rect.minX, world.minX, chunkWidth, columns),
                index(rect.maxX, world.minX, chunkWidth, columns),
                index(rect.minZ, world.minZ, chunkDepth, rows),
                index(rect.maxZ, world.minZ, chunkDepth, rows)};
    }
    static WorldRect BoundsOf(float x, float z, float width, float depth, float angle)
    {
        float hx = 0.0f;
        float hz = 0.0f;
        HalfExtents(width, depth, angle, hx, hz);
        return {x - hx, x + hx, z - hz, z + hz};
    }
    // The edges themselves count as inside.
    bool InsideWorld(float x, float z) const
    {
        return x >= world.minX && x <= world.maxX && z >= world.minZ && z <= world.maxZ;
    }
    void ChunkChanged(int32_t column, int32_t row) const
    {
        if (chunkChanged)
        {
            chunkChanged(column, row);
        }
    }

    // Every distinct filed splat: rows, columns, each list from its first entry.
    HandleVector Distinct() const
    {
        // A splat that spans several chunks is in several lists, so repeats are dropped by a
        // linear search, whose cost grows with the square of the splat count. The result is a
        // copy, which lets callers remove splats while walking it.
        HandleVector out;
        for (const std::unique_ptr<std::list<Handle>>& cell : cells)
        {
            if (cell == nullptr)
            {
                continue;
            }
            for (const Handle& handle : *cell)
            {
                if (std::find(out.begin(), out.end(), handle) == out.end())
                {
                    out.push_back(handle);
                }
            }
        }
        return out;
    }
    // 0, or the highest priority filed in the range (the last of each list).
    int32_t HighestPriority(const ChunkRange& range) const
    {
        // Starting at 0 means negative priorities never lower the result.
        int32_t highest = 0;
        for (int32_t row = range.r0; row <= range.r1; ++row)
        {
            for (int32_t column = range.c0; column <= range.c1; ++column)
            {
                const std::list<Handle>* cell = Cell(column, row);
                if (cell == nullptr)
                {
                    continue;
                }
                for (auto at = cell->rbegin(); at != cell->rend(); ++at)
                {
                    // Goes on from the end past handles that no longer resolve. The first that
                    // does has the cell's highest priority, because the list ascends.
                    if (const Splat* splat = Get(*at))
                    {
                        highest = std::max(highest, splat->desc.priority);
                        break;
                    }
                }
            }
        }
        return highest;
    }

    // Packs
    void LookUpIds(Splat& splat)
    {
        // Cleared first, so without a diffuse pack, as when there is no device, no old ids remain.
        splat.ids = {-1, -1, -1};
        if (packs.HasPack(0))
        {
            packs.FindOrAdd(TexturePath(splat.desc.name), splat.ids, true);
        }
    }
    // Every name asked of the packs, the most used first, then committed.
    void RequestNames(const std::vector<SplatDesc>& descs)
    {
        // Counts how many splats use each name. The map sorts by name and the stable sort below
        // keeps that order among equal counts: a three times, b once and c three times are
        // requested as a, c, b.
        std::map<std::string, int32_t> counts;
        for (const SplatDesc& desc : descs)
        {
            ++counts[desc.name];
        }
        std::vector<std::pair<std::string, int32_t>> byUse(counts.begin(), counts.end());
        std::stable_sort(byUse.begin(), byUse.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
        for (const auto& [name, count] : byUse)
        {
            packs.RequestTexture(TexturePath(name), count, true);
        }
        // One commit after all the requests, rather than one for each texture.
        packs.CommitAll();
    }
    // Finds the fallback texture's ids, which Bind uses for a slot without a texture of its own.
    // Has to run after the packs change and before splats are bound.
    void LookUpDefault()
    {
        defaultIds = {-1, -1, -1};
        if (packs.HasPack(0))
        {
            packs.FindOrAdd(RenderCompositeSplats::kDefaultSplat, defaultIds, true);
            packs.CommitAll();
        }
    }

    // Placement
    void Bind(Splat& splat)
    {
        // Start from neutral values, so that nothing of the previous texture survives when a
        // lookup below fails. Each slot then takes the splat's own texture, else the default one,
        // else stays null.
        splat.aspect = 1.0f;
        splat.part.uvRect = {0.0f, 0.0f, 1.0f, 1.0f};
        splat.textures = {};
        for (int32_t i = 0; i < MaterialPackSet::kPackCount; ++i)
        {
            ra::TexturePack* pack = packs.GetMutablePack(i);
            if (pack == nullptr)
            {
                // Not every pack has to exist: without specular only the diffuse one is built.
                continue;
            }
            // A fragment whose texture did not load is as missing as no fragment.
            const auto slot = static_cast<size_t>(i);
            int32_t id = splat.ids[slot];
            pm::Texture* texture = HasFragment(*pack, id) ? pack->GetFragmentResource(id) : nullptr;
            if (texture == nullptr)
            {
                // The fallback is chosen slot by slot, so a splat can show its own diffuse texture
                // with the default bump.
                id = defaultIds[slot];
                texture = HasFragment(*pack, id) ? pack->GetFragmentResource(id) : nullptr;
            }
            if (texture == nullptr)
            {
                continue;
            }
            splat.textures[slot] = texture;
            // The part holds one page rectangle, and the diffuse fragment supplies it along with
            // the aspect.
            if (i == 0)
            {
                ra::TexturePackUV uv;
                if (pack->GetFragmentUV(id, uv))
                {
                    // x and y hold the rectangle's corner, z and w its extent. PlaceMeshPart
                    // relies on this layout.
                    splat.part.uvRect = {uv.u, uv.v, uv.du, uv.dv};
                }
                int32_t width = 0;
                int32_t height = 0;
                // The width test keeps the division defined and otherwise leaves the aspect at 1.
                // A 256 by 128 texture gives 0.5, so a splat of size 4 by 4 is drawn 4 by 2.
                if (pack->GetFragmentSize(id, width, height) && width > 0)
                {
                    splat.aspect = static_cast<float>(height) / static_cast<float>(width);
                }
            }
        }
        splat.part.colour = splat.desc.colour;
        // Has to come last, since it reads the aspect, page rectangle and textures set above.
        PlaceMeshPart(splat);
    }
    // Builds the mapping from world position to texture coordinates and adds one mesh entry for
    // each chunk the splat overlaps. The early returns leave the splat without entries but with a
    // valid mapping.
    void PlaceMeshPart(Splat& splat)
    {
        const SplatDesc& d = splat.desc;
        // The old entries go first, otherwise the splat would be in its chunk meshes twice.
        splat.ClearMeshEntries();
        splat.part.grid = &meshes;
        const float depth = d.depth * splat.aspect;
        float hx = 0.0f;
        float hz = 0.0f;
        HalfExtents(d.width, depth, d.angle, hx, hz);
        // World (x, z) to the splat's frame, over its size, mirrored, centred, into its page
        // rectangle.
        const float c = std::cos(d.angle);
        const float s = std::sin(d.angle);
        // A size of zero divides by 1 instead. Mirroring in u flips the sign.
        const float su = (d.mirrorU ? -1.0f : 1.0f) / (d.width != 0.0f ? d.width : 1.0f);
        // The second texture coordinate runs against z unless mirrored, hence the opposite signs
        // to the line above.
        const float sv = (d.mirrorV ? 1.0f : -1.0f) / (depth != 0.0f ? depth : 1.0f);
        // A splat at (10, 20), 4 wide and 2 deep, with angle 0 and a full page gives a = 0.25, b =
        // 0, e = 0, f = -0.5 and an offset of (-2, 10.5). Its corner (12, 21) then maps to (1, 0)
        // and the corner (8, 19) to (0, 1).
        const float a = c * su;
        const float b = -s * su;
        const float e = s * sv;
        const float f = c * sv;
        const Math::Vector4f& uv = splat.part.uvRect;
        splat.part.xy2uv = {a * uv.z, b * uv.z, e * uv.w, f * uv.w};
        // The offset sends the splat's centre to the middle of its page rectangle.
        splat.part.centre = {(0.5f - (a * d.x + b * d.z)) * uv.z + uv.x,
                             (0.5f - (e * d.x + f * d.z)) * uv.w + uv.y};
        // Fewer than two samples a side make no surface. A splat placed while there is no grid
        // gets its entries only when it is next placed.
        if (grid == nullptr || grid->width < 2 || grid->height < 2)
        {
            return;
        }
        const SampleCoord low = WorldToSample(*grid, d.x - hx, d.z - hz);
        const SampleCoord high = WorldToSample(*grid, d.x + hx, d.z + hz);
        // One sample past the high corner, so the terrain cell containing that corner is covered
        // too.
        splat.part.cells = {low.column, high.column + 1, low.row, high.row + 1};
        // Tested here rather than at the start, so the mapping and sample range are up to date for
        // hidden splats as well.
        if ((d.flags & kRetiredOrHidden) != 0)
        {
            return;
        }
        // Samples from one chunk to the next. It is the divisor below, so zero or less ends the
        // placement.
        const int32_t step = grid->GetChunkStep();
        if (step <= 0)
        {
            return;
        }
        const SampleRect& cellRect = splat.part.cells;
        const int32_t lastColumn = static_cast<int32_t>(meshes.GetColumns()) - 1;
        const int32_t lastRow = static_cast<int32_t>(meshes.GetRows()) - 1;
        // One sample less, so the chunk before a border is considered too: with a step of 16,
        // samples 16 to 20 give chunks 0 to 1. The overlap test below drops chunk 0 if its
        // rectangle ends earlier. The inner max keeps the clamp's upper limit from going below 0
        // when the mesh grid has no columns.
        const int32_t c0 = std::clamp((cellRect.x0 - 1) / step, 0, std::max(lastColumn, 0));
        const int32_t c1 = std::clamp(cellRect.x1 / step, 0, std::max(lastColumn, 0));
        const int32_t r0 = std::clamp((cellRect.z0 - 1) / step, 0, std::max(lastRow, 0));
        const int32_t r1 = std::clamp(cellRect.z1 / step, 0, std::max(lastRow, 0));
        const int32_t lastSampleX = static_cast<int32_t>(grid->width) - 1;
        const int32_t lastSampleZ = static_cast<int32_t>(grid->height) - 1;
        for (int32_t row = r0; row <= r1; ++row)
        {
            for (int32_t column = c0; column <= c1; ++column)
            {
                SplatChunkMesh* mesh = meshes.GetChunkMesh(column, row);
                if (mesh == nullptr || !grid->HasChunk(column, row))
                {
                    continue;
                }
                const SampleRect& chunk = grid->GetChunkRect(column, row);
                // Inclusive sample range shared by chunk, splat and terrain: a chunk covering 16
                // to 32 and a splat covering 10 to 20 give 16 to 20.
                const SampleRect overlap{std::max({chunk.x0, cellRect.x0, 0}),
                                         std::min({chunk.x1, cellRect.x1, lastSampleX}),
                                         std::max({chunk.z0, cellRect.z0, 0}),
                                         std::min({chunk.z1, cellRect.z1, lastSampleZ})};
                // Only a truly empty range is skipped. An overlap of a single row or column of
                // samples still makes an entry.
                if (overlap.x0 > overlap.x1 || overlap.z0 > overlap.z1)
                {
                    continue;
                }
                SplatMeshEntry* entry =
                    meshes.AddSplatEntry(*mesh, splat.part, d.priority, overlap, splat.textures);
                // Remembered with its chunk, so that ClearMeshEntries can find the mesh to remove
                // it from.
                splat.part.entries.push_back({overlap, column, row, entry});
            }
        }
    }
    // Files the splat in each chunk list it touches and records that range for RemoveFromCells.
    // Bind has to have run, as the range depends on the aspect, and the splat must not still be
    // filed from before.
    void PlaceInCells(const Handle& handle, Splat& splat)
    {
        const SplatDesc& d = splat.desc;
        splat.bounds = BoundsOf(d.x, d.z, d.width, d.depth * splat.aspect, d.angle);
        splat.cells = RangeOf(splat.bounds);
        for (int32_t row = splat.cells.r0; row <= splat.cells.r1; ++row)
        {
            for (int32_t column = splat.cells.c0; column <= splat.cells.c1; ++column)
            {
                // Announced even for a chunk without a list, before the test that skips it.
                ChunkChanged(column, row);
                std::list<Handle>* cell = Cell(column, row);
                if (cell == nullptr)
                {
                    continue;
                }
                // Before the first that is not lower: the newcomer leads its equals.
                const auto at =
                    std::find_if(cell->begin(), cell->end(),
                                 [&](const Handle& other)
                                 {
                                     const Splat* filed = Get(other);
                                     // With 0, 2, 2, 4 filed, a new 2 stops at the first 2 and
                                     // goes in front of it. Handles that no longer resolve are
                                     // passed over.
                                     return filed != nullptr && filed->desc.priority >= d.priority;
                                 });
                // This catches the handle only where it would be inserted, not elsewhere in the
                // list, so a splat being filed again has to be taken out first.
                if (at == cell->end() || !(*at == handle))
                {
                    cell->insert(at, handle);
                }
            }
        }
    }
    // Uses the range stored at the last filing, not one worked out from the current position, so
    // it finds the old chunks even after the description has changed.
    void RemoveFromCells(const Handle& handle, const Splat& splat)
    {
        for (int32_t row = splat.cells.r0; row <= splat.cells.r1; ++row)
        {
            for (int32_t column = splat.cells.c0; column <= splat.cells.c1; ++column)
            {
                ChunkChanged(column, row);
                // The chunk records keep no splat draw entries of their own: the chunk
                // meshes are all there is to purge, and PlaceMeshPart does that.
                if (std::list<Handle>* cell = Cell(column, row))
                {
                    cell->remove(handle);
                }
            }
        }
    }
    // Look up the ids, bind, then file: each step needs the result of the one before. The caller
    // sets the order number and has normalised the name.
    Handle Create(const SplatDesc& desc)
    {
        Handle handle;
        splats.Allocate(handle);
        Splat& splat = *Get(handle);
        splat.desc = desc;
        LookUpIds(splat);
        Bind(splat);
        PlaceInCells(handle, splat);
        return handle;
    }
    // The common path for edits that move, reshape, reorder or retexture a splat. The change runs
    // while the splat is in no list, and false means the handle has no splat.
    template <class Change>
    bool Replace(const Handle& handle, Change&& change)
    {
        Splat* splat = Get(handle);
        if (splat == nullptr)
        {
            return false;
        }
        // Unfiled before the change, so the lists stay sorted when the priority changes, and
        // before PlaceInCells overwrites the stored range.
        RemoveFromCells(handle, *splat);
        change(*splat);
        Bind(*splat);
        PlaceInCells(handle, *splat);
        return true;
    }
    // Takes the splat out of the lists and the chunk meshes before its slot is freed, so neither
    // keeps a reference to it.
    bool Remove(const Handle& handle)
    {
        Splat* splat = Get(handle);
        if (splat == nullptr)
        {
            return false;
        }
        RemoveFromCells(handle, *splat);
        splat->ClearMeshEntries();
        return splats.Free(handle);
    }
    // Renumbers the filed splats 0, 2, 4 and so on in their present order: 3, 3, 10 become 0, 2,
    // 4. The gap leaves an odd number free to put a splat between two neighbours. Only the numbers
    // change here; the chunk lists and mesh entries are not touched.
    void Normalise()
    {
        HandleVector handles = Distinct();
        // The sort and the loop below use Get without a null test, so handles without a splat have
        // to go first.
        std::erase_if(handles, [this](const Handle& h) { return Get(h) == nullptr; });
        std::stable_sort(handles.begin(), handles.end(),
                         [this](const Handle& a, const Handle& b)
                         { return Get(a)->desc.priority < Get(b)->desc.priority; });
        int32_t priority = 0;
        for (const Handle& handle : handles)
        {
            Get(handle)->desc.priority = priority;
            priority += 2;
        }
    }

    // Every splat's ids looked up again and its textures bound again (after the packs
    // changed); the filed ones placed again in the cells.
    void RebindAll()
    {
        // Taken before anything is unfiled, because it is read from the very lists that are about
        // to be emptied.
        const HandleVector filed = Distinct();
        for (const Handle& handle : filed)
        {
            if (const Splat* splat = Get(handle))
            {
                RemoveFromCells(handle, *splat);
            }
        }
        // Visits splats in no list as well, since they hold ids and textures from the old packs
        // too.
        splats.ForEach(
            [this](Splat& splat)
            {
                LookUpIds(splat);
                Bind(splat);
            });
        // Filed again only after binding, because a new texture can change the aspect and with it
        // the chunks the splat touches.
        for (const Handle& handle : filed)
        {
            if (Splat* splat = Get(handle))
            {
                PlaceInCells(handle, *splat);
            }
        }
    }

    ast::HandleList<Splat> splats;  // first: outlives the mesh grid its records point into
    TerrainTextureSettings* settings;
    pm::Device* device;
    const TChunkGrid* chunks = nullptr;
    const TerrainGrid* grid = nullptr;
    WorldRect world;
    uint32_t columns = 0;
    uint32_t rows = 0;
    std::vector<std::unique_ptr<std::list<Handle>>> cells;  // null: the chunk has no list
    std::function<void(int32_t, int32_t)> chunkChanged;
    // The next serial number. It is saved with the splats, so numbering goes on after a load.
    uint32_t nextOrder = 1;
    // Fragment ids of the fallback texture, set by LookUpDefault and read by Bind.
    std::array<int32_t, 3> defaultIds{-1, -1, -1};
    MaterialPackSet packs;
    // Two lists used in turn: UpdateFades reads one and fills the other, and currentFades says
    // which of them AddFade appends to.
    std::array<std::vector<Fade>, 2> fades;
    size_t currentFades = 0;
    SplatChunkMeshGrid meshes;
};

RenderCompositeSplats::RenderCompositeSplats(TerrainTextureSettings* settings, pm::Device* device)
    : m_splats(std::make_unique<Record>(settings, device))
{
}

// Members are destroyed in reverse order, so the mesh grid goes before the splats. Each splat's
// grid pointer is therefore cleared here, or its destructor would call into a grid that is gone.
RenderCompositeSplats::~RenderCompositeSplats()
{
    Record& r = *m_splats;
    for (const Handle& handle : r.Distinct())
    {
        r.Remove(handle);
    }
    r.cells.clear();
    // Splats in no cell are the handle list's leaks; their entries go with the mesh grid.
    r.splats.ForEach(
        [](Splat& splat)
        {
            splat.ClearMeshEntries();
            splat.part.grid = nullptr;
        });
}

// RangeOf divides this rectangle into chunks. Splats already filed keep their old chunk range
// until they are next placed.
void RenderCompositeSplats::SetSplatWorldBounds(float minX, float maxX, float minZ, float maxZ)
{
    m_splats->world = {minX, maxX, minZ, maxZ};
    m_splats->meshes.SetLightmapMatrix(minX, maxX, minZ, maxZ);
}

// Calling with the same size does nothing and keeps the lists. Any other size drops them all: the
// splats stay alive in the handle list, but without a chunk list or mesh entry, and each chunk
// needs CreateSplatChunkCell again.
void RenderCompositeSplats::SetSplatChunkGrid(uint32_t columns, uint32_t rows)
{
    Record& r = *m_splats;
    if (columns == r.columns && rows == r.rows)
    {
        return;
    }
    // Done while the mesh grid still has its old size, because the entries are found by their old
    // column and row.
    r.splats.ForEach([](Splat& splat) { splat.ClearMeshEntries(); });
    r.columns = columns;
    r.rows = rows;
    r.cells.clear();
    r.cells.resize(static_cast<size_t>(columns) * rows);
    r.meshes.SetChunkGrid(columns, rows);
}

void RenderCompositeSplats::SetSplatHeightSources(const TerrainGrid* grid,
                                                  const HeightFieldInterface* heights)
{
    // Needed for sampling as well as heights: PlaceMeshPart gives a splat no mesh entries while
    // this is null.
    m_splats->grid = grid;
    m_splats->meshes.SetHeightSources(grid, heights);
}

void RenderCompositeSplats::SetSplatChunkManager(const TChunkGrid* chunks)
{
    m_splats->chunks = chunks;
}

// Gives the chunk an empty list, without which PlaceInCells skips it. An existing list is kept and
// positions outside the grid are ignored. Splats placed earlier are not filed in the new list.
void RenderCompositeSplats::CreateSplatChunkCell(uint32_t column, uint32_t row)
{
    Record& r = *m_splats;
    if (column < r.columns && row < r.rows)
    {
        std::unique_ptr<std::list<Handle>>& cell =
            r.cells[static_cast<size_t>(row) * r.columns + column];
        if (cell == nullptr)
        {
            cell = std::make_unique<std::list<Handle>>();
        }
    }
}

void RenderCompositeSplats::SetSplatChunkChangedCallback(
    std::function<void(int32_t column, int32_t row)> callback)
{
    m_splats->chunkChanged = std::move(callback);
}

// Takes a pointer to the first of consecutive page lists, one for each pack: diffuse, specular,
// bump. Creates the packs, makes the default texture available and then binds the existing splats
// to the new packs.
void RenderCompositeSplats::BuildSplatPacks(
    const std::vector<std::pair<int32_t, int32_t>>* pageSizes)
{
    Record& r = *m_splats;
    if (r.device == nullptr)
    {
        return;
    }
    std::string folder = std::string("data:") + kFolder;
    fs::Canonicalize(folder);
    const int32_t shift = r.settings != nullptr ? r.settings->detailShift : 0;
    const bool specular = r.settings == nullptr || r.settings->specularEnabled != 0;
    for (int32_t i = 0; i < MaterialPackSet::kPackCount; ++i)
    {
        // Leaving the loop here skips the bump pack as well as the specular one.
        if (i > 0 && !specular)
        {
            break;
        }
        // The renderer's formats 9 (diffuse, bump) and 7 (specular) are compressed ones our
        // textures do not load as: every page holds 32-bit colour with alpha.
        std::vector<TexturePackPageDesc::Entry> entries;
        const auto& sizes = pageSizes[i];
        for (size_t page = 0; page < sizes.size(); ++page)
        {
            TexturePackPageDesc::Entry entry;
            // Each step of the shift halves the page: 2048 with a shift of 1 becomes 1024. The
            // lower limit of 1 keeps a small page from shrinking to nothing.
            entry.width = static_cast<uint32_t>(std::max(sizes[page].first >> shift, 1));
            entry.height = static_cast<uint32_t>(std::max(sizes[page].second >> shift, 1));
            entry.texelType = pm::Texture::kTexelColour32Alpha;
            entry.name = std::string(kPackNames[i]) + "[" + std::to_string(page) + "]";
            entries.push_back(std::move(entry));
        }
        TexturePackPageDesc desc;
        desc.Init(entries, true, true, 0, false, false, 0, TexturePackPageDesc::kUVInset,
                  folder.c_str(), nullptr, 0);
        r.packs.CreatePack(i, desc);
    }
    // The default texture has to be in place and its ids known before RebindAll, which falls back
    // to it.
    r.packs.RequestTexture(kDefaultSplat, 0, true);
    r.packs.CommitAll();
    r.LookUpDefault();
    // The old packs' textures are gone: every splat binds to the new ones.
    r.RebindAll();
}

void RenderCompositeSplats::RenderSplats(const std::vector<VisibleChunk>& chunks)
{
    Record& r = *m_splats;
    if (r.device == nullptr)
    {
        return;
    }
    // The keys are static, so the dictionary is asked for them only on the first call that gets
    // this far.
    static const Dictionary::Key noSplats = Dictionary::Instance().GetKey("nogeosplats");
    static const Dictionary::Key detail = Dictionary::Instance().GetKey("TerrainDetail");
    // The detail setting counts only once the configuration exists. Before that, splats are drawn.
    if (GetDebugState(noSplats) ||
        (SystemConfig::IsInitialized() && SystemConfig::Instance().GetSetting(detail) == 0))
    {
        return;
    }
    static const Dictionary::Key technique = Dictionary::Instance().GetKey("default");
    // The device keeps a running total, so the splats' own share is the difference taken after the
    // loop.
    const int32_t trianglesBefore = r.device->GetRenderStats().triangles;
    int32_t draws = 0;
    for (const VisibleChunk& visible : chunks)
    {
        SplatChunkMesh* mesh = r.meshes.GetChunkMesh(visible.column, visible.row);
        if (mesh == nullptr)
        {
            continue;
        }
        // A listed chunk may come without its chunk record. It is then drawn with a null light
        // manager and context.
        LightManager* lighting = visible.chunk != nullptr ? visible.chunk->lighting : nullptr;
        const LitObject* context = visible.chunk != nullptr ? visible.chunk->lightContext : nullptr;
        draws += r.meshes.DrawSplatChunk(*mesh, technique, lighting, context);
    }
    AddTerrainStat(TerrainStat::kSplatRenderCalls, static_cast<float>(draws));
    AddTerrainStat(TerrainStat::kSplatTriangles,
                   static_cast<float>(r.device->GetRenderStats().triangles - trianglesBefore));
}

void RenderCompositeSplats::SubmitSplatChunks(
    const TerrainGrid& grid, const HeightCollisionInterface& heights,
    const std::vector<std::pair<int32_t, int32_t>>& chunks)
{
    for (const auto& [column, row] : chunks)
    {
        if (SplatChunkMesh* mesh = m_splats->meshes.GetChunkMesh(column, row))
        {
            m_splats->meshes.PrepareSplatChunk(*mesh, grid, heights);
        }
    }
}

void RenderCompositeSplats::MarkSplatChunksOutOfDate(
    const std::vector<std::pair<int32_t, int32_t>>& chunks)
{
    for (const auto& [column, row] : chunks)
    {
        if (SplatChunkMesh* mesh = m_splats->meshes.GetChunkMesh(column, row))
        {
            // Only sets the flag. No mesh is rebuilt here.
            mesh->outOfDate = true;
        }
    }
}

bool RenderCompositeSplats::AppendSplatChunkStats(uint32_t column, uint32_t row,
                                                  std::string& text) const
{
    const SplatChunkMesh* mesh =
        m_splats->meshes.GetChunkMesh(static_cast<int32_t>(column), static_cast<int32_t>(row));
    // A chunk without a mesh counts as success and adds no text.
    return mesh == nullptr || SplatChunkMeshGrid::AppendSplatChunkStats(*mesh, text);
}

const MaterialPackSet& RenderCompositeSplats::GetSplatMaterials() const
{
    return m_splats->packs;
}

void RenderCompositeSplats::CollectSplatTextureUse(std::vector<uint32_t>& ids) const
{
    std::vector<pm::Texture*> textures;
    // Shared textures are included, and ids are appended to whatever the list already holds.
    GetPackTextures(textures, false);
    for (const pm::Texture* texture : textures)
    {
        if (texture != nullptr)
        {
            ids.push_back(Dictionary::Instance().GetKey(texture->GetName()).GetValue());
        }
    }
}

const SplatChunkMeshGrid& RenderCompositeSplats::GetSplatMeshes() const
{
    return m_splats->meshes;
}

bool RenderCompositeSplats::HasSplatCell(uint32_t column, uint32_t row) const
{
    // A value too large for a signed integer turns negative in the cast, and Cell then refuses it.
    return m_splats->Cell(static_cast<int32_t>(column), static_cast<int32_t>(row)) != nullptr;
}

SplatCompositorInterface::HandleVector RenderCompositeSplats::GetCellSplats(uint32_t column,
                                                                            uint32_t row) const
{
    const std::list<Handle>* cell =
        m_splats->Cell(static_cast<int32_t>(column), static_cast<int32_t>(row));
    // A copy in ascending priority, which stays valid when the chunk's list changes later.
    return cell != nullptr ? HandleVector(cell->begin(), cell->end()) : HandleVector{};
}

// Writes the head, one flag byte per chunk and then one chunk per splat. Only filed splats that
// are persistent and not retired are saved. A change to the fields or their order needs the same
// change in LoadSplats, and a new version number for older data to stay readable.
void RenderCompositeSplats::SaveSplats(fs::Chunky& writer) const
{
    const Record& r = *m_splats;
    fs::ByteStreamAdapter& out = writer.GetAdapter();
    HandleVector saved = r.Distinct();
    std::erase_if(saved,
                  [&r](const Handle& handle)
                  {
                      const Splat* splat = r.Get(handle);
                      return splat == nullptr || (splat->desc.flags & kFlagPersistent) == 0 ||
                             (splat->desc.flags & kFlagRetired) != 0;
                  });
    writer.WriteFolderChunk("RCSP", kVersion);
    writer.WriteDataChunk("HEAD", kHeadVersion);
    // Counted after the filter, so it matches the number of SPLT chunks that follow.
    out.WriteUInt32(static_cast<uint32_t>(saved.size()));
    out.WriteUInt32(r.columns);
    out.WriteUInt32(r.rows);
    out.WriteUInt32(r.nextOrder);
    writer.PopChunk();
    writer.WriteDataChunk("EXST", kCellsVersion);
    for (const std::unique_ptr<std::list<Handle>>& cell : r.cells)
    {
        // One byte per chunk, row by row. A chunk whose list is empty still writes 1, because
        // having a list is itself part of the state.
        out.WriteUInt8(cell != nullptr ? 1 : 0);
    }
    writer.PopChunk();
    for (const Handle& handle : saved)
    {
        const SplatDesc& d = r.Get(handle)->desc;
        writer.WriteDataChunk("SPLT", kSplatVersion);
        out.WriteUInt32(d.order);
        out.WriteString(d.name);
        out.WriteFloat(d.x);
        out.WriteFloat(d.z);
        out.WriteFloat(d.width);
        out.WriteFloat(d.depth);
        out.WriteFloat(d.angle);
        out.WriteUInt32(d.colour);
        out.WriteInt32(d.priority);
        out.WriteUInt8(d.mirrorU ? 1 : 0);
        out.WriteUInt8(d.mirrorV ? 1 : 0);
        out.WriteUInt32(d.flags);
        writer.PopChunk();
    }
    writer.PopChunk();
}

// Replaces the splats with stored ones. The chunk grid has to be set to the stored size
// beforehand. Reading fills local variables only, so a refusal or a read that throws leaves the
// present splats as they were.
void RenderCompositeSplats::LoadSplats(fs::Chunky& reader)
{
    Record& r = *m_splats;
    fs::ByteStreamAdapter& in = reader.GetAdapter();
    const fs::Chunky::ChunkHeader folder = reader.ReadFolderChunk("RCSP", kVersion);
    if (folder.GetVersion() > kVersion)
    {
        Refuse("RCSP of unknown version " + std::to_string(folder.GetVersion()));
    }
    // Everything is read first; the splats change only once it all stood.
    uint32_t count = 0;
    bool hasNextOrder = false;
    uint32_t nextOrder = r.nextOrder;
    std::vector<uint8_t> cellFlags;
    std::vector<SplatDesc> descs;
    fs::Chunky::ChunkHeader next;
    // The head is optional. Without it the count stays 0, no splat is read, and the present splats
    // are still removed below.
    if (reader.PeekNextChunk(next) && !next.IsFolder() && next.GetId() == fs::ChunkId("HEAD"))
    {
        const fs::Chunky::ChunkHeader head = reader.ReadDataChunk("HEAD", kHeadVersion);
        count = in.ReadUInt32();
        const uint32_t columns = in.ReadUInt32();
        const uint32_t rows = in.ReadUInt32();
        // Later versions store the next serial number. For older ones the splats are numbered
        // afresh further down.
        if (head.GetVersion() > 2000)
        {
            nextOrder = in.ReadUInt32();
            hasNextOrder = true;
        }
        reader.PopChunk();
        // The flag bytes are one per chunk in row order, so with another grid size they would land
        // on the wrong chunks.
        if (columns != r.columns || rows != r.rows)
        {
            Refuse("stored chunk grid " + std::to_string(columns) + " x " + std::to_string(rows) +
                   " for a chunk grid of " + std::to_string(r.columns) + " x " +
                   std::to_string(r.rows));
        }
        // A count that the folder's bytes could not hold is refused before the loop: at 16 bytes
        // each, 1600 bytes have room for at most 100 splats.
        fs::Chunky::CheckCount(count, folder.GetSize(), kMinSplatBytes, "splats");
    }
    if (reader.PeekNextChunk(next) && !next.IsFolder() && next.GetId() == fs::ChunkId("EXST"))
    {
        // Widened before multiplying, so the product of two 32-bit sizes cannot overflow.
        const uint64_t expected = static_cast<uint64_t>(r.columns) * r.rows;
        if (next.GetSize() != expected)
        {
            Refuse("cell flags of " + std::to_string(next.GetSize()) + " bytes for " +
                   std::to_string(expected) + " chunks");
        }
        const fs::Chunky::ChunkHeader cellsHeader = reader.ReadDataChunk("EXST", kCellsVersion);
        if (cellsHeader.GetVersion() > kCellsVersion)
        {
            Refuse("EXST of unknown version " + std::to_string(cellsHeader.GetVersion()));
        }
        cellFlags.resize(static_cast<size_t>(expected));
        in.ReadBytes(cellFlags.data(), cellFlags.size());
        reader.PopChunk();
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        // Fewer splats than the head promised is not an error: reading stops at the first chunk of
        // another kind and keeps what came before.
        if (!reader.PeekNextChunk(next) || next.IsFolder() || next.GetId() != fs::ChunkId("SPLT"))
        {
            break;
        }
        const fs::Chunky::ChunkHeader splat = reader.ReadDataChunk("SPLT", kSplatVersion);
        const uint32_t version = splat.GetVersion();
        SplatDesc d;
        if (version > 2001)
        {
            d.order = in.ReadUInt32();
        }
        // The length is read on its own, so it can be checked before memory is set aside for the
        // name.
        const uint32_t length = in.ReadUInt32();
        if (length > kMaxNameLength)
        {
            // Refused rather than cut: a cut name would name another texture.
            dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Data, "RCSP",
                                  "Splat %u refused: its texture name of %u bytes is longer "
                                  "than %u",
                                  i, length, static_cast<uint32_t>(kMaxNameLength));
            // Leaves the chunk with its remaining fields unread, so the next pass starts at the
            // next splat. Only this splat is dropped, and the load goes on.
            reader.PopChunk();
            continue;
        }
        std::string name(length, '\0');
        in.ReadBytes(name.data(), name.size());
        // Passing a C string ends the name at its first zero byte, should the stored bytes contain
        // one.
        d.name = NormaliseName(name.c_str());
        d.x = in.ReadFloat();
        d.z = in.ReadFloat();
        d.width = in.ReadFloat();
        d.depth = in.ReadFloat();
        d.angle = in.ReadFloat();
        d.colour = in.ReadUInt32();
        d.priority = in.ReadInt32();
        d.mirrorU = in.ReadUInt8() != 0;
        d.mirrorV = in.ReadUInt8() != 0;
        d.flags = version > 2000 ? in.ReadUInt32() : 0;
        // Splats from these versions are marked persistent, as SaveSplats would otherwise leave
        // them out of the next save.
        if (version < 2003)
        {
            d.flags |= kFlagPersistent;
        }
        reader.PopChunk();
        descs.push_back(std::move(d));
    }
    reader.PopChunk();

    // What was read replaces the splats.
    for (const Handle& handle : r.Distinct())
    {
        r.Remove(handle);
    }
    // Only chunks with a flag get a list. Without stored flags no chunk has one afterwards.
    for (size_t i = 0; i < r.cells.size(); ++i)
    {
        r.cells[i].reset();
        if (i < cellFlags.size() && cellFlags[i] != 0)
        {
            r.cells[i] = std::make_unique<std::list<Handle>>();
        }
    }
    r.nextOrder = nextOrder;
    for (SplatDesc& d : descs)
    {
        // Without a stored counter the splats are numbered from the present one: with nextOrder at
        // 5, three splats get 5, 6 and 7, and the next new one gets 8.
        if (!hasNextOrder)
        {
            d.order = r.nextOrder++;
        }
    }
    // Requested together with their use counts and committed once, so the lookups in Create find
    // packs that already hold the names.
    r.RequestNames(descs);
    for (const SplatDesc& d : descs)
    {
        r.Create(d);
    }
    r.Normalise();
    r.meshes.RebuildOutOfDate();
}

// Fills the packs again from the names that filed splats use now, so names that none of them uses
// any more are not requested.
bool RenderCompositeSplats::RebuildPacks()
{
    Record& r = *m_splats;
    // From here until RebindAll the splats hold ids and textures from before the clearing, so
    // nothing may be drawn in between.
    r.packs.ClearAll();
    std::vector<SplatDesc> descs;
    HandleVector handles = r.Distinct();
    std::erase_if(handles, [&r](const Handle& h) { return r.Get(h) == nullptr; });
    for (const Handle& handle : handles)
    {
        // One description per splat, repeated names included, because RequestNames counts them to
        // order its requests.
        descs.push_back(r.Get(handle)->desc);
    }
    r.RequestNames(descs);
    r.LookUpDefault();
    r.RebindAll();
    // RebindAll announces only chunks that splats touch. Here the whole grid is announced.
    if (r.chunkChanged)
    {
        for (uint32_t row = 0; row < r.rows; ++row)
        {
            for (uint32_t column = 0; column < r.columns; ++column)
            {
                r.chunkChanged(static_cast<int32_t>(column), static_cast<int32_t>(row));
            }
        }
    }
    return true;
}

void RenderCompositeSplats::NormalisePriorities()
{
    m_splats->Normalise();
}

void RenderCompositeSplats::FindByOrder(Handle& out, uint32_t order) const
{
    // Stays null when no filed splat has the number.
    out = ast::NullHandle();
    for (const Handle& handle : m_splats->Distinct())
    {
        const Splat* splat = m_splats->Get(handle);
        if (splat != nullptr && splat->desc.order == order)
        {
            out = handle;
            return;
        }
    }
}

void RenderCompositeSplats::Collect(HandleVector& out, const HandlePred* pred) const
{
    out.clear();
    for (const Handle& handle : m_splats->Distinct())
    {
        const Splat* splat = m_splats->Get(handle);
        if (splat == nullptr)
        {
            continue;
        }
        // A predicate decides alone, so it can let retired splats through. Without one, retired
        // splats are left out but hidden ones stay in, which ShowMeterSticks depends on.
        if (pred != nullptr ? pred->Test(handle) : (splat->desc.flags & kFlagRetired) == 0)
        {
            out.push_back(handle);
        }
    }
}

void RenderCompositeSplats::GetPackTextures(std::vector<pm::Texture*>& out,
                                            bool excludeShared) const
{
    out.clear();
    m_splats->packs.CollectTextures(out, excludeShared);
}

bool RenderCompositeSplats::PrecacheTexture(const char* name)
{
    // The ids are thrown away. The call matters only for getting the texture into the packs ahead
    // of its first splat.
    std::array<int32_t, 3> ids{-1, -1, -1};
    return m_splats->packs.FindOrAdd(TexturePath(NormaliseName(name)), ids, true);
}

// Places a white splat of size 1 by 1 at the origin with priority 0 and no flags, without a test
// against the world bounds. SaveSplats skips it until it is made persistent.
void RenderCompositeSplats::AddSplat(Handle& out, const char* name)
{
    SplatDesc d;
    d.order = m_splats->nextOrder++;
    d.name = NormaliseName(name);
    out = m_splats->Create(d);
}

void RenderCompositeSplats::AddSplatAt(Handle& out, const char* name, const Math::Vector2f& centre,
                                       const Math::Vector2f& size, float angle,
                                       const uint32_t& colour, bool mirrorU, bool mirrorV,
                                       bool onTop)
{
    Record& r = *m_splats;
    out = ast::NullHandle();
    // Only the centre is tested, so a splat may hang over the edge. A refusal leaves the handle
    // null and uses up no serial number.
    if (!r.InsideWorld(centre.x, centre.y))
    {
        return;
    }
    SplatDesc d;
    d.name = NormaliseName(name);
    d.x = centre.x;
    d.z = centre.y;
    d.width = size.x;
    d.depth = size.y;
    d.angle = angle;
    d.colour = colour;
    d.mirrorU = mirrorU;
    d.mirrorV = mirrorV;
    if (onTop)
    {
        // One above the highest priority in the chunks it will touch. The texture's aspect is not
        // known yet, so the range uses the plain depth. Without onTop the priority stays 0, which
        // files it ahead of the first splat at 0 or above.
        d.priority =
            r.HighestPriority(r.RangeOf(Record::BoundsOf(d.x, d.z, d.width, d.depth, d.angle))) + 1;
    }
    d.order = r.nextOrder++;
    out = r.Create(d);
}

bool RenderCompositeSplats::RemoveSplat(const Handle& splat)
{
    return m_splats->Remove(splat);
}

// The copy gets its own serial number but the source's priority, so it is filed directly in front
// of the source's group of equals. Normalise then separates them: 2, copy 4, source 4, 6 become 0,
// 2, 4, 6.
void RenderCompositeSplats::CloneSplat(Handle& out, const Handle& source)
{
    Record& r = *m_splats;
    out = ast::NullHandle();
    const Splat* from = r.Get(source);
    if (from == nullptr)
    {
        return;
    }
    Handle handle;
    r.splats.Allocate(handle);
    Splat& splat = *r.Get(handle);
    splat.desc = from->desc;
    splat.desc.order = r.nextOrder++;
    // Same name, same packs: the ids are copied and no lookup is needed.
    splat.ids = from->ids;
    splat.bounds = from->bounds;
    splat.cells = from->cells;
    r.Bind(splat);
    r.PlaceInCells(handle, splat);
    r.Normalise();
    out = handle;
}

bool RenderCompositeSplats::SetTexture(const Handle& splat, const char* name)
{
    return m_splats->Replace(splat,
                             [this, name](Splat& s)
                             {
                                 s.desc.name = NormaliseName(name);
                                 // The ids have to be looked up inside the change, because Replace
                                 // binds the textures straight afterwards.
                                 m_splats->LookUpIds(s);
                             });
}

bool RenderCompositeSplats::SetPosition(const Handle& splat, const Math::Vector2f& centre)
{
    // Tested before the position, so a handle without a splat gives false even for a point outside
    // the world. True does not promise that the splat moved.
    if (m_splats->Get(splat) == nullptr)
    {
        return false;
    }
    if (!m_splats->InsideWorld(centre.x, centre.y))
    {
        return true;  // refused: the splat stays where it is
    }
    return m_splats->Replace(splat,
                             [&centre](Splat& s)
                             {
                                 s.desc.x = centre.x;
                                 s.desc.z = centre.y;
                             });
}

bool RenderCompositeSplats::SetSize(const Handle& splat, const Math::Vector2f& size)
{
    return m_splats->Replace(splat,
                             [&size](Splat& s)
                             {
                                 s.desc.width = size.x;
                                 s.desc.depth = size.y;
                             });
}

bool RenderCompositeSplats::SetAngle(const Handle& splat, float radians)
{
    return m_splats->Replace(splat, [radians](Splat& s) { s.desc.angle = radians; });
}

// Colour affects neither placement nor textures, so Replace is not needed, which keeps running
// fades cheap. Both copies are written: one is saved and queried, the other belongs to the mesh
// part.
bool RenderCompositeSplats::SetColour(const Handle& splat, const uint32_t& colour)
{
    Splat* s = m_splats->Get(splat);
    if (s == nullptr)
    {
        return false;
    }
    s->desc.colour = colour;
    s->part.colour = colour;
    return true;
}

// Goes through Replace because the chunk lists are sorted by priority and mesh entries are added
// with it.
bool RenderCompositeSplats::SetPriority(const Handle& splat, int32_t priority)
{
    return m_splats->Replace(splat, [priority](Splat& s) { s.desc.priority = priority; });
}

bool RenderCompositeSplats::SetMirrorU(const Handle& splat, bool mirror)
{
    // The mirror sign is built into the texture mapping, so the splat has to be placed again.
    return m_splats->Replace(splat, [mirror](Splat& s) { s.desc.mirrorU = mirror; });
}

bool RenderCompositeSplats::SetMirrorV(const Handle& splat, bool mirror)
{
    return m_splats->Replace(splat, [mirror](Splat& s) { s.desc.mirrorV = mirror; });
}

bool RenderCompositeSplats::SetNativeSize(const Handle& splat)
{
    Record& r = *m_splats;
    const Splat* s = r.Get(splat);
    if (s == nullptr)
    {
        return false;
    }
    ra::TexturePack* diffuse = r.packs.GetMutablePack(0);
    int32_t width = 0;
    int32_t height = 0;
    // Looks at the splat's own fragment, not the default one. Without a loaded texture the size
    // stays as it is, and the result is still true.
    if (diffuse == nullptr || !HasFragment(*diffuse, s->ids[0]) ||
        diffuse->GetFragmentResource(s->ids[0]) == nullptr ||
        !diffuse->GetFragmentSize(s->ids[0], width, height))
    {
        return true;
    }
    // 32 texels to the world unit, for both sides, as the aspect is applied to the depth later: a
    // 256 by 128 texture gives 8 by 8, drawn as 8 by 4.
    const float side = static_cast<float>(width) / 32.0f;
    return r.Replace(splat,
                     [side](Splat& changed)
                     {
                         changed.desc.width = side;
                         changed.desc.depth = side;
                     });
}

// Its own priority is among those compared, so each call raises it: a splat already on top at 4
// goes to 5.
bool RenderCompositeSplats::BringToFront(const Handle& splat)
{
    const Splat* s = m_splats->Get(splat);
    return s != nullptr && SetPriority(splat, m_splats->HighestPriority(s->cells) + 1);
}

bool RenderCompositeSplats::SetFlags(const Handle& splat, uint32_t flags)
{
    Splat* s = m_splats->Get(splat);
    if (s == nullptr)
    {
        return false;
    }
    // The bits that differ. If that is only the persistent bit, the flags are simply stored, since
    // it matters to SaveSplats and not to placement. Other changes go through Replace, which adds
    // or removes the mesh entries.
    const uint32_t changed = s->desc.flags ^ flags;
    if (changed == 0 || changed == kFlagPersistent)
    {
        s->desc.flags = flags;
        return true;
    }
    return m_splats->Replace(splat, [flags](Splat& c) { c.desc.flags = flags; });
}

bool RenderCompositeSplats::AddFlags(const Handle& splat, uint32_t bits)
{
    const Splat* s = m_splats->Get(splat);
    return s != nullptr && SetFlags(splat, s->desc.flags | bits);
}

bool RenderCompositeSplats::RemoveFlags(const Handle& splat, uint32_t bits)
{
    const Splat* s = m_splats->Get(splat);
    return s != nullptr && SetFlags(splat, s->desc.flags & ~bits);
}

// Takes over the fields of the info except the texture name, and leaves the serial number alone.
// Unlike SetPosition it does not test the centre against the world.
bool RenderCompositeSplats::SetInfo(const Handle& splat, const SplatInfo& info)
{
    return m_splats->Replace(splat,
                             [&info](Splat& s)
                             {
                                 SplatDesc& d = s.desc;
                                 d.x = info.x;
                                 d.z = info.z;
                                 d.width = info.width;
                                 d.depth = info.depth;
                                 d.angle = info.angle;
                                 d.colour = info.colour;
                                 d.priority = info.priority;
                                 d.mirrorU = info.mirrorU;
                                 d.mirrorV = info.mirrorV;
                                 d.flags = info.flags;
                             });
}

bool RenderCompositeSplats::GetOrder(const Handle& splat, uint32_t& out) const
{
    return Answer(m_splats->Get(splat), out,
                  [](const Splat& s) -> uint32_t { return s.desc.order; });
}

bool RenderCompositeSplats::GetPosition(const Handle& splat, Math::Vector2f& out) const
{
    return Answer(m_splats->Get(splat), out,
                  [](const Splat& s) -> Math::Vector2f {
                      return {s.desc.x, s.desc.z};
                  });
}

bool RenderCompositeSplats::GetSize(const Handle& splat, Math::Vector2f& out) const
{
    return Answer(m_splats->Get(splat), out,
                  [](const Splat& s) -> Math::Vector2f {
                      // The size as set, before the aspect. GetDrawSize gives what is seen: 4 by 4
                      // with an aspect of 0.5 is drawn 4 by 2.
                      return {s.desc.width, s.desc.depth};
                  });
}

bool RenderCompositeSplats::GetDrawSize(const Handle& splat, Math::Vector2f& out) const
{
    return Answer(m_splats->Get(splat), out,
                  [](const Splat& s) -> Math::Vector2f {
                      return {s.desc.width, s.desc.depth * s.aspect};
                  });
}

bool RenderCompositeSplats::GetAngle(const Handle& splat, float& out) const
{
    return Answer(m_splats->Get(splat), out, [](const Splat& s) -> float { return s.desc.angle; });
}

bool RenderCompositeSplats::GetColour(const Handle& splat, uint32_t& out) const
{
    return Answer(m_splats->Get(splat), out,
                  [](const Splat& s) -> uint32_t { return s.desc.colour; });
}

bool RenderCompositeSplats::GetPriority(const Handle& splat, int32_t& out) const
{
    return Answer(m_splats->Get(splat), out,
                  [](const Splat& s) -> int32_t { return s.desc.priority; });
}

bool RenderCompositeSplats::GetMirrorU(const Handle& splat, bool& out) const
{
    return Answer(m_splats->Get(splat), out, [](const Splat& s) -> bool { return s.desc.mirrorU; });
}

bool RenderCompositeSplats::GetMirrorV(const Handle& splat, bool& out) const
{
    return Answer(m_splats->Get(splat), out, [](const Splat& s) -> bool { return s.desc.mirrorV; });
}

bool RenderCompositeSplats::GetFlags(const Handle& splat, uint32_t& out) const
{
    return Answer(m_splats->Get(splat), out,
                  [](const Splat& s) -> uint32_t { return s.desc.flags; });
}

const char* RenderCompositeSplats::GetTextureName(const Handle& splat) const
{
    const Splat* s = m_splats->Get(splat);
    // Points into the splat's own string, so it holds only until the texture is changed or the
    // splat removed.
    return s != nullptr ? s->desc.name.c_str() : nullptr;
}

bool RenderCompositeSplats::GetInfo(const Handle& splat, SplatInfo& out) const
{
    const Splat* s = m_splats->Get(splat);
    if (s == nullptr)
    {
        return false;
    }
    const SplatDesc& d = s->desc;
    // Filled by position, so the order here has to follow the fields of SplatInfo.
    out = {d.name,   d.x,        d.z,       d.width,   d.depth, d.angle,
           d.colour, d.priority, d.mirrorU, d.mirrorV, d.flags};
    return true;
}

void RenderCompositeSplats::CollectIntersecting(const Volume& volume, const HeightSource& heights,
                                                HandleVector& out, const HandlePred* pred) const
{
    out.clear();
    for (const Handle& handle : m_splats->Distinct())
    {
        const Splat* s = m_splats->Get(handle);
        if (s == nullptr || (pred != nullptr && !pred->Test(handle)) ||
            (s->desc.flags & kRetiredOrHidden) != 0)
        {
            continue;
        }
        const SplatDesc& d = s->desc;
        // The box sits at the ground height under the splat's centre and reaches one unit up and
        // down. It does not follow a slope across the splat.
        const Math::Vector3f centre{d.x, heights.GetGroundHeight(d.x, d.z), d.z};
        const Math::Vector3f half{d.width * 0.5f, 1.0f, d.depth * s->aspect * 0.5f};
        if (volume.IntersectsOrientedBox(centre, half, d.angle))
        {
            out.push_back(handle);
        }
    }
}

void RenderCompositeSplats::CollectAtPoint(const Math::Vector2f& point, HandleVector& out,
                                           const HandlePred* pred) const
{
    const Record& r = *m_splats;
    out.clear();
    // A point falls in one chunk, so no splat is listed twice, and the result ascends in priority
    // with the topmost last. A point outside the world searches the nearest border chunk.
    const ChunkRange range = r.RangeOf({point.x, point.x, point.y, point.y});
    for (int32_t row = range.r0; row <= range.r1; ++row)
    {
        for (int32_t column = range.c0; column <= range.c1; ++column)
        {
            const std::list<Handle>* cell = r.Cell(column, row);
            if (cell == nullptr)
            {
                continue;
            }
            for (const Handle& handle : *cell)
            {
                const Splat* s = r.Get(handle);
                if (s == nullptr || (pred != nullptr && !pred->Test(handle)) ||
                    (s->desc.flags & kRetiredOrHidden) != 0)
                {
                    continue;
                }
                const SplatDesc& d = s->desc;
                const float dx = point.x - d.x;
                const float dz = point.y - d.z;
                const float c = std::cos(d.angle);
                const float sn = std::sin(d.angle);
                // Turns the offset into the splat's frame with the same rotation PlaceMeshPart
                // uses. For a splat drawn 4 by 2, the offset (1.5, 0.5) is inside at angle 0.
                // Turned a quarter circle it becomes (-0.5, 1.5), and 1.5 is past the half depth
                // of 1.
                if (std::fabs(dx * c - dz * sn) <= d.width * 0.5f &&
                    std::fabs(dx * sn + dz * c) <= d.depth * s->aspect * 0.5f)
                {
                    out.push_back(handle);
                }
            }
        }
    }
}

bool RenderCompositeSplats::IsMeterStick(const Handle& splat) const
{
    const Splat* s = m_splats->Get(splat);
    if (s == nullptr || s->desc.name.size() < kMeterSticksLength)
    {
        return false;
    }
    const std::string_view name = s->desc.name;
    // The character after the folder name has to be a separator, so a longer folder name that
    // merely starts the same does not match. The size test above makes this index valid.
    const char separator = name[kMeterSticksLength - 1];
    return base::EqualsNoCase(name.substr(0, kMeterSticksLength - 1), kMeterSticks) &&
           (separator == '/' || separator == '\\');
}

void RenderCompositeSplats::ShowMeterSticks(bool show)
{
    HandleVector handles;
    // Collected first, because changing the flags files the splats again and alters the lists
    // being read.
    Collect(handles, nullptr);
    for (const Handle& handle : handles)
    {
        if (!IsMeterStick(handle))
        {
            continue;
        }
        if (show)
        {
            RemoveFlags(handle, kFlagHidden);
        }
        else
        {
            AddFlags(handle, kFlagHidden);
        }
    }
}

void RenderCompositeSplats::AddFade(const Handle& splat, float timeLeft, float fadeOutTime,
                                    float fadeInTime, float fadeInEnd)
{
    Record& r = *m_splats;
    // The initialiser follows the order of Fade's fields, which differs from the parameter order:
    // fade-out comes last here. The splat's colour is not touched until the next UpdateFades.
    r.fades[r.currentFades].push_back({splat, timeLeft, fadeInTime, fadeInEnd, fadeOutTime});
}

// Moves each fade from one list to the other with its time reduced, sets the splat's opacity, and
// removes splats whose time has run out.
void RenderCompositeSplats::UpdateFades(float elapsedSeconds)
{
    Record& r = *m_splats;
    const size_t previous = r.currentFades;
    // Switched before the loop, so the survivors go into the other list and the one being read
    // does not change.
    r.currentFades = 1 - previous;
    std::vector<Fade>& current = r.fades[r.currentFades];
    current.clear();
    for (Fade fade : r.fades[previous])
    {
        fade.timeLeft -= elapsedSeconds;
        if (fade.timeLeft <= kFadeEpsilon)
        {
            RemoveSplat(fade.splat);
            continue;
        }
        float opacity = 1.0f;
        const float beforeFadeInEnd = fade.timeLeft - fade.fadeInEnd;
        if (fade.fadeInTime > kFadeEpsilon && beforeFadeInEnd > kFadeEpsilon)
        {
            // With a fade-in of 2 ending at 8 left, the opacity is 0 at 10 left, 0.5 at 9 and 1
            // from 8 on.
            opacity = 1.0f - beforeFadeInEnd / fade.fadeInTime;
        }
        if (fade.fadeOutTime > kFadeEpsilon && fade.timeLeft <= fade.fadeOutTime)
        {
            // Multiplied in, so overlapping fades combine. With a fade-out of 4, one unit left
            // gives a quarter.
            opacity *= fade.timeLeft / fade.fadeOutTime;
        }
        // The clamp is needed because the fade-in goes negative while more time is left than its
        // start. Half opacity becomes 127, as the fraction is cut off.
        const auto alpha = static_cast<uint32_t>(std::clamp(opacity, 0.0f, 1.0f) * 255.0f);
        // Opacity goes in the top byte and the rest is set to white, replacing any tint. If the
        // splat has been removed meanwhile, the call does nothing and the fade simply runs out.
        SetColour(fade.splat, (alpha << 24) | 0x00FFFFFFu);
        current.push_back(fade);
    }
}
}  // namespace Dirt::TT
