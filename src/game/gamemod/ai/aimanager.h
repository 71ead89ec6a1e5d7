#pragma once

// The registries of the computer player's records. Each record lives in exactly one registry,
// which owns it: the registry hands it out, drops it at a purge once it is invalid and nothing
// holds it, and deletes it. The lists are plain vectors in insertion order, scanned linearly;
// a purge keeps the order of what stays.
//
//   AIObjectContainer<T>  the owning list
//   AIManagerBase         what a resource tells its registry when a task takes or frees it
//   AIManager<T>          a container that also lists the resources no task holds
//   AIStatsManager<T>     a container of statistics records

#include <algorithm>
#include <cstdint>
#include <vector>

// The first non-null record with that id, in list order; null when none.
template <typename T>
T* FindById(const std::vector<T*>& objects, uint32_t id)
{
    for (T* object : objects)
    {
        if (object != nullptr && object->GetID() == id)
        {
            return object;
        }
    }
    return nullptr;
}

// What a purge drops: a null entry, or a record that is invalid and unreferenced.
template <typename T>
bool IsPurgeable(const T* object)
{
    return object == nullptr || (!object->IsValid() && object->IsUnreferenced());
}

template <typename T>
class AIObjectContainer
{
public:
    AIObjectContainer() = default;
    AIObjectContainer(const AIObjectContainer&) = delete;
    AIObjectContainer& operator=(const AIObjectContainer&) = delete;
    // Deletes every record in list order, each entry nulled before the list goes.
    virtual ~AIObjectContainer()
    {
        for (T*& object : m_objects)
        {
            delete object;
            object = nullptr;
        }
    }

    // Takes the record, unless it is null or one with its id is there already (the caller
    // then keeps it; the answer is false).
    bool Add(T* object)
    {
        if (object == nullptr || FindById(object->GetID()) != nullptr)
        {
            return false;
        }
        m_objects.push_back(object);
        OnObjectAdded(object);
        return true;
    }
    T* FindById(uint32_t id) const { return ::FindById(m_objects, id); }
    // Drops and deletes every null entry and every record invalid and unreferenced; the
    // available list (where there is one) goes first, so it never keeps a deleted record.
    void Purge()
    {
        PurgeAvailable();
        auto kept = std::stable_partition(m_objects.begin(), m_objects.end(),
                                          [](const T* object) { return !IsPurgeable(object); });
        for (auto it = kept; it != m_objects.end(); ++it)
        {
            delete *it;
        }
        m_objects.erase(kept, m_objects.end());
    }

    const std::vector<T*>& GetObjects() const { return m_objects; }
    size_t GetCount() const { return m_objects.size(); }

protected:
    virtual void OnObjectAdded(T*) {}
    virtual void PurgeAvailable() {}

private:
    std::vector<T*> m_objects;
};

class AIManagerBase
{
public:
    virtual ~AIManagerBase() = default;
    // A task took the resource of that id / gave it back.
    virtual void OnResourceLocked(uint32_t id) = 0;
    virtual void OnResourceUnlocked(uint32_t id) = 0;
};

template <typename T>
class AIManager : public AIObjectContainer<T>, public AIManagerBase
{
public:
    AIManager() = default;
    ~AIManager() override = default;

    // The first available entry with that id leaves the list; the others keep their order.
    void OnResourceLocked(uint32_t id) override
    {
        auto at = std::find_if(m_available.begin(), m_available.end(),
                               [id](const T* object)
                               { return object != nullptr && object->GetID() == id; });
        if (at != m_available.end())
        {
            m_available.erase(at);
        }
    }
    // The record with that id is available again, at the end of the list.
    void OnResourceUnlocked(uint32_t id) override
    {
        if (T* object = this->FindById(id))
        {
            m_available.push_back(object);
        }
    }

    // The records no task holds, in the order they became available (not owned).
    const std::vector<T*>& GetAvailable() const { return m_available; }

protected:
    // A new resource starts available.
    void OnObjectAdded(T* object) override { m_available.push_back(object); }
    // The records are not deleted here; Purge does that.
    void PurgeAvailable() override
    {
        m_available.erase(
            std::stable_partition(m_available.begin(), m_available.end(),
                                  [](const T* object) { return !IsPurgeable(object); }),
            m_available.end());
    }

private:
    std::vector<T*> m_available;
};

template <typename T>
class AIStatsManager : public AIObjectContainer<T>
{
public:
    AIStatsManager() = default;
    ~AIStatsManager() override = default;
};
