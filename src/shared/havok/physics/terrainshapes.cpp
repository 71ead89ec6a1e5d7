/*
 * Builds the Bullet shapes the ground bodies collide with, and gives contacts on them the friction
 * and restitution of the ground at that spot. CreateShape comes first. Once a body holds the
 * shape, AttachContactListener hangs a listener on the shape and sets a flag on the body. Bullet
 * then calls the hook for new contact points of flagged bodies; the hook finds the listener
 * through the shape's user pointer, looks up the material at the point and writes the mixed values
 * into it.
 */
#include "shared/havok/physics/terrainshapes.h"

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/CollisionShapes/btStaticPlaneShape.h>
#include <BulletCollision/NarrowPhaseCollision/btManifoldPoint.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "shared/havok/physics/havokterrainmaterialinterface.h"
#include "shared/havok/physics/physicsground.h"

namespace Phy
{
namespace
{
// The range is used as -900 to 900. The kit puts a height field's local origin at the middle of
// its height range, so a symmetric range keeps local y equal to the stored height; 0 to 900 would
// shift the ground by 450.
constexpr float kTerrainHeightRange = 900.0f;
constexpr float kFloorHeightRange = 100.0f;
// 129 samples make 128 cells, so at one unit a cell the floor spans 128 by 128 units.
constexpr int32_t kFloorSamples = 129;

// Heights the shape keeps itself (sampled terrain, floor); constructed before the shape.
struct OwnedHeights
{
    std::vector<float> heights;
};

// The kit's height field over heights[x + z * samplesX], split along (c, r)-(c + 1, r + 1),
// owning the contact listener of its body when it has one.
class HeightFieldShape : private OwnedHeights, public btHeightfieldTerrainShape
{
public:
    // Null heights select the vector passed as owned. The kit stores the bare pointer without
    // copying the samples, so the vector must be in its final place before the shape's constructor
    // runs, and an outside array must outlive the shape.
    HeightFieldShape(const HeightFieldLayout& layout, const float* heights,
                     std::vector<float> owned)
        : OwnedHeights{std::move(owned)},
          btHeightfieldTerrainShape(layout.samplesX, layout.samplesZ,
                                    heights != nullptr ? heights : OwnedHeights::heights.data(),
                                    layout.minHeight, layout.maxHeight, 1, true)
    {
        // Samples sit one unit apart until scaled. Heights are in world units already, so y keeps
        // the factor 1.
        setLocalScaling(btVector3(layout.scaleXZ, 1.0f, layout.scaleXZ));
    }

