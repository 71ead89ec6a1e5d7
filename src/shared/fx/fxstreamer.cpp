/*
 * Makes a textured ribbon that trails behind a moving emitter. The type holds the settings, loaded
 * from Lua or through the field lists, and PostLoad must fill its empty curves before objects
 * evaluate them. An object takes its emitter position from SetTransform; Update then drops
 * segments there, ages and moves them under gravity, wind and drag, and removes expired ones from
 * the front of the deque, so the oldest is first and the newest last. Render turns the segments
 * into rows, newest to oldest, splits them where the texture coordinate nears a whole number, and
 * sends three vertices a row to the batch renderer. The distance summed by SetTransform and a u
 * offset kept between frames hold the texture steady along the ribbon.
 */
#include "shared/fx/fxstreamer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "engine/velloc/velloc.h"
#include "shared/fx/bytestream.h"
#include "shared/fx/fxbatchrenderer.h"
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
// Normalised age stops just short of 1, so an effect at or past its duration still reads the end
// of its curves.
constexpr float kLifeEnd = 0.9999f;
constexpr float kGravity = -9.81f;
// A row this close to its older neighbour adds nothing to the ribbon.
constexpr float kMinimumRowDistanceSq = 0.01f * 0.01f;
// The texture u keeps this far from a whole number at a row; across one it jumps by twice this.
constexpr float kSeamMargin = 0.02f;
// The accepted band is slightly wider than the margin, so a row placed exactly 0.02 or 0.98 past a
// whole number passes the test despite float rounding and is not split again.
constexpr float kSeamLow = 0.019f;
constexpr float kSeamHigh = 0.981f;
// Seam crossings between two rows beyond this keep their u (a ribbon stretched absurdly thin
// over its texture would otherwise ask for rows without bound).
constexpr int32_t kMaxSeamCrossings = 64;

// The meta-properties of the streamer, in the order they are defined.
struct StreamerMeta
{
    FXFloatMetaProperty duration{"Duration", "Effect duration in seconds", 0.01f, 100.0f};
    FXFloatMetaProperty length{"Length", "Length, in seconds", 0.0f, 1000.0f};
    FXFloatMetaProperty lengthEpsilon{"LengthEpsilon", "Length random modifier", 0.0f, 1.0f};
    FXFloatMetaProperty frameWidth{"FrameWidth", "Width a segment should be at the given age.",
                                   0.1f, 40.0f};
    FXFloatMetaProperty frameWidthEpsilon{"FrameWidthEpsilon", "Animatable width modifier", 0.0f,
                                          2.0f};
    FXColourMetaProperty colour{"Colour", "Colour of the streamer"};
    FXColourMetaProperty masterColour{"MasterColour",
                                      "This will multiply the whole colour of the streamer"};
    FXEnumMetaProperty billboard{
        "Billboard", "", {"Horizontal", "Vertical", "BillBoard", "FakeBillboard"}};
    FXFloatMetaProperty detail{"Detail", "", 0.01f, 1.0f};
    FXFloatMetaProperty meterPerU{"MeterPerU", "Number of meters to stretch the U coordinate in",
                                  0.0f, 1000.0f};
    FXFloatMetaProperty textureUSpeed{
        "Texture_U_Speed", "U speed, only used if a U Per Meter is set", -1000.0f, 1000.0f};
    FXEnumMetaProperty uAddressMode{"UAddressMode", "", {"Clamp", "Wrap"}};
    FXBoolMetaProperty randomTile{"RandomTile", "Choose a random tile"};
    FXFloatMetaProperty speed{"Speed", "Speed the segments are ejected at", 0.1f, 100.0f};
    FXFloatMetaProperty drag{"Drag", "The drag factor, 0 is no drag", 0.0f, 1.0f};
    FXFloatMetaProperty gravity{
        "Gravity", "The gravity in multiples of -9.81m/s that affects the segments", 0.0f, 100.0f};
    FXFloatMetaProperty wind{"Wind", "The percentage that wind affects the segments", 0.0f, 1.0f};
    FXEnumMetaProperty lighting{"Lighting", "Enables visual lighting of FX.", {"Default", "None"}};
    FXBoolMetaProperty scaleSpeed{"ScaleSpeed",
                                  "Scale the speed of particles by the fx_scale parameter"};
    FXBoolMetaProperty loop{"Loop", ""};
    FXFloatMetaProperty animationRate{"AnimationRate", "Rate of animation", 0.0f, 3.0f};
    // The labels follow a three-bit mask with Low 1, Medium 2 and High 4: "Low and High" is entry
    // 5. Reordering them would break that match.
    FXEnumMetaProperty lod{"LOD",
                           "Sets the LOD of FX.",
                           {"None", "Low", "Medium", "Low and Medium", "High", "Low and High",
                            "Medium and High", "All"}};
    FXNodeMetaProperty shader{"Shader", "Name of shader"};
};

