/*
 * Drives one dynamic light of the scene lighting from a set of curves over an effect's lifetime.
 * The type gets its values from a Lua table or the field list, and PostLoad gives empty curves a
 * constant. An object made from it adds a light record on construction and removes it on
 * destruction. In between, Reset, Update and SetVisible lead to ApplyLight, which works out
 * position and colour afresh from the object's age, visibility and transform. The type has to
 * outlive its objects' use of it, since curves are read from it at each step.
 */
#include "shared/fx/fxlight.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

#include "engine/velloc/velloc.h"
#include "shared/fx/fxcurvefield.h"
#include "shared/fx/fxlua.h"
#include "shared/fx/fxproperties.h"
#include "shared/fx/fxregistration.h"
#include "shared/renderanim/scenelighting.h"

namespace
{
// 1/255, which maps a colour byte to 0 to 1: 255 gives 1.0 and 51 gives 0.2.
constexpr float kByteToUnit = 0.003921569f;
constexpr uint32_t kHiddenColour = 0xFF000000u;

// One description per editable value, shared by LoadFromLua, which finds the Lua entry by the name
// given here, and BuildProperties, which exposes the same member under it. Renaming one stops
// existing data from being found.
struct LightMeta
{
    FXFloatMetaProperty duration{"Duration", "Effect duration in seconds", 0.01f, 30.0f};
    FXBoolMetaProperty loop{"Loop", "Looping effect"};
    FXFloatMetaProperty radius{"Radius", "Radius of the light.", 0.0f, 10000.0f};
    FXFloatMetaProperty attenuation{"Attenuation", "0.0-Infinity. Start with 0.1", 0.0f, 10000.0f};
    FXFloatMetaProperty intensity{
        "Intensity_Multiplier",
        "A multiplier on the brightness of the light, doesn't affect radius", 0.0f, 100.0f};
    FXColourMetaProperty colour{"Colour", ""};
    FXVectorMetaProperty offset{"Offset", "", -5.0f, 5.0f};
    // The position in this list is the stored value, and it works as a bit mask: Low is 1, Medium
    // 2 and High 4, so "Low and High" sits at 5 and "All" at 7. Reordering the names would change
    // the meaning of saved values.
    FXEnumMetaProperty lod{"LOD",
                           "Sets the LOD of FX.",
                           {"None", "Low", "Medium", "Low and Medium", "High", "Low and High",
                            "Medium and High", "All"}};
    FXBoolMetaProperty castShadows{"Cast Shadows", "Flag to enable shadows."};
};

const LightMeta& Meta()
{
    // Built on the first call and kept until the program ends, because BuildProperties hands out
    // pointers to its members.
    static const LightMeta meta;
    return meta;
}

const FXTypeFactory<FXLightType> g_lightFactory;
}  // namespace

// FXLightType

FXLightType::FXLightType(Dictionary::Key name, uint32_t owner) : FXType(name, owner)
{
    SetLod(kFXLodAll);
}

const FXClassInfo* FXLightType::GetClassInfo() const
{
    return FindFXClassRecord(kClassName);
}

const Reflect::FieldListTable& FXLightType::FieldLists()
{
    // The table is made once, on first use. The names have the same spelling as in LightMeta, so
    // both ways of loading agree.
    static const Reflect::FieldListTable table = []
    {
        Reflect::FieldListTable made;
        const FXLightType prototype;
        auto& list = made.CreateFieldList(4);
        list.Add(
            std::make_unique<Reflect::DataAccessFactoryReg<FXBase>>(kClassName, &g_lightFactory));
        list.AddBasic("Duration", prototype, &FXLightType::m_duration);
        list.AddBasic("Loop", prototype, &FXLightType::m_loop);
        list.AddBasic("Cast Shadows", prototype, &FXLightType::m_castShadows);
        fx::AddCurveField<FXLightType, TimeVaryingColour, &FXLightType::m_colour>(list, "Colour");
        fx::AddCurveField<FXLightType, TimeVaryingFloat, &FXLightType::m_radius>(list, "Radius");
        fx::AddCurveField<FXLightType, TimeVaryingFloat, &FXLightType::m_attenuation>(
            list, "Attenuation");
        fx::AddCurveField<FXLightType, TimeVaryingFloat, &FXLightType::m_intensityMultiplier>(
            list, "Intensity_Multiplier");
        fx::AddCurveField<FXLightType, TimeVaryingVector, &FXLightType::m_offset>(list, "Offset");
        list.AddBaseList<FXType>("FXType", prototype, FXType::FieldLists());
        return made;
    }();
    return table;
}

