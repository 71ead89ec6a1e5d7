/*
 * Draws a textured beam that ages, follows curves over its life and ends up as one strip of
 * vertices. The type holds the authored settings, filled through reflected fields or Lua, and
 * PostLoad supplies defaults for curves without keys. An object fixes its random variation when
 * constructed, then Reset or Update samples the curves into stored current values, which Render
 * depends on. Render asks BuildGeometry for centre points, made by recursive midpoint splitting
 * with extra points at texture tile edges, and turns each into a line vertex or a three-vertex
 * ribbon row.
 */
#include "shared/fx/fxbeam.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>

#include "engine/velloc/velloc.h"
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
// Update caps the normalised age here, so the curves are sampled just short of 1.
constexpr float kLifeEnd = 0.9999f;
// Returned by Subdivide when it added no point. Zero or a negative number would not do, since both
// are ordinary U values.
constexpr float kNothingWritten = FLT_MAX;
// Distance in U kept on either side of a tile edge: a rising break at U = 1 writes 0.99 and then
// 1.01 at the same position.
constexpr float kBreakGap = 0.01f;
// Tile breaks one stretch can hold at most (a damaged U range cannot run away).
constexpr int32_t kMaxBreaks = 4096;

// Names, ranges and enum labels shared by LoadFromLua and BuildProperties, so both describe a
// setting the same way.
struct BeamMeta
{
    FXFloatMetaProperty duration{"Duration", "Effect duration in seconds", 0.01f, 30.0f};
    FXBoolMetaProperty loop{"Loop", "Looping effect"};
    FXVectorMetaProperty offset{"Offset", "", -20.0f, 20.0f};
    FXFloatMetaProperty length{"Length", "Length of beam.", 0.0f, 1000.0f};
    FXFloatMetaProperty noise{"Noise", "Amount of noise.", 0.0f, 1.0f};
    FXFloatMetaProperty segments{"Segments", "Number of segments in beam (to be used with noise).",
                                 1.0f, 10.0f};
    FXFloatMetaProperty uOffset{"Texture_U_Offset", "", -10.0f, 10.0f};
    FXFloatMetaProperty uRepeat{"Texture_U_Repeat", "", 0.0f, 100.0f};
    FXFloatMetaProperty metresPerU{
        "Texture_Meter_PerU", "Number of meters to stretch the U coordinate in", 0.0f, 1000.0f};
    FXFloatMetaProperty uSpeed{"Texture_U_Speed", "U speed, only used if a U Per Meter is set",
                               -1000.0f, 1000.0f};
    FXFloatMetaProperty width{"Width", "", 0.0f, 10000.0f};
    FXColourMetaProperty colour{"Colour", ""};
    FXVectorMetaProperty arc{"Arc", "", -5.0f, 5.0f};
    FXFloatMetaProperty lengthEpsilon{"LengthEpsilon", "Length random modifier.", 0.0f, 1.0f};
    FXFloatMetaProperty widthEpsilon{"WidthEpsilon", "Width random modifier.", 0.0f, 1.0f};
    FXFloatMetaProperty durationEpsilon{"DurationEpsilon", "Duration random modifier.", 0.0f, 1.0f};
    FXBoolMetaProperty randomTile{"RandomTile", "Choose a random tile"};
    FXEnumMetaProperty uAddressMode{"UAddressMode", "", {"Clamp", "Wrap"}};
    FXFloatMetaProperty lineDistance{
        "LineDistance", "The distance at which the beam draws as a line", -1.0f, 1000.0f};
    FXEnumMetaProperty lighting{"Lighting",
                                "Enables visual lighting of FX.",
                                {"Default", "None", "DirectedNormals", "RoundNormals"}};
    FXFloatMetaProperty animationRate{"AnimationRate", "Rate of animation", 0.0f, 3.0f};
    FXEnumMetaProperty lod{"LOD",
                           "Sets the LOD of FX.",
                           {"None", "Low", "Medium", "Low and Medium", "High", "Low and High",
                            "Medium and High", "All"}};
    FXEnumMetaProperty followTerrain{"FollowTerrain",
                                     "Force the height to the terrain height",
                                     {"None", "Water", "Land", "Terrain"}};
    FXNodeMetaProperty shader{"Shader", "Name of shader."};
    FXDeprecatedMetaProperty blending{"Blending"};
    FXDeprecatedMetaProperty texture{"Texture"};
};

// Built on the first call and kept until exit. BuildProperties hands out addresses of its members,
// so the instance has to outlive the properties that point to it.
const BeamMeta& Meta()
{
    static const BeamMeta meta;
    return meta;
}

const FXTypeFactory<FXBeamType> g_beamFactory;

// The fallback covers a curve without keys, so such a curve is not evaluated.
float Curve(const TimeVaryingFloat& curve, float t, float fallback)
{
    return curve.GetCount() > 0 ? curve.Evaluate(t) : fallback;
}

