#pragma once

// Object lighting: the one place where the scene's lights meet the objects they light.
// Directional lights (the sun) and point lights (effect lights) register with the manager;
// every lit render object owns a LitObject in it. UpdateObjectLighting samples the scene's light
// grid for an object and gathers its nearest point lights; WriteObjectLighting turns that state
// into the eight variables of the lighting parameter layout, which every lit object's lighting
// block uses.
//
// One manager, made by the render-animation module at start-up (Create) and destroyed at
// shutdown; lights and lit objects still registered then are their owners' to free. Presentation
// only. The manager's recursive lock guards the light list, the lit-object set, the point-light
// grid and the objects' point-light lists; the enabled flag and the light-grid sampling step go
// without it, and owners rewrite their lights' orientation and colour without it.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/base/smallvector.h"
#include "engine/math/matrix.h"
#include "engine/math/quaternion.h"
#include "engine/math/shapes.h"
#include "engine/math/vector.h"
#include "engine/platform/recursivemutex.h"
#include "engine/util/dictionary.h"
#include "engine/util/runtimestruct.h"
#include "shared/renderanim/lightgrid.h"

namespace pm
{
class Texture;
}

class LightManager;

enum class LightType : int32_t
{
    kDirectional = 0,
    kPoint = 1,
};

// A registered light. The manager makes and deletes it; its owner keeps the pointer and may
// rewrite orientation and colour in place. A point light moves only through SetPosition.
class LightSource
{
public:
    Math::Quaternionf orientation;  // directional lights shine along it
    Math::Vector4f colour{1.0f, 1.0f, 1.0f, 1.0f};

    LightSource(const LightSource&) = delete;
    LightSource& operator=(const LightSource&) = delete;

    LightManager* GetOwner() const { return m_owner; }
    Dictionary::Key GetName() const { return m_name; }
    LightType GetType() const { return m_type; }
    const Math::Vector3f& GetPosition() const { return m_position; }
    // Writes the position; a point light that really moved changes its grid cell under the
    // manager's lock.
    void SetPosition(const Math::Vector3f& position);

private:
    friend class LightManager;
    LightSource(LightManager* owner, Dictionary::Key name, LightType type)
        : m_owner(owner), m_name(name), m_type(type)
    {
    }

    LightManager* m_owner;
    Dictionary::Key m_name;
    LightType m_type;
    Math::Vector3f m_position;
};

using LightList = ast::smallvector<LightSource*, 5>;

// The lighting state of one render object. Made by LightManager::CreateLitObject.
struct LitObject
{
    Math::Spheref boundingSphere;                 // given at creation
    Math::AABBf worldBox;                         // the box of the last update
    Math::Vector3f samplePosition;                // where the light grid was last sampled
    uint32_t sampledGridVersion = 0;              // the grid's version then; 0: never sampled
    LightGrid::Coefficients coefficients{};       // the sampled ambient light
    const pm::Texture* environmentMap = nullptr;  // of the nearest region
    LightList pointLights;                        // nearest first
};

// Point lights filed by the cell of their position: square cells of 8 units over the ground
// bounds, row-major (index x + z * width). Positions outside the bounds go to the edge cells.
class PointLightGrid
{
public:
    static constexpr float kCellSize = 8.0f;

    // At least one cell each way, so that every position has a cell.
    PointLightGrid(float minX, float maxX, float minZ, float maxZ);

    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    float GetMinX() const { return m_minX; }
    float GetMinZ() const { return m_minZ; }
    uint32_t GetLightCount() const { return m_lightCount; }
    const LightList& GetCell(int32_t x, int32_t z) const { return m_cells[CellIndex(x, z)]; }

    // The cell column (row) of a world x (z): truncated, clamped to the grid.
    int32_t ColumnOf(float x) const;
    int32_t RowOf(float z) const;

    void Add(LightSource* light, const Math::Vector3f& position);
    // False when the light is not in the cell of that position.
    bool Remove(LightSource* light, const Math::Vector3f& position);
    void Move(LightSource* light, const Math::Vector3f& from, const Math::Vector3f& to);

private:
    size_t CellIndex(int32_t x, int32_t z) const
    {
        return static_cast<size_t>(x) + static_cast<size_t>(z) * static_cast<size_t>(m_width);
    }
    size_t CellIndexOf(const Math::Vector3f& position) const
    {
        return CellIndex(ColumnOf(position.x), RowOf(position.z));
    }

    float m_minX;
    float m_maxX;
    float m_minZ;
    float m_maxZ;
    int32_t m_width;
    int32_t m_height;
    std::vector<LightList> m_cells;
    uint32_t m_lightCount = 0;
};

class LightManager
{
public:
    static constexpr float kDefaultHalfExtent = 32.0f;

    // Makes the manager (bounds -32..32 on both axes); false when one exists already.
    static bool Create();
    // Deletes the manager; nothing when there is none.
    static void Destroy();
    // Null when none exists.
    static LightManager* Instance();

    LightManager(const LightManager&) = delete;
    LightManager& operator=(const LightManager&) = delete;
    ~LightManager();

    // Bounds of the lit world: a new empty point-light grid for them (point lights registered
    // already are filed into it) and point lights enabled.
    void SetBounds(float minX, float maxX, float minZ, float maxZ);

