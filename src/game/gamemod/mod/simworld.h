#pragma once

// The movement and pathfinding world under the game's world, in its least form until the
// movement subsystem arrives: an all-land impass map of one byte per cell over the play area,
// one pathfinding sector for the whole map, and straight paths. Its sync section holds the
// sector count ("Num Sectors").

#include <cstdint>
#include <vector>

#include "engine/corvane/world.h"

class SimTerrain;

class SimWorld : public World
{
public:
    // The impass byte of a cell: the bits of the blueprints' impass flags.
    static constexpr uint8_t kImpassLand = 0x20;
    static constexpr float kCellSize = 1.0f;

    SimWorld() = default;
    ~SimWorld() override = default;

    // Sizes the maps from the play area; every cell is land. Called once the terrain exists.
    virtual void Initialise();
    // The terrain's heights become the world's height field and play area; then Initialise.
    void SetTerrain(const SimTerrain& terrain);

    // The impass map: width x height cell bytes, row after row.
    int32_t GetImpassWidth() const { return m_impassWidth; }
    int32_t GetImpassHeight() const { return m_impassHeight; }
    // 0 for a cell outside the map.
    uint8_t GetImpassCell(int32_t x, int32_t y) const;
    int32_t GetSectorCount() const { return m_impassCells.empty() ? 0 : 1; }

    // World: the core's token, then "Num Sectors".
    void GetSyncToken(CRCBlock& block) const override;

private:
    int32_t m_impassWidth = 0;
    int32_t m_impassHeight = 0;
    std::vector<uint8_t> m_impassCells;
};
