#pragma once

// The spray effect, the particle emitter: over each emitter cycle it spawns particles of another
// effect type (any type: a ring, a trail, another spray, a combo) at the rate of its rate curve,
// each a child of the spray's object, placed on the emitter shape, aimed into a cone around a
// base direction, given a speed (plus a share of the emitter's velocity), a scale and a length,
// and handed to the particles' environment. The emitter itself may move and turn over its
// cycle. It draws nothing of its own, only its particles, oldest or newest first.
//
// Every curve is read at the emitter's normalised age (age / "Emitter_Duration", at most
// 0.9999). Random numbers come from FXRandom in a fixed order (see FXSprayObj::Emit). The type
// lives in the type pool, its object in a block of the object pool. Main thread.

#include <cstdint>

#include "engine/math/matrix.h"
#include "engine/math/vector.h"
#include "shared/fx/fxenvironment.h"
#include "shared/fx/fxtype.h"
#include "shared/fx/timevarying.h"

class FXSprayType : public FXType
{
public:
    static constexpr const char* kClassName = "FXSprayType";
    // "Emitter_Direction": the particles' base direction.
    enum Direction : char
    {
        kDirectionNormal = 0,  // the emitter's Y axis
        kDirectionWorldUp,
        kDirectionWorldDown,
        kDirectionLocalPositiveX,
        kDirectionLocalNegativeX,
        kDirectionLocalPositiveY,
        kDirectionLocalNegativeY,
        kDirectionLocalPositiveZ,
        kDirectionLocalNegativeZ,
    };

    // The plain members at their defaults (SetDefaults), every curve empty, no particle type
    // and no environment (PostLoad gives the curves and the environment).
    FXSprayType(Dictionary::Key name = Dictionary::Key(), uint32_t owner = 0);
    // Lets the environment, then the particle type go.
    ~FXSprayType() override;
    // Duration 5, the flags false but "Emit_From_Point", direction and shape 0, LOD 7, no
    // particle type, dynamics 0, drag 1; curves and environment untouched.
    void SetDefaults();

    // Identity.
    int32_t GetTypeId() const override { return kFXCategoryType; }
    const FXClassInfo* GetClassInfo() const override;
    const Reflect::FieldListTable* GetFieldListTable() const override { return &FieldLists(); }
    // One list, version 4: the plain members, the particle type and the environment, the ten
    // curves, then the type part.
    static const Reflect::FieldListTable& FieldLists();

    // Life in the registry, passed on to the particle type (not to the environment).
    void Attach(FXObjectManagerInterface* manager) override;
    void Prepare() override;
    void Release() override;
    // 1, plus the particle type's and the environment's counts, plus the particle type's
    // again as the one sub-type.
    int32_t CountTypes() const override;

    // Persistence. PostLoad gives every empty curve its two default keys and an empty
    // environment a new simple environment named "Default" owned by the spray.
    void LoadFromLua(lua_State* state) override;
    void BuildProperties() override;
    void PostLoad() override;
    void AddMemoryStats(FXMemoryStats& stats) const override;

    // "Emitter_Duration"; looping with "Emitter_Loop" or a looping particle type.
    float GetDuration() const override { return m_duration; }
    bool IsLooping() const override;
    uint32_t GetRenderPassMask() const override;
    bool HasRenderOption() const override { return false; }
    // A new spray object at the distance level; null when no object pool is published or it
    // refuses a block.
    FXObject* CreateObject(FXObject* parent, int32_t level) override;
    // The particle type, whatever the index.
    int32_t GetSubTypeCount() const override { return 1; }
    FXType* GetSubType(int32_t) const override { return m_particleType.Get(); }