// Built on the first call and kept for the life of the program, because the properties made in
// BuildProperties hold pointers to its members.
const StreamerMeta& Meta()
{
    static const StreamerMeta meta;
    return meta;
}

const FXTypeFactory<FXStreamerType> g_streamerFactory;

// Colours multiplied byte by byte, each product over 255.
uint32_t MultiplyColours(uint32_t a, uint32_t b)
{
    // Works on the four bytes alike, so the channel order does not matter. 255 leaves the other
    // factor unchanged and the division rounds down: 128 times 128 gives 64.
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        const uint32_t x = (a >> shift) & 0xFFu;
        const uint32_t y = (b >> shift) & 0xFFu;
        out |= ((x * y) / 255u) << shift;
    }
    return out;
}

Math::Vector3f ToCamera(const Math::Vector3f& camera, const Math::Vector3f& point)
{
    return FastNormalize(camera - point);
}

float Clamp01(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

// Halves go up, for negative values too: 2.5 gives 3 and -1.5 gives -1.
float NearestWhole(float u)
{
    return std::floor(u + 0.5f);
}
}  // namespace

// FXStreamerType

FXStreamerType::FXStreamerType(Dictionary::Key name, uint32_t owner) : FXRenderType(name, owner)
{
    SetLod(kFXLodAll);
}

const FXClassInfo* FXStreamerType::GetClassInfo() const
{
    return FindFXClassRecord(kClassName);
}

// The table is made once, by the lambda on the first call. A member added to the type has to be
// entered here as well as in LoadFromLua and BuildProperties, or one of the ways of loading or
// editing it will not know it. "LOD" and "Shader" are not entered by name in this list; the two
// base lists are added last.
const Reflect::FieldListTable& FXStreamerType::FieldLists()
{
    static const Reflect::FieldListTable table = []
    {
        Reflect::FieldListTable made;
        const FXStreamerType prototype;
        auto& list = made.CreateFieldList(4);
        list.Add(std::make_unique<Reflect::DataAccessFactoryReg<FXBase>>(kClassName,
                                                                         &g_streamerFactory));
        list.AddBasic("Duration", prototype, &FXStreamerType::m_duration);
        list.AddBasic("Loop", prototype, &FXStreamerType::m_loop);
        list.AddBasic("Length", prototype, &FXStreamerType::m_lengthSeconds);
        list.AddBasic("LengthEpsilon", prototype, &FXStreamerType::m_lengthEpsilon);
        list.AddBasic("Billboard", prototype, &FXStreamerType::m_billboard);
        list.AddBasic("Detail", prototype, &FXStreamerType::m_detail);
        list.AddBasic("MeterPerU", prototype, &FXStreamerType::m_meterPerU);
        list.AddBasic("Texture_U_Speed", prototype, &FXStreamerType::m_textureUSpeed);
        list.AddBasic("UAddressMode", prototype, &FXStreamerType::m_uAddressMode);
        list.AddBasic("RandomTile", prototype, &FXStreamerType::m_randomTile);
        list.AddBasic("Speed", prototype, &FXStreamerType::m_speed);
        list.AddBasic("Drag", prototype, &FXStreamerType::m_drag);
        list.AddBasic("Gravity", prototype, &FXStreamerType::m_gravity);
        list.AddBasic("Wind", prototype, &FXStreamerType::m_wind);
        list.AddBasic("Lighting", prototype, &FXStreamerType::m_lighting);
        list.AddBasic("ScaleSpeed", prototype, &FXStreamerType::m_scaleSpeed);
        fx::AddCurveField<FXStreamerType, TimeVaryingColour, &FXStreamerType::m_colour>(list,
                                                                                        "Colour");
        fx::AddCurveField<FXStreamerType, TimeVaryingColour, &FXStreamerType::m_masterColour>(
            list, "MasterColour");
        fx::AddCurveField<FXStreamerType, TimeVaryingFloat, &FXStreamerType::m_frameWidth>(
            list, "FrameWidth");
        fx::AddCurveField<FXStreamerType, TimeVaryingFloat, &FXStreamerType::m_frameWidthEpsilon>(
            list, "FrameWidthEpsilon");
        fx::AddCurveField<FXStreamerType, TimeVaryingFloat, &FXStreamerType::m_animationRate>(
            list, "AnimationRate");
        list.AddBaseList<FXRenderType>("FXRenderType", prototype, FXRenderType::FieldLists());
        list.AddBaseList<FXType>("FXType", prototype, FXType::FieldLists());
        return made;
    }();
    return table;
}

