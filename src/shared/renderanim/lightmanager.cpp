/*
 * Keeps the process's light manager and turns its lights and light grid into shader parameters for
 * each lit object. Point lights are registered twice, in the manager's list and in a grid of cells
 * by position, and the two must change together under the manager's lock. For each object
 * UpdateObjectLighting comes first: it caches the sampled ambient light and the nearest point
 * lights in the LitObject. WriteObjectLighting then copies that cache, with the sun and the grid's
 * textures, into a buffer, leaving out members the buffer's layout lacks.
 */
#include "shared/renderanim/lightmanager.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <mutex>

#include "engine/debug/trace.h"
#include "engine/math/scalar.h"
#include "shared/renderanim/renderanimkeys.h"

namespace
{
std::unique_ptr<LightManager> g_lightManager;

// Bounds that a terrain size far beyond any map would give are held to this many cells per axis
// (the edge cells then hold the lights beyond them).
constexpr int32_t kMaxCellsPerAxis = 512;

// The cell count along one axis: ceil(extent / 8), at least 1 and at most kMaxCellsPerAxis.
int32_t CellCount(float minimum, float maximum)
{
    // An extent of 100 gives 12.5, rounded up to 13 cells, so that the last, partly used cell is
    // counted.
    const float cells = Math::CeilF((maximum - minimum) * 0.125f);
    // Written as a negated comparison so that NaN, as well as an empty or reversed extent, ends up
    // as one cell.
    if (!(cells >= 1.0f))
    {
        return 1;
    }
    // Compared as a float before the cast, because converting a value beyond the integer range is
    // undefined.
    return cells >= static_cast<float>(kMaxCellsPerAxis) ? kMaxCellsPerAxis
                                                         : static_cast<int32_t>(cells);
}

// A cell coordinate in cells (any float, NaN too) clamped to 0 .. count - 1.
int32_t ClampCell(float cell, int32_t count)
{
    // The negation sends NaN to cell 0 along with negative coordinates, so the result is a valid
    // index whenever count is at least 1.
    if (!(cell >= 0.0f))
    {
        return 0;
    }
    if (cell >= static_cast<float>(count - 1))
    {
        return count - 1;
    }
    return static_cast<int32_t>(cell);
}

float DistanceSq(const Math::Vector3f& a, const Math::Vector3f& b)
{
    return Math::LengthSq(a - b);
}

// (0, 0, 1) turned by the quaternion.
Math::Vector3f ForwardOf(const Math::Quaternionf& q)
{
    // This is the rotated z axis written out, without building a matrix. A quarter turn about y (w
    // = y = 0.7071) gives (1, 0, 0). Nothing is normalized: a quaternion that is not of unit
    // length scales the result by its squared length.
    return {2.0f * (q.w * q.y + q.x * q.z), 2.0f * (q.y * q.z - q.w * q.x),
            q.w * q.w - q.x * q.x - q.y * q.y + q.z * q.z};
}

// Copies the member's whole value (its type's size times its count) from `values` when the
// buffer's layout has the member.
void WriteMember(RunTimeStruct::Buffer& buffer, const RunTimeStruct::Ref& ref, const void* values)
{
    // `values` must hold at least as many bytes as the member's type and count call for; the copy
    // has no other bound.
    if (void* storage = buffer.GetVoidPtr(ref))
    {
        std::memcpy(storage, values, static_cast<size_t>(ref.GetType()->size) * ref.GetCount());
    }
}
}  // namespace

// ---- LightSource

void LightSource::SetPosition(const Math::Vector3f& position)
{
    // Other kinds of light are not filed in the point light grid, so storing the position is all
    // they need.
    if (m_type != LightType::kPoint)
    {
        m_position = position;
        return;
    }
    if (position == m_position)
    {
        return;
    }
    // The stored position and the cell the light is filed in change under one lock.
    // GatherPointLights runs under the same lock and so does not meet a light whose position and
    // cell disagree.
    std::lock_guard lock(m_owner->m_lock);
    const Math::Vector3f from = m_position;
    m_position = position;
    m_owner->m_pointLightGrid->Move(this, from, position);
}

// ---- PointLightGrid

PointLightGrid::PointLightGrid(float minX, float maxX, float minZ, float maxZ)
    : m_minX(minX),
      m_maxX(maxX),
      m_minZ(minZ),
      m_maxZ(maxZ),
      m_width(CellCount(minX, maxX)),
      m_height(CellCount(minZ, maxZ)),
      m_cells(static_cast<size_t>(m_width) * static_cast<size_t>(m_height))
{
}

