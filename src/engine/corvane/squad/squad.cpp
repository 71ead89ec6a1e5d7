/*
 * Keeps a squad's member ids sorted and each member's own squad id in step with that list. Joining
 * and leaving follow the same order: the list, the entity's squad id, its collision proxy, the
 * controller's event and last the observers, so whoever is told already sees the finished change.
 * An entity that comes from another squad first goes through the full leave there, found through
 * the squad manager.
 */
#include "engine/corvane/squad/squad.h"

#include <algorithm>

#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/squad/squadmanager.h"
#include "engine/util/crc/synccheck.h"

Squad::Squad(uint32_t id, const PropertyBagGroup* blueprint)
    : m_id(id), m_blueprint(blueprint), m_ownerID(Player::InvalidID)
{
}

Squad::~Squad()
{
    // Observers are told while the member list and the controller still exist, but the part of a
    // derived squad is already destroyed by then.
    m_observers.Notify([this](ISquadObserver& observer) { observer.SquadDestroy(*this); });
    m_controller.reset();
}

bool Squad::HasEntity(uint32_t entityID) const
{
    return std::binary_search(m_members.begin(), m_members.end(), entityID);
}

bool Squad::AddEntity(Entity& entity)
{
    if (HasEntity(entity.GetID()))
    {
        return false;
    }
    if (entity.GetSquadID() != InvalidID && m_squads != nullptr)
    {
        if (Squad* former = m_squads->GetSquadFromID(entity.GetSquadID()))
        {
            former->RemoveEntity(entity);
        }
    }
    // Inserting at the lower bound keeps the ids ascending, which the binary searches here rely
    // on: adding 7 to {3, 9} gives {3, 7, 9}.
    m_members.insert(std::lower_bound(m_members.begin(), m_members.end(), entity.GetID()),
                     entity.GetID());
    entity.SetSquadID(m_id);
    entity.UpdateCollisionProxy();  // the attributes may follow the squad
    if (m_controller != nullptr)
    {
        SimEvent joined(SimEvent::SE_MemberJoined);
        joined.values[0] = entity.GetID();
        m_controller->SendEvent(joined);
    }
    m_observers.Notify([this, &entity](ISquadObserver& observer)
                       { observer.SquadEntityAdd(*this, entity); });
    return true;
}

bool Squad::RemoveEntity(Entity& entity)
{
    auto at = std::lower_bound(m_members.begin(), m_members.end(), entity.GetID());
    if (at == m_members.end() || *at != entity.GetID())
    {
        return false;
    }
    m_members.erase(at);
    entity.SetSquadID(InvalidID);
    entity.UpdateCollisionProxy();
    if (m_controller != nullptr)
    {
        SimEvent left(SimEvent::SE_MemberLeft);
        left.values[0] = entity.GetID();
        m_controller->SendEvent(left);
        // The list is read after SE_MemberLeft was sent, so a member added during that call
        // prevents this event.
        if (m_members.empty())
        {
            m_controller->SendEvent(SimEvent(SimEvent::SE_SquadEmptied));
        }
    }
    m_observers.Notify([this, &entity](ISquadObserver& observer)
                       { observer.SquadEntityRmv(*this, entity); });
    return true;
}

void Squad::SetController(std::unique_ptr<SquadController> controller)
{
    m_controller = std::move(controller);
}

void Squad::GetSyncToken(CRCBlock& block) const
{
    static const CRCRun s_head{"Squad", "ID", "Owner", "MemberCount"};
    static const Dictionary::Key s_member = keyedCRCEntry::s_dictionary.GetKey("Member");

    s_head.Add(block, CRCOpen{}, m_id, m_ownerID, static_cast<uint32_t>(m_members.size()));
    // Ascending ids make the token independent of the order in which the members joined.
    for (uint32_t member : m_members)
    {
        AddCRCValue(block, s_member, member);
    }
    if (m_controller != nullptr)
    {
        m_controller->GetSyncToken(block);
    }
    PopCRCSection(block);
}
