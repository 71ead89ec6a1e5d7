#pragma once

// The ground-texture compositor's chunks as the terrain texture object keeps them: what the
// compositor stores in the terrain's "TTEX" chunk (its "COMP" folder and anything after the
// texture object's "DATA"), kept as the chunks read and written back unchanged; a carrier
// that read nothing writes an empty "COMP" (no page sizes, tile layers, splats or strips) for
// its chunk grid. The drawing compositor (rendercomposite.h) is loaded from these chunks when
// the presentation attaches the terrain's render state, and hands its chunks back after a
// change, so the save always writes this carrier.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "game/dirt/carriedchunk.h"

namespace Dirt
{
struct TerrainGrid;
struct TerrainTextureSettings;
class HeightManager;
class TChunkManager;

namespace TT
{
class CompositeChunks
{
public:
    static constexpr uint32_t kVersion = 2001;  // COMP

    explicit CompositeChunks(TerrainTextureSettings& settings);
    ~CompositeChunks();
    CompositeChunks(const CompositeChunks&) = delete;
    CompositeChunks& operator=(const CompositeChunks&) = delete;

    // Where it takes heights from, its world rectangle, its chunk grid and chunk records.
    void SetHeightSources(const TerrainGrid* grid, const HeightManager* heights);
    void SetWorldBounds(float minX, float maxX, float minZ, float maxZ);
    void SetChunkGrid(uint32_t columns, uint32_t rows);
    void SetChunkManager(const TChunkManager* chunks);

    // Takes every chunk left in the folder the reader is in, whole. Throws
    // fs::Chunky::Exception on a malformed one.
    void Load(fs::Chunky& reader);
    // Writes what Load took, or the empty compositor when it took nothing.
    void Save(fs::Chunky& writer) const;
    // The per-frame work: nothing yet.
    void Update() {}

    TerrainTextureSettings& GetSettings() const { return *m_settings; }
    uint32_t GetChunkColumns() const { return m_chunkColumns; }
    uint32_t GetChunkRows() const { return m_chunkRows; }
    float GetMinX() const { return m_minX; }
    float GetMaxX() const { return m_maxX; }
    float GetMinZ() const { return m_minZ; }
    float GetMaxZ() const { return m_maxZ; }
    // True when Load took chunks.
    bool HasLoadedChunks() const { return !m_carried.empty(); }

private:
    void WriteEmpty(fs::Chunky& writer) const;

    TerrainTextureSettings* m_settings;
    const TerrainGrid* m_grid = nullptr;
    const HeightManager* m_heights = nullptr;
    const TChunkManager* m_chunks = nullptr;
    float m_minX = 0.0f;
    float m_maxX = 0.0f;
    float m_minZ = 0.0f;
    float m_maxZ = 0.0f;
    uint32_t m_chunkColumns = 0;
    uint32_t m_chunkRows = 0;
    std::vector<CarriedChunk> m_carried;
};
}  // namespace TT
}  // namespace Dirt
