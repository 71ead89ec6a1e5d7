#pragma once

// The ring: one textured square centred on the effect's position whose half size, offset,
// colour and spin speeds follow curves over the object's life, with random variations of
// lifetime, size and spin per object. It lies in the plane of the object's X and Z axes turned
// by three spin angles or, as a billboard, faces the camera and turns about the view axis only.
// It may sit on the ground or on water, animate through the tiles of its texture, be lit or
// unlit, and start another effect as its child.
//
// The type lives in the type pool, its object in a block of the object pool. Main thread.

#include <array>
#include <cstdint>

#include "engine/math/matrix.h"
#include "engine/math/vector.h"
#include "shared/fx/fxtype.h"
#include "shared/fx/timevarying.h"

class FXBatchRenderer;

class FXRingType : public FXRenderType
{
public:
    static constexpr const char* kClassName = "FXRingType";

    // Values of "FollowTerrain".
    enum FollowTerrain : uint8_t
    {
        kFollowNone = 0,
        kFollowWater = 1,
        kFollowLand = 2,
        kFollowTerrain = 3,
    };
    enum Lighting : uint8_t
    {
        kLightingDefault = 0,
        kLightingNone = 1,
    };
    // How far above the surface point a ring that follows the terrain is drawn.
    static constexpr float kSurfaceLift = 0.05f;

    // Every member at its default: 5 s, inherit scale, LOD 7, blend mode 1, curves empty.
    FXRingType(Dictionary::Key name = Dictionary::Key(), uint32_t owner = 0);
    // Lets the spawned type go.
    ~FXRingType() override;

    // Identity.
    int32_t GetTypeId() const override { return kFXCategoryType; }
    const FXClassInfo* GetClassInfo() const override;
    const Reflect::FieldListTable* GetFieldListTable() const override { return &FieldLists(); }
    // Version 4: every member; version 1: without the start angles. Each followed by the render
    // and type parts.
    static const Reflect::FieldListTable& FieldLists();

    // Life in the registry, passed on to the spawned type.
    void Attach(FXObjectManagerInterface* manager) override;
    void Prepare() override;
    void Release() override;
    int32_t CountTypes() const override;

    // Persistence: every property by its key; empty curves get their defaults after loading.
    void LoadFromLua(lua_State* state) override;
    void BuildProperties() override;
    void PostLoad() override;
    void AddMemoryStats(FXMemoryStats& stats) const override;

    // The longest lifetime, plus the spawned type's duration.
    float GetDuration() const override;
    bool IsLooping() const override { return m_loop; }
    // Null when no object pool is published or it refuses a block.
    FXObject* CreateObject(FXObject* parent, int32_t level) override;
    int32_t GetSubTypeCount() const override { return 1; }
    FXType* GetSubType(int32_t) const override { return m_spawned.Get(); }
    // Pass 1 ("nodepth"), then pass 0 ("lit") unless Lighting is None.
    bool SetupRender() override;

    // The spin curve and the start angle settings of an axis (0 X, 1 Y, 2 Z).
    const TimeVaryingFloat& GetSpin(int32_t axis) const;
    float GetSpinEpsilon(int32_t axis) const;
    float GetStartAngle(int32_t axis) const;
    bool UsesStartAngle(int32_t axis) const;