Math::Vector3f Curve(const TimeVaryingVector& curve, float t)
{
    return curve.GetCount() > 0 ? curve.Evaluate(t) : Math::Vector3f{0.0f, 0.0f, 0.0f};
}

// Writes one cross-section of the ribbon: centre + side, centre, centre - side.
class FXVertexSetter
{
public:
    virtual ~FXVertexSetter() = default;
    // The overrides below set just the three normals. Render has already filled position and v, so
    // an override must leave those alone.
    virtual void WriteRow(const Math::Vector3f& centre, const Math::Vector3f& side,
                          FXVertex row[3]) const = 0;
};

class NoNormalComputer : public FXVertexSetter
{
public:
    void WriteRow(const Math::Vector3f&, const Math::Vector3f&, FXVertex row[3]) const override
    {
        for (int i = 0; i < 3; ++i) row[i].normal = {0.0f, 0.0f, 0.0f};
    }
};

// Gives all three vertices the beam's own direction as normal. Render uses it whenever the
// lighting mode is neither None nor Round.
class DirectedNormalComputer : public FXVertexSetter
{
public:
    explicit DirectedNormalComputer(const Math::Vector3f& direction) : m_direction(direction) {}
    void WriteRow(const Math::Vector3f&, const Math::Vector3f&, FXVertex row[3]) const override
    {
        for (int i = 0; i < 3; ++i) row[i].normal = m_direction;
    }

private:
    Math::Vector3f m_direction;
};

// Turns the normal from one edge, through the facing direction, to the other edge, so a flat
// ribbon shades like a tube.
class RoundNormalComputer : public FXVertexSetter
{
public:
    RoundNormalComputer(const Math::Vector3f& facing, const Math::Vector3f& side)
        : m_facing(facing), m_side(side)
    {
    }
    void WriteRow(const Math::Vector3f&, const Math::Vector3f&, FXVertex row[3]) const override
    {
        row[0].normal = m_side;
        row[1].normal = m_facing;
        row[2].normal = -m_side;
    }

private:
    Math::Vector3f m_facing;
    Math::Vector3f m_side;
};
}  // namespace

// Collects the points of one draw: the last written point and U travel with it.
struct FXBeamBuilder
{
    // Both references belong to the caller, so a builder must not outlive the BuildGeometry call
    // that creates it.
    FXBeamObj& beam;
    FXBeamGeometry& out;
    Math::Vector3f arc;
    Math::Vector3f lastPoint;

    // Points go through here rather than straight into the vector, because lastPoint has to match
    // the last entry: the next tile breaks are interpolated from it.
    void Write(const Math::Vector3f& point, float u, uint32_t alpha)
    {
        out.points.push_back({point, u, alpha});
        lastPoint = point;
    }

    // Splits the stretch from lastPoint (at U h) to the target point (at U l) wherever U passes a
    // tile edge. Example with h = 0 and l = 2.5: the edge at 1 lies at fraction 0.4 and writes
    // 0.99 and 1.01; then, from 1.01, the edge at 2 lies at about 0.66 of the remainder and writes
    // 1.99 and 2.01; from there 2.5 is in the same tile and the loop ends. The target itself is
    // left for the caller to write.
    void InsertTileBreaks(float h, float l, const Math::Vector3f& to, uint32_t alpha)
    {
        // An infinite or NaN U has no usable tile edges, so the stretch stays unbroken.
        if (!std::isfinite(h) || !std::isfinite(l))
            return;
        Math::Vector3f from = lastPoint;
        for (int32_t guard = 0; guard < kMaxBreaks; ++guard)
        {
            float before = 0.0f;
            float after = 0.0f;
            float fraction = 0.0f;
            if (l > h)
            {
                // Measured from the floor of h, so ending exactly on the next edge, such as 0 to
                // 1, needs no break.
                if (l - std::floor(h) <= 1.0f)
                    return;
                const float b = std::floor(h) + 1.0f;
                before = b - kBreakGap;
                after = b + kBreakGap;
                fraction = (b - h) / (l - h);
            }
            else
            {
                // Mirror case for falling U, as a negative scale or repeat can produce. From 2.5
                // to 0.5 the first break is at 2, a quarter of the way along, and writes 2.01
                // before 1.99.
                if (std::ceil(h) - l <= 1.0f)
                    return;
                const float b = std::floor(h);
                before = b + kBreakGap;
                after = b - kBreakGap;
                fraction = h != l ? (h - b) / (h - l) : 0.0f;
            }
            fraction = std::clamp(fraction, 0.0f, 1.0f);
            const Math::Vector3f point = from + (to - from) * fraction;
            // Two points share one position but differ in U, so the jump over the edge takes up no
            // length. Both carry the alpha of the stretch's far end, and neither is snapped to the
            // terrain.
            Write(point, before, alpha);
            Write(point, after, alpha);
            // Continue from the far side of the edge. Restarting from the edge's near side would
            // find the same break again.
            h = after;
            from = point;
        }
    }

