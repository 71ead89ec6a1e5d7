#pragma once

// The splat compositor of the ground-texture compositor: every splat in a handle list, filed
// under each chunk its rotated rectangle touches (per chunk a list by ascending priority), its
// textures in the three splat texture packs, its samples as entries of the chunks' splat
// meshes (splatchunkmesh.h), timed fades, point and area queries, and the persistent splats
// saved as "RCSP" in the compositor's "COMP". Without a device nothing is packed or drawn, and
// the splats keep their fields. Main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "game/dirt/texturematerial.h"
#include "shared/renderanim/splatcompositorinterface.h"

namespace pm
{
class Device;
}

namespace Dirt
{
class HeightCollisionInterface;
class HeightFieldInterface;
class SplatChunkMeshGrid;
class TChunkGrid;
struct TerrainGrid;
struct TerrainTextureSettings;

namespace TT
{
struct VisibleChunk;

class RenderCompositeSplats : public SplatCompositorInterface
{
public:
    static constexpr uint32_t kVersion = 2000;       // RCSP
    static constexpr uint32_t kHeadVersion = 2001;   // HEAD
    static constexpr uint32_t kCellsVersion = 2000;  // EXST
    static constexpr uint32_t kSplatVersion = 2003;  // SPLT
    static constexpr size_t kMaxNameLength = 259;
    static constexpr const char* kDefaultSplat = "data:art/terrain_textures/splats/default_splat";

    RenderCompositeSplats(TerrainTextureSettings* settings, pm::Device* device);
    ~RenderCompositeSplats() override;
    RenderCompositeSplats(const RenderCompositeSplats&) = delete;
    RenderCompositeSplats& operator=(const RenderCompositeSplats&) = delete;

    // Set up by the composite
    void SetSplatWorldBounds(float minX, float maxX, float minZ, float maxZ);
    // Another size drops every cell list (and every splat's mesh entries).
    void SetSplatChunkGrid(uint32_t columns, uint32_t rows);
    void SetSplatHeightSources(const TerrainGrid* grid, const HeightFieldInterface* heights);
    void SetSplatChunkManager(const TChunkGrid* chunks);
    // The chunk's empty cell list (ignored outside the grid or when it has one).
    void CreateSplatChunkCell(uint32_t column, uint32_t row);
    // Called with (column, row) when a splat enters or leaves a chunk; none by default.
    void SetSplatChunkChangedCallback(std::function<void(int32_t column, int32_t row)> callback);
    // The three packs from the page sizes of lists 0 to 2 (diffuse, specular, bump), and the
    // default splat's ids. Nothing without a device.
    void BuildSplatPacks(const std::vector<std::pair<int32_t, int32_t>>* pageSizes);

    // Drawing
    // The splat meshes of the listed chunks; counted in "TerrainSplatRenderCalls" and
    // "TerrainSplatTriangles". Nothing at the setting "TerrainDetail" 0 or with the debug state
    // "nogeosplats" on.
    void RenderSplats(const std::vector<VisibleChunk>& chunks);
    // The listed chunks' meshes rebuilt when out of date, else brought to the heights.
    void SubmitSplatChunks(const TerrainGrid& grid, const HeightCollisionInterface& heights,
                           const std::vector<std::pair<int32_t, int32_t>>& chunks);
    // The listed chunks' meshes rebuilt from the height sources when next drawn (their heights
    // changed).
    void MarkSplatChunksOutOfDate(const std::vector<std::pair<int32_t, int32_t>>& chunks);
    // "Splat - Num Meshes: %d, Num Vertices %d\n"; true with at most one mesh.
    bool AppendSplatChunkStats(uint32_t column, uint32_t row, std::string& text) const;
    const MaterialPackSet& GetSplatMaterials() const;
    // The dictionary keys of the texture names of the filed splats.
    void CollectSplatTextureUse(std::vector<uint32_t>& ids) const;
    const SplatChunkMeshGrid& GetSplatMeshes() const;
    // Whether the chunk has a cell list, and its splats in list order (ascending priority).
    bool HasSplatCell(uint32_t column, uint32_t row) const;
    HandleVector GetCellSplats(uint32_t column, uint32_t row) const;

