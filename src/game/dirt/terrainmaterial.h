#pragma once

// The terrain's ground materials: a grid of material indices over the play area with the table
// of material names. The physics glue reads it through Havok::HavokTerrainMaterialInterface,
// the rest of the game through TerrainMaterialInterface. The grid is data: nothing changes it
// once it is loaded or made. Read-only queries, safe from the simulation and physics threads.
//
// Save chunk "TMAT" (folder 2000): "MATS" (count, then the names as narrow strings) and "GRID"
// (32-bit width and height, then width x height bytes, rows after rows).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/util/dcakey.h"
#include "shared/havok/physics/havokterrainmaterialinterface.h"

class TerrainMaterialInterface : public Havok::HavokTerrainMaterialInterface
{
public:
    static constexpr uint8_t kNoMaterial = 255;

    // 255 outside the grid.
    virtual uint8_t GetMaterialAtCell(uint32_t column, uint32_t row) const = 0;
    // Invalid for 255 and for an index beyond the table.
    virtual dca::Key GetMaterialKey(uint8_t index) const = 0;
    // The first of the first 254 entries whose key is the name's; false (index untouched)
    // when none is.
    virtual bool FindMaterial(const char* name, uint8_t& index) const = 0;
    virtual int32_t GetMaterialCount() const = 0;
};

namespace Dirt
{
struct TerrainMaterialState;

class TerrainMaterial final : public TerrainMaterialInterface
{
public:
    static constexpr uint32_t kVersion = 2000;  // TMAT, MATS, GRID
    static constexpr size_t kMaxNameLength = 259;
    static constexpr uint32_t kMaxGridSide = 8193;

    // An empty table and grid over a play area of the given size, centred on the origin.
    TerrainMaterial(float worldWidth, float worldLength);
    ~TerrainMaterial() override;
    TerrainMaterial(const TerrainMaterial&) = delete;
    TerrainMaterial& operator=(const TerrainMaterial&) = delete;

    // A material made by a builder: the names (each cut to 259 bytes) and a grid of width x
    // height cells, rows after rows. Null when the cells are not width x height, a side is
    // above 8193, or a cell names neither an entry of the table nor 255.
    static std::unique_ptr<TerrainMaterial> Make(float worldWidth, float worldLength,
                                                 std::vector<std::string> names, uint32_t width,
                                                 uint32_t height, std::vector<uint8_t> cells);

    // Reads the TMAT folder that comes next. Throws fs::Chunky::Exception on anything
    // malformed: a newer version, a count or grid the chunk's bytes cannot hold, a side above
    // 8193.
    static std::unique_ptr<TerrainMaterial> Load(fs::Chunky& reader, float playWidth,
                                                 float playLength);
    void Save(fs::Chunky& writer) const;

    // Havok::HavokTerrainMaterialInterface
    uint32_t GetGridWidth() const override;
    uint32_t GetGridHeight() const override;
    uint8_t GetMaterialAt(float x, float z) const override;
    const char* GetMaterialName(uint8_t index) const override;
    // TerrainMaterialInterface
    uint8_t GetMaterialAtCell(uint32_t column, uint32_t row) const override;
    dca::Key GetMaterialKey(uint8_t index) const override;
    bool FindMaterial(const char* name, uint8_t& index) const override;
    int32_t GetMaterialCount() const override;

    float GetWorldWidth() const;
    float GetWorldLength() const;

private:
    std::unique_ptr<TerrainMaterialState> m_state;
};
}  // namespace Dirt