    // Adds the inner points between p0 and p1 in order along the beam: left half, midpoint, right
    // half. A count of n yields n - 1 midpoints, so 4 gives three, at f = 0.25, 0.5 and 0.75. f is
    // the midpoint's place along the whole beam and g the width of the step to it; u0 and u1 stay
    // those of the whole beam at every depth. Returns the U of the last midpoint written, or
    // kNothingWritten. At least one point must already be in the output.
    float Subdivide(int32_t count, const Math::Vector3f& p0, const Math::Vector3f& p1, float u0,
                    float u1, float amplitude, float f, float g)
    {
        if (count <= 1)
            return kNothingWritten;
        Math::Vector3f mid = (p0 + p1) * 0.5f;
        // Each axis moves by up to the amplitude either way, and the amplitude halves per level,
        // so early splits shape the beam and later ones add finer detail. The values are drawn
        // anew on every build, so a noisy beam changes shape each time it is built.
        if (amplitude != 0.0f)
        {
            Random& random = FXRandom();
            mid.x += (random.GetUnitInclusive() - 0.5f) * 2.0f * amplitude;
            mid.y += (random.GetUnitInclusive() - 0.5f) * 2.0f * amplitude;
            mid.z += (random.GetUnitInclusive() - 0.5f) * 2.0f * amplitude;
        }
        // The arc weight is a parabola along the beam: 1 at f = 0.5, 0.75 at f = 0.25 or 0.75, and
        // 0 at the ends. The arc vector is added without being rotated by the beam's transform.
        const float bow = 2.0f * f - 1.0f;
        mid = mid + arc * (1.0f - bow * bow);
        // Follow may move mid, and this must happen before the recursion so that both halves join
        // at the moved point.
        const uint32_t alpha = beam.Follow(mid);
        const float uMid = (1.0f - f) * u0 + f * u1;
        // Read before the left half runs; it is the U of the point preceding this stretch, and
        // remains valid if the left half adds nothing.
        float lastU = out.points.back().u;
        const float left =
            Subdivide(count / 2, p0, mid, u0, u1, amplitude * 0.5f, f - g * 0.5f, g * 0.5f);
        if (left != kNothingWritten)
            lastU = left;
        InsertTileBreaks(lastU, uMid, mid, alpha);
        Write(mid, uMid, alpha);
        // The right half takes the rounded-up remainder, so an odd count loses no segment: 3
        // splits into 1 and 2.
        const float right =
            Subdivide(count - count / 2, mid, p1, u0, u1, amplitude * 0.5f, f + g * 0.5f, g * 0.5f);
        return right != kNothingWritten ? right : uMid;
    }
};

// FXBeamType

FXBeamType::FXBeamType(Dictionary::Key name, uint32_t owner) : FXRenderType(name, owner)
{
    SetLod(kFXLodAll);
}

const FXClassInfo* FXBeamType::GetClassInfo() const
{
    return FindFXClassRecord(kClassName);
}

// The table is built once, on first use. The default-constructed prototype is passed along with
// each basic member and base list, and lives just for the duration of the build.
const Reflect::FieldListTable& FXBeamType::FieldLists()
{
    static const Reflect::FieldListTable table = []
    {
        Reflect::FieldListTable made;
        const FXBeamType prototype;
        auto& list = made.CreateFieldList(4);
        list.Add(
            std::make_unique<Reflect::DataAccessFactoryReg<FXBase>>(kClassName, &g_beamFactory));
        list.AddBasic("Duration", prototype, &FXBeamType::m_duration);
        list.AddBasic("Loop", prototype, &FXBeamType::m_loop);
        list.AddBasic("RandomTile", prototype, &FXBeamType::m_randomTile);
        list.AddBasic("LengthEpsilon", prototype, &FXBeamType::m_lengthEpsilon);
        list.AddBasic("WidthEpsilon", prototype, &FXBeamType::m_widthEpsilon);
        list.AddBasic("DurationEpsilon", prototype, &FXBeamType::m_durationEpsilon);
        list.AddBasic("Texture_Meter_PerU", prototype, &FXBeamType::m_metresPerU);
        list.AddBasic("Texture_U_Speed", prototype, &FXBeamType::m_uSpeed);
        list.AddBasic("LineDistance", prototype, &FXBeamType::m_lineDistance);
        list.AddBasic("UAddressMode", prototype, &FXBeamType::m_uAddressMode);
        list.AddBasic("Lighting", prototype, &FXBeamType::m_lighting);
        list.AddBasic("FollowTerrain", prototype, &FXBeamType::m_followTerrain);
        fx::AddCurveField<FXBeamType, TimeVaryingFloat, &FXBeamType::m_length>(list, "Length");
        fx::AddCurveField<FXBeamType, TimeVaryingFloat, &FXBeamType::m_noise>(list, "Noise");
        fx::AddCurveField<FXBeamType, TimeVaryingFloat, &FXBeamType::m_segments>(list, "Segments");
        fx::AddCurveField<FXBeamType, TimeVaryingFloat, &FXBeamType::m_uOffset>(list,
                                                                                "Texture_U_Offset");
        fx::AddCurveField<FXBeamType, TimeVaryingFloat, &FXBeamType::m_uRepeat>(list,
                                                                                "Texture_U_Repeat");
        fx::AddCurveField<FXBeamType, TimeVaryingFloat, &FXBeamType::m_width>(list, "Width");
        fx::AddCurveField<FXBeamType, TimeVaryingFloat, &FXBeamType::m_animationRate>(
            list, "AnimationRate");
        fx::AddCurveField<FXBeamType, TimeVaryingVector, &FXBeamType::m_arc>(list, "Arc");
        fx::AddCurveField<FXBeamType, TimeVaryingVector, &FXBeamType::m_offset>(list, "Offset");
        fx::AddCurveField<FXBeamType, TimeVaryingColour, &FXBeamType::m_colour>(list, "Colour");
        list.AddBaseList<FXRenderType>("FXRenderType", prototype, FXRenderType::FieldLists());
        list.AddBaseList<FXType>("FXType", prototype, FXType::FieldLists());
        return made;
    }();
    return table;
}

