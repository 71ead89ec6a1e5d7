/*
 * Implements the release of counted effect data, the naming and property list of effect
 * descriptions, and the tree of live effect objects. An object joins the end of its parent's
 * circular child ring when constructed and leaves it when destroyed, taking its own children with
 * it. Bounds, reset, update and render walk that ring and reach derived behaviour through virtual
 * calls, so a step on one object can run down the whole tree. Reset and update walks may delete
 * finished children as they go; the other walks rely on the ring staying unchanged.
 */
#include "shared/fx/fxbase.h"

#include <cstring>

#include "engine/debug/content.h"
#include "engine/debug/trace.h"
#include "shared/fx/fxenvironment.h"
#include "shared/fx/fxproperties.h"
#include "shared/fx/fxregistration.h"
#include "shared/fx/fxtype.h"

void FXRefCounted::RemoveReference()
{
    // fetch_sub returns the count before the drop, so 1 means this call let go of the last
    // reference. Acquire-release ordering makes writes done by other threads before their own
    // release visible to Destroy.
    if (m_references.fetch_sub(1, std::memory_order_acq_rel) == 1)
        Destroy();
}

// FXBase

FXBase::FXBase(Dictionary::Key name)
{
    if (name.IsValid())
        SetName(name);
}

bool FXBase::SetName(Dictionary::Key name)
{
    // An invalid key clears the name. The text is kept as a pointer, not copied, so it must stay
    // alive in the dictionary as long as this base uses it.
    const char* text = name.IsValid() ? Dictionary::Instance().GetString(name) : nullptr;
    if (text != nullptr && std::strchr(text, '.') != nullptr)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Data, text,
                              "invalid FX name '%s', contains a '.'", text);
        return false;
    }
    m_nameKey = name;
    m_name = text != nullptr ? text : "";
    return true;
}

FXBase::~FXBase() = default;

void FXBase::AddMemoryStats(FXMemoryStats& stats) const
{
    stats.name = m_name;
    const FXClassInfo* info = GetClassInfo();
    const char* className = info != nullptr && info->nameKey.IsValid()
                                ? Dictionary::Instance().GetString(info->nameKey)
                                : nullptr;
    stats.className = className != nullptr ? className : "";
    // Assigned, not added: a derived class has to call this first and add its own bytes
    // afterwards, or they are lost.
    stats.bytes = sizeof(FXBase);
    for (const auto& property : m_properties) stats.bytes += property->GetSize();
}

size_t FXBase::FindPropertyIndex(Dictionary::Key name) const
{
    // Rejected up front so that an invalid key cannot match a property whose own key is invalid.
    if (!name.IsValid())
        return kNoProperty;
    for (size_t i = 0; i < m_properties.size(); ++i)
    {
        const FXMetaProperty* meta = m_properties[i]->GetMetaProperty();
        if (meta != nullptr && meta->GetNameKey() == name)
            return i;
    }
    return kNoProperty;
}

void FXBase::AddProperty(std::unique_ptr<FXProperty> property)
{
    // Dropping null here lets the loops over m_properties dereference entries without a check.
    if (property != nullptr)
        m_properties.push_back(std::move(property));
}

void FXBase::ClearProperties()
{
    m_properties.clear();
}

// FXObject

int32_t FXObject::s_liveCount = 0;

FXObject::FXObject(FXObject* parent, FXBase* type) : m_type(type), m_parent(parent)
{
    if (parent != nullptr)
    {
        FXObject* first = parent->m_firstChild;
        if (first == nullptr)
        {
            parent->m_firstChild = this;
        }
        else
        {
            // At the end of the ring: just before the first child.
            m_next = first;
            // The old last child is read through first->m_prev twice before that link is
            // overwritten. With A, B in the ring and C joining: C points back to B, B on to C, and
            // A back to C.
            m_prev = first->m_prev;
            first->m_prev->m_next = this;
            first->m_prev = this;
        }
    }
    ++s_liveCount;
    if (auto* effectType = dynamic_cast<FXType*>(type))
        effectType->AddLiveObject();
}