    // Members (property keys in the comments).
    float m_duration = 5.0f;              // "Emitter_Duration", seconds of one cycle
    float m_inheritVelocity = 0.0f;       // "Emitter_InheritVelocity"
    bool m_loop = false;                  // "Emitter_Loop"
    bool m_randomStartTime = false;       // "Emitter_RandomStartTime" (looping only)
    bool m_scaleSpeed = false;            // "Emitter_ScaleSpeed"
    bool m_invertDrawOrder = false;       // "Invert_Draw_Order"
    char m_direction = kDirectionNormal;  // "Emitter_Direction"
    char m_shape = 0;                     // "Emitter_Shape" (FXEmitterShape)
    bool m_emitFromPoint = true;          // "Emit_From_Point"
    TimeVaryingFloat m_rate;              // "Emitter_Rate", particles per second
    TimeVaryingFloat m_rateLodShare;      // "Emitter_Rate_LOD%", kept only
    TimeVaryingFloat m_deviation;         // "Emitter_Deviation", full cone angle in degrees
    TimeVaryingFloat m_innerDeviation;    // "Emitter_InnerDeviation", degrees
    TimeVaryingVector m_volume;           // "Emitter_Volume", half sizes
    TimeVaryingVector m_offset;           // "Emitter_Offset", in the object's axes
    TimeVaryingFloat m_speed;             // "Particle_Speed"
    TimeVaryingVector m_rotation;         // "Emitter_Rotation", radians about X, Y, Z
    TimeVaryingFloat m_particleScale;     // "Particle_Scale"
    TimeVaryingFloat m_particleLength;    // "Particle_Length"
    FXPtr<FXType> m_particleType;         // "Particle_Fx"
    FXPtr<FXEnvironment> m_environment;   // "Particle_Environment"
    float m_drag = 1.0f;                  // "Emitter_Drag", deprecated, never used
    char m_dynamics = 0;                  // "Particle_Dynamics", deprecated, never used
};

// A uniform time in the window [a, b] of normalised time (one draw); a window with b < a wraps
// past the end of a cycle and gives a time in [0, b) or [a, 0.9999].
float RandomTimeInWindow(float a, float b);
// The base direction of the particles by "Emitter_Direction" in the frame's axes; an unknown
// value gives the Y axis.
Math::Vector3f SprayBaseDirection(char direction, const Math::Matrix43f& frame);
// The rotation about X, then Y, then Z by the angles (radians; a zero angle is skipped), applied
// on the right of m.
void ApplyRotationXYZ(Math::Matrix33f& m, const Math::Vector3f& angles);

class FXSprayObj : public FXObject
{
public:
    FXSprayObj(FXObject* parent, FXSprayType* type, int32_t level);

    // Offset and rotation at the cycle's start, the previous emission position at the emitter.
    void Reset() override;
    // Ages the emitter, moves its particles through the environment, emits for the part of the
    // cycle the step covered; finished at the end of a cycle that does not loop, or after one
    // more step once stopped (its particles go on living).
    void Update(float dt, bool subStep) override;
    // The particles, oldest first, or newest first with "Invert_Draw_Order"; nothing when the
    // type is disabled.
    void Render(FXRenderContext& context) override;
    bool GetSpan(Math::Vector3f& out) const override;
    bool GetOrientation(Math::Matrix33f& out) const override;

    // The emitter's world frame: the object's transform with the emitter rotation and offset
    // applied in its own axes.
    Math::Matrix43f ComputeEmitterFrame() const;
    // Spawns the particles of the normalised time window [t0, t1] (wrapping when t1 < t0).
    void Emit(float t0, float t1);

    float GetAge() const { return m_age; }
    float GetRemainder() const { return m_remainder; }
    int32_t GetEmittedCount() const { return m_emittedCount; }
    int32_t GetLevel() const { return m_level; }
    const Math::Vector3f& GetPreviousEmissionPosition() const { return m_previousEmission; }

private:
    const FXSprayType& Type() const { return *static_cast<const FXSprayType*>(m_type.Get()); }
    // The normalised age (never past 0.9999; the end for a cycle of no length).
    float NormalisedAge() const;
    void EvaluateEmitter(float t);
    void UpdateParticles(float dt, bool subStep, const Math::Matrix43f& frame);
    // True when the chain of objects above this one is too long to make more.
    bool IsNestedTooDeep() const;

    float m_age = 0.0f;
    float m_remainder = 0.0f;
    Math::Vector3f m_previousEmission{0.0f, 0.0f, 0.0f};
    int32_t m_emittedCount = 0;
    int32_t m_level = 0;
    Math::Vector3f m_offset{0.0f, 0.0f, 0.0f};
    // The emitter rotation's angles last evaluated; the matrix is made from them when asked
    // (the object block has no room for it).
    Math::Vector3f m_rotationAngles{0.0f, 0.0f, 0.0f};
};
static_assert(FXObject::FitsPoolBlock<FXSprayObj>(), "FXSprayObj must fit the pool block");
