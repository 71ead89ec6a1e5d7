/*
 * Copies the maker's queued splashes into m_pending, hands them out by reference to be landed, and
 * writes each landing back. An index means the same splash here and in the maker's queue, so
 * Refresh has to run for each new queue before any index is used.
 */
#include "game/viz/rainsplashground.h"

#include "engine/math/scalar.h"
#include "shared/renderanim/rainsplashmaker.h"

namespace
{
// The maker's height of a splash whose landing point is not known.
constexpr float kUnknownHeight = -1.0f;
}  // namespace

void RainSplashGround::Refresh()
{
    const uint32_t count = m_maker.GetPendingCount();
    m_pending.assign(count, Pending{});
    for (uint32_t i = 0; i < count; ++i)
    {
        Math::Vector3f position;
        Math::Vector3f normal;
        m_maker.GetPendingSurface(i, position, normal);
        Pending& pending = m_pending[i];
        pending.x = position.x;
        pending.z = position.z;
        // The lowest float lets any ground count as higher, while a known height such as 3.5 stays
        // as the lower limit.
        pending.height = position.y == kUnknownHeight ? -Math::kMaxFloat : position.y;
        pending.normal = normal;
    }
}

bool RainSplashGround::AreSplashesEnabled() const
{
    return m_maker.AreSplashesEnabled();
}

int32_t RainSplashGround::GetPendingCount() const
{
    return static_cast<int32_t>(m_pending.size());
}

RainSplashPlacement::Pending& RainSplashGround::GetPending(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_pending.size())
    {
        // Callers get a writable reference, so the fallback is reset each time to drop what an
        // earlier caller wrote.
        m_none = Pending{};
        return m_none;
    }
    return m_pending[static_cast<size_t>(index)];
}

void RainSplashGround::SetPendingMaterial(int32_t index, const char* material)
{
    if (index < 0 || static_cast<size_t>(index) >= m_pending.size() ||
        static_cast<uint32_t>(index) >= m_maker.GetPendingCount())
    {
        return;
    }
    const Pending& pending = m_pending[static_cast<size_t>(index)];
    const auto i = static_cast<uint32_t>(index);
    // A splash that was not placed keeps the maker's height and normal but still gets its
    // material.
    if (pending.placed)
    {
        m_maker.GetPendingPosition(i)[1] = pending.height;
        float* normal = m_maker.GetPendingNormal(i);
        normal[0] = pending.normal.x;
        normal[1] = pending.normal.y;
        normal[2] = pending.normal.z;
    }
    m_maker.SetPendingMaterial(i, Dictionary::Instance().GetKey(material));
}
