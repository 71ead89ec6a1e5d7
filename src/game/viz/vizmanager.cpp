#include "game/viz/vizmanager.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/math/boxes.h"
#include "engine/math/intersection2.h"
#include "game/viz/vizintersectionfilter.h"
#include "game/viz/vizobject.h"
#include "game/viz/vizobserver.h"

namespace Viz
{
namespace
{
std::unique_ptr<Manager> g_manager;
}  // namespace

void Manager::Create()
{
    g_manager = std::make_unique<Manager>();
}

void Manager::Destroy()
{
    g_manager.reset();
}

Manager* Manager::Instance()
{
    return g_manager.get();
}

Manager::Manager() = default;
Manager::~Manager() = default;

void Manager::Advance(float seconds)
{
    m_time += seconds;
    for (const auto& object : m_objects)
    {
        object->RunUpdates();
    }
    // An observer may leave while it is told; walk a copy.
    const std::vector<Observer*> observers = m_observers;
    for (Observer* observer : observers)
    {
        if (HasObserver(observer))
        {
            observer->OnUpdate(seconds);
        }
    }
}

Object* Manager::CreateObject(const std::string& name, const Math::Matrix43f& transform)
{
    if (name.empty())
    {
        return nullptr;
    }
    m_objects.push_back(std::make_unique<Object>(m_nextObjectId++, name, transform));
    return m_objects.back().get();
}

void Manager::QueueObjectUpdate(Object* object)
{
    if (object != nullptr)
    {
        object->QueueUpdate();
    }
}

Object* Manager::FindObject(uint32_t id) const
{
    for (const auto& object : m_objects)
    {
        if (object->GetID() == id)
        {
            return object.get();
        }
    }
    return nullptr;
}

void Manager::DestroyObject(Object* object)
{
    const auto found = std::find_if(m_objects.begin(), m_objects.end(),
                                    [object](const auto& held) { return held.get() == object; });
    if (found == m_objects.end())
    {
        return;
    }
    const std::vector<Observer*> observers = m_observers;
    for (Observer* observer : observers)
    {
        if (HasObserver(observer))
        {
            observer->NotifyObject(object);
        }
    }
    m_objects.erase(found);
}

bool Manager::RayCrossesColumns(const Math::Rayf& ray, const Object& object)
{
    Math::Vector3f minimum;
    Math::Vector3f maximum;
    Math::ComputeOBBBounds(object.GetWorldBoundingBox(), minimum, maximum);
    // The object's columns, as one rectangle on the ground; the ray's ground projection
    // against it.
    const Math::Rect2f columns{
        std::floor(minimum.x / kSpatialCellSize) * kSpatialCellSize,
        (std::floor(maximum.x / kSpatialCellSize) + 1.0f) * kSpatialCellSize,
        std::floor(minimum.z / kSpatialCellSize) * kSpatialCellSize,
        (std::floor(maximum.z / kSpatialCellSize) + 1.0f) * kSpatialCellSize};
    float entry = 0.0f;
    float exit = std::numeric_limits<float>::max();
    return Math::Line2ClipRect({ray.origin.x, ray.origin.z}, {ray.direction.x, ray.direction.z},
                               columns, entry, exit);
}

void Manager::CollectAlongRay(std::vector<Object*>& out, const Math::Rayf& ray,
                              const IntersectionFilter& filter) const
{
    out.clear();
    for (const auto& object : m_objects)
    {
        if (RayCrossesColumns(ray, *object) && filter.Accept(*object))
        {
            out.push_back(object.get());
        }
    }
}

Object* Manager::IntersectRayNearest(const Math::Rayf& ray, const IntersectionFilter& filter) const
{
    std::vector<Object*> candidates;
    CollectAlongRay(candidates, ray, filter);
    Object* best = nullptr;
    float bestDistance = 0.0f;
    float bestPriority = 0.0f;
    for (Object* object : candidates)
    {
        float distance = 0.0f;
        if (!object->IntersectRay(ray, distance, 0))
        {
            continue;
        }
        const float priority = filter.GetPriority(*object);
        if (best == nullptr || distance < bestDistance ||
            (distance == bestDistance && priority > bestPriority))
        {
            best = object;
            bestDistance = distance;
            bestPriority = priority;
        }
    }
    return best;
}

void Manager::KeepHighestPriority(const IntersectionFilter& filter, std::vector<Object*>& list)
{
    if (list.empty())
    {
        return;
    }
    std::vector<float> priorities;
    priorities.reserve(list.size());
    for (const Object* object : list)
    {
        priorities.push_back(filter.GetPriority(*object));
    }
    const float highest = *std::max_element(priorities.begin(), priorities.end());
    size_t kept = 0;
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (priorities[i] == highest)
        {
            list[kept++] = list[i];
        }
    }
    list.resize(kept);
}

void Manager::IntersectRayAll(const Math::Rayf& ray, const IntersectionFilter& filter,
                              std::vector<Object*>& out) const
{
    CollectAlongRay(out, ray, filter);
    float distance = 0.0f;
    out.erase(std::remove_if(out.begin(), out.end(),
                             [&](const Object* object)
                             { return !object->IntersectRay(ray, distance, 0); }),
              out.end());
    KeepHighestPriority(filter, out);
}

void Manager::CollectInFrustum(const Math::Frustum& frustum, const IntersectionFilter& filter,
                               std::vector<Object*>& out) const
{
    out.clear();
    for (const auto& object : m_objects)
    {
        if (object->IsVisibleIn(frustum) && filter.Accept(*object))
        {
            out.push_back(object.get());
        }
    }
    KeepHighestPriority(filter, out);
}

void Manager::DestroyAllObjects()
{
    const std::vector<Observer*> observers = m_observers;
    for (const auto& object : m_objects)
    {
        for (Observer* observer : observers)
        {
            observer->NotifyObject(object.get());
        }
    }
    m_objects.clear();
}

void Manager::AddObserver(Observer* observer)
{
    if (observer != nullptr && !HasObserver(observer))
    {
        m_observers.push_back(observer);
    }
}

void Manager::RemoveObserver(Observer* observer)
{
    const auto found = std::find(m_observers.begin(), m_observers.end(), observer);
    if (found != m_observers.end())
    {
        m_observers.erase(found);
    }
}

bool Manager::HasObserver(const Observer* observer) const
{
    return std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end();
}
}  // namespace Viz
