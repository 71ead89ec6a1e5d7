/*
 * Draws a flat, textured square that grows, turns, shifts and fades along curves over its life,
 * either lying in its object's own axes or facing the camera. The shared type holds the curves and
 * settings, filled from Lua or through the reflection lists and completed by PostLoad; each object
 * holds its age, angles and random multipliers. Update ages the object and stores the curve values
 * of the moment, BuildQuad turns those into four corners, and Submit hands them to the batch
 * renderer. Reset must run before the first draw, since it creates the spawned child and evaluates
 * the curves without waiting for an Update.
 */
#include "shared/fx/fxring.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/math/camera.h"
#include "engine/math/rotation.h"
#include "engine/velloc/velloc.h"
#include "shared/fx/bytestream.h"
#include "shared/fx/fxbatchrenderer.h"
#include "shared/fx/fxcollisionsurface.h"
#include "shared/fx/fxcurvefield.h"
#include "shared/fx/fxlua.h"
#include "shared/fx/fxmanager.h"
#include "shared/fx/fxmath.h"
#include "shared/fx/fxproperties.h"
#include "shared/fx/fxrandom.h"
#include "shared/fx/fxregistration.h"
#include "shared/fx/fxrendercontext.h"

namespace
{
// Upper limit of the normalised age given to the curves, so that they are read just short of 1
// even when age and lifetime meet.
constexpr float kLifeEnd = 0.9999f;
constexpr float kDegrees = 0.017453292f;
// The meta-properties of the ring, in the order they are defined.
struct RingMeta
{
    FXFloatMetaProperty duration{"Duration", "Effect duration in seconds", 0.01f, 30.0f};
    FXBoolMetaProperty loop{"Loop", "Looping effect"};
    FXFloatMetaProperty radiusEpsilon{"RadiusEpsilon", "Radius random modifier", 0.0f, 1.0f};
    FXFloatMetaProperty spinEpsilonX{"SpinEpsilonX", "Spin random modifier in X", 0.0f, 1.0f};
    FXFloatMetaProperty spinEpsilonY{"SpinEpsilonY", "Spin random modifier in Y", 0.0f, 1.0f};
    FXFloatMetaProperty spinEpsilonZ{"SpinEpsilonZ", "Spin random modifier in Z", 0.0f, 1.0f};
    FXBoolMetaProperty spinRandom{"SpinRandom", "Enable random spin"};
    FXFloatMetaProperty radius{"Radius", "", 0.0f, 80.0f};
    FXVectorMetaProperty offset{"Offset", "", -20.0f, 20.0f};
    FXFloatMetaProperty spinX{"SpinX", "Spin around X axis in Degrees", -30.0f, 30.0f};
    FXFloatMetaProperty spinY{"SpinY", "Spin around Y axis in Degrees", -30.0f, 30.0f};
    FXFloatMetaProperty spinZ{
        "SpinZ", "Spin around Z axis in Degrees (for billboards this is the only spin used)",
        -30.0f, 30.0f};
    FXFloatMetaProperty startAngleX{"StartAngleX", "The initial angle around X axis in Degrees",
                                    0.0f, 360.0f};
    FXFloatMetaProperty startAngleY{"StartAngleY", "The initial angle around Y axis in Degrees",
                                    0.0f, 360.0f};
    FXFloatMetaProperty startAngleZ{"StartAngleZ",
                                    "The initial angle around Z axis in Degrees (for billboards "
                                    "this is the only spin used)",
                                    0.0f, 360.0f};
    FXBoolMetaProperty useStartAngleX{"UseStartAngleX",
                                      "Use StartAngleX (off means random start angle)"};
    FXBoolMetaProperty useStartAngleY{"UseStartAngleY",
                                      "Use StartAngleY (off means random start angle)"};
    FXBoolMetaProperty useStartAngleZ{"UseStartAngleZ",
                                      "Use StartAngleZ (off means random start angle)"};
    FXColourMetaProperty colour{"Colour", ""};
    FXBoolMetaProperty billboard{"Billboard", ""};
    FXFloatMetaProperty depthOffset{
        "DepthOffset",
        "For billboards this will adjust the depth of the ring, in the viewing direction", -30.0f,
        30.0f};
    FXFloatMetaProperty durationEpsilon{"DurationEpsilon", "Random duration modifier", 0.0f, 1.0f};
    FXBoolMetaProperty randomTile{"RandomTile", "Choose a random tile"};
    FXEnumMetaProperty lighting{"Lighting", "Enables visual lighting of FX.", {"Default", "None"}};
    FXBoolMetaProperty inheritScale{"InheritScale",
                                    "Spawned particles inherit scale and length of parent"};
    FXFloatMetaProperty animationRate{"AnimationRate", "Rate of animation", 0.0f, 3.0f};
    // The order of the names matters: their positions read as bit sums with Low 1, Medium 2 and
    // High 4, so "Low and High" stands at position 5 = 1 + 4. A name inserted in between would
    // shift the meaning of those after it.
    FXEnumMetaProperty lod{"LOD",
                           "Sets the LOD of FX.",
                           {"None", "Low", "Medium", "Low and Medium", "High", "Low and High",
                            "Medium and High", "All"}};
    FXEnumMetaProperty followTerrain{"FollowTerrain",
                                     "Force the height to the terrain height",
                                     {"None", "Water", "Land", "Terrain"}};
    FXNodeMetaProperty spawnFx{"SpawnFx", "Name of fx that will be spawned when this one collides"};
    FXNodeMetaProperty shader{"Shader", "Name of shader"};
    FXDeprecatedMetaProperty blending{"Blending"};
    FXDeprecatedMetaProperty texture{"Texture"};
};

// Built on the first call and kept until the program ends, so the addresses that BuildProperties
// hands out stay valid for every ring type.
const RingMeta& Meta()
{
    static const RingMeta meta;
    return meta;
}

// The field lists keep this object's address, so it has to live as long as the static table in
// FieldLists.
const FXTypeFactory<FXRingType> g_ringFactory;

// Members 1 to 22 of the ring's lists (every version has them).
void AddCommonMembers(Reflect::FieldList& list, const FXRingType& prototype)
{
    // The factory entry is not among the 22 numbered members. Those are the 14 basic fields, the
    // one pointer and the seven curves below, numbered by the order in which they are added, so
    // reordering them changes which member a number refers to.
    list.Add(std::make_unique<Reflect::DataAccessFactoryReg<FXBase>>(FXRingType::kClassName,
                                                                     &g_ringFactory));
    list.AddBasic("Duration", prototype, &FXRingType::m_duration);
    list.AddBasic("Loop", prototype, &FXRingType::m_loop);
    list.AddBasic("FollowTerrain", prototype, &FXRingType::m_followTerrain);
    list.AddBasic("Lighting", prototype, &FXRingType::m_lighting);
    list.AddBasic("RandomTile", prototype, &FXRingType::m_randomTile);
    list.AddBasic("SpinEpsilonX", prototype, &FXRingType::m_spinEpsilonX);
    list.AddBasic("SpinEpsilonY", prototype, &FXRingType::m_spinEpsilonY);
    list.AddBasic("SpinEpsilonZ", prototype, &FXRingType::m_spinEpsilonZ);
    list.AddBasic("RadiusEpsilon", prototype, &FXRingType::m_radiusEpsilon);
    list.AddBasic("SpinRandom", prototype, &FXRingType::m_spinRandom);
    list.AddBasic("Billboard", prototype, &FXRingType::m_billboard);
    list.AddBasic("DepthOffset", prototype, &FXRingType::m_depthOffset);
    list.AddBasic("DurationEpsilon", prototype, &FXRingType::m_durationEpsilon);
    list.AddBasic("InheritScale", prototype, &FXRingType::m_inheritScale);
    list.AddPointer("FXType", prototype, &FXRingType::m_spawned);
    fx::AddCurveField<FXRingType, TimeVaryingColour, &FXRingType::m_colour>(list, "Colour");
    fx::AddCurveField<FXRingType, TimeVaryingFloat, &FXRingType::m_radius>(list, "Radius");
    fx::AddCurveField<FXRingType, TimeVaryingFloat, &FXRingType::m_spinX>(list, "SpinX");
    fx::AddCurveField<FXRingType, TimeVaryingFloat, &FXRingType::m_spinY>(list, "SpinY");
    fx::AddCurveField<FXRingType, TimeVaryingFloat, &FXRingType::m_spinZ>(list, "SpinZ");
    fx::AddCurveField<FXRingType, TimeVaryingVector, &FXRingType::m_offset>(list, "Offset");
    fx::AddCurveField<FXRingType, TimeVaryingFloat, &FXRingType::m_animationRate>(list,
                                                                                  "AnimationRate");
}

void AddBaseParts(Reflect::FieldList& list, const FXRingType& prototype)
{
    list.AddBaseList<FXRenderType>("FXRenderType", prototype, FXRenderType::FieldLists());
    list.AddBaseList<FXType>("FXType", prototype, FXType::FieldLists());
}

// Expresses v in the frame's three axes and leaves out its position row, so it suits directions
// and offsets. With v = (0, 2, 0) the result is twice Row(1).
Math::Vector3f TurnIntoAxes(const Math::Matrix43f& frame, const Math::Vector3f& v)
{
    return frame.Row(0) * v.x + frame.Row(1) * v.y + frame.Row(2) * v.z;
}
}  // namespace

