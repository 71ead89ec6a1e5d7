/*
 * Builds a terrain from a plain record and answers height, surface, ray and sphere queries on it.
 * BuildTerrain has InitLayout fix the grid, fills the core with heights, water, chunk records and
 * mask, and ends with FinishLoad, which derives what depends on them. Simulation queries go
 * through the height manager's collision object, so they need a filled core. Drawing calls are
 * forwarded to an optional render state, and each has a fallback for a terrain without one.
 */
#include "game/dirt/terrain.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/numbrel/detmath.h"
#include "game/dirt/deformation.h"
#include "game/dirt/grasssave.h"
#include "game/dirt/heightcollision.h"
#include "game/dirt/heightfield.h"
#include "game/dirt/heightmanager.h"
#include "game/dirt/shorelinemask.h"
#include "game/dirt/tchunkmanager.h"
#include "game/dirt/terraindata.h"
#include "game/dirt/terrainmaterial.h"
#include "game/dirt/terraintextureload.h"
#include "game/dirt/terrainviewtypes.h"
#include "game/dirt/waterreflectiontexturemanager.h"

namespace Dirt
{
namespace
{
constexpr float kFloatMax = 3.4028235e38f;
const Math::Vector3f kUp{0.0f, 1.0f, 0.0f};

// The integer part of a texel position; what cannot be one (NaN, huge) gives 0.
int32_t TruncateTexel(float value)
{
    // Written as a negated range test because NaN fails both comparisons and so lands here too.
    // Converting a float that does not fit an int32_t is undefined, and the limit of 1e9 stays
    // well below the largest int32_t.
    if (!(value > -1.0e9f && value < 1.0e9f))
    {
        return 0;
    }
    return static_cast<int32_t>(value);
}

// The water heights at every sample of the grid, row-major (0 where no chunk has water).
std::vector<float> WaterAtSamples(const TerrainGrid& grid, const WaterHeights& water)
{
    std::vector<float> heights(static_cast<size_t>(grid.width) * grid.height);
    for (uint32_t row = 0; row < grid.height; ++row)
    {
        for (uint32_t column = 0; column < grid.width; ++column)
        {
            heights[static_cast<size_t>(row) * grid.width + column] = water.GetWaterHeightAtSample(
                static_cast<int32_t>(column), static_cast<int32_t>(row));
        }
    }
    return heights;
}
}  // namespace

// These are defined here because the header only forward-declares the types held by unique_ptr,
// and destroying them needs the complete types included above.
TerrainCore::TerrainCore() = default;
TerrainCore::~TerrainCore() = default;
TerrainSimState::TerrainSimState() = default;
TerrainSimState::~TerrainSimState() = default;

Terrain::Terrain()
    : m_core(std::make_unique<TerrainCore>()), m_simState(std::make_unique<TerrainSimState>())
{
    m_core->owner = this;
    m_core->waterReflection = std::make_unique<WaterReflectionTextureManager>();
    // The deformation object is built on the core itself. The core sits on the heap, so its
    // address stays fixed, and m_simState is declared after m_core, so it is destroyed first.
    m_simState->deformation = std::make_unique<DeformationImp>(*m_core);
}

Terrain::~Terrain() = default;

bool Terrain::InitLayout(const TerrainData& info)
{
    // Built in a local and moved into the core only after all checks pass, so that a failure
    // leaves the terrain unchanged.
    TerrainGrid grid;
    // Build has to come first, as the next test divides by the chunk count. That test counts
    // samples along a chunk's z side with both ends included: a height of 129 samples in 4 chunks
    // gives 128 / 4 + 1 = 33.
    if (!grid.Build(info.width, info.height, info.chunksX, info.chunksZ) ||
        (grid.height - 1) / grid.chunksZ + 1 > kMaxChunkSamples ||
        grid.chunkSamples > kMaxChunkSamples)
    {
        return false;
    }
    TerrainCore& core = *m_core;
    core.grid = std::move(grid);
    // From here on the sizes must come from core.grid, since the local grid has been moved from.
    core.chunkHeightBounds.Resize(core.grid.chunksX, core.grid.chunksZ);
    core.grassChunks = std::make_unique<GrassChunks>(core.grid.chunksX, core.grid.chunksZ);
    core.playWidth = info.playWidth;
    core.playLength = info.playLength;
    core.waterReflection->SetSettings(info.water);
    m_simState->viewFlag = info.viewFlag;
    return true;
}

// Needs InitLayout to have run and a height manager with its fields attached. What was read
// beforehand, such as a material or a mask of the right size, is kept.
void Terrain::FinishLoad()
{
    TerrainCore& core = *m_core;
    TerrainSimState& state = *m_simState;
    const TerrainGrid& grid = core.grid;

    // The overlay's rectangle of the play area.
    const float tx = state.overlayTexelsPerUnitX;
    const float tz = state.overlayTexelsPerUnitZ;
    SampleRect& texels = state.overlayTexelRect;
    // The play area is centred in the world, so half of the difference lies on each side. With 2
    // texels per unit, a world width of 128 and a play width of 96, x0 is 32 and x1 is 32 + 192 -
    // 1 = 223. With 0 texels per unit, x0 is 0 and x1 is -1, which is an empty inclusive
    // rectangle.
    texels.x0 = TruncateTexel(tx * (GetWorldWidth() - core.playWidth) * 0.5f);
    texels.x1 = texels.x0 + TruncateTexel(tx * core.playWidth) - 1;
    texels.z0 = TruncateTexel(tz * (GetWorldLength() - core.playLength) * 0.5f);
    texels.z1 = texels.z0 + TruncateTexel(tz * core.playLength) - 1;

    if (core.material == nullptr)
    {
        core.material = std::make_unique<TerrainMaterial>(core.playWidth, core.playLength);
    }

    // A mask of another size than the grid would let deformation read past its rows.
    if (core.deformationMask == nullptr ||
        !MaskHasSize(*core.deformationMask, grid.width, grid.height))
    {
        auto mask = std::make_unique<DeformationMask>(MakeDeformationMask(grid.width, grid.height));
        const HeightFieldInterface* field = core.heightManager->GetCurrentHeightField();
        const WaterHeights* water = core.heightManager->GetWaterHeights();
        // The shoreline computation gets bare pointers and the grid's size, so a field of another
        // size must not reach it. Without water, or with such a field, the mask stays as
        // MakeDeformationMask made it.
        if (water != nullptr && field->GetWidth() == grid.width &&
            field->GetHeight() == grid.height)
        {
            const std::vector<float> waterHeights = WaterAtSamples(grid, *water);
            mask->words = ComputeShorelineMask(
                grid.width, grid.height, field->GetData()->heights.data(), waterHeights.data());
        }
        core.deformationMask = std::move(mask);
    }

    state.deformation->ResetOffsets();

    core.heightManager->GetCollision()->SetBoundsTolerance(core.boundsTolerance);
    // Refills the chunk height ranges that GetBounds later merges, so it has to follow the
    // attaching of the heights.
    core.heightManager->RefreshAllChunkHeightBounds();
}

// Havok::HavokSimTerrain

float Terrain::GetSampleSpacing() const
{
    return m_core->grid.spacing;
}

float Terrain::GetHeightAndNormal(float x, float z, Math::Vector3f& normal) const
{
    return m_core->heightManager->GetCollision()->GetGroundHeightAndNormal({x, z}, normal);
}

float Terrain::GetWorldWidth() const
{
    return m_core->grid.GetWorldWidth();
}

float Terrain::GetWorldLength() const
{
    return m_core->grid.GetWorldLength();
}

// The result points into the current field's own samples, so it must not be used after that field
// is replaced or its heights are resized. A field without data gives an empty grid.
Havok::HeightGrid Terrain::GetHeightFieldData() const
{
    const HeightFieldData* data = m_core->heightManager->GetCurrentHeightField()->GetData();
    if (data == nullptr)
    {
        return {};
    }
    return {data->heights.data(), static_cast<int32_t>(data->width),
            static_cast<int32_t>(data->height)};
}

// SimTerrain

SimTerrainDeformationInterface* Terrain::GetDeformation()
{
    return m_simState->deformation.get();
}

void Terrain::AttachRenderState(std::unique_ptr<TerrainRenderStateInterface> state)
{
    // Passing null detaches the drawing, after which the forwarding methods use their fallbacks
    // again.
    m_renderState = std::move(state);
}

// The drawing's update; the core never calls it and a terrain without drawing has none.
void Terrain::Update()
{
    if (m_renderState != nullptr)
    {
        m_renderState->Update();
    }
}

float Terrain::GetHeight(float x, float z) const
{
    return m_core->heightManager->GetCollision()->GetGroundHeight({x, z});
}

float Terrain::GetSurfaceHeight(float x, float z, Math::Vector3f& normal, int32_t* surface) const
{
    // The normal is always filled from the ground first and replaced by straight up only when
    // water covers the point.
    const float ground = GetHeightAndNormal(x, z, normal);
    const float water = GetWaterHeight(x, z);
    // Water has to be strictly higher to win: with both at 3.0 the answer is ground. The other
    // overloads and GetSurfaceKind use the same comparison, so height and kind agree.
    if (water > ground)
    {
        normal = kUp;
        if (surface != nullptr)
        {
            *surface = SK_Water;
        }
        return water;
    }
    if (surface != nullptr)
    {
        *surface = SK_Ground;
    }
    return ground;
}

float Terrain::GetSurfaceHeight(float x, float z, Math::Vector3f& normal) const
{
    return GetSurfaceHeight(x, z, normal, nullptr);
}

float Terrain::GetSurfaceHeight(float x, float z, int32_t* surface) const
{
    // Reads the plain ground height, as this overload has no normal to fill.
    const float ground = GetHeight(x, z);
    const float water = GetWaterHeight(x, z);
    const bool wet = water > ground;
    if (surface != nullptr)
    {
        *surface = wet ? SK_Water : SK_Ground;
    }
    return wet ? water : ground;
}

float Terrain::GetSurfaceHeight(float x, float z) const
{
    // The typed null names the overload with the surface pointer, the one that computes no normal.
    return GetSurfaceHeight(x, z, static_cast<int32_t*>(nullptr));
}

float Terrain::GetCentreHeight() const
{
    return GetHeight(0.0f, 0.0f);
}

float Terrain::GetWaterHeight(float x, float z) const
{
    return m_core->heightManager->GetCollision()->GetWaterHeight({x, z});
}

// Takes the highest ground sample strictly inside a circle. It copies the square of samples around
// the circle and then tests each one's distance; heights between samples are not interpolated.
float Terrain::GetMaxHeight(float x, float z, float radius) const
{
    // Zero, negative and NaN radii all end here and give the height at the point itself.
    if (!(radius > 0.0f))
    {
        return GetHeight(x, z);
    }
    const TerrainGrid& grid = m_core->grid;
    // The conversion clamps NaN and huge positions before it makes integers.
    const SampleRect rect = ClampSampleRect(
        grid, WorldRectToSampleRect(grid, {x - radius, x + radius, z - radius, z + radius}));
    FloatGrid heights;
    m_core->heightManager->GetCollision()->CopyHeights(rect, heights);

    const float spacing = grid.spacing;
    // Half the grid's extent turns a sample index into a centred world position: with 129 samples
    // at spacing 1, hw is 64, so column 64 lies at x = 0.
    const float hw = spacing * static_cast<float>(grid.width - 1) * 0.5f;
    const float hl = spacing * static_cast<float>(grid.height - 1) * 0.5f;
    const float rr = radius * radius;
    float highest = -kFloatMax;
    for (uint32_t row = 0; row < heights.height; ++row)
    {
        // Rows of the copied block count from rect.z0, which has to be added back before
        // converting to world units.
        const float dz =
            z - (static_cast<float>(rect.z0 + static_cast<int32_t>(row)) * spacing - hl);
        for (uint32_t column = 0; column < heights.width; ++column)
        {
            const float dx =
                x - (static_cast<float>(rect.x0 + static_cast<int32_t>(column)) * spacing - hw);
            const float height = heights.values[static_cast<size_t>(row) * heights.width + column];
            if (rr > dx * dx + dz * dz && !(height < highest))
            {
                highest = height;
            }
        }
    }
    // A result of -kFloatMax means that no sample lay strictly inside the circle.
    return highest;
}

float Terrain::GetPlayWidth() const
{
    return m_core->playWidth;
}

float Terrain::GetPlayLength() const
{
    return m_core->playLength;
}

float Terrain::GetHeightNormal(float x, float z, Math::Vector3f& normal) const
{
    return m_core->heightManager->GetCollision()->GetGroundHeightNormal({x, z}, normal);
}

// The chunk meshes that would bound the ground come with its drawing: the box spans the world
// rectangle and the chunk height bounds of the ground and of the water that exists.
void Terrain::GetBounds(Math::AABBf& bounds) const
{
    const TerrainCore& core = *m_core;
    const WaterHeights* water = core.heightManager->GetWaterHeights();
    // The range starts inverted so that the first chunk replaces both ends.
    float low = kFloatMax;
    float high = -kFloatMax;
    for (uint32_t row = 0; row < core.chunkHeightBounds.GetRows(); ++row)
    {
        for (uint32_t column = 0; column < core.chunkHeightBounds.GetColumns(); ++column)
        {
            const auto c = static_cast<int32_t>(column);
            const auto r = static_cast<int32_t>(row);
            const ChunkHeightBounds& chunk = core.chunkHeightBounds.At(c, r);
            low = std::min(low, chunk.groundMin);
            high = std::max(high, chunk.groundMax);
            // The water range of a chunk counts only where that chunk has a water field; elsewhere
            // it must not stretch the box.
            if (water != nullptr && water->GetWaterChunk(c, r) != nullptr)
            {
                low = std::min(low, chunk.waterMin);
                high = std::max(high, chunk.waterMax);
            }
        }
    }
    const WorldRect world = TerrainWorldRect(core.grid);
    bounds.minimum = {world.minX, low, world.minZ};
    bounds.maximum = {world.maxX, high, world.maxZ};
}

int32_t Terrain::GetSurfaceKind(float x, float z) const
{
    return GetWaterHeight(x, z) > GetHeight(x, z) ? SK_Water : SK_Ground;
}

bool Terrain::IntersectSphere(const Math::Spheref& sphere, Math::Vector3f& hit,
                              Math::Vector3f& normal, int32_t* surface, bool /*includeWater*/,
                              float /*maxDistanceSquared*/) const
{
    // BuildTerrain creates the chunk manager after the height manager, so its presence also tells
    // that the heights are there. On this early exit no output is written.
    if (m_core->chunkManager == nullptr)
    {
        return false;
    }
    hit = {0.0f, 0.0f, 0.0f};
    int32_t kind = SK_None;
    const bool found =
        m_core->heightManager->GetCollision()->IntersectSphere(sphere, hit, normal, kind);
    if (surface != nullptr)
    {
        *surface = found ? kind : SK_None;
    }
    return found;
}

bool Terrain::IntersectRay(const Math::Vector3f& origin, const Math::Vector3f& direction,
                           Math::Vector3f& hit, Math::Vector3f& normal, int32_t* surface,
                           bool includeWater, float maxDistanceSquared) const
{
    if (m_core->chunkManager == nullptr)
    {
        return false;
    }
    hit = {0.0f, 0.0f, 0.0f};
    // Cleared before the search so that a ray that meets nothing reports SK_None.
    if (surface != nullptr)
    {
        *surface = SK_None;
    }
    const HeightManager& heights = *m_core->heightManager;
    int32_t kind = SK_None;
    // Water takes part only when the caller asks for it and the terrain has water heights at all.
    if (!heights.GetCollision()->IntersectRay(origin, direction,
                                              includeWater && heights.GetWaterHeights() != nullptr,
                                              hit, normal, kind))
    {
        return false;
    }
    if (surface != nullptr)
    {
        *surface = kind == SK_Water ? SK_Water : SK_Ground;
    }
    // A limit of zero or less means no limit. It is compared as a square, which saves the root:
    // with a limit of 100, a hit 10 units away is accepted and one 12 units away (144) is
    // rejected.
    if (maxDistanceSquared > 0.0f)
    {
        const Math::Vector3f d{hit.x - origin.x, hit.y - origin.y, hit.z - origin.z};
        if (d.x * d.x + d.y * d.y + d.z * d.z > maxDistanceSquared)
        {
            return false;
        }
    }
    return true;
}

SimTerrainRayResult Terrain::IntersectRay(const Math::Vector3f& origin,
                                          const Math::Vector3f& direction, bool includeWater,
                                          float maxDistanceSquared) const
{
    SimTerrainRayResult result;
    IntersectRay(origin, direction, result.hit, result.normal, &result.surface, includeWater,
                 maxDistanceSquared);
    return result;
}

bool Terrain::IsPointAboveGround(const Math::Vector3f& point) const
{
    // Unlike GetHeight, this may be called before the heights are attached and then answers false.
    if (m_core->heightManager == nullptr)
    {
        return false;
    }
    return m_core->heightManager->GetCollision()->IsPointAbove(point);
}

void Terrain::SetDebugOverlaySource(const SimTerrainDebugOverlaySource* source)
{
    // Only the pointer is kept, so the source must outlive its use here or be replaced by null
    // first.
    m_core->debugOverlaySource = source;
}

void Terrain::SetDebugOverlay(bool on)
{
    m_simState->debugOverlay = on;
}

bool Terrain::GetDebugOverlay() const
{
    return m_simState->debugOverlay;
}

// TerrainVis: the presentation parts forward to the drawing; without one they answer null,
// nothing or the values of an empty view.

const TerrainGrassInterface* Terrain::GetGrass() const
{
    // The const getters for the drawing parts and the water reflection go through their non-const
    // twins, so that the lookup and its null rule are written once. The cast itself changes
    // nothing in the terrain.
    return const_cast<Terrain*>(this)->GetGrass();
}

TerrainGrassInterface* Terrain::GetGrass()
{
    return m_renderState != nullptr ? m_renderState->GetGrass() : nullptr;
}

const SplatCompositorInterface* Terrain::GetSplats() const
{
    return const_cast<Terrain*>(this)->GetSplats();
}

SplatCompositorInterface* Terrain::GetSplats()
{
    return m_renderState != nullptr ? m_renderState->GetSplats() : nullptr;
}

const TerrainOverlayInterface* Terrain::GetOverlay() const
{
    return const_cast<Terrain*>(this)->GetOverlay();
}

TerrainOverlayInterface* Terrain::GetOverlay()
{
    return m_renderState != nullptr ? m_renderState->GetOverlay() : nullptr;
}

const TerrainMaterialInterface* Terrain::GetMaterial() const
{
    // The material belongs to the core, so it is available without a drawing once FinishLoad has
    // run; before that it may be null.
    return m_core->material.get();
}

TerrainMaterialInterface* Terrain::GetMaterial()
{
    return m_core->material.get();
}

const WaterReflectionInterface* Terrain::GetWaterReflection() const
{
    return const_cast<Terrain*>(this)->GetWaterReflection();
}

WaterReflectionInterface* Terrain::GetWaterReflection()
{
    return m_core->waterReflection.get();
}

// The drawing shows the splats waiting to become visible that the predicate sees.
void Terrain::UpdateSplatVisibility(const VisibilityInterface& visibility)
{
    if (m_renderState != nullptr)
    {
        m_renderState->RevealPendingSplats(visibility);
    }
}

void Terrain::UpdatePassVisibility(const Math::Camera& camera, int32_t parameter, int32_t pass)
{
    if (m_renderState != nullptr)
    {
        m_renderState->UpdatePassVisibility(camera, parameter, pass);
    }
}

float Terrain::GetLowestVisibleHeight(const Math::Frustum& frustum,
                                      const TerrainFogReference* const* fog) const
{
    if (m_renderState != nullptr)
    {
        return m_renderState->GetLowestVisibleHeight(frustum, fog);
    }
    // No visible chunk: the fog's reference height, if any.
    const float reference = fog != nullptr && *fog != nullptr ? (*fog)->referenceHeight : 0.0f;
    // A reference of kFloatMax or NaN fails this test and gives 0, while an ordinary one such as
    // 12.5 is returned as it is.
    return reference < kFloatMax ? reference : 0.0f;
}

float Terrain::GatherVisibleWater(const Math::Camera& camera, int32_t parameter, int32_t pass,
                                  std::vector<Math::Spheref>& spheres, Math::AABBf& box)
{
    if (m_renderState != nullptr)
    {
        return m_renderState->GatherVisibleWater(camera, parameter, pass, spheres, box);
    }
    // Old spheres are dropped and the box is left inverted, so growing it by a first point gives
    // exactly that point. The returned kFloatMax likewise loses any minimum taken with a real
    // height.
    spheres.clear();
    box.minimum = {kFloatMax, kFloatMax, kFloatMax};
    box.maximum = {-kFloatMax, -kFloatMax, -kFloatMax};
    return box.minimum.y;
}

void Terrain::SetViewFlag(bool flag)
{
    m_simState->viewFlag = flag;
}

bool Terrain::GetViewFlag() const
{
    return m_simState->viewFlag;
}

void Terrain::CollectTextureUse(std::vector<uint32_t>& ids) const
{
    if (m_renderState != nullptr)
    {
        m_renderState->CollectTextureUse(ids);
    }
    // Runs over the whole list, including ids the caller had already put in, with or without a
    // drawing. std::unique removes only neighbouring duplicates, so the sort must come first: {7,
    // 3, 7} becomes {3, 7}.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

void Terrain::Render(const Math::Camera& camera, const TerrainViewport& viewport,
                     const TerrainLightList& lights, int32_t pass, bool morePasses)
{
    if (m_renderState != nullptr)
    {
        m_renderState->Render(camera, viewport, lights, pass, morePasses);
    }
}

void Terrain::RenderWater(const Math::Camera& camera, int32_t parameter, int32_t pass)
{
    // Water needs both an attached drawing and the simulation state's own switch.
    if (m_renderState != nullptr && m_simState->waterPassEnabled)
    {
        m_renderState->RenderWater(camera, parameter, pass);
    }
}

const StripCompositorInterface* Terrain::GetStrips() const
{
    return const_cast<Terrain*>(this)->GetStrips();
}

StripCompositorInterface* Terrain::GetStrips()
{
    return m_renderState != nullptr ? m_renderState->GetStrips() : nullptr;
}

const Dirt::TileCompositorInterface* Terrain::GetTiles() const
{
    return const_cast<Terrain*>(this)->GetTiles();
}

Dirt::TileCompositorInterface* Terrain::GetTiles()
{
    return m_renderState != nullptr ? m_renderState->GetTiles() : nullptr;
}

std::unique_ptr<Terrain> BuildTerrain(const TerrainData& data)
{
    auto terrain = std::make_unique<Terrain>();
    // Comes first because every later step takes its sizes from the grid made here.
    if (!terrain->InitLayout(data))
    {
        return nullptr;
    }
    TerrainCore& core = terrain->GetCore();
    const TerrainGrid& grid = core.grid;
    // Both the stated size and the real array lengths must match the grid, with one level entry
    // per height, as later code indexes these arrays by grid position.
    if (data.base.width != grid.width || data.base.height != grid.height ||
        data.base.heights.size() != size_t{grid.width} * grid.height ||
        data.base.levels.size() != data.base.heights.size())
    {
        return nullptr;
    }
    // Stays null when the record has no water heights, which is what the null tests in FinishLoad,
    // GetBounds and IntersectRay look for.
    std::unique_ptr<WaterHeights> water;
    if (data.hasWaterHeights)
    {
        water = std::make_unique<WaterHeights>(&grid);
        for (const auto& [position, field] : data.waterChunks)
        {
            // The second number of the key is passed first: a key of {2, 5} calls SetWaterChunk(5,
            // 2). The field is copied because the record is const.
            water->SetWaterChunk(static_cast<int32_t>(position.second),
                                 static_cast<int32_t>(position.first),
                                 std::make_unique<HeightFieldData>(field));
        }
    }
    // The manager gets the addresses of the core's own grid and bounds, which InitLayout has
    // already sized. They stay put when the terrain's unique_ptr is returned.
    core.heightManager = std::make_unique<HeightManager>(&grid, &core.chunkHeightBounds);
    core.heightManager->Attach(std::make_unique<HeightFieldData>(data.base), std::move(water));

    core.chunkManager = std::make_unique<TChunkManager>(grid.chunksX, grid.chunksZ);
    for (const TerrainChunkRecord& record : data.chunkRecords)
    {
        // Records outside the grid are dropped by SetChunkRecord, and of two for the same chunk
        // the later one stays.
        core.chunkManager->SetChunkRecord(record.column, record.row, record);
    }
    core.terrainTexture =
        TerrainTextureLoad::Create(grid.width, grid.height, grid.chunksX, grid.chunksZ);
    // Any mask with a size is taken over here; FinishLoad replaces it if that size differs from
    // the grid's.
    if (data.deformationMask.width != 0 || data.deformationMask.rows != 0)
    {
        core.deformationMask = std::make_unique<DeformationMask>(data.deformationMask);
    }
    core.lodPropagated = true;
    // Has to be last, since it reads the attached heights and water and decides whether the mask
    // just set can stay.
    terrain->FinishLoad();
    return terrain;
}
}  // namespace Dirt
