/*
 * Keeps script groups in a list sorted by id and stores them in a chunk. CreateGroup appends
 * rising ids, deletion keeps the order and Load refuses ids that do not rise, which is what lets
 * GetGroupFromID search by halves. Members are plain ids without duplicates, and the derived class
 * decides through IsInWorld which of them are saved and loaded. The manager owns the groups, so a
 * returned pointer ends with DeleteGroup or a successful Load.
 */
#include "game/gamemod/mod/groupmanagerbase.h"

#include <algorithm>
#include <utility>

namespace
{
// The smallest stored group: its id, an empty name and a member count.
constexpr uint64_t kMinGroupBytes = 12;
constexpr uint64_t kIdBytes = 4;
}  // namespace

bool GMGroupBase::Add(uint32_t memberId)
{
    if (Contains(memberId))
    {
        return false;
    }
    m_members.push_back(memberId);
    return true;
}

bool GMGroupBase::Remove(uint32_t memberId)
{
    const auto at = std::find(m_members.begin(), m_members.end(), memberId);
    if (at == m_members.end())
    {
        return false;
    }
    m_members.erase(at);
    return true;
}

bool GMGroupBase::Contains(uint32_t memberId) const
{
    return std::find(m_members.begin(), m_members.end(), memberId) != m_members.end();
}

// Sorts copies, so the order of adding does not count: members 3, 1 equal 1, 3. Names and group
// ids are not compared.
bool GMGroupBase::Compare(const GMGroupBase& other) const
{
    std::vector<uint32_t> mine = m_members;
    std::vector<uint32_t> theirs = other.m_members;
    std::sort(mine.begin(), mine.end());
    std::sort(theirs.begin(), theirs.end());
    return mine == theirs;
}

GroupManagerBase::~GroupManagerBase() = default;

GMGroupBase* GroupManagerBase::CreateGroup(std::string_view name)
{
    // Id 0 is never handed out, and Load treats it as invalid, so a counter standing at 0 creates
    // nothing. Names are not checked for duplicates.
    if (name.size() > kMaxNameLength || m_nextID == 0)
    {
        return nullptr;
    }
    m_groups.push_back(std::make_unique<GMGroupBase>(m_nextID++, std::string(name)));
    return m_groups.back().get();
}

// With equal names the group with the lowest id wins, as the list is in id order.
GMGroupBase* GroupManagerBase::FindGroup(std::string_view name) const
{
    for (const auto& group : m_groups)
    {
        if (group->GetName() == name)
        {
            return group.get();
        }
    }
    return nullptr;
}

GMGroupBase* GroupManagerBase::GetGroupFromID(uint32_t id) const
{
    // Finds the first id not below the wanted one, which still has to be compared: among 1, 4 and
    // 9 a search for 5 stops at 9 and gives null.
    const auto at =
        std::lower_bound(m_groups.begin(), m_groups.end(), id,
                         [](const auto& group, uint32_t key) { return group->GetID() < key; });
    return at != m_groups.end() && (*at)->GetID() == id ? at->get() : nullptr;
}

bool GroupManagerBase::DeleteGroup(uint32_t id)
{
    const auto at = std::find_if(m_groups.begin(), m_groups.end(),
                                 [id](const auto& group) { return group->GetID() == id; });
    if (at == m_groups.end())
    {
        return false;
    }
    // Destroys the group and moves later ones down by one, so indices used with GetGroupAt shift.
    m_groups.erase(at);
    return true;
}

GMGroupBase* GroupManagerBase::GetGroupAt(size_t index) const
{
    return index < m_groups.size() ? m_groups[index].get() : nullptr;
}

void GroupManagerBase::Save(fs::Chunky& chunky, const World& world) const
{
    chunky.WriteDataChunk(m_chunk, kVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteUInt32(m_nextID);
    out.WriteUInt32(static_cast<uint32_t>(m_groups.size()));
    for (const auto& group : m_groups)
    {
        out.WriteUInt32(group->GetID());
        out.WriteString(group->GetName());
        // The count is written ahead of the ids, so the members have to be filtered first. With 5,
        // 6, 7 and 6 gone from the world, the chunk gets 2, 5, 7, while the group itself keeps all
        // three.
        std::vector<uint32_t> members;
        for (uint32_t id : group->GetMemberIDs())
        {
            if (IsInWorld(world, id))
            {
                members.push_back(id);
            }
        }
        out.WriteUInt32(static_cast<uint32_t>(members.size()));
        for (uint32_t id : members)
        {
            out.WriteUInt32(id);
        }
    }
    chunky.PopChunk();
}

void GroupManagerBase::Load(fs::Chunky& chunky, const World& world)
{
    const fs::Chunky::ChunkHeader header = chunky.ReadDataChunk(m_chunk, kVersion);
    if (header.GetVersion() != kVersion)
    {
        throw fs::Chunky::Exception("chunk " + m_chunk.ToString() + " of unknown version " +
                                    std::to_string(header.GetVersion()));
    }
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    const uint32_t nextID = in.ReadUInt32();
    const uint32_t count = chunky.ReadCount(kMinGroupBytes, "script group");
    // Built aside so that an exception on the way leaves the manager's present groups and counter
    // as they were.
    std::vector<std::unique_ptr<GMGroupBase>> groups;
    groups.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t id = in.ReadUInt32();
        std::string name;
        in.ReadString(name, kMaxNameLength);
        // Ids must rise for the binary search and stay below the counter so that CreateGroup
        // cannot repeat one. With a counter of 5, the ids 2, 4 pass, while 4, 2 or a 5 throw.
        if (id == 0 || id >= nextID || (!groups.empty() && id <= groups.back()->GetID()))
        {
            throw fs::Chunky::Exception("Invalid script group id " + std::to_string(id));
        }
        auto group = std::make_unique<GMGroupBase>(id, std::move(name));
        const uint32_t members = chunky.ReadCount(kIdBytes, "script group member");
        for (uint32_t m = 0; m < members; ++m)
        {
            const uint32_t member = in.ReadUInt32();
            if (IsInWorld(world, member))
            {
                // Add ignores an id that is already there, so a repeated member in the data is
                // kept once.
                group->Add(member);
            }
        }
        groups.push_back(std::move(group));
    }
    chunky.PopChunk();
    // Nothing after this point reads from the chunk, so counter and groups are replaced together.
    m_nextID = nextID;
    m_groups = std::move(groups);
}
