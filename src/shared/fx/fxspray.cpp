/*
 * Emits particles from a timed spray. The spray type holds the curves and settings, filled from
 * Lua or through the field lists; PostLoad then gives each empty curve a default, and CreateObject
 * makes the emitting object in the published pool. A running object's Update advances its age,
 * moves the particles it already has and then emits over the window between the old and new age.
 * Emit integrates the rate over that window, carries the fraction forward and spreads the batch
 * along the emitter's path. Types can lead back to themselves, so walks from type to type hold a
 * nesting guard.
 */
#include "shared/fx/fxspray.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "engine/math/basis.h"
#include "engine/math/rotation.h"
#include "engine/math/scalar.h"
#include "engine/math/transform.h"
#include "engine/velloc/velloc.h"
#include "shared/fx/bytestream.h"
#include "shared/fx/fxcurvefield.h"
#include "shared/fx/fxlua.h"
#include "shared/fx/fxmanager.h"
#include "shared/fx/fxmath.h"
#include "shared/fx/fxproperties.h"
#include "shared/fx/fxrandom.h"
#include "shared/fx/fxregistration.h"

namespace
{
// The top of normalised time: ages are capped here, just short of 1, and a wrapped window is
// measured up to it.
constexpr float kCycleEnd = 0.9999f;
constexpr float kDegreesToRadians = 0.017453292f;
// A batch larger than this is a broken rate curve; the pool would refuse long before.
constexpr float kMaxBatch = 1.0e6f;

// The descriptors of the spray, in the order they are defined.
struct SprayMeta
{
    FXFloatMetaProperty duration{"Emitter_Duration", "Effect duration in seconds", 0.1f, 30.0f};
    FXBoolMetaProperty loop{"Emitter_Loop", ""};
    FXBoolMetaProperty randomStartTime{
        "Emitter_RandomStartTime",
        "Randomizes the start time so that two instances of the same effect will be offset in "
        "time. ONLY works when looping the effect"};
    FXBoolMetaProperty scaleSpeed{"Emitter_ScaleSpeed",
                                  "Scale the speed of particles by the fx_scale parameter"};
    FXFloatMetaProperty rate{"Emitter_Rate", "Number of particles emitted in a second", 0.0f,
                             10000.0f};
    FXFloatMetaProperty rateLodShare{"Emitter_Rate_LOD%",
                                     "Percentage of the rate that we can reduce emission to.", 0.0f,
                                     100.0f};
    FXFloatMetaProperty deviation{"Emitter_Deviation", "Cone of emission, in degrees", 0.0f,
                                  360.0f};
    FXFloatMetaProperty innerDeviation{
        "Emitter_InnerDeviation", "Inner cutoff of cone of emission, in degrees", 0.0f, 360.0f};
    FXVectorMetaProperty volume{"Emitter_Volume", "", 0.0f, 100.0f};
    FXFloatMetaProperty inheritVelocity{
        "Emitter_InheritVelocity", "Percentage of parents velocity that is inherited by particles.",
        -1.0f, 1.0f};
    FXVectorMetaProperty rotation{"Emitter_Rotation", "Rotation at time t, in radians", -25.0f,
                                  25.0f};
    FXVectorMetaProperty offset{"Emitter_Offset", "", -20.0f, 20.0f};
    FXEnumMetaProperty direction{
        "Emitter_Direction",
        "",
        {"Normal", "World Up", "World Down", "Local Positive X", "Local Negative X",
         "Local Positive Y", "Local Negative Y", "Local Positive Z", "Local Negative Z"}};
    FXEnumMetaProperty shape{"Emitter_Shape",
                             "Shape of the emitter volume",
                             {"Box", "Ellipsoid", "Cylinder", "Box Surface", "Ellipsoid Surface",
                              "Cylinder Surface", "Square Perimeter", "Circle Perimeter"}};
    FXBoolMetaProperty emitFromPoint{
        "Emit_From_Point", "FX seem to be emitted from a single point and not the whole volume"};
    // The labels stand in bit-mask order: position 1 is Low, 2 Medium and 4 High, so position 5 is
    // Low and High and 7 is All.
    FXEnumMetaProperty lod{"LOD",
                           "Sets the LOD of FX.",
                           {"None", "Low", "Medium", "Low and Medium", "High", "Low and High",
                            "Medium and High", "All"}};
    FXFloatMetaProperty particleScale{
        "Particle_Scale", "Multiplies the scale of spawned fx depending on the age of the emitter",
        0.0f, 10000.0f};
    FXFloatMetaProperty particleLength{
        "Particle_Length",
        "Multiplies the length of spawned fx depending on the age of the emitter", 0.0f, 10000.0f};
    FXFloatMetaProperty speed{"Particle_Speed", "", 0.0f, 1000.0f};
    FXBoolMetaProperty invertDrawOrder{"Invert_Draw_Order",
                                       "Invert the drawing order of the spawned fx"};
    FXNodeMetaProperty particleType{"Particle_Fx", "Name of fx to be used as a particle"};
    FXNodeMetaProperty environment{"Particle_Environment", "Fx Environment"};
    // These two appear in the property list, but LoadFromLua doesn't read them.
    FXDeprecatedMetaProperty drag{"Emitter_Drag"};
    FXDeprecatedMetaProperty dynamics{"Particle_Dynamics"};
};

// Built on first use and kept to the end of the program, because the properties are given the
// addresses of its descriptors.
const SprayMeta& Meta()
{
    static const SprayMeta meta;
    return meta;
}

// Its address goes into the field list as the factory for the class name.
const FXTypeFactory<FXSprayType> g_sprayFactory;

float Draw()
{
    return FXRandom().GetUnitInclusive();
}

bool IsZero(const Math::Vector3f& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// What one particle (or, below fidelity 2, one batch) is given.
struct Sample
{
    Math::Vector3f volume{0.0f, 0.0f, 0.0f};
    float speed = 0.0f;
    float outer = 0.0f;
    float inner = 0.0f;
    float scale = 1.0f;
    float length = 1.0f;
    Math::Vector3f direction{0.0f, 0.0f, 0.0f};
    Math::Vector3f velocity{0.0f, 0.0f, 0.0f};
};

// The curves at a random time of the window (one draw), in the order time, volume, speed, cone,
// scale, length.
void SampleCurves(const FXSprayType& type, const FXObject& emitter, float t0, float t1,
                  Sample& sample)
{
    // One time serves all six curves, so a particle's values belong to the same moment of the
    // emitter's life.
    const float t = RandomTimeInWindow(t0, t1);
    sample.volume = type.m_volume.Evaluate(t) * emitter.m_scale;
    // The volume above always grows with the emitter's scale; the speed does so only with
    // "Emitter_ScaleSpeed" set.
    sample.speed = type.m_speed.Evaluate(t) * (type.m_scaleSpeed ? emitter.m_scale : 1.0f);
    sample.outer = type.m_deviation.Evaluate(t);
    // The inner cutoff can't exceed the cone: an inner angle of 90 with an outer of 30 becomes 30.
    sample.inner = std::min(type.m_innerDeviation.Evaluate(t), sample.outer);
    sample.scale = type.m_particleScale.Evaluate(t);
    sample.length = type.m_particleLength.Evaluate(t);
}

// The cone draw (two draws unless the cone is closed) and the velocity.
void SampleDirection(const FXSprayType& type, const FXObject& emitter, const Math::Vector3f& base,
                     Sample& sample)
{
    // Reads the speed and cone angles of the sample, so SampleCurves must have filled it first.
    // The curves are in degrees, the cone draw takes radians.
    sample.direction = RandomConeDirection(base, sample.inner * kDegreesToRadians,
                                           sample.outer * kDegreesToRadians);
    sample.velocity = sample.direction * sample.speed + emitter.m_velocity * type.m_inheritVelocity;
}
}  // namespace

// Free helpers

float RandomTimeInWindow(float a, float b)
{
    const float u = Draw();
    if (b >= a)
        return a + u * (b - a);
    // Here the age wrapped, so the window is a to 0.9999 followed by 0 to b. The draw covers the
    // joined length, and results past b are moved over the gap. With a = 0.9 and b = 0.1 the gap
    // is 0.8 and the length 0.1999: u = 0.25 gives about 0.05 and stays, u = 0.75 gives about 0.15
    // and becomes 0.95.
    const float gap = a - b;
    float r = u * std::max(kCycleEnd - gap, 0.0f);
    if (r >= b)
        r += gap;
    return r;
}

// World directions ignore how the emitter is turned; the local ones are the rows of its frame and
// follow it.
Math::Vector3f SprayBaseDirection(char direction, const Math::Matrix43f& frame)
{
    switch (direction)
    {
        case FXSprayType::kDirectionWorldUp:
            return {0.0f, 1.0f, 0.0f};
        case FXSprayType::kDirectionWorldDown:
            return {0.0f, -1.0f, 0.0f};
        case FXSprayType::kDirectionLocalPositiveX:
            return frame.Row(0);
        case FXSprayType::kDirectionLocalNegativeX:
            return -frame.Row(0);
        case FXSprayType::kDirectionLocalNegativeY:
            return -frame.Row(1);
        case FXSprayType::kDirectionLocalPositiveZ:
            return frame.Row(2);
        case FXSprayType::kDirectionLocalNegativeZ:
            return -frame.Row(2);
        // The frame's up axis, for kDirectionNormal and for any other value without a case above.
        default:
            return frame.Row(1);
    }
}

// Applies the angles, in radians, in the fixed order x, y, z. Rotations don't commute, so another
// order would turn existing effects differently. A zero angle skips its step and leaves the matrix
// exactly as it was.
void ApplyRotationXYZ(Math::Matrix33f& m, const Math::Vector3f& angles)
{
    if (angles.x != 0.0f)
        Math::Matrix33RotateX(m, angles.x);
    if (angles.y != 0.0f)
    {
        const float c = Math::CosF(angles.y);
        const float s = Math::SinF(angles.y);
        // With row vectors, a quarter turn (c = 0, s = 1) sends x to -z and z to x.
        Math::Matrix33f ry;
        ry.SetRow(0, {c, 0.0f, -s});
        ry.SetRow(1, {0.0f, 1.0f, 0.0f});
        ry.SetRow(2, {s, 0.0f, c});
        Math::Matrix33MultiplyInPlace(m, ry);
    }
    if (angles.z != 0.0f)
        Math::Matrix33RotateZ(m, angles.z);
}

// FXSprayType

FXSprayType::FXSprayType(Dictionary::Key name, uint32_t owner) : FXType(name, owner)
{
    SetDefaults();
}

// Drops the environment before the particle type, whatever the order in which the members are
// declared.
FXSprayType::~FXSprayType()
{
    m_environment = nullptr;
    m_particleType = nullptr;
}

// Sets the plain values and clears the particle type. The curves and the environment aren't
// touched here; PostLoad supplies them where they are still empty.
void FXSprayType::SetDefaults()
{
    m_duration = 5.0f;
    m_inheritVelocity = 0.0f;
    m_loop = false;
    m_randomStartTime = false;
    m_scaleSpeed = false;
    m_invertDrawOrder = false;
    m_direction = kDirectionNormal;
    m_shape = 0;
    m_emitFromPoint = true;
    SetLod(kFXLodAll);
    m_particleType = nullptr;
    m_dynamics = 0;
    m_drag = 1.0f;
}

const FXClassInfo* FXSprayType::GetClassInfo() const
{
    return FindFXClassRecord(kClassName);
}

const Reflect::FieldListTable& FXSprayType::FieldLists()
{
    // Filled once, on the first call, and shared by every spray after that; the lambda allows
    // filling it before it becomes const.
    static const Reflect::FieldListTable table = []
    {
        Reflect::FieldListTable made;
        const FXSprayType prototype;
        auto& list = made.CreateFieldList(4);
        list.Add(
            std::make_unique<Reflect::DataAccessFactoryReg<FXBase>>(kClassName, &g_sprayFactory));
        list.AddBasic("Emitter_Duration", prototype, &FXSprayType::m_duration);
        list.AddBasic("Emitter_Loop", prototype, &FXSprayType::m_loop);
        list.AddBasic("Emitter_InheritVelocity", prototype, &FXSprayType::m_inheritVelocity);
        list.AddBasic("Emitter_RandomStartTime", prototype, &FXSprayType::m_randomStartTime);
        list.AddBasic("Emitter_ScaleSpeed", prototype, &FXSprayType::m_scaleSpeed);
        list.AddBasic("Invert_Draw_Order", prototype, &FXSprayType::m_invertDrawOrder);
        list.AddBasic("Emitter_Direction", prototype, &FXSprayType::m_direction);
        list.AddBasic("Emitter_Shape", prototype, &FXSprayType::m_shape);
        list.AddBasic("Emit_From_Point", prototype, &FXSprayType::m_emitFromPoint);
        // The two references are stored under class names here, not under the "Particle_Fx" and
        // "Particle_Environment" keys used for Lua.
        list.AddPointer("FXType", prototype, &FXSprayType::m_particleType);
        list.AddPointer("FXEnvironment", prototype, &FXSprayType::m_environment);
        fx::AddCurveField<FXSprayType, TimeVaryingFloat, &FXSprayType::m_rate>(list,
                                                                               "Emitter_Rate");
        fx::AddCurveField<FXSprayType, TimeVaryingFloat, &FXSprayType::m_rateLodShare>(
            list, "Emitter_Rate_LOD%");
        fx::AddCurveField<FXSprayType, TimeVaryingFloat, &FXSprayType::m_deviation>(
            list, "Emitter_Deviation");
        fx::AddCurveField<FXSprayType, TimeVaryingFloat, &FXSprayType::m_innerDeviation>(
            list, "Emitter_InnerDeviation");
        fx::AddCurveField<FXSprayType, TimeVaryingVector, &FXSprayType::m_volume>(list,
                                                                                  "Emitter_Volume");
        fx::AddCurveField<FXSprayType, TimeVaryingVector, &FXSprayType::m_offset>(list,
                                                                                  "Emitter_Offset");
        fx::AddCurveField<FXSprayType, TimeVaryingFloat, &FXSprayType::m_speed>(list,
                                                                                "Particle_Speed");
        fx::AddCurveField<FXSprayType, TimeVaryingVector, &FXSprayType::m_rotation>(
            list, "Emitter_Rotation");
        fx::AddCurveField<FXSprayType, TimeVaryingFloat, &FXSprayType::m_particleScale>(
            list, "Particle_Scale");
        fx::AddCurveField<FXSprayType, TimeVaryingFloat, &FXSprayType::m_particleLength>(
            list, "Particle_Length");
        list.AddBaseList<FXType>("FXType", prototype, FXType::FieldLists());
        return made;
    }();
    return table;
}

void FXSprayType::Attach(FXObjectManagerInterface* manager)
{
    if (manager != nullptr)
        manager->PrecacheType(this);
    // The spray's own registration is already done, so a refused guard only stops the walk down to
    // the particle type. The manager is passed on even when null.
    const FXTypeNestingGuard guard;
    if (guard.Entered() && m_particleType)
        m_particleType->Attach(manager);
}

// The particle type goes first, and only while it still needs preparing. The spray's own part runs
// even when the guard refuses.
void FXSprayType::Prepare()
{
    const FXTypeNestingGuard guard;
    if (guard.Entered() && m_particleType && m_particleType->NeedsPrepare())
        m_particleType->Prepare();
    FXType::Prepare();
}

// Unlike Prepare, this passes down without asking the particle type's state; marking the spray
// makes the next Prepare pass reach it again.
void FXSprayType::Release()
{
    const FXTypeNestingGuard guard;
    if (guard.Entered() && m_particleType)
        m_particleType->Release();
    SetNeedsPrepare(true);
}

// Counts references, not distinct types: a type reached by two paths counts twice. Where the guard
// refuses, the spray adds just itself, which ends a cycle.
int32_t FXSprayType::CountTypes() const
{
    const FXTypeNestingGuard guard;
    int32_t count = 1;
    if (!guard.Entered())
        return count;
    if (m_particleType)
        count += m_particleType->CountTypes();
    if (m_environment)
        count += m_environment->CountTypes();
    for (int32_t i = 0; i < GetSubTypeCount(); ++i)
    {
        if (const FXType* sub = GetSubType(i))
            count += sub->CountTypes();
    }
    return count;
}

void FXSprayType::LoadFromLua(lua_State* state)
{
    // The reader works on the Velloc that owns the state; a null state or one without an owner
    // leaves the spray unchanged.
    Velloc* owner = state != nullptr ? Velloc::FindOwner(state) : nullptr;
    if (owner == nullptr)
        return;
    FXVellocLuaReader reader(*owner);
    const SprayMeta& meta = Meta();
    LoadValue(reader, meta.duration, m_duration);
    LoadValue(reader, meta.loop, m_loop);
    LoadValue(reader, meta.randomStartTime, m_randomStartTime);
    LoadValue(reader, meta.scaleSpeed, m_scaleSpeed);
    LoadValue(reader, meta.inheritVelocity, m_inheritVelocity);
    LoadValue(reader, meta.direction, m_direction);
    LoadValue(reader, meta.shape, m_shape);
    LoadValue(reader, meta.emitFromPoint, m_emitFromPoint);
    ReadTimeVarying(reader, meta.rate, m_rate);
    ReadTimeVarying(reader, meta.rateLodShare, m_rateLodShare);
    ReadTimeVarying(reader, meta.deviation, m_deviation);
    ReadTimeVarying(reader, meta.innerDeviation, m_innerDeviation);
    ReadTimeVarying(reader, meta.volume, m_volume);
    ReadTimeVarying(reader, meta.offset, m_offset);
    ReadTimeVarying(reader, meta.rotation, m_rotation);
    ReadTimeVarying(reader, meta.speed, m_speed);
    ReadTimeVarying(reader, meta.particleScale, m_particleScale);
    ReadTimeVarying(reader, meta.particleLength, m_particleLength);
    // A short-lived property of the same class that BuildProperties uses, so both ways of setting
    // the reference go through the same code.
    FXTypeProperty<FXPtr<FXType>> particle(&meta.particleType, this, &m_particleType);
    LoadValue(reader, meta.particleType, particle);
    FXEnvironmentProperty<FXPtr<FXEnvironment>> environment(&meta.environment, this,
                                                            &m_environment);
    LoadValue(reader, meta.environment, environment);
    LoadValue(reader, meta.invertDrawOrder, m_invertDrawOrder);
    // The LOD belongs to the base class and is reached through its accessors, so it is read into a
    // local and written back only when the load reports success.
    char lod = static_cast<char>(GetLod());
    if (LoadValue(reader, meta.lod, lod))
        SetLod(static_cast<uint8_t>(lod));
}

void FXSprayType::BuildProperties()
{
    // Clearing first lets the list be rebuilt without doubling its entries. The properties are
    // given the addresses of this spray's members, so the list belongs to this one object.
    ClearProperties();
    const SprayMeta& meta = Meta();
    AddProperty(std::make_unique<FXMappedProperty<float>>(&meta.duration, &m_duration));
    AddProperty(std::make_unique<FXMappedProperty<bool>>(&meta.loop, &m_loop));
    AddProperty(
        std::make_unique<FXMappedProperty<bool>>(&meta.randomStartTime, &m_randomStartTime));
    AddProperty(std::make_unique<FXMappedProperty<bool>>(&meta.scaleSpeed, &m_scaleSpeed));
    AddProperty(
        std::make_unique<FXMappedProperty<float>>(&meta.inheritVelocity, &m_inheritVelocity));
    AddProperty(std::make_unique<FXMappedProperty<char>>(&meta.direction, &m_direction));
    AddProperty(std::make_unique<FXMappedProperty<char>>(&meta.shape, &m_shape));
    AddProperty(std::make_unique<FXMappedProperty<bool>>(&meta.emitFromPoint, &m_emitFromPoint));
    AddProperty(std::make_unique<FXMappedProperty<TimeVaryingFloat>>(&meta.rate, &m_rate));
    AddProperty(
        std::make_unique<FXMappedProperty<TimeVaryingFloat>>(&meta.rateLodShare, &m_rateLodShare));
    AddProperty(
        std::make_unique<FXMappedProperty<TimeVaryingFloat>>(&meta.deviation, &m_deviation));
    AddProperty(std::make_unique<FXMappedProperty<TimeVaryingFloat>>(&meta.innerDeviation,
                                                                     &m_innerDeviation));
    AddProperty(std::make_unique<FXMappedProperty<TimeVaryingVector>>(&meta.volume, &m_volume));
    AddProperty(std::make_unique<FXMappedProperty<TimeVaryingVector>>(&meta.offset, &m_offset));
    AddProperty(std::make_unique<FXMappedProperty<TimeVaryingVector>>(&meta.rotation, &m_rotation));
    AddProperty(std::make_unique<FXMappedProperty<TimeVaryingFloat>>(&meta.speed, &m_speed));
    AddProperty(std::make_unique<FXMappedProperty<TimeVaryingFloat>>(&meta.particleScale,
                                                                     &m_particleScale));
    AddProperty(std::make_unique<FXMappedProperty<TimeVaryingFloat>>(&meta.particleLength,
                                                                     &m_particleLength));
    AddProperty(
        std::make_unique<FXTypeProperty<FXPtr<FXType>>>(&meta.particleType, this, &m_particleType));
    AddProperty(std::make_unique<FXEnvironmentProperty<FXPtr<FXEnvironment>>>(
        &meta.environment, this, &m_environment));
    AddProperty(
        std::make_unique<FXMappedProperty<bool>>(&meta.invertDrawOrder, &m_invertDrawOrder));
    AddProperty(std::make_unique<FXMappedProperty<char>>(&meta.lod, GetLodMember()));
    AddProperty(std::make_unique<FXMappedProperty<float>>(&meta.drag, &m_drag));
    AddProperty(std::make_unique<FXMappedProperty<char>>(&meta.dynamics, &m_dynamics));
}

void FXSprayType::PostLoad()
{
    // Only a curve without keys is filled; loaded keys are kept. The two values are the curve's
    // first and last, so a missing rate runs from 50 to 0 and a missing deviation opens from 0 to
    // 180 degrees.
    const auto fill = [](auto& curve, const auto& first, const auto& last)
    {
        if (curve.GetCount() == 0)
            curve.SetDefault(first, last);
    };
    const Math::Vector3f zero{0.0f, 0.0f, 0.0f};
    fill(m_rate, 50.0f, 0.0f);
    fill(m_rateLodShare, 0.0f, 0.0f);
    fill(m_deviation, 0.0f, 180.0f);
    fill(m_innerDeviation, 0.0f, 0.0f);
    fill(m_volume, zero, zero);
    fill(m_offset, zero, zero);
    fill(m_rotation, zero, zero);
    fill(m_speed, 10.0f, 10.0f);
    fill(m_particleScale, 1.0f, 1.0f);
    fill(m_particleLength, 1.0f, 1.0f);
    if (!m_environment)
    {
        // Owned by the spray: written in full inside it.
        static const Dictionary::Key kDefault = Dictionary::Instance().GetKey("Default");
        // A failed allocation leaves the environment null, which Emit allows for by giving
        // particles their velocity itself.
        auto* made = new (std::nothrow) FXSimpleEnvironment(kDefault, 1u);
        m_environment = made;
        if (made != nullptr)
            made->BuildProperties();
    }
    // The environments read "Emitter_ScaleSpeed" through the property list.
    if (GetPropertyCount() == 0)
        BuildProperties();
    FXType::PostLoad();
}

void FXSprayType::AddMemoryStats(FXMemoryStats& stats) const
{
    FXType::AddMemoryStats(stats);
    const size_t floatKeys = m_rate.GetCount() + m_rateLodShare.GetCount() +
                             m_deviation.GetCount() + m_innerDeviation.GetCount() +
                             m_speed.GetCount() + m_particleScale.GetCount() +
                             m_particleLength.GetCount();
    const size_t vectorKeys = m_volume.GetCount() + m_offset.GetCount() + m_rotation.GetCount();
    // Adds only what the spray has beyond FXType, with 8 bytes a float key and 16 a vector key: 10
    // float and 6 vector keys add 80 + 96 = 176.
    stats.bytes += sizeof(FXSprayType) - sizeof(FXType) + 8 * floatKeys + 16 * vectorKeys;
    const FXTypeNestingGuard guard;
    if (!guard.Entered())
        return;
    const FXBase* referred[] = {m_particleType.Get(), m_environment.Get()};
    for (const FXBase* base : referred)
    {
        if (base == nullptr)
            continue;
        FXMemoryStats sub;
        base->AddMemoryStats(sub);
        // The bytes must be added before the entry is moved into the list on the next line.
        stats.bytes += sub.bytes;
        stats.entries.push_back(std::move(sub));
    }
}

bool FXSprayType::IsLooping() const
{
    if (m_loop)
        return true;
    // A one-shot spray whose particles loop counts as looping too. A refused guard answers false,
    // so a cycle without a looping member ends.
    const FXTypeNestingGuard guard;
    return guard.Entered() && m_particleType && m_particleType->IsLooping();
}

uint32_t FXSprayType::GetRenderPassMask() const
{
    const FXTypeNestingGuard guard;
    // A refused guard gives 0, which adds no pass to a mask combined with or.
    return guard.Entered() ? FXType::GetRenderPassMask() : 0u;
}

FXObject* FXSprayType::CreateObject(FXObject* parent, int32_t level)
{
    // Without a pool there is no object. Emit takes a null particle as the end of its batch, so a
    // spray of sprays simply stops there.
    FXMemory* pool = FXMemory::GetPublished();
    if (pool == nullptr)
        return nullptr;
    return FXObject::Create<FXSprayObj>(*pool, parent, this, level);
}

// FXSprayObj

FXSprayObj::FXSprayObj(FXObject* parent, FXSprayType* type, int32_t level)
    : FXObject(parent, type), m_level(level)
{
    // Only a looping spray starts at a random age; a one-shot would lose part of its emission.
    if (type->m_loop && type->m_randomStartTime)
        m_age = Draw() * type->m_duration;
}

float FXSprayObj::NormalisedAge() const
{
    const float duration = Type().m_duration;
    // A duration of 0 or less gives 0.9999 at both ends of the window, so no time passes for the
    // rate. It also avoids the division by zero.
    return duration > 0.0f ? std::min(m_age / duration, kCycleEnd) : kCycleEnd;
}

void FXSprayObj::EvaluateEmitter(float t)
{
    const FXSprayType& type = Type();
    // Overwrites m_offset with the curve's value along the emitter's own axes, stretched by the
    // sum of scale and length.
    m_offset = type.m_offset.Evaluate(t) * (m_scale + m_length);
    m_rotationAngles = type.m_rotation.Evaluate(t);
}

void FXSprayObj::Reset()
{
    EvaluateEmitter(0.0f);
    const Math::Vector3f position = m_transform.Row(3);
    if (!IsZero(m_offset))
    {
        // Turned into world axes to place the first emission point; the next EvaluateEmitter
        // overwrites it.
        m_offset = m_transform.Row(0) * m_offset.x + m_transform.Row(1) * m_offset.y +
                   m_transform.Row(2) * m_offset.z;
        m_previousEmission = position + m_offset;
    }
    else
    {
        m_previousEmission = position;
    }
    ComputeBounds();
}

Math::Matrix43f FXSprayObj::ComputeEmitterFrame() const
{
    Math::Matrix43f local;
    if (!GetLocalFrame(local))
        return m_transform;
    // The local frame is applied first and the object's transform after it, so the emitter turns
    // and moves with its object.
    return Math::Matrix43Multiply(m_transform, local);
}

void FXSprayObj::UpdateParticles(float dt, bool subStep, const Math::Matrix43f& frame)
{
    UpdateChildren(dt, subStep, Type().m_environment.Get(), frame);
}

void FXSprayObj::Update(float dt, bool subStep)
{
    // The particles are this object's children, so they must still be updated after emission has
    // ended.
    if (m_finished)
    {
        UpdateParticles(dt, subStep, m_transform);
        return;
    }
    // A stop takes effect at the next update: the particles move once more, nothing is emitted and
    // the spray is finished from then on.
    if (m_stopped)
    {
        UpdateParticles(dt, subStep, m_transform);
        m_finished = true;
        return;
    }
    const FXSprayType& type = Type();
    // Must be read before the age advances, as it is the start of the emission window.
    const float t0 = NormalisedAge();
    m_age += dt;
    // fmod by 0 would give NaN, so a loop without a duration just keeps ageing. A wrap makes t1
    // smaller than t0: with duration 5, age 4.9 and dt 0.2 the age becomes 0.1, and the window
    // runs from 0.98 to 0.02.
    if (type.m_loop && type.m_duration > 0.0f)
        m_age = std::fmod(m_age, type.m_duration);
    const float t1 = NormalisedAge();
    EvaluateEmitter(t1);
    // Existing particles move before Emit makes new ones, so a new particle isn't advanced by the
    // step that created it.
    UpdateParticles(dt, subStep, ComputeEmitterFrame());
    Emit(t0, t1);
    // Tests the real age, since the normalised one never reaches 1. It comes after Emit, so the
    // last window is still emitted.
    if (m_age >= type.m_duration && !type.m_loop)
        m_finished = true;
}

bool FXSprayObj::IsNestedTooDeep() const
{
    return FXObjectNestedTooDeep(m_parent);
}

void FXSprayObj::Emit(float t0, float t1)
{
    const FXSprayType& type = Type();
    FXType* particleType = type.m_particleType.Get();
    // Returns before the remainder changes, so time spent invisible builds up no burst. The depth
    // check stops sprays that spawn sprays without end.
    if (!m_visible || particleType == nullptr || IsNestedTooDeep())
        return;
    // The curve is integrated over normalised time, so the duration turns it into a count: a
    // constant rate of 50 with duration 5 and dt 0.1 has a window of 0.02, and 50 * 0.02 * 5 = 5
    // particles.
    float wanted = type.m_rate.Integrate(t0, t1) * type.m_duration + m_remainder;
    if (!std::isfinite(wanted))
        wanted = 0.0f;
    // Bounds the value before the cast, since converting a float outside the int32 range is
    // undefined.
    wanted = std::clamp(wanted, -kMaxBatch, kMaxBatch);
    const auto n = static_cast<int32_t>(wanted);
    // The fraction waits for the next update, so slow rates still emit: 0.4 a step gives 0, 0 and
    // then 1 with 0.2 left.
    m_remainder = wanted - static_cast<float>(n);
    const Math::Matrix43f frame = ComputeEmitterFrame();
    if (n <= 0)
    {
        // Until the first particle, the emission point follows the emitter. Later it stays at the
        // last emission, so the next batch covers the whole distance moved since.
        if (m_emittedCount == 0)
            m_previousEmission = frame.Row(3);
        return;
    }
    // Spreads the batch evenly along the emitter's path. If it moved 3 units along x and n is 3,
    // particles start 1, 2 and 3 units on; all of them use the current axes, since only the
    // position is stepped.
    const Math::Vector3f step =
        (frame.Row(3) - m_previousEmission) * (1.0f / static_cast<float>(n));
    Math::Matrix43f spawn = frame;
    spawn.SetRow(3, m_previousEmission);
    const Math::Vector3f base = SprayBaseDirection(type.m_direction, spawn);
    constexpr int32_t kMaxCount = std::numeric_limits<int32_t>::max();
    // Stops at the largest int32 rather than overflowing. The whole batch is counted here, before
    // any particle is created.
    m_emittedCount = m_emittedCount > kMaxCount - n ? kMaxCount : m_emittedCount + n;

    const FXManager* manager = FXManager::Instance();
    // No manager counts as full fidelity. Below 2, one sample serves the whole batch, which saves
    // the curve and cone work per particle but gives all of them the same velocity, scale and
    // length.
    const bool perParticle =
        (manager != nullptr ? manager->GetFidelity() : FXManager::kMaxFidelity) >= 2;
    Sample sample;
    if (!perParticle)
    {
        SampleCurves(type, *this, t0, t1, sample);
        SampleDirection(type, *this, base, sample);
    }
    FXEnvironment* environment = type.m_environment.Get();
    const auto level = static_cast<uint8_t>(m_level);
    for (int32_t i = 0; i < n; ++i)
    {
        if (perParticle)
            SampleCurves(type, *this, t0, t1, sample);
        // Stepped before use, so the first particle is already one step past the old point and the
        // last lands on the emitter.
        spawn.SetRow(3, spawn.Row(3) + step);
        // A refused level or a failed creation ends the batch. The particles left are dropped, not
        // carried over, and m_previousEmission keeps its old value.
        if (!particleType->AllowsLevel(level))
            return;
        FXObject* particle = particleType->CreateObject(this, m_level);
        if (particle == nullptr)
            return;
        // The environment sees a particle twice: bound here while it has no place yet, and placed
        // below once its frame, length and scale are set.
        if (environment != nullptr)
            environment->BindObject(particle);
        if (perParticle)
            SampleDirection(type, *this, base, sample);

        Math::Matrix43f placed = spawn;
        // Points the particle's up axis along its velocity, or along its direction when it barely
        // moves; with neither, it keeps the emitter's axes. The limit is on the squared length, so
        // speeds under 0.001 count as none.
        if (Math::LengthSq(sample.velocity) >= 1e-6f)
            Math::BasisFromUpAxis(sample.velocity, placed);
        else if (Math::LengthSq(sample.direction) >= 1e-6f)
            Math::BasisFromUpAxis(sample.direction, placed);
        Math::Vector3f towards = sample.direction;
        // By default the place in the volume is chosen towards the particle's own direction, so
        // the batch seems to fan out from one point. Otherwise a random direction is used,
        // normalised because a cube sample can have various lengths.
        if (!type.m_emitFromPoint)
        {
            const Math::Vector3f r = RandomInUnitCube();
            towards = r * FastInvSqrt(Math::LengthSq(r));
        }
        placed.SetRow(3, RandomEmitterPoint(spawn, towards, type.m_shape, sample.volume));

        // The transform must be set before Reset, because a nested spray takes its first emission
        // point from it there.
        particle->SetTransform(placed);
        particle->Reset();
        // Length and scale multiply down the chain: an emitter of scale 2 with a sample of 1.5
        // gives a particle of scale 3.
        particle->SetLength(m_length * sample.length);
        particle->SetScale(m_scale * sample.scale);
        particle->SetVisible(m_visible);
        if (environment != nullptr)
            environment->PlaceObject(particle, spawn, placed, sample.velocity);
        else
            particle->SetVelocity(sample.velocity);
    }
    // Reached only after a full batch, when the stepped point has arrived at the emitter's current
    // position, give or take rounding.
    m_previousEmission = spawn.Row(3);
}

void FXSprayObj::Render(FXRenderContext& context)
{
    // A disabled type only hides its particles; Update doesn't ask for it.
    if (!Type().IsEnabled() || m_firstChild == nullptr)
        return;
    if (!Type().m_invertDrawOrder)
    {
        RenderChildren(context, false);
        return;
    }
    // Newest first: from the last child back along the ring to the first.
    for (FXObject* child = m_firstChild->m_prev;; child = child->m_prev)
    {
        child->Render(context);
        // Tested after drawing, so the first child is drawn as well, and a lone child, whose ring
        // leads back to itself, is drawn once.
        if (child == m_firstChild)
            break;
    }
}

bool FXSprayObj::GetSpan(Math::Vector3f& out) const
{
    // The offset as last evaluated; it changes with the emitter's age.
    out = m_offset;
    return true;
}

bool FXSprayObj::GetOrientation(Math::Matrix33f& out) const
{
    // Built afresh from the current angles on each call, without the object's own transform.
    out = Math::Matrix33f::Identity();
    ApplyRotationXYZ(out, m_rotationAngles);
    return true;
}
