/*
 * Draws two effects over a frame: camera-facing squares whose shader gets a copy of the frame and
 * a noise texture, and lens flares built from sprites strung along a line through the screen
 * centre. A displacement type holds the curves, settings and shader, and makes objects. An
 * object's Update ages it and turns the curves into a current colour, offset and radius, while its
 * Render just hands it to the manager; Display later draws the whole queue at once. Flares are
 * likewise gathered first and drawn together by the flare queue's Render. Both queues keep plain
 * pointers, so what they point to must live until the queue is drawn, and both are reached through
 * global pointers that do not own them.
 */
#include "shared/fx/fxdisplacement.h"

#include <algorithm>
#include <cmath>

#include "engine/debug/trace.h"
#include "engine/math/camera.h"
#include "engine/platform/options.h"
#include "engine/prismel/device.h"
#include "engine/prismel/rendersurface.h"
#include "engine/prismel/texture.h"
#include "engine/util/resource/warehouse.h"
#include "engine/velloc/velloc.h"
#include "shared/fx/fxcurvefield.h"
#include "shared/fx/fxlua.h"
#include "shared/fx/fxmanager.h"
#include "shared/fx/fxmath.h"
#include "shared/fx/fxproperties.h"
#include "shared/fx/fxrandom.h"
#include "shared/fx/fxregistration.h"
#include "shared/fx/fxrendercontext.h"
#include "shared/renderanim/textureset.h"