FXObject::~FXObject()
{
    // Derived parts are already destroyed here, so the environment can use only what FXObject
    // itself holds; links, type and children are still in place.
    if (m_environmentState != nullptr && m_environmentState->GetOwner() != nullptr)
        m_environmentState->GetOwner()->UnbindObject(this);
    if (auto* effectType = dynamic_cast<FXType*>(m_type.Get()))
        effectType->RemoveLiveObject();
    --s_liveCount;
    // An only child has m_next pointing to itself, which leaves the parent with no first child.
    // Moving m_firstChild on is also what ends the deletion loop below, as each deleted child runs
    // this same step on its parent.
    if (m_parent != nullptr && m_parent->m_firstChild == this)
        m_parent->m_firstChild = m_next != this ? m_next : nullptr;
    m_prev->m_next = m_next;
    m_next->m_prev = m_prev;
    m_parent = nullptr;
    m_next = this;
    m_prev = this;
    while (m_firstChild != nullptr) delete m_firstChild;
    m_type = nullptr;
}

void FXObject::operator delete(void* block)
{
    // Objects are deleted before their pool is withdrawn; a late one stays in the pool's
    // memory, which goes with the pool.
    FXMemory* pool = FXMemory::GetPublished();
    if (pool != nullptr)
        pool->Free(block);
    else
        dbTracef("FX -- an effect object was deleted with no object pool published");
}

void FXObject::SetScaleAndTransform(float scale, const Math::Matrix43f& transform)
{
    SetScale(scale);
    SetTransform(transform);
}

void FXObject::SetAll(float scale, const Math::Matrix43f& transform, float length)
{
    SetScale(scale);
    SetTransform(transform);
    SetLength(length);
}

namespace
{
// Grows the box in place; lo and hi must already hold a real point. A NaN coordinate fails both
// comparisons and leaves the bounds as they were.
void AddPoint(Math::Vector3f& lo, Math::Vector3f& hi, const Math::Vector3f& p)
{
    lo = {p.x < lo.x ? p.x : lo.x, p.y < lo.y ? p.y : lo.y, p.z < lo.z ? p.z : lo.z};
    hi = {p.x > hi.x ? p.x : hi.x, p.y > hi.y ? p.y : hi.y, p.z > hi.z ? p.z : hi.z};
}
}  // namespace

// Child boxes are merged without any transform, so they must share this object's space. A
// childless object answers false here, so its box is computed but not merged by its parent.
bool FXObject::ComputeBounds()
{
    const Math::Vector3f position = m_transform.Row(3);
    Math::Vector3f lo = position;
    Math::Vector3f hi = position;
    Math::Vector3f span;
    if (GetSpan(span))
        AddPoint(lo, hi, position + span);
    bool childAdded = false;
    if (FXObject* first = m_firstChild)
    {
        FXObject* child = first;
        do
        {
            if (child->ComputeBounds())
            {
                AddPoint(lo, hi, child->m_boundsMin);
                AddPoint(lo, hi, child->m_boundsMax);
                childAdded = true;
            }
            child = child->m_next;
        } while (child != first);
    }
    if (!childAdded)
    {
        // The margin surrounds the position only, not the span's end: at the origin with span (0,
        // 0, 3) the box runs from (-0.1, -0.1, -0.1) to (0.1, 0.1, 3).
        const Math::Vector3f margin{0.1f, 0.1f, 0.1f};
        AddPoint(lo, hi, position - margin);
        AddPoint(lo, hi, position + margin);
    }
    m_boundsMin = lo;
    m_boundsMax = hi;
    return childAdded;
}

