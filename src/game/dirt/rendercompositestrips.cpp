/*
 * Keeps textured strips laid along curves over the terrain, and finds, draws, saves and loads
 * them. A strip's record holds its description and a ribbon built from its curve; the ribbon is
 * cut into pieces by chunk, the pieces' triangles become entries in the chunk meshes, and the
 * strip's handle is filed by layer in the cells of those chunks. Listing, searching, saving and
 * freeing all reach strips through the cells. World bounds, chunk grid, height sources and packs
 * have to be set before strips are added or loaded. An edit that alters the ribbon unfiles the
 * strip, changes it, rebuilds it and files it again.
 */
#include "game/dirt/rendercompositestrips.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>

#include "engine/corvane/collision/simterrain.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/pathutil.h"
#include "engine/math/intersection2.h"
#include "engine/prismel/device.h"
#include "engine/prismel/texture.h"
#include "engine/util/dictionary.h"
#include "engine/util/systemconfig.h"
#include "game/dirt/heightaccessor.h"
#include "game/dirt/stripchunkmesh.h"
#include "game/dirt/stripcurve.h"
#include "game/dirt/terraindebug.h"
#include "game/dirt/terraingrid.h"
#include "game/dirt/terrainstats.h"
#include "game/dirt/terraintextureload.h"
#include "shared/renderanim/textureconfig.h"
#include "shared/renderanim/texturepack.h"
#include "shared/renderanim/texturepackpagedesc.h"

namespace Dirt::TT
{
namespace
{
// At 2001 the next strip id follows the column and row counts in HEAD; at 2000 the chunk ends
// after the rows and LoadStrips numbers the strips itself. A larger version is refused.
constexpr uint32_t kHeadVersion = 2001;
constexpr uint32_t kHeadVersionWithoutNextId = 2000;
constexpr uint32_t kCellsVersion = 2000;
constexpr uint32_t kStripDataVersion = 2002;
// SDTA at 2000 starts with the material name, 2001 puts the id before it, and 2002 adds the mirror
// and reverse bytes at the end. Reading a field the version does not have would shift all that
// follows it in the chunk.
constexpr uint32_t kStripDataVersionWithId = 2001;      // above 2000
constexpr uint32_t kStripDataVersionWithMirror = 2002;  // above 2001
constexpr uint32_t kColoursVersion = 2000;
// An RCST folder below this has no COLS folder behind each SDTA, so its strips get FadingColours
// instead.
constexpr uint32_t kVersionWithColours = 2001;
constexpr size_t kMaterialBuffer = 1024;
constexpr size_t kMaxMaterialLength = 259;
// A stored key is a 4-byte float position and a 4-byte colour. Change it together with the key
// loops of SaveStrips and LoadStrips.
constexpr uint64_t kColourKeyBytes = 8;
// The tiling when the diffuse pack cannot tell the texture's size; the strip's own texture scale
// then has no effect.
constexpr float kFallbackTiling = 0.1f;
// The ribbon reads its texture's size as it is built: the textures are loaded when asked for,
// not with the warehouse's deferred loads.
constexpr bool kLoadAtOnce = true;

using Handle = StripCompositorInterface::Handle;
using HandleVector = StripCompositorInterface::HandleVector;

// Ends a load by exception. LoadStrips calls this only while it is still reading, before it frees
// or files anything, so a refused folder leaves the present strips and cells as they were.
[[noreturn]] void Refuse(const std::string& what)
{
    throw fs::Chunky::Exception("terrain strips: " + what);
}

// The ramp each new description starts with: the same colour at both ends, so no fade along the
// strip.
const StripColourKeys& DefaultColours()
{
    static const StripColourKeys keys{{0.0f, 0xFFFFFFFF}, {1.0f, 0xFFFFFFFF}};
    return keys;
}

// The ramp of strips saved before they had colours: white fading in over the first and out
// over the last 5 %.
const StripColourKeys& FadingColours()
{
    static const StripColourKeys keys{
        {0.0f, 0x00FFFFFF}, {0.05f, 0xFFFFFFFF}, {0.95f, 0xFFFFFFFF}, {1.0f, 0x00FFFFFF}};
    return keys;
}

// What AddStrip and LoadStrips build: the first part of a strip record.
struct StripDescription
{
    // Stays 0 until it is taken from the compositor's next id or read from a saved strip.
    int32_t id = 0;
    Dictionary::Key material;
    float textureScale = 1.0f;
    // Decides the strip's place in every cell list and goes with its mesh entries; SetStripLayer
    // has to keep both in step.
    int32_t layer = 0;
    uint32_t flags = 0;
    // Copying a description shares the curve, which is why the cloning constructor of StripRecord
    // replaces it with a copy.
    std::shared_ptr<StripCurve> curve;
    StripColourKeys colours = DefaultColours();
    bool mirror = false;
    bool reverse = false;
};

// A strip as the handle list stores it: the description plus what is derived from it, the pack
// indices and the ribbon. The derived part is not saved; CreateStrip works it out again after a
// load.
struct StripRecord : StripDescription
{
    explicit StripRecord(const StripDescription& description) : StripDescription(description) {}
    // The copy of CloneStrip: its own curve and id, the ribbon without triangles.
    StripRecord(const StripRecord& other, int32_t newId)
        : StripDescription(other), packIndices(other.packIndices), ribbon(other.ribbon)
    {
        // The base copy has just brought over the source's id and its shared curve. Both are
        // replaced here: with a shared curve, moving a point of one strip would move the other as
        // well at its next rebuild.
        id = newId;
        curve =
            other.curve != nullptr ? std::shared_ptr<StripCurve>(other.curve->Clone()) : nullptr;
    }

    bool IsSwitchedOff() const { return (flags & StripCompositorInterface::kSwitchedOff) != 0; }