// Without a state, or a Velloc that owns it, returns with the members untouched. Curves may still
// be empty afterwards; PostLoad deals with those.
void FXStreamerType::LoadFromLua(lua_State* state)
{
    Velloc* owner = state != nullptr ? Velloc::FindOwner(state) : nullptr;
    if (owner == nullptr)
        return;
    FXVellocLuaReader reader(*owner);
    const StreamerMeta& meta = Meta();
    LoadValue(reader, meta.duration, m_duration);
    LoadValue(reader, meta.length, m_lengthSeconds);
    LoadValue(reader, meta.lengthEpsilon, m_lengthEpsilon);
    ReadTimeVarying(reader, meta.frameWidthEpsilon, m_frameWidthEpsilon);
    ReadTimeVarying(reader, meta.colour, m_colour);
    ReadTimeVarying(reader, meta.masterColour, m_masterColour);
    LoadValue(reader, meta.billboard, m_billboard);
    LoadValue(reader, meta.detail, m_detail);
    LoadValue(reader, meta.meterPerU, m_meterPerU);
    LoadValue(reader, meta.textureUSpeed, m_textureUSpeed);
    ReadTimeVarying(reader, meta.frameWidth, m_frameWidth);
    LoadValue(reader, meta.uAddressMode, m_uAddressMode);
    LoadValue(reader, meta.randomTile, m_randomTile);
    LoadValue(reader, meta.speed, m_speed);
    LoadValue(reader, meta.drag, m_drag);
    LoadValue(reader, meta.gravity, m_gravity);
    LoadValue(reader, meta.wind, m_wind);
    LoadValue(reader, meta.lighting, m_lighting);
    LoadValue(reader, meta.scaleSpeed, m_scaleSpeed);
    LoadValue(reader, meta.loop, m_loop);
    ReadTimeVarying(reader, meta.animationRate, m_animationRate);
    // The LOD is set through a setter, so the value is read into a local that starts at the
    // current one and is passed on only when the load succeeds.
    char lod = static_cast<char>(GetLod());
    if (LoadValue(reader, meta.lod, lod))
        SetLod(static_cast<uint8_t>(lod));
    FXShaderProperty<FXPtr<FXShader>> shader(&meta.shader, this, GetShaderMember());
    LoadValue(reader, meta.shader, shader);
    LoadOwnShaderFromLua(state);
}

// Clears first, so that a repeated call does not list the properties twice. The properties point
// straight at this object's members and must not be used after it is gone.
void FXStreamerType::BuildProperties()
{
    ClearProperties();
    const StreamerMeta& meta = Meta();
    const auto add = [this](auto property) { AddProperty(std::move(property)); };
    using Float = FXMappedProperty<float>;
    using Bool = FXMappedProperty<bool>;
    using Char = FXMappedProperty<char>;
    using Curve = FXMappedProperty<TimeVaryingFloat>;
    using Colour = FXMappedProperty<TimeVaryingColour>;
    add(std::make_unique<Float>(&meta.duration, &m_duration));
    add(std::make_unique<Float>(&meta.length, &m_lengthSeconds));
    add(std::make_unique<Float>(&meta.lengthEpsilon, &m_lengthEpsilon));
    add(std::make_unique<Curve>(&meta.frameWidthEpsilon, &m_frameWidthEpsilon));
    add(std::make_unique<Colour>(&meta.colour, &m_colour));
    add(std::make_unique<Colour>(&meta.masterColour, &m_masterColour));
    add(std::make_unique<Char>(&meta.billboard, &m_billboard));
    add(std::make_unique<Float>(&meta.detail, &m_detail));
    add(std::make_unique<Float>(&meta.meterPerU, &m_meterPerU));
    add(std::make_unique<Float>(&meta.textureUSpeed, &m_textureUSpeed));
    add(std::make_unique<Curve>(&meta.frameWidth, &m_frameWidth));
    add(std::make_unique<Char>(&meta.uAddressMode, &m_uAddressMode));
    add(std::make_unique<Bool>(&meta.randomTile, &m_randomTile));
    add(std::make_unique<Float>(&meta.speed, &m_speed));
    add(std::make_unique<Float>(&meta.drag, &m_drag));
    add(std::make_unique<Float>(&meta.gravity, &m_gravity));
    add(std::make_unique<Float>(&meta.wind, &m_wind));
    add(std::make_unique<Char>(&meta.lighting, &m_lighting));
    add(std::make_unique<Bool>(&meta.scaleSpeed, &m_scaleSpeed));
    add(std::make_unique<Bool>(&meta.loop, &m_loop));
    add(std::make_unique<Curve>(&meta.animationRate, &m_animationRate));
    add(std::make_unique<Char>(&meta.lod, GetLodMember()));
    add(std::make_unique<FXShaderProperty<FXPtr<FXShader>>>(&meta.shader, this, GetShaderMember()));
}