// Values beyond the last known mode, including a negative char, which becomes a large unsigned
// number, are treated as no lighting. Callers can then compare modes without a range check.
uint8_t FXBeamType::GetLightingMode() const
{
    const auto mode = static_cast<uint8_t>(m_lighting);
    return mode <= kLightingRound ? mode : static_cast<uint8_t>(kLightingNone);
}

// Does nothing when the state is null or has no Velloc owner, leaving the current settings as they
// are.
void FXBeamType::LoadFromLua(lua_State* state)
{
    Velloc* owner = state != nullptr ? Velloc::FindOwner(state) : nullptr;
    if (owner == nullptr)
        return;
    FXVellocLuaReader reader(*owner);
    const BeamMeta& meta = Meta();
    LoadValue(reader, meta.duration, m_duration);
    LoadValue(reader, meta.loop, m_loop);
    ReadTimeVarying(reader, meta.offset, m_offset);
    ReadTimeVarying(reader, meta.length, m_length);
    ReadTimeVarying(reader, meta.noise, m_noise);
    ReadTimeVarying(reader, meta.segments, m_segments);
    ReadTimeVarying(reader, meta.uOffset, m_uOffset);
    ReadTimeVarying(reader, meta.uRepeat, m_uRepeat);
    LoadValue(reader, meta.metresPerU, m_metresPerU);
    LoadValue(reader, meta.uSpeed, m_uSpeed);
    ReadTimeVarying(reader, meta.width, m_width);
    ReadTimeVarying(reader, meta.colour, m_colour);
    ReadTimeVarying(reader, meta.arc, m_arc);
    LoadValue(reader, meta.lengthEpsilon, m_lengthEpsilon);
    LoadValue(reader, meta.widthEpsilon, m_widthEpsilon);
    LoadValue(reader, meta.durationEpsilon, m_durationEpsilon);
    LoadValue(reader, meta.randomTile, m_randomTile);
    LoadValue(reader, meta.uAddressMode, m_uAddressMode);
    LoadValue(reader, meta.lineDistance, m_lineDistance);
    LoadValue(reader, meta.lighting, m_lighting);
    ReadTimeVarying(reader, meta.animationRate, m_animationRate);
    // The LOD is kept by a base class, so it passes through a local and is stored back only when
    // LoadValue reports success.
    char lod = static_cast<char>(GetLod());
    if (LoadValue(reader, meta.lod, lod))
        SetLod(static_cast<uint8_t>(lod));
    LoadValue(reader, meta.followTerrain, m_followTerrain);
    FXShaderProperty<FXPtr<FXShader>> shader(&meta.shader, this, GetShaderMember());
    LoadValue(reader, meta.shader, shader);
    LoadOwnShaderFromLua(state);
}