void FXLightType::Attach(FXObjectManagerInterface* manager)
{
    if (manager != nullptr)
        manager->PrecacheType(this);
}

void FXLightType::LoadFromLua(lua_State* state)
{
    // Without a state, or with one that no Velloc owns, the members keep their values. Past this
    // point each property is read on its own, so an entry that is not found leaves just that
    // member as it was.
    Velloc* owner = state != nullptr ? Velloc::FindOwner(state) : nullptr;
    if (owner == nullptr)
        return;
    FXVellocLuaReader reader(*owner);
    const LightMeta& meta = Meta();
    LoadValue(reader, meta.duration, m_duration);
    LoadValue(reader, meta.loop, m_loop);
    ReadTimeVarying(reader, meta.radius, m_radius);
    ReadTimeVarying(reader, meta.attenuation, m_attenuation);
    ReadTimeVarying(reader, meta.intensity, m_intensityMultiplier);
    ReadTimeVarying(reader, meta.colour, m_colour);
    ReadTimeVarying(reader, meta.offset, m_offset);
    LoadValue(reader, meta.castShadows, m_castShadows);
    // The LOD is reached through accessors, so it goes through a local copy and is set only after
    // a successful read. The reader keeps the low 8 bits: 263 would arrive as 7.
    char lod = static_cast<char>(GetLod());
    if (LoadValue(reader, meta.lod, lod))
        SetLod(static_cast<uint8_t>(lod));
}

void FXLightType::BuildProperties()
{
    // Cleared first, so that a second call does not list the properties twice. The new ones get
    // the addresses of this type's own members, so they are tied to this instance.
    ClearProperties();
    const LightMeta& meta = Meta();
    const auto add = [this](auto property) { AddProperty(std::move(property)); };
    using Curve = FXMappedProperty<TimeVaryingFloat>;
    add(std::make_unique<FXMappedProperty<float>>(&meta.duration, &m_duration));
    add(std::make_unique<FXMappedProperty<bool>>(&meta.loop, &m_loop));
    add(std::make_unique<Curve>(&meta.radius, &m_radius));
    add(std::make_unique<Curve>(&meta.attenuation, &m_attenuation));
    add(std::make_unique<Curve>(&meta.intensity, &m_intensityMultiplier));
    add(std::make_unique<FXMappedProperty<TimeVaryingColour>>(&meta.colour, &m_colour));
    add(std::make_unique<FXMappedProperty<TimeVaryingVector>>(&meta.offset, &m_offset));
    add(std::make_unique<FXMappedProperty<bool>>(&meta.castShadows, &m_castShadows));
    add(std::make_unique<FXMappedProperty<char>>(&meta.lod, GetLodMember()));
}

