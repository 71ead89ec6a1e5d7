#pragma once

// Observed groups: lists of entities or squads, kept by id, that drop a member as soon as it
// dies or is deleted. The entity and squad managers are their sources: they tell every
// attached group, in the order of attaching, when an object is gone. A group attached or
// detached while the source tells its groups takes effect after that delivery.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/base/observable.h"
#include "engine/corvane/target/grouptemp.h"

template <typename T>
class GroupObs;

template <typename T>
class GroupObsSource
{
public:
    virtual ~GroupObsSource() = default;
    // The live object of that id, else null.
    virtual T* FindObject(uint32_t id) const = 0;

    void AttachGroup(GroupObs<T>* group) { m_groups.AttachObserver(group); }
    void DetachGroup(GroupObs<T>* group) { m_groups.DetachObserver(group); }

protected:
    // Every attached group drops the object.
    void NotifyGroupsGone(uint32_t id)
    {
        m_groups.Notify([id](GroupObs<T>& group) { group.OnObjectGone(id); });
    }

private:
    ast::Observable<GroupObs<T>, ast::ObserverAttach::AtOnce> m_groups;
};

template <typename T>
class GroupObs
{
public:
    // `capacity` reserves room; the group grows past it.
    explicit GroupObs(GroupObsSource<T>& source, size_t capacity = 0) : m_source(source)
    {
        m_ids.reserve(capacity);
        m_source.AttachGroup(this);
    }
    ~GroupObs() { m_source.DetachGroup(this); }
    GroupObs(const GroupObs&) = delete;
    GroupObs& operator=(const GroupObs&) = delete;

    // False for null, a dead or unknown object, or one present already.
    bool Add(const T* item)
    {
        if (item == nullptr || m_source.FindObject(item->GetID()) != item || Has(item->GetID()))
        {
            return false;
        }
        m_ids.push_back(item->GetID());
        return true;
    }
    bool Remove(uint32_t id)
    {
        auto at = std::find(m_ids.begin(), m_ids.end(), id);
        if (at == m_ids.end())
        {
            return false;
        }
        m_ids.erase(at);
        return true;
    }
    void Clear() { m_ids.clear(); }
    bool Has(uint32_t id) const { return std::find(m_ids.begin(), m_ids.end(), id) != m_ids.end(); }
    size_t GetCount() const { return m_ids.size(); }
    bool IsEmpty() const { return m_ids.empty(); }
    // Members in the order added.
    const std::vector<uint32_t>& GetIDs() const { return m_ids; }
    // The members, resolved through the source, in the order added.
    void GetAll(GroupTemp<T>& out) const
    {
        for (uint32_t id : m_ids)
        {
            if (T* item = m_source.FindObject(id))
            {
                out.push_back(item);
            }
        }
    }

    // From the source.
    void OnObjectGone(uint32_t id) { Remove(id); }

private:
    GroupObsSource<T>& m_source;
    std::vector<uint32_t> m_ids;
};

using EntityGroupObs = GroupObs<Entity>;
using SquadGroupObs = GroupObs<Squad>;
