#pragma once

// The visual manager: the view objects of a running match and the observers of their frame.
// It exists while a match's visuals do (created by the match load). Main thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/math/frustum.h"
#include "engine/math/matrix.h"
#include "engine/math/shapes.h"

namespace fs
{
class Chunky;
}

namespace Viz
{
class IntersectionFilter;
class Object;
class Observer;

class Manager
{
public:
    static void Create();
    static void Destroy();
    // Null when no match's visuals exist.
    static Manager* Instance();

    Manager();
    ~Manager();
    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;

    // One frame: the queued object updates run, then every observer's OnUpdate.
    void Advance(float seconds);
    float GetTime() const { return m_time; }

    // Objects: made by name with a transform; null for an empty name.
    Object* CreateObject(const std::string& name, const Math::Matrix43f& transform);
    // An object of a kind derived from Object, made as T(id, name, transform, arguments...);
    // null for an empty name.
    template <class T, class... Arguments>
    T* CreateObjectOf(const std::string& name, const Math::Matrix43f& transform,
                      Arguments&&... arguments)
    {
        if (name.empty())
        {
            return nullptr;
        }
        auto object = std::make_unique<T>(m_nextObjectId++, name, transform,
                                          std::forward<Arguments>(arguments)...);
        T* made = object.get();
        m_objects.push_back(std::move(object));
        return made;
    }
    void QueueObjectUpdate(Object* object);
    // Null when no object has the id.
    Object* FindObject(uint32_t id) const;
    size_t GetObjectCount() const { return m_objects.size(); }
    // Every observer hears of each object before it goes. Destroying an object the manager
    // does not hold does nothing.
    void DestroyObject(Object* object);
    void DestroyAllObjects();

    // Picking and volume queries, over the objects the filter accepts, in creation order.
    // The spatial structure is a grid of columns kSpatialCellSize wide over x and z; an
    // object lies in every column its world box reaches.
    static constexpr float kSpatialCellSize = 16.0f;
    // Empties the list, then every accepted object in a column that the ray crosses (no exact
    // test).
    void CollectAlongRay(std::vector<Object*>& out, const Math::Rayf& ray,
                         const IntersectionFilter& filter) const;
    // The accepted object whose exact ray test hits nearest; at equal distance the higher
    // priority wins, then the earlier object. Null when nothing is hit.
    Object* IntersectRayNearest(const Math::Rayf& ray, const IntersectionFilter& filter) const;
    // Empties the list, then every accepted object whose exact ray test hits and whose
    // priority is the highest among those.
    void IntersectRayAll(const Math::Rayf& ray, const IntersectionFilter& filter,
                         std::vector<Object*>& out) const;
    // The same with the objects visible in the frustum.
    void CollectInFrustum(const Math::Frustum& frustum, const IntersectionFilter& filter,
                          std::vector<Object*>& out) const;

    // Aggressive culling (on at first), for the views that draw the objects.
    void SetAggressiveCulling(bool on) { m_aggressiveCulling = on; }
    bool IsAggressiveCulling() const { return m_aggressiveCulling; }

    // Observers, told in the order they were added; adding one twice adds it once.
    void AddObserver(Observer* observer);
    void RemoveObserver(Observer* observer);
    bool HasObserver(const Observer* observer) const;

    // The precache chunk "VIZ" of a world's precache section: u32 count, then the names of
    // visual blueprints. The reader takes it when it is the next chunk and precaches each name
    // (without visuals, a null manager, it passes over it); it throws on a malformed chunk.
    // The writer writes the names of the objects' blueprints, each once, when there are any.
    static constexpr uint32_t kPrecacheVersion = 1;
    static constexpr size_t kMaxBlueprintNameLength = 260;
    static void ReadPrecache(Manager* visuals, fs::Chunky& chunky);
    static void WritePrecache(const Manager* visuals, fs::Chunky& chunky);
    const std::set<std::string>& GetPrecachedBlueprints() const { return m_precached; }

private:
    static bool RayCrossesColumns(const Math::Rayf& ray, const Object& object);
    // Keeps the objects of the list whose priority is the highest among them.
    static void KeepHighestPriority(const IntersectionFilter& filter, std::vector<Object*>& list);

    float m_time = 0.0f;
    std::vector<std::unique_ptr<Object>> m_objects;  // in creation order
    uint32_t m_nextObjectId = 1;
    std::vector<Observer*> m_observers;
    std::set<std::string> m_precached;
    bool m_aggressiveCulling = true;
};
}  // namespace Viz
