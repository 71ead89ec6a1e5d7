#pragma once

// The strip compositor of the ground-texture compositor: every strip of the terrain with its
// ribbon, the cell list of every chunk (the strips whose ribbon has a piece there, by layer),
// the strip texture packs, the drawing of the visible chunks' strips and the "RCST" chunk the
// strips are saved in. Every edit that changes a ribbon takes the strip out of its cells,
// changes it, rebuilds the ribbon and files it again, so that cells and pieces never disagree.
// Main and render thread.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/dirt/stripcompositorinterface.h"
#include "game/dirt/texturematerial.h"

struct LitObject;
class LightManager;

namespace fs
{
class Chunky;
}

namespace pm
{
class Device;
}

namespace Dirt
{
struct TerrainGrid;
struct TerrainTextureSettings;
class HeightCollisionInterface;
class HeightFieldInterface;

namespace TT
{
// Page sizes (width, height) of one texture pack.
using PackPages = std::vector<std::pair<int32_t, int32_t>>;

// A visible chunk whose strips are drawn, with the light it is lit by.
struct StripDrawChunk
{
    int32_t column = 0;
    int32_t row = 0;
    LightManager* lighting = nullptr;
    const LitObject* lightContext = nullptr;
};

class RenderCompositeStrips : public StripCompositorInterface
{
public:
    static constexpr const char* kTextureFolder = "art\\terrain_textures\\splats";
    static constexpr const char* kDefaultMaterial =
        "data:art\\terrain_textures\\splats\\default_splat";
    static constexpr uint32_t kVersion = 2001;  // RCST

    // The game-type bits of the current match (0 without one); 0x20 and 0x40 are the survival
    // types.
    using GameTypeSource = uint32_t (*)();
    static constexpr uint32_t kSurvivalGameTypes = 0x60;

    // No strips, no cells, no packs; the first strip gets id 1. Without a device the strips
    // are kept, filed and saved but never drawn.
    RenderCompositeStrips(TerrainTextureSettings* settings, pm::Device* device);
    ~RenderCompositeStrips() override;
    RenderCompositeStrips(const RenderCompositeStrips&) = delete;
    RenderCompositeStrips& operator=(const RenderCompositeStrips&) = delete;

    // StripCompositorInterface
    const char* GetTextureFolder() const override { return kTextureFolder; }
    bool ReloadStrips() override;
    Handle FindStrip(int32_t id) const override;
    void ListStrips(HandleVector& out) const override;
    Handle AddStrip(const char* material, const std::vector<Math::Vector2f>& points,
                    float width) override;
    bool RemoveStrip(const Handle& strip) override;
    Handle CloneStrip(const Handle& strip) override;
    bool SetStripMaterial(const Handle& strip, const char* material) override;
    bool SetStripTextureScale(const Handle& strip, float scale) override;
    bool SetStripLayer(const Handle& strip, int32_t layer) override;
    bool SetStripFlags(const Handle& strip, uint32_t flags) override;
    bool SetStripColours(const Handle& strip, const ColourKeys& keys) override;
    bool SetStripMirror(const Handle& strip, bool mirror) override;
    bool SetStripReverse(const Handle& strip, bool reverse) override;
    bool GetStripId(const Handle& strip, int32_t& id) const override;
    const char* GetStripMaterial(const Handle& strip) const override;
    bool GetStripTextureScale(const Handle& strip, float& scale) const override;
    bool GetStripLayer(const Handle& strip, int32_t& layer) const override;
    bool GetStripFlags(const Handle& strip, uint32_t& flags) const override;
    bool GetStripColours(const Handle& strip, ColourKeys& keys) const override;
    bool GetStripMirror(const Handle& strip, bool& mirror) const override;
    bool GetStripReverse(const Handle& strip, bool& reverse) const override;
    const StripRibbon* GetStripRibbon(const Handle& strip) const override;
    StripCurve* GetStripCurve(const Handle& strip) override;
    bool GetStripTextureSize(const Handle& strip, int32_t& width, int32_t& height) override;
    bool RefreshStrip(const Handle& strip) override;
    void SelectStrips(const SelectionVolume& volume, const SimTerrain& terrain, HandleVector& out,
                      const HandlePred* filter) const override;
    void GetStripsAtPoint(const Math::Vector2f& point, HandleVector& out,
                          const HandlePred* filter) const override;

    // Set-up by the ground-texture compositor
    void SetStripWorldBounds(float minX, float maxX, float minZ, float maxZ);
    void SetStripHeightSources(const TerrainGrid* grid, const HeightFieldInterface* heights);
    // A new size drops every cell list (the strips stay, filed nowhere).
    void SetStripChunkGrid(uint32_t columns, uint32_t rows);
    // Nothing outside the grid.
    void CreateStripChunkCell(uint32_t column, uint32_t row);
    void CreateAllStripCells();
    // The diffuse pack (and with specular on the specular and bump packs) from the page sizes,
    // with the default material placed.
    void CreateStripPacks(const PackPages& diffuse, const PackPages& specular,
                          const PackPages& bump);
    const MaterialPackSet& GetStripMaterials() const;

    // Drawing and statistics
    // The strips of the listed chunks, unless the setting "TerrainDetail" is 0 in a survival
    // match; the draws and triangles go to the terrain statistics.
    void DrawStrips(const std::vector<StripDrawChunk>& chunks);
    // Where DrawStrips asks the match's game type (none: not a survival match).
    static void SetGameTypeSource(GameTypeSource source);
    // The listed chunks' pieces lifted onto the current heights.
    void SubmitStripChunks(const TerrainGrid* grid, const HeightCollisionInterface* heights,
                           const std::vector<std::pair<int32_t, int32_t>>& chunks);
    // A chunk without a strip mesh appends nothing and is in order (true).
    bool AppendStripChunkStats(uint32_t column, uint32_t row, std::string& text) const;

    // The "RCST" folder: the listed strips with the grid, the next id and the cells there are.
    void SaveStrips(fs::Chunky& writer) const;
    // Throws fs::Chunky::Exception on a malformed folder, with the strips unchanged.
    void LoadStrips(fs::Chunky& reader);

    // Called after every change made through the interface (not by loading); the render state
    // writes the composite back to the terrain's chunks from it.
    void SetStripChangeHandler(std::function<void()> handler);

    // The id the next strip gets.
    int32_t GetNextStripId() const;
    // Whether the chunk has a cell list, and its strips in list order.
    bool HasStripCell(uint32_t column, uint32_t row) const;
    HandleVector GetCellStrips(uint32_t column, uint32_t row) const;

private:
    struct Record;
    std::unique_ptr<Record> m_record;
};
}  // namespace TT
}  // namespace Dirt
