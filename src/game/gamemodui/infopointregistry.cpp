/*
 * Keeps the information points in one list, in the order they were added, and finds them again by
 * a linear search on the id that Add returned. Each record is allocated on its own, so a pointer
 * from Find survives later calls of Add, but not the record's removal or a Clear.
 */
#include "game/gamemodui/infopointregistry.h"

#include <algorithm>
#include <utility>

InfoPointRegistry& InfoPointRegistry::Instance()
{
    static InfoPointRegistry registry;
    return registry;
}

int32_t InfoPointRegistry::Add(ModPlayer* player, uint32_t targetId, int32_t kind, float range,
                               Velloc::RefFunction callback, bool visible)
{
    auto record = std::make_unique<InfoPointRecord>();
    record->player = player;
    record->kind = kind;
    record->targetId = targetId;
    record->range = range;
    record->callback = std::move(callback);
    record->visible = visible;
    // The record takes the value before the increment: the first gets 0, the second 1. The counter
    // is not set back by Remove or Clear, so an old id does not come to name a new record.
    record->id = m_nextId++;
    const int32_t id = record->id;
    m_records.push_back(std::move(record));
    return id;
}

bool InfoPointRegistry::Remove(int32_t id)
{
    const auto at = std::find_if(m_records.begin(), m_records.end(),
                                 [id](const auto& record) { return record->id == id; });
    if (at == m_records.end())
    {
        return false;
    }
    m_records.erase(at);
    return true;
}

bool InfoPointRegistry::SetVisible(int32_t id, bool visible)
{
    const auto at = std::find_if(m_records.begin(), m_records.end(),
                                 [id](const auto& record) { return record->id == id; });
    if (at == m_records.end())
    {
        return false;
    }
    (*at)->visible = visible;
    return true;
}

void InfoPointRegistry::Clear()
{
    m_records.clear();
}

const InfoPointRecord* InfoPointRegistry::Find(int32_t id) const
{
    for (const auto& record : m_records)
    {
        if (record->id == id)
        {
            return record.get();
        }
    }
    return nullptr;
}
