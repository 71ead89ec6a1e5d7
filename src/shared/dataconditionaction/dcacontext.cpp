#include "shared/dataconditionaction/dcacontext.h"

namespace dca
{
std::pair<uint32_t, Key> Context::StartNestedAction(Key /*key*/, bool /*attach*/, float /*delay*/,
                                                    const Math::Matrix43f* /*transform*/)
{
    return {0, Key::INVALID};
}

void Context::StopNestedAction(uint32_t actionId)
{
    StopAction(actionId);
}

void Context::SetCurrentAction(uint32_t actionId, const Math::Matrix43f* transform, bool attach)
{
    m_currentId = actionId;
    m_hasCurrentTransform = transform != nullptr;
    m_currentTransform = transform != nullptr ? *transform : Math::Matrix43f::Identity();
    m_currentAttach = attach;
}

void Context::BeginAction(uint32_t actionId, Key key)
{
    if (actionId != 0)
    {
        m_running[actionId] = key;
    }
}

void Context::StopAction(uint32_t actionId)
{
    m_running.erase(actionId);
}

Key Context::GetRunningKey(uint32_t actionId) const
{
    const auto found = m_running.find(actionId);
    return found != m_running.end() ? found->second : Key::INVALID;
}
}  // namespace dca
