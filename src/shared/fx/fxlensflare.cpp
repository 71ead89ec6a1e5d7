/*
 * Keeps a lens flare's settings and eight component slots, loads and exposes them as properties,
 * and runs the instances that draw it. Each instance ages in Update, which picks its colour and
 * adds up the time since the last draw. Render then finds the depth from the camera, asks the type
 * for its distance fade and scale, and draws a small shape inside an occlusion query whose answer
 * is read on a later draw. That answer drives two brightness levels, one for each end of the
 * flare, and the result goes to the flare queue. PostLoad must run after loading, since it fills
 * empty curves and works out the range of component offsets.
 */
#include "shared/fx/fxlensflare.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <string>

#include "engine/math/camera.h"
#include "engine/prismel/device.h"
#include "engine/prismel/devicetypes.h"
#include "engine/prismel/occlusionquery.h"
#include "engine/velloc/velloc.h"
#include "shared/fx/bytestream.h"
#include "shared/fx/fxbatchrenderer.h"
#include "shared/fx/fxcurvefield.h"
#include "shared/fx/fxlua.h"
#include "shared/fx/fxproperties.h"
#include "shared/fx/fxregistration.h"
#include "shared/fx/fxrendercontext.h"

namespace
{
// Caps curve time just short of 1. A flare of infinite duration uses this value all the time.
constexpr float kTimeLineEnd = 0.9999f;
// Fade times up to this count as instant, which also keeps MoveLevel from dividing by zero.
constexpr float kInstantFade = 0.001f;
// A floor for the bounds only; the occlusion shape is drawn with the unclamped radius.
constexpr float kLeastBoundsRadius = 5.0f;

// Keys, help texts and ranges of the properties. The properties are built with pointers to these
// entries, so the entries must outlive every flare type.
struct LensFlareMeta
{
    std::array<FXNodeMetaProperty, FXLensFlareType::kComponentCount> components{{
        {"Fx1", "Effect 1"},
        {"Fx2", "Effect 2"},
        {"FX3", "Effect 3"},
        {"FX4", "Effect 4"},
        {"FX5", "Effect 5"},
        {"FX6", "Effect 6"},
        {"FX7", "Effect 7"},
        {"FX8", "Effect 8"},
    }};
    FXFloatMetaProperty duration{"Duration", "Effect duration in seconds, 0.0 means infinite", 0.0f,
                                 30.0f};
    FXBoolMetaProperty loop{"Loop", "Looping effect"};
    FXColourMetaProperty colour{"Colour", ""};
    FXFloatMetaProperty fadeOutTime{"FadeOutTime", "The time it takes bright spot to fade out",
                                    0.0f, 2.0f};
    FXFloatMetaProperty fadeInTime{"FadeInTime", "The time it takes the bright spot to fade in",
                                   0.0f, 2.0f};
    FXFloatMetaProperty fadeOutTimeOpposite{
        "FadeOutTimeOpposite", "The time it takes the opposite end of the flare to fade out", 0.0f,
        2.0f};
    FXFloatMetaProperty fadeInTimeOpposite{
        "FadeInTimeOpposite", "The time it takes the opposite end of the flare to fade in", 0.0f,
        2.0f};
    FXFloatMetaProperty occlusionRadius{"OcclusionRadius", "The radius for the occlusion query",
                                        0.0f, 50.0f};
    FXFloatMetaProperty distanceFadeStart{
        "DistanceFadeStart",
        "The distance at which the flare starts to fade out, 0.0 means always visible", 0.0f,
        1000.0f};
    FXFloatMetaProperty distanceFadeRange{
        "DistanceFadeRange",
        "This plus DistanceFadeStart determines the point at which the flare has totally faded out",
        0.0f, 1000.0f};
    FXFloatMetaProperty distanceScaleStart{
        "DistanceScaleStart", "The distance at which the DistanceScaleCurve starts to take effect",
        0.0f, 1000.0f};
    FXFloatMetaProperty distanceScaleRange{
        "DistanceScaleRange", "The number of meters that DistanceScaleCurve applies over", 0.0f,
        1000.0f};
    FXFloatMetaProperty distanceScaleCurve{
        "DistanceScaleCurve", "The curve of how the flare scales with distance", 0.0f, 4.0f};
    // The order matters: read as bits, position 1 is low, 2 medium and 4 high, so position 5 is
    // "Low and High" and 7 is "All".
    FXEnumMetaProperty lod{"LOD",
                           "Sets the LOD of FX.",
                           {"None", "Low", "Medium", "Low and Medium", "High", "Low and High",
                            "Medium and High", "All"}};
};

const LensFlareMeta& Meta()
{
    static const LensFlareMeta meta;
    return meta;
}

// Its address goes into the field list table, so it has to live as long as that table.
const FXTypeFactory<FXLensFlareType> g_lensFlareFactory;

Dictionary::Key ComponentClassKey()
{
    return Dictionary::Instance().GetKey(FXLensFlareComponent::kClassName);
}

// "FXCompPtrArray": the count (8), then each slot as a reference. Reading empties the slots first
// and refuses a count above the slots or a base that is not a component.
void WriteComponents(fx::ByteStreamAdapterExt& adapter, const void* object)
{
    fx::WriteReferenceArray(adapter, "FXCompPtrArray",
                            static_cast<const FXLensFlareType*>(object)->m_components);
}
void ReadComponents(fx::ByteStreamAdapterExt& adapter, void* object, uint32_t version)
{
    fx::ReadReferenceArray(adapter, version, "FXCompPtrArray",
                           static_cast<FXLensFlareType*>(object)->m_components, "a lens flare",
                           "components");
}

// Moves a level towards its goal by elapsed / time (at once for a time of 0.001 or less).
float MoveLevel(float level, bool rise, float elapsed, float time)
{
    // A level moves only towards the end it has not reached. With 0.1 seconds elapsed and a time
    // of 0.5, a rise adds 0.2.
    if (rise)
    {
        if (level < 1.0f)
            level = time <= kInstantFade ? 1.0f : level + elapsed / time;
    }
    else if (level > 0.0f)
    {
        level = time <= kInstantFade ? 0.0f : level - elapsed / time;
    }
    // The last step usually overshoots, such as 0.9 + 0.2 = 1.1, so the result is cut back to the
    // range 0 to 1.
    return std::clamp(level, 0.0f, 1.0f);
}

// The queue's occlusion shape as immediate vertices (the same 24-byte layout), made once.
const std::vector<pm::ImmediateVertex>& OcclusionShape(const FXLensFlareQueue& queue)
{
    // The first call's queue fills the shape; later calls return the same vertices whatever queue
    // they pass.
    static const std::vector<pm::ImmediateVertex> shape = [&queue]
    {
        std::vector<pm::ImmediateVertex> made;
        made.reserve(queue.GetOcclusionMesh().size());
        for (const FXLensFlareQueue::MeshVertex& vertex : queue.GetOcclusionMesh())
            made.push_back({vertex.position.x, vertex.position.y, vertex.position.z, vertex.colour,
                            vertex.u, vertex.v});
        return made;
    }();
    return shape;
}

// p * M for a row-major 4x4, all four components.
std::array<float, 4> Transform4(const std::array<float, 4>& p, const Math::Matrix4f& m)
{
    // Points are row vectors, so with w = 1 the matrix's row 3 is the translation. There is no
    // divide by w here; DrawFlare does its own divide.
    std::array<float, 4> out{};
    for (int j = 0; j < 4; ++j)
        out[j] = p[0] * m.m[0][j] + p[1] * m.m[1][j] + p[2] * m.m[2][j] + p[3] * m.m[3][j];
    return out;
}
}  // namespace

