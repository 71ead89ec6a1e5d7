#include "shared/renderanim/radcacontext.h"

#include <cmath>

#include "shared/renderanim/rendermodel.h"
#include "shared/renderanim/rendermodelinstance.h"

namespace ra
{
std::pair<uint32_t, dca::Key> DCAContext::StartNestedAction(dca::Key key, bool attach, float delay,
                                                            const Math::Matrix43f* /*transform*/)
{
    if (m_owner == nullptr)
    {
        return {0, dca::Key::INVALID};
    }
    const auto started = m_owner->StartAction(key, delay, 0, Dictionary::Key::INVALID, attach, 0);
    if (started.first == 0)
    {
        return {0, dca::Key::INVALID};
    }
    return {started.first, key};
}

void DCAContext::StopNestedAction(uint32_t actionId)
{
    if (actionId == 0)
    {
        return;
    }
    if (m_owner != nullptr)
    {
        m_owner->StopAction(actionId);
        return;
    }
    StopAction(actionId);
}

float DCAContext::GetRadius() const
{
    const RenderModel* model = m_owner != nullptr ? m_owner->GetModel() : nullptr;
    if (model == nullptr)
    {
        return 0.0f;
    }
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

int32_t DCAContext::FindMarker(dca::Key name) const
{
    return FindMarker(dca::GetString(name));
}

bool DCAContext::GetMarkerTransform(int32_t marker, Math::Matrix43f& out) const
{
    out = Math::Matrix43f::Identity();
    if (m_owner != nullptr)
    {
        m_owner->GetMarkerTransform(marker, out, nullptr);
    }
    return true;
}

Math::Matrix43f DCAContext::GetMarkerTransform(int32_t marker) const
{
    Math::Matrix43f out;
    GetMarkerTransform(marker, out);
    return out;
}
}  // namespace ra
