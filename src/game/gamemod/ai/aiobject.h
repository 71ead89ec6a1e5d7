#pragma once

// The computer player's records of the world (its squads, producers, capture points and the
// statistics of every player's squads and military points) share one base: the id of the
// simulation object they stand for and a handle that outlives them. A record that points at
// another without owning it holds an `AIObjectRef`, which reads null once the record is gone,
// so no holder (a target list, a script) ever reaches freed memory.

#include <cstdint>
#include <vector>

class AIObjectHandle
{
public:
    AIObjectHandle() = default;
    AIObjectHandle(const AIObjectHandle&) = delete;
    AIObjectHandle& operator=(const AIObjectHandle&) = delete;

    bool IsAlive() const { return m_alive; }
    int32_t GetRefCount() const { return m_refs; }

    // A holder takes and lets go of the handle; the last holder of a dead handle deletes it.
    static void Retain(AIObjectHandle* handle);
    static void Release(AIObjectHandle* handle);
    // The record's end: deletes the handle when nobody holds it, else marks it dead.
    static void Kill(AIObjectHandle* handle);

private:
    ~AIObjectHandle() = default;

    bool m_alive = true;
    int32_t m_refs = 0;
};

class AIObject
{
public:
    // The record kinds; the scripts see the first three as AI_Squad, AI_ProductionQueue and
    // AI_CapturePoint.
    enum Type : int32_t
    {
        AIOT_Squad = 0,
        AIOT_ProductionQueue = 1,
        AIOT_CapturePoint = 2,
        AIOT_StatsSquad = 3,
        AIOT_StatsMilitaryPoint = 4,
    };

    explicit AIObject(uint32_t id);
    virtual ~AIObject();
    AIObject(const AIObject&) = delete;
    AIObject& operator=(const AIObject&) = delete;

    // The entity, squad or player id of the simulation object.
    uint32_t GetID() const { return m_id; }
    AIObjectHandle* GetHandle() const { return m_handle; }

    virtual int32_t GetType() const = 0;
    // The simulation object still exists in a state the AI can use.
    virtual bool IsValid() const = 0;
    // Nothing holds the record any more (no task, no attacker): a purge may delete it once it
    // is also invalid.
    virtual bool IsUnreferenced() const = 0;

private:
    uint32_t m_id;
    AIObjectHandle* m_handle;
};

// A weak reference to a record of type T: null from the moment the record is destroyed.
template <typename T>
class AIObjectRef
{
public:
    AIObjectRef() = default;
    explicit AIObjectRef(T* object) { Reset(object); }
    AIObjectRef(const AIObjectRef& other) { Reset(other.Get()); }
    AIObjectRef& operator=(const AIObjectRef& other)
    {
        if (this != &other)
        {
            Reset(other.Get());
        }
        return *this;
    }
    ~AIObjectRef() { Reset(nullptr); }

    // The record while it exists, else null.
    T* Get() const { return m_handle != nullptr && m_handle->IsAlive() ? m_object : nullptr; }
    // The record while it exists and is valid, else null.
    T* GetValid() const
    {
        T* object = Get();
        return object != nullptr && object->IsValid() ? object : nullptr;
    }
    // Held, though perhaps dead.
    bool IsSet() const { return m_handle != nullptr; }
    void Reset(T* object = nullptr)
    {
        AIObjectHandle* handle = object != nullptr ? object->GetHandle() : nullptr;
        AIObjectHandle::Retain(handle);
        AIObjectHandle::Release(m_handle);
        m_handle = handle;
        m_object = object;
    }

private:
    AIObjectHandle* m_handle = nullptr;
    T* m_object = nullptr;
};

class AICombatTask;

// A statistics record (of a squad or a military point of any player), held by the combat tasks
// that target it.
class AIStatsObject : public AIObject
{
public:
    using AIObject::AIObject;

    bool IsUnreferenced() const override { return m_attackers.empty(); }

    void AddAttacker(AICombatTask* task) { m_attackers.push_back(task); }
    // The first equal entry; the others keep their order.
    void RemoveAttacker(AICombatTask* task);
    const std::vector<AICombatTask*>& GetAttackers() const { return m_attackers; }

private:
    std::vector<AICombatTask*> m_attackers;
};
