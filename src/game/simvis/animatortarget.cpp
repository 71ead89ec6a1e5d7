/*
 * Links a name to a visual or a fixed place and answers marker and ray queries from it. A target
 * observes its visual from SetVisual until another visual, a fixed transform or the end of either
 * one breaks the link, and its last good transform stays readable afterwards. The list searches
 * its targets by name, creates the missing ones and registers them with its context.
 */
#include "game/simvis/animatortarget.h"

#include <utility>

namespace AnimatorTarget
{
Target::Target(dca::Key name) : m_name(name) {}

Target::~Target()
{
    SetVisual(nullptr);
}

void Target::SetVisual(Visual* visual)
{
    // The same visual again must not be attached twice.
    if (m_visual == visual)
    {
        return;
    }
    if (m_visual != nullptr)
    {
        m_visual->DetachObserver(this);
    }
    m_visual = visual;
    if (m_visual != nullptr)
    {
        m_visual->AttachObserver(this);
    }
}

void Target::SetTransform(const Math::Matrix43f& transform)
{
    m_cached = transform;
    SetVisual(nullptr);
}

int32_t Target::FindMarker(const char* name) const
{
    return m_visual != nullptr ? m_visual->FindMarker(name) : -1;
}

bool Target::GetMarkerTransform(int32_t marker, Math::Matrix43f& out)
{
    if (m_visual == nullptr)
    {
        out = m_cached;
        return true;
    }
    if (marker == -1)
    {
        out = m_visual->GetTransform();
        m_cached = out;
        return true;
    }
    if (m_visual->GetMarkerTransform(marker, out))
    {
        // A failed lookup skips this, so the cache keeps the last place found for when the visual
        // is gone.
        m_cached = out;
        return true;
    }
    out = Math::Matrix43f::Identity();
    return false;
}

bool Target::IntersectRay(const Math::Rayf& ray, Math::Vector3f& hit) const
{
    return m_visual != nullptr && m_visual->IntersectRayDetailed(ray, hit, true);
}

void Target::OnVisualDestroyed(Visual* visual)
{
    if (visual != nullptr && visual == m_visual)
    {
        m_visual->DetachObserver(this);
        m_visual = nullptr;
    }
}

TargetList::~TargetList()
{
    // Unregisters the targets while they still exist; the vector deletes them after this body.
    SetContext(nullptr);
}

void TargetList::SetTargetTransform(dca::Key name, const Math::Matrix43f& transform)
{
    Target* target = Find(name);
    (target != nullptr ? *target : Add(name)).SetTransform(transform);
}

void TargetList::SetTargetVisual(dca::Key name, Visual* visual)
{
    Target* target = Find(name);
    (target != nullptr ? *target : Add(name)).SetVisual(visual);
}

void TargetList::SetContext(dca::Context* context)
{
    if (context == m_context)
    {
        return;
    }
    for (const auto& target : m_targets)
    {
        if (m_context != nullptr)
        {
            m_context->RemoveTarget(target->GetName(), target.get());
        }
        if (context != nullptr)
        {
            context->SetTarget(target->GetName(), target.get());
        }
    }
    // Changed last because the loop still needs the old context to unregister from.
    m_context = context;
}

Target* TargetList::Find(dca::Key name) const
{
    for (const auto& target : m_targets)
    {
        if (target->GetName() == name)
        {
            return target.get();
        }
    }
    return nullptr;
}

Target& TargetList::Add(dca::Key name)
{
    m_targets.push_back(std::make_unique<Target>(name));
    // Stays valid when the vector grows, because the targets are held by pointer.
    Target& target = *m_targets.back();
    if (m_context != nullptr)
    {
        m_context->SetTarget(name, &target);
    }
    return target;
}
}  // namespace AnimatorTarget
