#pragma once

// The ground-texture compositor that draws: the tile compositor with the splat and strip
// compositors beside it, the texture-pack page sizes and the "COMP" chunk they are saved in
// ("RCNG" page sizes, the tiles' "RCTI" and "USAG", the "RCSP" splats and the "RCST" strips).
// The render state loads it from the chunks the terrain texture object carries
// (compositechunks.h) and writes it back there after a change. Main thread.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "game/dirt/rendercompositesplats.h"
#include "game/dirt/rendercompositestrips.h"
#include "game/dirt/rendercompositetiles.h"

namespace Dirt
{
struct TChunk;
struct TerrainChunkMesh;
struct TerrainGrid;
struct TerrainTextureSettings;
class HeightCollisionInterface;
class HeightFieldInterface;
class MeshShaderGeometry;
class TChunkGrid;

namespace TT
{
class CompositeChunks;

// Six lists of texture-pack page sizes (width, height): splat diffuse, specular, bump, strip
// diffuse, specular, bump.
using PackPageSizes = std::array<std::vector<std::pair<int32_t, int32_t>>, 6>;
constexpr size_t kStripDiffusePages = 3;  // the first strip list of PackPageSizes

// One chunk to draw.
struct VisibleChunk
{
    int32_t column = 0;
    int32_t row = 0;
    TChunk* chunk = nullptr;
    TerrainChunkMesh* mesh = nullptr;
};

class RenderInterface
{
public:
    virtual ~RenderInterface() = default;
    virtual TileCompositorInterface* GetTiles() = 0;
    virtual SplatCompositorInterface* GetSplats() = 0;
    virtual StripCompositorInterface* GetStrips() = 0;
    virtual const PackPageSizes& GetPackPageSizes() const = 0;
    virtual void SetPackPageSizes(const PackPageSizes& sizes) = 0;
    // (2048, 2048) in each list, the packs, the default tile layers.
    virtual void CreateDefaults() = 0;
    virtual void SetChunkGrid(uint32_t columns, uint32_t rows) = 0;
    virtual void SetChunkManager(const TChunkGrid* chunks) = 0;
    virtual void CreateChunkCell(uint32_t column, uint32_t row) = 0;
    virtual void SetWorldBounds(float minX, float maxX, float minZ, float maxZ) = 0;
    virtual void SetHeightSources(const TerrainGrid* grid, const HeightFieldInterface* heights) = 0;
    virtual void Update() = 0;
    // The tile layers of every listed chunk, then strips, then splats (each when asked).
    virtual void Render(const std::vector<VisibleChunk>& chunks, bool drawSplats,
                        bool drawStrips) = 0;
    // The listed chunks' strip and then splat meshes brought to the current heights.
    virtual void SubmitChunks(const TerrainGrid* grid, const HeightCollisionInterface* heights,
                              const std::vector<std::pair<int32_t, int32_t>>& chunks) = 0;
    // The chunk's splat, strip and tile lines; false when the splats or the strips of the
    // chunk have more than one mesh.
    virtual bool AppendChunkStats(uint32_t column, uint32_t row, std::string& text) const = 0;
    // "Splat Material:\n" and the splat packs' statistics, then the same for the strips.
    virtual bool AppendMaterialStats(std::string& text) const = 0;
    virtual void Save(fs::Chunky& writer) const = 0;
    // Throws fs::Chunky::Exception on a malformed chunk; counts are bounded by the bytes left.
    virtual void Load(fs::Chunky& reader) = 0;
};

class RenderComposite final : public RenderInterface,
                              public RenderCompositeTiles,
                              public RenderCompositeSplats,
                              public RenderCompositeStrips
{
public:
    static constexpr uint32_t kVersion = 2001;  // COMP

    // No device: nothing is loaded or drawn; the chunks still round-trip.
    RenderComposite(TerrainTextureSettings& settings, pm::Device* device);
    ~RenderComposite() override;

    // The ground shader the tile layers are drawn with (the chunk renderer's; not owned).
    // Without one Render draws nothing.
    void SetGeometryShader(MeshShaderGeometry* geometry) { m_geometry = geometry; }

    TileCompositorInterface* GetTiles() override { return this; }
    SplatCompositorInterface* GetSplats() override { return this; }
    StripCompositorInterface* GetStrips() override { return this; }
    const PackPageSizes& GetPackPageSizes() const override { return m_pageSizes; }
    void SetPackPageSizes(const PackPageSizes& sizes) override;
    void CreateDefaults() override;
    void SetChunkGrid(uint32_t columns, uint32_t rows) override;
    void SetChunkManager(const TChunkGrid* chunks) override;
    void CreateChunkCell(uint32_t column, uint32_t row) override;
    void SetWorldBounds(float minX, float maxX, float minZ, float maxZ) override;
    void SetHeightSources(const TerrainGrid* grid, const HeightFieldInterface* heights) override;
    void Update() override {}
    void Render(const std::vector<VisibleChunk>& chunks, bool drawSplats, bool drawStrips) override;
    void SubmitChunks(const TerrainGrid* grid, const HeightCollisionInterface* heights,
                      const std::vector<std::pair<int32_t, int32_t>>& chunks) override;
    bool AppendChunkStats(uint32_t column, uint32_t row, std::string& text) const override;
    bool AppendMaterialStats(std::string& text) const override;
    void Save(fs::Chunky& writer) const override;
    void Load(fs::Chunky& reader) override;

    // Takes the world rectangle and chunk grid of the chunks the terrain texture object
    // carries, then loads them; writes this composite's chunks into it (what the terrain's
    // save then writes). Both throw fs::Chunky::Exception as Load does.
    void LoadFrom(const CompositeChunks& carrier);
    void SaveTo(CompositeChunks& carrier) const;

    // The texture ids the tiles use (for the terrain's texture listing).
    void CollectTextureUse(std::vector<uint32_t>& ids) const;

private:
    // The strip packs from the last three lists of page sizes.
    void CreateStripPacksFromPages(const PackPageSizes& sizes);
    // The tiles, then the splat folder and (when asked) the strip folder.
    void LoadLayers(fs::Chunky& reader, bool strips);
    // The tiles' chunks as bytes, and the tiles read back from them.
    std::vector<uint8_t> SavedTiles() const;
    void RestoreTiles(const std::vector<uint8_t>& saved);

    SplatCompositorInterface* m_previousSplats = nullptr;
    TerrainTextureSettings* m_settings;
    pm::Device* m_device;
    MeshShaderGeometry* m_geometry = nullptr;  // not owned
    PackPageSizes m_pageSizes;
    const TChunkGrid* m_chunks = nullptr;
};
}  // namespace TT
}  // namespace Dirt
