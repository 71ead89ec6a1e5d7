/*
 * Groups up to eight effect types into one and keeps their objects placed, scaled and drawn as a
 * unit. The type half stores the slots and passes registration, preparation and queries down to
 * them, each walk held by a nesting guard because a slot may itself hold a combo. Creating an
 * object either hands over to one random slot or builds a combo object, whose constructor creates
 * the children allowed by the level of detail. From then on placement calls and updates go through
 * the object, which combines its own transform with the offset and scale curves before passing the
 * result on. The children form a ring, so the loops over it test for an empty ring first.
 */
#include "shared/fx/fxcombo.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/velloc/velloc.h"
#include "shared/fx/bytestream.h"
#include "shared/fx/fxcurvefield.h"
#include "shared/fx/fxlua.h"
#include "shared/fx/fxproperties.h"
#include "shared/fx/fxrandom.h"
#include "shared/fx/fxregistration.h"

namespace
{
constexpr float kTimeLineEnd = 0.9999f;

// Combos inside combos (or inside sprays) stop at the nesting bound of the sub-type chains.
using DepthGuard = FXTypeNestingGuard;

// The meta-properties of the combo, in the order of its property list.
struct ComboMeta
{
    // The entry at index i describes m_slots[i], in LoadFromLua as well as in BuildProperties, so
    // the order here must match the slots. The keys differ in letter case (Fx2, FX3) and so can't
    // be built from the index.
    std::array<FXNodeMetaProperty, FXComboType::kSlotCount> slots{{
        {"Fx1", "Effect 1"},
        {"Fx2", "Effect 2"},
        {"FX3", "Effect 3"},
        {"FX4", "Effect 4"},
        {"FX5", "Effect 5"},
        {"FX6", "Effect 6"},
        {"FX7", "Effect 7"},
        {"FX8", "Effect 8"},
    }};
    FXBoolMetaProperty invertDrawOrder{
        "Invert_Draw_Order", "Invert the drawing order of the effects FX1=ontop FX8=bottom"};
    FXBoolMetaProperty random{"Random", "Choose a random effect"};
    FXBoolMetaProperty lockChildRandom{"Lock_Child_Random",
                                       "Forces children to have the same random variables"};
    // The labels are ordered so that their position reads as a bit mask: Low is 1, Medium 2 and
    // High 4, hence "Low and High" stands at 5 and "All" at 7. The combo's constructor tests such
    // masks bitwise against the level, so a label inserted in between would shift the meaning of
    // the later ones.
    FXEnumMetaProperty lod{"LOD",
                           "Sets the LOD of FX.",
                           {"None", "Low", "Medium", "Low and Medium", "High", "Low and High",
                            "Medium and High", "All"}};
    FXFloatMetaProperty duration{"Duration_OffsetScale",
                                 "Duration of combo offset/scale variations", 0.01f, 30.0f};
    FXBoolMetaProperty loop{"Loop_OffsetScale", "Looping of scale/offset parameters"};
    FXVectorMetaProperty offset{"Offset", "", -20.0f, 20.0f};
    FXFloatMetaProperty scale{"Scale", "", 0.0f, 10000.0f};
};

const ComboMeta& Meta()
{
    // The properties made by BuildProperties point into this object, so it must keep its address
    // and outlive them; a function static does both and is built on first use.
    static const ComboMeta meta;
    return meta;
}

const FXTypeFactory<FXComboType> g_comboFactory;

// "FXPtrList": the count (8), then each slot as a reference. Reading empties the slots first and
// refuses a count above the slots.
void WriteSlots(fx::ByteStreamAdapterExt& adapter, const void* object)
{
    fx::WriteReferenceArray(adapter, "FXPtrList", static_cast<const FXComboType*>(object)->m_slots);
}

void ReadSlots(fx::ByteStreamAdapterExt& adapter, void* object, uint32_t version)
{
    fx::ReadReferenceArray(adapter, version, "FXPtrList",
                           static_cast<FXComboType*>(object)->m_slots, "a combo", "slots");
}

// Both versions of the list call this, so a member added here would also change the version 3
// layout. New members belong in FieldLists, under a version of their own.
void AddFlagsAndSlots(Reflect::FieldList& list, const FXComboType& prototype)
{
    list.Add(std::make_unique<Reflect::DataAccessFactoryReg<FXBase>>(FXComboType::kClassName,
                                                                     &g_comboFactory));
    list.AddBasic("Invert_Draw_Order", prototype, &FXComboType::m_invertDrawOrder);
    list.AddBasic("Random", prototype, &FXComboType::m_random);
    list.AddBasic("Lock_Child_Random", prototype, &FXComboType::m_lockChildRandom);
    list.Add(std::make_unique<Reflect::DataAccessWrapped>("FXPtrList", &WriteSlots, &ReadSlots));
}
}  // namespace