    // The shape owns the listener, so the pointer the contact hook reads stays valid as long as
    // the shape does. A second call destroys the earlier listener and points the shape at the new
    // one.
    void SetListener(std::unique_ptr<TerrainColListener> listener)
    {
        m_listener = std::move(listener);
        setUserPointer(m_listener.get());
    }

private:
    std::unique_ptr<TerrainColListener> m_listener;
};

std::shared_ptr<btCollisionShape> MakeShape(const HeightFieldLayout& layout, const float* heights,
                                            std::vector<float> owned)
{
    return std::shared_ptr<btCollisionShape>(
        new HeightFieldShape(layout, heights, std::move(owned)));
}

// Works on a body that already has its shape. A shape of another class, such as the plane, has no
// place for a listener, so the body is left without listener and flag.
void AttachListener(const Havok::HavokTerrainMaterialInterface* material,
                    const PhysicsSettings& settings, btCollisionObject& body)
{
    auto* shape = dynamic_cast<HeightFieldShape*>(body.getCollisionShape());
    if (shape == nullptr)
    {
        return;
    }
    shape->SetListener(std::make_unique<TerrainColListener>(material, settings));
    // The kit runs the contact-added hook for a pair only if one of the two bodies carries this
    // flag.
    body.setCollisionFlags(body.getCollisionFlags() |
                           btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
}

// The kit's contact-added hook: a new point against a body with a terrain listener gets the
// mixed friction and restitution of the ground under it.
bool TerrainContactAdded(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int, int,
                         const btCollisionObjectWrapper* wrap1, int, int)
{
    const btCollisionObject* object0 = wrap0->getCollisionObject();
    const btCollisionObject* object1 = wrap1->getCollisionObject();
    const auto* listener0 =
        static_cast<const TerrainColListener*>(object0->getCollisionShape()->getUserPointer());
    const auto* listener1 =
        static_cast<const TerrainColListener*>(object1->getCollisionShape()->getUserPointer());
    // The user pointer has no type of its own, so it counts as a listener only together with the
    // flag, which AttachListener sets along with it.
    const bool terrainIs0 =
        listener0 != nullptr &&
        (object0->getCollisionFlags() & btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK) != 0;
    const bool terrainIs1 =
        listener1 != nullptr &&
        (object1->getCollisionFlags() & btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK) != 0;
    if (!terrainIs0 && !terrainIs1)
    {
        return false;
    }
    // If both bodies qualify, the first one's listener is used and the second is treated as the
    // other body.
    const TerrainColListener* listener = terrainIs0 ? listener0 : listener1;
    const btCollisionObject* other = terrainIs0 ? object1 : object0;
    // Takes the point on the terrain's own surface, so the material lookup uses the ground's side
    // of the contact.
    const btVector3 at = terrainIs0 ? point.getPositionWorldOnA() : point.getPositionWorldOnB();
    const PhysicsMaterial& material = listener->GetMaterialAt(at.x(), at.z());
    PhysicsMaterial otherMaterial;
    const PhysicsMaterial* otherPointer = nullptr;
    if (other != nullptr)
    {
        otherMaterial.friction = other->getFriction();
        otherMaterial.restitution = other->getRestitution();
        otherPointer = &otherMaterial;
    }
    const TerrainColListener::Mixed mixed = TerrainColListener::Mix(material, otherPointer);
    // Turns the whole numbers back into factors, replacing what the kit combined. Ground friction
    // 0.5 against 0.8 gives sqrt(0.4) = 0.6325, stored as 162, which comes back as 0.6328.
    point.m_combinedFriction = static_cast<float>(mixed.friction) / 256.0f;
    point.m_combinedRestitution = static_cast<float>(mixed.restitution) / 128.0f;
    return true;
}

HeightFieldLayout GridLayout(const Havok::PhysicsGround& terrain)
{
    const Havok::PhysicsHeightGrid grid = terrain.GetHeightFieldData();
    HeightFieldLayout layout;
    layout.samplesX = grid.samplesX;
    layout.samplesZ = grid.samplesZ;
    // A spacing of 0.5 gives 2 samples a unit and so a scale of 0.5.
    layout.scaleXZ = 1.0f / static_cast<float>(SamplesPerUnit(terrain.GetSampleSpacing()));
    layout.minHeight = -kTerrainHeightRange;
    layout.maxHeight = kTerrainHeightRange;
    return layout;
}
}  // namespace

int32_t SamplesPerUnit(float sampleSpacing)
{
    // Written as a negated comparison so that NaN is caught too; zero, negative and infinite
    // spacings also end here.
    if (!(sampleSpacing > 0.0f) || !std::isfinite(sampleSpacing))
    {
        return 1;
    }
    // Rounds up, so samples are never further apart than asked: a spacing of 0.4 gives ceil(2.5) =
    // 3, and a spacing of 2 gives ceil(0.5) = 1.
    const float k = std::ceil(1.0f / sampleSpacing);
    // The limit is applied while the value is still a float, because a tiny spacing gives a
    // number, even infinity, that does not fit the integer.
    return std::clamp(static_cast<int32_t>(std::min(k, 1024.0f)), 1, 1024);
}

TerrainInitImp::TerrainInitImp(const Havok::PhysicsGround* terrain,
                               const Havok::HavokTerrainMaterialInterface* material)
    : m_terrain(terrain), m_material(material)
{
}

HeightFieldLayout TerrainInitImp::GetLayout() const
{
    const int32_t k = SamplesPerUnit(m_terrain->GetSampleSpacing());
    HeightFieldLayout layout;
    // Bounded so that a damaged terrain size cannot ask for an unbounded field.
    const auto samples = [k](float extent)
    {
        // A row of cells needs one sample more than it has cells: 64 units at k = 2 are 128 cells
        // and 129 samples.
        const float n = std::trunc(extent * static_cast<float>(k) + 1.0f);
        // Two samples, a single cell, are the least a field can have; a size that is not finite
        // falls back to that.
        return std::isfinite(n) ? static_cast<int32_t>(std::clamp(n, 2.0f, 8193.0f)) : 2;
    };
    layout.samplesX = samples(m_terrain->GetWorldWidth());
    layout.samplesZ = samples(m_terrain->GetWorldLength());
    layout.scaleXZ = 1.0f / static_cast<float>(k);
    layout.minHeight = -kTerrainHeightRange;
    layout.maxHeight = kTerrainHeightRange;
    return layout;
}

std::shared_ptr<btCollisionShape> TerrainInitImp::CreateShape() const
{
    const HeightFieldLayout layout = GetLayout();
    const float k = 1.0f / layout.scaleXZ;
    const float halfWidth = m_terrain->GetWorldWidth() * 0.5f;
    const float halfLength = m_terrain->GetWorldLength() * 0.5f;
    std::vector<float> heights(static_cast<size_t>(layout.samplesX) *
                               static_cast<size_t>(layout.samplesZ));
    for (int32_t j = 0; j < layout.samplesZ; ++j)
    {
        for (int32_t i = 0; i < layout.samplesX; ++i)
        {
            Math::Vector3f normal;
            // The height query is centred on the origin, so indices are shifted by half the size:
            // for a width of 64 at k = 2, sample 0 lies at -32 and sample 128 at 32. Samples run
            // along x first, then z, which is the order the shape reads.
            heights[static_cast<size_t>(i) + static_cast<size_t>(j) * layout.samplesX] =
                m_terrain->GetHeightAndNormal(static_cast<float>(i) / k - halfWidth,
                                              static_cast<float>(j) / k - halfLength, normal);
        }
    }
    return MakeShape(layout, nullptr, std::move(heights));
}

void TerrainInitImp::AttachContactListener(const PhysicsSettings& settings,
                                           btCollisionObject& body) const
{
    AttachListener(m_material, settings, body);
}

SimpleHeightFieldInitImp::SimpleHeightFieldInitImp(
    const Havok::PhysicsGround* terrain, const Havok::HavokTerrainMaterialInterface* material)
    : m_terrain(terrain), m_material(material)
{
}

HeightFieldLayout SimpleHeightFieldInitImp::GetLayout() const
{
    return GridLayout(*m_terrain);
}

std::shared_ptr<btCollisionShape> SimpleHeightFieldInitImp::CreateShape() const
{
    const Havok::PhysicsHeightGrid grid = m_terrain->GetHeightFieldData();
    // With no grid, or one too small for a single cell, a flat floor at -0.5 takes its place. That
    // floor is also a HeightFieldShape, so AttachContactListener still gives it a listener.
    if (grid.heights == nullptr || grid.samplesX < 2 || grid.samplesZ < 2)
    {
        return FloorTerrainInitImp(-0.5f).CreateShape();
    }
    return MakeShape(GetLayout(), grid.heights, {});
}

void SimpleHeightFieldInitImp::AttachContactListener(const PhysicsSettings& settings,
                                                     btCollisionObject& body) const
{
    AttachListener(m_material, settings, body);
}

HeightFieldLayout FloorTerrainInitImp::GetLayout() const
{
    HeightFieldLayout layout;
    layout.samplesX = kFloorSamples;
    layout.samplesZ = kFloorSamples;
    layout.scaleXZ = 1.0f;
    layout.minHeight = -kFloorHeightRange;
    layout.maxHeight = kFloorHeightRange;
    return layout;
}

std::shared_ptr<btCollisionShape> FloorTerrainInitImp::CreateShape() const
{
    return MakeShape(
        GetLayout(), nullptr,
        std::vector<float>(static_cast<size_t>(kFloorSamples) * kFloorSamples, m_height));
}

// Without listener and flag the hook does not treat this body as terrain, so its contacts keep the
// kit's own mix of the two bodies' values.
void FloorTerrainInitImp::AttachContactListener(const PhysicsSettings&, btCollisionObject&) const {}

std::shared_ptr<btCollisionShape> PlaneTerrainInitImp::CreateShape() const
{
    // The plane holds the points whose product with the normal equals the constant; with the
    // normal straight up that is y = m_height.
    return std::make_shared<btStaticPlaneShape>(btVector3(0.0f, 1.0f, 0.0f), m_height);
}

void PlaneTerrainInitImp::AttachContactListener(const PhysicsSettings&, btCollisionObject&) const {}

// Both pointers are kept, not copied, so the map and the settings must outlive the listener and
// the shape that owns it.
TerrainColListener::TerrainColListener(const Havok::HavokTerrainMaterialInterface* material,
                                       const PhysicsSettings& settings)
    : m_material(material), m_settings(&settings)
{
}

const PhysicsMaterial& TerrainColListener::GetMaterialAt(float x, float z) const
{
    if (m_material == nullptr || m_material->GetGridWidth() < 1 || m_material->GetGridHeight() < 1)
    {
        return FindMaterialByKey(*m_settings, m_settings->defaultMaterialName);
    }
    // Goes from position to map index, from index to name, and from name to the settings'
    // material; an index without a usable name gets the default.
    const char* name = m_material->GetMaterialName(m_material->GetMaterialAt(x, z));
    if (name == nullptr || name[0] == '\0')
    {
        return FindMaterialByKey(*m_settings, m_settings->defaultMaterialName);
    }
    return FindMaterialByName(name, *m_settings);
}

TerrainColListener::Mixed TerrainColListener::Mix(const PhysicsMaterial& material,
                                                  const PhysicsMaterial* other)
{
    float friction = material.friction;
    float restitution = material.restitution;
    if (other != nullptr)
    {
        // The maximum keeps a negative product from reaching the square root. A zero on either
        // side makes the mix zero.
        friction = std::sqrt(std::max(0.0f, other->friction * material.friction));
        restitution = std::sqrt(std::max(0.0f, other->restitution * material.restitution));
    }
    const auto quantise = [](float value, float scale, float limit)
    {
        const float q = std::nearbyint(value * scale);
        // A result that is not finite becomes 0, not the limit. Clamping before the narrowing
        // casts matters: restitution tops out at 255 / 128, just under 2, instead of wrapping
        // round.
        return std::isfinite(q) ? std::clamp(q, 0.0f, limit) : 0.0f;
    };
    Mixed mixed;
    mixed.friction = static_cast<uint16_t>(quantise(friction, 256.0f, 65535.0f));
    mixed.restitution = static_cast<uint8_t>(quantise(restitution, 128.0f, 255.0f));
    return mixed;
}

void InstallTerrainContactHook()
{
    // The hook is one global pointer shared by every kit world in the process, so installing it
    // again writes the same value.
    gContactAddedCallback = &TerrainContactAdded;
}
}  // namespace Phy
