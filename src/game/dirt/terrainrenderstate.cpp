/*
 * Owns the drawing side of a terrain (chunk records, overlay, ground compositor, water textures,
 * grass, renderer) and ties it to the terrain core and the height mirror. Height edits arrive
 * through the mirror's patch listener, wait in m_pendingPatches and are applied by Update. The
 * drawing calls that take a camera go through RefreshPass first, which brings the pass's visible
 * set and meshes up to date. Changes of the compositor and the grass return to the terrain's own
 * chunks through Transfer, which writes them to memory and reads them back on the other side.
 */
#include "game/dirt/terrainrenderstate.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/debug/trace.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "engine/math/frustumtests.h"
#include "engine/numbrel/detmath.h"
#include "engine/prismel/device.h"
#include "game/dirt/chunkmanager.h"
#include "game/dirt/chunkmesh.h"
#include "game/dirt/chunkrenderer.h"
#include "game/dirt/generator.h"
#include "game/dirt/grass.h"
#include "game/dirt/grasssave.h"
#include "game/dirt/heightfield.h"
#include "game/dirt/heightmanager.h"
#include "game/dirt/heightmirror.h"
#include "game/dirt/overlaytexture.h"
#include "game/dirt/rendercomposite.h"
#include "game/dirt/tchunkmanager.h"
#include "game/dirt/terrain.h"
#include "game/dirt/terrainstats.h"
#include "game/dirt/terraintextureload.h"
#include "game/dirt/terrainviewtypes.h"
#include "game/dirt/tiles.h"
#include "game/dirt/watertextures.h"
#include "shared/renderanim/lightmanager.h"
#include "shared/renderanim/splatcompositorinterface.h"

namespace Dirt
{
namespace
{
constexpr float kFloatMax = 3.4028235e38f;

// The box is inside out, so the first Grow replaces all its bounds: growing by a box of heights 2
// .. 5 gives min(kFloatMax, 2) = 2 and max(-kFloatMax, 5) = 5.
Math::AABBf EmptyBox()
{
    Math::AABBf box;
    box.minimum = {kFloatMax, kFloatMax, kFloatMax};
    box.maximum = {-kFloatMax, -kFloatMax, -kFloatMax};
    return box;
}

void Grow(Math::AABBf& box, const Math::AABBf& by)
{
    box.minimum = {std::min(box.minimum.x, by.minimum.x), std::min(box.minimum.y, by.minimum.y),
                   std::min(box.minimum.z, by.minimum.z)};
    box.maximum = {std::max(box.maximum.x, by.maximum.x), std::max(box.maximum.y, by.maximum.y),
                   std::max(box.maximum.z, by.maximum.z)};
}

std::vector<uint8_t> BytesOf(const fs::RamStream& stream)
{
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

// Writes the chunks of one side into memory and lets the other read them; false (traced) when
// the bytes are refused.
template <typename Writer, typename Reader>
bool Transfer(const Writer& write, const Reader& read, const char* what)
{
    fs::RamStream out;
    out.Open(0);
    {
        // The scope destroys the writer before its bytes are copied out.
        fs::Chunky writer(out, fs::Chunky::kPlatformNative);
        write(writer);
    }
    // Must outlive the reader, which works on these bytes through the attached stream; being
    // declared first, the vector is destroyed last.
    const std::vector<uint8_t> bytes = BytesOf(out);
    fs::RamStream in;
    in.Attach(bytes.data(), bytes.size());
    fs::Chunky reader(in, fs::Chunky::kPlatformNative);
    // Covers the reading side alone, so an exception thrown while writing reaches the caller. What
    // the reader stored before it threw is not undone here.
    try
    {
        read(reader);
    }
    catch (const fs::Chunky::Exception& error)
    {
        dbTracef("RENDERING -- The terrain's %s was refused: %s", what, error.what());
        return false;
    }
    return true;
}
}  // namespace

// The tile compositor as the terrain hands it out: every change of the layers or of a chunk's
// usage is written back into the terrain texture object's chunks, which the save writes.
class TerrainRenderState::TileForwarder final : public TileCompositorInterface
{
public:
    TileForwarder(TerrainRenderState& state, TileCompositorInterface& tiles)
        : m_state(&state), m_tiles(&tiles)
    {
    }

