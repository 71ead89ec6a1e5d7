#pragma once

// The terrain's overlay: one texture per chunk over the terrain, painted from a byte map of
// the play area through a palette (texels outside the play area 0x10000000), drawn over the
// ground when switched on. Main thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "game/dirt/terraingrid.h"

namespace pm
{
class Device;
class Texture;
}  // namespace pm

class TerrainOverlayInterface
{
public:
    virtual ~TerrainOverlayInterface() = default;
    // Texels per world unit.
    virtual float GetScaleX() const = 0;
    virtual float GetScaleZ() const = 0;
    // Repaints every tile from the byte map (mapWidth x mapHeight cells over the play area,
    // rows along z) through the palette of `paletteSize` colours (0xAARRGGBB); false when the
    // map or palette is missing or a tile cannot be written.
    virtual bool Update(const uint8_t* map, uint32_t mapWidth, uint32_t mapHeight,
                        const uint32_t* palette, uint32_t paletteSize) = 0;
    // Not offered: writes a "RENDERING -- " trace and draws nothing.
    virtual void DrawTerrainTypeOverlay() = 0;
};

namespace Dirt
{
class OverlayTexture final : public TerrainOverlayInterface
{
public:
    static constexpr uint32_t kOutsideColour = 0x10000000;

    // No device: sizes are kept and no tile is made.
    explicit OverlayTexture(pm::Device* device);
    ~OverlayTexture() override;
    OverlayTexture(const OverlayTexture&) = delete;
    OverlayTexture& operator=(const OverlayTexture&) = delete;

    // One tile per chunk (tiles across x tiles down) over the world; scale 1 texel a unit.
    // A tile that cannot be made leaves the overlay off, with a "RENDERING -- " trace.
    void Create(float worldWidth, float worldLength, uint32_t tilesAcross, uint32_t tilesDown);
    // The play area, centred, in texels (inclusive).
    void SetPlayRegion(float worldWidth, float worldLength, float playWidth, float playLength);
    const SampleRect& GetRegion() const { return m_region; }
    uint32_t GetTileWidth() const { return m_tileWidth; }
    uint32_t GetTileHeight() const { return m_tileHeight; }
    // Null outside the tile array or while the overlay is off.
    const pm::Texture* GetTileTexture(int32_t column, int32_t row) const;
    bool IsAvailable() const { return m_available; }
    // The colours last painted into a tile (tile width x height, rows along z); empty when
    // none.
    const std::vector<uint32_t>& GetTileTexels(int32_t column, int32_t row) const;

    float GetScaleX() const override { return m_scaleX; }
    float GetScaleZ() const override { return m_scaleZ; }
    bool Update(const uint8_t* map, uint32_t mapWidth, uint32_t mapHeight, const uint32_t* palette,
                uint32_t paletteSize) override;
    void DrawTerrainTypeOverlay() override;

private:
    struct Tile
    {
        std::unique_ptr<pm::Texture> texture;
        std::vector<uint32_t> texels;
    };

    pm::Device* m_device;
    float m_scaleX = 0.0f;
    float m_scaleZ = 0.0f;
    uint32_t m_tileWidth = 0;
    uint32_t m_tileHeight = 0;
    SampleRect m_region = SampleRect::Empty();
    uint32_t m_columns = 0;
    uint32_t m_rows = 0;
    std::vector<Tile> m_tiles;  // column + row * columns
    bool m_available = false;
    bool m_drawTraced = false;
};
}  // namespace Dirt