    // Lights
    LightSource* AddDirectionalLight(Dictionary::Key name, const Math::Quaternionf& orientation,
                                     const Math::Vector4f& colour);
    // Named "FXLight", filed in the grid cell of its position.
    LightSource* AddPointLight(const Math::Vector4f& colour, const Math::Vector3f& position);
    // Unregisters and deletes the light; a light that is not registered is refused (false,
    // traced) and left alone.
    bool RemoveLight(LightSource* light);
    // The first directional light registered; null when there is none.
    LightSource* GetDirectionalLight();
    size_t GetLightCount();

    // Lit objects
    LitObject* CreateLitObject(const Math::Spheref& boundingSphere);
    // Unregisters and deletes the object; one that is not registered is refused (traced).
    void DestroyLitObject(LitObject* object);
    size_t GetLitObjectCount();

    // The scene's light grid (not owned) or null; every lit object samples again at its next
    // update.
    void SetLightGrid(const LightGrid* grid);
    const LightGrid* GetLightGrid() const { return m_lightGrid; }

    // Direct access for the scene views, the atmosphere and the lit objects' owners.
    bool IsEnabled() const { return m_enabled.load(std::memory_order_relaxed); }
    void SetEnabled(bool enabled) { m_enabled.store(enabled, std::memory_order_relaxed); }
    // The ambient light used when there is no light grid.
    LightGrid::Coefficients& AmbientSH() { return m_ambientSH; }
    const RunTimeStruct::Layout& GetLayout() const { return m_layout; }
    uint32_t GetMaxPointLightsPerObject() const { return m_maxPointLightsPerObject; }
    bool ArePointLightsEnabled() const { return m_pointLightsEnabled; }
    const PointLightGrid& GetPointLightGrid() const { return *m_pointLightGrid; }
    Plat::RecursiveMutex& GetLock() { return m_lock; }

private:
    friend class LightSource;
    friend bool UpdateObjectLighting(const Math::Matrix43f&, LitObject&, LightManager&,
                                     const Math::AABBf&);
    friend void WriteObjectLighting(LightManager&, const LitObject&, RunTimeStruct::Buffer&);

    LightManager();
    LightSource* FirstDirectionalLight() const;
    // The registered object's place in the sorted set, or the end.
    std::vector<LitObject*>::iterator FindLitObject(LitObject* object);

    Plat::RecursiveMutex m_lock;
    float m_minX = -kDefaultHalfExtent;
    float m_maxX = kDefaultHalfExtent;
    float m_minZ = -kDefaultHalfExtent;
    float m_maxZ = kDefaultHalfExtent;
    std::vector<LightSource*> m_lights;    // in order of registration
    std::vector<LitObject*> m_litObjects;  // sorted by address when not m_litObjectsUnsorted
    bool m_litObjectsUnsorted = false;
    const LightGrid* m_lightGrid = nullptr;
    LightGrid::Coefficients m_ambientSH{};
    uint32_t m_maxPointLightsPerObject = 4;
    std::unique_ptr<PointLightGrid> m_pointLightGrid;
    std::atomic<bool> m_enabled{true};
    bool m_pointLightsEnabled = false;

    // The members of the lighting parameter layout.
    RunTimeStruct::Ref m_dirLight0Dir;
    RunTimeStruct::Ref m_dirLight0Diffuse;
    RunTimeStruct::Ref m_shLight;
    RunTimeStruct::Ref m_lightmapTexture;
    RunTimeStruct::Ref m_terrainNormalsTexture;
    RunTimeStruct::Ref m_envMap;
    RunTimeStruct::Ref m_numPointLights;
    RunTimeStruct::Ref m_pointLightPosColour;
    RunTimeStruct::Layout m_layout;
};

// Refreshes the object's lighting for its world transform and box: samples the light grid again
// when the object moved or the grid changed, stores the box and gathers the nearest point
// lights. Nothing while the manager is disabled. Always true.
bool UpdateObjectLighting(const Math::Matrix43f& transform, LitObject& object,
                          LightManager& manager, const Math::AABBf& box);

// Writes the object's lighting into the buffer's lighting members (those its layout lacks are
// skipped). Nothing while the manager is disabled.
void WriteObjectLighting(LightManager& manager, const LitObject& object,
                         RunTimeStruct::Buffer& buffer);

// The object's point lights: at most `limit` lights of the cells around the box (one cell of
// margin in x and z), nearest the box centre first; of equal distances the one met first (cells
// row by row, lights in cell order) stays ahead. The caller holds the manager's lock.
void GatherPointLights(LitObject& object, const PointLightGrid& grid, const Math::AABBf& box,
                       uint32_t limit);

// The packing of spherical-harmonic light into the seven "SHLight" vectors.
namespace shpacking
{
inline constexpr float kC0 = 0.2820948f;   // 1 / (2 sqrt(pi))
inline constexpr float kC1 = 0.325735f;    // sqrt(3) / (3 sqrt(pi))
inline constexpr float kC2 = 0.2731371f;   // sqrt(15) / (8 sqrt(pi))
inline constexpr float kC3 = 0.07884789f;  // sqrt(5) / (16 sqrt(pi))
inline constexpr float kC4 = 0.1365685f;   // kC2 / 2

void PackSHLight(const LightGrid::Coefficients& sh, std::array<Math::Vector4f, 7>& out);
}  // namespace shpacking