// FXComboType

FXComboType::FXComboType(Dictionary::Key name, uint32_t owner) : FXType(name, owner)
{
    // All level bits are set, so a new combo placed in another combo's slot passes the level test
    // for any level that has one of these bits.
    SetLod(kFXLodAll);
    m_scale.SetDefault(1.0f, 1.0f);
    m_offset.SetDefault({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
}

FXComboType::~FXComboType()
{
    for (auto& slot : m_slots) slot = nullptr;
}

const FXClassInfo* FXComboType::GetClassInfo() const
{
    return FindFXClassRecord(kClassName);
}

const Reflect::FieldListTable& FXComboType::FieldLists()
{
    static const Reflect::FieldListTable table = []
    {
        // The version 3 list has neither time line nor curves, so data read through it leaves
        // those members as they were. In both versions the part of FXType comes last.
        Reflect::FieldListTable made;
        const FXComboType prototype;
        auto& newest = made.CreateFieldList(4);
        AddFlagsAndSlots(newest, prototype);
        newest.AddBasic("Duration_OffsetScale", prototype, &FXComboType::m_durationOffsetScale);
        newest.AddBasic("Loop_OffsetScale", prototype, &FXComboType::m_loopOffsetScale);
        fx::AddCurveField<FXComboType, TimeVaryingVector, &FXComboType::m_offset>(newest, "Offset");
        fx::AddCurveField<FXComboType, TimeVaryingFloat, &FXComboType::m_scale>(newest, "Scale");
        newest.AddBaseList<FXType>("FXType", prototype, FXType::FieldLists());
        auto& older = made.CreateFieldList(3);
        AddFlagsAndSlots(older, prototype);
        older.AddBaseList<FXType>("FXType", prototype, FXType::FieldLists());
        return made;
    }();
    return table;
}

void FXComboType::Attach(FXObjectManagerInterface* manager)
{
    // The combo registers itself before the nesting guard is asked, so a type met at the bound is
    // still precached, though its slots are not. A null manager skips this step but is still
    // passed down.
    if (manager != nullptr)
        manager->PrecacheType(this);
    // The guard has to stay a named local that lives through the loop: the calls below may reach
    // further combos, and a chain of slots that leads back here ends only because of the bound.
    const DepthGuard guard;
    if (!guard.Entered())
        return;
    for (const auto& slot : m_slots)
    {
        if (slot)
            slot->Attach(manager);
    }
}

void FXComboType::Prepare()
{
    const DepthGuard guard;
    if (guard.Entered())
    {
        // Slots go first, and those already prepared are skipped. The combo's own part runs
        // afterwards, even when the guard refused the walk.
        for (const auto& slot : m_slots)
        {
            if (slot && slot->NeedsPrepare())
                slot->Prepare();
        }
    }
    FXType::Prepare();
}

void FXComboType::Release()
{
    const DepthGuard guard;
    if (guard.Entered())
    {
        for (const auto& slot : m_slots)
        {
            if (slot)
                slot->Release();
        }
    }
    // Set even when the slots were not walked, so that a combo holding this one calls Prepare on
    // it again.
    SetNeedsPrepare(true);
}

int32_t FXComboType::CountTypes() const
{
    const DepthGuard guard;
    // The combo counts itself, so one with two beams gives 1 + 1 + 1 = 3. A type that fills two
    // slots is counted twice, and at the nesting bound the result is 1.
    int32_t count = 1;
    if (!guard.Entered())
        return count;
    for (const auto& slot : m_slots)
    {
        if (slot)
            count += slot->CountTypes();
    }
    return count;
}

void FXComboType::LoadFromLua(lua_State* state)
{
    Velloc* owner = state != nullptr ? Velloc::FindOwner(state) : nullptr;
    if (owner == nullptr)
        return;
    FXVellocLuaReader reader(*owner);
    const ComboMeta& meta = Meta();
    for (int32_t i = 0; i < kSlotCount; ++i)
    {
        FXTypeProperty<FXPtr<FXType>> property(&meta.slots[i], this, &m_slots[i]);
        LoadValue(reader, meta.slots[i], property);
    }
    LoadValue(reader, meta.invertDrawOrder, m_invertDrawOrder);
    LoadValue(reader, meta.random, m_random);
    LoadValue(reader, meta.lockChildRandom, m_lockChildRandom);
    // The level of detail belongs to the base class and is reached through accessors, so it is
    // read into a copy that starts at the current value. It is stored only when LoadValue reports
    // success.
    char lod = static_cast<char>(GetLod());
    if (LoadValue(reader, meta.lod, lod))
        SetLod(static_cast<uint8_t>(lod));
    LoadValue(reader, meta.duration, m_durationOffsetScale);
    LoadValue(reader, meta.loop, m_loopOffsetScale);
    ReadTimeVarying(reader, meta.offset, m_offset);
    ReadTimeVarying(reader, meta.scale, m_scale);
}

void FXComboType::BuildProperties()
{
    // Clearing first lets the list be rebuilt without doubled entries. Each property refers to a
    // member of this object by address, so the list must not outlive the object.
    ClearProperties();
    const ComboMeta& meta = Meta();
    for (int32_t i = 0; i < kSlotCount; ++i)
        AddProperty(
            std::make_unique<FXTypeProperty<FXPtr<FXType>>>(&meta.slots[i], this, &m_slots[i]));
    AddProperty(
        std::make_unique<FXMappedProperty<bool>>(&meta.invertDrawOrder, &m_invertDrawOrder));
    AddProperty(std::make_unique<FXMappedProperty<bool>>(&meta.random, &m_random));
    AddProperty(
        std::make_unique<FXMappedProperty<bool>>(&meta.lockChildRandom, &m_lockChildRandom));
    AddProperty(std::make_unique<FXMappedProperty<char>>(&meta.lod, GetLodMember()));
    AddProperty(std::make_unique<FXMappedProperty<float>>(&meta.duration, &m_durationOffsetScale));
    AddProperty(std::make_unique<FXMappedProperty<bool>>(&meta.loop, &m_loopOffsetScale));
    AddProperty(std::make_unique<FXMappedProperty<TimeVaryingVector>>(&meta.offset, &m_offset));
    AddProperty(std::make_unique<FXMappedProperty<TimeVaryingFloat>>(&meta.scale, &m_scale));
}

void FXComboType::PostLoad()
{
    // Loaded data can leave a curve without keys. The neutral keys are put back before the base
    // class does its own work.
    if (m_scale.GetCount() == 0)
        m_scale.SetDefault(1.0f, 1.0f);
    if (m_offset.GetCount() == 0)
        m_offset.SetDefault({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    FXType::PostLoad();
}

void FXComboType::AddMemoryStats(FXMemoryStats& stats) const
{
    FXType::AddMemoryStats(stats);
    // The base call has already counted the FXType part, so only the difference in size is added,
    // plus the keys. Two keys in each curve add 16 * 2 + 8 * 2 = 48 bytes.
    stats.bytes +=
        sizeof(FXComboType) - sizeof(FXType) + 16 * m_offset.GetCount() + 8 * m_scale.GetCount();
    const DepthGuard guard;
    if (!guard.Entered())
        return;
    for (const auto& slot : m_slots)
    {
        if (!slot)
            continue;
        // Each slot reports into a record of its own, which becomes an entry below this one. Its
        // bytes are also added to the total here, before the record is moved away, so adding up
        // total and entries would count them twice.
        FXMemoryStats sub;
        slot->AddMemoryStats(sub);
        stats.bytes += sub.bytes;
        stats.entries.push_back(std::move(sub));
    }
}

bool FXComboType::HasIdentityTransform() const
{
    // The test is exact and looks only at empty or two-key curves. Three keys that are all 1 count
    // as a transform and send the object through the longer branch of Update.
    const bool scaleNeutral =
        m_scale.GetCount() == 0 ||
        (m_scale.GetCount() == 2 && m_scale.values[0] == 1.0f && m_scale.values[1] == 1.0f);
    const auto zero = [](const Math::Vector3f& v)
    { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; };
    const bool offsetNeutral =
        m_offset.GetCount() == 0 ||
        (m_offset.GetCount() == 2 && zero(m_offset.values[0]) && zero(m_offset.values[1]));
    return scaleNeutral && offsetNeutral;
}

float FXComboType::GetDuration() const
{
    const DepthGuard guard;
    // The time line of the offset and scale plays no part here. Slots of 2 s and 7 s give 7, while
    // a single slot of 0.2 s gives the minimum of 0.5.
    float longest = kMinimumDuration;
    if (!guard.Entered())
        return longest;
    for (const auto& slot : m_slots)
    {
        if (slot)
            longest = std::max(longest, slot->GetDuration());
    }
    return longest;
}

bool FXComboType::IsLooping() const
{
    const DepthGuard guard;
    if (!guard.Entered())
        return false;
    // One looping slot is enough to make the combo loop; m_loopOffsetScale concerns the curves
    // only and is not asked.
    return std::any_of(m_slots.begin(), m_slots.end(),
                       [](const FXPtr<FXType>& slot) { return slot && slot->IsLooping(); });
}

FXObject* FXComboType::CreateObject(FXObject* parent, int32_t level)
{
    const DepthGuard guard;
    if (!guard.Entered())
        return nullptr;
    if (m_random)
    {
        // Slots are drawn without repeats: a slot found empty is swapped to the end of the range,
        // which then shrinks by one. If the first draw gives c = 2 and slot 2 is empty, order[2]
        // becomes 7, order[7] becomes 2, and the next draw covers positions 0 to 6.
        std::array<int32_t, kSlotCount> order{0, 1, 2, 3, 4, 5, 6, 7};
        for (int32_t i = 0; i < kSlotCount; ++i)
        {
            const int32_t last = kSlotCount - 1 - i;
            const int32_t c = FXRandom().GetRange(0, last);
            const int32_t tried = order[static_cast<size_t>(c)];
            // The slot's own object is returned with no combo object around it, so the offset, the
            // scale and the level test don't apply to it. If every slot is empty, the code goes on
            // to create a childless combo object.
            if (const FXPtr<FXType>& slot = m_slots[static_cast<size_t>(tried)])
                return slot->CreateObject(parent, level);
            order[static_cast<size_t>(c)] = order[static_cast<size_t>(last)];
            order[static_cast<size_t>(last)] = tried;
        }
    }
    FXMemory* pool = FXMemory::GetPublished();
    if (pool == nullptr)
        return nullptr;
    return FXObject::Create<FXComboObj>(*pool, parent, this, level);
}

FXType* FXComboType::GetSubType(int32_t index) const
{
    return index >= 0 && index < kSlotCount ? m_slots[static_cast<size_t>(index)].Get() : nullptr;
}

void FXComboType::SetSubType(int32_t index, FXType* type)
{
    if (index >= 0 && index < kSlotCount)
        m_slots[static_cast<size_t>(index)] = type;
}

// FXComboObj

FXComboObj::FXComboObj(FXObject* parent, FXComboType* type, int32_t level)
    : FXObject(parent, type),
      m_duration(type->m_durationOffsetScale),
      m_level(level),
      m_ownTransform(!type->HasIdentityTransform())
{
    // Without a transform of its own the object keeps the neutral offset of zero and scale of 1
    // set by the member initialisers.
    if (m_ownTransform)
        EvaluateCurves();
    // CreateObject gets here with m_random set only when no slot was filled, so there is nothing
    // to create.
    if (type->m_random)
        return;
    Random& random = FXRandom();
    const uint32_t start = random.GetIndex();
    for (const auto& slot : type->m_slots)
    {
        if (!slot)
            continue;
        // Going back to the same index before each filled slot lets the children start from the
        // same place in the random sequence. Otherwise each one goes on where the previous one
        // stopped.
        if (type->m_lockChildRandom)
            random.SetIndex(start);
        // A slot with mask 5 is skipped at level 2 (5 & 2 = 0) and created at level 4 (5 & 4 = 4).
        // The level is handed down, so nested combos filter their slots by it too.
        if ((slot->GetLod() & level) != 0)
            slot->CreateObject(this, level);
    }
}

void FXComboObj::EvaluateCurves()
{
    // With a duration of 5, a time of 2.5 gives t = 0.5, and a time of 6 is held at 0.9999. The
    // test of the duration also avoids a division by zero.
    const FXComboType& type = Type();
    // A time line of no length stays at its end.
    const float t = m_duration > 0.0f ? std::min(m_time / m_duration, kTimeLineEnd) : kTimeLineEnd;
    m_currentScale = type.m_scale.GetCount() > 0 ? type.m_scale.Evaluate(t) : 1.0f;
    m_currentOffset =
        type.m_offset.GetCount() > 0 ? type.m_offset.Evaluate(t) : Math::Vector3f{0.0f, 0.0f, 0.0f};
}

Math::Matrix43f FXComboObj::ChildTransform(const Math::Matrix43f& transform) const
{
    const Math::Vector3f& o = m_currentOffset;
    if (o.x == 0.0f && o.y == 0.0f && o.z == 0.0f)
        return transform;
    // Rows 0 to 2 are the axes and row 3 is the position. An offset of (0, 2, 0) moves the
    // children by twice the Y axis row, so it turns with the combo, while the axes stay as they
    // are.
    Math::Matrix43f moved = transform;
    moved.SetRow(3, transform.Row(3) + transform.Row(0) * o.x + transform.Row(1) * o.y +
                        transform.Row(2) * o.z);
    return moved;
}

void FXComboObj::Reset()
{
    EvaluateCurves();
    // The child list is tested only after the reset, since resetting may leave it empty.
    ResetChildren();
    if (m_firstChild == nullptr)
        m_finished = true;
    ComputeBounds();
}

void FXComboObj::Update(float dt, bool subStep)
{
    if (m_finished)
        return;
    m_time += dt;
    // With a duration of 5, a time of 5.1 wraps to 0.1. A duration of zero is kept out because
    // fmod by zero gives no number.
    if (Type().m_loopOffsetScale && m_duration > 0.0f)
        m_time = std::fmod(m_time, m_duration);
    if (!m_ownTransform)
    {
        UpdateChildren(dt, subStep);
    }
    else
    {
        EvaluateCurves();
        // EvaluateCurves has just written the plain offset, which is now multiplied by the
        // object's scale: an offset of 2 at scale 3 moves the children by 6. Without the fresh
        // evaluation the scale would pile up from update to update.
        m_currentOffset = m_currentOffset * m_scale;
        // Children are updated before they are placed, and m_firstChild is read afterwards because
        // an update may remove children.
        UpdateChildren(dt, subStep);
        const Math::Matrix43f placed = ChildTransform(m_transform);
        if (FXObject* first = m_firstChild)
        {
            FXObject* child = first;
            do
            {
                child->SetScaleAndTransform(m_scale * m_currentScale, placed);
                child = child->m_next;
            } while (child != first);
        }
    }
    if (m_firstChild == nullptr)
        m_finished = true;
}

void FXComboObj::Render(FXRenderContext& context)
{
    if (!Type().IsEnabled() || m_firstChild == nullptr)
        return;
    if (!Type().m_invertDrawOrder)
    {
        RenderChildren(context, false);
        return;
    }
    // In the ring the first child's m_prev is the last child, so the walk starts there and stops
    // when it comes round to it again.
    FXObject* child = m_firstChild->m_prev;
    do
    {
        child->Render(context);
        child = child->m_prev;
    } while (child != m_firstChild->m_prev);
}

void FXComboObj::SetTransform(const Math::Matrix43f& transform)
{
    m_transform = transform;
    // Uses the offset from the latest evaluation; the curves are not read again until the next
    // Update or Reset.
    const Math::Matrix43f placed = ChildTransform(transform);
    if (FXObject* first = m_firstChild)
    {
        FXObject* child = first;
        do
        {
            child->SetTransform(placed);
            child = child->m_next;
        } while (child != first);
    }
}

void FXComboObj::SetPosition(const Math::Vector3f& position)
{
    m_transform.SetRow(3, position);
    // Only the position row is passed on, so the children keep their own axes, while the offset is
    // still turned by the axes of the combo.
    const Math::Vector3f placed = ChildTransform(m_transform).Row(3);
    if (FXObject* first = m_firstChild)
    {
        FXObject* child = first;
        do
        {
            child->SetPosition(placed);
            child = child->m_next;
        } while (child != first);
    }
}

void FXComboObj::SetScale(float value)
{
    // The base call has to come first, since the loop multiplies by the m_scale it stores.
    FXObject::SetScale(value);
    if (FXObject* first = m_firstChild)
    {
        FXObject* child = first;
        do
        {
            child->SetScale(m_currentScale * m_scale);
            child = child->m_next;
        } while (child != first);
    }
}

void FXComboObj::SetScaleAndTransform(float scale, const Math::Matrix43f& transform)
{
    // Calls the base version on purpose: this class's SetScale would walk the children as well,
    // and the loop below already gives them scale and transform together.
    FXObject::SetScale(scale);
    m_transform = transform;
    const Math::Matrix43f placed = ChildTransform(transform);
    if (FXObject* first = m_firstChild)
    {
        FXObject* child = first;
        do
        {
            child->SetScaleAndTransform(m_currentScale * m_scale, placed);
            child = child->m_next;
        } while (child != first);
    }
}