void FXLightType::PostLoad()
{
    // Curves that already have a key are left alone. The default matters most for the radius: an
    // object reading an empty radius curve uses 0, not 1.
    for (TimeVaryingFloat* curve : {&m_radius, &m_attenuation, &m_intensityMultiplier})
    {
        if (curve->GetCount() == 0)
            curve->SetDefault(1.0f, 1.0f);
    }
    if (m_colour.GetCount() == 0)
        m_colour.SetDefault(0xFFFFFFFFu, 0xFFFFFFFFu);
    if (m_offset.GetCount() == 0)
        m_offset.SetDefault({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
}

void FXLightType::AddMemoryStats(FXMemoryStats& stats) const
{
    FXBase::AddMemoryStats(stats);
    const size_t keys = m_colour.GetCount() + m_radius.GetCount() + m_attenuation.GetCount() +
                        m_intensityMultiplier.GetCount();
    // The base call has counted its own part, hence the subtraction. A key is counted as 8 bytes,
    // or 16 for a vector: two keys in each of the five curves add 4 * 2 * 8 + 2 * 16 = 96 bytes.
    stats.bytes += sizeof(FXLightType) - sizeof(FXBase) + 8 * keys + 16 * m_offset.GetCount();
}

FXObject* FXLightType::CreateObject(FXObject* parent, int32_t)
{
    FXMemory* pool = FXMemory::GetPublished();
    if (pool == nullptr)
        return nullptr;
    return FXObject::Create<FXLightObj>(*pool, parent, this);
}

// FXLightObj

FXLightObj::FXLightObj(FXObject* parent, FXLightType* type) : FXObject(parent, type)
{
    // The real position and colour are not written here; they come with the first Reset, Update or
    // SetVisible. With no scene lighting the pointer stays null, and the object still ages and
    // finishes normally.
    if (SceneLighting* lighting = LightManager::Instance())
        m_light =
            AddDynamicLight(*lighting, {0.0f, 0.0f, 0.0f, 1.0f}, Math::Vector3f{0.0f, 0.0f, 0.0f});
}

FXLightObj::~FXLightObj()
{
    // The record is taken out through its own owner, the list that holds it, rather than through
    // whatever LightManager currently returns.
    if (m_light != nullptr)
        RemoveDynamicLight(*m_light->GetOwner(), m_light);
    m_light = nullptr;
}

Math::Vector4f FXLightObj::RecordColour(uint32_t packed, float intensity)
{
    // Alpha is scaled by the intensity too, and nothing is clamped: 0xFFFF8000 at intensity 2
    // gives red 2.0, green about 1.004, blue 0 and alpha 2.0.
    const auto channel = [&](int shift)
    { return static_cast<float>((packed >> shift) & 0xFFu) * kByteToUnit * intensity; };
    return {channel(16), channel(8), channel(0), channel(24)};
}

void FXLightObj::ApplyLight()
{
    const FXLightType& type = Type();
    // Curve position from 0 to 1: age 2.5 of 5 s gives 0.5. A duration of 0 or less takes the end
    // of the curves and avoids the division.
    const float t = type.m_duration > 0.0f ? std::min(m_age / type.m_duration, 1.0f) : 1.0f;
    // A hidden light stays in the list and is written as black, so showing it again needs no new
    // record.
    const uint32_t packed =
        m_visible ? (type.m_colour.GetCount() > 0 ? type.m_colour.Evaluate(t) : 0xFFFFFFFFu)
                  : kHiddenColour;
    const Math::Vector3f offset =
        type.m_offset.GetCount() > 0 ? type.m_offset.Evaluate(t) : Math::Vector3f{0.0f, 0.0f, 0.0f};
    // Rows 0 to 2 are the object's axes and row 3 its position, so the offset turns with the
    // object.
    const Math::Vector3f position = m_transform.Row(0) * offset.x + m_transform.Row(1) * offset.y +
                                    m_transform.Row(2) * offset.z + m_transform.Row(3);
    const float intensity =
        type.m_intensityMultiplier.GetCount() > 0 ? type.m_intensityMultiplier.Evaluate(t) : 1.0f;
    if (m_light == nullptr)
        return;
    SetDynamicLightPosition(*m_light, position);
    // The renderer reads the colour from another thread: it is written under the list's lock.
    const std::lock_guard<Plat::RecursiveMutex> hold(m_light->GetOwner()->GetLock());
    m_light->colour = RecordColour(packed, intensity);
}

void FXLightObj::Reset()
{
    const FXLightType& type = Type();
    // Gives ComputeBounds a size before the first Update.
    m_radiusNow = type.m_radius.GetCount() > 0 ? type.m_radius.Evaluate(0.0f) : 0.0f;
    ApplyLight();
}

bool FXLightObj::ComputeBounds()
{
    // Radius 10 at scale 2 gives h = 10, a box 20 wide. The bounding radius has a floor of 0.01,
    // so a light of radius 0 still has some extent; the box itself has no floor.
    const float h = m_radiusNow * m_scale * 0.5f;
    const Math::Vector3f position = m_transform.Row(3);
    m_boundsMin = position - Math::Vector3f{h, h, h};
    m_boundsMax = position + Math::Vector3f{h, h, h};
    m_radius = h < 0.01f ? 0.01f : h;
    return true;
}

void FXLightObj::Update(float dt, bool)
{
    if (m_finished)
        return;
    const FXLightType& type = Type();
    // A stopped looping light ends at once, since it has no end of its own. One that does not loop
    // plays on to its duration.
    if (m_stopped && type.m_loop)
    {
        m_finished = true;
        return;
    }
    m_age += dt;
    // Keeps the overshoot, so the loop does not drift: age 5.3 of 5 s goes on at 0.3. The duration
    // test comes first because fmod by 0 gives NaN.
    if (type.m_loop && type.m_duration > 0.0f && m_age >= type.m_duration)
        m_age = std::fmod(m_age, type.m_duration);
    if (m_age < type.m_duration)
    {
        const float t = std::min(m_age / type.m_duration, 1.0f);
        m_radiusNow = type.m_radius.GetCount() > 0 ? type.m_radius.Evaluate(t) : 0.0f;
        ApplyLight();
        return;
    }
    // Reached once the age has passed the duration, and with a duration of 0 on the first update,
    // looping or not. The record keeps its last colour until the destructor removes it.
    m_finished = true;
}

void FXLightObj::SetVisible(bool visible)
{
    // The base call goes first, because ApplyLight chooses between black and the curve colour by
    // m_visible.
    FXObject::SetVisible(visible);
    ApplyLight();
}
