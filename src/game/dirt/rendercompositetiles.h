#pragma once

// The tile compositor: the eight tile layers with their textures, the two masks (32-bit
// images of one texel a world unit, stored as IMAG chunks), the layer-usage byte of every
// chunk, and the drawing of a chunk's active layers through the ground shader. Its chunks in
// the compositor's "COMP": "RCTI" (the layer names, then the masks) and "USAG" (the usage
// grid). Main thread.

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/filesystem/chunky.h"
#include "game/dirt/tiles.h"

namespace pm
{
class Device;
}

class Image;

namespace Dirt
{
class MeshShaderGeometry;

namespace TT
{
class RenderCompositeTiles : public TileCompositorInterface
{
public:
    static constexpr uint32_t kLayerCount = 8;
    static constexpr uint32_t kMaxMasks = 2;

    // No device: names and usage are kept, nothing is loaded or drawn.
    explicit RenderCompositeTiles(pm::Device* device);
    ~RenderCompositeTiles() override;
    RenderCompositeTiles(const RenderCompositeTiles&) = delete;
    RenderCompositeTiles& operator=(const RenderCompositeTiles&) = delete;

    // Set by the composite.
    void SetTileWorldBounds(float minX, float maxX, float minZ, float maxZ);
    void SetTileChunkGrid(uint32_t columns, uint32_t rows);
    // The default layers (the ground's own tile textures) and clear masks.
    void InstallDefaultLayers();
    // Called after a chunk's usage byte changes; none by default.
    void SetChunkChangedCallback(std::function<void(uint32_t column, uint32_t row)> callback);
    uint8_t GetChunkLayerUsage(uint32_t column, uint32_t row) const;
    const Image* GetMaskImage(uint32_t mask) const;
    // Replaces a mask (a 32-bit colour image; null removes it) and makes its texture.
    void SetMaskImage(uint32_t mask, std::unique_ptr<Image> image);

    // "RCTI" and "USAG". The reader throws fs::Chunky::Exception on a mask count above 2, a
    // usage grid of another size than the chunk grid, or counts the bytes left cannot hold;
    // layers past eight are read and dropped.
    void LoadTiles(fs::Chunky& reader);
    void SaveTiles(fs::Chunky& writer) const;

    // Sets the chunk's active layers, masks and layer textures on the shader; false when the
    // chunk draws no layer. Counted in "TerrainTileRenderCalls".
    bool PrepareChunk(MeshShaderGeometry& shader, uint32_t column, uint32_t row) const;

    // TileCompositorInterface
    uint32_t GetChunkColumns() const override;
    uint32_t GetChunkRows() const override;
    uint32_t GetMaskWidth() const override;
    uint32_t GetMaskDepth() const override;
    void GetMaskTextures(std::vector<const pm::Texture*>& out) const override;
    void GetLayerTextures(std::vector<const pm::Texture*>& out) const override;
    const char* GetTextureFolder() const override;
    void MakeFullPath(std::string& path) const override;
    bool MakeRelativePath(std::string& path) const override;
    void GetLayerNames(std::vector<LayerNames>& out) const override;
    uint32_t GetLayerCount() const override;
    const char* GetLayerNameA(uint32_t index) const override;
    const char* GetLayerNameB(uint32_t index) const override;
    bool GetLayer(uint32_t index, LayerNames& out) const override;
    const pm::Texture* GetLayerTexture(uint32_t index) const override;
    const pm::Texture* GetLayerTextureA(uint32_t index) const override;
    const pm::Texture* GetLayerTextureB(uint32_t index) const override;
    bool SetLayer(uint32_t index, const LayerNames& names) override;
    void SetChunkLayerUsage(uint32_t column, uint32_t row, uint8_t usage) override;
    void ReloadLayers() override;

protected:
    // The dictionary keys of the names of the layer, tile and mask textures loaded.
    void CollectTileTextureUse(std::vector<uint32_t>& ids) const;

private:
    struct Record;
    std::unique_ptr<Record> m_tiles;
};
}  // namespace TT
}  // namespace Dirt
