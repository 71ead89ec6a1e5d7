#pragma once

// A group of entities that moves and fights as one: id, blueprint, owner, members (kept in
// ascending entity id) and controller. Made and destroyed by the squad manager only.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/base/observable.h"
#include "engine/corvane/squad/isquadobserver.h"

class CRCBlock;
class Entity;
class PropertyBagGroup;
class SquadController;
class SquadManager;

class Squad
{
public:
    static constexpr uint32_t InvalidID = 0;
    static constexpr uint32_t Base_SquadID = 1;
    static constexpr uint32_t kMaxID = (1u << 28) - 1;

    Squad(uint32_t id, const PropertyBagGroup* blueprint);
    virtual ~Squad();
    Squad(const Squad&) = delete;
    Squad& operator=(const Squad&) = delete;

    uint32_t GetID() const { return m_id; }
    const PropertyBagGroup* GetBlueprint() const { return m_blueprint; }
    uint32_t GetOwnerID() const { return m_ownerID; }
    void SetOwnerID(uint32_t ownerID) { m_ownerID = ownerID; }

    // Members. Adding takes the entity from its former squad; the controller hears
    // SE_MemberJoined / SE_MemberLeft, and SE_SquadEmptied when the last member leaves.
    bool AddEntity(Entity& entity);
    bool RemoveEntity(Entity& entity);
    bool HasEntity(uint32_t entityID) const;
    const std::vector<uint32_t>& GetMemberIDs() const { return m_members; }
    size_t GetMemberCount() const { return m_members.size(); }

    // Observers: told of each member joining and leaving, and of the squad's destruction;
    // attaching and detaching while they are told are safe.
    void AttachObserver(ISquadObserver* observer) { m_observers.AttachObserver(observer); }
    void DetachObserver(ISquadObserver* observer) { m_observers.DetachObserver(observer); }
    size_t GetObserverCount() const { return m_observers.ObserverCount(); }

    // Controller (owned)
    SquadController* GetController() const { return m_controller.get(); }
    void SetController(std::unique_ptr<SquadController> controller);

    // The section "Squad": "ID", "Owner", "MemberCount", each "Member", then the controller's
    // token. A derived squad appends after calling it.
    virtual void GetSyncToken(CRCBlock& block) const;

    // Set by the squad manager: where an entity's former squad is found.
    void SetSquadManager(SquadManager* squads) { m_squads = squads; }

private:
    uint32_t m_id;
    const PropertyBagGroup* m_blueprint;
    uint32_t m_ownerID;
    std::vector<uint32_t> m_members;
    std::unique_ptr<SquadController> m_controller;
    SquadManager* m_squads = nullptr;
    ast::Observable<ISquadObserver> m_observers;
};
