#pragma once

// The light grid an atmosphere owns: a regular grid of cells over the ground plane (x and z),
// each with three leading values and nine RGB ambient coefficients, the baked light map and
// terrain normals (held as textures and as the PNG bytes they were read from), and the
// environment probes with a 128 x 128 reflection cube map each. Made and filled only by the
// atmosphere file's "LGRD" reader (or a tool building one); afterwards only read. Main thread.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/math/vector.h"
#include "shared/renderanim/lightgrid.h"

namespace pm
{
class Texture;
}

class LightGridImpl;

struct LightGridCell
{
    std::array<float, 3> leading{};  // stored and written back; sampling does not use them
    LightGrid::Coefficients coefficients{};
};

// One probe: a region of the grid (its position and its cube map for the objects near it).
struct EnvironmentProbe : LightGridRegion
{
    static constexpr int32_t kCubeSide = 128;
    static constexpr size_t kMaxNameLength = 255;
    static constexpr const char* kCubeMapFolder = "art\\scenarios\\textures\\environmentmaps\\";

    const LightGridImpl* grid = nullptr;
    std::unique_ptr<pm::Texture> cubeMap;  // "Environment Probe cubemap"
    std::string name;                      // empty until a cube map loads
    int32_t id = 0;
    // The render-surface format the cube map was made in: 1 (8-bit) or 6 (16-bit float).
    int32_t surfaceFormat = 1;
};

// Told of probe changes and of the grid's end; not owned by the grid.
class LightGridObserver
{
public:
    virtual ~LightGridObserver() = default;
    virtual void OnProbeAdded(const EnvironmentProbe& /*probe*/) {}
    virtual void OnProbeChanged(const EnvironmentProbe& /*probe*/) {}
    virtual void OnLightGridDestroyed(const LightGridImpl& /*grid*/) {}
};

class LightGridImpl : public LightGrid
{
public:
    // Limits the reader holds a grid to.
    static constexpr int32_t kMaxSide = 256;  // columns and rows each
    static constexpr size_t kMaxProbes = 256;

    LightGridImpl() = default;
    // Releases every probe's cube map; observers hear OnLightGridDestroyed.
    ~LightGridImpl() override;
    LightGridImpl(const LightGridImpl&) = delete;
    LightGridImpl& operator=(const LightGridImpl&) = delete;

    // Bounds, cells row by row (index = column + row x columns) and the float kept beside them.
    // False, nothing changed, for columns or rows outside 1 to kMaxSide, a cell count other
    // than columns x rows, or bounds that are not finite or empty on an axis.
    bool SetCells(float minX, float maxX, float minZ, float maxZ, int32_t columns, int32_t rows,
                  std::vector<LightGridCell> cells, float gridFloat);
    float GetMinX() const { return m_minX; }
    float GetMaxX() const { return m_maxX; }
    float GetMinZ() const { return m_minZ; }
    float GetMaxZ() const { return m_maxZ; }
    int32_t GetColumns() const { return m_columns; }
    int32_t GetRows() const { return m_rows; }
    float GetGridFloat() const { return m_gridFloat; }
    const std::vector<LightGridCell>& GetCells() const { return m_cells; }

    // The light map and terrain normals from PNG bytes ("lightmap texture", "terrain normals
    // texture"); empty bytes remove it. False, the grid unchanged, for bytes that are no PNG.
    bool SetLightMapImage(std::vector<uint8_t> png);
    bool SetTerrainNormalsImage(std::vector<uint8_t> png);
    const std::vector<uint8_t>& GetLightMapImage() const { return m_lightMapPNG; }
    const std::vector<uint8_t>& GetTerrainNormalsImage() const { return m_normalsPNG; }

    // The device capability bit saying floating-point textures filter.
    static constexpr uint32_t kFloatFilteringCap = 0x40;
    // Replaces the light map by a blank "LightGrid lightmap texture" of (maxX - minX) x (maxZ -
    // minZ) texels (each truncated), four floats a texel when `floatFormat`, 8-bit colour
    // otherwise. False, nothing changed, for a size outside the texture limits.
    bool CreateLightMapTarget(bool floatFormat);
    // Before the light map is drawn with: where floating-point textures do not filter, a
    // floating-point light map is replaced by an 8-bit copy of it (traced); nothing otherwise.
    // A copy that cannot be made keeps the old map (traced).
    void EnsureFilterableLightMap(bool canFilterFloat);
    // The same with the running device's capability (nothing without a device).
    void EnsureFilterableLightMap();

    // A probe at the position with an empty name and a blank 128 x 128 cube map in format 1,
    // or 6 when "PostProcessing" is 2 or more; its id (1, 2, ...). Null past kMaxProbes.
    EnvironmentProbe* AddEnvironmentProbe(const Math::Vector3f& position);
    // Loads "art\scenarios\textures\environmentmaps\<name>" (the path cut to 255 characters);
    // a cube map of the probe's side and texel type is copied in and the name kept. The
    // version changes and observers hear OnProbeChanged whether or not it loaded.
    void SetProbeCubeMap(EnvironmentProbe& probe, const std::string& name);
    // In ascending id order.
    size_t GetProbeCount() const { return m_probes.size(); }
    const EnvironmentProbe& GetProbe(size_t index) const { return *m_probes[index].second; }
    const EnvironmentProbe* FindNearestProbe(const Math::Vector3f& position) const;

    // Null is ignored; an observer is added once.
    void AddObserver(LightGridObserver* observer);
    void RemoveObserver(LightGridObserver* observer);

    // LightGrid
    uint32_t GetVersion() const override { return m_version; }
    const pm::Texture* GetLightmapTexture() const override { return m_lightMap.get(); }
    const pm::Texture* GetTerrainNormalsTexture() const override { return m_normals.get(); }
    const LightGridRegion* FindNearestRegion(const Math::Vector3f& position) const override;
    void Sample(const Math::Vector3f& position, Coefficients& out) const override;
    // The coefficients of the cell the position lies in (x and z clamped), no blend.
    void SampleNearest(const Math::Vector3f& position, Coefficients& out) const;

private:
    float m_minX = 0.0f, m_maxX = 0.0f, m_minZ = 0.0f, m_maxZ = 0.0f;
    std::vector<LightGridCell> m_cells;
    float m_gridFloat = 0.0f;
    int32_t m_columns = 0;
    int32_t m_rows = 0;
    uint32_t m_version = 1;  // every probe change adds 1
    std::vector<std::pair<int32_t, std::unique_ptr<EnvironmentProbe>>> m_probes;
    int32_t m_nextProbeId = 1;
    std::unique_ptr<pm::Texture> m_lightMap;
    std::unique_ptr<pm::Texture> m_normals;
    std::vector<uint8_t> m_lightMapPNG;
    std::vector<uint8_t> m_normalsPNG;
    std::vector<LightGridObserver*> m_observers;
};

// The bilinear blend of the four cells around the position (LightGridImpl::Sample).
void SampleLightGrid(const LightGridImpl& grid, const Math::Vector3f& position,
                     LightGrid::Coefficients& out);
