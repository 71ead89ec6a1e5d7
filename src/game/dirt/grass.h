#pragma once

// The grass of the terrain: per chunk a grid of grass cells (grasssave.h), each naming a grass
// type, drawn near the camera as camera-facing tufts of textured quads rebuilt into one
// dynamic vertex and index buffer per chunk and frame. A type (".gdf" file) lists up to 32
// blade entries; a blade (".bdf" file) names its textures (normal, crushed, burnt) and a
// scale (grassfiles.h). The manager owns the blade and type tables, the texture pack of every
// blade texture and the table of tuft shapes. The drawing's render state makes it from the
// terrain's grass chunks when grass is enabled; the debug commands call its type operations.
// Purely visual: nothing here reaches the simulation. Main thread.

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/math/vector.h"
#include "engine/util/random.h"
#include "game/dirt/grasssave.h"
#include "game/dirt/grasstables.h"
#include "game/dirt/terraingrassinterface.h"
#include "game/dirt/terraingrid.h"

namespace pm
{
class Texture;
}

namespace ra
{
class TexturePack;
}

namespace Dirt
{
class GrassBuffers;
struct GrassDistances;
struct GrassSpans;
struct GrassVertex;
struct GrassView;

// "TerrainDetail" above 0: read once and kept for the life of the process (unset counts as 2).
bool IsGrassEnabled();
// The kept "TerrainDetail" (0 to 2, unset read as 2).
int32_t GetGrassTerrainDetail();
// Forgets the kept value, so the next call reads the setting again (tests, settings changes).
void ResetGrassTerrainDetail();

class GrassManager final : public TerrainGrassInterface
{
public:
    // Over the terrain's grid (cells one unit apart, one per sample cell of each chunk); the
    // generator is seeded from the grid, so a terrain always gets the same tufts.
    explicit GrassManager(const TerrainGrid& grid);
    ~GrassManager() override;
    GrassManager(const GrassManager&) = delete;
    GrassManager& operator=(const GrassManager&) = delete;

    // The save chunks
    // From GMGR: null when grass is disabled or the record is not enabled; else a manager
    // with the record's types added and rebuilt. Throws fs::Chunky::Exception on a malformed
    // chunk.
    static std::unique_ptr<GrassManager> Load(fs::Chunky& reader, const TerrainGrid& grid);
    void Save(fs::Chunky& writer) const;
    // A chunk's GRAS: a grid that is present replaces the chunk's grid.
    void LoadCells(fs::Chunky& reader, uint32_t column, uint32_t row);
    void SaveCells(fs::Chunky& writer, uint32_t column, uint32_t row) const;

    // Types and blades; each change but AddType rebuilds (AddType's caller rebuilds).
    bool AddType(std::string_view name);
    void RemoveType(std::string_view name);
    bool ReplaceType(std::string_view oldName, std::string_view newName);
    // Renumbers the cells as if the type of 1-based `number` were removed (the "grass
    // clean-up"); the types are left alone.
    void RemoveTypeFromCells(uint32_t number);
    void Rebuild();
    bool FindType(std::string_view name, uint32_t& index) const;
    // The type at `typeIndex` modulo 84; null when there is none.
    const GrassType* GetTypeForCell(uint32_t typeIndex) const;
    const std::vector<GrassBlade>& GetBlades() const { return m_blades; }
    const std::vector<GrassType>& GetTypes() const { return m_types; }
    const GrassTuftShapes& GetShapes() const { return m_shapes; }

    // The cells: per chunk of the grid, null where a chunk has no grass.
    GrassCellGrid* GetCells(uint32_t column, uint32_t row) const;
    void SetCells(uint32_t column, uint32_t row, std::unique_ptr<GrassCellGrid> cells);
    // The cells a chunk's grid should have along a side.
    uint32_t GetCellsPerChunkSide() const;

    // TerrainGrassInterface
    void ClearDisc(const Math::Vector2f& position, float radius) override;
    void Reload() override;
    void SaveTexture() override;

    // Drawing
    // The dynamic buffers, sized by "TerrainDetail" (none at 0); false when they could not
    // be made.
    bool CreateGrassBuffers();
    GrassBuffers* GetBuffers() const { return m_buffers.get(); }
    // The chunk's cells the spans cover, as tufts into the buffers; true when anything was
    // written.
    bool BuildGrassGeometry(const GrassView& view, uint32_t column, uint32_t row,
                            const GrassSpans& spans);
    // What BuildGrassGeometry writes, as vertices appended to `out` (four per quad, at most
    // `limit` in all), for a page of `pageAspect` (width / height); the number appended.
    uint32_t BuildGrassVertices(const GrassView& view, uint32_t column, uint32_t row,
                                const GrassSpans& spans, const GrassDistances& distances,
                                float pageAspect, uint32_t limit,
                                std::vector<GrassVertex>& out) const;
    // The page texture of the blades; null before a rebuild placed any.
    pm::Texture* GetPageTexture() const;

    // Carried by the save only.
    const std::array<float, 4>& GetBounds() const { return m_bounds; }
    const std::array<int32_t, 2>& GetExtra() const { return m_extra; }

private:
    void RenumberCells(uint32_t removed);
    // True the first time since the last rebuild that the drawing finds this fault (kind 0
    // with a cell's type byte: no such type; kind 1 + type index with an entry: no blade), so
    // a fault in the data is reported once, not for every cell of every frame.
    bool FirstReport(uint32_t kind, uint32_t value) const;
    void ResetCell(GrassCell& cell);
    void RebuildTexturePack();

    TerrainGrid m_grid;
    Random m_random;
    std::vector<GrassBlade> m_blades;  // at most kMaxGrassBlades
    std::vector<GrassType> m_types;    // at most kMaxGrassTypes
    std::unique_ptr<ra::TexturePack> m_pack;
    pm::Texture* m_firstPage = nullptr;  // not owned
    std::array<float, 4> m_bounds{};
    std::array<int32_t, 2> m_extra{};
    GrassTuftShapes m_shapes;
    std::vector<std::unique_ptr<GrassCellGrid>> m_cells;  // column + row * chunks x
    std::unique_ptr<GrassBuffers> m_buffers;
    std::vector<GrassVertex> m_vertices;  // the chunk being built, kept between chunks
    mutable std::set<std::pair<uint32_t, uint32_t>> m_reported;  // FirstReport's
};
}  // namespace Dirt