int32_t PointLightGrid::ColumnOf(float x) const
{
    // Positions beyond the bounds fall into the edge cells, so a light outside the grid is still
    // filed and can be found again with the same position.
    return ClampCell((x - m_minX) / kCellSize, m_width);
}

int32_t PointLightGrid::RowOf(float z) const
{
    return ClampCell((z - m_minZ) / kCellSize, m_height);
}

void PointLightGrid::Add(LightSource* light, const Math::Vector3f& position)
{
    m_cells[CellIndexOf(position)].push_back(light);
    ++m_lightCount;
}

bool PointLightGrid::Remove(LightSource* light, const Math::Vector3f& position)
{
    // Only the cell of the given position is searched, so callers must pass the position the light
    // was filed under. Otherwise nothing is removed and the count stays as it was.
    LightList& cell = m_cells[CellIndexOf(position)];
    LightSource** found = std::find(cell.begin(), cell.end(), light);
    if (found == cell.end())
    {
        return false;
    }
    cell.erase(found);
    --m_lightCount;
    return true;
}

void PointLightGrid::Move(LightSource* light, const Math::Vector3f& from, const Math::Vector3f& to)
{
    // Movement inside one cell needs no work. The light is added to the new cell only if it was
    // found in the old one, so a light that was never filed does not enter the grid this way.
    if (CellIndexOf(from) != CellIndexOf(to) && Remove(light, from))
    {
        Add(light, to);
    }
}

// ---- LightManager

bool LightManager::Create()
{
    if (g_lightManager != nullptr)
    {
        return false;
    }
    g_lightManager.reset(new LightManager());
    return true;
}

void LightManager::Destroy()
{
    g_lightManager.reset();
}

LightManager* LightManager::Instance()
{
    return g_lightManager.get();
}

LightManager::LightManager()
    : m_dirLight0Dir(ra::keys::kDirLight0Dir, 1, RunTimeStruct::GetTypeInfo_Math_Vector3f()),
      m_dirLight0Diffuse(ra::keys::kDirLight0Diffuse, 1,
                         RunTimeStruct::GetTypeInfo_Math_Vector4f()),
      m_shLight(ra::keys::kSHLight, 7, RunTimeStruct::GetTypeInfo_Math_Vector4f()),
      m_lightmapTexture(ra::keys::kLightmapTexture, 1, RunTimeStruct::GetTypeInfo_pm_Texture()),
      m_terrainNormalsTexture(ra::keys::kTerrainNormalsTexture, 1,
                              RunTimeStruct::GetTypeInfo_pm_Texture()),
      m_envMap(ra::keys::kEnvMap, 1, RunTimeStruct::GetTypeInfo_pm_Texture()),
      m_numPointLights(ra::keys::kNumPointLights, 1, RunTimeStruct::GetTypeInfo_int()),
      m_pointLightPosColour(ra::keys::kPointLightPosColour, 8,
                            RunTimeStruct::GetTypeInfo_Math_Vector4f())
{
    const RunTimeStruct::Ref* members[] = {&m_dirLight0Dir,    &m_dirLight0Diffuse,      &m_shLight,
                                           &m_lightmapTexture, &m_terrainNormalsTexture, &m_envMap,
                                           &m_numPointLights,  &m_pointLightPosColour};
    // Room for the whole set is reserved at once, then each reference is described to the layout
    // by its name, type and count. Finish comes after the last member.
    m_layout.Reserve(m_layout.GetMemberCount() + std::size(members));
    for (const RunTimeStruct::Ref* member : members)
    {
        m_layout.AddMember(member->GetName(), member->GetType(), member->GetCount());
    }
    m_layout.Finish();
    // This call creates the point light grid. AddPointLight and UpdateObjectLighting use that grid
    // without a null check, so it must exist once the constructor ends.
    SetBounds(-kDefaultHalfExtent, kDefaultHalfExtent, -kDefaultHalfExtent, kDefaultHalfExtent);
}

LightManager::~LightManager() = default;

