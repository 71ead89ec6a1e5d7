/*
 * Remembers entity ids with the tick each was last added, as a short list ordered by when
 * AddMemory was called. Both pointer overloads reduce to the id versions, so nothing here keeps an
 * entity alive. The order is part of the state: eviction takes the front, GetMostRecent reads the
 * back, and the sync token and the saved form walk the list from front to back.
 */
#include "engine/corvane/entity/entitymemory.h"

#include <algorithm>

#include "engine/corvane/entity/entity.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/synccheck.h"

namespace
{
constexpr uint64_t kMemoryBytes = 8;
}  // namespace

void EntityMemory::AddMemory(const Entity* entity, int32_t tick)
{
    if (entity != nullptr)
    {
        AddMemory(entity->GetID(), tick);
    }
}

void EntityMemory::AddMemory(uint32_t entityID, int32_t tick)
{
    // The old record goes before the size is tested, so renewing a known id in a full list evicts
    // nobody: 32 records become 31, then 32 again.
    std::erase_if(m_memories, [entityID](const Memory& m) { return m.entityID == entityID; });
    if (m_memories.size() >= kMaxMemories)
    {
        m_memories.erase(m_memories.begin());
    }
    m_memories.push_back({entityID, tick});
}

bool EntityMemory::HaveMemory(const Entity* entity, int32_t since) const
{
    return entity != nullptr && HaveMemory(entity->GetID(), since);
}

bool EntityMemory::HaveMemory(uint32_t entityID, int32_t since) const
{
    // Scans the whole list, since its order is that of the calls and nothing here forces the ticks
    // to ascend.
    return std::ranges::any_of(
        m_memories, [&](const Memory& m) { return m.entityID == entityID && m.tick >= since; });
}

bool EntityMemory::GetMostRecent(Memory& out) const
{
    if (m_memories.empty())
    {
        return false;
    }
    out = m_memories.back();
    return true;
}

std::vector<uint32_t> EntityMemory::GetMemories(int32_t since) const
{
    std::vector<uint32_t> ids;
    VisitMemories(since, [&ids](uint32_t id) { ids.push_back(id); });
    return ids;
}

void EntityMemory::GetSyncToken(CRCBlock& block) const
{
    static const CRCRun s_head{"EntityMemory", "Count"};
    static const CRCRun s_memory{"EntityID", "Tick"};
    s_head.Add(block, CRCOpen{}, static_cast<uint32_t>(m_memories.size()));
    for (const Memory& memory : m_memories)
    {
        s_memory.Add(block, memory.entityID, memory.tick);
    }
    PopCRCSection(block);
}

void EntityMemory::Save(fs::ByteStreamAdapter& out) const
{
    out.WriteUInt32(static_cast<uint32_t>(m_memories.size()));
    for (const Memory& memory : m_memories)
    {
        out.WriteUInt32(memory.entityID);
        out.WriteInt32(memory.tick);
    }
}

void EntityMemory::Load(fs::Chunky& chunky)
{
    const uint32_t count = chunky.ReadCount(kMemoryBytes, "entity memories");
    // ReadCount holds the count against the chunk's bytes; this holds it against the cap, so 33
    // records are refused even when the chunk has them all.
    if (count > kMaxMemories)
    {
        throw fs::Chunky::Exception("entity memory: too many memories");
    }
    // Read into a list of its own, so a damaged chunk leaves the memories as they were; it has
    // the room for every memory, as the constructor's list has.
    std::vector<Memory> memories;
    memories.reserve(kMaxMemories);
    for (uint32_t i = 0; i < count; ++i)
    {
        Memory memory;
        memory.entityID = chunky.GetAdapter().ReadUInt32();
        memory.tick = chunky.GetAdapter().ReadInt32();
        memories.push_back(memory);
    }
    m_memories = std::move(memories);
}
