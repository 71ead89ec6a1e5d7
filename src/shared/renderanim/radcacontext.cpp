/*
 * Connects the action engine to one render-model instance by forwarding each request to the owner
 * and supplying a neutral answer when there is none. Action ids make a round trip: the number
 * StartAction hands out is what StopAction passes back to the owner.
 */
#include "shared/renderanim/radcacontext.h"

#include <cmath>

#include "shared/renderanim/rendermodel.h"
#include "shared/renderanim/rendermodelinstance.h"

namespace ra
{
dca::ActionHandle DCAContext::StartAction(dca::Key action, int32_t flag, float parameter,
                                          const Math::Matrix43f* transform)
{
    if (m_owner == nullptr)
    {
        return {};
    }
    const auto started =
        m_owner->StartAction(action, parameter, 0, Dictionary::Key::INVALID, flag != 0, transform);
    // Id 0 means that nothing started; the cast of other ids is undone in StopAction.
    if (started.first == 0)
    {
        return {};
    }
    return {static_cast<int32_t>(started.first), Dictionary::Key::INVALID};
}

void DCAContext::StopAction(int32_t id, Dictionary::Key /*attachment*/)
{
    if (id == 0)
    {
        return;
    }
    // Ids belong to the owner when there is one, so the inherited stop runs only without it.
    if (m_owner != nullptr)
    {
        m_owner->StopAction(static_cast<uint32_t>(id));
        return;
    }
    StopActionsByOwner(id);
}

float DCAContext::GetRadius() const
{
    const RenderModel* model = m_owner != nullptr ? m_owner->GetModel() : nullptr;
    if (model == nullptr)
    {
        return 0.0f;
    }
    // Half extents of 3 in x and 4 in z give 5, whatever y is.
    const float* half = model->GetBoundVolume().GetOBB().extents;
    return std::sqrt(half[0] * half[0] + half[2] * half[2]);
}

const char* DCAContext::GetName() const
{
    if (m_owner == nullptr)
    {
        return "";
    }
    const char* name = m_owner->GetModelRef().GetName();
    return name != nullptr ? name : "";
}

int32_t DCAContext::FindMarker(const char* name) const
{
    if (name != nullptr && name[0] == '\0')
    {
        return -1;
    }
    return m_owner != nullptr ? m_owner->FindMarker(name) : -1;
}

bool DCAContext::GetMarkerTransform(int32_t marker, Math::Matrix43f& out)
{
    // The identity goes in first, so `out` is defined even without an owner.
    out = Math::Matrix43f::Identity();
    if (m_owner != nullptr)
    {
        m_owner->GetMarkerTransform(marker, out, nullptr);
    }
    return true;
}

bool DCAContext::IntersectRay(const Math::Rayf& /*ray*/, Math::Vector3f& /*hit*/) const
{
    return false;
}
}  // namespace ra