void FXObject::SetVisible(bool visible)
{
    // Children are reached only when this object's flag changes; repeating the current value does
    // not bring a differing child into line.
    if (m_visible == visible)
        return;
    m_visible = visible;
    if (FXObject* first = m_firstChild)
    {
        FXObject* child = first;
        do
        {
            child->SetVisible(visible);
            child = child->m_next;
        } while (child != first);
    }
}

void FXObject::MarkStopped()
{
    if (m_stopped)
        return;
    m_stopped = true;
    if (FXObject* first = m_firstChild)
    {
        FXObject* child = first;
        do
        {
            child->MarkStopped();
            child = child->m_next;
        } while (child != first);
    }
}

void FXObject::DeleteWhenDone(FXObject* child)
{
    // A finished child that still has children stays until a later walk finds its ring empty. The
    // caller must not touch the child after this call.
    if (child->m_finished && child->m_firstChild == nullptr)
        delete child;
}

void FXObject::ResetChildren()
{
    // The next child is taken before the current one may go; the walk ends at the ring's end.
    FXObject* child = m_firstChild;
    while (child != nullptr)
    {
        FXObject* next = child->m_next;
        // Decided before the child runs, since its deletion may move m_firstChild. A sibling
        // appended while the last child runs is therefore not visited in this walk. The saved next
        // pointer also means a child must not delete its next sibling.
        const bool last = next == m_firstChild;
        child->Reset();
        DeleteWhenDone(child);
        child = last || m_firstChild == nullptr ? nullptr : next;
    }
}

void FXObject::UpdateChildren(float dt, bool subStep)
{
    FXObject* child = m_firstChild;
    while (child != nullptr)
    {
        FXObject* next = child->m_next;
        const bool last = next == m_firstChild;
        child->Update(dt, subStep);
        DeleteWhenDone(child);
        child = last || m_firstChild == nullptr ? nullptr : next;
    }
}

void FXObject::UpdateChildren(float dt, bool subStep, FXEnvironment* environment,
                              const Math::Matrix43f& emitterTransform)
{
    if (environment == nullptr)
    {
        UpdateChildren(dt, subStep);
        return;
    }
    // Leaves before a state is created, so every state made below reaches the release at the end.
    if (m_firstChild == nullptr)
        return;
    FXDynamicEnvironmentState* state = environment->CreateState(this, dt, emitterTransform);
    FXObject* child = m_firstChild;
    while (child != nullptr)
    {
        FXObject* next = child->m_next;
        const bool last = next == m_firstChild;
        // Runs before Update so that the child's step already sees the move and the stopped flag.
        // A stopped child is still updated.
        if (environment->UpdateObject(child, dt, emitterTransform, state))
            child->MarkStopped();
        child->Update(dt, subStep);
        DeleteWhenDone(child);
        child = last || m_firstChild == nullptr ? nullptr : next;
    }
    environment->ReleaseState(state);
}

void FXObject::RenderChildren(FXRenderContext& context, bool newestFirst)
{
    FXObject* first = m_firstChild;
    if (first == nullptr)
        return;
    if (!newestFirst)
    {
        FXObject* child = first;
        do
        {
            child->Render(context);
            child = child->m_next;
        } while (child != first);
        return;
    }
    FXObject* newest = first->m_prev;
    newest->Render(context);
    // With a single child, newest equals first and the loop does nothing, so it is not drawn
    // twice.
    for (FXObject* child = first; child != newest; child = child->m_next) child->Render(context);
}

bool FXObject::GetLocalFrame(Math::Matrix43f& out) const
{
    Math::Matrix33f orientation;
    Math::Vector3f span;
    const bool hasOrientation = GetOrientation(orientation);
    const bool hasSpan = GetSpan(span);
    // On false, out is left untouched.
    if (!hasOrientation && !hasSpan)
        return false;
    out.Set33(hasOrientation ? orientation : Math::Matrix33f::Identity());
    out.SetRow(3, hasSpan ? span : Math::Vector3f{0.0f, 0.0f, 0.0f});
    return true;
}