    // One index for each of the diffuse, specular and bump packs, in that order, with -1 as the
    // starting value. Good only until the packs are cleared, so ReloadStrips looks them up again.
    std::array<int32_t, MaterialPackSet::kPackCount> packIndices{-1, -1, -1};
    StripRibbon ribbon;
};

std::string MaterialText(Dictionary::Key key)
{
    return Dictionary::Instance().GetString(key);
}

// A null name is treated as an empty one. The text is converted before it becomes a key, so
// SetStripMaterial compares converted names and not the spelling the caller happened to use.
Dictionary::Key MaterialKey(const char* name)
{
    std::string text = name != nullptr ? name : "";
    fs::BracketConvert(text);
    return Dictionary::Instance().GetKey(text);
}

// The packs are asked by this path, built from the texture folder and the stored name, while the
// dictionary key and the saved file hold the name without the folder. kDefaultMaterial is passed
// to the packs as it stands.
std::string MaterialPath(Dictionary::Key material)
{
    return fs::MakePath("data", RenderCompositeStrips::kTextureFolder, MaterialText(material), "");
}

// No heights: the pieces lie at 0.
class NoHeights final : public HeightAccessor
{
public:
    uint32_t GetWidth() const override { return 0; }
    uint32_t GetHeight() const override { return 0; }
    float GetSpacing() const override { return 1.0f; }
    float GetHeightAt(int32_t /*column*/, int32_t /*row*/) const override { return 0.0f; }
};

// True when the segment start + t direction (t in 0..1) passes every plane: wholly inside
// (negative side) passes, wholly outside fails, and a segment with its ends on both sides
// passes where it crosses the plane within 0..1.
bool SegmentCrossesVolume(const Math::Vector3f& start, const Math::Vector3f& direction,
                          const StripCompositorInterface::SelectionVolume& volume)
{
    // The signed distance is linear along the segment, so its two end values settle each plane.
    // With -1 at the start and 3 at the end, along is 4 and the plane is crossed at t = 0.25. An
    // end exactly on the plane counts as inside.
    for (const Math::Planef& plane : volume.planes)
    {
        const Math::Vector3f& n = plane.normal;
        const float atStart = n.x * start.x + n.y * start.y + n.z * start.z + plane.d;
        const float along = n.x * direction.x + n.y * direction.y + n.z * direction.z;
        const float atEnd = atStart + along;
        if (atStart <= 0.0f && atEnd <= 0.0f)
        {
            continue;
        }
        if (atStart > 0.0f && atEnd > 0.0f)
        {
            return false;
        }
        // The ends lie on different sides here but almost at the same distance, so the division
        // below would be by nearly zero; such a segment is turned down.
        if (std::fabs(along) < 1e-6f)
        {
            return false;
        }
        const float t = -atStart / along;
        if (t < 0.0f || t > 1.0f)
        {
            return false;
        }
    }
    return true;
}

// Without a filter every strip passes.
bool Passes(const StripCompositorInterface::HandlePred* filter, const Handle& handle)
{
    return filter == nullptr || filter->Test(handle);
}

// Shared by all compositors of the process and set through SetGameTypeSource. While it is null,
// strips are never switched off for the detail setting.
RenderCompositeStrips::GameTypeSource g_gameTypeSource = nullptr;

// "TerrainDetail" is 0 (unset counts as 2) and the match is a survival match.
bool StripsOffForDetail()
{
    if (!SystemConfig::IsInitialized())
    {
        return false;
    }
    // Looked up once, on the first call that finds the configuration initialised, and kept for
    // later calls.
    static const Dictionary::Key detail = Dictionary::Instance().GetKey("TerrainDetail");
    return SystemConfig::Instance().GetSetting(detail) == 0 && g_gameTypeSource != nullptr &&
           (g_gameTypeSource() & RenderCompositeStrips::kSurvivalGameTypes) != 0;
}
}  // namespace

// All state of the compositor and the steps its public methods share. The methods here do not
// check their order for the caller: a strip must be out of the cells before its ribbon or layer
// changes, and its pieces must leave the chunk meshes before they are freed.
struct RenderCompositeStrips::Record
{
    using Cell = std::vector<Handle>;  // by layer, ascending

    // The meshes are declared before the device member and so are built first; they have to take
    // the parameter, as the member holds no value yet.
    Record(TerrainTextureSettings* textureSettings, pm::Device* renderDevice)
        : meshes(renderDevice), settings(textureSettings), device(renderDevice)
    {
    }

    StripChunkLayout Layout() const { return {world, columns, rows}; }
    // Null both for a position outside the grid and for a chunk without a cell, so callers need
    // one test for the two. Cells run row by row: with 8 columns, column 3 of row 2 is index 3 + 2
    // * 8 = 19. Negative values are turned away before the unsigned comparisons, where they would
    // look like huge numbers.
    Cell* CellAt(int32_t column, int32_t row) const
    {
        if (column < 0 || row < 0 || static_cast<uint32_t>(column) >= columns ||
            static_cast<uint32_t>(row) >= rows)
        {
            return nullptr;
        }
        return cells[static_cast<size_t>(column) + static_cast<size_t>(row) * columns].get();
    }
    // Every filed strip once, in cell-grid order.
    HandleVector FiledStrips() const
    {
        // A copy and not a view: FreeAllStrips and ReloadStrips take handles out of the cells
        // while they walk this list, which would break iterators into the cells themselves.
        HandleVector out;
        std::set<const void*> seen;
        for (const auto& cell : cells)
        {
            if (cell == nullptr)
            {
                continue;
            }
            for (const Handle& handle : *cell)
            {
                // A strip is filed in every chunk it has a piece in, so its handle turns up
                // several times; the node address tells whether it has been seen.
                if (seen.insert(handle.node).second)
                {
                    out.push_back(handle);
                }
            }
        }
        return out;
    }

    // Chunk meshes
    // The pieces' mesh entries leave their chunk meshes; the pieces are freed.
    void DropPieces(StripRibbon& ribbon)
    {
        for (const auto& piece : ribbon.pieces)
        {
            // The mesh can be null, for instance after the chunk grid changed, and a piece without
            // triangles has no entry. Otherwise the entry has to be removed while the piece still
            // points to it, since clearing the pieces loses the only way to it from here.
            StripChunkMesh* mesh = meshes.GetChunkMesh(piece->column, piece->row);
            if (piece->meshEntry != nullptr && mesh != nullptr)
            {
                meshes.RemoveStripEntry(*mesh, piece->meshEntry);
            }
            piece->meshEntry = nullptr;
        }
        ribbon.pieces.clear();
    }
    // Every piece with triangles gets an entry in its chunk's mesh.
    void RegisterPieces(StripRecord& strip)
    {
        StripRibbon& ribbon = strip.ribbon;
        // Every piece of a strip gets the same textures, UV rectangle and signs, so RebuildStrip
        // has to fill these in before it calls this.
        const StripTextures textures{
            ribbon.diffuse,
            ribbon.specular,
            ribbon.bump,
            {ribbon.uvRect[0], ribbon.uvRect[1], ribbon.uvRect[2], ribbon.uvRect[3]}};
        for (const auto& piece : ribbon.pieces)
        {
            StripChunkMesh* mesh = meshes.GetChunkMesh(piece->column, piece->row);
            if (mesh != nullptr && !piece->vertices.empty() && !piece->indices.empty())
            {
                meshes.AddStripEntry(*mesh, *piece, strip.layer, textures, ribbon.signU,
                                     ribbon.signV);
            }
        }
    }