namespace
{
// Upper limit of the normalised age at which curves are read, so an effect at the end of its life
// is sampled just short of 1. Evaluate also uses it outright when the lifetime is 0, where a
// division would give no number.
constexpr float kLifeEnd = 0.9999f;

// Key, help text and, for the numeric settings, range of each setting. LoadFromLua and
// BuildProperties both work from these entries, so a renamed key changes in the script reader and
// in the property list together.
struct DisplacementMeta
{
    FXFloatMetaProperty duration{"Duration", "Effect duration in seconds", 0.01f, 30.0f};
    FXBoolMetaProperty loop{"Loop", "Looping effect"};
    FXFloatMetaProperty radiusEpsilon{"RadiusEpsilon", "Radius random modifier", 0.0f, 1.0f};
    FXFloatMetaProperty radius{"Radius", "", 0.0f, 80.0f};
    FXVectorMetaProperty offset{"Offset", "", -20.0f, 20.0f};
    FXColourMetaProperty colour{"Colour", ""};
    FXFloatMetaProperty depthOffset{
        "DepthOffset",
        "For billboards this will adjust the depth of the ring, in the viewing direction", -10.0f,
        10.0f};
    FXFloatMetaProperty durationEpsilon{"DurationEpsilon", "Random duration modifier", 0.0f, 1.0f};
    FXBoolMetaProperty randomTile{"RandomTile", "Choose a random tile"};
    FXBoolMetaProperty inheritScale{"InheritScale",
                                    "Spawned particles inherit scale and length of parent"};
    FXFloatMetaProperty animationRate{"AnimationRate", "Rate of animation", 0.0f, 3.0f};
    FXEnumMetaProperty lod{"LOD",
                           "Sets the LOD of FX.",
                           {"None", "Low", "Medium", "Low and Medium", "High", "Low and High",
                            "Medium and High", "All"}};
    FXNodeMetaProperty shader{"Shader", "Name of shader"};
};

// The properties made in BuildProperties are given the addresses of these entries, so the one
// instance has to stay in place for as long as any type has properties. A static local does that,
// and is built on first use.
const DisplacementMeta& Meta()
{
    static const DisplacementMeta meta;
    return meta;
}

const FXTypeFactory<FXDisplacementType> g_displacementTypeFactory;

// Both pointers are set through SetInstance and may be null. The destructors clear them just when
// they still point at the object being destroyed, so destroying an instance that was replaced
// leaves its successor registered.
FXDisplacementManager* g_displacementManager = nullptr;
FXLensFlareQueue* g_flareQueue = nullptr;
int32_t g_frameNumber = 0;

// Texture corners in the order both BuildSquare and BuildFlare emit their vertices. In a square
// that order is lower left, upper left, lower right, upper right, with v running downwards. The
// indices make two triangles that share the edge between corners 1 and 2. Changing the order in
// one place means changing it in all of them.
constexpr float kCornerU[4] = {0.0f, 0.0f, 1.0f, 1.0f};
constexpr float kCornerV[4] = {1.0f, 0.0f, 1.0f, 0.0f};
constexpr uint16_t kQuadIndices[6] = {0, 1, 2, 2, 1, 3};

// The texture rectangle of a fragment: the whole texture and (0, 0) when the lookup fails.
void LookUpRect(int32_t fragmentIndex, float rect[4], float extra[2])
{
    FXManager::TextureRect found;
    FXManager* manager = FXManager::Instance();
    // A negative index skips the lookup, so a caller can pass -1 to ask for the whole texture.
    if (manager != nullptr && fragmentIndex >= 0 && manager->GetTextureRect(fragmentIndex, found))
    {
        rect[0] = found.left;
        rect[1] = found.top;
        rect[2] = found.right;
        rect[3] = found.bottom;
        // The face and texture index travel to the shader as floats, in the last two vertex
        // parameters.
        extra[0] = static_cast<float>(found.face);
        extra[1] = static_cast<float>(found.textureIndex);
        return;
    }
    rect[0] = 0.0f;
    rect[1] = 0.0f;
    rect[2] = 1.0f;
    rect[3] = 1.0f;
    extra[0] = 0.0f;
    extra[1] = 0.0f;
}

int32_t EffectFidelity()
{
    // Without a manager the highest fidelity is assumed, so the fidelity test in Display then lets
    // the effect through.
    const FXManager* manager = FXManager::Instance();
    return manager != nullptr ? manager->GetFidelity() : FXManager::kMaxFidelity;
}

// 0xAARRGGBB of a colour given as components 0..1 (clamped).
uint32_t PackColour(float r, float g, float b, float a)
{
    // Each channel is rounded to the nearest step: (1, 0.5, 0) at alpha 1 gives 255, 128, 0 and
    // 255, packed as 0xFFFF8000. The clamp comes before the conversion because a value above 1
    // would spill into the neighbouring channel.
    const auto byte = [](float v)
    { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}
}  // namespace

// FXDisplacementType

FXDisplacementType::FXDisplacementType(Dictionary::Key name, uint32_t owner) : FXType(name, owner)
{
    SetLod(kFXLodAll);
}

FXDisplacementType::~FXDisplacementType()
{
    m_shader = nullptr;
}

const FXClassInfo* FXDisplacementType::GetClassInfo() const
{
    return FindFXClassRecord(kClassName);
}

const Reflect::FieldListTable& FXDisplacementType::FieldLists()
{
    // Built once, on the first call, with a default-constructed type as the pattern the member
    // pointers are applied to.
    static const Reflect::FieldListTable table = []
    {
        Reflect::FieldListTable made;
        const FXDisplacementType prototype;
        auto& list = made.CreateFieldList(4);
        using T = FXDisplacementType;
        list.Add(std::make_unique<Reflect::DataAccessFactoryReg<FXBase>>(
            kClassName, &g_displacementTypeFactory));
        list.AddBasic("Duration", prototype, &T::m_duration);
        list.AddBasic("Loop", prototype, &T::m_loop);
        list.AddBasic("DurationEpsilon", prototype, &T::m_durationEpsilon);
        list.AddBasic("RandomTile", prototype, &T::m_randomTile);
        list.AddBasic("RadiusEpsilon", prototype, &T::m_radiusEpsilon);
        list.AddBasic("DepthOffset", prototype, &T::m_depthOffset);
        list.AddBasic("InheritScale", prototype, &T::m_inheritScale);
        // The shader goes by another name here than in scripts and properties, where its key is
        // "Shader".
        list.AddPointer("FXDisplacementShader", prototype, &T::m_shader);
        // The four curves go through the curve helper, since each is stored whole with its keys
        // and not as a single plain value.
        fx::AddCurveField<T, TimeVaryingColour, &T::m_colour>(list, "Colour");
        fx::AddCurveField<T, TimeVaryingFloat, &T::m_radius>(list, "Radius");
        fx::AddCurveField<T, TimeVaryingVector, &T::m_offset>(list, "Offset");
        fx::AddCurveField<T, TimeVaryingFloat, &T::m_animationRate>(list, "AnimationRate");
        list.AddBaseList<FXType>("FXType", prototype, FXType::FieldLists());
        return made;
    }();
    return table;
}

void FXDisplacementType::Attach(FXObjectManagerInterface* manager)
{
    // The type registers itself just when there is a manager, but the call is passed on to the
    // shader either way, null included.
    if (manager != nullptr)
        manager->PrecacheType(this);
    if (m_shader)
        m_shader->Attach(manager);
}

void FXDisplacementType::Prepare()
{
    // The shader is asked first, so one that is already prepared is not prepared again.
    if (m_shader && m_shader->NeedsPrepare())
        m_shader->Prepare();
    SetNeedsPrepare(false);
}

void FXDisplacementType::Release()
{
    if (m_shader)
        m_shader->Release();
    // Raising the flag again makes a later Prepare necessary before the type is used once more.
    SetNeedsPrepare(true);
}

// Reads the settings from the script state into the members. With a null state, or one that no
// Velloc owns, nothing is touched, and PostLoad can still fill in the curves and shader.
void FXDisplacementType::LoadFromLua(lua_State* state)
{
    Velloc* owner = state != nullptr ? Velloc::FindOwner(state) : nullptr;
    if (owner == nullptr)
        return;
    FXVellocLuaReader reader(*owner);
    const DisplacementMeta& meta = Meta();
    ReadTimeVarying(reader, meta.radius, m_radius);
    ReadTimeVarying(reader, meta.offset, m_offset);
    ReadTimeVarying(reader, meta.colour, m_colour);
    LoadValue(reader, meta.radiusEpsilon, m_radiusEpsilon);
    LoadValue(reader, meta.duration, m_duration);
    LoadValue(reader, meta.loop, m_loop);
    LoadValue(reader, meta.depthOffset, m_depthOffset);
    LoadValue(reader, meta.durationEpsilon, m_durationEpsilon);
    LoadValue(reader, meta.randomTile, m_randomTile);
    LoadValue(reader, meta.inheritScale, m_inheritScale);
    ReadTimeVarying(reader, meta.animationRate, m_animationRate);
    // The level of detail is kept by the base class, so it is read into a local that starts at the
    // current value, and is written back just when the reader reports that it loaded one.
    char lod = static_cast<char>(GetLod());
    if (LoadValue(reader, meta.lod, lod))
        SetLod(static_cast<uint8_t>(lod));
    // This wrapper is given the address of m_shader, so loading through it sets the member
    // directly and nothing has to be copied back.
    FXDisplacementShaderProperty<FXPtr<FXDisplacementShader>> shader(&meta.shader, this, &m_shader);
    LoadValue(reader, meta.shader, shader);
}

void FXDisplacementType::BuildProperties()
{
    // Clearing first lets the list be built again without doubled entries. The properties point
    // straight at this object's members, so they must not outlive it.
    ClearProperties();
    const DisplacementMeta& meta = Meta();
    const auto add = [this](auto property) { AddProperty(std::move(property)); };
    using Float = FXMappedProperty<float>;
    using Bool = FXMappedProperty<bool>;
    add(std::make_unique<FXMappedProperty<TimeVaryingFloat>>(&meta.radius, &m_radius));
    add(std::make_unique<FXMappedProperty<TimeVaryingVector>>(&meta.offset, &m_offset));
    add(std::make_unique<FXMappedProperty<TimeVaryingColour>>(&meta.colour, &m_colour));
    add(std::make_unique<Float>(&meta.radiusEpsilon, &m_radiusEpsilon));
    add(std::make_unique<Float>(&meta.duration, &m_duration));
    add(std::make_unique<Bool>(&meta.loop, &m_loop));
    add(std::make_unique<Float>(&meta.depthOffset, &m_depthOffset));
    add(std::make_unique<Float>(&meta.durationEpsilon, &m_durationEpsilon));
    add(std::make_unique<Bool>(&meta.randomTile, &m_randomTile));
    add(std::make_unique<Bool>(&meta.inheritScale, &m_inheritScale));
    add(std::make_unique<FXMappedProperty<TimeVaryingFloat>>(&meta.animationRate,
                                                             &m_animationRate));
    add(std::make_unique<FXMappedProperty<char>>(&meta.lod, GetLodMember()));
    add(std::make_unique<FXDisplacementShaderProperty<FXPtr<FXDisplacementShader>>>(
        &meta.shader, this, &m_shader));
}

// Fills in what loading left out, and leaves any curve that has keys as it is. The defaults make a
// white ring that goes from radius 0 to 5 while its alpha goes from 255 to 0, with no offset and
// an animation rate of 1.
void FXDisplacementType::PostLoad()
{
    if (m_radius.GetCount() == 0)
        m_radius.SetDefault(0.0f, 5.0f);
    if (m_offset.GetCount() == 0)
        m_offset.SetDefault({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    if (m_colour.GetCount() == 0)
        m_colour.SetDefault(0xFFFFFFFFu, 0x00FFFFFFu);
    if (m_animationRate.GetCount() == 0)
        m_animationRate.SetDefault(1.0f, 1.0f);
    // Display takes its shader from the type and draws nothing when there is none, so a type
    // loaded without one is given a default.
    if (!m_shader)
    {
        FXDisplacementShader* shader =
            FXDisplacementShader::CreateDefault("", static_cast<uint32_t>(GetOwner()));
        m_shader = shader;
    }
}

void FXDisplacementType::AddMemoryStats(FXMemoryStats& stats) const
{
    FXBase::AddMemoryStats(stats);
    // The base call stands for the FXBase part, so just the rest of the object is added here, plus
    // the curve keys: 8 bytes for a colour or float key, 16 for a vector key. With 2 colour, 3
    // radius, 2 offset and 1 rate keys that is 16 + 24 + 32 + 8 = 80 bytes.
    stats.bytes += sizeof(FXDisplacementType) - sizeof(FXBase) + 8 * m_colour.GetCount() +
                   8 * m_radius.GetCount() + 16 * m_offset.GetCount() +
                   8 * m_animationRate.GetCount();
    if (m_shader)
    {
        // The shader reports into a record of its own, which is then merged: its entries are
        // appended and its bytes added to this type's total.
        FXMemoryStats shaderStats;
        m_shader->AddMemoryStats(shaderStats);
        stats.entries.insert(stats.entries.end(), shaderStats.entries.begin(),
                             shaderStats.entries.end());
        stats.bytes += shaderStats.bytes;
    }
}

FXObject* FXDisplacementType::CreateObject(FXObject* parent, int32_t)
{
    // Objects come from the published effect pool. While none is published the result is null, so
    // callers have to be ready for that.
    FXMemory* pool = FXMemory::GetPublished();
    if (pool == nullptr)
        return nullptr;
    return FXObject::Create<FXDisplacementObj>(*pool, parent, this);
}

// FXDisplacementObj

FXDisplacementObj::FXDisplacementObj(FXObject* parent, FXDisplacementType* type)
    : FXObject(parent, type)
{
    // The draws come from the shared effect generator in a fixed order: lifetime, size, then the
    // tile if it is random. Adding or moving one changes the values that later effects receive.
    Random& random = FXRandom();
    // The random factor spreads evenly on both sides of 1. A duration of 2 with an epsilon of 0.25
    // gives a lifetime from 1.5 to 2.5; an epsilon of 1 can bring it down to 0, which Evaluate and
    // Update both allow for.
    m_lifetime = ((2.0f * random.GetUnitInclusive() - 1.0f) * type->m_durationEpsilon + 1.0f) *
                 type->m_duration;
    // Unlike the lifetime, the size only grows: an epsilon of 0.5 gives a factor from 1 to 1.5.
    m_sizeFactor = random.GetUnitInclusive() * type->m_radiusEpsilon + 1.0f;
    if (type->m_randomTile)
        m_animation = random.GetUnitInclusive();
    // The drawn square takes its size from m_radiusNow, which Evaluate sets, and not from this
    // value.
    m_radius = 0.01f;
}

// Samples the curves at the current age and stores the results that the bounds and the square are
// made from. An empty curve gives colour 0, no offset or radius 0, and at radius 0 BuildSquare
// draws nothing.
void FXDisplacementObj::Evaluate()
{
    const FXDisplacementType& type = Type();
    const float t = m_lifetime > 0.0f ? std::min(m_age / m_lifetime, kLifeEnd) : kLifeEnd;
    m_colourNow = type.m_colour.GetCount() > 0 ? type.m_colour.Evaluate(t) : 0u;
    m_offsetNow =
        type.m_offset.GetCount() > 0 ? type.m_offset.Evaluate(t) : Math::Vector3f{0.0f, 0.0f, 0.0f};
    m_radiusNow = (type.m_radius.GetCount() > 0 ? type.m_radius.Evaluate(t) : 0.0f) * m_sizeFactor;
}

void FXDisplacementObj::Reset()
{
    // The bounds are made from the offset and radius that Evaluate stores, so it has to run first.
    // The age is left as it is.
    Evaluate();
    ComputeBounds();
}

bool FXDisplacementObj::GetSpan(Math::Vector3f& span) const
{
    // The span is the current offset before m_length is applied; ComputeBounds and BuildSquare
    // multiply by the length themselves.
    span = m_offsetNow;
    return true;
}

bool FXDisplacementObj::ComputeBounds()
{
    // The object's own box is worked out into locals before the base call, because the base leaves
    // its result in m_boundsMin and m_boundsMax. When the base has a box, the two are joined;
    // otherwise the object's own box stands alone.
    const Math::Vector3f centre = m_offsetNow * m_length;
    const float h = m_radiusNow * m_scale;
    Math::Vector3f lo{centre.x - h, centre.y - h, centre.z - h};
    Math::Vector3f hi{centre.x + h, centre.y + h, centre.z + h};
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

void FXDisplacementObj::Update(float dt, bool skip)
{
    // Children are updated before the finished test, so they go on running after this object has
    // ended.
    UpdateChildren(dt, skip);
    if (m_finished)
        return;
    const FXDisplacementType& type = Type();
    m_age += dt;
    // A lifetime of 0 (a damaged file) never wraps: fmod by 0 would give no number.
    if (type.m_loop && m_lifetime > 0.0f)
        m_age = std::fmod(m_age, m_lifetime);
    // A skipped update moves the clock but does not sample curves, advance the animation or finish
    // the object. An end reached while skipping is noticed at the next full update.
    if (skip)
        return;
    // A looping effect has its age wrapped below its lifetime and would not end by age, so a stop
    // ends it here at once. One that does not loop plays on to the end of its life after a stop.
    if (m_stopped && type.m_loop)
    {
        m_finished = true;
        return;
    }
    // This also ends an object whose lifetime is 0, before the division below can be reached.
    if (m_age >= m_lifetime)
    {
        m_finished = true;
        return;
    }
    const float t = std::min(m_age / m_lifetime, kLifeEnd);
    Evaluate();
    // With a random tile the phase keeps the value drawn in the constructor, so the chosen tile
    // stays for the object's whole life.
    if (!type.m_randomTile)
        AdvancePhase(type.m_animationRate, m_animation, t, dt, m_lifetime);
}

void FXDisplacementObj::Render(FXRenderContext&)
{
    const FXDisplacementType& type = Type();
    if (!type.IsEnabled() || !m_visible)
        return;
    // Copied from the type here because BuildSquare reads it later, when Display draws the queue.
    m_depthOffset = type.m_depthOffset;
    if (FXDisplacementManager* manager = FXDisplacementManager::Instance())
        manager->Queue(this);
    if (FXBatchRenderer* renderer = FXBatchRenderer::Instance())
    {
        renderer->End();
        renderer->AddDisplayed();
    }
}

bool FXDisplacementObj::BuildSquare(int32_t fragmentIndex, const Math::Camera& camera,
                                    const Math::Vector3f& cameraPosition,
                                    const Math::Vector3f& right, const Math::Vector3f& up,
                                    std::array<FXVertex, 4>& out) const
{
    const float h = m_radiusNow * m_scale;
    // Written as a negated comparison so that a radius that is not a number is turned away along
    // with zero and negative ones.
    if (!(h > 0.0f))
        return false;
    const Math::Vector3f o = m_offsetNow * m_length;
    // The offset is in the object's own space: the first three rows of the transform are its axes
    // and the fourth its position.
    Math::Vector3f centre = m_transform.Row(0) * o.x + m_transform.Row(1) * o.y +
                            m_transform.Row(2) * o.z + m_transform.Row(3);
    // Moves the centre along the line from the camera; positive values push it away. With an
    // offset of 2, a scale of 1 and a centre 10 units off, it ends up 12 units off. A centre
    // exactly at the camera has no such direction and stays put.
    if (m_depthOffset != 0.0f)
    {
        const Math::Vector3f away = centre - cameraPosition;
        const float d = Math::Length(away);
        if (d > 0.0f)
            centre = centre + away * (m_depthOffset * m_scale / d);
    }
    const Math::Vector3f a = right * h;
    const Math::Vector3f c = up * h;
    const Math::Vector3f corners[4] = {centre - a - c, centre - a + c, centre + a - c,
                                       centre + a + c};
    FXVertex shared;
    // What the four corners have in common is filled in once and copied; just the position and
    // texture corner differ.
    shared.normal = {0.0f, 1.0f, 0.0f};
    shared.colour = m_colourNow;
    shared.tile[0] = 1.0f;
    shared.tile[1] = 1.0f;
    float extra[2] = {};
    LookUpRect(fragmentIndex, shared.rect, extra);
    shared.params[0] = h;
    shared.params[1] = m_animation;
    shared.params[2] = extra[0];
    shared.params[3] = extra[1];
    shared.flags[2] = 1.0f;
    for (int32_t k = 0; k < 4; ++k)
    {
        FXVertex& vertex = out[static_cast<size_t>(k)];
        vertex = shared;
        float s = 0.0f;
        const Math::Vector4f clip = camera.ProjectToClip(corners[k], s);
        // The corners are projected here, and each clip position is multiplied by the factor that
        // ProjectToClip returns in s.
        vertex.position = {clip.x * s, clip.y * s, clip.z * s};
        vertex.u = kCornerU[k];
        vertex.v = kCornerV[k];
    }
    return true;
}

void DrawDisplacementObject(const FXDisplacementObj& object, int32_t fragmentIndex,
                            const Math::Camera& camera)
{
    FXBatchRenderer* renderer = FXBatchRenderer::Instance();
    if (renderer == nullptr)
        return;
    std::array<FXVertex, 4> square;
    if (object.BuildSquare(fragmentIndex, camera, renderer->GetCameraPosition(),
                           renderer->GetCameraBasis()[0], renderer->GetCameraBasis()[2], square))
        renderer->AddPrimitives(6, square.data(), 4, kQuadIndices);
}

// FXDisplacementManager

FXDisplacementManager::FXDisplacementManager()
    : m_noiseResource(Inv::Warehouse::Instance().GetResource(
          kNoiseTexture, ra::TextureSetTypeInfo::Instance(), Inv::Warehouse::kGetDeferred))
{
}

const pm::Texture* FXDisplacementManager::GetNoiseTexture() const
{
    // An explicitly set texture comes first, then the loaded resource, then the generated one. The
    // resource is fetched deferred and may arrive late; because it is looked at before m_ownNoise,
    // it takes over from the generated texture as soon as it is there.
    if (m_noise != nullptr)
        return m_noise;
    if (const auto* loaded = dynamic_cast<const ra::TextureSet*>(m_noiseResource.GetResourceData());
        loaded != nullptr && loaded->GetTexture() != nullptr)
        return loaded->GetTexture();
    return m_ownNoise.get();
}

std::vector<uint32_t> FXDisplacementManager::MakeNoiseTexels()
{
    // A lattice of 8 x 8 hashed values a channel, wrapped, smoothly interpolated between.
    constexpr int32_t kCells = 8;
    const auto lattice = [](int32_t x, int32_t y, uint32_t channel)
    {
        // Masking with 7 wraps the lattice: the cell after 7 is cell 0 again, so the right and
        // bottom edges blend into the left and top ones and the texture repeats without a seam.
        uint32_t h = static_cast<uint32_t>((x & (kCells - 1)) + (y & (kCells - 1)) * kCells);
        h = h * 747796405u + 2891336453u + channel * 277803737u;
        h = ((h >> ((h >> 28) + 4)) ^ h) * 277803737u;
        return static_cast<float>((h >> 22) ^ h) / 4294967295.0f;
    };
    std::vector<uint32_t> texels(static_cast<size_t>(kNoiseSide * kNoiseSide));
    const float step = static_cast<float>(kCells) / static_cast<float>(kNoiseSide);
    for (int32_t y = 0; y < kNoiseSide; ++y)
    {
        for (int32_t x = 0; x < kNoiseSide; ++x)
        {
            const float fx = static_cast<float>(x) * step;
            const float fy = static_cast<float>(y) * step;
            const auto cx = static_cast<int32_t>(fx);
            const auto cy = static_cast<int32_t>(fy);
            // The fraction within a cell is eased by t * t * (3 - 2t), which flattens the slope at
            // the lattice points and hides the grid: 0.25 becomes about 0.156, while 0.5 stays
            // 0.5.
            const float tx = (fx - static_cast<float>(cx)) * (fx - static_cast<float>(cx)) *
                             (3.0f - 2.0f * (fx - static_cast<float>(cx)));
            const float ty = (fy - static_cast<float>(cy)) * (fy - static_cast<float>(cy)) *
                             (3.0f - 2.0f * (fy - static_cast<float>(cy)));
            uint32_t texel = 0xFF000000u;
            for (uint32_t channel = 0; channel < 2; ++channel)
            {
                const float top = lattice(cx, cy, channel) +
                                  (lattice(cx + 1, cy, channel) - lattice(cx, cy, channel)) * tx;
                const float bottom =
                    lattice(cx, cy + 1, channel) +
                    (lattice(cx + 1, cy + 1, channel) - lattice(cx, cy + 1, channel)) * tx;
                const float value = std::clamp(top + (bottom - top) * ty, 0.0f, 1.0f);
                // Channel 0 goes to bits 16 to 23 (red) and channel 1 to bits 8 to 15 (green);
                // blue stays 0 and alpha 255.
                texel |= static_cast<uint32_t>(std::lround(value * 255.0f)) << (16 - 8 * channel);
            }
            texels[static_cast<size_t>(y * kNoiseSide + x)] = texel;
        }
    }
    return texels;
}

// Copies the current picture into a texture, since the shader has to read the frame while the
// squares are being drawn into it. Null when there is no device or source, or when the copy cannot
// be made.
const pm::Texture* FXDisplacementManager::CopyFrame()
{
    pm::Device* device = pm::Device::Instance();
    if (device == nullptr)
        return nullptr;
    pm::RenderSurface* source = m_source != nullptr ? m_source : device->GetBoundRenderTarget();
    if (source == nullptr)
        return nullptr;
    // The copy is kept from frame to frame and made anew when the source changes size. If making
    // it fails the member is left null, so the next call tries again.
    if (m_copy == nullptr || m_copy->GetWidth() != source->GetWidth() ||
        m_copy->GetHeight() != source->GetHeight())
    {
        pm::RenderTextureDesc desc;
        desc.width = source->GetWidth();
        desc.height = source->GetHeight();
        desc.name = "FXDisplacementManager::Displaycopy texture";
        m_copy = device->CreateRenderTexture(desc);
        if (m_copy == nullptr)
            return nullptr;
    }
    if (!device->ResolveInto(*source, *m_copy))
        return nullptr;
    return m_copy->GetTexture();
}

FXDisplacementManager::~FXDisplacementManager()
{
    if (g_displacementManager == this)
        g_displacementManager = nullptr;
}

FXDisplacementManager* FXDisplacementManager::Instance()
{
    return g_displacementManager;
}

void FXDisplacementManager::SetInstance(FXDisplacementManager* manager)
{
    g_displacementManager = manager;
}

int32_t FXDisplacementManager::GetFrameNumber()
{
    return g_frameNumber;
}

void FXDisplacementManager::SetFrameNumber(int32_t value)
{
    g_frameNumber = value;
}

void FXDisplacementManager::Display(const Math::Camera& camera)
{
    // A negative value means the option has not been looked up yet, so the lookup happens on the
    // first call and its answer is kept.
    if (m_noDisplacement < 0)
        m_noDisplacement = Plat::Options::Exist("nodisplacement") ? 1 : 0;
    std::vector<FXDisplacementObj*> queued;
    // The queue is emptied before any early return. Otherwise, with the effect switched off or at
    // low fidelity, pointers would pile up and go stale by the time they were drawn.
    queued.swap(m_queue);
    if (m_noDisplacement != 0 || EffectFidelity() <= 1 || queued.empty())
        return;
    // Counts the calls that get this far with something to draw, running from 1 to kFrameWrap and
    // then starting at 1 again.
    g_frameNumber = g_frameNumber < kFrameWrap ? g_frameNumber + 1 : 1;
    const FXDisplacementType* firstType = queued.front()->GetDisplacementType();
    if (firstType == nullptr)
        return;
    // The whole queue is drawn with the shader of the first object's type, and its texture handle
    // is used for each square.
    FXDisplacementShader* shader = firstType->GetShader();
    if (shader == nullptr)
    {
        dbTracef("%s", kNoShaderTrace);
        return;
    }
    if (GetNoiseTexture() == nullptr)
    {
        if (pm::Device* device = pm::Device::Instance())
        {
            pm::Texture::Format format;
            format.width = kNoiseSide;
            format.height = kNoiseSide;
            m_ownNoise = device->CreateTexture(format, kNoiseTexture, pm::Texture::kUsageManaged);
            const std::vector<uint32_t> texels = MakeNoiseTexels();
            // A texture whose upload fails is dropped, so unfilled memory is not used as noise,
            // and a later call makes another attempt.
            if (m_ownNoise != nullptr &&
                !m_ownNoise->Upload(reinterpret_cast<const uint8_t*>(texels.data()),
                                    texels.size() * sizeof(uint32_t)))
                m_ownNoise.reset();
        }
    }
    Dictionary& keys = Dictionary::Instance();
    shader->SetVariable(keys.GetKey("noiseTex"), GetNoiseTexture());
    shader->SetVariable(keys.GetKey("frameNum"), g_frameNumber);
    FXBatchRenderer* renderer = FXBatchRenderer::Instance();
    if (renderer == nullptr || !renderer->IsEnabled())
        return;
    renderer->SetShader(shader);
    // The copy is taken before any square of this queue is added, so the squares work from the
    // picture as it was without them.
    shader->SetVariable(keys.GetKey("srcTex"), CopyFrame());
    renderer->Flush();
    renderer->SetupView();
    for (const FXDisplacementObj* object : queued)
        DrawDisplacementObject(*object, shader->GetTextureHandle(), camera);
    renderer->Flush();
    renderer->End();
}

// FXLensFlareQueue

FXLensFlareQueue::FXLensFlareQueue()
{
    // Builds a coarse unit sphere around the y axis from eight arcs, each with points 45 degrees
    // above the equator, on it and 45 degrees below, closed by the two poles.
    const float r = std::sqrt(0.5f);
    const std::array<Math::Vector3f, 3> arc0{
        Math::Vector3f{r, r, 0.0f}, Math::Vector3f{1.0f, 0.0f, 0.0f}, Math::Vector3f{r, -r, 0.0f}};
    std::array<std::array<Math::Vector3f, 3>, 8> arcs;
    for (int32_t k = 0; k < 8; ++k)
    {
        // 0.785398163 is an eighth of a turn in radians, so arc k is arc 0 turned by k times 45
        // degrees about the y axis.
        const float f = static_cast<float>(k) * 0.785398163f;
        const float cf = std::cos(f);
        const float sf = std::sin(f);
        for (size_t i = 0; i < 3; ++i)
        {
            const Math::Vector3f& p = arc0[i];
            arcs[static_cast<size_t>(k)][i] = {p.x * cf + p.z * sf, p.y, -p.x * sf + p.z * cf};
        }
    }
    const Math::Vector3f north{0.0f, 1.0f, 0.0f};
    const Math::Vector3f south{0.0f, -1.0f, 0.0f};
    const auto add =
        [this](const Math::Vector3f& a, const Math::Vector3f& b, const Math::Vector3f& c)
    {
        for (const Math::Vector3f* p : {&a, &b, &c})
        {
            MeshVertex vertex;
            vertex.position = *p;
            m_mesh.push_back(vertex);
        }
    };
    // Eight slices of six triangles with three vertices each make 144. Corners are repeated for
    // each triangle because the mesh has no index list.
    m_mesh.reserve(144);
    for (size_t k = 0; k < 8; ++k)
    {
        const auto& p = arcs[k];
        // The remainder joins the last slice back to arc 0. The corner order gives all six
        // triangles the same outward facing, which is why the south cap lists the next arc before
        // this one.
        const auto& c = arcs[(k + 1) % 8];
        add(north, p[0], c[0]);
        add(p[0], p[1], c[0]);
        add(p[1], c[1], c[0]);
        add(p[1], p[2], c[1]);
        add(p[2], c[2], c[1]);
        add(south, c[2], p[2]);
    }
}

FXLensFlareQueue::~FXLensFlareQueue()
{
    // Frees what is still waiting. An item pushed after this would not be freed, so pushing has to
    // have stopped before the queue is destroyed.
    DrainDeletions();
    if (g_flareQueue == this)
        g_flareQueue = nullptr;
}

FXLensFlareQueue* FXLensFlareQueue::Instance()
{
    return g_flareQueue;
}

void FXLensFlareQueue::SetInstance(FXLensFlareQueue* queue)
{
    g_flareQueue = queue;
}

void FXLensFlareQueue::QueueFlare(const Math::Vector2f& screen, float intensityNear,
                                  const FXFlareSource* source, float intensityFar, float sizeScale,
                                  uint32_t colour)
{
    Flare flare;
    flare.source = source;
    flare.x = screen.x;
    flare.y = screen.y;
    flare.intensityNear = intensityNear;
    flare.intensityFar = intensityFar;
    flare.sizeScale = sizeScale;
    flare.colour = colour;
    m_flares.push_back(flare);
}

// Adds an item to a lock-free list and takes over ownership; the item must not be null.
void FXLensFlareQueue::Push(std::unique_ptr<Item> item)
{
    Item* node = item.release();
    node->next = m_head.load(std::memory_order_relaxed);
    // When another thread changes the head first, the failed exchange writes the new head into
    // node->next, so the loop needs no body. Release order makes the item's contents visible to
    // the thread that takes the list with acquire order.
    while (!m_head.compare_exchange_weak(node->next, node, std::memory_order_release,
                                         std::memory_order_relaxed))
    {
    }
    m_pending.fetch_add(1, std::memory_order_acq_rel);
}

void FXLensFlareQueue::DrainDeletions()
{
    // Taking the whole list in one exchange means no single node is ever popped while others push.
    // Items pushed from now on wait for the next drain.
    Item* node = m_head.exchange(nullptr, std::memory_order_acquire);
    while (node != nullptr)
    {
        std::unique_ptr<Item> owned(node);
        // The next pointer has to be read before the end of this pass, when the owning pointer
        // deletes the node.
        node = node->next;
        m_pending.fetch_sub(1, std::memory_order_acq_rel);
    }
}

// Appends four vertices and one shader for each sprite shown, keeping the two lists in step;
// Render relies on sprite i starting at vertex i * 4.
void FXLensFlareQueue::BuildFlare(const Flare& flare, const Math::Camera& camera,
                                  std::vector<FXVertex>& vertices, std::vector<FXShader*>& shaders)
{
    if (flare.source == nullptr)
        return;
    const Math::Rect2f& window = camera.GetProjectionWindow();
    const float extent = window.x1 - window.x0;
    if (!(extent > 0.0f))
        return;
    // The unit direction from the light to the screen centre. For a light exactly at the centre it
    // stays zero, which puts all the sprites at the centre with no rotation.
    const float length = std::sqrt(flare.x * flare.x + flare.y * flare.y);
    float axisX = 0.0f;
    float axisY = 0.0f;
    if (length > 0.0f)
    {
        axisX = -flare.x / length;
        axisY = -flare.y / length;
    }
    std::array<FXFlareComponentView, FXFlareSource::kSlots> views;
    std::array<bool, FXFlareSource::kSlots> held{};
    float first = 0.0f;
    float last = 0.0f;
    bool any = false;
    for (int32_t slot = 0; slot < FXFlareSource::kSlots; ++slot)
    {
        const size_t i = static_cast<size_t>(slot);
        held[i] = flare.source->GetFlareComponent(slot, views[i]);
        if (!held[i])
            continue;
        // The range covers each component the source returns, disabled ones included, so switching
        // one off does not change the brightness of the others.
        first = any ? std::min(first, views[i].position) : views[i].position;
        last = any ? std::max(last, views[i].position) : views[i].position;
        any = true;
    }
    // Scales the vertical reach of each sprite by the inverse of the camera's aspect; an aspect of
    // 0 counts as 1 to avoid the division.
    const float k = camera.GetAspect() != 0.0f ? 1.0f / camera.GetAspect() : 1.0f;
    const float red = static_cast<float>((flare.colour >> 16) & 0xFF) / 255.0f;
    const float green = static_cast<float>((flare.colour >> 8) & 0xFF) / 255.0f;
    const float blue = static_cast<float>(flare.colour & 0xFF) / 255.0f;
    const float alpha = static_cast<float>(flare.colour >> 24) / 255.0f;
    FXManager* manager = FXManager::Instance();
    for (size_t i = 0; i < views.size(); ++i)
    {
        const FXFlareComponentView& view = views[i];
        if (!held[i] || !view.enabled || view.shader == nullptr)
            continue;
        // The lowest position gets the near intensity and the highest the far one. Positions -1, 0
        // and 1 with a near value of 0.2 and a far value of 1 give 0.2, 0.6 and 1. With one
        // component, or all at the same place, the far value is used.
        const float t = last - first > 0.0f
                            ? std::clamp((view.position - first) / (last - first), 0.0f, 1.0f)
                            : 1.0f;
        const float intensity =
            flare.intensityNear + t * (flare.intensityFar - flare.intensityNear);
        // A component at no intensity shows nothing: it is left out, so that a hidden flare
        // leaves the picture as it was.
        if (!(intensity > 0.0f))
            continue;
        // One that blends over the frame by its alpha (the alpha pair's second value is
        // negative) fades by its alpha: darkened colour at full cover would lay a dark patch
        // over the picture while the flare fades. One that adds fades by its colour.
        const bool coversByAlpha = view.blend[1] < 0.0f;
        // For opaque white at intensity 0.5, a covering sprite becomes 0x80FFFFFF and an adding
        // one 0xFF808080.
        const float colourScale = coversByAlpha ? 1.0f : intensity;
        const float alphaScale = coversByAlpha ? std::min(intensity, 1.0f) : 1.0f;
        // The two minus signs cancel, so this is the position times the light's place. With the
        // light at (0.6, 0.3), position 1 lies on it, 0 at the centre and -1 at (-0.6, -0.3).
        const float cx = -view.position * axisX * length;
        const float cy = -view.position * axisY * length;
        const float size = view.size / extent * flare.sizeScale;
        const float rotation = std::atan2(axisY, axisX) * view.rotation;
        FXVertex shared;
        shared.colour = PackColour(red * colourScale, green * colourScale, blue * colourScale,
                                   alpha * alphaScale);
        shared.blend[0] = view.blend[0];
        shared.blend[1] = view.blend[1];
        shared.tile[0] = view.shader->GetTileX();
        shared.tile[1] = view.shader->GetTileY();
        float extra[2] = {};
        if (manager != nullptr)
            LookUpRect(view.shader->GetTextureHandle(), shared.rect, extra);
        else
            LookUpRect(-1, shared.rect, extra);
        shared.params[0] = size;
        shared.params[1] = 0.0f;
        shared.params[2] = extra[0];
        shared.params[3] = extra[1];
        shared.flags[2] = 1.0f;
        // The size is the distance from centre to corner, before the vertical scaling. At rotation
        // 0 the corners lie left, above, below and right, a square standing on its point; an
        // eighth of a turn makes it upright.
        const float a = std::cos(rotation) * size;
        const float r = std::sin(rotation) * size;
        const float xs[4] = {cx - a, cx - r, cx + r, cx + a};
        const float ys[4] = {cy - r * k, cy + a * k, cy - a * k, cy + r * k};
        for (size_t c = 0; c < 4; ++c)
        {
            FXVertex vertex = shared;
            vertex.position = {xs[c], ys[c], 0.0f};
            vertex.u = kCornerU[c];
            vertex.v = kCornerV[c];
            vertices.push_back(vertex);
        }
        shaders.push_back(view.shader);
    }
}

void FXLensFlareQueue::Render(const Math::Camera& camera)
{
    // Waiting items are freed on each call, even when there are no flares to draw.
    DrainDeletions();
    std::vector<Flare> flares;
    // Swapped out before the early return, so flares that cannot be drawn now are dropped and do
    // not reappear in a later frame.
    flares.swap(m_flares);
    FXBatchRenderer* renderer = FXBatchRenderer::Instance();
    if (flares.empty() || renderer == nullptr || !renderer->IsEnabled())
        return;
    // The sprites are placed on the screen (-1 to 1) and drawn over the whole picture without
    // the depth test: the occlusion query has decided whether the light is seen, and sprites
    // cut by the scene's depth would show a flare broken by whatever lies under it. Their
    // corners go through an identity view; the scene's view is put back afterwards.
    const int32_t variant = 1;
    renderer->SetVariant(&variant, 1, true);
    renderer->Flush();
    pm::Device* device = pm::Device::Instance();
    const pm::View scene = device != nullptr ? device->GetView() : pm::View{};
    if (device != nullptr)
        device->SetView(pm::View{});
    renderer->SetupView();
    std::vector<FXVertex> vertices;
    std::vector<FXShader*> shaders;
    for (const Flare& flare : flares)
    {
        // The lists are emptied for each flare but keep their memory, so later flares seldom need
        // to allocate.
        vertices.clear();
        shaders.clear();
        BuildFlare(flare, camera, vertices, shaders);
        for (size_t i = 0; i < shaders.size(); ++i)
        {
            renderer->SetShader(shaders[i]);
            renderer->AddPrimitives(6, &vertices[i * 4], 4, kQuadIndices);
        }
    }
    // The sprites have to go out before the scene's view is restored, or those still waiting in
    // the batch would be drawn through it.
    renderer->Flush();
    if (device != nullptr)
        device->SetView(scene);
    renderer->End();
}