void LightManager::SetBounds(float minX, float maxX, float minZ, float maxZ)
{
    std::lock_guard lock(m_lock);
    m_minX = minX;
    m_maxX = maxX;
    m_minZ = minZ;
    m_maxZ = maxZ;
    m_pointLightsEnabled = true;
    // The new grid starts empty and its cells differ from the old ones, so the point lights
    // already registered are filed again from their current positions.
    m_pointLightGrid = std::make_unique<PointLightGrid>(minX, maxX, minZ, maxZ);
    for (LightSource* light : m_lights)
    {
        if (light->GetType() == LightType::kPoint)
        {
            m_pointLightGrid->Add(light, light->GetPosition());
        }
    }
}

LightSource* LightManager::AddDirectionalLight(Dictionary::Key name,
                                               const Math::Quaternionf& orientation,
                                               const Math::Vector4f& colour)
{
    std::lock_guard lock(m_lock);
    auto* light = new LightSource(this, name, LightType::kDirectional);
    light->orientation = orientation;
    light->colour = colour;
    m_lights.push_back(light);
    return light;
}

LightSource* LightManager::AddPointLight(const Math::Vector4f& colour,
                                         const Math::Vector3f& position)
{
    std::lock_guard lock(m_lock);
    auto* light = new LightSource(this, ra::keys::kFXLight, LightType::kPoint);
    light->colour = colour;
    // Set directly, not through SetPosition, which would take the lock already held here and try
    // to move a light that is not yet in the grid.
    light->m_position = position;
    m_lights.push_back(light);
    m_pointLightGrid->Add(light, position);
    return light;
}

bool LightManager::RemoveLight(LightSource* light)
{
    std::lock_guard lock(m_lock);
    // The search compares addresses only, so an unknown pointer is turned away before anything is
    // read through it.
    const auto found = std::find(m_lights.begin(), m_lights.end(), light);
    if (found == m_lights.end())
    {
        dbTracef("LIGHTING -- RemoveLight: the light is not registered; nothing removed");
        return false;
    }
    m_lights.erase(found);
    if (light->GetType() == LightType::kPoint)
    {
        // The light's current position names its cell, because SetPosition keeps the two in step.
        m_pointLightGrid->Remove(light, light->GetPosition());
    }
    if (m_pointLightsEnabled)
    {
        // Lit objects hold plain pointers from their last gathering. This one must leave their
        // lists before the delete below, or WriteObjectLighting would read a freed light. Erasing
        // keeps the remaining lights in order of distance.
        for (LitObject* object : m_litObjects)
        {
            LightList& list = object->pointLights;
            LightSource** listed = std::find(list.begin(), list.end(), light);
            if (listed != list.end())
            {
                list.erase(listed);
            }
        }
    }
    delete light;
    return true;
}

LightSource* LightManager::FirstDirectionalLight() const
{
    // Takes no lock itself; both callers already hold it. The light registered first wins when
    // there are several.
    for (LightSource* light : m_lights)
    {
        if (light->GetType() == LightType::kDirectional)
        {
            return light;
        }
    }
    return nullptr;
}

LightSource* LightManager::GetDirectionalLight()
{
    std::lock_guard lock(m_lock);
    return FirstDirectionalLight();
}

size_t LightManager::GetLightCount()
{
    std::lock_guard lock(m_lock);
    return m_lights.size();
}

LitObject* LightManager::CreateLitObject(const Math::Spheref& boundingSphere)
{
    std::lock_guard lock(m_lock);
    auto* object = new LitObject();
    object->boundingSphere = boundingSphere;
    m_litObjects.push_back(object);
    // Appending can break the address order, so the list is only marked here. Creating many
    // objects in a row then costs one sort, at the next lookup.
    m_litObjectsUnsorted = true;
    return object;
}

std::vector<LitObject*>::iterator LightManager::FindLitObject(LitObject* object)
{
    // Sorts on demand, then searches by halves. The caller must hold the lock, since the sort
    // reorders the shared list. std::less is used because plain < promises no consistent order for
    // pointers to separate objects.
    if (m_litObjectsUnsorted)
    {
        std::sort(m_litObjects.begin(), m_litObjects.end(), std::less<LitObject*>());
        m_litObjectsUnsorted = false;
    }
    const auto found =
        std::lower_bound(m_litObjects.begin(), m_litObjects.end(), object, std::less<LitObject*>());
    return found != m_litObjects.end() && *found == object ? found : m_litObjects.end();
}

void LightManager::DestroyLitObject(LitObject* object)
{
    if (object == nullptr)
    {
        return;
    }
    std::lock_guard lock(m_lock);
    const auto found = FindLitObject(object);
    if (found == m_litObjects.end())
    {
        dbTracef("LIGHTING -- DestroyLitObject: the object is not registered; nothing freed");
        return;
    }
    // Erasing keeps the rest in order, so the list need not be marked unsorted.
    m_litObjects.erase(found);
    delete object;
}