// Only curves without keys are filled, so loaded ones stay as they are. The default colour stays
// white while its top byte goes from 255 to 0; the other curves are constant at 1 or full white.
// An empty width curve would also leave GetMaxFrameWidth at 0 and the bounds without a margin.
void FXStreamerType::PostLoad()
{
    if (m_frameWidth.GetCount() == 0)
        m_frameWidth.SetDefault(1.0f, 1.0f);
    if (m_frameWidthEpsilon.GetCount() == 0)
        m_frameWidthEpsilon.SetDefault(1.0f, 1.0f);
    if (m_colour.GetCount() == 0)
        m_colour.SetDefault(0xFFFFFFFFu, 0x00FFFFFFu);
    if (m_masterColour.GetCount() == 0)
        m_masterColour.SetDefault(0xFFFFFFFFu, 0xFFFFFFFFu);
    if (m_animationRate.GetCount() == 0)
        m_animationRate.SetDefault(1.0f, 1.0f);
    FXRenderType::PostLoad();
}

void FXStreamerType::AddMemoryStats(FXMemoryStats& stats) const
{
    FXRenderType::AddMemoryStats(stats);
    const size_t keys = m_frameWidthEpsilon.GetCount() + m_colour.GetCount() +
                        m_masterColour.GetCount() + m_frameWidth.GetCount() +
                        m_animationRate.GetCount();
    // The base call comes first and accounts for the base part, so only the difference in size is
    // added here, plus 8 bytes for each key of the five curves: with two keys in each, 80 bytes.
    stats.bytes += sizeof(FXStreamerType) - sizeof(FXRenderType) + 8 * keys;
}

// The level is ignored: a streamer is built the same at any distance. Gives null when no pool is
// published. The object sits in the pool, but its segment deque is a separate allocation made by
// the constructor.
FXObject* FXStreamerType::CreateObject(FXObject* parent, int32_t)
{
    FXMemory* pool = FXMemory::GetPublished();
    if (pool == nullptr)
        return nullptr;
    return FXObject::Create<FXStreamerObj>(*pool, parent, this);
}

// Variant 1 is listed first in all cases; wrapping adds 2 and lighting adds 0, so a wrapped, lit
// streamer gets 1, 2, 0. SubmitRibbon reads the same two settings for its vertex flags, so after
// changing either one this has to run again to keep the variants and the flags in step.
bool FXStreamerType::SetupRender()
{
    int32_t variants[kMaxVariants] = {1};
    int32_t count = 1;
    if (m_uAddressMode == kWrap)
        variants[count++] = 2;
    if (m_lighting != kLightingNone)
        variants[count++] = 0;
    SetVariants(variants, count);
    return true;
}

// Takes the largest key value rather than evaluating the curve, and never goes below 0.
float FXStreamerType::GetMaxFrameWidth() const
{
    float widest = 0.0f;
    for (const float value : m_frameWidth.values) widest = std::max(widest, value);
    return widest;
}

// FXStreamerObj

FXStreamerObj::FXStreamerObj(FXObject* parent, FXStreamerType* type)
    : FXObject(parent, type), m_segments(std::make_unique<std::deque<FXStreamerSegment>>())
{
    m_radius = 0.01f;
    Random& random = FXRandom();
    if (type->m_randomTile)
        m_tilePhase = random.GetUnitInclusive();
    // The length draw is made even when LengthEpsilon is 0, and comes after the optional tile
    // draw; changing the order or number of draws shifts the random sequence for whatever draws
    // next. With length 2 and epsilon 0.25, r = 0 gives 2.5, r = 0.5 gives 2 and r = 1 gives 1.5.
    const float r = random.GetUnitInclusive();
    m_lengthSeconds = type->m_lengthSeconds * (1.0f - (2.0f * r - 1.0f) * type->m_lengthEpsilon);
}

FXStreamerObj::~FXStreamerObj()
{
    m_segments->clear();
}

void FXStreamerObj::Reset()
{
    m_segments->clear();
    ComputeBounds();
}

void FXStreamerObj::SetTransform(const Math::Matrix43f& transform)
{
    // Row 3 is the position. The step has to be measured before the old transform is overwritten.
    // The sum is the length of the path, not the distance from the start, and BuildRibbon scrolls
    // the texture by it.
    m_distanceTravelled += Math::Length(transform.Row(3) - m_transform.Row(3));
    m_transform = transform;
}

