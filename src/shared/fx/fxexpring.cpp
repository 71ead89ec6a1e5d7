/*
 * Draws an effect as one textured square whose colour, radius, offset and rotation follow curves
 * over its life. The type holds the curves and settings, which come from a Lua table, the
 * reflected fields or the editable properties, and PostLoad then fills in curves that are still
 * empty. Each object picks its own life and size factor at random when it is made. Its Update
 * samples the curves into the object's current values, and the bounds, the square and the vertices
 * are built from those values, so they must be sampled before any of these is asked for.
 */
#include "shared/fx/fxexpring.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/velloc/velloc.h"
#include "shared/fx/fxbatchrenderer.h"
#include "shared/fx/fxcurvefield.h"
#include "shared/fx/fxlua.h"
#include "shared/fx/fxmath.h"
#include "shared/fx/fxproperties.h"
#include "shared/fx/fxrandom.h"
#include "shared/fx/fxregistration.h"
#include "shared/fx/fxrendercontext.h"

namespace
{
// Curve positions are held just short of 1, both when the curves are sampled and in the value
// given to the shader.
constexpr float kLifeEnd = 0.9999f;

// The meta-properties of the experimental ring, in the order they are defined.
struct ExpRingMeta
{
    FXFloatMetaProperty duration{"Duration", "Effect duration in seconds", 0.01f, 30.0f};
    FXBoolMetaProperty loop{"Loop", "Looping effect"};
    FXFloatMetaProperty radiusEpsilon{"RadiusEpsilon", "Radius random modifier", 0.0f, 1.0f};
    FXBoolMetaProperty spinRandom{"SpinRandom", "Enable random spin"};
    FXFloatMetaProperty radius{"Radius", "", 0.0f, 20.0f};
    FXVectorMetaProperty offset{"Offset", "", -20.0f, 20.0f};
    FXVectorMetaProperty rotation{"Rotation", "Euler angles rotation", -50.265484f, 50.265484f};
    FXColourMetaProperty colour{"Colour", ""};
    FXBoolMetaProperty billboard{"Billboard", ""};
    FXFloatMetaProperty depthOffset{
        "DepthOffset",
        "For billboards this will adjust the depth of the ring, in the viewing direction", -10.0f,
        10.0f};
    FXFloatMetaProperty durationEpsilon{"DurationEpsilon", "Random duration modifier", 0.0f, 1.0f};
    FXEnumMetaProperty lod{"LOD",
                           "Sets the LOD of FX.",
                           {"None", "Low", "Medium", "Low and Medium", "High", "Low and High",
                            "Medium and High", "All"}};
    FXNodeMetaProperty shader{"Shader", "Name of shader"};
};

// Built on first use, which avoids depending on the order of static construction. BuildProperties
// hands out addresses of its members, so there is one instance and it lasts until the program
// ends.
const ExpRingMeta& Meta()
{
    static const ExpRingMeta meta;
    return meta;
}

// Passed by address to the field list in FieldLists, hence an object with static lifetime.
const FXTypeFactory<FXExperimentalRingType> g_expRingFactory;

// A row turned about one axis by an angle.
Math::Vector3f TurnAboutX(const Math::Vector3f& v, float a)
{
    const float c = std::cos(a);
    const float s = std::sin(a);
    return {v.x, v.y * c - v.z * s, v.y * s + v.z * c};
}

Math::Vector3f TurnAboutY(const Math::Vector3f& v, float a)
{
    const float c = std::cos(a);
    const float s = std::sin(a);
    return {v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
}

Math::Vector3f TurnAboutZ(const Math::Vector3f& v, float a)
{
    const float c = std::cos(a);
    const float s = std::sin(a);
    return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}
}  // namespace

// FXExperimentalRingType

FXExperimentalRingType::FXExperimentalRingType(Dictionary::Key name, uint32_t owner)
    : FXRenderType(name, owner)
{
    SetLod(kFXLodAll);
    SetBlendMode(0);
}

const FXClassInfo* FXExperimentalRingType::GetClassInfo() const
{
    return FindFXClassRecord(kClassName);
}

const Reflect::FieldListTable& FXExperimentalRingType::FieldLists()
{
    // The lambda runs once, on the first call; later calls return the same table.
    static const Reflect::FieldListTable table = []
    {
        using T = FXExperimentalRingType;
        Reflect::FieldListTable made;
        const T prototype;
        auto& list = made.CreateFieldList(4);
        list.Add(
            std::make_unique<Reflect::DataAccessFactoryReg<FXBase>>(kClassName, &g_expRingFactory));
        list.AddBasic("Duration", prototype, &T::m_duration);
        list.AddBasic("Loop", prototype, &T::m_loop);
        list.AddBasic("RadiusEpsilon", prototype, &T::m_radiusEpsilon);
        list.AddBasic("Billboard", prototype, &T::m_billboard);
        list.AddBasic("DepthOffset", prototype, &T::m_depthOffset);
        list.AddBasic("DurationEpsilon", prototype, &T::m_durationEpsilon);
        fx::AddCurveField<T, TimeVaryingColour, &T::m_colour>(list, "Colour");
        fx::AddCurveField<T, TimeVaryingFloat, &T::m_radius>(list, "Radius");
        fx::AddCurveField<T, TimeVaryingVector, &T::m_offset>(list, "Offset");
        fx::AddCurveField<T, TimeVaryingVector, &T::m_rotation>(list, "Rotation");
        // Inherited settings come from the base classes' own lists, so a field added there needs
        // no entry here.
        list.AddBaseList<FXRenderType>("FXRenderType", prototype, FXRenderType::FieldLists());
        list.AddBaseList<FXType>("FXType", prototype, FXType::FieldLists());
        return made;
    }();
    return table;
}

void FXExperimentalRingType::LoadFromLua(lua_State* state)
{
    // A null state, or one that belongs to no Velloc, leaves every setting as it was.
    Velloc* owner = state != nullptr ? Velloc::FindOwner(state) : nullptr;
    if (owner == nullptr)
        return;
    FXVellocLuaReader reader(*owner);
    const ExpRingMeta& meta = Meta();
    LoadValue(reader, meta.duration, m_duration);
    LoadValue(reader, meta.loop, m_loop);
    ReadTimeVarying(reader, meta.radius, m_radius);
    ReadTimeVarying(reader, meta.offset, m_offset);
    ReadTimeVarying(reader, meta.rotation, m_rotation);
    ReadTimeVarying(reader, meta.colour, m_colour);
    LoadValue(reader, meta.radiusEpsilon, m_radiusEpsilon);
    LoadValue(reader, meta.billboard, m_billboard);
    LoadValue(reader, meta.depthOffset, m_depthOffset);
    LoadValue(reader, meta.durationEpsilon, m_durationEpsilon);
    // Goes through a local because the level sits behind a setter and has another type. SetLod is
    // called only when a value was read, so otherwise the present level stays.
    char lod = static_cast<char>(GetLod());
    if (LoadValue(reader, meta.lod, lod))
        SetLod(static_cast<uint8_t>(lod));
    FXShaderProperty<FXPtr<FXShader>> shader(&meta.shader, this, GetShaderMember());
    LoadValue(reader, meta.shader, shader);
    LoadOwnShaderFromLua(state);
}

void FXExperimentalRingType::BuildProperties()
{
    // Cleared first so that a second call does not list each property twice.
    ClearProperties();
    const ExpRingMeta& meta = Meta();
    const auto add = [this](auto property) { AddProperty(std::move(property)); };
    using Float = FXMappedProperty<float>;
    using Bool = FXMappedProperty<bool>;
    using Vector = FXMappedProperty<TimeVaryingVector>;
    // Each property is given the address of a member of this type, so the properties must not be
    // used after the type is gone or be shared with another one.
    add(std::make_unique<Float>(&meta.duration, &m_duration));
    add(std::make_unique<Bool>(&meta.loop, &m_loop));
    add(std::make_unique<FXMappedProperty<TimeVaryingFloat>>(&meta.radius, &m_radius));
    add(std::make_unique<Vector>(&meta.offset, &m_offset));
    add(std::make_unique<Vector>(&meta.rotation, &m_rotation));
    add(std::make_unique<FXMappedProperty<TimeVaryingColour>>(&meta.colour, &m_colour));
    add(std::make_unique<Float>(&meta.radiusEpsilon, &m_radiusEpsilon));
    add(std::make_unique<Bool>(&meta.billboard, &m_billboard));
    add(std::make_unique<Float>(&meta.depthOffset, &m_depthOffset));
    add(std::make_unique<Float>(&meta.durationEpsilon, &m_durationEpsilon));
    add(std::make_unique<FXMappedProperty<char>>(&meta.lod, GetLodMember()));
    add(std::make_unique<FXShaderProperty<FXPtr<FXShader>>>(&meta.shader, this, GetShaderMember()));
}

void FXExperimentalRingType::PostLoad()
{
    const Math::Vector3f zero{0.0f, 0.0f, 0.0f};
    // Has to run after loading: only a curve that is still without keys gets a default, here a
    // constant radius of 1, and below no offset and no rotation. Curves with loaded keys are
    // untouched.
    if (m_radius.GetCount() == 0)
        m_radius.SetDefault(1.0f, 1.0f);
    if (m_offset.GetCount() == 0)
        m_offset.SetDefault(zero, zero);
    if (m_rotation.GetCount() == 0)
        m_rotation.SetDefault(zero, zero);
    if (m_colour.GetCount() == 0)
        m_colour.SetDefault(0xFFFFFFFFu, 0x00FFFFFFu);
    FXRenderType::PostLoad();
}

void FXExperimentalRingType::AddMemoryStats(FXMemoryStats& stats) const
{
    FXRenderType::AddMemoryStats(stats);
    // The base call accounts for the FXRenderType part, so only the extra size is added, plus the
    // keys: 8 bytes for each colour or radius key, 16 for each offset or rotation key. Two colour
    // keys and one in each other curve add 8 x 3 + 16 x 2 = 56 bytes.
    stats.bytes += sizeof(FXExperimentalRingType) - sizeof(FXRenderType) +
                   8 * (m_colour.GetCount() + m_radius.GetCount()) +
                   16 * (m_offset.GetCount() + m_rotation.GetCount());
}

FXObject* FXExperimentalRingType::CreateObject(FXObject* parent, int32_t)
{
    // Objects live in the published effect pool. Without one nothing is made, and the caller must
    // cope with null.
    FXMemory* pool = FXMemory::GetPublished();
    if (pool == nullptr)
        return nullptr;
    return FXObject::Create<FXExperimentalRingObj>(*pool, parent, this);
}

bool FXExperimentalRingType::SetupRender()
{
    // Only the first entry is set and the count passed is 1; the remaining entries are zero.
    const int32_t variants[kMaxVariants] = {1};
    SetVariants(variants, 1);
    return true;
}

// FXExperimentalRingObj

FXExperimentalRingObj::FXExperimentalRingObj(FXObject* parent, FXExperimentalRingType* type)
    : FXObject(parent, type)
{
    // This is the object's collision radius, which CollideObject reads. The drawn size is
    // m_radiusNow and does not change it.
    m_radius = 0.01f;
    Random& random = FXRandom();
    // The random number is spread from 0..1 to -1..1, so a duration of 2 with an epsilon of 0.25
    // gives a life between 1.5 and 2.5. An epsilon of 1 can give a life of 0, hence the tests for
    // m_life > 0 before dividing.
    m_life = type->m_duration *
             (1.0f + (2.0f * random.GetUnitInclusive() - 1.0f) * type->m_durationEpsilon);
    // Only ever enlarges for a positive epsilon: 0.5 gives a factor between 1 and 1.5, which then
    // stays fixed for the object's whole life.
    m_radiusFactor = 1.0f + random.GetUnitInclusive() * type->m_radiusEpsilon;
}

// Samples the four curves at position t and keeps the results, so that bounds and drawing within a
// step agree without sampling again.
void FXExperimentalRingObj::Evaluate(float t)
{
    const FXExperimentalRingType& type = Type();
    m_colourNow = type.m_colour.Evaluate(t);
    m_radiusNow = m_radiusFactor * type.m_radius.Evaluate(t);
    m_offsetNow = type.m_offset.Evaluate(t);
    m_rotationNow = type.m_rotation.Evaluate(t);
}

void FXExperimentalRingObj::Reset()
{
    Evaluate(m_age);
    // Uses the radius and offset just sampled, so it must follow Evaluate.
    ComputeBounds();
}

// The offset is measured along the object's own axes and stretched by m_length. With unrotated
// axes, a position of (10, 0, 0), an offset of (0, 2, 0) and a length of 1, the centre is (10, 2,
// 0).
Math::Vector3f FXExperimentalRingObj::Centre() const
{
    const Math::Vector3f o = m_offsetNow * m_length;
    return m_transform.Row(3) + m_transform.Row(0) * o.x + m_transform.Row(1) * o.y +
           m_transform.Row(2) * o.z;
}

bool FXExperimentalRingObj::ComputeBounds()
{
    // The base class sets the box first; what follows only widens it around the offset centre.
    FXObject::ComputeBounds();
    const Math::Vector3f centre = Centre();
    const float h = m_radiusNow * m_scale;
    m_boundsMin = {std::min(m_boundsMin.x, centre.x - h), std::min(m_boundsMin.y, centre.y - h),
                   std::min(m_boundsMin.z, centre.z - h)};
    m_boundsMax = {std::max(m_boundsMax.x, centre.x + h), std::max(m_boundsMax.y, centre.y + h),
                   std::max(m_boundsMax.z, centre.z + h)};
    return true;
}

void FXExperimentalRingObj::Update(float dt, bool subStep)
{
    if (m_finished)
        return;
    const FXExperimentalRingType& type = Type();
    // A sub-step only adds age. The end of life and the curves are dealt with on full steps.
    if (!subStep)
    {
        // A looping ring ends when it is stopped, while a stopped ring that does not loop plays on
        // to the end of its life. A life of 0 ends at the first full step.
        if ((m_stopped && type.m_loop) || m_age >= m_life)
        {
            m_finished = true;
            return;
        }
        // Sampled before the age advances, so the values belong to the start of the step: age 0.5
        // of a life of 2 reads the curves at 0.25.
        Evaluate(m_life > 0.0f ? std::min(m_age / m_life, kLifeEnd) : kLifeEnd);
    }
    m_age += dt;
    // Wrapping keeps the surplus, so the loop stays in time: a life of 2, an age of 1.9 and a step
    // of 0.3 continue at 0.2. It also keeps the age below the life, so a loop does not run out by
    // age.
    if (type.m_loop && m_life > 0.0f)
        m_age = std::fmod(m_age, m_life);
}

void FXExperimentalRingObj::BuildSquare(const FXBatchRenderer& renderer,
                                        Math::Vector3f corners[4]) const
{
    const FXExperimentalRingType& type = Type();
    Math::Vector3f centre = Centre();
    // Half the side of the square, since the corners lie at plus and minus r0 and r2 from the
    // centre.
    const float d = m_radiusNow * m_scale;
    Math::Vector3f r0{d, 0.0f, 0.0f};
    Math::Vector3f r2{0.0f, 0.0f, d};
    if (type.m_billboard)
    {
        // Positive values push the square away from the camera along the line of sight, negative
        // ones pull it nearer: seen from the origin, a centre at (0, 0, 10) with an offset of 2
        // moves to about (0, 0, 12).
        if (type.m_depthOffset != 0.0f)
            centre =
                centre + FastNormalize(centre - renderer.GetCameraPosition()) * type.m_depthOffset;
        // A billboard uses only the z angle, as a spin within its own plane. The square still lies
        // in the local x-z plane here, so the spin is about local y and must come before the
        // change to camera axes.
        r0 = TurnAboutY(r0, m_rotationNow.z);
        r2 = TurnAboutY(r2, m_rotationNow.z);
        const auto& basis = renderer.GetCameraBasis();
        const auto toWorld = [&basis](const Math::Vector3f& v)
        { return basis[0] * v.x + basis[1] * v.y + basis[2] * v.z; };
        r0 = toWorld(r0);
        r2 = toWorld(r2);
    }
    else
    {
        // The object's axes are already in world space, so these are turns about the world axes.
        // They run in the order x, y, z, and another order gives another orientation.
        const auto turn = [this](Math::Vector3f v)
        {
            v = TurnAboutX(v, m_rotationNow.x);
            v = TurnAboutY(v, m_rotationNow.y);
            return TurnAboutZ(v, m_rotationNow.z);
        };
        r0 = turn(m_transform.Row(0) * d);
        r2 = turn(m_transform.Row(2) * d);
    }
    // The corner order is shared with kU, kV and kIndices in Render: bit 1 of the index picks the
    // side along r0 and bit 0 the side along r2. Change all of them together.
    corners[0] = centre - r0 - r2;
    corners[1] = centre - r0 + r2;
    corners[2] = centre + r0 - r2;
    corners[3] = centre + r0 + r2;
}

void FXExperimentalRingObj::Render(FXRenderContext& context)
{
    const FXExperimentalRingType& type = Type();
    if (!type.IsEnabled() || !m_visible ||
        (type.GetRenderPassMask() & static_cast<uint32_t>(context.passBit)) == 0 ||
        type.GetShader() == nullptr)
        return;
    FXBatchRenderer* renderer = FXBatchRenderer::Instance();
    if (renderer == nullptr || !renderer->IsEnabled())
        return;
    // Shader and variant are chosen before the vertices are added, because AddPrimitives receives
    // neither.
    renderer->SetShader(type.GetShader());
    renderer->SetVariant(type.GetVariants(), type.GetVariantCount(), false);
    Math::Vector3f corners[4];
    BuildSquare(*renderer, corners);
    const float t = m_life > 0.0f ? std::min(m_age / m_life, kLifeEnd) : kLifeEnd;
    // Holds what the four corners have in common. It is filled once and copied, and the loop below
    // then sets position, normal and texture coordinates for each corner.
    FXVertex shared;
    shared.colour = m_colourNow;
    shared.blend[0] = type.GetBlendVarsX();
    shared.blend[1] = type.GetBlendVarsY();
    const FXShader* shader = type.GetShader();
    shared.tile[0] = shader->GetTileX();
    shared.tile[1] = shader->GetTileY();
    float extra[2] = {};
    type.GetTextureRect(shared.rect, extra);
    // The slots are told apart only by position: size, life position, then the two extra values
    // from GetTextureRect.
    shared.params[0] = m_radiusNow * m_scale;
    shared.params[1] = t;
    shared.params[2] = extra[0];
    shared.params[3] = extra[1];
    shared.flags[0] = 0.0f;
    shared.flags[1] = 0.0f;
    shared.flags[2] = type.IsFiltered() ? 1.0f : 0.0f;
    // The ring writes no lighting normal of its own: the square's facing direction.
    const Math::Vector3f facing =
        FastNormalize(Math::Cross(corners[1] - corners[0], corners[2] - corners[0]));
    static constexpr float kU[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    static constexpr float kV[4] = {1.0f, 0.0f, 1.0f, 0.0f};
    FXVertex vertices[4] = {shared, shared, shared, shared};
    for (int32_t i = 0; i < 4; ++i)
    {
        vertices[i].position = corners[i];
        vertices[i].normal = facing;
        vertices[i].u = kU[i];
        vertices[i].v = kV[i];
    }
    // Two triangles that share the edge between corners 1 and 2 and wind the same way, so both
    // face the same side.
    static constexpr uint16_t kIndices[6] = {0, 1, 2, 2, 1, 3};
    renderer->AddPrimitives(6, vertices, 4, kIndices);
    // Reached only when the square was really added; the early returns above skip the count.
    renderer->AddDisplayed();
}