    // "RCSP". The reader throws fs::Chunky::Exception (after a content message) for a stored
    // chunk grid other than the current one, cell flags of another size and counts the bytes
    // left cannot hold; a splat whose name is longer than kMaxNameLength is left out with a
    // content message. What was read replaces the splats only once all of it is read.
    void SaveSplats(fs::Chunky& writer) const;
    void LoadSplats(fs::Chunky& reader);

    // SplatCompositorInterface
    bool RebuildPacks() override;
    void NormalisePriorities() override;
    void FindByOrder(Handle& out, uint32_t order) const override;
    void Collect(HandleVector& out, const HandlePred* pred) const override;
    void GetPackTextures(std::vector<pm::Texture*>& out, bool excludeShared) const override;
    bool PrecacheTexture(const char* name) override;
    void AddSplat(Handle& out, const char* name) override;
    void AddSplatAt(Handle& out, const char* name, const Math::Vector2f& centre,
                    const Math::Vector2f& size, float angle, const uint32_t& colour, bool mirrorU,
                    bool mirrorV, bool onTop) override;
    bool RemoveSplat(const Handle& splat) override;
    void CloneSplat(Handle& out, const Handle& source) override;
    bool SetTexture(const Handle& splat, const char* name) override;
    bool SetPosition(const Handle& splat, const Math::Vector2f& centre) override;
    bool SetSize(const Handle& splat, const Math::Vector2f& size) override;
    bool SetAngle(const Handle& splat, float radians) override;
    bool SetColour(const Handle& splat, const uint32_t& colour) override;
    bool SetPriority(const Handle& splat, int32_t priority) override;
    bool SetMirrorU(const Handle& splat, bool mirror) override;
    bool SetMirrorV(const Handle& splat, bool mirror) override;
    bool SetNativeSize(const Handle& splat) override;
    bool BringToFront(const Handle& splat) override;
    bool SetFlags(const Handle& splat, uint32_t flags) override;
    bool AddFlags(const Handle& splat, uint32_t bits) override;
    bool RemoveFlags(const Handle& splat, uint32_t bits) override;
    bool SetInfo(const Handle& splat, const SplatInfo& info) override;
    bool GetOrder(const Handle& splat, uint32_t& out) const override;
    bool GetPosition(const Handle& splat, Math::Vector2f& out) const override;
    bool GetSize(const Handle& splat, Math::Vector2f& out) const override;
    bool GetDrawSize(const Handle& splat, Math::Vector2f& out) const override;
    bool GetAngle(const Handle& splat, float& out) const override;
    bool GetColour(const Handle& splat, uint32_t& out) const override;
    bool GetPriority(const Handle& splat, int32_t& out) const override;
    bool GetMirrorU(const Handle& splat, bool& out) const override;
    bool GetMirrorV(const Handle& splat, bool& out) const override;
    bool GetFlags(const Handle& splat, uint32_t& out) const override;
    const char* GetTextureName(const Handle& splat) const override;
    bool GetInfo(const Handle& splat, SplatInfo& out) const override;
    void CollectIntersecting(const Volume& volume, const HeightSource& heights, HandleVector& out,
                             const HandlePred* pred) const override;
    void CollectAtPoint(const Math::Vector2f& point, HandleVector& out,
                        const HandlePred* pred) const override;
    bool IsMeterStick(const Handle& splat) const override;
    void ShowMeterSticks(bool show) override;
    void AddFade(const Handle& splat, float timeLeft, float fadeOutTime, float fadeInTime,
                 float fadeInEnd) override;
    void UpdateFades(float elapsedSeconds) override;

private:
    struct Record;
    std::unique_ptr<Record> m_splats;
};
}  // namespace TT
}  // namespace Dirt