// FXRingType

FXRingType::FXRingType(Dictionary::Key name, uint32_t owner) : FXRenderType(name, owner)
{
    SetBlendMode(kFXBlendAlpha);
    SetLod(kFXLodAll);
}

FXRingType::~FXRingType()
{
    m_spawned = nullptr;
}

const FXClassInfo* FXRingType::GetClassInfo() const
{
    return FindFXClassRecord(kClassName);
}

// Builds the table once, on first use. Version 4 has the six start-angle members between the
// common ones and the base parts; version 1 goes straight from member 22 to the base parts. The
// prototype is gone once the lambda returns, so nothing in the lists may refer to it afterwards.
const Reflect::FieldListTable& FXRingType::FieldLists()
{
    static const Reflect::FieldListTable table = []
    {
        Reflect::FieldListTable made;
        const FXRingType prototype;
        auto& newest = made.CreateFieldList(4);
        AddCommonMembers(newest, prototype);
        newest.AddBasic("StartAngleX", prototype, &FXRingType::m_startAngleX);
        newest.AddBasic("StartAngleY", prototype, &FXRingType::m_startAngleY);
        newest.AddBasic("StartAngleZ", prototype, &FXRingType::m_startAngleZ);
        newest.AddBasic("UseStartAngleX", prototype, &FXRingType::m_useStartAngleX);
        newest.AddBasic("UseStartAngleY", prototype, &FXRingType::m_useStartAngleY);
        newest.AddBasic("UseStartAngleZ", prototype, &FXRingType::m_useStartAngleZ);
        AddBaseParts(newest, prototype);
        auto& older = made.CreateFieldList(1);
        AddCommonMembers(older, prototype);
        AddBaseParts(older, prototype);
        return made;
    }();
    return table;
}

