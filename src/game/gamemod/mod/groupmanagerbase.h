#pragma once

// The scripting system's named groups of entities or squads and the manager that holds them.
// Groups are numbered in creation order; a name may be given twice (the script libraries warn
// first). A group keeps its members' ids in the order added, each once; a member that leaves
// the world drops out of what the group reports and of what a save writes. The world data
// saves and loads every group with the world, after the entities and squads. Simulation
// thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/filesystem/chunky.h"

class World;

// One group: its id, its name and its members.
class GMGroupBase
{
public:
    GMGroupBase(uint32_t id, std::string name) : m_id(id), m_name(std::move(name)) {}

    uint32_t GetID() const { return m_id; }
    const std::string& GetName() const { return m_name; }

    // False when the id is a member already.
    bool Add(uint32_t memberId);
    // False when the id is no member.
    bool Remove(uint32_t memberId);
    void Clear() { m_members.clear(); }
    bool Contains(uint32_t memberId) const;
    const std::vector<uint32_t>& GetMemberIDs() const { return m_members; }
    // True when both hold the same members, in any order.
    bool Compare(const GMGroupBase& other) const;

private:
    uint32_t m_id;
    std::string m_name;
    std::vector<uint32_t> m_members;
};

class GroupManagerBase
{
public:
    static constexpr uint32_t kVersion = 1;
    static constexpr size_t kMaxNameLength = 255;

    explicit GroupManagerBase(fs::ChunkId chunk) : m_chunk(chunk) {}
    virtual ~GroupManagerBase();
    GroupManagerBase(const GroupManagerBase&) = delete;
    GroupManagerBase& operator=(const GroupManagerBase&) = delete;

    // A new group, also when the name exists; null for a name of more than kMaxNameLength.
    GMGroupBase* CreateGroup(std::string_view name);
    // The first group of that name, null when none.
    GMGroupBase* FindGroup(std::string_view name) const;
    GMGroupBase* GetGroupFromID(uint32_t id) const;
    // False when no group has the id.
    bool DeleteGroup(uint32_t id);
    size_t GetGroupCount() const { return m_groups.size(); }
    // In id order.
    GMGroupBase* GetGroupAt(size_t index) const;

    // The manager's data chunk: the next id, then each group's id, name and the ids of its
    // members that are in `world`.
    void Save(fs::Chunky& chunky, const World& world) const;
    // Replaces every group with those read; members not in `world` are dropped. Throws
    // fs::Chunky::Exception (or the stream's exception) on a malformed chunk, an id held twice
    // or out of order; the manager is then unchanged.
    void Load(fs::Chunky& chunky, const World& world);
    fs::ChunkId GetChunkId() const { return m_chunk; }

protected:
    // Whether the id names a member of this manager's kind in the world.
    virtual bool IsInWorld(const World& world, uint32_t memberId) const = 0;

private:
    fs::ChunkId m_chunk;
    uint32_t m_nextID = 1;
    std::vector<std::unique_ptr<GMGroupBase>> m_groups;  // id order
};
