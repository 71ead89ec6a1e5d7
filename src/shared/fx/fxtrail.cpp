/*
 * Keeps a ribbon of dropped points behind a moving emitter and draws it as one textured strip. The
 * type loads its settings from Lua, fills empty curves in PostLoad and creates the objects. An
 * object holds its points in a deque, oldest at the front: Reset lays the first, Update advances
 * the clock and shortens the tail, and Render adds or moves the newest point before BuildRibbon
 * emits the strip, or BuildLine when the eye is far away. Point times are measured on the m_age
 * clock, so a shift of that clock has to be applied to the points too.
 */
#include "shared/fx/fxtrail.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "engine/velloc/velloc.h"
#include "shared/fx/bytestream.h"
#include "shared/fx/fxcollisionsurface.h"
#include "shared/fx/fxcurvefield.h"
#include "shared/fx/fxlua.h"
#include "shared/fx/fxmanager.h"
#include "shared/fx/fxmath.h"
#include "shared/fx/fxobjectmanager.h"
#include "shared/fx/fxproperties.h"
#include "shared/fx/fxrandom.h"
#include "shared/fx/fxregistration.h"
#include "shared/fx/fxrendercontext.h"

namespace
{
// Upper limit of the normalised life. Staying below 1 also protects the fade: with FadeOutTime 1
// the test t > FadeOutTime fails, so the division by 1 - FadeOutTime is not reached.
constexpr float kLifeEnd = 0.9999f;
// Compared mostly with squared lengths, where it stands for a length of 0.001. It also serves as
// the smallest time span, in seconds, that the drawing code divides by.
constexpr float kTiny = 0.000001f;
// Compared with a squared distance: an emitter within 0.01 units of its last emission counts as
// standing still.
constexpr float kStill = 0.0001f;
constexpr float kTimeStep = 0.001f;
constexpr float kAboveSurface = 0.05f;
constexpr float kInv255 = 0.003921569f;
// The usable span of one texture repeat: every repeat is drawn over [whole + 0.02, whole + 0.98].
constexpr float kRepeatSpan = 0.96f;
// Recursion limit for the seams between two neighbouring points. Depths 50 down to 0 each emit one
// seam, so a single step of u can cross at most 51 repeats.
constexpr int32_t kSeamDepth = 50;

// The meta-properties of the trail, in the order they are defined.
struct TrailMeta
{
    FXFloatMetaProperty duration{"Duration", "Effect duration in seconds", 0.01f, 100.0f};
    FXFloatMetaProperty fadeOutTime{
        "FadeOutTime", "Fraction of the duration at which the trail starts to fade out to alpha 0.",
        0.0f, 1.0f};
    FXFloatMetaProperty length{"Length", "Length, in seconds", 0.1f, 5.0f};
    FXFloatMetaProperty lengthEpsilon{"LengthEpsilon", "Length random modifier", 0.0f, 1.0f};
    FXFloatMetaProperty frameWidth{"FrameWidth", "Width a segment should be at the given age.",
                                   0.1f, 40.0f};
    FXFloatMetaProperty widthEpsilon{"WidthEpsilon", "Width random modifier", 0.0f, 1.0f};
    FXColourMetaProperty colour{"Colour", "Colour of the trail"};
    FXColourMetaProperty masterColour{"MasterColour", "Colour by age"};
    FXEnumMetaProperty billboard{
        "Billboard", "", {"Horizontal", "Vertical", "BillBoard", "FakeBillboard", "BestBillboard"}};
    FXFloatMetaProperty detail{"Detail", "", 0.05f, 1.0f};
    FXFloatMetaProperty meterPerU{"MeterPerU", "Number of meters to stretch the U coordinate in",
                                  0.0f, 1000.0f};
    FXEnumMetaProperty uAddressMode{"UAddressMode", "", {"Clamp", "Wrap"}};
    FXBoolMetaProperty randomTile{"RandomTile", "Choose a random tile"};
    FXFloatMetaProperty lineDistance{
        "LineDistance", "The distance at which the beam draws as a line", -1.0f, 1000.0f};
    FXEnumMetaProperty lighting{"Lighting", "Enables visual lighting of FX.", {"Default", "None"}};
    FXBoolMetaProperty inheritScale{"InheritScale",
                                    "Spawned particles inherit scale and length of parent"};
    FXFloatMetaProperty animationRate{"AnimationRate", "Rate of animation", 0.0f, 3.0f};
    FXEnumMetaProperty lod{"LOD",
                           "Sets the LOD of FX.",
                           {"None", "Low", "Medium", "Low and Medium", "High", "Low and High",
                            "Medium and High", "All"}};
    FXBoolMetaProperty loop{"Loop", "Looping effect"};
    FXEnumMetaProperty followTerrain{"FollowTerrain",
                                     "Force the height to the terrain height",
                                     {"None", "Water", "Land", "Terrain"}};
    FXNodeMetaProperty spawnFx{"SpawnFx", "Name of fx that will be spawned when this one collides"};
    FXNodeMetaProperty shader{"Shader", "Name of shader"};
    FXDeprecatedMetaProperty blending{"Blending"};
    FXDeprecatedMetaProperty texture{"Texture"};
    FXDeprecatedMetaProperty width{"Width"};
};

// Built on the first call and kept until the program ends. BuildProperties hands out addresses of
// its members, so it has to outlive the properties made from them.
const TrailMeta& Meta()
{
    static const TrailMeta meta;
    return meta;
}

const FXTypeFactory<FXTrailType> g_trailFactory;

float Clamp01(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

// Normalised when the squared length passes kTiny; otherwise the fallback.
Math::Vector3f NormalisedOr(const Math::Vector3f& v, const Math::Vector3f& fallback)
{
    return Math::LengthSq(v) > kTiny ? FastNormalize(v) : fallback;
}

// The colour of a point: Colour along the ribbon times MasterColour by life, alpha by the
// visibility, faded past FadeOutTime.
uint32_t PointColour(uint32_t c, uint32_t q, float visibility, float fade)
{
    uint32_t out = 0;
    for (int32_t i = 0; i < 3; ++i)
    {
        const float ci = static_cast<float>((c >> (8 * i)) & 0xFFu);
        const float qi = static_cast<float>((q >> (8 * i)) & 0xFFu);
        out |= (static_cast<uint32_t>(qi * kInv255 * ci) & 0xFFu) << (8 * i);
    }
    const float c3 = static_cast<float>(c >> 24);
    const float q3 = static_cast<float>(q >> 24);
    int32_t alpha = static_cast<int32_t>(q3 * kInv255 * visibility * c3);
    if (fade > 0.0f)
        alpha -= static_cast<int32_t>(static_cast<float>(alpha) * fade);
    alpha = std::clamp(alpha, 0, 255);
    return out | (static_cast<uint32_t>(alpha) << 24);
}

// Blends each of the four bytes on its own, so no channel carries into its neighbour. The result
// is truncated: halfway from 0 to 255 gives 127.
uint32_t LerpColour(uint32_t a, uint32_t b, float e)
{
    uint32_t out = 0;
    for (int32_t shift = 0; shift < 32; shift += 8)
    {
        const float x = static_cast<float>((a >> shift) & 0xFFu);
        const float y = static_cast<float>((b >> shift) & 0xFFu);
        const float v = std::clamp(x + (y - x) * e, 0.0f, 255.0f);
        out |= (static_cast<uint32_t>(v) & 0xFFu) << shift;
    }
    return out;
}

// Where u crosses into the next repeat between two points: the fraction e, the two seam values,
// and the shift of u; false when it stays within its repeat.
bool FindSeam(float u0, float u, float& e, float& first, float& second, float& shift)
{
    // Both ends are measured from the repeat that holds u0. The limits 0.019 and 0.981 lie just
    // outside 0.02 and 0.98, so a point placed exactly on a seam value does not count as another
    // crossing.
    const float fl = std::floor(u0);
    const float fr = u - fl;
    if (fr > 0.019f && fr < 0.981f)
        return false;
    if (u < u0)
    {
        // Falling u, for example from 1.1 to 0.7: e is (0.019 - 0.1) / -0.4 = 0.2025, the repeat
        // ends at 1.02, the next one starts at 0.98, and u moves on to 0.66 to make up for the
        // skipped 0.04.
        e = (0.019f - (u0 - fl)) / (u - u0);
        first = fl + 0.02f;
        second = fl - 0.02f;
        shift = -0.04f;
    }
    else
    {
        // Rising u, for example from 0.9 to 1.3: e is (0.981 - 0.9) / 0.4 = 0.2025, the seam
        // values are 0.98 and 1.02, and u becomes 1.34. Equal values would divide by zero, so they
        // take e = 0.
        e = u != u0 ? (0.981f - (u0 - fl)) / (u - u0) : 0.0f;
        first = std::ceil(u0) - 0.02f;
        second = std::ceil(u0) + 0.02f;
        shift = 0.04f;
    }
    e = Clamp01(e);
    return true;
}

}  // namespace

// FXTrailType

FXTrailType::FXTrailType(Dictionary::Key name, uint32_t owner) : FXRenderType(name, owner)
{
    SetLod(kFXLodAll);
}

FXTrailType::~FXTrailType()
{
    m_spawned = nullptr;
}

const FXClassInfo* FXTrailType::GetClassInfo() const
{
    return FindFXClassRecord(kClassName);
}

// The lambda fills the table once, on the first call. The prototype exists just for that time, so
// a field entry must not hold on to its address. A new member that should be stored needs an entry
// here as well as in LoadFromLua and BuildProperties.
const Reflect::FieldListTable& FXTrailType::FieldLists()
{
    static const Reflect::FieldListTable table = []
    {
        Reflect::FieldListTable made;
        const FXTrailType prototype;
        auto& list = made.CreateFieldList(4);
        list.Add(
            std::make_unique<Reflect::DataAccessFactoryReg<FXBase>>(kClassName, &g_trailFactory));
        list.AddBasic("Duration", prototype, &FXTrailType::m_duration);
        list.AddBasic("Loop", prototype, &FXTrailType::m_loop);
        list.AddBasic("RandomTile", prototype, &FXTrailType::m_randomTile);
        list.AddBasic("LengthEpsilon", prototype, &FXTrailType::m_lengthEpsilon);
        list.AddBasic("WidthEpsilon", prototype, &FXTrailType::m_widthEpsilon);
        list.AddBasic("MeterPerU", prototype, &FXTrailType::m_meterPerU);
        list.AddBasic("FollowTerrain", prototype, &FXTrailType::m_followTerrain);
        list.AddBasic("Lighting", prototype, &FXTrailType::m_lighting);
        list.AddBasic("LineDistance", prototype, &FXTrailType::m_lineDistance);
        list.AddBasic("UAddressMode", prototype, &FXTrailType::m_uAddressMode);
        list.AddBasic("Length", prototype, &FXTrailType::m_lengthSeconds);
        list.AddBasic("FadeOutTime", prototype, &FXTrailType::m_fadeOutTime);
        list.AddBasic("Billboard", prototype, &FXTrailType::m_billboard);
        list.AddBasic("Detail", prototype, &FXTrailType::m_detail);
        list.AddBasic("InheritScale", prototype, &FXTrailType::m_inheritScale);
        list.AddPointer("FXType", prototype, &FXTrailType::m_spawned);
        fx::AddCurveField<FXTrailType, TimeVaryingColour, &FXTrailType::m_colour>(list, "Colour");
        fx::AddCurveField<FXTrailType, TimeVaryingColour, &FXTrailType::m_masterColour>(
            list, "MasterColour");
        fx::AddCurveField<FXTrailType, TimeVaryingFloat, &FXTrailType::m_frameWidth>(list,
                                                                                     "FrameWidth");
        fx::AddCurveField<FXTrailType, TimeVaryingFloat, &FXTrailType::m_animationRate>(
            list, "AnimationRate");
        list.AddBaseList<FXRenderType>("FXRenderType", prototype, FXRenderType::FieldLists());
        list.AddBaseList<FXType>("FXType", prototype, FXType::FieldLists());
        return made;
    }();
    return table;
}

int32_t FXTrailType::CountTypes() const
{
    return 1 + CountSpawnedTypes(m_spawned);
}

// The base is attached before the spawned type, and Release goes the other way round. Keep the two
// mirrored when adding another owned type.
void FXTrailType::Attach(FXObjectManagerInterface* manager)
{
    FXRenderType::Attach(manager);
    AttachSpawnedType(m_spawned, manager);
}

void FXTrailType::Prepare()
{
    FXRenderType::Prepare();
    PrepareSpawnedType(m_spawned);
}

void FXTrailType::Release()
{
    ReleaseSpawnedType(m_spawned);
    FXRenderType::Release();
}

void FXTrailType::LoadFromLua(lua_State* state)
{
    // Without a state or an owning Velloc the function returns early and the members keep the
    // values they had.
    Velloc* owner = state != nullptr ? Velloc::FindOwner(state) : nullptr;
    if (owner == nullptr)
        return;
    FXVellocLuaReader reader(*owner);
    const TrailMeta& meta = Meta();
    LoadValue(reader, meta.duration, m_duration);
    LoadValue(reader, meta.length, m_lengthSeconds);
    LoadValue(reader, meta.lengthEpsilon, m_lengthEpsilon);
    LoadValue(reader, meta.widthEpsilon, m_widthEpsilon);
    ReadTimeVarying(reader, meta.colour, m_colour);
    ReadTimeVarying(reader, meta.masterColour, m_masterColour);
    LoadValue(reader, meta.fadeOutTime, m_fadeOutTime);
    LoadValue(reader, meta.billboard, m_billboard);
    LoadValue(reader, meta.detail, m_detail);
    LoadValue(reader, meta.meterPerU, m_meterPerU);
    ReadTimeVarying(reader, meta.frameWidth, m_frameWidth);
    LoadValue(reader, meta.uAddressMode, m_uAddressMode);
    LoadValue(reader, meta.randomTile, m_randomTile);
    LoadValue(reader, meta.lineDistance, m_lineDistance);
    LoadValue(reader, meta.lighting, m_lighting);
    LoadValue(reader, meta.inheritScale, m_inheritScale);
    ReadTimeVarying(reader, meta.animationRate, m_animationRate);
    // The LOD is reached through a getter and a setter, so it is read into a copy that starts with
    // the current value. SetLod runs just when LoadValue reports success.
    char lod = static_cast<char>(GetLod());
    if (LoadValue(reader, meta.lod, lod))
        SetLod(static_cast<uint8_t>(lod));
    LoadValue(reader, meta.loop, m_loop);
    LoadValue(reader, meta.followTerrain, m_followTerrain);
    // The spawned type and the shader are references to other nodes, so they are loaded through
    // temporary properties that know this type and the member to fill. They live for the length of
    // this call; BuildProperties makes the lasting ones.
    FXTypeProperty<FXPtr<FXType>> spawned(&meta.spawnFx, this, &m_spawned);
    LoadValue(reader, meta.spawnFx, spawned);
    FXShaderProperty<FXPtr<FXShader>> shader(&meta.shader, this, GetShaderMember());
    LoadValue(reader, meta.shader, shader);
    LoadOwnShaderFromLua(state);
}

void FXTrailType::BuildProperties()
{
    // Clearing first lets the function run again without listing a property twice. The properties
    // are given the addresses of members, so the type must stay at its place in memory while they
    // are in use.
    ClearProperties();
    const TrailMeta& meta = Meta();
    const auto add = [this](auto property) { AddProperty(std::move(property)); };
    using Float = FXMappedProperty<float>;
    using Bool = FXMappedProperty<bool>;
    using Char = FXMappedProperty<char>;
    using Curve = FXMappedProperty<TimeVaryingFloat>;
    using Colour = FXMappedProperty<TimeVaryingColour>;
    add(std::make_unique<Float>(&meta.duration, &m_duration));
    add(std::make_unique<Float>(&meta.length, &m_lengthSeconds));
    add(std::make_unique<Float>(&meta.lengthEpsilon, &m_lengthEpsilon));
    add(std::make_unique<Float>(&meta.widthEpsilon, &m_widthEpsilon));
    add(std::make_unique<Colour>(&meta.colour, &m_colour));
    add(std::make_unique<Colour>(&meta.masterColour, &m_masterColour));
    add(std::make_unique<Float>(&meta.fadeOutTime, &m_fadeOutTime));
    add(std::make_unique<Char>(&meta.billboard, &m_billboard));
    add(std::make_unique<Float>(&meta.detail, &m_detail));
    add(std::make_unique<Float>(&meta.meterPerU, &m_meterPerU));
    add(std::make_unique<Curve>(&meta.frameWidth, &m_frameWidth));
    add(std::make_unique<Char>(&meta.uAddressMode, &m_uAddressMode));
    add(std::make_unique<Bool>(&meta.randomTile, &m_randomTile));
    add(std::make_unique<Float>(&meta.lineDistance, &m_lineDistance));
    add(std::make_unique<Char>(&meta.lighting, &m_lighting));
    add(std::make_unique<Bool>(&meta.inheritScale, &m_inheritScale));
    add(std::make_unique<Curve>(&meta.animationRate, &m_animationRate));
    add(std::make_unique<Char>(&meta.lod, GetLodMember()));
    add(std::make_unique<Bool>(&meta.loop, &m_loop));
    add(std::make_unique<Char>(&meta.followTerrain, &m_followTerrain));
    add(std::make_unique<FXTypeProperty<FXPtr<FXType>>>(&meta.spawnFx, this, &m_spawned));
    add(std::make_unique<FXShaderProperty<FXPtr<FXShader>>>(&meta.shader, this, GetShaderMember()));
    add(std::make_unique<FXMappedProperty<int32_t>>(&meta.blending, GetBlendModeMember()));
    add(std::make_unique<Float>(&meta.width, &m_width));
}

// Curves that came without keys get two default values here, so the drawing code can evaluate them
// without checking for an empty curve. Curves with keys are left alone.
void FXTrailType::PostLoad()
{
    if (m_colour.GetCount() == 0)
        m_colour.SetDefault(0xFFFFFFFFu, 0x00FFFFFFu);
    if (m_masterColour.GetCount() == 0)
        m_masterColour.SetDefault(0xFFFFFFFFu, 0xFFFFFFFFu);
    if (m_animationRate.GetCount() == 0)
        m_animationRate.SetDefault(1.0f, 1.0f);
    // Width is set to 1 whatever was loaded. The ribbon takes its width from FrameWidth, the
    // object's random width factor and its scale.
    m_width = 1.0f;
    if (m_frameWidth.GetCount() == 0)
        m_frameWidth.SetDefault(1.0f, 1.0f);
    FXRenderType::PostLoad();
}

void FXTrailType::AddMemoryStats(FXMemoryStats& stats) const
{
    FXRenderType::AddMemoryStats(stats);
    const size_t keys = m_colour.GetCount() + m_masterColour.GetCount() + m_frameWidth.GetCount() +
                        m_animationRate.GetCount();
    // Counts the bytes this class adds on top of FXRenderType, plus 8 for each key of the four
    // curves. A new curve has to be added to the key sum above.
    stats.bytes += sizeof(FXTrailType) - sizeof(FXRenderType) + 8 * keys;
    AddSpawnedTypeMemoryStats(m_spawned, stats);
}

// The trail's own duration plus that of the spawned type. The object compares its age with
// m_duration alone, so it may finish before this total has passed.
float FXTrailType::GetDuration() const
{
    float duration = m_duration;
    return duration + SpawnedTypeDuration(m_spawned);
}

// Returns null when no pool is published, which callers have to expect. The level is handed to the
// object, which uses it when it creates its own child.
FXObject* FXTrailType::CreateObject(FXObject* parent, int32_t level)
{
    FXMemory* pool = FXMemory::GetPublished();
    if (pool == nullptr)
        return nullptr;
    return FXObject::Create<FXTrailObj>(*pool, parent, this, level);
}

bool FXTrailType::SetupRender()
{
    // The list starts with 1; Wrap adds 2 and any lighting but None adds 0, so a wrapped, lit
    // trail gets {1, 2, 0}. FillShared writes the same two settings into the vertex flags, so a
    // change to either condition belongs in both places.
    int32_t variants[kMaxVariants] = {1};
    int32_t count = 1;
    if (m_uAddressMode == kWrap)
        variants[count++] = 2;
    if (m_lighting != kLightingNone)
        variants[count++] = 0;
    SetVariants(variants, count);
    return true;
}

// Surface alignment

void AlignToSurface(const Math::Vector3f& normal, Math::Vector3f& second, Math::Vector3f& first)
{
    const float normalLength = std::sqrt(Math::LengthSq(normal));
    const Math::Vector3f n = FastNormalize(normal);
    const Math::Vector3f s = FastNormalize(second);
    const Math::Vector3f projected = FastNormalize(second - n * (normalLength * Math::Dot(s, n)));
    first = FastNormalize(Math::Cross(projected, normal));
    second = projected;
}

// FXTrailObj

FXTrailObj::FXTrailObj(FXObject* parent, FXTrailType* type, int32_t level)
    : FXObject(parent, type),
      m_segments(std::make_unique<std::deque<TrailSegment>>()),
      m_level(level)
{
    // The draws come from the shared effects generator: the tile if RandomTile is set, then
    // length, then width. Adding or reordering draws changes the values that later effects
    // receive.
    Random& random = FXRandom();
    if (type->m_randomTile)
        m_tile = random.GetUnitInclusive();
    // The random factor runs from 1 - epsilon to 1 + epsilon. A Length of 2 seconds with an
    // epsilon of 0.25 gives a trail between 1.5 and 2.5 seconds long; the width factor below works
    // the same way.
    m_trailLength = type->m_lengthSeconds *
                    (1.0f - (2.0f * random.GetUnitInclusive() - 1.0f) * type->m_lengthEpsilon);
    m_widthScale = 1.0f - (2.0f * random.GetUnitInclusive() - 1.0f) * type->m_widthEpsilon;
}

FXTrailObj::~FXTrailObj()
{
    m_segments->clear();
}

// Takes the low 15 bits of the state and maps them to -0.5 to 0.5. The state must start nonzero,
// because xorshift never leaves zero.
float FXTrailObj::NextSideValue()
{
    // xorshift32: the trail's own presentation generator, apart from the effects' draw order.
    m_sideState ^= m_sideState << 13;
    m_sideState ^= m_sideState >> 17;
    m_sideState ^= m_sideState << 5;
    return static_cast<float>(m_sideState & 0x7FFFu) / 32767.0f - 0.5f;
}

// Creates the spawned effect as a child of this object, unless the type refuses the level, the
// nesting is too deep or no object can be made. The nesting test limits chains of types that spawn
// one another. The pointer is not kept here; the child learns its parent on creation, and Reset
// looks at m_firstChild to avoid making a second one.
void FXTrailObj::SpawnChild()
{
    const FXTrailType& type = Type();
    FXType* spawned = type.m_spawned.Get();
    if (spawned == nullptr || !spawned->AllowsLevel(static_cast<uint8_t>(m_level)))
        return;
    if (FXObjectNestedTooDeep(m_parent))
        return;
    FXObject* child = spawned->CreateObject(this, m_level);
    if (child == nullptr)
        return;
    child->SetTransform(m_transform);
    child->SetVisible(m_visible);
    if (type.m_inheritScale)
    {
        child->SetLength(m_length);
        child->SetScale(m_scale);
    }
}

void FXTrailObj::Reset()
{
    if (m_firstChild == nullptr)
        SpawnChild();
    ResetChildren();
    Math::Matrix43f copy = m_transform;
    // The deque has to be empty before AddSegment, which would otherwise compare the new point
    // with old ones and might merge it. AddSegment may tilt the two axes onto the surface, so they
    // are written back into the transform afterwards. The position row keeps the emitter's own
    // height.
    m_segments->clear();
    Math::Vector3f first = copy.Row(0);
    Math::Vector3f second = copy.Row(1);
    AddSegment(copy.Row(3), first, second);
    copy.SetRow(0, first);
    copy.SetRow(1, second);
    SetTransform(copy);
    ComputeBounds();
}

// The box starts at the emitter and grows over the centres of the points. Without points it
// returns false and leaves the stored bounds as they were.
bool FXTrailObj::ComputeBounds()
{
    if (m_segments->empty())
        return false;
    Math::Vector3f lo = m_transform.Row(3);
    Math::Vector3f hi = lo;
    for (const TrailSegment& segment : *m_segments)
    {
        const Math::Vector3f& p = segment.position;
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    m_boundsMin = lo;
    m_boundsMax = hi;
    return true;
}

// Returns false, with every argument untouched, when the type follows nothing or no collision
// surface exists. Otherwise it puts the position 0.05 above the surface point and aligns the axes.
// Over the wrong kind of surface the visibility becomes 0, which makes the point transparent in
// PointColour instead of leaving it out, so the ribbon stays connected.
bool FXTrailObj::FollowSurface(Math::Vector3f& position, Math::Vector3f& first,
                               Math::Vector3f& second, float& visibility, bool keepVisibility) const
{
    const char follow = Type().m_followTerrain;
    if (follow == FXTrailType::kFollowNone)
        return false;
    const FXCollisionSurface* surface = FXManager::GetCollisionSurface();
    if (surface == nullptr)
        return false;
    FXContact contact;
    surface->GetSurfacePoint(position, contact, FXCollisionSurface::kFlagWater);
    position = contact.position + Math::Vector3f{0.0f, kAboveSurface, 0.0f};
    AlignToSurface(contact.normal, second, first);
    if (follow == FXTrailType::kFollowTerrain)
        visibility = 1.0f;
    else
    {
        const FXContact::Kind wanted =
            follow == FXTrailType::kFollowWater ? FXContact::Water : FXContact::Ground;
        // With keepVisibility a matching surface leaves the value alone, so a moving head keeps
        // the average made when points were merged. A wrong surface hides the point in either
        // case.
        if (contact.kind != wanted)
            visibility = 0.0f;
        else if (!keepVisibility)
            visibility = 1.0f;
    }
    return true;
}

void FXTrailObj::AddSegment(const Math::Vector3f& position, Math::Vector3f& first,
                            Math::Vector3f& second)
{
    // Stores the emitter's position before any lift to the surface. Render measures the next
    // movement from here, so both ends of that distance belong to the emitter.
    m_lastEmission = position;
    TrailSegment segment;
    segment.time = m_age;
    segment.uDistance = m_travelled;
    segment.position = position;
    FollowSurface(segment.position, first, second, segment.visibility, false);
    segment.firstAxis = first;
    segment.secondAxis = second;
    std::deque<TrailSegment>& segments = *m_segments;
    const size_t n = segments.size();
    if (n >= 2)
    {
        TrailSegment& last = segments[n - 1];
        const TrailSegment& before = segments[n - 2];
        // A new point that continues the line of the last two moves the last one forward instead
        // of growing the deque. The high level accepts a bend of about 1.1 degrees (cosine above
        // 0.9998), the others about 8 degrees (above 0.99), so distant trails use fewer points.
        const Math::Vector3f a = Math::Normalized(before.position - last.position);
        const Math::Vector3f b = Math::Normalized(last.position - segment.position);
        const float tolerance = m_level == kFXLodHigh ? 0.0002f : 0.01f;
        if (Math::Dot(a, b) > 1.0f - tolerance)
        {
            last.time = segment.time;
            last.position = segment.position;
            last.firstAxis = segment.firstAxis;
            last.secondAxis = segment.secondAxis;
            // The merged point stands for both, so a visible and a hidden one give 0.5.
            last.visibility = (last.visibility + segment.visibility) * 0.5f;
            return;
        }
    }
    segments.push_back(segment);
}

// Drags the newest point along with the emitter between two emissions. The deque must not be
// empty. The time is set to the current age, so the head stays the newest point, and its distance
// grows by the length of the step.
void FXTrailObj::MoveHead(const Math::Vector3f& position, Math::Vector3f& first,
                          Math::Vector3f& second)
{
    TrailSegment& head = m_segments->back();
    head.uDistance += Math::Length(position - head.position);
    head.position = position;
    if (!FollowSurface(head.position, first, second, head.visibility, true))
        head.visibility = 1.0f;
    head.firstAxis = first;
    head.secondAxis = second;
    head.time = m_age;
}

// Moves the old end of the ribbon forward by dt seconds. Update calls it once the trail is older
// than its length, so the front point's time advances as fast as m_age and the ribbon keeps its
// length in seconds. Steps of 0.001 seconds or less change nothing.
void FXTrailObj::TrimTail(float dt)
{
    std::deque<TrailSegment>& segments = *m_segments;
    if (dt <= kTimeStep || segments.empty())
        return;
    const float duration = Type().m_duration;
    const size_t n = segments.size();
    if (n >= 2)
    {
        // Counts the points at the front that are used up: the next one is reached within this
        // step, the point is past the duration or the trail length, or two share one time. The
        // loop stops before the last point, which therefore survives.
        size_t k = 0;
        while (k + 1 < n)
        {
            const TrailSegment& a = segments[k];
            const TrailSegment& b = segments[k + 1];
            const bool expired = dt - (b.time - a.time) >= kTimeStep ||
                                 m_age - a.time >= duration || m_age - a.time >= m_trailLength ||
                                 b.time == a.time;
            if (!expired)
                break;
            ++k;
        }
        // The last used-up point stays as the front, because the blend below needs a start for the
        // stretch up to the next one. With k = 3 two points go and the third is moved.
        if (k > 1)
            segments.erase(segments.begin(), segments.begin() + static_cast<ptrdiff_t>(k - 1));
    }
    if (segments.size() >= 2)
    {
        TrailSegment& front = segments[0];
        const TrailSegment& next = segments[1];
        const float gap = next.time - front.time;
        // A gap this small would make dt / gap huge or divide by zero, so the front is dropped and
        // its neighbour becomes the tail.
        if (gap <= kTimeStep)
        {
            segments.pop_front();
            segments.front().time += dt;
            return;
        }
        // The front slides towards its neighbour by the share of the gap that has passed. With dt
        // 0.02 and a gap of 0.1 it goes a fifth of the way. Its distance grows by the same
        // stretch, so a texture laid out in metres stays in place while the tail shrinks.
        const float f = dt / gap;
        const Math::Vector3f old = front.position;
        front.position = front.position * (1.0f - f) + next.position * f;
        front.firstAxis = front.firstAxis * (1.0f - f) + next.firstAxis * f;
        front.secondAxis = front.secondAxis * (1.0f - f) + next.secondAxis * f;
        front.visibility = front.visibility * (1.0f - f) + next.visibility * f;
        front.time += dt;
        front.uDistance += Math::Length(front.position - old);
        return;
    }
    segments.front().time += dt;
}

void FXTrailObj::Update(float dt, bool subStep)
{
    // Children are updated before the finished test, so a spawned effect goes on after its trail
    // has ended.
    UpdateChildren(dt, subStep);
    if (m_finished)
        return;
    const FXTrailType& type = Type();
    const FXManager* manager = FXManager::Instance();
    if (manager != nullptr && manager->GetObjectManager() != nullptr)
    {
        const Math::Vector3f offset =
            m_transform.Row(3) - manager->GetObjectManager()->m_viewerPosition;
        // Compared with squared limits, which saves the square root. The level chosen here sets
        // how readily AddSegment merges points.
        const float d = Math::LengthSq(offset);
        m_level = d < static_cast<float>(manager->GetNearDistanceSq())  ? kFXLodHigh
                  : d < static_cast<float>(manager->GetFarDistanceSq()) ? kFXLodMedium
                                                                        : kFXLodLow;
    }
    m_age += dt;
    // A looping trail wraps only over a positive duration; one of duration 0 finishes below.
    if (type.m_loop && !m_stopped && type.m_duration > 0.0f)
    {
        while (m_age >= type.m_duration)
        {
            // The points are shifted together with the clock, so their ages survive the wrap. With
            // a duration of 10, an age of 10.02 and a point at 9.5, the new values are 0.02 and
            // -0.5, and the point is still 0.52 seconds old. Negative times are therefore normal
            // in a looping trail.
            for (TrailSegment& segment : *m_segments) segment.time -= type.m_duration;
            m_age -= type.m_duration;
            TrimTail(dt);
        }
    }
    if (m_age > type.m_duration)
    {
        m_finished = true;
        return;
    }
    if (m_age > m_trailLength)
        TrimTail(dt);
    // A random tile chosen in the constructor stays fixed. Otherwise m_tile is the running
    // animation phase, which FillShared passes to the vertices.
    if (!type.m_randomTile)
    {
        const float t =
            type.m_duration > 0.0f ? std::min(m_age / type.m_duration, kLifeEnd) : kLifeEnd;
        AdvancePhase(type.m_animationRate, m_tile, t, dt, type.m_duration);
    }
}

void FXTrailObj::Render(FXRenderContext& context)
{
    const FXTrailType& type = Type();
    if (!type.IsEnabled() || !m_visible ||
        (type.GetRenderPassMask() & static_cast<uint32_t>(context.passBit)) == 0)
        return;
    // Children are drawn before the tests on the trail's own state, so they still appear when the
    // trail is finished or has no shader.
    RenderChildren(context, false);
    if (m_finished || type.GetShader() == nullptr)
        return;
    FXBatchRenderer* renderer = FXBatchRenderer::Instance();
    if (renderer == nullptr || !renderer->IsEnabled())
        return;
    renderer->SetShader(type.GetShader());
    renderer->SetVariant(type.GetVariants(), type.GetVariantCount(), false);
    const Math::Matrix43f copy = m_transform;
    const Math::Vector3f position = copy.Row(3);
    Math::Vector3f first = copy.Row(0);
    Math::Vector3f second = copy.Row(1);
    // A squared distance, as are the limits it meets below: a Detail of 0.1 asks for a new point
    // after about 0.32 units. Points are added here and not in Update, so the early returns above
    // also stop the ribbon from growing.
    float moved = Math::LengthSq(position - m_lastEmission);
    m_travelled += std::sqrt(moved);
    // A single point cannot form a strip, so the first real movement adds a second one even below
    // Detail. Setting moved to 0 keeps the branches below from handling the same step again.
    if (m_segments->size() == 1 && moved > kStill)
    {
        AddSegment(position, first, second);
        moved = 0.0f;
    }
    if (moved > type.m_detail || m_segments->empty())
        AddSegment(position, first, second);
    else if (moved > kStill)
        MoveHead(position, first, second);
    BuildRibbon(*renderer);
    renderer->AddDisplayed();
}

// Keeps a point's u away from whole numbers, where one texture repeat meets the next. With
// MeterPerU it moves inside its own repeat: 1.99 becomes 1.98. Without it, u is first pushed
// across the seam and then caught by the limits below, so 0 goes to -0.02 and ends at 0.02.
float FXTrailObj::KeepUOffSeam(float u) const
{
    const bool perMetre = Type().m_meterPerU > 0.0f;
    const float fl = std::floor(u);
    const float ce = std::ceil(u);
    const float fr = u - fl;
    if (fr <= 0.019f)
        u = perMetre ? fl + 0.02f : fl - 0.02f;
    else if (fr >= 0.979f)
        u = perMetre ? ce - 0.02f : ce + 0.02f;
    if (u < 0.02f)
        u = 0.02f;
    else if (u > ce - 0.02f)
        u = ce - 0.02f;
    return u;
}

// Fills the vertex fields that are the same along the whole trail; position, normal, colour, u and
// v are left to the callers. The shader is used without a test, which relies on Render returning
// early when there is none.
void FXTrailObj::FillShared(FXVertex& vertex) const
{
    const FXTrailType& type = Type();
    vertex.blend[0] = type.GetBlendVarsX();
    vertex.blend[1] = type.GetBlendVarsY();
    const FXShader* shader = type.GetShader();
    vertex.tile[0] = shader->GetTileX();
    vertex.tile[1] = shader->GetTileY();
    float extra[2] = {};
    type.GetTextureRect(vertex.rect, extra);
    vertex.params[0] = 0.0f;
    vertex.params[1] = m_tile;
    vertex.params[2] = extra[0];
    vertex.params[3] = extra[1];
    vertex.flags[0] = type.m_uAddressMode == FXTrailType::kWrap ? -1.0f : 0.0f;
    vertex.flags[1] = type.m_lighting != FXTrailType::kLightingNone ? 1.0f : 0.0f;
    vertex.flags[2] = type.IsFiltered() ? 1.0f : 0.0f;
}

// Splits the stretch between two rows wherever u enters another repeat. Each seam adds two triples
// at the same place, one ending the old repeat and one starting the new, so the jump in u falls on
// triangles without area. From 0.9 to 1.3 it emits 0.98 and 1.02 and leaves the caller's u at
// 1.34.
void FXTrailObj::EmitRibbonSeams(FXBatchRenderer& renderer, const FXVertex* previous,
                                 const FXVertex* row, float& u, int32_t depth)
{
    float e = 0.0f;
    float first = 0.0f;
    float second = 0.0f;
    float shift = 0.0f;
    if (!FindSeam(previous[0].u, u, e, first, second, shift))
        return;
    u += shift;
    std::array<FXVertex, 3> seam{previous[0], previous[1], previous[2]};
    for (size_t i = 0; i < seam.size(); ++i)
    {
        seam[i].position = previous[i].position + (row[i].position - previous[i].position) * e;
        seam[i].normal = previous[i].normal + (row[i].normal - previous[i].normal) * e;
        seam[i].colour = LerpColour(previous[i].colour, row[i].colour, e);
        seam[i].u = first;
    }
    renderer.AddRibbonTriple(seam.data());
    for (FXVertex& vertex : seam) vertex.u = second;
    renderer.AddRibbonTriple(seam.data());
    // The second triple becomes the start of the remaining stretch, so a step over several repeats
    // gets one seam for each until the depth runs out.
    if (depth - 1 >= 0)
        EmitRibbonSeams(renderer, seam.data(), row, u, depth - 1);
}

// The same rule as EmitRibbonSeams with one vertex per point. The normal and v are taken from the
// previous vertex, as both are constant along a line.
void FXTrailObj::EmitLineSeams(FXBatchRenderer& renderer, const FXVertex& previous,
                               const FXVertex& vertex, float& u, int32_t depth)
{
    float e = 0.0f;
    float first = 0.0f;
    float second = 0.0f;
    float shift = 0.0f;
    if (!FindSeam(previous.u, u, e, first, second, shift))
        return;
    u += shift;
    FXVertex seam = previous;
    seam.position = previous.position + (vertex.position - previous.position) * e;
    seam.colour = LerpColour(previous.colour, vertex.colour, e);
    seam.u = first;
    renderer.AddStripVertex(seam);
    seam.u = second;
    renderer.AddStripVertex(seam);
    if (depth - 1 >= 0)
        EmitLineSeams(renderer, seam, vertex, u, depth - 1);
}

void FXTrailObj::BuildRibbon(FXBatchRenderer& renderer)
{
    const std::deque<TrailSegment>& segments = *m_segments;
    const size_t n = segments.size();
    // Two newest points at the same place give no direction for the ribbon, so nothing is drawn.
    if (n < 2 || segments[n - 1].position == segments[n - 2].position)
        return;
    const FXTrailType& type = Type();
    const size_t m = std::min(n, static_cast<size_t>(FXTrailType::kMaxDrawnSegments));
    const TrailSegment& head = segments[m - 1];
    const TrailSegment& tail = segments[0];
    const Math::Vector3f eye = renderer.GetCameraPosition();
    // A negative LineDistance turns the line form off. Otherwise the eye's distance to the
    // straight segment from tail to head decides, compared as squares; a value of 0 selects the
    // line at any distance.
    if (type.m_lineDistance >= 0.0f &&
        SquaredDistanceToSegment(tail.position, head.position, eye) >=
            type.m_lineDistance * type.m_lineDistance)
    {
        BuildLine(renderer);
        return;
    }
    float span = std::min(head.time - tail.time, m_trailLength);
    // Written as a negated comparison so that a NaN is replaced too. The span divides the ages in
    // the loop below.
    if (!(span > kTiny))
        span = kTiny;
    const float t = type.m_duration > 0.0f ? std::min(m_age / type.m_duration, kLifeEnd) : kLifeEnd;
    const bool perMetre = type.m_meterPerU > 0.0f;
    const float u0 = perMetre ? head.uDistance / type.m_meterPerU : 0.02f;
    const float u1 = perMetre ? tail.uDistance / type.m_meterPerU
                              : std::max(0.98f, (head.time - tail.time) / span);
    // Room for one triple per point and two per seam, estimated from the range of u. Ten points
    // over a range of 2.98 need ceil(2.98 / 0.96) = 4 seams, so k is 18 and the strip asks for 57
    // and 216. The estimate must not fall below what the loop emits.
    const int32_t k = static_cast<int32_t>(m) +
                      2 * static_cast<int32_t>(std::ceil(std::fabs(u1 - u0) / kRepeatSpan));
    renderer.BeginStrip(FXBatchRenderer::kStripTriangles, 3 * k + 3, 12 * k);

    const Math::Vector3f zAxis{0.0f, 0.0f, 1.0f};
    const Math::Vector3f v =
        NormalisedOr(eye - head.position, NormalisedOr(renderer.GetCameraForward(), zAxis));
    Math::Vector3f s = Math::Cross(v, head.secondAxis);
    if (Math::LengthSq(s) > kTiny)
        s = FastNormalize(s);
    else
    {
        const float rx = NextSideValue();
        const float ry = NextSideValue();
        const float rz = NextSideValue();
        // The second axis points along the view, so their cross product gives no side. The cross
        // product of v with v + r equals that of v with r, so a random r yields some direction at
        // right angles to the view.
        s = Math::Cross(v, v + Math::Vector3f{rx, ry, rz});
        if (Math::LengthSq(s) > kTiny)
            s = FastNormalize(s);
    }
    // Rises from 0 at FadeOutTime towards 1 at the end of life: with FadeOutTime 0.8 and t = 0.9
    // the fade is one half.
    const float fade =
        t > type.m_fadeOutTime ? (t - type.m_fadeOutTime) / (1.0f - type.m_fadeOutTime) : 0.0f;
    const uint32_t master = type.m_masterColour.Evaluate(t);

    FXVertex shared;
    FillShared(shared);
    // The rows before the first point have no position yet. They start with the u that the first
    // point will get, so FindSeam reports no crossing there and the unset position is not blended
    // in.
    std::array<FXVertex, 3> previous{shared, shared, shared};
    for (size_t j = 0; j < previous.size(); ++j)
    {
        previous[j].u = KeepUOffSeam(u0);
        previous[j].v = 0.5f * static_cast<float>(j);
    }
    std::array<FXVertex, 3> row{shared, shared, shared};
    Math::Vector3f view = v;
    const bool ownModes = type.m_billboard == FXTrailType::kHorizontal ||
                          type.m_billboard == FXTrailType::kVertical ||
                          type.m_billboard == FXTrailType::kBillboard ||
                          type.m_billboard == FXTrailType::kBestBillboard;
    // The fake billboard turns every point's side across the newest step, seen from the eye.
    if (!ownModes && m >= 2 && head.position != segments[m - 2].position)
    {
        const Math::Vector3f w = Math::Cross(v, head.position - segments[m - 2].position);
        // A step straight towards the eye has a zero cross product, in which case the side found
        // above remains.
        if (Math::LengthSq(w) > 0.0f)
            s = FastNormalize(w);
    }
    // Runs from the head back to the oldest point. The decrement inside the test lets the unsigned
    // index reach 0 without wrapping round.
    for (size_t i = m; i-- > 0;)
    {
        const TrailSegment& segment = segments[i];
        // Two different scales: a runs from 0 at the head to 1 at the tail and drives Colour,
        // while g measures the same age against the whole duration and drives FrameWidth. A point
        // 0.5 seconds behind the head, with a span of 1 and a duration of 10, has a = 0.5 and g =
        // 0.05.
        const float a = Clamp01((head.time - segment.time) / span);
        const float g =
            type.m_duration > 0.0f ? Clamp01((head.time - segment.time) / type.m_duration) : 1.0f;
        const float h = type.m_frameWidth.Evaluate(g) * m_widthScale * m_scale * 0.5f;
        Math::Vector3f side = s;
        switch (type.m_billboard)
        {
            case FXTrailType::kHorizontal:
                side = segment.firstAxis;
                break;
            case FXTrailType::kVertical:
                side = Math::Cross(segment.secondAxis, segment.firstAxis);
                break;
            case FXTrailType::kBillboard:
            {
                view = NormalisedOr(eye - segment.position, view);
                // When the point's axis is within about 11 degrees of the view, the cross product
                // is unreliable and the side of the preceding point is used. Both s and view carry
                // over between points, so the order of the loop matters here.
                if (std::fabs(Math::Dot(segment.secondAxis, view)) <= 0.98f)
                {
                    Math::Vector3f w = Math::Cross(view, segment.secondAxis);
                    if (Math::LengthSq(w) > kTiny)
                    {
                        w = FastNormalize(w);
                        // Opposite signs at neighbouring points would swap the two edges and twist
                        // the ribbon, so the new side is turned to agree with the last one.
                        if (Math::Dot(w, s) < 0.0f)
                            w = -w;
                        s = w;
                    }
                }
                side = s;
                break;
            }
            case FXTrailType::kBestBillboard:
                // Each point gets its own side from its own view here, with nothing carried over
                // from its neighbour.
                view = FastNormalize(eye - segment.position);
                side = FastNormalize(Math::Cross(view, segment.secondAxis));
                break;
            default:  // FakeBillboard, and any other value of a damaged file: one side for all
                side = s;
                break;
        }
        const uint32_t colour =
            PointColour(type.m_colour.Evaluate(a), master, segment.visibility, fade);
        float u = perMetre ? segment.uDistance / type.m_meterPerU : std::clamp(a, 0.02f, 0.98f);
        u = KeepUOffSeam(u);
        const Math::Vector3f edge = side * h;
        row[0].position = segment.position + edge;
        row[1].position = segment.position;
        row[2].position = segment.position - edge;
        // The edge normals point outwards and the centre normal towards the eye as seen from the
        // head.
        row[0].normal = side;
        row[1].normal = v;
        row[2].normal = -side;
        for (size_t j = 0; j < row.size(); ++j)
        {
            row[j].colour = colour;
            row[j].v = 0.5f * static_cast<float>(j);
        }
        // Has to run before u is written into the row, because every seam shifts u by 0.04. It
        // reads just position, normal and colour from the row, whose u is still the one of the
        // preceding point.
        EmitRibbonSeams(renderer, previous.data(), row.data(), u, kSeamDepth);
        for (FXVertex& vertex : row) vertex.u = u;
        renderer.AddRibbonTriple(row.data());
        // The finished row, with its shifted u, is the start for the next stretch.
        previous = row;
    }
}

// The distant form of the ribbon: one vertex per point and no width. It uses the same fade, seam
// rule and head-to-tail order as BuildRibbon, so changes to those usually belong in both.
void FXTrailObj::BuildLine(FXBatchRenderer& renderer)
{
    const std::deque<TrailSegment>& segments = *m_segments;
    const size_t n = segments.size();
    if (n < 2)
        return;
    const FXTrailType& type = Type();
    const size_t m = std::min(n, static_cast<size_t>(FXTrailType::kMaxDrawnSegments));
    const TrailSegment& head = segments[m - 1];
    const TrailSegment& tail = segments[0];
    float span = std::min(head.time - tail.time, m_trailLength);
    if (!(span > kTiny))
        span = kTiny;
    const float t = type.m_duration > 0.0f ? std::min(m_age / type.m_duration, kLifeEnd) : kLifeEnd;
    const float fade =
        t > type.m_fadeOutTime ? (t - type.m_fadeOutTime) / (1.0f - type.m_fadeOutTime) : 0.0f;
    // An eye on the newest point keeps the previous direction instead of dividing by zero.
    const Math::Vector3f toEye = renderer.GetCameraPosition() - head.position;
    if (Math::LengthSq(toEye) > 0.0f)
        m_lineView = Math::Normalized(toEye);
    const bool perMetre = type.m_meterPerU > 0.0f;
    const float u0 = perMetre ? head.uDistance / type.m_meterPerU : 0.0f;
    const float u1 =
        perMetre ? tail.uDistance / type.m_meterPerU : Clamp01((head.time - tail.time) / span);
    // One vertex per point, one spare and two per seam. Ten points over a u range of 2.98 give 10
    // + 1 + 8 = 19.
    const int32_t k = static_cast<int32_t>(m) + 1 +
                      2 * static_cast<int32_t>(std::ceil(std::fabs(u1 - u0) / kRepeatSpan));
    renderer.BeginStrip(FXBatchRenderer::kStripLines, k, 2 * k);
    const uint32_t master = type.m_masterColour.Evaluate(t);
    FXVertex previous;
    FillShared(previous);
    // As in BuildRibbon, the start gets the first point's own u, so no seam is blended from a
    // vertex without a position.
    previous.u = KeepUOffSeam(u0);
    previous.v = 0.5f;
    for (size_t i = m; i-- > 0;)
    {
        const TrailSegment& segment = segments[i];
        const float a = Clamp01((head.time - segment.time) / span);
        // Copying the previous vertex brings along the shared fields and v; position, normal,
        // colour and u are replaced below.
        FXVertex vertex = previous;
        vertex.position = segment.position;
        vertex.normal = m_lineView;
        vertex.colour = PointColour(type.m_colour.Evaluate(a), master, 1.0f, fade);
        float u = perMetre ? segment.uDistance / type.m_meterPerU : a;
        u = KeepUOffSeam(u);
        EmitLineSeams(renderer, previous, vertex, u, kSeamDepth);
        vertex.u = u;
        renderer.AddStripVertex(vertex);
        previous = vertex;
    }
}