// With no segments it returns false and leaves the stored bounds as they were. The box starts from
// the emitter position, so it also covers the gap between the emitter and the newest segment.
bool FXStreamerObj::ComputeBounds()
{
    if (m_segments->empty())
        return false;
    const float margin = Type().GetMaxFrameWidth();
    const Math::Vector3f grow{margin, margin, margin};
    Math::Vector3f lo = m_transform.Row(3);
    Math::Vector3f hi = lo;
    for (const FXStreamerSegment& segment : *m_segments)
    {
        const Math::Vector3f a = segment.position - grow;
        const Math::Vector3f b = segment.position + grow;
        lo = {std::min(lo.x, a.x), std::min(lo.y, a.y), std::min(lo.z, a.z)};
        hi = {std::max(hi.x, b.x), std::max(hi.y, b.y), std::max(hi.z, b.z)};
    }
    m_boundsMin = lo;
    m_boundsMax = hi;
    return true;
}

// The age at which a segment stops moving and may be removed. Faster ejection shortens it: 2
// seconds, an m_length of 1 and an effective speed of 4 give 0.5. Update and BuildRibbon both call
// this, so removal and the fade along the ribbon agree on the limit.
float FXStreamerObj::GetMaxAge() const
{
    return m_lengthSeconds * m_length / Type().GetEffectiveSpeed();
}

void FXStreamerObj::DropSegment(const Math::Vector3f& velocity, float widthFactor)
{
    // At the limit the oldest segments make way, so the new one always gets in and the tail is
    // what shortens.
    while (m_segments->size() >= static_cast<size_t>(FXStreamerType::kMaxSegments))
        m_segments->pop_front();
    FXStreamerSegment segment;
    segment.widthFactor = widthFactor;
    segment.position = m_transform.Row(3);
    segment.velocity = velocity;
    // The emitter's axes are stored as they are now, because a horizontal ribbon, and the last row
    // of a ribbon, use the side axis long after the emitter has turned.
    segment.sideAxis = m_transform.Row(0);
    segment.upAxis = m_transform.Row(1);
    m_segments->push_back(segment);
}

void FXStreamerObj::SimulateSegments(float dt, float maxAge)
{
    if (dt == 0.0f)
        return;
    const FXStreamerType& type = Type();
    const float s = m_scale;
    const FXManager* manager = FXManager::Instance();
    const Math::Vector3f wind =
        manager != nullptr ? manager->GetWind() : Math::Vector3f{0.0f, 0.0f, 0.0f};
    const Math::Vector3f gravity{0.0f, kGravity, 0.0f};
    // The object's scale raises the wind's effect, but never beyond the full wind.
    const float windShare = std::min(type.m_wind * s, 1.0f);
    for (FXStreamerSegment& segment : *m_segments)
    {
        segment.age += dt;
        // Only the part of the step before the age limit moves the segment. With a limit of 1, a
        // step of 0.05 and a new age of 1.02, h is 0.03. A segment already past the limit gets 0
        // and stays in place, though its age goes on rising, which the removal test in Update
        // relies on.
        float h = dt;
        if (segment.age > maxAge)
            h = dt - std::min(dt, segment.age - maxAge);
        if (h == 0.0f)
            continue;
        segment.velocity = segment.velocity + gravity * (type.m_gravity * s) * h;
        segment.velocity = segment.velocity + wind * windShare * h;
        // Drag reaches its full share at a step of 0.1 s: with drag 0.5, h = 0.05 keeps 0.75 of
        // the velocity and h = 0.1 or more keeps 0.5. It comes after gravity and wind, so it damps
        // what they just added, and the position then uses the damped velocity.
        segment.velocity = segment.velocity * (1.0f - std::min(h * 10.0f, 1.0f) * type.m_drag);
        segment.position = segment.position + segment.velocity * h;
    }
}