// FXLensFlareType

FXLensFlareType::FXLensFlareType(Dictionary::Key name, uint32_t owner) : FXType(name, owner)
{
    // A new flare starts with all detail levels on, and LoadFromLua replaces that only when it
    // reads a value.
    SetLod(kFXLodAll);
}

FXLensFlareType::~FXLensFlareType()
{
    // Empties the slots in ascending order while the type is still whole, ahead of the members'
    // own destruction, which runs in reverse order.
    for (auto& slot : m_components) slot = nullptr;
}

const FXClassInfo* FXLensFlareType::GetClassInfo() const
{
    return FindFXClassRecord(kClassName);
}

const Reflect::FieldListTable& FXLensFlareType::FieldLists()
{
    static const Reflect::FieldListTable table = []
    {
        Reflect::FieldListTable made;
        // A default-made flare that the list entries are built against. It is needed only while
        // the table is being made and goes away when the lambda returns.
        const FXLensFlareType prototype;
        auto& list = made.CreateFieldList(4);
        list.Add(std::make_unique<Reflect::DataAccessFactoryReg<FXBase>>(kClassName,
                                                                         &g_lensFlareFactory));
        list.AddBasic("Duration", prototype, &FXLensFlareType::m_duration);
        list.AddBasic("Loop", prototype, &FXLensFlareType::m_loop);
        list.AddBasic("FadeOutTime", prototype, &FXLensFlareType::m_fadeOutTime);
        list.AddBasic("FadeInTime", prototype, &FXLensFlareType::m_fadeInTime);
        list.AddBasic("FadeOutTimeOpposite", prototype, &FXLensFlareType::m_fadeOutTimeOpposite);
        list.AddBasic("FadeInTimeOpposite", prototype, &FXLensFlareType::m_fadeInTimeOpposite);
        list.AddBasic("DistanceFadeStart", prototype, &FXLensFlareType::m_distanceFadeStart);
        list.AddBasic("DistanceFadeRange", prototype, &FXLensFlareType::m_distanceFadeRange);
        list.AddBasic("DistanceScaleStart", prototype, &FXLensFlareType::m_distanceScaleStart);
        list.AddBasic("DistanceScaleRange", prototype, &FXLensFlareType::m_distanceScaleRange);
        list.AddBasic("OcclusionRadius", prototype, &FXLensFlareType::m_occlusionRadius);
        // The slots are an array of references, not a basic value, so they go through the two
        // functions above.
        list.Add(std::make_unique<Reflect::DataAccessWrapped>("FXCompPtrArray", &WriteComponents,
                                                              &ReadComponents));
        fx::AddCurveField<FXLensFlareType, TimeVaryingColour, &FXLensFlareType::m_colour>(list,
                                                                                          "Colour");
        fx::AddCurveField<FXLensFlareType, TimeVaryingFloat,
                          &FXLensFlareType::m_distanceScaleCurve>(list, "DistanceScaleCurve");
        list.AddBaseList<FXType>("FXType", prototype, FXType::FieldLists());
        return made;
    }();
    return table;
}