// Properties point straight at this object's members, so they must not be used after it is gone.
// The old list is cleared first, which lets a repeated call rebuild it without duplicates.
void FXBeamType::BuildProperties()
{
    ClearProperties();
    const BeamMeta& meta = Meta();
    // Generic because each call passes a unique_ptr to a different property class.
    const auto add = [this](auto property) { AddProperty(std::move(property)); };
    using Float = FXMappedProperty<float>;
    using Bool = FXMappedProperty<bool>;
    using Char = FXMappedProperty<char>;
    using Curve = FXMappedProperty<TimeVaryingFloat>;
    using Vector = FXMappedProperty<TimeVaryingVector>;
    add(std::make_unique<Float>(&meta.duration, &m_duration));
    add(std::make_unique<Bool>(&meta.loop, &m_loop));
    add(std::make_unique<Vector>(&meta.offset, &m_offset));
    add(std::make_unique<Curve>(&meta.length, &m_length));
    add(std::make_unique<Curve>(&meta.noise, &m_noise));
    add(std::make_unique<Curve>(&meta.segments, &m_segments));
    add(std::make_unique<Curve>(&meta.uOffset, &m_uOffset));
    add(std::make_unique<Curve>(&meta.uRepeat, &m_uRepeat));
    add(std::make_unique<Float>(&meta.metresPerU, &m_metresPerU));
    add(std::make_unique<Float>(&meta.uSpeed, &m_uSpeed));
    add(std::make_unique<Curve>(&meta.width, &m_width));
    add(std::make_unique<FXMappedProperty<TimeVaryingColour>>(&meta.colour, &m_colour));
    add(std::make_unique<Vector>(&meta.arc, &m_arc));
    add(std::make_unique<Float>(&meta.lengthEpsilon, &m_lengthEpsilon));
    add(std::make_unique<Float>(&meta.widthEpsilon, &m_widthEpsilon));
    add(std::make_unique<Float>(&meta.durationEpsilon, &m_durationEpsilon));
    add(std::make_unique<Bool>(&meta.randomTile, &m_randomTile));
    add(std::make_unique<Char>(&meta.uAddressMode, &m_uAddressMode));
    add(std::make_unique<Float>(&meta.lineDistance, &m_lineDistance));
    add(std::make_unique<Char>(&meta.lighting, &m_lighting));
    add(std::make_unique<Curve>(&meta.animationRate, &m_animationRate));
    add(std::make_unique<Char>(&meta.lod, GetLodMember()));
    add(std::make_unique<Char>(&meta.followTerrain, &m_followTerrain));
    add(std::make_unique<FXShaderProperty<FXPtr<FXShader>>>(&meta.shader, this, GetShaderMember()));
    add(std::make_unique<FXMappedProperty<int32_t>>(&meta.blending, GetBlendModeMember()));
}

