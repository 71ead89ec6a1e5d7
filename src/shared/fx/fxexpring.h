#pragma once

// The experimental ring: one textured square centred on an effect, with a radius, an offset,
// an Euler rotation and a colour over its life. It lies in the effect's frame or faces the
// camera. The type lives in the type pool, its object in a block of the object pool. Main
// thread.

#include <cstdint>

#include "engine/math/matrix.h"
#include "engine/math/vector.h"
#include "shared/fx/fxtype.h"
#include "shared/fx/timevarying.h"

class FXBatchRenderer;

class FXExperimentalRingType : public FXRenderType
{
public:
    static constexpr const char* kClassName = "FXExperimentalRingType";

    FXExperimentalRingType(Dictionary::Key name = Dictionary::Key(), uint32_t owner = 0);

    // Identity.
    int32_t GetTypeId() const override { return kFXCategoryType; }
    const FXClassInfo* GetClassInfo() const override;
    const Reflect::FieldListTable* GetFieldListTable() const override { return &FieldLists(); }
    // One list for every version: the ring's fields, then the render and type parts.
    static const Reflect::FieldListTable& FieldLists();
    int32_t CountTypes() const override { return 1; }

    // Persistence: every property by its key; empty curves get their defaults after loading.
    void LoadFromLua(lua_State* state) override;
    void BuildProperties() override;
    void PostLoad() override;
    void AddMemoryStats(FXMemoryStats& stats) const override;

    // The longest life an instance can draw.
    float GetDuration() const override { return (m_durationEpsilon + 1.0f) * m_duration; }
    bool IsLooping() const override { return m_loop; }
    // Null when no object pool is published or it refuses a block; the level is not kept.
    FXObject* CreateObject(FXObject* parent, int32_t level) override;
    // "nodepth" only.
    bool SetupRender() override;

    // Members, by their property keys.
    float m_duration = 5.0f;         // "Duration"
    float m_durationEpsilon = 0.0f;  // "DurationEpsilon"
    float m_radiusEpsilon = 0.0f;    // "RadiusEpsilon"
    float m_depthOffset = 0.0f;      // "DepthOffset"
    bool m_loop = false;             // "Loop"
    bool m_billboard = false;        // "Billboard"
    TimeVaryingColour m_colour;      // "Colour"
    TimeVaryingFloat m_radius;       // "Radius"
    TimeVaryingVector m_offset;      // "Offset"
    TimeVaryingVector m_rotation;    // "Rotation" (radians about X, Y, Z)
};

class FXExperimentalRingObj : public FXObject
{
public:
    FXExperimentalRingObj(FXObject* parent, FXExperimentalRingType* type);

    // Evaluates the curves at the age in seconds, then the bounds.
    void Reset() override;
    bool GetSpan(Math::Vector3f& out) const override
    {
        out = m_offsetNow;
        return true;
    }
    // The object's box widened by the square's cube around its centre.
    bool ComputeBounds() override;
    void Update(float dt, bool subStep) override;
    void Render(FXRenderContext& context) override;

    // The four corners of this frame's square (U, V: (0, 1), (0, 0), (1, 1), (1, 0)).
    void BuildSquare(const FXBatchRenderer& renderer, Math::Vector3f corners[4]) const;

    float GetAge() const { return m_age; }
    float GetLife() const { return m_life; }
    float GetRadiusFactor() const { return m_radiusFactor; }
    float GetRadius() const { return m_radiusNow; }
    uint32_t GetColour() const { return m_colourNow; }

private:
    const FXExperimentalRingType& Type() const
    {
        return *static_cast<const FXExperimentalRingType*>(m_type.Get());
    }
    void Evaluate(float t);
    Math::Vector3f Centre() const;

    float m_age = 0.0f;
    float m_life = 0.0f;
    float m_radiusFactor = 1.0f;
    float m_radiusNow = 1.0f;
    uint32_t m_colourNow = 0xFF000000u;
    Math::Vector3f m_offsetNow{0.0f, 0.0f, 0.0f};
    Math::Vector3f m_rotationNow{0.0f, 0.0f, 0.0f};
};
static_assert(FXObject::FitsPoolBlock<FXExperimentalRingObj>(),
              "FXExperimentalRingObj must fit the pool block");