// Like the three accessors after it, maps 0 to X and 1 to Y, and any other index to Z, so that
// per-axis loops can run over separately named members.
const TimeVaryingFloat& FXRingType::GetSpin(int32_t axis) const
{
    return axis == 0 ? m_spinX : axis == 1 ? m_spinY : m_spinZ;
}

float FXRingType::GetSpinEpsilon(int32_t axis) const
{
    return axis == 0 ? m_spinEpsilonX : axis == 1 ? m_spinEpsilonY : m_spinEpsilonZ;
}

float FXRingType::GetStartAngle(int32_t axis) const
{
    return axis == 0 ? m_startAngleX : axis == 1 ? m_startAngleY : m_startAngleZ;
}

bool FXRingType::UsesStartAngle(int32_t axis) const
{
    return axis == 0 ? m_useStartAngleX : axis == 1 ? m_useStartAngleY : m_useStartAngleZ;
}

void FXRingType::Attach(FXObjectManagerInterface* manager)
{
    FXRenderType::Attach(manager);
    AttachSpawnedType(m_spawned, manager);
}

void FXRingType::Prepare()
{
    FXRenderType::Prepare();
    PrepareSpawnedType(m_spawned);
}

// Undoes Attach and Prepare in the opposite order: the spawned type goes first, while this type's
// base part is still in place.
void FXRingType::Release()
{
    ReleaseSpawnedType(m_spawned);
    FXRenderType::Release();
}

int32_t FXRingType::CountTypes() const
{
    return 1 + CountSpawnedTypes(m_spawned);
}