void FXLensFlareType::Attach(FXObjectManagerInterface* manager)
{
    // A null manager only skips the precaching; the components are still attached with the null
    // they are given.
    if (manager != nullptr)
        manager->PrecacheType(this);
    for (const auto& slot : m_components)
    {
        if (slot)
            slot->Attach(manager);
    }
}

void FXLensFlareType::Prepare()
{
    // Components are prepared before the base part, and those that are already prepared are passed
    // over.
    for (const auto& slot : m_components)
    {
        if (slot && slot->NeedsPrepare())
            slot->Prepare();
    }
    FXType::Prepare();
}

void FXLensFlareType::Release()
{
    for (const auto& slot : m_components)
    {
        if (slot)
            slot->Release();
    }
    // Marks the flare as unprepared, so that a caller testing NeedsPrepare, as Prepare does for
    // the components, will prepare it again.
    SetNeedsPrepare(true);
}

int32_t FXLensFlareType::CountTypes() const
{
    // Counts the flare itself, then what each filled slot reports. A component held in two slots
    // is counted twice: two slots with a count of 1 each give 3.
    int32_t count = 1;
    for (const auto& slot : m_components)
    {
        if (slot)
            count += slot->CountTypes();
    }
    return count;
}

void FXLensFlareType::LoadFromLua(lua_State* state)
{
    // A null state, or one with no owner, leaves every member as it was.
    Velloc* owner = state != nullptr ? Velloc::FindOwner(state) : nullptr;
    if (owner == nullptr)
        return;
    FXVellocLuaReader reader(*owner);
    const LensFlareMeta& meta = Meta();
    const Dictionary::Key componentClass = ComponentClassKey();
    for (int32_t i = 0; i < kComponentCount; ++i)
    {
        // A temporary property that wraps the slot's address, so the value read lands directly in
        // m_components[i].
        FXComponentProperty<FXPtr<FXComponent>> property(&meta.components[i], componentClass, this,
                                                         &m_components[i]);
        LoadValue(reader, meta.components[i], property);
    }
    LoadValue(reader, meta.duration, m_duration);
    LoadValue(reader, meta.loop, m_loop);
    ReadTimeVarying(reader, meta.colour, m_colour);
    LoadValue(reader, meta.fadeOutTime, m_fadeOutTime);
    LoadValue(reader, meta.fadeInTime, m_fadeInTime);
    LoadValue(reader, meta.fadeOutTimeOpposite, m_fadeOutTimeOpposite);
    LoadValue(reader, meta.fadeInTimeOpposite, m_fadeInTimeOpposite);
    LoadValue(reader, meta.distanceFadeStart, m_distanceFadeStart);
    LoadValue(reader, meta.distanceFadeRange, m_distanceFadeRange);
    LoadValue(reader, meta.distanceScaleStart, m_distanceScaleStart);
    LoadValue(reader, meta.distanceScaleRange, m_distanceScaleRange);
    ReadTimeVarying(reader, meta.distanceScaleCurve, m_distanceScaleCurve);
    LoadValue(reader, meta.occlusionRadius, m_occlusionRadius);
    // The detail level sits in the base class, so it is read into a local copy and written back
    // only if the load succeeds.
    char lod = static_cast<char>(GetLod());
    if (LoadValue(reader, meta.lod, lod))
        SetLod(static_cast<uint8_t>(lod));
}

