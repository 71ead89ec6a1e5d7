#pragma once

// The ground bodies' descriptions: the terrain's plain height grid (the presentation's copy of
// the heights, which outlives the shape), the terrain sampled through its height query, and the
// flat floor between matches. Each builds a kit height field whose triangles split every cell
// along the diagonal from (c, r) to (c + 1, r + 1), as the terrain's own height queries do.
// TerrainColListener gives every terrain contact the friction and restitution of the ground
// material under it.

#include <cstdint>
#include <memory>

#include "shared/havok/physics/phytypes.h"
#include "shared/havok/physics/phyworld.h"

class btCollisionObject;
class btCollisionShape;

namespace Havok
{
class PhysicsGround;
class HavokTerrainMaterialInterface;
}  // namespace Havok

namespace Phy
{
// Samples per world unit for a terrain of that sample spacing: ceil(1 / spacing), at least 1.
int32_t SamplesPerUnit(float sampleSpacing);

// What a kit height field is made of.
struct HeightFieldLayout
{
    int32_t samplesX = 0;
    int32_t samplesZ = 0;
    float scaleXZ = 1.0f;  // world units between samples
    float minHeight = 0.0f;
    float maxHeight = 0.0f;
};

// The terrain sampled through GetHeightAndNormal at k samples a unit.
class TerrainInitImp : public ITerrainPhysics
{
public:
    TerrainInitImp(const Havok::PhysicsGround* terrain,
                   const Havok::HavokTerrainMaterialInterface* material);
    HeightFieldLayout GetLayout() const;
    std::shared_ptr<btCollisionShape> CreateShape() const override;
    void AttachContactListener(const PhysicsSettings& settings,
                               btCollisionObject& body) const override;

private:
    const Havok::PhysicsGround* m_terrain;
    const Havok::HavokTerrainMaterialInterface* m_material;
};

// The terrain's plain height grid, read in place. The grid must outlive the terrain entity.
class SimpleHeightFieldInitImp : public ITerrainPhysics
{
public:
    SimpleHeightFieldInitImp(const Havok::PhysicsGround* terrain,
                             const Havok::HavokTerrainMaterialInterface* material);
    HeightFieldLayout GetLayout() const;
    std::shared_ptr<btCollisionShape> CreateShape() const override;
    void AttachContactListener(const PhysicsSettings& settings,
                               btCollisionObject& body) const override;

private:
    const Havok::PhysicsGround* m_terrain;
    const Havok::HavokTerrainMaterialInterface* m_material;
};

// A flat field of 129 x 129 samples, one unit apart, at the height; no contact listener.
class FloorTerrainInitImp : public ITerrainPhysics
{
public:
    explicit FloorTerrainInitImp(float height) : m_height(height) {}
    HeightFieldLayout GetLayout() const;
    std::shared_ptr<btCollisionShape> CreateShape() const override;
    void AttachContactListener(const PhysicsSettings& settings,
                               btCollisionObject& body) const override;

private:
    float m_height;
};

// The kit's unbounded static plane at the height: the ground the height fields are measured
// against in bench/. No contact listener.
class PlaneTerrainInitImp : public ITerrainPhysics
{
public:
    explicit PlaneTerrainInitImp(float height) : m_height(height) {}
    std::shared_ptr<btCollisionShape> CreateShape() const override;
    void AttachContactListener(const PhysicsSettings& settings,
                               btCollisionObject& body) const override;

private:
    float m_height;
};

// The terrain body's contact mixing: the ground material at the contact point against the other
// body's, by square root, stored as the kit's quantised values.
class TerrainColListener
{
public:
    TerrainColListener(const Havok::HavokTerrainMaterialInterface* material,
                       const PhysicsSettings& settings);

    // The settings' material of the ground under world (x, z); the default without a map.
    const PhysicsMaterial& GetMaterialAt(float x, float z) const;

    // friction x 256 and restitution x 128, rounded to nearest and clamped to their widths.
    struct Mixed
    {
        uint16_t friction = 0;
        uint8_t restitution = 0;
    };
    // sqrt(other x material) for each; the material's own values when there is no other body.
    static Mixed Mix(const PhysicsMaterial& material, const PhysicsMaterial* other);

private:
    const Havok::HavokTerrainMaterialInterface* m_material;
    const PhysicsSettings* m_settings;
};

// Installs the kit's contact-added hook that runs terrain listeners (once per process).
void InstallTerrainContactHook();
}  // namespace Phy
