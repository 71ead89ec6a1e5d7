#pragma once

// Which entities did something to an object lately (the attackers of a squad), each with the
// tick it last did so. Entities are held by id, so a memory never dangles; an entity that is
// gone is still remembered until newer memories push it out. One record per entity, the newest
// last; at most kMaxMemories, the oldest dropped first.

#include <cstddef>
#include <cstdint>
#include <vector>

class CRCBlock;
class Entity;

namespace fs
{
class ByteStreamAdapter;
class Chunky;
}  // namespace fs

class EntityMemory
{
public:
    struct Memory
    {
        uint32_t entityID = 0;
        int32_t tick = 0;
    };
    static constexpr size_t kMaxMemories = 32;

    // The room for every memory is made here, so remembering never takes heap memory.
    EntityMemory() { m_memories.reserve(kMaxMemories); }

    // Remembers the entity at the tick (moving it to the end); nothing for null.
    void AddMemory(const Entity* entity, int32_t tick);
    void AddMemory(uint32_t entityID, int32_t tick);
    // The entity was remembered at `since` or later.
    bool HaveMemory(const Entity* entity, int32_t since) const;
    bool HaveMemory(uint32_t entityID, int32_t since) const;
    // The newest memory; false (and `out` untouched) when there is none.
    bool GetMostRecent(Memory& out) const;
    // The ids remembered at `since` or later, oldest first.
    std::vector<uint32_t> GetMemories(int32_t since) const;
    // The same ids handed to `visit` (id) in turn, for code asking every step.
    template <typename Visit>
    void VisitMemories(int32_t since, Visit&& visit) const
    {
        for (const Memory& memory : m_memories)
        {
            if (memory.tick >= since)
            {
                visit(memory.entityID);
            }
        }
    }
    const std::vector<Memory>& GetAll() const { return m_memories; }
    bool IsEmpty() const { return m_memories.empty(); }
    void Clear() { m_memories.clear(); }

    // "EntityMemory": "Count", then "EntityID" and "Tick" of each memory, oldest first.
    void GetSyncToken(CRCBlock& block) const;
    // Inside the current data chunk: the count, then id and tick of each memory. Load reads
    // every record before it replaces the memory; a count beyond the chunk's bytes or above
    // kMaxMemories throws fs::ByteStream::Exception and changes nothing.
    void Save(fs::ByteStreamAdapter& out) const;
    void Load(fs::Chunky& chunky);

private:
    std::vector<Memory> m_memories;  // oldest first
};