void FXLensFlareType::BuildProperties()
{
    // Clearing first lets this run again without listing a property twice. The new properties
    // point at this object's own members, so they are valid only as long as it is.
    ClearProperties();
    const LensFlareMeta& meta = Meta();
    const Dictionary::Key componentClass = ComponentClassKey();
    using Float = FXMappedProperty<float>;
    for (int32_t i = 0; i < kComponentCount; ++i)
        AddProperty(std::make_unique<FXComponentProperty<FXPtr<FXComponent>>>(
            &meta.components[i], componentClass, this, &m_components[i]));
    AddProperty(std::make_unique<Float>(&meta.duration, &m_duration));
    AddProperty(std::make_unique<FXMappedProperty<bool>>(&meta.loop, &m_loop));
    AddProperty(std::make_unique<FXMappedProperty<TimeVaryingColour>>(&meta.colour, &m_colour));
    AddProperty(std::make_unique<Float>(&meta.fadeOutTime, &m_fadeOutTime));
    AddProperty(std::make_unique<Float>(&meta.fadeInTime, &m_fadeInTime));
    AddProperty(std::make_unique<Float>(&meta.fadeOutTimeOpposite, &m_fadeOutTimeOpposite));
    AddProperty(std::make_unique<Float>(&meta.fadeInTimeOpposite, &m_fadeInTimeOpposite));
    AddProperty(std::make_unique<Float>(&meta.distanceFadeStart, &m_distanceFadeStart));
    AddProperty(std::make_unique<Float>(&meta.distanceFadeRange, &m_distanceFadeRange));
    AddProperty(std::make_unique<Float>(&meta.distanceScaleStart, &m_distanceScaleStart));
    AddProperty(std::make_unique<Float>(&meta.distanceScaleRange, &m_distanceScaleRange));
    AddProperty(std::make_unique<FXMappedProperty<TimeVaryingFloat>>(&meta.distanceScaleCurve,
                                                                     &m_distanceScaleCurve));
    AddProperty(std::make_unique<Float>(&meta.occlusionRadius, &m_occlusionRadius));
    // Bound straight to the base class's member, so edits made through this property do not pass
    // through SetLod.
    AddProperty(std::make_unique<FXMappedProperty<char>>(&meta.lod, GetLodMember()));
}

void FXLensFlareType::PostLoad()
{
    // Only a curve without keys gets a default; loaded curves are kept. The colour default is full
    // in all four channels at both values.
    if (m_colour.GetCount() == 0)
        m_colour.SetDefault(0xFFFFFFFFu, 0xFFFFFFFFu);
    // DistanceTerms evaluates this curve on each draw and drops the flare when the result is 0 or
    // less, so it needs keys before the first draw.
    if (m_distanceScaleCurve.GetCount() == 0)
        m_distanceScaleCurve.SetDefault(1.0f, 0.0f);
    // Comes last, once the components are in their slots.
    UpdateDerived();
}