    // Strips and cells
    Handle CreateStrip(const StripDescription& description);
    // Works out everything derived from the description: tiling, textures, ribbon, pieces and mesh
    // entries. Call it between UnfileStrip and FileStrip, as the set of chunks can change with it.
    void RebuildStrip(StripRecord& strip);
    void FileStrip(const Handle& handle, StripRecord& strip);
    void UnfileStrip(const Handle& handle, StripRecord& strip);
    void FreeStrip(const Handle& handle);
    void FreeAllStrips();
    // Unfile, change, rebuild, file: the sequence of every edit that changes the ribbon.
    template <class Change>
    bool Edit(const Handle& handle, Change&& change)
    {
        StripRecord* strip = strips.Get(handle);
        if (strip == nullptr)
        {
            return false;
        }
        UnfileStrip(handle, *strip);
        change(*strip);
        RebuildStrip(*strip);
        FileStrip(handle, *strip);
        Changed();
        return true;
    }
    // The test is needed because calling an empty std::function throws.
    void Changed() const
    {
        if (changed)
        {
            changed();
        }
    }

    WorldRect world;
    const TerrainGrid* grid = nullptr;
    const HeightFieldInterface* heights = nullptr;
    // One slot per chunk, row by row. A null slot is a chunk without a cell: strips are never
    // filed there, and EXST saves it as 0.
    std::vector<std::unique_ptr<Cell>> cells;
    uint32_t columns = 0;
    uint32_t rows = 0;
    // Destroyed after the strips, whose pieces' entries it holds.
    StripChunkMeshGrid meshes;
    ast::HandleList<StripRecord> strips;
    // The id the next added or cloned strip gets. It only counts up, so a removed strip's id does
    // not come back, except that a load can set it to the stored value.
    int32_t nextId = 1;
    TerrainTextureSettings* settings;
    pm::Device* device;
    std::function<void()> changed;
    // Where the default material lies in each pack; RebuildStrip falls back on it for a strip
    // whose own texture gives no resource.
    std::array<int32_t, MaterialPackSet::kPackCount> defaultIndices{-1, -1, -1};
    MaterialPackSet packs;
    // Two to the power of the default material's mip drop, set once by the constructor and applied
    // to the height of every strip's texture.
    float texelScale = 1.0f;
};

// Shared by AddStrip and LoadStrips. It does not call the change handler: AddStrip does so itself,
// and a load passes without a call. A null handle means the list did not take the record.
Handle RenderCompositeStrips::Record::CreateStrip(const StripDescription& description)
{
    std::array<int32_t, MaterialPackSet::kPackCount> indices{-1, -1, -1};
    packs.FindOrAdd(MaterialPath(description.material), indices, kLoadAtOnce);
    Handle handle;
    strips.Allocate(handle, description);
    StripRecord* strip = strips.Get(handle);
    if (strip == nullptr)
    {
        return ast::NullHandle();
    }
    // Set before the rebuild, which reads the texture's size, resource and UV rectangle through
    // these indices.
    strip->packIndices = indices;
    RebuildStrip(*strip);
    FileStrip(handle, *strip);
    return handle;
}

void RenderCompositeStrips::Record::RebuildStrip(StripRecord& strip)
{
    StripRibbon& ribbon = strip.ribbon;
    // Before anything else, while the old pieces still lead to their mesh entries; otherwise the
    // chunk meshes would keep entries for pieces that are gone.
    DropPieces(ribbon);
    RibbonSettings settings{strip.mirror, strip.reverse, kFallbackTiling, 1.0f, 1.0f};
    ra::TexturePack* diffuse = packs.GetMutablePack(0);
    int32_t width = 0;
    int32_t height = 0;
    if (diffuse != nullptr && diffuse->GetFragmentSize(strip.packIndices[0], width, height) &&
        width > 0 && height > 0)
    {
        // A texture of less than a texel along, at the current drop, still repeats once per
        // texel rather than dividing by zero.
        const float texels = std::max(1.0f, std::trunc(static_cast<float>(height) * texelScale));
        // Tiling is per unit of the texture's undropped height. A texture 128 high at a texel
        // scale of 2 counts as 256 texels, so a strip scale of 1 gives 1 / 256 = 0.00390625.
        settings.tiling = strip.textureScale / texels;
        // Half a texel of the texture as loaded, without the texel scale: 0.5 / 64 = 0.0078125 for
        // a width of 64.
        settings.insetU = 0.5f / static_cast<float>(width);
        settings.insetV = 0.5f / static_cast<float>(height);
    }
    const pm::Texture* textures[MaterialPackSet::kPackCount] = {};
    for (int32_t i = 0; i < MaterialPackSet::kPackCount; ++i)
    {
        ra::TexturePack* pack = packs.GetMutablePack(i);
        // A pack may be missing, as the specular and bump packs are when the settings switch them
        // off; its texture then stays null.
        if (pack == nullptr)
        {
            continue;
        }
        const auto at = static_cast<size_t>(i);
        textures[at] = pack->GetFragmentResource(strip.packIndices[at]);
        // The fallback is made pack by pack, so a strip can keep its own diffuse texture and still
        // use the default material's bump texture.
        if (textures[at] == nullptr)
        {
            textures[at] = pack->GetFragmentResource(defaultIndices[at]);
        }
    }
    ribbon.diffuse = textures[0];
    ribbon.specular = textures[1];
    ribbon.bump = textures[2];
    ra::TexturePackUV uv;
    // The strip's own rectangle is tried first, then the default's. When neither is found the
    // ribbon keeps the rectangle it had.
    if (diffuse != nullptr && (diffuse->GetFragmentUV(strip.packIndices[0], uv) ||
                               diffuse->GetFragmentUV(defaultIndices[0], uv)))
    {
        ribbon.uvRect[0] = uv.u;
        ribbon.uvRect[1] = uv.v;
        ribbon.uvRect[2] = uv.du;
        ribbon.uvRect[3] = uv.dv;
    }
    ribbon.signU = strip.mirror ? -1.0f : 1.0f;
    ribbon.signV = strip.reverse ? -1.0f : 1.0f;
    if (strip.curve == nullptr)
    {
        // Without a curve the old shape must not linger: the empty bounds and vertices keep the
        // strip out of the cells and the searches.
        ribbon.vertices.clear();
        ribbon.firstDirections.clear();
        ribbon.secondDirections.clear();
        ribbon.bounds = StripRibbon::kEmptyBounds;
        return;
    }
    BuildRibbon(*strip.curve, strip.colours, settings, ribbon);
    // Without a terrain grid no pieces are made, and as FileStrip files only where there is a
    // piece, the strip lands in no cell. SetStripHeightSources therefore has to come before strips
    // are added or loaded.
    if (grid == nullptr)
    {
        return;
    }
    const NoHeights none;
    const HeightFieldInterfaceAccessor field(heights);
    // The height field is used only when there is one; without it the pieces are made at height 0.
    // A strip switched off is passed on as such, and RegisterPieces then adds entries only for
    // pieces that have triangles.
    MakePieces(ribbon, Layout(), !strip.IsSwitchedOff(), *grid,
               heights != nullptr ? static_cast<const HeightAccessor&>(field) : none);
    RegisterPieces(strip);
}

void RenderCompositeStrips::Record::FileStrip(const Handle& handle, StripRecord& strip)
{
    // The range is noted with the ribbon so that UnfileStrip later visits the same cells, even if
    // the bounds or the world rectangle have changed by then.
    const ChunkRange range = StripChunkRange(Layout(), strip.ribbon.bounds);
    strip.ribbon.chunkRange = range;
    for (int32_t row = range.r0; row <= range.r1; ++row)
    {
        for (int32_t column = range.c0; column <= range.c1; ++column)
        {
            Cell* cell = CellAt(column, row);
            // The bounds are a rectangle, so they can cover chunks the strip itself passes by;
            // only chunks with a piece count. The search for the handle keeps a strip from being
            // listed twice in a cell.
            if (cell == nullptr || strip.ribbon.FindPiece(column, row) == nullptr ||
                std::find(cell->begin(), cell->end(), handle) != cell->end())
            {
                continue;
            }
            // Finds the first strip whose layer is not below this one, so a newcomer goes before
            // its equals: into layers 0, 2, 2, 5 a strip of layer 2 goes in at index 1. LoadStrips
            // relies on this. Every filed handle must still be alive, as the comparison reads its
            // record unchecked.
            const auto at = std::lower_bound(cell->begin(), cell->end(), strip.layer,
                                             [this](const Handle& filed, int32_t layer)
                                             { return strips.Get(filed)->layer < layer; });
            cell->insert(at, handle);
        }
    }
}

void RenderCompositeStrips::Record::UnfileStrip(const Handle& handle, StripRecord& strip)
{
    const ChunkRange& range = strip.ribbon.chunkRange;
    for (int32_t row = range.r0; row <= range.r1; ++row)
    {
        for (int32_t column = range.c0; column <= range.c1; ++column)
        {
            if (Cell* cell = CellAt(column, row))
            {
                // Removal goes by handle and not by layer, so it works whatever the layer is now.
                // An empty range or a cell that does not hold the strip changes nothing.
                cell->erase(std::remove(cell->begin(), cell->end(), handle), cell->end());
            }
        }
    }
}

void RenderCompositeStrips::Record::FreeStrip(const Handle& handle)
{
    StripRecord* strip = strips.Get(handle);
    if (strip == nullptr)
    {
        return;
    }
    // Cells first, then mesh entries, then the record: a handle left in a cell would outlive its
    // record, and the comparison in FileStrip would then read through a null pointer.
    UnfileStrip(handle, *strip);
    DropPieces(strip->ribbon);
    strips.Free(handle);
}

void RenderCompositeStrips::Record::FreeAllStrips()
{
    for (const Handle& handle : FiledStrips())
    {
        FreeStrip(handle);
    }
}

RenderCompositeStrips::RenderCompositeStrips(TerrainTextureSettings* settings, pm::Device* device)
    : m_record(std::make_unique<Record>(settings, device))
{
    // Without a texture configuration the drop is 0 and the scale 1; a drop of 2 gives 4, so a
    // texture loaded 64 high is measured as 256.
    const ra::TextureConfig* config = ra::GetTextureConfig();
    const int32_t drop =
        config != nullptr
            ? ra::MipDropForName(ra::NormaliseTexturePath(kDefaultMaterial), -1, config)
            : 0;
    m_record->texelScale = std::ldexp(1.0f, drop);
}

RenderCompositeStrips::~RenderCompositeStrips()
{
    // The strips of the cells are freed; any left (filed nowhere) are reported by the list.
    // Every piece leaves its chunk mesh first.
    m_record->strips.ForEach([this](StripRecord& strip) { m_record->DropPieces(strip.ribbon); });
    m_record->FreeAllStrips();
    m_record->cells.clear();
}

bool RenderCompositeStrips::ReloadStrips()
{
    // Empties the packs and fills them again for the filed strips. All materials are requested
    // before the one commit, the default's indices are fetched next because the rebuilds fall back
    // on them, and only then is each strip given new indices and rebuilt. Until its turn comes, a
    // strip still holds indices from the emptied packs.
    Record& record = *m_record;
    record.packs.ClearAll();
    const HandleVector filed = record.FiledStrips();
    std::set<Dictionary::Key> materials;
    for (const Handle& handle : filed)
    {
        // A set, so a material used by many strips is requested once.
        materials.insert(record.strips.Get(handle)->material);
    }
    for (const Dictionary::Key& material : materials)
    {
        record.packs.RequestTexture(MaterialPath(material), 0, kLoadAtOnce);
    }
    record.packs.CommitAll();
    record.packs.FindOrAdd(kDefaultMaterial, record.defaultIndices, kLoadAtOnce);
    // Nothing saved changes: the chunks are not written back.
    for (const Handle& handle : filed)
    {
        if (StripRecord* strip = record.strips.Get(handle))
        {
            record.UnfileStrip(handle, *strip);
            record.packs.FindOrAdd(MaterialPath(strip->material), strip->packIndices, kLoadAtOnce);
            record.RebuildStrip(*strip);
            record.FileStrip(handle, *strip);
        }
    }
    return true;
}

// Walks the cells until a strip has the id, hidden ones included; null when no filed strip has it.
Handle RenderCompositeStrips::FindStrip(int32_t id) const
{
    for (const auto& cell : m_record->cells)
    {
        if (cell == nullptr)
        {
            continue;
        }
        for (const Handle& handle : *cell)
        {
            if (m_record->strips.Get(handle)->id == id)
            {
                return handle;
            }
        }
    }
    return ast::NullHandle();
}

void RenderCompositeStrips::ListStrips(HandleVector& out) const
{
    out.clear();
    for (const Handle& handle : m_record->FiledStrips())
    {
        // Hidden strips are left out here and so also from SaveStrips, which writes this list.
        // FindStrip and the two searches do not look at this flag.
        if ((m_record->strips.Get(handle)->flags & kFlagHidden) == 0)
        {
            out.push_back(handle);
        }
    }
}

Handle RenderCompositeStrips::AddStrip(const char* material,
                                       const std::vector<Math::Vector2f>& points, float width)
{
    // Too few points for a curve: null is returned before an id is used up and without a call to
    // the change handler.
    if (points.size() < StripCurve::kMinPoints)
    {
        return ast::NullHandle();
    }
    StripDescription description;
    description.id = m_record->nextId++;
    description.material = MaterialKey(material);
    description.curve = std::make_shared<StripCurve>(points, width);
    const Handle handle = m_record->CreateStrip(description);
    m_record->Changed();
    return handle;
}

bool RenderCompositeStrips::RemoveStrip(const Handle& strip)
{
    if (!m_record->strips.IsValid(strip))
    {
        return false;
    }
    m_record->FreeStrip(strip);
    m_record->Changed();
    return true;
}

// The copy gets the next id, a curve of its own and the source's pack indices, and is filed by the
// ribbon it was given. No rebuild happens here; the next edit or RefreshStrip builds the copy's
// own ribbon and mesh entries.
Handle RenderCompositeStrips::CloneStrip(const Handle& strip)
{
    Record& record = *m_record;
    const StripRecord* source = record.strips.Get(strip);
    if (source == nullptr)
    {
        return ast::NullHandle();
    }
    Handle handle;
    record.strips.Allocate(handle, *source, record.nextId++);
    StripRecord* copy = record.strips.Get(handle);
    record.FileStrip(handle, *copy);
    record.Changed();
    return handle;
}

bool RenderCompositeStrips::SetStripMaterial(const Handle& strip, const char* material)
{
    const StripRecord* record = m_record->strips.Get(strip);
    if (record == nullptr)
    {
        return false;
    }
    const Dictionary::Key key = MaterialKey(material);
    // The same material is a success without a rebuild and without a call to the change handler.
    if (key == record->material)
    {
        return true;
    }
    std::array<int32_t, MaterialPackSet::kPackCount> indices{-1, -1, -1};
    // The texture is looked up before the edit begins, so the strip is out of the cells only for
    // the change and the rebuild, and its key and indices change together.
    m_record->packs.FindOrAdd(MaterialPath(key), indices, kLoadAtOnce);
    return m_record->Edit(strip,
                          [&](StripRecord& changed)
                          {
                              changed.material = key;
                              changed.packIndices = indices;
                          });
}

bool RenderCompositeStrips::SetStripTextureScale(const Handle& strip, float scale)
{
    const StripRecord* record = m_record->strips.Get(strip);
    if (record == nullptr)
    {
        return false;
    }
    if (record->textureScale == scale)
    {
        return true;
    }
    return m_record->Edit(strip, [scale](StripRecord& changed) { changed.textureScale = scale; });
}

// The layer does not shape the ribbon, so nothing is rebuilt: the mesh entries are given the new
// layer directly. The strip still has to leave the cells first, since FileStrip passes over a cell
// that already lists it and would leave it at its old place.
bool RenderCompositeStrips::SetStripLayer(const Handle& strip, int32_t layer)
{
    StripRecord* record = m_record->strips.Get(strip);
    if (record == nullptr)
    {
        return false;
    }
    m_record->UnfileStrip(strip, *record);
    record->layer = layer;
    for (const auto& piece : record->ribbon.pieces)
    {
        StripChunkMesh* mesh = m_record->meshes.GetChunkMesh(piece->column, piece->row);
        if (piece->meshEntry != nullptr && mesh != nullptr)
        {
            m_record->meshes.SetEntryLayer(*mesh, *piece->meshEntry, layer);
        }
    }
    m_record->FileStrip(strip, *record);
    m_record->Changed();
    return true;
}

// Replaces the whole set of flags, so a caller that changes one bit has to read the others first.
// It takes the full edit because being switched off decides how the pieces are made.
bool RenderCompositeStrips::SetStripFlags(const Handle& strip, uint32_t flags)
{
    return m_record->Edit(strip, [flags](StripRecord& changed) { changed.flags = flags; });
}

bool RenderCompositeStrips::SetStripColours(const Handle& strip, const ColourKeys& keys)
{
    return m_record->Edit(strip, [&keys](StripRecord& changed) { changed.colours = keys; });
}

bool RenderCompositeStrips::SetStripMirror(const Handle& strip, bool mirror)
{
    return m_record->Edit(strip, [mirror](StripRecord& changed) { changed.mirror = mirror; });
}

bool RenderCompositeStrips::SetStripReverse(const Handle& strip, bool reverse)
{
    return m_record->Edit(strip, [reverse](StripRecord& changed) { changed.reverse = reverse; });
}

bool RenderCompositeStrips::GetStripId(const Handle& strip, int32_t& id) const
{
    const StripRecord* record = m_record->strips.Get(strip);
    if (record == nullptr)
    {
        return false;
    }
    id = record->id;
    return true;
}

// Null for a dead handle. The name comes without the texture folder.
const char* RenderCompositeStrips::GetStripMaterial(const Handle& strip) const
{
    const StripRecord* record = m_record->strips.Get(strip);
    return record != nullptr ? Dictionary::Instance().GetString(record->material) : nullptr;
}

bool RenderCompositeStrips::GetStripTextureScale(const Handle& strip, float& scale) const
{
    const StripRecord* record = m_record->strips.Get(strip);
    if (record == nullptr)
    {
        return false;
    }
    scale = record->textureScale;
    return true;
}

bool RenderCompositeStrips::GetStripLayer(const Handle& strip, int32_t& layer) const
{
    const StripRecord* record = m_record->strips.Get(strip);
    if (record == nullptr)
    {
        return false;
    }
    layer = record->layer;
    return true;
}

bool RenderCompositeStrips::GetStripFlags(const Handle& strip, uint32_t& flags) const
{
    const StripRecord* record = m_record->strips.Get(strip);
    if (record == nullptr)
    {
        return false;
    }
    flags = record->flags;
    return true;
}

bool RenderCompositeStrips::GetStripColours(const Handle& strip, ColourKeys& keys) const
{
    const StripRecord* record = m_record->strips.Get(strip);
    if (record == nullptr)
    {
        return false;
    }
    keys = record->colours;
    return true;
}

bool RenderCompositeStrips::GetStripMirror(const Handle& strip, bool& mirror) const
{
    const StripRecord* record = m_record->strips.Get(strip);
    if (record == nullptr)
    {
        return false;
    }
    mirror = record->mirror;
    return true;
}

bool RenderCompositeStrips::GetStripReverse(const Handle& strip, bool& reverse) const
{
    const StripRecord* record = m_record->strips.Get(strip);
    if (record == nullptr)
    {
        return false;
    }
    reverse = record->reverse;
    return true;
}

// The ribbon belongs to the strip and is rebuilt in place by edits, so do not keep pointers to its
// pieces or vertices across one.
const StripRibbon* RenderCompositeStrips::GetStripRibbon(const Handle& strip) const
{
    const StripRecord* record = m_record->strips.Get(strip);
    return record != nullptr ? &record->ribbon : nullptr;
}

// The caller may change the curve through this pointer, but the ribbon, cells and meshes follow
// only with RefreshStrip, which also calls the change handler.
StripCurve* RenderCompositeStrips::GetStripCurve(const Handle& strip)
{
    StripRecord* record = m_record->strips.Get(strip);
    return record != nullptr ? record->curve.get() : nullptr;
}

// The size of the strip's own diffuse texture, with no fallback to the default material; false for
// a dead handle, without a diffuse pack or when the pack has no size for the index.
bool RenderCompositeStrips::GetStripTextureSize(const Handle& strip, int32_t& width,
                                                int32_t& height)
{
    const StripRecord* record = m_record->strips.Get(strip);
    ra::TexturePack* diffuse = m_record->packs.GetMutablePack(0);
    return record != nullptr && diffuse != nullptr &&
           diffuse->GetFragmentSize(record->packIndices[0], width, height);
}

// An edit without a change of its own: it rebuilds the strip from what its curve holds now.
bool RenderCompositeStrips::RefreshStrip(const Handle& strip)
{
    return m_record->Edit(strip, [](StripRecord& /*unchanged*/) {});
}

void RenderCompositeStrips::SelectStrips(const SelectionVolume& volume, const SimTerrain& terrain,
                                         HandleVector& out, const HandlePred* filter) const
{
    out.clear();
    // Keeps a strip that spans several cells from being listed twice. The filter runs before this
    // is looked at, so it can be asked about the same strip once per cell.
    std::set<const void*> taken;
    for (const auto& cell : m_record->cells)
    {
        if (cell == nullptr)
        {
            continue;
        }
        for (const Handle& handle : *cell)
        {
            const StripRecord* strip = m_record->strips.Get(handle);
            if (!Passes(filter, handle) || strip == nullptr || strip->curve == nullptr ||
                strip->IsSwitchedOff() || taken.count(handle.node) != 0)
            {
                continue;
            }
            const std::vector<RibbonVertex>& vertices = strip->ribbon.vertices;
            for (size_t k = 0; k + 1 < vertices.size(); k += 2)
            {
                const RibbonVertex& a = vertices[k];
                const RibbonVertex& b = vertices[k + 1];
                const Math::Vector3f start{a.x, terrain.GetHeight(a.x, a.z), a.z};
                const Math::Vector3f end{b.x, terrain.GetHeight(b.x, b.z), b.z};
                if (SegmentCrossesVolume(start, {end.x - start.x, end.y - start.y, end.z - start.z},
                                         volume))
                {
                    taken.insert(handle.node);
                    out.push_back(handle);
                    break;
                }
            }
        }
    }
}

void RenderCompositeStrips::GetStripsAtPoint(const Math::Vector2f& point, HandleVector& out,
                                             const HandlePred* filter) const
{
    out.clear();
    const Record& record = *m_record;
    // The point is handed over as a rectangle without extent, its y being the world's z. Outside
    // the world the range is empty, with c0 above c1, and no strip is found.
    const ChunkRange chunk = StripChunkRange(record.Layout(), {point.x, point.x, point.y, point.y});
    const Record::Cell* cell = record.CellAt(chunk.c0, chunk.r0);
    if (chunk.c0 > chunk.c1 || cell == nullptr)
    {
        return;
    }
    // Only one cell is read and a cell lists a strip once, so the result needs no check for
    // duplicates. It keeps the cell's order, lowest layer first.
    for (const Handle& handle : *cell)
    {
        const StripRecord* strip = record.strips.Get(handle);
        if (!Passes(filter, handle) || strip == nullptr || strip->curve == nullptr ||
            strip->IsSwitchedOff())
        {
            continue;
        }
        const StripRibbon& ribbon = strip->ribbon;
        const WorldRect& bounds = ribbon.bounds;
        const StripPiece* piece = ribbon.FindPiece(chunk.c0, chunk.r0);
        // The bounds are a cheap test before the triangles. The piece limits the loop below to the
        // part of the ribbon in this chunk.
        if (piece == nullptr || point.x < bounds.minX || point.x > bounds.maxX ||
            point.y < bounds.minZ || point.y > bounds.maxZ)
        {
            continue;
        }
        const std::vector<RibbonVertex>& v = ribbon.vertices;
        const auto inTriangle = [&](size_t a, size_t b, size_t c)
        {
            const Math::Vector2f origin{v[a].x, v[a].z};
            return Math::PointInTriangle2(point, origin, {v[b].x - v[a].x, v[b].z - v[a].z},
                                          {v[c].x - v[a].x, v[c].z - v[a].z});
        };
        // Each step takes two vertex pairs as a quad of two triangles, and lastVertex is itself
        // part of the piece. For vertices 4 to 9 k is 4 and then 6, giving the quads 4-7 and 6-9;
        // at 8 the quad would need vertex 11.
        for (size_t k = piece->firstVertex; k + 3 <= piece->lastVertex && k + 3 < v.size(); k += 2)
        {
            if (inTriangle(k, k + 1, k + 2) || inTriangle(k + 1, k + 2, k + 3))
            {
                out.push_back(handle);
                break;
            }
        }
    }
}

void RenderCompositeStrips::SetStripWorldBounds(float minX, float maxX, float minZ, float maxZ)
{
    // Chunk ranges are worked out from this rectangle, but strips already filed keep their old
    // pieces and cells until they are rebuilt.
    m_record->world = {minX, maxX, minZ, maxZ};
    m_record->meshes.SetLightmapMatrix(minX, maxX, minZ, maxZ);
}

void RenderCompositeStrips::SetStripHeightSources(const TerrainGrid* grid,
                                                  const HeightFieldInterface* heights)
{
    // Only the pointers are kept, so both objects have to live as long as strips can be rebuilt.
    // Strips that exist already are not rebuilt here.
    m_record->grid = grid;
    m_record->heights = heights;
}

void RenderCompositeStrips::SetStripChunkGrid(uint32_t columns, uint32_t rows)
{
    Record& record = *m_record;
    // The same size keeps the cells and what is filed in them. Another size leaves every slot
    // null, so cells have to be created again before a strip can be filed.
    if (columns == record.columns && rows == record.rows)
    {
        return;
    }
    record.cells.clear();
    record.cells.resize(static_cast<size_t>(columns) * rows);
    record.columns = columns;
    record.rows = rows;
    record.meshes.SetChunkGrid(columns, rows);
}

void RenderCompositeStrips::CreateStripChunkCell(uint32_t column, uint32_t row)
{
    Record& record = *m_record;
    if (column < record.columns && row < record.rows)
    {
        // This puts an empty list in place of one that is there, so it belongs to the set-up,
        // before strips are filed. Positions outside the grid are ignored.
        record.cells[column + static_cast<size_t>(row) * record.columns] =
            std::make_unique<Record::Cell>();
    }
}

void RenderCompositeStrips::CreateAllStripCells()
{
    for (uint32_t row = 0; row < m_record->rows; ++row)
    {
        for (uint32_t column = 0; column < m_record->columns; ++column)
        {
            CreateStripChunkCell(column, row);
        }
    }
}

void RenderCompositeStrips::CreateStripPacks(const PackPages& diffuse, const PackPages& specular,
                                             const PackPages& bump)
{
    Record& record = *m_record;
    std::string folder = std::string("data") + ":" + kTextureFolder;
    fs::Canonicalize(folder);
    // Halves the page sizes once per step: at a shift of 1 a page 1024 wide becomes 512. The lower
    // limit of 1 below keeps a small page from shrinking to nothing.
    const int32_t shift = record.settings != nullptr ? record.settings->detailShift : 0;
    // The renderer's formats 9 (diffuse, bump) and 7 (specular) are compressed ones our
    // textures do not load as: every page holds 32-bit colour with alpha. The pack answers
    // exact rectangles; the ribbon insets its coordinates by half a texel itself.
    const auto build = [&](int32_t index, const char* name, const PackPages& pages)
    {
        std::vector<TexturePackPageDesc::Entry> entries;
        for (size_t i = 0; i < pages.size(); ++i)
        {
            char pageName[300];
            std::snprintf(pageName, sizeof(pageName), "%s[%d]", name, static_cast<int>(i));
            entries.push_back({static_cast<uint32_t>(std::max(1, pages[i].first >> shift)),
                               static_cast<uint32_t>(std::max(1, pages[i].second >> shift)),
                               pm::Texture::kTexelColour32Alpha, pageName});
        }
        TexturePackPageDesc desc;
        desc.Init(entries, true, true, 0, false, false, 0, TexturePackPageDesc::kUVExact,
                  folder.c_str(), nullptr, 0);
        record.packs.CreatePack(index, desc);
    };
    build(0, "Strip Diffuse Pack", diffuse);
    // Without settings all three packs are built. With specular off both the specular and the bump
    // pack are left out, and RebuildStrip leaves those textures null.
    if (record.settings == nullptr || record.settings->specularEnabled != 0)
    {
        build(1, "Strip Specular Pack", specular);
        build(2, "Strip Bump Pack", bump);
    }
    // The default material goes in first, so that its indices are ready as a fallback before any
    // strip is built.
    record.packs.RequestTexture(kDefaultMaterial, 0, kLoadAtOnce);
    record.packs.CommitAll();
    record.packs.FindOrAdd(kDefaultMaterial, record.defaultIndices, kLoadAtOnce);
}

const MaterialPackSet& RenderCompositeStrips::GetStripMaterials() const
{
    return m_record->packs;
}

void RenderCompositeStrips::SubmitStripChunks(
    const TerrainGrid* grid, const HeightCollisionInterface* heights,
    const std::vector<std::pair<int32_t, int32_t>>& chunks)
{
    // Uses the sources given by the caller, not those set for rebuilding; if either is missing
    // nothing is prepared.
    if (grid == nullptr || heights == nullptr)
    {
        return;
    }
    for (const auto& [column, row] : chunks)
    {
        if (StripChunkMesh* mesh = m_record->meshes.GetChunkMesh(column, row))
        {
            m_record->meshes.PrepareStripChunk(*mesh, *grid, *heights);
        }
    }
}

bool RenderCompositeStrips::AppendStripChunkStats(uint32_t column, uint32_t row,
                                                  std::string& text) const
{
    const StripChunkMesh* mesh =
        m_record->meshes.GetChunkMesh(static_cast<int32_t>(column), static_cast<int32_t>(row));
    // A chunk without a mesh counts as true and adds no text.
    return mesh == nullptr || StripChunkMeshGrid::AppendStripChunkStats(*mesh, text);
}

void RenderCompositeStrips::SetGameTypeSource(GameTypeSource source)
{
    g_gameTypeSource = source;
}

void RenderCompositeStrips::DrawStrips(const std::vector<StripDrawChunk>& chunks)
{
    Record& record = *m_record;
    static const Dictionary::Key noStrips = Dictionary::Instance().GetKey("nogeostrips");
    if (record.device == nullptr || GetDebugState(noStrips) || StripsOffForDetail())
    {
        return;
    }
    // The device's counters run on across other drawing, so the strips' share is the difference:
    // 120 draw items before and 134 after add 14 to the statistic.
    const int32_t drawsBefore = record.device->GetCallCounts().drawItems;
    const int32_t trianglesBefore = record.device->GetRenderStats().triangles;
    record.meshes.FindShader();
    for (const StripDrawChunk& chunk : chunks)
    {
        if (StripChunkMesh* mesh = record.meshes.GetChunkMesh(chunk.column, chunk.row))
        {
            record.meshes.DrawStripChunk(*mesh, chunk.lighting, chunk.lightContext);
        }
    }
    AddTerrainStat(TerrainStat::kStripRenderCalls,
                   static_cast<float>(record.device->GetCallCounts().drawItems - drawsBefore));
    AddTerrainStat(TerrainStat::kStripTriangles,
                   static_cast<float>(record.device->GetRenderStats().triangles - trianglesBefore));
}

void RenderCompositeStrips::SaveStrips(fs::Chunky& writer) const
{
    const Record& record = *m_record;
    fs::ByteStreamAdapter& out = writer.GetAdapter();
    // The count in HEAD and the strips written below come from this one list, so they agree even
    // when hidden strips are left out.
    HandleVector listed;
    ListStrips(listed);
    writer.WriteFolderChunk("RCST", kVersion);
    writer.WriteDataChunk("HEAD", kHeadVersion);
    out.WriteUInt32(static_cast<uint32_t>(listed.size()));
    out.WriteUInt32(record.columns);
    out.WriteUInt32(record.rows);
    out.WriteInt32(record.nextId);
    writer.PopChunk();
    writer.WriteDataChunk("EXST", kCellsVersion);
    // One byte per slot in the order of the cells; LoadStrips demands exactly columns * rows
    // bytes.
    for (const auto& cell : record.cells)
    {
        out.WriteUInt8(cell != nullptr ? 1 : 0);
    }
    writer.PopChunk();
    for (const Handle& handle : listed)
    {
        const StripRecord& strip = *record.strips.Get(handle);
        // Each strip is an SDTA chunk, a COLS folder with its DATA, and then the curve, all inside
        // RCST. LoadStrips reads in the same order, so a new field needs a new version and a
        // matching branch there.
        writer.WriteDataChunk("SDTA", kStripDataVersion);
        out.WriteInt32(strip.id);
        out.WriteString(MaterialText(strip.material));
        out.WriteFloat(strip.textureScale);
        out.WriteInt32(strip.layer);
        out.WriteUInt32(strip.flags);
        out.WriteUInt8(strip.mirror ? 1 : 0);
        out.WriteUInt8(strip.reverse ? 1 : 0);
        writer.PopChunk();
        writer.WriteFolderChunk("COLS", kColoursVersion);
        writer.WriteDataChunk("DATA", kColoursVersion);
        out.WriteUInt32(static_cast<uint32_t>(strip.colours.size()));
        for (const StripColourKey& key : strip.colours)
        {
            out.WriteFloat(key.position);
            out.WriteUInt32(key.colour);
        }
        writer.PopChunk();
        writer.PopChunk();
        // A filed strip has a ribbon, so it has a curve.
        strip.curve->Save(writer);
    }
    writer.PopChunk();
}

void RenderCompositeStrips::LoadStrips(fs::Chunky& reader)
{
    Record& record = *m_record;
    fs::ByteStreamAdapter& in = reader.GetAdapter();
    const uint32_t version = reader.ReadFolderChunk("RCST", kVersion).GetVersion();
    if (version > kVersion)
    {
        Refuse("RCST of unknown version " + std::to_string(version));
    }
    const uint32_t headVersion = reader.ReadDataChunk("HEAD", kHeadVersion).GetVersion();
    if (headVersion > kHeadVersion)
    {
        Refuse("HEAD of unknown version " + std::to_string(headVersion));
    }
    const uint32_t count = in.ReadUInt32();
    const uint32_t columns = in.ReadUInt32();
    const uint32_t rows = in.ReadUInt32();
    const bool storedIds = headVersion > kHeadVersionWithoutNextId;
    // Without a stored next id, numbering goes on from the compositor's present one: from 7, three
    // strips get 7, 8 and 9 in the order they are stored, and the next id becomes 10.
    int32_t nextId = storedIds ? in.ReadInt32() : record.nextId;
    reader.PopChunk();
    // The cell flags are laid out for the stored grid, so only an equal one fits; this also makes
    // cellCount the size of the cells vector that is filled further down.
    if (columns != record.columns || rows != record.rows)
    {
        Refuse("a grid of " + std::to_string(columns) + " x " + std::to_string(rows) +
               " for a chunk grid of " + std::to_string(record.columns) + " x " +
               std::to_string(record.rows));
    }
    const fs::Chunky::ChunkHeader exist = reader.ReadDataChunk("EXST", kCellsVersion);
    const size_t cellCount = static_cast<size_t>(columns) * rows;
    if (exist.GetSize() != cellCount)
    {
        Refuse("cell flags of " + std::to_string(exist.GetSize()) + " bytes");
    }
    std::vector<uint8_t> cellFlags(cellCount);
    in.ReadBytes(cellFlags.data(), cellFlags.size());
    reader.PopChunk();

    // Every strip is read before anything changes; nothing is sized from the stored count, so
    // a count the folder cannot hold fails at the first missing chunk.
    std::vector<StripDescription> descriptions;
    for (uint32_t i = 0; i < count; ++i)
    {
        StripDescription description;
        const uint32_t dataVersion = reader.ReadDataChunk("SDTA", kStripDataVersion).GetVersion();
        if (dataVersion > kStripDataVersion)
        {
            Refuse("SDTA of unknown version " + std::to_string(dataVersion));
        }
        if (dataVersion >= kStripDataVersionWithId)
        {
            description.id = in.ReadInt32();
        }
        char name[kMaterialBuffer];
        in.ReadString(name, sizeof(name));
        // Cuts a longer stored name to 259 characters before it becomes a key.
        name[kMaxMaterialLength] = '\0';
        description.material = MaterialKey(name);
        description.textureScale = in.ReadFloat();
        description.layer = in.ReadInt32();
        description.flags = in.ReadUInt32();
        if (dataVersion >= kStripDataVersionWithMirror)
        {
            description.mirror = in.ReadUInt8() != 0;
            description.reverse = in.ReadUInt8() != 0;
        }
        reader.PopChunk();
        if (version < kVersionWithColours)
        {
            description.colours = FadingColours();
        }
        else
        {
            reader.ReadFolderChunk("COLS", kColoursVersion);
            reader.ReadDataChunk("DATA", kColoursVersion);
            // Sized from a count that is read together with the bytes one key takes.
            description.colours.resize(reader.ReadCount(kColourKeyBytes, "strip colour keys"));
            for (StripColourKey& key : description.colours)
            {
                key.position = in.ReadFloat();
                key.colour = in.ReadUInt32();
            }
            reader.PopChunk();
            reader.PopChunk();
        }
        description.curve = std::make_shared<StripCurve>();
        description.curve->Load(reader);
        // The version of HEAD decides: without a stored next id, an id read from SDTA is replaced
        // too, so that all ids come from one sequence.
        if (!storedIds)
        {
            description.id = nextId++;
        }
        descriptions.push_back(std::move(description));
    }
    reader.PopChunk();

    // The loaded folder replaces the strips and cells there were.
    record.FreeAllStrips();
    for (size_t i = 0; i < cellCount; ++i)
    {
        // The old strips had to be freed before this, because they are found through the cells
        // being replaced. The stored flags decide which chunks have a cell, whatever cells were
        // there before.
        record.cells[i] = cellFlags[i] != 0 ? std::make_unique<Record::Cell>() : nullptr;
    }
    record.nextId = nextId;
    std::set<Dictionary::Key> materials;
    for (const StripDescription& description : descriptions)
    {
        // Each material is requested once and all are committed together, before CreateStrip looks
        // up their indices.
        if (materials.insert(description.material).second)
        {
            record.packs.RequestTexture(MaterialPath(description.material), 0, kLoadAtOnce);
        }
    }
    record.packs.CommitAll();
    // Created last to first: a cell puts a newcomer before the strips of its layer, so each
    // cell's list comes back in the order it was saved in, and a save after the load writes
    // the same bytes.
    for (auto description = descriptions.rbegin(); description != descriptions.rend();
         ++description)
    {
        // A strip the list does not take is reported and passed over; the others are still loaded.
        if (record.CreateStrip(*description).IsNull())
        {
            dbTracef("RenderCompositeStrips::Load - strip '%s' could not be created.\n",
                     MaterialText(description->material).c_str());
        }
    }
    record.meshes.RebuildOutOfDate();
}

void RenderCompositeStrips::SetStripChangeHandler(std::function<void()> handler)
{
    m_record->changed = std::move(handler);
}

int32_t RenderCompositeStrips::GetNextStripId() const
{
    return m_record->nextId;
}

bool RenderCompositeStrips::HasStripCell(uint32_t column, uint32_t row) const
{
    return m_record->CellAt(static_cast<int32_t>(column), static_cast<int32_t>(row)) != nullptr;
}

StripCompositorInterface::HandleVector RenderCompositeStrips::GetCellStrips(uint32_t column,
                                                                            uint32_t row) const
{
    const Record::Cell* cell =
        m_record->CellAt(static_cast<int32_t>(column), static_cast<int32_t>(row));
    // A copy, so the caller may edit or remove strips while walking it. A chunk without a cell and
    // one outside the grid both give an empty list.
    return cell != nullptr ? *cell : HandleVector{};
}
}  // namespace Dirt::TT