void FXStreamerObj::Update(float dt, bool)
{
    if (m_finished)
        return;
    const FXStreamerType& type = Type();
    float speed = type.GetEffectiveSpeed();
    if (type.m_scaleSpeed)
        speed *= m_scale;
    const Math::Vector3f emission = m_transform.Row(1) * speed;
    // An age of exactly zero means a fresh start. The segment dropped here is needed as the
    // reference for the distance test below, which adds nothing to an empty list.
    if (m_age == 0.0f)
    {
        m_segments->clear();
        DropSegment(emission, type.m_frameWidthEpsilon.Evaluate(0.0f));
    }
    m_age += dt;
    // A looping age wraps, so 5.2 with a duration of 5 becomes 0.2. A zero duration is kept away
    // from fmod, which would give NaN.
    if (type.m_loop && type.m_duration > 0.0f)
        m_age = std::fmod(m_age, type.m_duration);
    const float t = type.m_duration > 0.0f ? std::min(m_age / type.m_duration, kLifeEnd) : kLifeEnd;
    // A random tile keeps the phase drawn in the constructor; otherwise the phase advances with
    // the animation rate.
    if (!type.m_randomTile)
        AdvancePhase(type.m_animationRate, m_tilePhase, t, dt, type.m_duration);
    if (!m_segments->empty() && !m_stopped)
    {
        const Math::Vector3f newest = m_segments->back().position;
        // The squared distance is compared with the product as it stands: a scale of 1, detail 0.5
        // and length 8 give 4, so the emitter must be more than 2 units from the newest segment.
        // That segment drifts after being ejected, so an emitter standing still can drop new ones
        // too. At most one is added per update.
        const float moved = Math::LengthSq(m_transform.Row(3) - newest);
        if (moved > m_scale * type.m_detail * type.m_lengthSeconds)
            DropSegment(emission, type.m_frameWidthEpsilon.Evaluate(t));
    }
    const float maxAge = GetMaxAge();
    SimulateSegments(dt, maxAge);
    std::deque<FXStreamerSegment>& segments = *m_segments;
    // One expired segment is kept as the far end of the ribbon until the next one expires as well;
    // otherwise the tail would jump forward by a whole gap. With a limit of 1 and ages 1.3, 1.1
    // and 0.9, only the first goes. The list is never emptied here.
    while (segments.size() >= 2 && segments[0].age > maxAge && segments[1].age >= maxAge)
        segments.pop_front();
    // Evaluated once per update and kept, since BuildRibbon multiplies it into the colour of every
    // row.
    m_masterColour = type.m_masterColour.Evaluate(t);
    if (!type.m_loop && m_age > type.m_duration)
        MarkStopped();
    // A stopped streamer drops no more segments, so it lives on until the removal above has worn
    // the ribbon down to its last one.
    if (m_stopped && segments.size() == 1)
        m_finished = true;
}

// Pushes a u that is too near a whole number across it in the direction of travel, so it passes
// the seam once instead of hovering there. Rising, 2.99 becomes 3.02; falling, 3.01 becomes 2.98.
// The shift is added to m_uOffset, so later frames carry on from the moved value and the texture
// does not slip back.
float FXStreamerObj::MoveFirstRowOffSeam(float u, bool rising)
{
    const float k = NearestWhole(u);
    if (std::fabs(u - k) >= kSeamMargin)
        return u;
    const float moved = rising ? k + kSeamMargin : k - kSeamMargin;
    m_uOffset += moved - u;
    return moved;
}

