#pragma once

// The visual manager: the view objects of a running match and the observers of their frame.
// It exists while a match's visuals do (created by the match load). Main thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/math/matrix.h"

namespace fs
{
class Chunky;
}

namespace Viz
{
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
    void QueueObjectUpdate(Object* object);
    // Null when no object has the id.
    Object* FindObject(uint32_t id) const;
    size_t GetObjectCount() const { return m_objects.size(); }
    // Every observer hears of each object before it goes.
    void DestroyAllObjects();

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
    float m_time = 0.0f;
    std::vector<std::unique_ptr<Object>> m_objects;  // in creation order
    uint32_t m_nextObjectId = 1;
    std::vector<Observer*> m_observers;
    std::set<std::string> m_precached;
    bool m_aggressiveCulling = true;
};
}  // namespace Viz