// Fills just the curves that have no keys, so authored ones are kept. The base class runs last and
// sees the completed curves.
void FXBeamType::PostLoad()
{
    const auto fill = [](TimeVaryingFloat& curve, float a, float b)
    {
        if (curve.GetCount() == 0)
            curve.SetDefault(a, b);
    };
    fill(m_length, 1.0f, 1.0f);
    fill(m_noise, 0.0f, 0.5f);
    fill(m_segments, 1.0f, 1.0f);
    fill(m_uOffset, 0.0f, 0.0f);
    fill(m_uRepeat, 1.0f, 1.0f);
    fill(m_width, 1.0f, 1.0f);
    fill(m_animationRate, 1.0f, 1.0f);
    for (TimeVaryingVector* curve : {&m_arc, &m_offset})
    {
        if (curve->GetCount() == 0)
            curve->SetDefault({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    }
    // Alpha is the top byte, so these defaults are opaque white and fully transparent black.
    if (m_colour.GetCount() == 0)
        m_colour.SetDefault(0xFFFFFFFFu, 0x00000000u);
    FXRenderType::PostLoad();
}

void FXBeamType::AddMemoryStats(FXMemoryStats& stats) const
{
    FXRenderType::AddMemoryStats(stats);
    const size_t keys = m_length.GetCount() + m_noise.GetCount() + m_segments.GetCount() +
                        m_uOffset.GetCount() + m_uRepeat.GetCount() + m_width.GetCount() +
                        m_animationRate.GetCount() + m_colour.GetCount();
    // Adds only what this class holds beyond FXRenderType, after the base call, plus 8 bytes per
    // scalar or colour key and 16 per vector key.
    stats.bytes += sizeof(FXBeamType) - sizeof(FXRenderType) + 8 * keys +
                   16 * (m_arc.GetCount() + m_offset.GetCount());
}

// Returns null when no effect memory pool is published, so a caller has to be ready for no object.
FXObject* FXBeamType::CreateObject(FXObject* parent, int32_t)
{
    FXMemory* pool = FXMemory::GetPublished();
    if (pool == nullptr)
        return nullptr;
    return FXObject::Create<FXBeamObj>(*pool, parent, this);
}

// Variant 1 is always listed first. Wrap addressing adds 2 and lighting adds 0, so a lit, wrapped
// beam gets 1, 2, 0 with a count of 3. The count matters because 0 is a real entry here, not an
// end marker.
bool FXBeamType::SetupRender()
{
    int32_t variants[kMaxVariants] = {1};
    int32_t count = 1;
    if (m_uAddressMode == kAddressWrap)
        variants[count++] = 2;
    if (GetLightingMode() != kLightingNone)
        variants[count++] = 0;
    SetVariants(variants, count);
    return true;
}

// FXBeamObj

FXBeamObj::FXBeamObj(FXObject* parent, FXBeamType* type) : FXObject(parent, type)
{
    Random& random = FXRandom();
    // Scales the duration by a random factor around 1: with an epsilon of 0.2 and a duration of 5,
    // the lifetime falls between 4 and 6. An epsilon of 1 can bring it down to 0, a case Update
    // has to handle.
    m_lifetime = ((2.0f * random.GetUnitInclusive() - 1.0f) * type->m_durationEpsilon + 1.0f) *
                 type->m_duration;
    // Length and width factors lie between minus and plus their epsilon. They are drawn once and
    // applied as 1 + factor in Evaluate, so a beam keeps its proportions for life.
    m_lengthFactor =
        type->m_lengthEpsilon - 2.0f * random.GetUnitInclusive() * type->m_lengthEpsilon;
    m_widthFactor = type->m_widthEpsilon - 2.0f * random.GetUnitInclusive() * type->m_widthEpsilon;
    m_radius = 0.01f;
    if (type->m_randomTile)
        m_tile = random.GetUnitInclusive();
}

// Stores the values that ComputeBounds, BuildGeometry and Render read later. m_t is kept too,
// because the arc and offset curves are sampled at draw time and must match the same moment.
void FXBeamObj::Evaluate(float t)
{
    const FXBeamType& type = Type();
    m_lengthNow = (1.0f + m_lengthFactor) * Curve(type.m_length, t, 1.0f);
    m_noiseNow = Curve(type.m_noise, t, 0.0f);
    m_segmentsNow = Curve(type.m_segments, t, 1.0f);
    m_uOffsetNow = Curve(type.m_uOffset, t, 0.0f);
    m_uRepeatNow = Curve(type.m_uRepeat, t, 1.0f);
    m_widthNow = (1.0f + m_widthFactor) * Curve(type.m_width, t, 1.0f);
    m_colourNow = type.m_colour.GetCount() > 0 ? type.m_colour.Evaluate(t) : 0xFFFFFFFFu;
    m_t = t;
}

void FXBeamObj::Reset()
{
    // Must come before ComputeBounds, which reads the length and width stored here.
    Evaluate(0.0f);
    ComputeBounds();
}

// Reaches from the origin along the transform's second row by the diagonal of length and half
// width. Current length and width count as at least 1, so a beam that starts thin or short still
// gets some extent. With m_length and m_scale at 1, a length of 3 and a width of 8 give l = 3, w =
// 4 and a reach of 5.
bool FXBeamObj::ComputeBounds()
{
    const float l = m_length * std::max(m_lengthNow, 1.0f);
    const float w = m_scale * 0.5f * std::max(m_widthNow, 1.0f);
    const float r = std::sqrt(w * w + l * l);
    const Math::Vector3f a = m_transform.Row(3);
    const Math::Vector3f b = a + m_transform.Row(1) * r;
    // Sorted per axis, because the beam may point in a negative direction.
    m_boundsMin = {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
    m_boundsMax = {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
    return true;
}

void FXBeamObj::Update(float dt, bool passThrough)
{
    if (m_finished)
        return;
    const FXBeamType& type = Type();
    m_age += dt;
    // Wraps rather than resets, keeping the overshoot: age 2.5 in a lifetime of 2 continues at
    // 0.5. A zero lifetime is left out, since fmod by zero gives NaN.
    if (type.m_loop && m_lifetime > 0.0f)
        m_age = std::fmod(m_age, m_lifetime);
    // A pass-through step moves the age on but neither ends the beam nor refreshes its stored
    // values.
    if (passThrough)
        return;
    // A stopped looping beam ends at once, while a stopped one-shot plays out its lifetime. A zero
    // lifetime also ends here, before the division below.
    if (m_age >= m_lifetime || (m_stopped && type.m_loop))
    {
        m_finished = true;
        return;
    }
    const float t = std::min(m_age / m_lifetime, kLifeEnd);
    Evaluate(t);
    // With RandomTile the tile chosen in the constructor must stay fixed, so the animation phase
    // is not advanced.
    if (!type.m_randomTile)
        AdvancePhase(type.m_animationRate, m_tile, t, dt, m_lifetime);
}

// Moves the point to the surface position in place and returns the alpha to draw it with: the
// current colour's alpha, or 0 where the surface is of the wrong kind for the mode.
uint32_t FXBeamObj::Follow(Math::Vector3f& point) const
{
    const uint32_t alpha = m_colourNow >> 24;
    const FXBeamType& type = Type();
    if (type.m_followTerrain == FXBeamType::kFollowNone)
        return alpha;
    FXContact contact;
    // Preset to the point itself on ground, so without a collision surface the point stays put;
    // Land mode then keeps its alpha and Water mode returns 0.
    contact.kind = FXContact::Ground;
    contact.position = point;
    if (const FXCollisionSurface* surface = FXManager::GetCollisionSurface())
        surface->GetSurfacePoint(point, contact, FXCollisionSurface::kFlagsGroundAndWater);
    point = contact.position;
    if (type.m_followTerrain == FXBeamType::kFollowWater && contact.kind != FXContact::Water)
        return 0;
    if (type.m_followTerrain == FXBeamType::kFollowLand && contact.kind != FXContact::Ground)
        return 0;
    return alpha;
}

// Fills out with the centre points, the half-width side vector and the buffer counts. When it
// returns false the points are empty but the other fields may be left over from an earlier beam,
// so the caller must check the result.
bool FXBeamObj::BuildGeometry(const Math::Vector3f& direction, const Math::Vector3f& start,
                              float length, bool asLine, const Math::Vector3f& camera,
                              FXBeamGeometry& out)
{
    out.points.clear();
    out.asLine = asLine;
    if (m_scale == 0.0f || length == 0.0f)
        return false;
    const FXBeamType& type = Type();
    Math::Vector3f begin = start;
    Math::Vector3f end = start + direction * length;
    m_segmentsNow = std::clamp(m_segmentsNow, 1.0f, static_cast<float>(FXBeamType::kMaxSegments));
    int32_t n = static_cast<int32_t>(std::floor(m_segmentsNow));
    const Math::Vector3f fromCamera = start - camera;
    const Math::Vector3f view = FastNormalize(fromCamera);
    const Math::Vector3f cross = Math::Cross(direction, view);
    Math::Vector3f side;
    // The side is perpendicular to both beam and view, which turns the ribbon towards the camera.
    // Looking straight along the beam makes that cross product zero, so a second vector is made by
    // swapping components of the view.
    if (Math::LengthSq(cross) != 0.0f)
        side = FastNormalize(cross);
    else
    {
        const Math::Vector3f a = view.x == view.z ? Math::Vector3f{view.y, view.x, view.z}
                                                  : Math::Vector3f{view.z, view.y, view.x};
        side = Math::Cross(a, view);
    }
    // Noise is relative to length, so a long beam strays further than a short one at the same
    // setting.
    const float amplitude = m_noiseNow * length;
    out.side = side * (m_widthNow * m_scale * 0.5f);
    const float distanceSq = Math::LengthSq(fromCamera);
    // Beyond a distance of 1000 segments are dropped in proportion, down to 1 from 2000 on. With 4
    // segments at 1500, cut is 2 and 2 remain.
    if (distanceSq > 1000000.0f)
    {
        const float cut = (std::sqrt(distanceSq) - 1000.0f) * 0.001f * static_cast<float>(n);
        n = std::max(1, n - static_cast<int32_t>(cut));
    }
    out.segments = n;
    float u0 = -m_uOffsetNow;
    float u1 = m_uRepeatNow - m_uOffsetNow;
    // With metres per U set, tiling follows the beam's length and the repeat curve is ignored:
    // length 10 at 4 metres per U, with no offset or scroll, runs from 0 to 2.5. Scrolling uses
    // m_age, so it starts over whenever a looping beam wraps.
    if (type.m_metresPerU != 0.0f)
    {
        const float scroll = type.m_uSpeed != 0.0f ? m_age * type.m_uSpeed : 0.0f;
        u0 = -(m_uOffsetNow + scroll) / type.m_metresPerU;
        u1 = u0 + length / type.m_metresPerU;
    }
    // Room for two points per tile break, rounded up. A U span of 2.5 reserves 6, though starting
    // from 0 it writes 4.
    const auto extra = static_cast<int32_t>(2.0f * std::ceil(std::fabs(u1 - u0) * 1.0204082f));
    // A ribbon has three vertices per point and 12 indices per step, which is four triangles
    // between neighbouring rows. One segment with 6 extra points gives 24 vertices and 84 indices.
    out.vertexCount = asLine ? n + 1 + extra : 3 * (n + extra) + 3;
    out.indexCount = asLine ? 2 * (n + 1 + extra) : 12 * (n + extra);
    // Both ends are snapped before the builder starts, so the midpoints are derived from the moved
    // ends.
    const uint32_t startAlpha = Follow(begin);
    const uint32_t endAlpha = Follow(end);
    FXBeamBuilder builder{*this, out, Curve(type.m_arc, m_t), begin};
    // Needed before Subdivide, which reads the last point in the output.
    builder.Write(begin, u0, startAlpha);
    const float written = builder.Subdivide(n, begin, end, u0, u1, amplitude, 0.5f, 0.5f);
    // With a single segment no midpoint exists, so the final stretch begins at u0.
    const float lastU = written != kNothingWritten ? written : u0;
    builder.InsertTileBreaks(lastU, u1, end, endAlpha);
    builder.Write(end, u1, endAlpha);
    return true;
}

void FXBeamObj::Render(FXRenderContext& context)
{
    const FXBeamType& type = Type();
    if (!type.IsEnabled() || !m_visible ||
        (type.GetRenderPassMask() & static_cast<uint32_t>(context.passBit)) == 0 ||
        type.GetShader() == nullptr)
        return;
    FXBatchRenderer* renderer = FXBatchRenderer::Instance();
    if (renderer == nullptr || !renderer->IsEnabled())
        return;
    renderer->SetShader(type.GetShader());
    const Math::Vector3f& camera = renderer->GetCameraPosition();
    const Math::Vector3f offset = Curve(type.m_offset, m_t);
    const Math::Vector3f start = m_transform.Row(3) + m_transform.Row(0) * (offset.x * m_scale) +
                                 m_transform.Row(1) * (offset.y * m_scale) +
                                 m_transform.Row(2) * (offset.z * m_scale);
    const float length = m_lengthNow * m_length;
    const Math::Vector3f direction = m_transform.Row(1);
    const Math::Vector3f end = start + direction * length;
    bool asLine = false;
    // A negative distance turns line drawing off, and 0 makes every beam a line. The distance is
    // taken to the nearest point of the beam, not its start: for a beam from (0,0,0) to (0,10,0)
    // and a camera at (3,4,0), that point is (0,4,0), 3 away, so a setting of 2 draws a line and 5
    // a ribbon.
    if (type.m_lineDistance >= 0.0f)
    {
        const Math::Vector3f span = end - start;
        const float spanSq = Math::LengthSq(span);
        const float along =
            spanSq > 0.0f ? std::clamp(Math::Dot(camera - start, span) / spanSq, 0.0f, 1.0f) : 0.0f;
        const Math::Vector3f nearest = start + span * along;
        asLine = Math::LengthSq(camera - nearest) >= type.m_lineDistance * type.m_lineDistance;
    }
    renderer->SetVariant(type.GetVariants(), type.GetVariantCount(), false);
    // Reused between calls on the same thread to keep the vector's capacity; BuildGeometry clears
    // the points first.
    static thread_local FXBeamGeometry geometry;
    if (BuildGeometry(direction, start, length, asLine, camera, geometry))
    {
        const uint8_t lighting = type.GetLightingMode();
        // Holds what is equal for the whole beam. Each point copies it and then sets its own
        // colour, U, v and position.
        FXVertex shared;
        shared.blend[0] = type.GetBlendVarsX();
        shared.blend[1] = type.GetBlendVarsY();
        const FXShader* shader = type.GetShader();
        shared.tile[0] = shader->GetTileX();
        shared.tile[1] = shader->GetTileY();
        float counts[2] = {};
        type.GetTextureRect(shared.rect, counts);
        shared.params[0] = 0.0f;
        shared.params[1] = m_tile;
        shared.params[2] = counts[0];
        shared.params[3] = counts[1];
        shared.flags[0] = type.m_uAddressMode == FXBeamType::kAddressWrap ? -1.0f : 0.0f;
        shared.flags[1] = lighting == FXBeamType::kLightingNone ? 0.0f : 1.0f;
        shared.flags[2] = type.IsFiltered() ? 1.0f : 0.0f;
        const Math::Vector3f sideUnit = FastNormalize(geometry.side);
        const NoNormalComputer none;
        const DirectedNormalComputer directed(direction);
        // The cross product of direction and side points back towards the camera for a ribbon of
        // positive width, which gives the middle row its facing normal.
        const RoundNormalComputer round(FastNormalize(Math::Cross(direction, sideUnit)), sideUnit);
        const FXVertexSetter* setter = &directed;
        if (lighting == FXBeamType::kLightingNone)
            setter = &none;
        else if (lighting == FXBeamType::kLightingRound)
            setter = &round;
        renderer->BeginStrip(
            asLine ? FXBatchRenderer::kStripLines : FXBatchRenderer::kStripTriangles,
            geometry.vertexCount, geometry.indexCount);
        for (const FXBeamPoint& point : geometry.points)
        {
            FXVertex vertex = shared;
            // RGB comes from the colour curve, while alpha is per point, since Follow can hide
            // parts of the beam.
            vertex.colour = (m_colourNow & 0x00FFFFFFu) | (point.alpha << 24);
            vertex.u = point.u;
            if (asLine)
            {
                vertex.position = point.position;
                // A line has no width, so it samples the middle of the texture, the same v as a
                // ribbon's centre row.
                vertex.v = 0.5f;
                renderer->AddStripVertex(vertex);
                continue;
            }
            FXVertex row[3] = {vertex, vertex, vertex};
            row[0].position = point.position + geometry.side;
            row[1].position = point.position;
            row[2].position = point.position - geometry.side;
            row[0].v = 0.0f;
            row[1].v = 0.5f;
            row[2].v = 1.0f;
            setter->WriteRow(point.position, geometry.side, row);
            renderer->AddRibbonTriple(row);
        }
    }
    // Also reached when BuildGeometry returned false and nothing was added to the strip.
    renderer->AddDisplayed();
}