void FXLensFlareType::AddMemoryStats(FXMemoryStats& stats) const
{
    FXBase::AddMemoryStats(stats);
    // Adds only what this class has beyond FXType, so the base part is not counted again here.
    stats.bytes += sizeof(FXLensFlareType) - sizeof(FXType);
    // Counts 8 bytes for each key of the two curves.
    stats.bytes += 8 * (m_colour.GetCount() + m_distanceScaleCurve.GetCount());
    for (const auto& slot : m_components)
    {
        if (!slot)
            continue;
        // Each component fills a record of its own, which is listed as an entry and also added to
        // the total. The total therefore already includes the entries, and adding them to it would
        // count them twice.
        FXMemoryStats componentStats;
        slot->AddMemoryStats(componentStats);
        stats.entries.push_back(componentStats);
        stats.bytes += componentStats.bytes;
    }
}

void FXLensFlareType::UpdateDerived()
{
    // The range starts inverted, so a flare with no components ends with the smallest above the
    // largest. Offsets of -0.5 and 1.2 give exactly those two values. SetComponent does not
    // refresh the range.
    m_smallestOffset = 1000.0f;
    m_largestOffset = -1000.0f;
    for (int32_t i = 0; i < kComponentCount; ++i)
    {
        if (const FXLensFlareComponent* component = GetComponent(i))
        {
            m_smallestOffset = std::min(m_smallestOffset, component->m_offset);
            m_largestOffset = std::max(m_largestOffset, component->m_offset);
        }
    }
}

FXLensFlareComponent* FXLensFlareType::GetComponent(int32_t slot) const
{
    if (slot < 0 || slot >= kComponentCount)
        return nullptr;
    // Gives null for an empty slot and also for a component of another class, so callers have one
    // test for both.
    return dynamic_cast<FXLensFlareComponent*>(m_components[slot].Get());
}

void FXLensFlareType::SetComponent(int32_t slot, FXComponent* component)
{
    // An index outside the slots is ignored without notice; a null component empties the slot.
    if (slot >= 0 && slot < kComponentCount)
        m_components[slot] = component;
}

FXObject* FXLensFlareType::CreateObject(FXObject* parent, int32_t)
{
    FXMemory* pool = FXMemory::GetPublished();
    if (pool == nullptr)
        return nullptr;
    return FXObject::Create<FXLensFlareObj>(*pool, parent, this);
}

bool FXLensFlareType::DistanceTerms(float depth, float& fade, float& scale) const
{
    // A fade start of 0 turns fading off. With a start of 100 and a range of 50, a depth of 120
    // gives 1 - 20 / 50 = 0.6, and a depth of 150 or more returns false. A range of 0 cuts the
    // flare off just past the start. These early returns leave the scale unwritten, so callers
    // must not use it after false.
    fade = 1.0f;
    if (m_distanceFadeStart > 0.0f && depth > m_distanceFadeStart)
    {
        if (m_distanceFadeRange <= 0.0f)
            return false;
        fade = 1.0f - (depth - m_distanceFadeStart) / m_distanceFadeRange;
        if (fade <= 0.0f)
            return false;
        fade = std::min(fade, 1.0f);
    }
    // Position on the scale curve: 0 up to the start, then rising to 1 over the range. With a
    // start of 200 and a range of 100, a depth of 250 gives 0.5. A range of 0 jumps straight to 1.
    // Unlike the fade, a start of 0 does not switch this off.
    float x = 0.0f;
    if (depth > m_distanceScaleStart)
        x = m_distanceScaleRange <= 0.0f
                ? 1.0f
                : std::clamp((depth - m_distanceScaleStart) / m_distanceScaleRange, 0.0f, 1.0f);
    scale = m_distanceScaleCurve.Evaluate(x);
    return scale > 0.0f;
}