size_t LightManager::GetLitObjectCount()
{
    std::lock_guard lock(m_lock);
    return m_litObjects.size();
}

void LightManager::SetLightGrid(const LightGrid* grid)
{
    std::lock_guard lock(m_lock);
    // Only the pointer is kept. The grid must outlive its use here, or be replaced with null
    // before it goes.
    m_lightGrid = grid;
    for (LitObject* object : m_litObjects)
    {
        // A grid's version is never 0, so this forces a new sample on the next update, even for an
        // object that has not moved and a new grid whose version equals the old one's.
        object->sampledGridVersion = 0;
    }
}

// ---- Updating and writing

void GatherPointLights(LitObject& object, const PointLightGrid& grid, const Math::AABBf& box,
                       uint32_t limit)
{
    // The caller holds the manager's lock, as the cells and light positions read here can be
    // changed by other calls.
    const float cell = PointLightGrid::kCellSize;
    const float minX = (box.minimum.x - grid.GetMinX()) / cell;
    const float maxX = (box.maximum.x - grid.GetMinX()) / cell;
    const float minZ = (box.minimum.z - grid.GetMinZ()) / cell;
    const float maxZ = (box.maximum.z - grid.GetMinZ()) / cell;
    // The search covers the box plus a margin of at least one cell on each side. With cells of 8
    // and a grid starting at 0, a box from 17 to 30 spans 2.125 to 3.75, so cells 1 to 5 are read.
    // Lights farther out are not considered, however few are found.
    const int32_t lowX = ClampCell(Math::FloorF(minX) - 1.0f, grid.GetWidth());
    const int32_t highX = ClampCell(Math::CeilF(maxX) + 1.0f, grid.GetWidth());
    const int32_t lowZ = ClampCell(Math::FloorF(minZ) - 1.0f, grid.GetHeight());
    const int32_t highZ = ClampCell(Math::CeilF(maxZ) + 1.0f, grid.GetHeight());

    LightList& list = object.pointLights;
    // Cleared before the limit is tested, so a limit of 0 leaves an empty list and not the
    // previous one.
    list.clear();
    if (limit == 0)
    {
        return;
    }
    const Math::Vector3f centre = (box.minimum + box.maximum) * 0.5f;
    // Squared distances of the listed lights, side by side with the list.
    ast::smallvector<float, 5> distances;
    for (int32_t z = lowZ; z <= highZ; ++z)
    {
        for (int32_t x = lowX; x <= highX; ++x)
        {
            for (LightSource* light : grid.GetCell(x, z))
            {
                const float d = DistanceSq(centre, light->GetPosition());
                uint32_t at = list.size();
                // Finds the place from the back of the sorted list. A light at the same distance
                // as a listed one goes after it, so the one met first keeps its rank.
                while (at > 0 && distances[at - 1] > d)
                {
                    --at;
                }
                // The list is full and this light is no nearer than the last one in it.
                if (at >= limit)
                {
                    continue;
                }
                list.insert(list.begin() + at, light);
                distances.insert(distances.begin() + at, d);
                // The list may exceed the limit by one for a moment. With limit 2 and distances 4
                // and 9, a light at 5 goes in between and the 9 is dropped. Both lists are cut
                // together so that their indices still match.
                if (list.size() > limit)
                {
                    list.erase(list.end() - 1);
                    distances.erase(distances.end() - 1);
                }
            }
        }
    }
}

bool UpdateObjectLighting(const Math::Matrix43f& transform, LitObject& object,
                          LightManager& manager, const Math::AABBf& box)
{
    if (!manager.IsEnabled())
    {
        // Being disabled counts as success; the object keeps whatever was cached before.
        return true;
    }
    const LightGrid* grid = manager.m_lightGrid;
    const Math::Vector3f position = transform.Row(3);
    if (grid != nullptr &&
        (!(position == object.samplePosition) || object.sampledGridVersion != grid->GetVersion()))
    {
        // Position and version together are the key of the cached sample, so an object at rest
        // over an unchanged grid skips both grid queries.
        object.samplePosition = position;
        object.sampledGridVersion = grid->GetVersion();
        grid->Sample(position, object.coefficients);
        const LightGridRegion* region = grid->FindNearestRegion(position);
        object.environmentMap = region != nullptr ? region->environmentMap : nullptr;
    }
    object.worldBox = box;
    if (manager.m_pointLightsEnabled)
    {
        // Gathered on each call, unlike the ambient sample, because point lights can move without
        // changing the grid's version.
        std::lock_guard lock(manager.m_lock);
        GatherPointLights(object, *manager.m_pointLightGrid, box,
                          manager.m_maxPointLightsPerObject);
    }
    return true;
}