    // Members, by their property keys.
    float m_duration = 5.0f;             // "Duration"
    float m_durationEpsilon = 0.0f;      // "DurationEpsilon"
    float m_radiusEpsilon = 0.0f;        // "RadiusEpsilon"
    float m_spinEpsilonX = 0.0f;         // "SpinEpsilonX"
    float m_spinEpsilonY = 0.0f;         // "SpinEpsilonY"
    float m_spinEpsilonZ = 0.0f;         // "SpinEpsilonZ"
    float m_depthOffset = 0.0f;          // "DepthOffset"
    bool m_inheritScale = true;          // "InheritScale"
    bool m_spinRandom = false;           // "SpinRandom"
    bool m_loop = false;                 // "Loop"
    bool m_billboard = false;            // "Billboard"
    bool m_randomTile = false;           // "RandomTile"
    char m_lighting = kLightingDefault;  // "Lighting"
    char m_followTerrain = kFollowNone;  // "FollowTerrain"
    FXPtr<FXType> m_spawned;             // "SpawnFx"
    TimeVaryingColour m_colour;          // "Colour"
    TimeVaryingFloat m_radius;           // "Radius": half the quad's side
    TimeVaryingVector m_offset;          // "Offset": in the object's axes
    TimeVaryingFloat m_spinX;            // "SpinX": tens of degrees a second
    TimeVaryingFloat m_spinY;            // "SpinY"
    TimeVaryingFloat m_spinZ;            // "SpinZ"
    TimeVaryingFloat m_animationRate;    // "AnimationRate"
    float m_startAngleX = 0.0f;          // "StartAngleX": degrees
    float m_startAngleY = 0.0f;          // "StartAngleY"
    float m_startAngleZ = 0.0f;          // "StartAngleZ"
    bool m_useStartAngleX = false;       // "UseStartAngleX"
    bool m_useStartAngleY = false;       // "UseStartAngleY"
    bool m_useStartAngleZ = false;       // "UseStartAngleZ"
};

// The geometry of one ring quad: four corners (unlit) or the centre and four corners (lit).
struct FXRingQuad
{
    bool lit = false;
    Math::Vector3f centre;
    // Corners in the order (-X-Z), (-X+Z), (+X-Z), (+X+Z), texture (0,1), (0,0), (1,1), (1,0).
    std::array<Math::Vector3f, 4> corners;
    // Unit vectors from the centre to the corners (lit only).
    std::array<Math::Vector3f, 4> normals;
    float size = 0.0f;
};

class FXRingObj : public FXObject
{
public:
    FXRingObj(FXObject* parent, FXRingType* type, int32_t level);

    // What the creator runs once the ring is placed: Start, then the curves at the current
    // age (the angles stay) and the bounds.
    void Reset() override;
    bool ComputeBounds() override;
    // Spawns the child effect unless the ring has children (and only when the spawned type
    // allows the ring's level).
    void Start();
    void Update(float dt, bool passThrough) override;
    // The children first, then the quad while the ring is not finished and has a shader.
    void Render(FXRenderContext& context) override;

    // The quad as it would be drawn from the camera (rows and position), with the collision
    // surface in place; false when nothing is drawn (no size, a degenerate basis, or the
    // surface of the other kind under a ring that follows water or land).
    bool BuildQuad(const Math::Vector3f& camera, const Math::Matrix43f& cameraRows, float nearValue,
                   FXRingQuad& quad) const;

    float GetAge() const { return m_age; }
    float GetLifetime() const { return m_lifetime; }
    float GetRadius() const { return m_radiusNow; }
    uint32_t GetColour() const { return m_colourNow; }
    const Math::Vector3f& GetOffset() const { return m_offsetNow; }
    const std::array<float, 3>& GetAngles() const { return m_angles; }
    const std::array<float, 3>& GetSpinMultipliers() const { return m_spinMultiplier; }
    float GetRadiusMultiplier() const { return m_radiusMultiplier; }
    float GetTileValue() const { return m_tile; }
    int32_t GetLevel() const { return m_level; }

private:
    const FXRingType& Type() const { return *static_cast<const FXRingType*>(m_type.Get()); }
    void Evaluate(float t);
    Math::Vector3f Centre() const;
    void Submit(FXBatchRenderer& renderer, const FXRingQuad& quad) const;

    float m_age = 0.0f;
    std::array<float, 3> m_angles{};
    uint32_t m_colourNow = 0;
    float m_radiusNow = 1.0f;
    Math::Vector3f m_offsetNow{0.0f, 0.0f, 0.0f};
    float m_lifetime = 0.0f;
    float m_radiusMultiplier = 1.0f;
    float m_tile = 0.0f;
    std::array<float, 3> m_spinMultiplier{1.0f, 1.0f, 1.0f};
    int32_t m_level = 0;
};
static_assert(FXObject::FitsPoolBlock<FXRingObj>(), "FXRingObj must fit the pool block");