// Gives no rows for fewer than three segments. It also updates the u state kept between frames, so
// it is meant to run once a frame: a second call with nothing changed in between finds the same
// raw offset and counts it as rising.
void FXStreamerObj::BuildRibbon(const Math::Vector3f& camera, std::vector<FXRibbonRow>& rows)
{
    rows.clear();
    const std::deque<FXStreamerSegment>& segments = *m_segments;
    const size_t n = segments.size();
    if (n < 3)
        return;
    const FXStreamerType& type = Type();
    const bool horizontal = type.m_billboard == FXStreamerType::kHorizontal;
    const size_t drawn = std::min(n, static_cast<size_t>(FXStreamerType::kMaxDrawnSegments));
    // When there are more segments than may be drawn, the oldest ones are left out.
    const size_t oldestDrawn = n - drawn;
    const float maxAge = GetMaxAge();
    // Once stopped, ages are counted from the newest segment, so the front end keeps age 0 while
    // the whole ribbon grows older. With a limit of 2, newest 0.5 and oldest 1.5, the divisor is 1
    // and the ages run from 0 to 1. The negated test below also catches NaN.
    const float tailOffset = m_stopped ? segments.back().age : 0.0f;
    float divisor = std::min(maxAge, segments.front().age - tailOffset);
    if (!(divisor > 1e-6f))
        divisor = 1e-6f;
    const auto normalisedAge = [&](const FXStreamerSegment& s)
    { return Clamp01((s.age - tailOffset) / divisor); };
    // Width follows the segment's own age over the effect's duration, while colour follows its
    // place between the newest and oldest age.
    const auto widthTime = [&](const FXStreamerSegment& s)
    { return type.m_duration > 0.0f ? Clamp01(s.age / type.m_duration) : 1.0f; };
    const Math::Vector3f emitter = m_transform.Row(3);
    const float m = type.m_meterPerU;

    // The running u offset, and which way it travels from frame to frame.
    float raw = 0.0f;
    if (m > 0.0f)
    {
        // Moving forward lowers the offset by as much as the growing distance to a dropped segment
        // raises its u, which pins the texture in space on a straight path. With 2 metres per u, 3
        // units of travel give -1.5, and a segment 3 units behind adds 1.5, back to 0. With
        // MeterPerU at 0 the offset stays 0 and u follows the normalised age instead.
        raw = -m_distanceTravelled / m;
        if (type.m_speed != 0.0f)
            raw -= type.m_textureUSpeed * m_age / m;
    }
    const bool rising = raw >= m_lastRawU;
    m_lastRawU = raw;
    float acc = m_uOffset + raw;
    m_lastU = acc;

    bool hasPrevious = false;
    FXRibbonRow previous;
    float previousAge = 0.0f;
    const auto colourAt = [&](float age)
    { return MultiplyColours(type.m_colour.Evaluate(age), m_masterColour); };

    if (!m_stopped)
    {
        // While it is live, the ribbon is joined to the emitter by an extra row at age 0. A
        // stopped one begins at its newest segment, so it can come away from the emitter.
        const FXStreamerSegment& newest = segments.back();
        FXRibbonRow row;
        row.centre = emitter;
        row.centreDirection = ToCamera(camera, newest.position);
        row.side = horizontal ? newest.sideAxis
                              : Math::Cross(ToCamera(camera, newest.position), m_transform.Row(1));
        row.halfWidth = type.m_frameWidth.Evaluate(0.0f) * type.m_frameWidthEpsilon.Evaluate(0.0f) *
                        m_scale * 0.5f;
        row.colour = colourAt(0.0f);
        acc = MoveFirstRowOffSeam(acc, rising);
        row.u = acc;
        rows.push_back(row);
        previous = row;
        hasPrevious = true;
    }

    // The index is unsigned and is lowered after the test, so the loop runs from n - 1 down to and
    // including oldestDrawn without passing below zero.
    for (size_t i = n; i-- > oldestDrawn;)
    {
        const FXStreamerSegment& segment = segments[i];
        FXRibbonRow row;
        if (i > oldestDrawn)
        {
            // The side is perpendicular both to the view and to the line towards the older
            // neighbour, which turns the ribbon to the camera. Neighbours closer than 0.01 are
            // skipped, as their difference gives no dependable direction.
            const Math::Vector3f toOlder = segments[i - 1].position - segment.position;
            if (Math::LengthSq(toOlder) < kMinimumRowDistanceSq)
                continue;
            row.side = horizontal ? segment.sideAxis
                                  : Math::Cross(ToCamera(camera, segment.position),
                                                FastNormalize(toOlder));
            row.side = FastNormalize(row.side);
        }
        else
        {
            // The oldest drawn segment has no older neighbour to take a direction from, so it is
            // tested against the row before it and borrows that row's side, which keeps the end
            // from twisting.
            if (hasPrevious &&
                Math::LengthSq(segment.position - previous.centre) < kMinimumRowDistanceSq)
                continue;
            row.side = horizontal || !hasPrevious ? segment.sideAxis : previous.side;
        }
        const float age = normalisedAge(segment);
        row.centre = segment.position;
        row.centreDirection = ToCamera(camera, segment.position);
        row.halfWidth =
            type.m_frameWidth.Evaluate(widthTime(segment)) * segment.widthFactor * m_scale * 0.5f;
        row.colour = colourAt(age);
        row.u = m > 0.0f ? acc + Math::Length(segment.position - emitter) / m : acc + age;
        if (!hasPrevious)
        {
            // The first row of a stopped streamer: kept just above the nearest whole number.
            const float k = NearestWhole(row.u);
            if (std::fabs(row.u - k) < kSeamMargin)
            {
                // Moves only the local offset, so the older rows of this frame follow along but
                // m_uOffset stays as it was.
                acc += k + kSeamMargin - row.u;
                row.u = k + kSeamMargin;
            }
        }
        else
        {
            float e = previous.u;
            // Splits the stretch at each whole number so that no quad spans a seam. From 0.9 to
            // 1.3: c is 0.98 and f is 0.2, two rows go in at that point with u 0.98 and 1.02, and
            // the row's own u becomes 1.34, which lies inside the band and ends the loop.
            for (int32_t crossing = 0; crossing < kMaxSeamCrossings; ++crossing)
            {
                const float a = std::floor(e);
                if (row.u - a > kSeamLow && row.u - a < kSeamHigh)
                    break;
                const bool up = row.u > e;
                const float c = up ? a + 1.0f - kSeamMargin : a + kSeamMargin;
                const float jump = up ? 2.0f * kSeamMargin : -2.0f * kSeamMargin;
                // Equal u values would divide by zero, so the extra rows then sit on the previous
                // row.
                const float f = row.u != e ? Clamp01((c - e) / (row.u - e)) : 0.0f;
                FXRibbonRow extra;
                extra.centre = Math::Lerp(previous.centre, row.centre, f);
                extra.side = Math::Lerp(previous.side, row.side, f);
                extra.centreDirection = ToCamera(camera, extra.centre);
                extra.halfWidth = row.halfWidth;
                const float extraAge = previousAge + (age - previousAge) * f;
                extra.colour = colourAt(extraAge);
                extra.u = c;
                rows.push_back(extra);
                extra.u = c + jump;
                rows.push_back(extra);
                row.u += jump;
                // Older rows take on the same jump, which keeps their spacing in u. The inserted
                // row becomes the start for the next crossing, so its position, side and age are
                // blended over what is left of the stretch.
                acc += jump;
                e = c + jump;
                previous = extra;
                previousAge = extraAge;
            }
        }
        rows.push_back(row);
        previous = row;
        previousAge = age;
        hasPrevious = true;
    }
}