// Leaves the type unchanged when the state is null or has no Velloc owner. Curves that end up
// without keys are given their defaults later by PostLoad, not here.
void FXRingType::LoadFromLua(lua_State* state)
{
    Velloc* owner = state != nullptr ? Velloc::FindOwner(state) : nullptr;
    if (owner == nullptr)
        return;
    FXVellocLuaReader reader(*owner);
    const RingMeta& meta = Meta();
    ReadTimeVarying(reader, meta.radius, m_radius);
    ReadTimeVarying(reader, meta.offset, m_offset);
    ReadTimeVarying(reader, meta.spinX, m_spinX);
    ReadTimeVarying(reader, meta.spinY, m_spinY);
    ReadTimeVarying(reader, meta.spinZ, m_spinZ);
    ReadTimeVarying(reader, meta.colour, m_colour);
    LoadValue(reader, meta.spinRandom, m_spinRandom);
    LoadValue(reader, meta.radiusEpsilon, m_radiusEpsilon);
    LoadValue(reader, meta.spinEpsilonX, m_spinEpsilonX);
    LoadValue(reader, meta.spinEpsilonY, m_spinEpsilonY);
    LoadValue(reader, meta.spinEpsilonZ, m_spinEpsilonZ);
    LoadValue(reader, meta.duration, m_duration);
    LoadValue(reader, meta.loop, m_loop);
    LoadValue(reader, meta.billboard, m_billboard);
    LoadValue(reader, meta.depthOffset, m_depthOffset);
    LoadValue(reader, meta.durationEpsilon, m_durationEpsilon);
    LoadValue(reader, meta.randomTile, m_randomTile);
    LoadValue(reader, meta.lighting, m_lighting);
    LoadValue(reader, meta.inheritScale, m_inheritScale);
    ReadTimeVarying(reader, meta.animationRate, m_animationRate);
    // The level of detail belongs to the base and is reached through accessors, so it is read into
    // a copy that starts from the current value and is stored only when the read succeeds.
    char lod = static_cast<char>(GetLod());
    if (LoadValue(reader, meta.lod, lod))
        SetLod(static_cast<uint8_t>(lod));
    LoadValue(reader, meta.followTerrain, m_followTerrain);
    LoadValue(reader, meta.useStartAngleX, m_useStartAngleX);
    LoadValue(reader, meta.useStartAngleY, m_useStartAngleY);
    LoadValue(reader, meta.useStartAngleZ, m_useStartAngleZ);
    LoadValue(reader, meta.startAngleX, m_startAngleX);
    LoadValue(reader, meta.startAngleY, m_startAngleY);
    LoadValue(reader, meta.startAngleZ, m_startAngleZ);
    FXTypeProperty<FXPtr<FXType>> spawned(&meta.spawnFx, this, &m_spawned);
    LoadValue(reader, meta.spawnFx, spawned);
    FXShaderProperty<FXPtr<FXShader>> shader(&meta.shader, this, GetShaderMember());
    LoadValue(reader, meta.shader, shader);
    // Comes after the named shader has been read, so the two sources are handled in a fixed order.
    LoadOwnShaderFromLua(state);
}

void FXRingType::BuildProperties()
{
    // Clearing first lets the list be rebuilt without entering each property twice.
    ClearProperties();
    const RingMeta& meta = Meta();
    // Takes the pointer by value and moves it on, because each property is owned by a unique_ptr
    // of its own type. The properties point straight at this object's members, so they are valid
    // only while the type exists at the same address.
    const auto add = [this](auto property) { AddProperty(std::move(property)); };
    using Float = FXMappedProperty<float>;
    using Bool = FXMappedProperty<bool>;
    using Char = FXMappedProperty<char>;
    using Curve = FXMappedProperty<TimeVaryingFloat>;
    add(std::make_unique<Curve>(&meta.radius, &m_radius));
    add(std::make_unique<FXMappedProperty<TimeVaryingVector>>(&meta.offset, &m_offset));
    add(std::make_unique<Curve>(&meta.spinX, &m_spinX));
    add(std::make_unique<Curve>(&meta.spinY, &m_spinY));
    add(std::make_unique<Curve>(&meta.spinZ, &m_spinZ));
    add(std::make_unique<FXMappedProperty<TimeVaryingColour>>(&meta.colour, &m_colour));
    add(std::make_unique<Bool>(&meta.spinRandom, &m_spinRandom));
    add(std::make_unique<Float>(&meta.radiusEpsilon, &m_radiusEpsilon));
    add(std::make_unique<Float>(&meta.spinEpsilonX, &m_spinEpsilonX));
    add(std::make_unique<Float>(&meta.spinEpsilonY, &m_spinEpsilonY));
    add(std::make_unique<Float>(&meta.spinEpsilonZ, &m_spinEpsilonZ));
    add(std::make_unique<Float>(&meta.duration, &m_duration));
    add(std::make_unique<Bool>(&meta.loop, &m_loop));
    add(std::make_unique<Bool>(&meta.billboard, &m_billboard));
    add(std::make_unique<Float>(&meta.depthOffset, &m_depthOffset));
    add(std::make_unique<Float>(&meta.durationEpsilon, &m_durationEpsilon));
    add(std::make_unique<Bool>(&meta.randomTile, &m_randomTile));
    add(std::make_unique<Char>(&meta.lighting, &m_lighting));
    add(std::make_unique<Bool>(&meta.inheritScale, &m_inheritScale));
    add(std::make_unique<Curve>(&meta.animationRate, &m_animationRate));
    add(std::make_unique<Char>(&meta.lod, GetLodMember()));
    add(std::make_unique<Char>(&meta.followTerrain, &m_followTerrain));
    add(std::make_unique<Bool>(&meta.useStartAngleX, &m_useStartAngleX));
    add(std::make_unique<Bool>(&meta.useStartAngleY, &m_useStartAngleY));
    add(std::make_unique<Bool>(&meta.useStartAngleZ, &m_useStartAngleZ));
    add(std::make_unique<Float>(&meta.startAngleX, &m_startAngleX));
    add(std::make_unique<Float>(&meta.startAngleY, &m_startAngleY));
    add(std::make_unique<Float>(&meta.startAngleZ, &m_startAngleZ));
    add(std::make_unique<FXTypeProperty<FXPtr<FXType>>>(&meta.spawnFx, this, &m_spawned));
    add(std::make_unique<FXShaderProperty<FXPtr<FXShader>>>(&meta.shader, this, GetShaderMember()));
    add(std::make_unique<FXMappedProperty<int32_t>>(&meta.blending, GetBlendModeMember()));
}

