#pragma once

// The information points that scripts put on squad groups, entity groups and markers: each a
// record of its player, target, range, script callback and visibility, numbered from 0 in the
// order added. One registry for the process, made on first use; the in-game UI empties it when
// it goes, and the process exit does the same. Main thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/velloc/velloc.h"

class ModPlayer;

struct InfoPointRecord
{
    enum Kind : int32_t
    {
        Kind_EntityGroup = 0,
        Kind_SquadGroup = 1,
        Kind_Marker = 2,
    };

    ModPlayer* player = nullptr;  // not owned
    int32_t kind = Kind_EntityGroup;
    uint32_t targetId = 0;  // the group's or the marker's id
    float range = 0.0f;
    Velloc::RefFunction callback;
    bool visible = false;
    int32_t id = 0;
};

class InfoPointRegistry
{
public:
    static InfoPointRegistry& Instance();

    InfoPointRegistry() = default;
    InfoPointRegistry(const InfoPointRegistry&) = delete;
    InfoPointRegistry& operator=(const InfoPointRegistry&) = delete;

    // Appends a record with the next id and returns that id.
    int32_t Add(ModPlayer* player, uint32_t targetId, int32_t kind, float range,
                Velloc::RefFunction callback, bool visible);
    // Deletes the first record of the id (its callback reference released); false when none
    // has it.
    bool Remove(int32_t id);
    // Sets the visible flag of the record of the id; false when none has it.
    bool SetVisible(int32_t id, bool visible);
    // Deletes every record; the numbering goes on.
    void Clear();

    size_t GetCount() const { return m_records.size(); }
    // Null when no record has the id.
    const InfoPointRecord* Find(int32_t id) const;

private:
    int32_t m_nextId = 0;
    std::vector<std::unique_ptr<InfoPointRecord>> m_records;
};