    uint32_t GetChunkColumns() const override { return m_tiles->GetChunkColumns(); }
    uint32_t GetChunkRows() const override { return m_tiles->GetChunkRows(); }
    uint32_t GetMaskWidth() const override { return m_tiles->GetMaskWidth(); }
    uint32_t GetMaskDepth() const override { return m_tiles->GetMaskDepth(); }
    void GetMaskTextures(std::vector<const pm::Texture*>& out) const override
    {
        m_tiles->GetMaskTextures(out);
    }
    void GetLayerTextures(std::vector<const pm::Texture*>& out) const override
    {
        m_tiles->GetLayerTextures(out);
    }
    const char* GetTextureFolder() const override { return m_tiles->GetTextureFolder(); }
    void MakeFullPath(std::string& path) const override { m_tiles->MakeFullPath(path); }
    bool MakeRelativePath(std::string& path) const override
    {
        return m_tiles->MakeRelativePath(path);
    }
    void GetLayerNames(std::vector<LayerNames>& out) const override { m_tiles->GetLayerNames(out); }
    uint32_t GetLayerCount() const override { return m_tiles->GetLayerCount(); }
    const char* GetLayerNameA(uint32_t index) const override
    {
        return m_tiles->GetLayerNameA(index);
    }
    const char* GetLayerNameB(uint32_t index) const override
    {
        return m_tiles->GetLayerNameB(index);
    }
    bool GetLayer(uint32_t index, LayerNames& out) const override
    {
        return m_tiles->GetLayer(index, out);
    }
    const pm::Texture* GetLayerTexture(uint32_t index) const override
    {
        return m_tiles->GetLayerTexture(index);
    }
    const pm::Texture* GetLayerTextureA(uint32_t index) const override
    {
        return m_tiles->GetLayerTextureA(index);
    }
    const pm::Texture* GetLayerTextureB(uint32_t index) const override
    {
        return m_tiles->GetLayerTextureB(index);
    }
    bool SetLayer(uint32_t index, const LayerNames& names) override
    {
        const bool set = m_tiles->SetLayer(index, names);
        // A refused change leaves the carried chunks as they are.
        if (set)
        {
            m_state->WriteBackComposite();
        }
        return set;
    }
    void SetChunkLayerUsage(uint32_t column, uint32_t row, uint8_t usage) override
    {
        m_tiles->SetChunkLayerUsage(column, row, usage);
        // Saves the whole compositor again for one chunk's usage, so setting many chunks costs as
        // many full transfers.
        m_state->WriteBackComposite();
    }
    void ReloadLayers() override { m_tiles->ReloadLayers(); }

private:
    TerrainRenderState* m_state;
    // Comes from m_composite, so the forwarder must go first; the render state's destructor resets
    // it while the compositor still exists.
    TileCompositorInterface* m_tiles;
};

// The save's writer of the grass chunks while the grass manager runs.
class TerrainRenderState::GrassForwarder final : public GrassChunkWriter
{
public:
    explicit GrassForwarder(const GrassManager& grass) : m_grass(&grass) {}
    void WriteManager(fs::Chunky& writer) const override { m_grass->Save(writer); }
    void WriteCells(fs::Chunky& writer, uint32_t column, uint32_t row) const override
    {
        m_grass->SaveCells(writer, column, row);
    }

private:
    // Borrowed from the render state, which resets this writer before the manager.
    const GrassManager* m_grass;
};

// The terrain and the mirror must outlive this object, because the destructor still reaches into
// both. The core's waterReflection must exist already, as it is used without a check.
TerrainRenderState::TerrainRenderState(Terrain& terrain, HeightMirror& mirror, pm::Device& device)
    : m_terrain(&terrain), m_mirror(&mirror), m_device(&device), m_bounds(EmptyBox())
{
    TerrainCore& core = terrain.GetCore();
    const TerrainGrid& grid = mirror.GetGrid();
    CreateTerrainStatChannels();

    // The overlay over the world, its play area in texels.
    m_overlay = std::make_unique<OverlayTexture>(&device);
    m_overlay->Create(grid.GetWorldWidth(), grid.GetWorldLength(), grid.chunksX, grid.chunksZ);
    m_overlay->SetPlayRegion(grid.GetWorldWidth(), grid.GetWorldLength(), core.playWidth,
                             core.playLength);
    TerrainSimState& sim = terrain.GetSimState();
    // Copies for the simulation, taken once the play region is set; nothing here refreshes them
    // later.
    sim.overlayTexelsPerUnitX = m_overlay->GetScaleX();
    sim.overlayTexelsPerUnitZ = m_overlay->GetScaleZ();
    sim.overlayTexelRect = m_overlay->GetRegion();

    // One drawing record per chunk the terrain has a record of.
    m_chunks = BuildChunkManager(grid);
    for (uint32_t row = 0; row < grid.chunksZ; ++row)
    {
        for (uint32_t column = 0; column < grid.chunksX; ++column)
        {
            // Chunks without a terrain record stay null in the drawing grid, so code that walks it
            // has to test each entry, as GetChunkCount does.
            if (core.chunkManager != nullptr &&
                core.chunkManager->GetChunkRecord(column, row) != nullptr)
            {
                m_chunks->GetChunks().Set(static_cast<int32_t>(column), static_cast<int32_t>(row),
                                          std::make_unique<TChunk>(static_cast<int32_t>(column),
                                                                   static_cast<int32_t>(row)));
            }
        }
    }

    // The compositor, loaded from the chunks the terrain texture object carries.
    TerrainTextureLoad* texture = core.terrainTexture.get();
    // The new object is stored in the core, not kept here, because WriteBackComposite later needs
    // it there as the carrier of the compositor's chunks.
    if (texture == nullptr)
    {
        core.terrainTexture =
            TerrainTextureLoad::Create(grid.width, grid.height, grid.chunksX, grid.chunksZ);
        texture = core.terrainTexture.get();
    }
    // Has to come before the compositor is made, which takes its settings from this object on the
    // next line.
    texture->ClampTextureSize(device.GetMaxTextureSide());
    m_composite = std::make_unique<TT::RenderComposite>(texture->GetSettings(), &device);
    const WorldRect world = TerrainWorldRect(grid);
    m_composite->SetChunkGrid(grid.chunksX, grid.chunksZ);
    m_composite->SetWorldBounds(world.minX, world.maxX, world.minZ, world.maxZ);
    m_composite->SetHeightSources(&grid, mirror.GetHeightField());
    m_composite->SetChunkManager(&m_chunks->GetChunks());
    TT::CompositeChunks& carrier = texture->GetComposite();
    // Having no chunks and having chunks that are refused end the same way, with the defaults. The
    // first test also spares the transfer when there is nothing to read.
    if (!carrier.HasLoadedChunks() ||
        !Transfer([&carrier](fs::Chunky& writer) { carrier.Save(writer); },
                  [this](fs::Chunky& reader) { m_composite->Load(reader); },
                  "ground texture compositor"))
    {
        m_composite->CreateDefaults();
        // Without saved cell flags every chunk may hold splats: else none could be placed.
        for (uint32_t row = 0; row < grid.chunksZ; ++row)
        {
            for (uint32_t column = 0; column < grid.chunksX; ++column)
            {
                m_composite->CreateChunkCell(column, row);
            }
        }
    }
    m_tiles = std::make_unique<TileForwarder>(*this, *m_composite->GetTiles());
    // Strip edits reach the terrain's chunks, so that the terrain's save writes them.
    m_composite->SetStripChangeHandler([this] { WriteBackComposite(); });

    // The water textures through the device, the renderer, the levels' source for the save.
    m_waterTextures = std::make_unique<DeviceWaterTextureSource>(device);
    // The reflection object belongs to the terrain and keeps this source beyond the constructor,
    // so the destructor takes it away again before the textures are freed.
    core.waterReflection->SetTextureSource(m_waterTextures.get());
    m_renderer = std::make_unique<TerrainChunkRenderer>(device, *m_chunks, *m_composite,
                                                        *core.waterReflection, m_overlay.get());
    core.levelSource = mirror.GetHeightField();
    // Needs the renderer, which is handed the grass once it is loaded.
    LoadGrass();
    // The listener just queues the rectangle; boxes, levels and meshes follow in
    // ApplyPendingPatches, so several edits between two updates share that work.
    mirror.SetPatchListener([this](const SampleRect& changed)
                            { m_pendingPatches.push_back(changed); });

    RunFirstSteps();
    m_bounds = m_chunks->ComputeBounds();
}

TerrainRenderState::~TerrainRenderState()
{
    TerrainCore& core = m_terrain->GetCore();
    // The listener holds this object's address, so it is removed before anything is torn down.
    m_mirror->SetPatchListener(nullptr);
    // Cleared only while it still points to this mirror's field, so a source that someone else has
    // set since then stays.
    if (core.levelSource == m_mirror->GetHeightField())
    {
        core.levelSource = nullptr;
    }
    // Must run while the manager is alive, since it is the last chance to bring the grass's state
    // into the chunks the terrain keeps.
    WriteBackGrass();
    // The renderer goes first because it was given the grass, the water reflection, the overlay
    // and the compositor.
    m_renderer.reset();
    m_grassWriter.reset();
    m_grass.reset();
    core.waterReflection->SetTextureSource(nullptr);
    m_waterTextures.reset();
    m_tiles.reset();
}

uint32_t TerrainRenderState::GetChunkCount() const
{
    const TChunkGrid& chunks = m_chunks->GetChunks();
    uint32_t count = 0;
    for (uint32_t row = 0; row < chunks.GetRows(); ++row)
    {
        for (uint32_t column = 0; column < chunks.GetColumns(); ++column)
        {
            // Counts the chunks that have a drawing record, which can be fewer than columns x
            // rows.
            count += chunks.Get(static_cast<int32_t>(column), static_cast<int32_t>(row)) != nullptr
                         ? 1
                         : 0;
        }
    }
    return count;
}

void TerrainRenderState::SetOverlayEnabled(bool enabled)
{
    m_renderer->SetOverlayEnabled(enabled);
}

TerrainGrassInterface* TerrainRenderState::GetGrass() const
{
    // Null when LoadGrass found no manager, was switched off or had its chunk refused;
    // GetGrassWriter is null in the same cases.
    return m_grass.get();
}

const GrassChunkWriter* TerrainRenderState::GetGrassWriter() const
{
    return m_grassWriter.get();
}

void TerrainRenderState::LoadGrass()
{
    const TerrainCore& core = m_terrain->GetCore();
    const GrassChunks* chunks = core.grassChunks.get();
    if (chunks == nullptr || chunks->GetManager() == nullptr || !IsGrassEnabled())
    {
        return;  // the chunks read stay as they are and are saved so
    }
    const TerrainGrid& grid = core.grid;
    const CarriedChunk& manager = *chunks->GetManager();
    std::unique_ptr<GrassManager> grass;
    // The manager is built in a local variable, so a refusal leaves m_grass null and the carried
    // chunks untouched.
    if (!Transfer([&manager](fs::Chunky& writer) { WriteCarriedChunk(writer, manager); },
                  [&](fs::Chunky& reader) { grass = GrassManager::Load(reader, grid); },
                  "grass manager") ||
        grass == nullptr)
    {
        return;
    }
    for (uint32_t row = 0; row < grid.chunksZ; ++row)
    {
        for (uint32_t column = 0; column < grid.chunksX; ++column)
        {
            if (const CarriedChunk* cells = chunks->GetCells(column, row))
            {
                // The result is ignored on purpose of the loop: refused cells are traced and the
                // remaining chunks still load.
                Transfer([cells](fs::Chunky& writer) { WriteCarriedChunk(writer, *cells); },
                         [&](fs::Chunky& reader) { grass->LoadCells(reader, column, row); },
                         "grass cells");
            }
        }
    }
    grass->CreateGrassBuffers();
    m_grass = std::move(grass);
    // The writer and the renderer get plain pointers to the manager, so they are set up after it
    // has reached its final owner.
    m_grassWriter = std::make_unique<GrassForwarder>(*m_grass);
    m_renderer->SetGrass(m_grass.get(), m_terrain);
}

void TerrainRenderState::WriteBackGrass()
{
    // Without a running manager the carried chunks are still those that were read, and must not be
    // overwritten.
    if (m_grass == nullptr)
    {
        return;
    }
    GrassChunks& carrier = *m_terrain->GetCore().grassChunks;
    Transfer([this](fs::Chunky& writer) { m_grass->Save(writer); },
             [&carrier](fs::Chunky& reader) { carrier.LoadManager(reader); }, "grass save");
    for (uint32_t row = 0; row < carrier.GetRows(); ++row)
    {
        for (uint32_t column = 0; column < carrier.GetColumns(); ++column)
        {
            // Cells are refreshed just where the carrier already holds some; for other chunks
            // nothing is added.
            if (carrier.GetCells(column, row) != nullptr)
            {
                Transfer([&](fs::Chunky& writer) { m_grass->SaveCells(writer, column, row); },
                         [&](fs::Chunky& reader) { carrier.LoadCells(reader, column, row); },
                         "grass cell save");
            }
        }
    }
}

void TerrainRenderState::WriteBackComposite()
{
    // The texture object is used without a check because the constructor creates it when the
    // terrain has none. The tile forwarder and the strip handler both end here.
    TT::CompositeChunks& carrier = m_terrain->GetCore().terrainTexture->GetComposite();
    Transfer([this](fs::Chunky& writer) { m_composite->Save(writer); },
             [&carrier](fs::Chunky& reader) { carrier.Load(reader); }, "ground texture save");
}

void TerrainRenderState::RunFirstSteps()
{
    HeightFieldInterface* field = m_mirror->GetHeightField();
    // Neither flag is set on this path, so Update tries again until the mirror has a field.
    if (field == nullptr)
    {
        return;
    }
    // The two flags make each step run once although Update calls this every time. The levels come
    // before the meshes, which are built from the same chunk records.
    if (!m_lodPropagated)
    {
        Generator::BuildLevels(m_mirror->GetChunkHeightBounds(), m_mirror->GetWaterHeights(),
                               *m_chunks, *field);
        m_lodPropagated = true;
    }
    if (!m_generated)
    {
        Generator::BuildChunkMeshes(*m_device, *m_chunks, *field, m_mirror->GetWaterHeights());
        m_generated = true;
    }
}

void TerrainRenderState::ApplyPendingPatches()
{
    HeightFieldInterface* field = m_mirror->GetHeightField();
    if (m_pendingPatches.empty() || field == nullptr)
    {
        // Without a field the patches are dropped, not kept for later.
        m_pendingPatches.clear();
        return;
    }
    const TerrainGrid& grid = m_mirror->GetGrid();
    const ChunkHeightBoundsArray& heights = m_mirror->GetChunkHeightBounds();
    const WaterHeights* water = m_mirror->GetWaterHeights();
    ChunkQuadTree& tree = m_chunks->GetTree();
    std::vector<std::pair<int32_t, int32_t>> touched;
    for (const SampleRect& rect : m_pendingPatches)
    {
        // The range is clamped to the chunk grid, which keeps heights.At below within its array.
        const ChunkRange range = SampleRectToChunkRange(grid, rect);
        for (int32_t row = range.r0; row <= range.r1; ++row)
        {
            for (int32_t column = range.c0; column <= range.c1; ++column)
            {
                ChunkQuadTree::Node* leaf = tree.GetLeaf(column, row);
                // Overlapping patches meet the same chunk more than once. Its bounds are read from
                // the mirror as they stand now, so the first visit is enough, and the list passed
                // on below stays free of duplicates.
                if (leaf == nullptr || std::find(touched.begin(), touched.end(),
                                                 std::pair{column, row}) != touched.end())
                {
                    continue;
                }
                touched.emplace_back(column, row);
                const ChunkHeightBounds& bounds = heights.At(column, row);
                // A height edit moves the ground up or down but not sideways, so x and z of the
                // box stay.
                leaf->groundBox.minimum.y = bounds.groundMin;
                leaf->groundBox.maximum.y = bounds.groundMax;
                if (leaf->hasWater)
                {
                    leaf->waterBox.minimum.y = bounds.waterMin;
                    leaf->waterBox.maximum.y = bounds.waterMax;
                }
            }
        }
        // The levels of the chunks' rectangle again (this is also what an undo needs).
        float low = 0.0f;
        float high = 0.0f;
        // Rebuilds whole chunks, not just the edited samples: with a chunk step of 32, a patch
        // over samples 40 .. 41 on both axes lies in chunk (1, 1) and rebuilds 32 .. 64. Runs for
        // each patch, even when its chunks were touched before.
        Generator::RebuildLevelsInRect(*field,
                                       ClampSampleRect(grid, ChunkRangeSampleRect(grid, range)),
                                       *m_chunks, Generator::GeneratorParams{}, low, high);
    }
    // Emptied before the early return, so patches over chunks without a leaf do not come back at
    // the next update.
    m_pendingPatches.clear();
    if (touched.empty())
    {
        return;
    }
    tree.MarkNodesDirty(touched);
    // The splats lying on those chunks follow the new heights at their next draw.
    m_composite->MarkSplatChunksOutOfDate(touched);
    if (tree.GetRoot() != nullptr)
    {
        // Done once, after all leaf boxes have their new heights, instead of once per patch.
        ChunkQuadTree::PropagateNodeHeights(*tree.GetRoot());
    }
    // The visible dirty nodes of the world view are rebuilt now, the rest when a view sees
    // them.
    TerrainPassView& view = m_chunks->GetPassView(0);
    // Before the first view there is no camera to cull with; the nodes then stay dirty until
    // RefreshPass meets them.
    if (view.hasCamera)
    {
        // A copy, because the call below also gets the view itself to change. The set is computed
        // again even with a still camera, since the boxes have moved.
        const Math::Camera camera = view.camera;
        Generator::ComputeVisibleSet(camera, camera.GetFrustum(), view, *m_chunks);
        Generator::UpdateDirtyMeshes(*m_device, view, *m_chunks, *field, water);
    }
}

TerrainPassView& TerrainRenderState::RefreshPass(const Math::Camera& camera, int32_t pass)
{
    TerrainPassView& view = m_chunks->GetPassView(pass);
    // Saves the culling when several calls of a frame use the same pass and camera.
    if (!Generator::CameraUnchanged(view, camera))
    {
        Generator::ComputeVisibleSet(camera, camera.GetFrustum(), view, *m_chunks);
    }
    const HeightFieldInterface* field = m_mirror->GetHeightField();
    if (field != nullptr)
    {
        // Runs even when the camera has not moved, because a height patch can make nodes dirty
        // under a still camera.
        Generator::UpdateDirtyMeshes(*m_device, view, *m_chunks, *field,
                                     m_mirror->GetWaterHeights());
    }
    // True for passes 0, 4, 8 and so on; the others leave the count alone, so it is not
    // overwritten between such passes.
    if ((pass & 3) == 0)
    {
        int32_t culled = 0;
        for (const TerrainPassView::Entry& entry : view.entries)
        {
            // Counts nodes of a single chunk, so a larger node that was culled does not add the
            // chunks below it.
            culled +=
                entry.node != nullptr && entry.node->IsSingleChunk() && !entry.visible ? 1 : 0;
        }
        m_chunksCulled = culled;
    }
    return view;
}

// TerrainRenderStateInterface

void TerrainRenderState::Update()
{
    // Does nothing once both steps are done; it matters when the mirror had no field during
    // construction.
    RunFirstSteps();
    ApplyPendingPatches();
    // After the patches, so that the bounds take in heights changed since the last update.
    m_bounds = m_chunks->ComputeBounds();
    m_composite->Update();
    m_renderer->UpdateLightContexts(LightManager::Instance());
}

TerrainOverlayInterface* TerrainRenderState::GetOverlay() const
{
    return m_overlay.get();
}

TileCompositorInterface* TerrainRenderState::GetTiles() const
{
    // Hands out the forwarder, not the compositor's own object, so that a caller's layer changes
    // also reach the chunks that are saved.
    return m_tiles.get();
}

SplatCompositorInterface* TerrainRenderState::GetSplats() const
{
    return m_composite->GetSplats();
}

// Each splat waiting to become visible is shown (flags 4 and then 8 cleared) once the
// predicate sees the box around its turned, aspect-corrected rectangle.
void TerrainRenderState::RevealPendingSplats(const TerrainVis::VisibilityInterface& visibility)
{
    SplatCompositorInterface* splats = GetSplats();
    if (splats == nullptr)
    {
        return;
    }
    const SplatDecalPendingVisiblePred pending(*splats);
    SplatCompositorInterface::HandleVector handles;
    // The handles are gathered before any flag is cleared, so the loop does not alter the set it
    // is walking.
    splats->Collect(handles, &pending);
    for (const SplatCompositorInterface::Handle& handle : handles)
    {
        Math::Vector2f position;
        Math::Vector2f size;
        float angle = 0.0f;
        // A splat that fails one of the queries keeps its flags and is looked at again at the next
        // call.
        if (!splats->GetPosition(handle, position) || !splats->GetDrawSize(handle, size) ||
            !splats->GetAngle(handle, angle))
        {
            continue;
        }
        const float c = Numbrel::Cos(-angle);
        const float s = Numbrel::Sin(-angle);
        // Half sizes of the upright box around the turned rectangle. A 4 x 2 splat turned by 90
        // degrees has |s| = 1 and c = 0, which gives hx = 1 and hz = 2.
        const float hx = std::fabs(-s * size.y * 0.5f) + std::fabs(size.x * 0.5f * c);
        const float hz = std::fabs(size.y * 0.5f * c) + std::fabs(size.x * 0.5f * s);
        if (visibility.IsVisible(position.x - hx, position.y - hz, position.x + hx,
                                 position.y + hz))
        {
            splats->RemoveFlags(handle, SplatCompositorInterface::kFlagHidden);
            splats->RemoveFlags(handle, SplatCompositorInterface::kFlagPendingVisible);
        }
    }
}

StripCompositorInterface* TerrainRenderState::GetStrips() const
{
    return m_composite->GetStrips();
}

void TerrainRenderState::UpdatePassVisibility(const Math::Camera& camera, int32_t /*parameter*/,
                                              int32_t pass)
{
    // The returned view is not needed here; a later draw of this pass with the same camera finds
    // its visible set ready.
    RefreshPass(camera, pass);
}

float TerrainRenderState::GetLowestVisibleHeight(const Math::Frustum& frustum,
                                                 const TerrainFogReference* const* fog) const
{
    // Both the pointer and what it points to may be null; the reference height is then 0.
    const float reference = fog != nullptr && *fog != nullptr ? (*fog)->referenceHeight : 0.0f;
    float lowest = kFloatMax;
    bool found = false;
    // Reads the entries of pass 0 as its last refresh left them, whatever frustum is passed in, so
    // that pass has to be refreshed beforehand.
    for (const TerrainPassView::Entry& entry : m_chunks->GetPassView(0).entries)
    {
        if (entry.node != nullptr && entry.visible &&
            Math::FrustumIntersectsBox(frustum, entry.node->groundBox))
        {
            lowest = std::min(lowest, entry.node->groundBox.minimum.y);
            found = true;
        }
    }
    // The reference is a lower limit: a lowest box at 12 with reference 5 gives 12, one at 2 gives
    // 5. With nothing visible the reference itself is returned.
    const float result = found ? std::max(lowest, reference) : reference;
    // kFloatMax, infinity and NaN all fail the comparison and become 0.
    return result < kFloatMax ? result : 0.0f;
}

float TerrainRenderState::GatherVisibleWater(const Math::Camera& camera, int32_t /*parameter*/,
                                             int32_t pass, std::vector<Math::Spheref>& spheres,
                                             Math::AABBf& box)
{
    const TerrainPassView& view = RefreshPass(camera, pass);
    spheres.clear();
    spheres.reserve(view.entries.size());
    box = EmptyBox();
    const Math::Vector3f eye = camera.GetPosition();
    float nearest = -1.0f;
    // Squared distances are compared, so 1e10 means 100000 units. Water farther away still enters
    // the box and the spheres but cannot become the nearest.
    float best = 1e10f;
    for (const TerrainPassView::Entry& entry : view.entries)
    {
        if (entry.node == nullptr || !entry.waterVisible)
        {
            continue;
        }
        const Math::AABBf& water = entry.node->waterBox;
        Grow(box, water);
        const Math::Vector3f half = (water.maximum - water.minimum) * 0.5f;
        // The sphere encloses the whole box, its radius being half the diagonal: a flat box of 6 x
        // 8 has half (3, 0, 4) and radius 5.
        spheres.push_back({water.minimum + half, Math::Length(half)});
        const Math::Vector3f centre = (water.minimum + water.maximum) * 0.5f;
        const Math::Vector3f d = centre - eye;
        const float distance = d.x * d.x + d.y * d.y + d.z * d.z;
        if (distance < best)
        {
            best = distance;
            nearest = water.minimum.y;
        }
    }
    // The nearest water's level replaces the lowest one: with the nearest at 8 and a farther one
    // at 3, the box starts at 8. The start value -1 means none was found, so a nearest level below
    // 0 also leaves the box as it is.
    if (nearest >= 0.0f)
    {
        box.minimum.y = nearest;
    }
    // Without visible water the box is still inside out and this is kFloatMax, so a caller should
    // look at whether spheres is empty first.
    return box.minimum.y;
}

void TerrainRenderState::CollectTextureUse(std::vector<uint32_t>& ids) const
{
    m_composite->CollectTextureUse(ids);
}

void TerrainRenderState::Render(const Math::Camera& camera, const TerrainViewport& viewport,
                                const TerrainLightList& lights, int32_t pass, bool morePasses)
{
    // Has to precede RenderPass, which is told the pass number but not the camera.
    RefreshPass(camera, pass);
    const int32_t drawn = m_renderer->RenderPass(pass, viewport, lights);
    if ((pass & 3) == 0)
    {
        m_chunksDrawn = drawn;
        // m_chunksCulled is current here because RefreshPass sets it for the same passes.
        AddTerrainStat(TerrainStat::kChunksOcclusionCulled, static_cast<float>(m_chunksCulled));
    }
    // The statistics go out once, after the last pass, so the caller must pass false for
    // morePasses exactly there.
    if (!morePasses)
    {
        SubmitTerrainStats();
    }
}

void TerrainRenderState::RenderWater(const Math::Camera& camera, int32_t /*parameter*/,
                                     int32_t pass)
{
    TerrainPassView& view = RefreshPass(camera, pass);
    TerrainLightList lights;
    lights.lighting = LightManager::Instance();
    // Stored for whichever pass ran last, unlike m_chunksDrawn, which keeps the value of passes
    // divisible by 4.
    m_waterChunksDrawn = m_renderer->RenderWaterPass(view, camera, pass, lights);
}
}  // namespace Dirt
