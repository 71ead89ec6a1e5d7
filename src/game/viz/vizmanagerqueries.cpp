// The visualisation manager's geometric queries: picking, the filtered volume queries and the
// object lists. Every query looks at bounds proxies carrying bit 0 only (shown objects of the
// world view class); the seen proxies never carry it.
#include <algorithm>
#include <utility>
#include <vector>

#include "engine/math/scalar.h"
#include "game/viz/vizintersectionfilter.h"
#include "game/viz/vizmanager.h"
#include "game/viz/vizmanagerdata.h"
#include "game/viz/vizobject.h"

namespace Viz
{
namespace
{
using Results = MathCollision::Internal::StaticQuadtree::Results;

// The mask of the queries: bounds proxies of shown world-view objects.
constexpr uint32_t kQueryMask = 0x1u;

// The candidates that pass the filter (when given) and the exact test, paired with their
// priority (the filter's, 0 without one); then those tying for the highest priority in the
// order the quadtree gave them.
template <class ExactTest>
void KeepBestPriority(const Results& candidates, IntersectionFilter* filter,
                      std::vector<Object*>& out, ExactTest&& exact)
{
    out.clear();
    std::vector<std::pair<Object*, int32_t>> ranked;
    ranked.reserve(candidates.size());
    for (void* user : candidates)
    {
        Object* object = ProxyObject(user);
        int32_t priority = 0;
        if (filter != nullptr)
        {
            if (!filter->Accept(*object))
            {
                continue;
            }
            priority = filter->GetPriority(*object);
        }
        if (exact(*object))
        {
            ranked.emplace_back(object, priority);
        }
    }
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    for (const auto& [object, priority] : ranked)
    {
        if (priority != ranked.front().second)
        {
            break;
        }
        out.push_back(object);
    }
}
}  // namespace

Object* Manager::Pick(const Math::Rayf& ray, IntersectionFilter* filter)
{
    Results candidates;
    m_data->quadtree.QueryRay(ray, kQueryMask, candidates);
    float bestDistance = Math::kMaxFloat;
    float bestPriority = -Math::kMaxFloat;
    Object* result = nullptr;
    for (void* user : candidates)
    {
        Object* object = ProxyObject(user);
        if (filter != nullptr && !filter->Accept(*object))
        {
            continue;
        }
        float distance = 0.0f;
        if (!object->IntersectRay(ray, distance, true) || distance > bestDistance)
        {
            continue;
        }
        // At exactly the best distance a filtered candidate must be of at least the best
        // priority; without a filter the later candidate wins.
        float priority = 0.0f;
        if (filter != nullptr && distance == bestDistance)
        {
            priority = static_cast<float>(filter->GetPriority(*object));
            if (priority < bestPriority)
            {
                continue;
            }
        }
        result = object;
        bestDistance = distance;
        bestPriority = priority;
    }
    return result;
}

void Manager::QueryFrustum(const Math::Frustum& frustum, IntersectionFilter* filter,
                           std::vector<Object*>& out)
{
    Results candidates;
    m_data->quadtree.QueryFrustum(frustum, kQueryMask, candidates);
    KeepBestPriority(candidates, filter, out,
                     [&frustum](const Object& object) { return object.IsVisibleIn(frustum); });
}

void Manager::QueryRay(const Math::Rayf& ray, IntersectionFilter* filter, std::vector<Object*>& out)
{
    Results candidates;
    m_data->quadtree.QueryRay(ray, kQueryMask, candidates);
    KeepBestPriority(candidates, filter, out,
                     [&ray](const Object& object)
                     {
                         float distance = 0.0f;
                         return object.IntersectRay(ray, distance, true);
                     });
}

void Manager::QuerySphere(const Math::Spheref& sphere, IntersectionFilter* filter,
                          std::vector<Object*>& out)
{
    Results candidates;
    m_data->quadtree.QuerySphere(sphere, kQueryMask, candidates);
    KeepBestPriority(candidates, filter, out,
                     [&sphere](const Object& object) { return object.IntersectsSphere(sphere); });
}

void Manager::CollectAlongRay(const Math::Rayf& ray, const IntersectionFilter& filter,
                              std::vector<Object*>& out)
{
    out.clear();
    Results candidates;
    m_data->quadtree.QueryRay(ray, kQueryMask, candidates);
    for (void* user : candidates)
    {
        Object* object = ProxyObject(user);
        if (filter.Accept(*object))
        {
            out.push_back(object);
        }
    }
}

const std::vector<Object*>& Manager::GetObjectsInView() const
{
    return m_data->inView;
}

void Manager::GetLiveObjects(std::vector<Object*>& out) const
{
    out.clear();
    for (const ObjectRecord& record : m_data->records)
    {
        if (record.object != nullptr && (record.state & kStateDestroyQueued) == 0)
        {
            out.push_back(record.object);
        }
    }
}

void Manager::GetAllObjects(std::vector<Object*>& out) const
{
    out.clear();
    for (const ObjectRecord& record : m_data->records)
    {
        if (record.object != nullptr)
        {
            out.push_back(record.object);
        }
    }
}
}  // namespace Viz