bool FXLensFlareType::GetFlareComponent(int32_t slot, FXFlareComponentView& out) const
{
    const FXLensFlareComponent* component = GetComponent(slot);
    // On false the view is left untouched. A disabled component still returns true, so the caller
    // has to look at the enabled flag.
    if (component == nullptr)
        return false;
    out.shader = component->GetShader();
    out.enabled = component->IsEnabled();
    out.position = component->m_offset;
    out.size = component->m_scale;
    out.rotation = component->m_rotation;
    out.blend[0] = component->m_blendVarsX;
    out.blend[1] = component->m_blendVarsY;
    return true;
}

// FXLensFlareObj

FXLensFlareObj::FXLensFlareObj(FXObject* parent, FXLensFlareType* type) : FXObject(parent, type) {}

FXLensFlareObj::~FXLensFlareObj()
{
    // The query may still be waiting for its result. A live queue takes ownership and deletes it
    // later; with no queue it is destroyed here.
    if (!m_query)
        return;
    if (FXLensFlareQueue* queue = FXLensFlareQueue::Instance())
        queue->QueueDeletion(std::move(m_query));
    else
        m_query.reset();
}

bool FXLensFlareObj::ComputeBounds()
{
    // An occlusion radius of 2 at scale 1 is raised to 5, while 10 at scale 2 gives 20.
    const float radius = std::max(Type().m_occlusionRadius * m_scale, kLeastBoundsRadius);
    const Math::Vector3f position = m_transform.Row(3);
    Math::Vector3f lo{position.x - radius, position.y - radius, position.z - radius};
    Math::Vector3f hi{position.x + radius, position.y + radius, position.z + radius};
    // The base call writes its box into m_boundsMin and m_boundsMax, so the flare's own cube is
    // kept in locals until the two are merged.
    if (FXObject::ComputeBounds())
    {
        lo = {std::min(lo.x, m_boundsMin.x), std::min(lo.y, m_boundsMin.y),
              std::min(lo.z, m_boundsMin.z)};
        hi = {std::max(hi.x, m_boundsMax.x), std::max(hi.y, m_boundsMax.y),
              std::max(hi.z, m_boundsMax.z)};
    }
    m_boundsMin = lo;
    m_boundsMax = hi;
    // Holds half the side of the flare's own cube, even when the merged box is larger.
    m_radius = radius;
    return true;
}

void FXLensFlareObj::Update(float dt, bool)
{
    if (m_finished)
        return;
    const FXLensFlareType& type = Type();
    // Stopping ends a looping flare at the next update, while one that does not loop plays on to
    // its duration. A duration of 0 never ends the flare by age.
    if ((m_stopped && type.m_loop) || (type.m_duration > 0.0f && m_age >= type.m_duration))
    {
        m_finished = true;
        return;
    }
    // The colour is taken at the age before this step, so the time is added afterwards.
    const float t =
        type.m_duration > 0.0f ? std::min(m_age / type.m_duration, kTimeLineEnd) : kTimeLineEnd;
    m_colourNow = type.m_colour.Evaluate(t);
    m_age += dt;
    // A looping flare of no duration keeps its age: there is no span to wrap in.
    if (type.m_loop && type.m_duration > 0.0f)
        m_age = std::fmod(m_age, type.m_duration);
    // Grows over updates that are not followed by a draw, so the next draw moves the levels by the
    // whole time passed.
    m_sinceDraw += dt;
}

void FXLensFlareObj::Render(FXRenderContext& context)
{
    if ((Type().GetRenderPassMask() & static_cast<uint32_t>(context.passBit)) == 0 ||
        context.camera == nullptr)
        return;
    // Geometry batched earlier has to reach the device first, or the occlusion test would run
    // without it.
    if (FXBatchRenderer* renderer = FXBatchRenderer::Instance())
        renderer->Flush();
    const float radius = Type().m_occlusionRadius * m_scale;
    // The query is made on the first draw that gets this far and is tried once, as the flag is
    // cleared whatever comes back. Without a query, PollQuery returns at once and m_visible keeps
    // its value.
    if (m_needsQuery)
    {
        if (pm::Device* device = pm::Device::Instance())
            m_query = device->CreateOcclusionQuery();
        m_needsQuery = false;
    }
    DrawFlare(*context.camera, m_transform.Row(3), radius);
}

