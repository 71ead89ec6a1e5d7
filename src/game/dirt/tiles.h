#pragma once

// The tile compositor as the rest of the game reaches it: eight tile layers (two texture names
// each, lower-cased with forward slashes), the two masks that weigh them, and per chunk the
// layers drawn there (bit i of the chunk's usage byte: layer i). Main thread.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pm
{
class Texture;
}

namespace Dirt
{
class TileCompositorInterface
{
public:
    using LayerNames = std::pair<std::string, std::string>;  // (name A, name B)

    virtual ~TileCompositorInterface() = default;

    virtual uint32_t GetChunkColumns() const = 0;
    virtual uint32_t GetChunkRows() const = 0;
    // The masks' size in texels (one a world unit).
    virtual uint32_t GetMaskWidth() const = 0;
    virtual uint32_t GetMaskDepth() const = 0;
    virtual void GetMaskTextures(std::vector<const pm::Texture*>& out) const = 0;
    virtual void GetLayerTextures(std::vector<const pm::Texture*>& out) const = 0;
    // "art/terrain_textures/tiles"
    virtual const char* GetTextureFolder() const = 0;
    // "data:<folder>/<path>".
    virtual void MakeFullPath(std::string& path) const = 0;
    // The path relative to the tile folder; false (unchanged) when it lies outside it.
    virtual bool MakeRelativePath(std::string& path) const = 0;
    virtual void GetLayerNames(std::vector<LayerNames>& out) const = 0;
    virtual uint32_t GetLayerCount() const = 0;
    // Null outside 0 .. layer count - 1.
    virtual const char* GetLayerNameA(uint32_t index) const = 0;
    virtual const char* GetLayerNameB(uint32_t index) const = 0;
    virtual bool GetLayer(uint32_t index, LayerNames& out) const = 0;
    virtual const pm::Texture* GetLayerTexture(uint32_t index) const = 0;
    virtual const pm::Texture* GetLayerTextureA(uint32_t index) const = 0;
    virtual const pm::Texture* GetLayerTextureB(uint32_t index) const = 0;
    // Stores the names and reloads that layer's textures; false outside the layers.
    virtual bool SetLayer(uint32_t index, const LayerNames& names) = 0;
    // Ignored outside the chunk grid.
    virtual void SetChunkLayerUsage(uint32_t column, uint32_t row, uint8_t usage) = 0;
    virtual void ReloadLayers() = 0;
};
}  // namespace Dirt