// Regroups nine coefficients per channel as a polynomial in the surface normal. Entries 0 to 2
// hold the x, y, z and constant terms of red, green and blue; entries 3 to 5 the xy, yz, zz and zx
// terms; entry 6 the x squared minus y squared term of the three channels. Coefficient 6 appears
// twice because its basis function is 3zz - 1: the 3zz part goes into the quadratic entry and the
// -1 into the constant.
void shpacking::PackSHLight(const LightGrid::Coefficients& sh, std::array<Math::Vector4f, 7>& out)
{
    const auto channel = [](const Math::Vector3f& v, size_t c) {
        return c == 0 ? v.x : c == 1 ? v.y : v.z;
    };
    for (size_t c = 0; c < 3; ++c)
    {
        out[c] = {-kC1 * channel(sh[3], c), -kC1 * channel(sh[1], c), kC1 * channel(sh[2], c),
                  kC0 * channel(sh[0], c) - kC3 * channel(sh[6], c)};
        out[3 + c] = {kC2 * channel(sh[4], c), -kC2 * channel(sh[5], c),
                      3.0f * kC3 * channel(sh[6], c), -kC2 * channel(sh[7], c)};
    }
    out[6] = {kC4 * sh[8].x, kC4 * sh[8].y, kC4 * sh[8].z, 1.0f};
}

void WriteObjectLighting(LightManager& manager, const LitObject& object,
                         RunTimeStruct::Buffer& buffer)
{
    if (!manager.IsEnabled())
    {
        return;
    }
    std::lock_guard lock(manager.m_lock);

    // With no directional light the two sun members are not written, and the buffer keeps what it
    // held.
    if (const LightSource* sun = manager.FirstDirectionalLight())
    {
        const Math::Vector3f direction = ForwardOf(sun->orientation);
        WriteMember(buffer, manager.m_dirLight0Dir, &direction);
        WriteMember(buffer, manager.m_dirLight0Diffuse, &sun->colour);
    }

    const LightGrid* grid = manager.m_lightGrid;
    std::array<Math::Vector4f, 7> packed;
    // Without a light grid the manager's own ambient coefficients stand in, the same for each
    // object.
    shpacking::PackSHLight(grid != nullptr ? object.coefficients : manager.m_ambientSH, packed);
    WriteMember(buffer, manager.m_shLight, packed.data());

    // Null entries are written too, so a buffer used for one object after another does not keep an
    // earlier texture. The member's value is the pointer itself, hence the address of each entry
    // below.
    const pm::Texture* const textures[] = {
        grid != nullptr ? grid->GetLightmapTexture() : nullptr,
        grid != nullptr ? grid->GetTerrainNormalsTexture() : nullptr,
        grid != nullptr ? object.environmentMap : nullptr};
    WriteMember(buffer, manager.m_lightmapTexture, &textures[0]);
    WriteMember(buffer, manager.m_terrainNormalsTexture, &textures[1]);
    WriteMember(buffer, manager.m_envMap, &textures[2]);

    if (manager.m_pointLightsEnabled)
    {
        // The member has eight vectors: four positions, then four colours. The list is sorted by
        // distance, so the cut at four keeps the nearest.
        const uint32_t count = std::min<uint32_t>(object.pointLights.size(), 4);
        std::array<Math::Vector4f, 8> entries{};
        for (uint32_t i = 0; i < count; ++i)
        {
            const LightSource* light = object.pointLights[i];
            const Math::Vector3f& p = light->GetPosition();
            entries[i] = {p.x, p.y, p.z, 0.0f};
            // With two lights, entries 0 and 1 hold positions and 4 and 5 colours; the other four
            // stay zero and are still written, which clears values left by an earlier object.
            entries[4 + i] = light->colour;
        }
        const auto written = static_cast<int32_t>(count);
        WriteMember(buffer, manager.m_numPointLights, &written);
        WriteMember(buffer, manager.m_pointLightPosColour, entries.data());
    }
}