// Gives each curve without keys a default, so a ring with no settings grows from radius 0 to 5
// without turning. Update evaluates the spin curves without testing for keys and so depends on
// this having run.
void FXRingType::PostLoad()
{
    if (m_radius.GetCount() == 0)
        m_radius.SetDefault(0.0f, 5.0f);
    if (m_offset.GetCount() == 0)
        m_offset.SetDefault({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    for (TimeVaryingFloat* spin : {&m_spinX, &m_spinY, &m_spinZ})
    {
        if (spin->GetCount() == 0)
            spin->SetDefault(0.0f, 0.0f);
    }
    // Both ends are white; only the top byte falls, from FF to 00, which fades the ring out under
    // the alpha blending set in the constructor.
    if (m_colour.GetCount() == 0)
        m_colour.SetDefault(0xFFFFFFFFu, 0x00FFFFFFu);
    if (m_animationRate.GetCount() == 0)
        m_animationRate.SetDefault(1.0f, 1.0f);
    FXRenderType::PostLoad();
}

void FXRingType::AddMemoryStats(FXMemoryStats& stats) const
{
    FXRenderType::AddMemoryStats(stats);
    const size_t keys = m_colour.GetCount() + m_radius.GetCount() + m_spinX.GetCount() +
                        m_spinY.GetCount() + m_spinZ.GetCount() + m_animationRate.GetCount();
    // The base call has already dealt with the FXRenderType part, so only the size beyond it is
    // added. Keys count 8 bytes each and offset keys 16: 12 of the former and 2 of the latter add
    // 96 + 32 = 128 bytes.
    stats.bytes += sizeof(FXRingType) - sizeof(FXRenderType) + 8 * keys + 16 * m_offset.GetCount();
    AddSpawnedTypeMemoryStats(m_spawned, stats);
}

float FXRingType::GetDuration() const
{
    float duration = (1.0f + m_durationEpsilon) * m_duration;
    return duration + SpawnedTypeDuration(m_spawned);
}

// Returns null when no memory pool is published; Start accepts a null child in the same way.
FXObject* FXRingType::CreateObject(FXObject* parent, int32_t level)
{
    FXMemory* pool = FXMemory::GetPublished();
    if (pool == nullptr)
        return nullptr;
    return FXObject::Create<FXRingObj>(*pool, parent, this, level);
}

bool FXRingType::SetupRender()
{
    // Variant 1 is in the list for every ring, and variant 0 follows it when lighting is on,
    // giving {1} or {1, 0}.
    int32_t variants[kMaxVariants] = {1};
    int32_t count = 1;
    if (m_lighting != kLightingNone)
        variants[count++] = 0;
    SetVariants(variants, count);
    return true;
}

// FXRingObj

FXRingObj::FXRingObj(FXObject* parent, FXRingType* type, int32_t level)
    : FXObject(parent, type), m_level(level)
{
    Random& random = FXRandom();
    // Maps the draw from 0..1 to -1..1, so the lifetime varies both ways around the duration. A
    // draw of 0.75 with epsilon 0.2 and duration 3 gives (0.5 * 0.2 + 1) * 3 = 3.3. An epsilon of
    // 1 can bring the lifetime down to 0, which Update and Reset allow for.
    m_lifetime = ((2.0f * random.GetUnitInclusive() - 1.0f) * type->m_durationEpsilon + 1.0f) *
                 type->m_duration;
    // Unlike the lifetime, radius and spin are only ever enlarged: a draw of 0.5 with epsilon 0.4
    // gives 1.2, and a draw of 0 leaves the curve as it is.
    m_radiusMultiplier = random.GetUnitInclusive() * type->m_radiusEpsilon + 1.0f;
    for (int32_t axis = 0; axis < 3; ++axis)
        m_spinMultiplier[axis] = random.GetUnitInclusive() * type->GetSpinEpsilon(axis) + 1.0f;
    if (type->m_spinRandom)
    {
        for (float& multiplier : m_spinMultiplier)
        {
            // Turns the direction round on about half of the draws, separately for each axis, and
            // keeps the speed.
            if (random.GetUnitInclusive() > 0.5f)
                multiplier = -multiplier;
        }
    }
    for (int32_t axis = 0; axis < 3; ++axis)
    {
        // A configured start angle wins. Otherwise a random one is drawn only for an axis whose
        // spin curve is non-zero at time 0, so an axis that does not start out spinning keeps its
        // initial angle and a flat ring is not tilted at random.
        if (type->UsesStartAngle(axis))
            m_angles[axis] = type->GetStartAngle(axis) * kDegrees;
        else if (type->GetSpin(axis).GetCount() > 0 && type->GetSpin(axis).Evaluate(0.0f) != 0.0f)
            m_angles[axis] = random.GetUnitInclusive() * 360.0f * kDegrees;
    }
    m_radius = 0.01f;
    if (type->m_randomTile)
        m_tile = random.GetUnitInclusive();
}

// Stores the curve values at normalised age t for the bounds and drawing code, which do not read
// these curves again. A curve without keys gives zero; a zero radius then makes BuildQuad return
// no quad.
void FXRingObj::Evaluate(float t)
{
    const FXRingType& type = Type();
    m_colourNow = type.m_colour.GetCount() > 0 ? type.m_colour.Evaluate(t) : 0u;
    m_offsetNow =
        type.m_offset.GetCount() > 0 ? type.m_offset.Evaluate(t) : Math::Vector3f{0.0f, 0.0f, 0.0f};
    m_radiusNow =
        (type.m_radius.GetCount() > 0 ? type.m_radius.Evaluate(t) : 0.0f) * m_radiusMultiplier;
}

void FXRingObj::Reset()
{
    Start();
    ResetChildren();
    // Uses the present age, which is not set back here. A lifetime of 0 goes straight to the end
    // value instead of dividing by zero.
    Evaluate(m_lifetime > 0.0f ? std::min(m_age / m_lifetime, kLifeEnd) : kLifeEnd);
    ComputeBounds();
}

// The offset follows the object's own axes and is stretched by its length, while the radius is
// stretched by its scale.
Math::Vector3f FXRingObj::Centre() const
{
    return m_transform.Row(3) + TurnIntoAxes(m_transform, m_offsetNow * m_length);
}

// Spans the object's position and a cube of half-side h around the centre. With the position at x
// = 0, the centre at x = 3 and h = 2, x runs from min(0, 1) = 0 to max(0, 5) = 5.
bool FXRingObj::ComputeBounds()
{
    const Math::Vector3f position = m_transform.Row(3);
    const Math::Vector3f centre = Centre();
    const float h = m_radiusNow * m_scale;
    Math::Vector3f lo{std::min(position.x, centre.x - h), std::min(position.y, centre.y - h),
                      std::min(position.z, centre.z - h)};
    Math::Vector3f hi{std::max(position.x, centre.x + h), std::max(position.y, centre.y + h),
                      std::max(position.z, centre.z + h)};
    // The base call leaves its result in m_boundsMin and m_boundsMax, which is why the ring's own
    // box waits in lo and hi until the two have been merged.
    if (FXObject::ComputeBounds())
    {
        lo = {std::min(lo.x, m_boundsMin.x), std::min(lo.y, m_boundsMin.y),
              std::min(lo.z, m_boundsMin.z)};
        hi = {std::max(hi.x, m_boundsMax.x), std::max(hi.y, m_boundsMax.y),
              std::max(hi.z, m_boundsMax.z)};
    }
    m_boundsMin = lo;
    m_boundsMax = hi;
    return true;
}

void FXRingObj::Start()
{
    // An existing child means the spawn has already taken place, so repeated calls through Reset
    // do not add another.
    if (m_firstChild != nullptr)
        return;
    const FXRingType& type = Type();
    FXType* spawned = type.m_spawned.Get();
    if (spawned == nullptr || !spawned->AllowsLevel(static_cast<uint8_t>(m_level)))
        return;
    // Ends the chain when types spawn one another in a circle, which would otherwise create
    // children without limit.
    if (FXObjectNestedTooDeep(m_parent))
        return;
    FXObject* child = spawned->CreateObject(this, m_level);
    if (child == nullptr)
        return;
    // The child takes over placement and visibility as they are at this moment; length and scale
    // follow only when the type asks for it.
    child->SetTransform(m_transform);
    child->SetVisible(m_visible);
    if (type.m_inheritScale)
    {
        child->SetLength(m_length);
        child->SetScale(m_scale);
    }
}

void FXRingObj::Update(float dt, bool passThrough)
{
    // Children are updated before the finished test, so a spawned effect plays on after the ring
    // itself has ended.
    UpdateChildren(dt, passThrough);
    if (m_finished)
        return;
    const FXRingType& type = Type();
    m_age += dt;
    // Wrapping keeps the remainder: with a lifetime of 2, an age of 2.3 becomes 0.3. The age of a
    // looping ring therefore stays below its lifetime, and it ends only by being stopped.
    if (type.m_loop && m_lifetime > 0.0f)
        m_age = std::fmod(m_age, m_lifetime);
    // A pass-through step moves the age on but neither finishes the ring nor refreshes angles and
    // curve values; the next ordinary step does that.
    if (passThrough)
        return;
    // Stopping ends a looping ring at once, while one that does not loop plays out its lifetime. A
    // lifetime of 0 also ends here, before the division below.
    if ((m_stopped && type.m_loop) || m_age >= m_lifetime)
    {
        m_finished = true;
        return;
    }
    const float t = std::min(m_age / m_lifetime, kLifeEnd);
    // Curve values count tens of degrees per second: a value of 3 with multiplier 1.2 turns the
    // ring by 36 degrees, about 0.63 radians, in a second. The angles add up from step to step, so
    // a changing spin is integrated rather than looked up.
    for (int32_t axis = 0; axis < 3; ++axis)
        m_angles[axis] +=
            m_spinMultiplier[axis] * (type.GetSpin(axis).Evaluate(t) * 10.0f * kDegrees) * dt;
    Evaluate(t);
    // With a random tile, m_tile keeps the value drawn in the constructor, so it must not be
    // advanced as an animation phase.
    if (!type.m_randomTile)
        AdvancePhase(type.m_animationRate, m_tile, t, dt, m_lifetime);
}

// Works out the corners in world space from the stored radius, offset and angles. False means
// there is nothing to draw, and quad is then left untouched.
bool FXRingObj::BuildQuad(const Math::Vector3f& camera, const Math::Matrix43f& cameraRows,
                          float nearValue, FXRingQuad& quad) const
{
    const FXRingType& type = Type();
    const float a = m_radiusNow * m_scale;
    // Written as a negated comparison so that a NaN size is turned away together with zero and
    // negative ones.
    if (!(a > 0.0f))
        return false;
    Math::Vector3f centre = Centre();
    if (type.m_followTerrain != FXRingType::kFollowNone)
    {
        FXContact contact;
        // The contact starts as ground at the ring's own centre. Without a collision surface, a
        // ring following water is therefore not drawn, while one following land or either kind
        // stays where it is, apart from the lift.
        contact.kind = FXContact::Ground;
        contact.position = centre;
        if (const FXCollisionSurface* surface = FXManager::GetCollisionSurface())
            surface->GetSurfacePoint(centre, contact, FXCollisionSurface::kFlagsGroundAndWater);
        if (type.m_followTerrain == FXRingType::kFollowWater && contact.kind != FXContact::Water)
            return false;
        if (type.m_followTerrain == FXRingType::kFollowLand && contact.kind != FXContact::Ground)
            return false;
        // The small lift keeps the ring from lying in exactly the same plane as the surface. The
        // sideways position also comes from the contact.
        centre = contact.position + Math::Vector3f{0.0f, FXRingType::kSurfaceLift, 0.0f};
    }
    Math::Matrix43f basis;
    // The basis is scaled by the size from the start, so its rows 0 and 2 become the half-edges of
    // the square and row 1 is its normal.
    basis.SetRow(0, {a, 0.0f, 0.0f});
    basis.SetRow(1, {0.0f, a, 0.0f});
    basis.SetRow(2, {0.0f, 0.0f, a});
    basis.SetRow(3, {0.0f, 0.0f, 0.0f});
    const Math::Matrix43f* axes = &m_transform;
    if (type.m_billboard)
    {
        const Math::Vector3f fromCamera = centre - camera;
        const float d = Math::Length(fromCamera);
        if (type.m_depthOffset != 0.0f && d > 0.0f)
        {
            // The centre never moves nearer the camera than just past the near plane.
            const float nearest = 0.01f + std::fabs(nearValue);
            float p = m_scale * type.m_depthOffset;
            // Negative offsets pull the ring towards the camera and are limited here. With d = 5,
            // a near value of 0.1 and p = -10, nearest is 0.11 and p becomes -4.89, leaving the
            // centre 0.11 away. Positive offsets push it away without limit.
            if (p < 0.0f && -p > d - nearest)
                p = nearest - d;
            centre = centre + fromCamera * (p / d);
        }
        // The square lies across rows 0 and 2, so a turn about Y spins it within its own plane.
        // The Z angle drives it, and the X and Y angles have no effect on a billboard.
        if (m_angles[2] != 0.0f)
            Math::Matrix43RotateY(basis, m_angles[2]);
        axes = &cameraRows;
    }
    else
    {
        // Turns about different axes do not commute, so the order X, Y, Z is part of how a given
        // set of angles looks.
        if (m_angles[0] != 0.0f)
            Math::Matrix43RotateX(basis, m_angles[0]);
        if (m_angles[1] != 0.0f)
            Math::Matrix43RotateY(basis, m_angles[1]);
        if (m_angles[2] != 0.0f)
            Math::Matrix43RotateZ(basis, m_angles[2]);
    }
    const Math::Vector3f x = TurnIntoAxes(*axes, basis.Row(0));
    const Math::Vector3f z = TurnIntoAxes(*axes, basis.Row(2));
    // A transform with a collapsed axis would give a square without area, so it is dropped.
    if (Math::LengthSq(x) == 0.0f || Math::LengthSq(z) == 0.0f)
        return false;
    quad.lit = type.m_lighting != FXRingType::kLightingNone;
    quad.centre = centre;
    quad.size = a;
    // Submit's texture coordinates and indices rely on this corner order.
    quad.corners = {centre - x - z, centre - x + z, centre + x - z, centre + x + z};
    // Lit corners get normals pointing outwards from the centre within the plane of the square,
    // not at right angles to it, so the light varies across the ring.
    for (size_t i = 0; i < quad.corners.size(); ++i)
        quad.normals[i] =
            quad.lit ? FastNormalize(quad.corners[i] - centre) : Math::Vector3f{0.0f, 0.0f, 0.0f};
    return true;
}

void FXRingObj::Render(FXRenderContext& context)
{
    const FXRingType& type = Type();
    if (!type.IsEnabled() || !m_visible ||
        (type.GetRenderPassMask() & static_cast<uint32_t>(context.passBit)) == 0)
        return;
    // Children are drawn before the ring's own tests, so they still appear when it has finished or
    // has no shader. A disabled type, a hidden object or the wrong pass stops them as well.
    RenderChildren(context, false);
    if (m_finished || type.GetShader() == nullptr)
        return;
    FXBatchRenderer* renderer = FXBatchRenderer::Instance();
    if (renderer == nullptr || !renderer->IsEnabled())
        return;
    // Shader and variant are set before Submit adds its vertices, and the test above guarantees
    // Submit a shader it can use without checking.
    renderer->SetShader(type.GetShader());
    renderer->SetVariant(type.GetVariants(), type.GetVariantCount(), false);
    Math::Matrix43f cameraRows;
    for (int row = 0; row < 4; ++row) cameraRows.SetRow(row, renderer->GetCameraBasis()[row]);
    // Without a camera the near value is 0, so BuildQuad lets a billboard come as close as 0.01.
    const float nearValue = context.camera != nullptr ? context.camera->GetNearDistance() : 0.0f;
    FXRingQuad quad;
    if (BuildQuad(renderer->GetCameraPosition(), cameraRows, nearValue, quad))
        Submit(*renderer, quad);
    renderer->AddDisplayed();
}

// Fills one vertex with everything the corners have in common, copies it, then sets position,
// normal and texture coordinates for each copy.
void FXRingObj::Submit(FXBatchRenderer& renderer, const FXRingQuad& quad) const
{
    static constexpr float kCornerU[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    static constexpr float kCornerV[4] = {1.0f, 0.0f, 1.0f, 0.0f};
    const FXRingType& type = Type();
    FXVertex shared;
    shared.colour = m_colourNow;
    shared.blend[0] = type.GetBlendVarsX();
    shared.blend[1] = type.GetBlendVarsY();
    const FXShader* shader = type.GetShader();
    shared.tile[0] = shader->GetTileX();
    shared.tile[1] = shader->GetTileY();
    float extra[2] = {};
    type.GetTextureRect(shared.rect, extra);
    shared.params[0] = quad.size;
    shared.params[1] = m_tile;
    shared.params[2] = extra[0];
    shared.params[3] = extra[1];
    shared.flags[0] = 0.0f;
    shared.flags[1] = quad.lit ? 1.0f : 0.0f;
    shared.flags[2] = type.IsFiltered() ? 1.0f : 0.0f;
    std::array<FXVertex, 5> vertices{shared, shared, shared, shared, shared};
    // The lit quad leads with its centre, lit along the light, the sun's direction reversed.
    const size_t first = quad.lit ? 1 : 0;
    if (quad.lit)
    {
        vertices[0].position = quad.centre;
        vertices[0].normal = -renderer.GetSunDirection();
        vertices[0].u = 0.5f;
        vertices[0].v = 0.5f;
    }
    for (size_t i = 0; i < 4; ++i)
    {
        // The lit quad's corners move up by one because its centre takes slot 0; without lighting
        // they start at slot 0 and the fifth vertex is not submitted.
        FXVertex& corner = vertices[first + i];
        corner.position = quad.corners[i];
        corner.normal = quad.normals[i];
        corner.u = kCornerU[i];
        corner.v = kCornerV[i];
    }
    if (quad.lit)
    {
        renderer.AddFan(vertices.data());
        return;
    }
    // Two triangles share the diagonal between corners 1 and 2, and both run in the same
    // direction, so they face the same way.
    static constexpr uint16_t kIndices[6] = {0, 1, 2, 2, 1, 3};
    renderer.AddPrimitives(6, vertices.data(), 4, kIndices);
}
