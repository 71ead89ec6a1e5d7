#pragma once

// The squads of a world, owned in an ordered map by id. Ids start at Squad::Base_SquadID and are
// never reused within a run; every walk over squads is in ascending id. A squad deleted inside
// a step or a command is gone from lookups at once (its members leave it then) and freed after
// the step's walk, in id order.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/corvane/idlookup.h"
#include "engine/corvane/target/groupobs.h"

class CommandPrioritizer;
class CRCBlock;
class EntityManager;
class PropertyBagGroup;
class Squad;
class SquadFactory;

class SquadManager : public GroupObsSource<Squad>
{
public:
    SquadManager();
    ~SquadManager() override;
    SquadManager(const SquadManager&) = delete;
    SquadManager& operator=(const SquadManager&) = delete;

    // Null: the default factory.
    void SetSquadFactory(SquadFactory* factory);
    // The prioritiser (not owned; null: none) that every squad controller made from now on
    // gets, unless its factory gave it one.
    void SetSquadCommandPrioritizer(CommandPrioritizer* prioritizer)
    {
        m_prioritizer = prioritizer;
    }
    CommandPrioritizer* GetSquadCommandPrioritizer() const { return m_prioritizer; }

    // Null when the ids are used up or the factory makes none.
    Squad* CreateSquad(const PropertyBagGroup* blueprint, uint32_t ownerID);
    // The same under a given id (a saved world's squads); the next id becomes at least id + 1.
    // Null, traced, for the invalid id, an id above kMaxID or one already in use.
    Squad* CreateSquadWithID(uint32_t id, const PropertyBagGroup* blueprint, uint32_t ownerID);
    // It leaves the lookups first, then its members leave it (each SE_MemberLeft) and observed
    // groups drop it; its controller goes last, so a lookup of its id meanwhile finds nothing.
    // False when there is no squad of that id.
    bool DeleteSquad(uint32_t id);

    Squad* GetSquadFromID(uint32_t id) const;
    size_t GetSquadCount() const { return m_squads.size(); }
    std::vector<Squad*> GetSquadsInIdOrder() const;
    // The same into `out` (cleared first).
    void CollectSquads(std::vector<Squad*>& out) const;
    uint32_t GetNextSquadID() const { return m_nextID; }
    // A saved game continues its ids: the next id becomes at least `next`, at most kMaxID + 1.
    void RaiseNextSquadID(uint32_t next);
    Squad* FindObject(uint32_t id) const override { return GetSquadFromID(id); }

protected:
    void BindSquadManager(EntityManager* entities) { m_entities = entities; }
    void BeginSquadDeferral() { ++m_deferDepth; }
    void EndSquadDeferral();
    // Each squad's controller step, in ascending id, over the squads present at the start.
    void SimulateSquads();
    void GetSquadSyncToken(CRCBlock& block) const;
    void DestroyAllSquads();
    // The world's notices: a squad was made (owner, manager and controller set), or is about to
    // be deleted (still found by its id).
    virtual void OnSquadCreated(Squad& /*squad*/) {}
    virtual void OnSquadDeleting(Squad& /*squad*/) {}

private:
    std::map<uint32_t, std::unique_ptr<Squad>> m_squads;  // id order: steps, saves, tokens
    IdLookup<Squad> m_byID;                               // the same squads, for look-ups
    std::map<uint32_t, std::unique_ptr<Squad>> m_pendingDeletes;
    uint32_t m_nextID;
    int m_deferDepth = 0;
    SquadFactory* m_factory = nullptr;
    CommandPrioritizer* m_prioritizer = nullptr;
    EntityManager* m_entities = nullptr;
};
