#pragma once

// The terrain texture object: the settings that size the ground texture, the terrain's size
// and chunk grid as the texture sees them, and the ground-texture compositor it owns. Its save
// chunk "TTEX" (folder 2002) holds "DATA" (2001: width, height, spacing, chunk columns and
// rows, and from 2001 on the texels per unit), then the compositor's chunks. Main thread.

#include <cstdint>
#include <memory>

#include "engine/filesystem/chunky.h"
#include "game/dirt/compositechunks.h"
#include "game/dirt/heightfielddata.h"

namespace Dirt
{
struct TerrainGrid;
class HeightManager;
class TChunkManager;

// Shared with the splat and strip compositors, which keep a pointer to it.
struct TerrainTextureSettings
{
    int32_t detailShift = 0;      // texture detail levels dropped
    int32_t specularEnabled = 1;  // 0 with the option "noterrainspecular"
};

class TerrainTextureLoad
{
public:
    static constexpr uint32_t kVersion = 2002;      // TTEX
    static constexpr uint32_t kDataVersion = 2001;  // its DATA
    static constexpr float kDefaultTexelsPerUnit = 32.0f;

    // Every size 0, texels per unit 32, the settings from the program's configuration.
    TerrainTextureLoad();
    ~TerrainTextureLoad();
    TerrainTextureLoad(const TerrainTextureLoad&) = delete;
    TerrainTextureLoad& operator=(const TerrainTextureLoad&) = delete;

    // The most chunks along a side: a chunk spans one cell at the least, and a terrain side
    // has HeightFieldData::kMaxSamples - 1 cells at the most.
    static constexpr uint32_t kMaxChunkGridSide = HeightFieldData::kMaxSamples - 1;

    // A new object for a terrain of width x height samples one unit apart in the given chunk
    // grid, with an empty compositor.
    static std::unique_ptr<TerrainTextureLoad> Create(uint32_t width, uint32_t height,
                                                      uint32_t chunkColumns, uint32_t chunkRows);
    // Reads the TTEX folder that comes next; the compositor is given the chunk records, the
    // grid and the heights (any may be null). Throws fs::Chunky::Exception on anything
    // malformed, a TTEX whose first chunk is not DATA and a chunk grid of more than
    // kMaxChunkGridSide a side among it.
    static std::unique_ptr<TerrainTextureLoad> Load(fs::Chunky& reader, const TChunkManager* chunks,
                                                    const TerrainGrid* grid,
                                                    const HeightManager* heights);
    void Save(fs::Chunky& writer) const;

    // textureWidth and textureHeight from the sizes, the texels per unit and the detail shift,
    // in double precision; a size that does not fit 32 bits signed becomes 0.
    void UpdateTextureSize();
    // Holds textureWidth and textureHeight to a device's largest texture side (a side of 0 or
    // less holds nothing), tracing "RENDERING -- " when a size is cut.
    void ClampTextureSize(int32_t maxSide);

    uint32_t GetWidth() const { return m_width; }
    uint32_t GetHeight() const { return m_height; }
    float GetSpacing() const { return m_spacing; }
    const TerrainTextureSettings& GetSettings() const { return m_settings; }
    TerrainTextureSettings& GetSettings() { return m_settings; }
    float GetTexelsPerUnit() const { return m_texelsPerUnit; }
    int32_t GetTextureWidth() const { return m_textureWidth; }
    int32_t GetTextureHeight() const { return m_textureHeight; }
    uint32_t GetChunkColumns() const { return m_chunkColumns; }
    uint32_t GetChunkRows() const { return m_chunkRows; }
    TT::CompositeChunks& GetComposite() const { return *m_composite; }

private:
    void ReadData(fs::Chunky& reader);

    uint32_t m_width = 0;
    uint32_t m_height = 0;
    float m_spacing = 0.0f;
    TerrainTextureSettings m_settings;
    float m_texelsPerUnit = kDefaultTexelsPerUnit;
    int32_t m_textureWidth = 0;
    int32_t m_textureHeight = 0;
    uint32_t m_chunkColumns = 0;
    uint32_t m_chunkRows = 0;
    std::unique_ptr<TT::CompositeChunks> m_composite;
};
}  // namespace Dirt
