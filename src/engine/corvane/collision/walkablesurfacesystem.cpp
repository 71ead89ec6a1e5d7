/*
 * Places the parts of an object's model in the world once, then answers height queries from those
 * still standing. Each proxy keeps the full set of parts and a filtered copy, rebuilt whenever its
 * damage level is set, so queries never look at damage. The system owns the proxies, at most one
 * per entity, and takes the highest answer among them.
 */
#include "engine/corvane/collision/walkablesurfacesystem.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/corvane/entity/entity.h"
#include "engine/math/intersection2.h"

WalkableSurfaceSystem::Proxy::Proxy(uint32_t entityID, std::vector<Math::OBB2f> boxes,
                                    std::vector<float> tops, std::vector<int32_t> lostAt)
    : m_entityID(entityID),
      m_boxes(std::move(boxes)),
      m_tops(std::move(tops)),
      m_lostAt(std::move(lostAt))
{
    Refresh();
}

void WalkableSurfaceSystem::Proxy::SetDamageLevel(int32_t level)
{
    m_damageLevel = std::clamp(level, kIntact, kDestroyed);
    Refresh();
}

// Rebuilds both current lists from the full ones, so a lowered damage level brings parts back.
// They are filled together because a box and its top share an index. A part lost at 2 stands at
// levels 0 and 1; kNeverLost is above the highest level and always passes.
void WalkableSurfaceSystem::Proxy::Refresh()
{
    m_current.clear();
    m_currentTops.clear();
    for (size_t i = 0; i < m_boxes.size(); ++i)
    {
        if (m_damageLevel < m_lostAt[i])
        {
            m_current.push_back(m_boxes[i]);
            m_currentTops.push_back(m_tops[i]);
        }
    }
}

bool WalkableSurfaceSystem::Proxy::QueryHeight(float x, float z, float& height) const
{
    bool found = false;
    const Math::Vector2f point{x, z};
    for (size_t i = 0; i < m_current.size(); ++i)
    {
        // `height` is compared only once a part was found, so the caller's value is not read, and
        // it stays untouched on a miss.
        if (Math::IsPointInOrientedRect(point, m_current[i]) &&
            (!found || m_currentTops[i] > height))
        {
            height = m_currentTops[i];
            found = true;
        }
    }
    return found;
}

namespace
{
bool IsUsable(const WalkableSurfaceSystem::ModelPart& part)
{
    return std::isfinite(part.offset.x) && std::isfinite(part.offset.y) &&
           std::isfinite(part.height) && std::isfinite(part.halfExtents.x) &&
           std::isfinite(part.halfExtents.y) && part.halfExtents.x > 0.0f &&
           part.halfExtents.y > 0.0f;
}
}  // namespace

WalkableSurfaceSystem::Proxy* WalkableSurfaceSystem::CreateProxy(
    const Entity& entity, const std::vector<ModelPart>& model)
{
    if (model.empty() || model.size() > kMaxParts || m_proxies.count(entity.GetID()) != 0 ||
        !std::all_of(model.begin(), model.end(), IsUsable))
    {
        return nullptr;
    }
    // The object's frame as its footprint has it: across = (h.z, -h.x), along = h.
    const Math::Vector3f& heading = entity.GetHeading();
    const Math::Vector2f across{heading.z, -heading.x};
    const Math::Vector2f along{heading.x, heading.z};
    const Math::Vector2f origin = entity.GetPosition2D();
    std::vector<Math::OBB2f> boxes;
    std::vector<float> tops;
    std::vector<int32_t> lostAt;
    for (const ModelPart& part : model)
    {
        Math::OBB2f box;
        // With the origin at (10, 20) and a heading of (0, 0, 1), across is (1, 0) and along (0,
        // 1), so an offset of (2, 3) lands at (12, 23).
        box.centre = origin + across * part.offset.x + along * part.offset.y;
        box.extents[0] = part.halfExtents.x;
        box.extents[1] = part.halfExtents.y;
        box.axes[0] = across;
        box.axes[1] = along;
        boxes.push_back(box);
        tops.push_back(entity.GetPosition().y + part.height);
        // The lower bound of 1 keeps a part with level 0 from being missing on an intact object.
        lostAt.push_back(std::clamp(part.lostAtLevel, 1, kNeverLost));
    }
    auto proxy = std::unique_ptr<Proxy>(
        new Proxy(entity.GetID(), std::move(boxes), std::move(tops), std::move(lostAt)));
    // The raw pointer is taken before the move empties `proxy`; the map owns the object from then
    // on.
    Proxy* made = proxy.get();
    m_proxies.emplace(entity.GetID(), std::move(proxy));
    return made;
}

void WalkableSurfaceSystem::DeleteProxy(const Proxy* proxy)
{
    if (proxy == nullptr)
    {
        return;
    }
    const auto found = m_proxies.find(proxy->GetEntityID());
    // The id alone is not enough, since another system may hold a proxy for the same entity. The
    // argument is dereferenced to get that id, so it must still be alive.
    if (found != m_proxies.end() && found->second.get() == proxy)
    {
        m_proxies.erase(found);
    }
}

const WalkableSurfaceSystem::Proxy* WalkableSurfaceSystem::FindProxy(uint32_t entityID) const
{
    const auto found = m_proxies.find(entityID);
    return found != m_proxies.end() ? found->second.get() : nullptr;
}

bool WalkableSurfaceSystem::QueryHeight(float x, float z, float& height) const
{
    bool found = false;
    for (const auto& [id, proxy] : m_proxies)
    {
        float top = 0.0f;
        if (proxy->QueryHeight(x, z, top) && (!found || top > height))
        {
            height = top;
            found = true;
        }
    }
    return found;
}