void FXStreamerObj::Render(FXRenderContext& context)
{
    const FXStreamerType& type = Type();
    // The shader test matters beyond this method: SubmitRibbon uses the pointer without checking
    // it.
    if (!type.IsEnabled() || !m_visible ||
        (type.GetRenderPassMask() & static_cast<uint32_t>(context.passBit)) == 0 ||
        type.GetShader() == nullptr)
        return;
    FXBatchRenderer* renderer = FXBatchRenderer::Instance();
    if (renderer == nullptr || !renderer->IsEnabled())
        return;
    renderer->SetShader(type.GetShader());
    renderer->SetVariant(type.GetVariants(), type.GetVariantCount(), false);
    // Reused from frame to frame: the ribbon allocates only when it grows.
    static std::vector<FXRibbonRow> rows;
    // The rows are shared by all streamers, so they have to be submitted before another one builds
    // its own, and on the same thread.
    BuildRibbon(renderer->GetCameraPosition(), rows);
    SubmitRibbon(*renderer, rows);
    renderer->AddDisplayed();
}

void FXStreamerObj::SubmitRibbon(FXBatchRenderer& renderer, const std::vector<FXRibbonRow>& rows)
{
    if (rows.empty())
        return;
    const FXStreamerType& type = Type();
    const int32_t count = static_cast<int32_t>(rows.size());
    // Three vertices a row, with four triangles, or 12 indices, between neighbouring rows; 10 rows
    // ask for 33 and 120, a little more than they fill.
    renderer.BeginStrip(FXBatchRenderer::kStripTriangles, 3 * count + 3, 12 * count);
    FXVertex shared;
    shared.blend[0] = type.GetBlendVarsX();
    shared.blend[1] = type.GetBlendVarsY();
    const FXShader* shader = type.GetShader();
    shared.tile[0] = shader->GetTileX();
    shared.tile[1] = shader->GetTileY();
    float extra[2] = {};
    type.GetTextureRect(shared.rect, extra);
    shared.params[0] = 0.0f;
    shared.params[1] = m_tilePhase;
    shared.params[2] = extra[0];
    shared.params[3] = extra[1];
    shared.flags[0] = type.m_uAddressMode == FXStreamerType::kWrap ? -1.0f : 0.0f;
    shared.flags[1] = type.m_lighting != FXStreamerType::kLightingNone ? 1.0f : 0.0f;
    shared.flags[2] = type.IsFiltered() ? 1.0f : 0.0f;
    // What is the same for the whole ribbon is set once and copied to the three vertices; the loop
    // then changes only position, normal, colour, u and v.
    std::array<FXVertex, 3> triple{shared, shared, shared};
    for (const FXRibbonRow& row : rows)
    {
        const Math::Vector3f edge = row.side * row.halfWidth;
        triple[0].position = row.centre + edge;
        triple[1].position = row.centre;
        triple[2].position = row.centre - edge;
        // The edge normals point outwards and the middle one towards the camera, so the flat
        // ribbon is lit as if it were rounded.
        triple[0].normal = row.side;
        triple[1].normal = row.centreDirection;
        triple[2].normal = -row.side;
        for (size_t i = 0; i < triple.size(); ++i)
        {
            triple[i].colour = row.colour;
            triple[i].u = row.u;
            // v runs across the ribbon: 0 at one edge, 0.5 in the middle and 1 at the other edge.
            triple[i].v = 0.5f * static_cast<float>(i);
        }
        renderer.AddRibbonTriple(triple.data());
    }
}