void FXLensFlareObj::PollQuery(const Math::Vector3f& position, float radius)
{
    pm::Device* device = pm::Device::Instance();
    if (!m_query || device == nullptr)
        return;
    bool read = false;
    bool seen = false;
    // One query is in flight at a time. Until its result is ready, the last known visibility
    // stands and no new query starts, so visibility lags behind by at least one draw.
    if (m_queryPending)
    {
        if (!device->GetOcclusionQueryResult(*m_query, seen))
            return;
        // The result is taken out before the same query object is begun again below.
        read = true;
        m_queryPending = false;
    }
    FXLensFlareQueue* queue = FXLensFlareQueue::Instance();
    // If the query cannot begin, m_queryPending stays false and the next draw tries again.
    if (queue != nullptr && device->BeginOcclusionQuery(*m_query))
    {
        // Scales the shape by the radius and moves it to the flare, with the translation in the
        // last row: a vertex at (1, 0, 0) lands at position.x + radius.
        const float world[16] = {radius,     0.0f,       0.0f,       0.0f,  //
                                 0.0f,       radius,     0.0f,       0.0f,  //
                                 0.0f,       0.0f,       radius,     0.0f,  //
                                 position.x, position.y, position.z, 1.0f};
        device->PushWorldTransform(world);
        const std::vector<pm::ImmediateVertex>& mesh = OcclusionShape(*queue);
        device->DrawImmediate(
            nullptr, Dictionary::Instance().GetKey(FXLensFlareType::kOcclusionTechnique),
            pm::kPrimitiveTriangleList, mesh.data(), static_cast<int32_t>(mesh.size()));
        // The push and pop, like the begin and end of the query, must stay paired on this path.
        device->PopWorldTransform();
        device->EndOcclusionQuery(*m_query);
        m_queryPending = true;
    }
    // Visibility changes only when a result was read in this call; otherwise the levels keep
    // heading the same way.
    if (read)
        m_visible = seen;
}

void FXLensFlareObj::DrawFlare(const Math::Camera& camera, const Math::Vector3f& position,
                               float radius)
{
    const FXLensFlareType& type = Type();
    const Math::Vector3f eye = camera.GetPosition();
    // Depth along the camera's third axis, not the straight distance. With the eye at the origin
    // and that axis (0, 0, 1), a flare at (3, 4, 10) has depth 10, not about 11.2.
    const float depth = Math::Dot(camera.GetTransform().Row3(2), position - eye);
    float fade = 1.0f;
    float scale = 1.0f;
    // A flare dropped here issues no query and its levels stand still, but m_sinceDraw keeps
    // growing, so its first draw afterwards applies all that time at once.
    if (!type.DistanceTerms(depth, fade, scale))
        return;
    // Comes before the level changes so that they follow the newest visibility.
    PollQuery(position, radius);
    m_bright = MoveLevel(m_bright, m_visible, m_sinceDraw,
                         m_visible ? type.m_fadeInTime : type.m_fadeOutTime);
    m_opposite = MoveLevel(m_opposite, m_visible, m_sinceDraw,
                           m_visible ? type.m_fadeInTimeOpposite : type.m_fadeOutTimeOpposite);
    // Reset only after both levels have used it. A second draw before the next update, say for
    // another view, then moves them by 0 unless the fade is instant.
    m_sinceDraw = 0.0f;
    const std::array<float, 4> view =
        Transform4({position.x, position.y, position.z, 1.0f}, camera.GetView());
    const std::array<float, 4> clip = Transform4(view, camera.GetProjection());
    // Divides by the depth instead of clip w. Near, beside or behind the eye the depth can be tiny
    // or negative, so the near distance is the least divisor. A clip x of 3 at depth 10 gives 0.3.
    const float divisor = std::max(depth, camera.GetNearDistance());
    const Math::Vector2f screen{clip[0] / divisor, clip[1] / divisor};
    // The distance fade multiplies both levels, so a level of 0.5 with a fade of 0.6 is queued as
    // 0.3. With no queue nothing is shown, though the levels have already moved.
    if (FXLensFlareQueue* queue = FXLensFlareQueue::Instance())
        queue->QueueFlare(screen, m_bright * fade, &type, m_opposite * fade, scale, m_colourNow);
}
