/*
 * Creates, finds, steps and deletes squads. m_squads owns them in id order and m_byID mirrors it
 * for lookups, so the two must change together. Fresh ids come from a counter that this code only
 * raises. A deletion takes the squad out of both tables before its members leave, and while a
 * deferral is open the object itself is kept until the outermost one ends.
 */
#include "engine/corvane/squad/squadmanager.h"

#include <algorithm>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitymanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/squad/squadfactory.h"
#include "engine/debug/trace.h"
#include "engine/util/crc/synccheck.h"
#include "engine/util/scratchvector.h"

SquadFactory::~SquadFactory() = default;

std::unique_ptr<Squad> SquadFactory::CreateSquad(uint32_t id, const PropertyBagGroup* blueprint)
{
    return std::make_unique<Squad>(id, blueprint);
}

std::unique_ptr<SquadController> SquadFactory::CreateController(Squad& squad)
{
    return std::make_unique<SquadController>(squad);
}

namespace
{
SquadFactory& DefaultSquadFactory()
{
    static SquadFactory factory;
    return factory;
}
}  // namespace

SquadManager::SquadManager() : m_nextID(Squad::Base_SquadID) {}

void SquadManager::RaiseNextSquadID(uint32_t next)
{
    // The cap of kMaxID + 1 is the value at which CreateSquad reports the ids as used up.
    m_nextID = std::max(m_nextID, std::min(next, Squad::kMaxID + 1));
}

SquadManager::~SquadManager()
{
    m_pendingDeletes.clear();
    while (!m_squads.empty())
    {
        const auto last = std::prev(m_squads.end());
        // Each squad leaves the lookup before it is destroyed, so an observer told of its end
        // cannot find it by id any more.
        m_byID.Erase(last->first);
        m_squads.erase(last);
    }
}

void SquadManager::SetSquadFactory(SquadFactory* factory)
{
    m_factory = factory;
}

Squad* SquadManager::CreateSquad(const PropertyBagGroup* blueprint, uint32_t ownerID)
{
    if (m_nextID > Squad::kMaxID)
    {
        dbTracef("SIM -- SquadManager::CreateSquad - squad ids used up");
        return nullptr;
    }
    return CreateSquadWithID(m_nextID, blueprint, ownerID);
}

Squad* SquadManager::CreateSquadWithID(uint32_t id, const PropertyBagGroup* blueprint,
                                       uint32_t ownerID)
{
    if (id == Squad::InvalidID || id > Squad::kMaxID)
    {
        dbTracef("SIM -- SquadManager::CreateSquad - squad id %u is out of range", id);
        return nullptr;
    }
    // A deleted squad still waiting in m_pendingDeletes keeps its id taken; otherwise deleting the
    // new squad in the same deferral would collide with it there.
    if (GetSquadFromID(id) != nullptr || m_pendingDeletes.count(id) != 0)
    {
        dbTracef("SIM -- SquadManager::CreateSquad - squad id %u is in use", id);
        return nullptr;
    }
    SquadFactory& factory = m_factory != nullptr ? *m_factory : DefaultSquadFactory();
    std::unique_ptr<Squad> made = factory.CreateSquad(id, blueprint);
    // A game's own factory may return anything, and both tables are keyed by this id, so it must
    // match.
    if (made == nullptr || made->GetID() != id)
    {
        dbTracef("SIM -- SquadManager::CreateSquad - the factory made no squad of id %u", id);
        return nullptr;
    }
    // With the counter at 10, id 50 moves it to 51 and id 5 leaves it at 10. The range check above
    // keeps id + 1 from overflowing.
    m_nextID = std::max(m_nextID, id + 1);
    Squad& squad = *made;
    squad.SetOwnerID(ownerID);
    squad.SetSquadManager(this);
    m_byID.Insert(id, made.get());
    m_squads.emplace(id, std::move(made));
    // The controller is made after the squad is registered, so the factory can already look the
    // squad up by id.
    squad.SetController(factory.CreateController(squad));
    // A prioritizer that the factory has set is kept; the manager's own only fills the gap.
    if (SquadController* controller = squad.GetController();
        controller != nullptr && m_prioritizer != nullptr &&
        controller->GetStateProcessor().GetPrioritizer() == nullptr)
    {
        controller->GetStateProcessor().SetPrioritizer(m_prioritizer);
    }
    OnSquadCreated(squad);
    return &squad;
}

bool SquadManager::DeleteSquad(uint32_t id)
{
    auto at = m_squads.find(id);
    if (at == m_squads.end())
    {
        return false;
    }
    // Called while the squad can still be found by id and has its members.
    OnSquadDeleting(*at->second);
    std::unique_ptr<Squad> squad = std::move(at->second);
    m_byID.Erase(id);
    m_squads.erase(at);
    NotifyGroupsGone(id);
    // A copy, because RemoveEntity erases from the squad's own list during the loop. Members whose
    // entity is gone are skipped.
    const std::vector<uint32_t> members = squad->GetMemberIDs();
    for (uint32_t member : members)
    {
        Entity* entity = m_entities != nullptr ? m_entities->GetEntityFromID(member) : nullptr;
        if (entity != nullptr)
        {
            squad->RemoveEntity(*entity);
        }
    }
    // Without a deferral the squad is destroyed when this function returns, so callers must not
    // use pointers to it afterwards.
    if (m_deferDepth > 0)
    {
        m_pendingDeletes.emplace(id, std::move(squad));
    }
    return true;
}

void SquadManager::EndSquadDeferral()
{
    // An end without a matching begin does nothing; with two open, the first end only lowers the
    // depth and the second destroys the waiting squads.
    if (m_deferDepth > 0 && --m_deferDepth == 0)
    {
        m_pendingDeletes.clear();  // ascending id
    }
}

Squad* SquadManager::GetSquadFromID(uint32_t id) const
{
    return m_byID.Find(id);
}

std::vector<Squad*> SquadManager::GetSquadsInIdOrder() const
{
    std::vector<Squad*> squads;
    CollectSquads(squads);
    return squads;
}

void SquadManager::CollectSquads(std::vector<Squad*>& out) const
{
    out.clear();
    out.reserve(m_squads.size());
    for (const auto& [id, squad] : m_squads)
    {
        out.push_back(squad.get());
    }
}

void SquadManager::SimulateSquads()
{
    // The ids first (a step may add or remove squads), in a lent list: this runs every step.
    ScratchVector<uint32_t> ids;
    ids.Get().reserve(m_squads.size());
    for (const auto& [id, squad] : m_squads)
    {
        ids.push_back(id);
    }
    for (uint32_t id : ids)
    {
        // Looked up again by id, since an earlier step may have deleted this squad. One created
        // during the loop is first stepped in the next call.
        Squad* squad = GetSquadFromID(id);
        if (squad != nullptr && squad->GetController() != nullptr)
        {
            squad->GetController()->Step();
        }
    }
}

void SquadManager::GetSquadSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section = keyedCRCEntry::s_dictionary.GetKey("SquadManager");
    static const Dictionary::Key s_count = keyedCRCEntry::s_dictionary.GetKey("SquadCount");
    static const Dictionary::Key s_next = keyedCRCEntry::s_dictionary.GetKey("NextSquadID");

    PushCRCSection(block, s_section);
    // The next id is included because runs that disagree on it would number their later squads
    // differently.
    AddCRCValues(block, CRCField{s_count, static_cast<uint32_t>(m_squads.size())},
                 CRCField{s_next, m_nextID});
    for (const IdLookup<Squad>::Entry& entry : m_byID.InIdOrder())
    {
        entry.object->GetSyncToken(block);
    }
    PopCRCSection(block);
}

void SquadManager::DestroyAllSquads()
{
    // A deferral of its own keeps the squads alive until the last is taken out, or longer if an
    // outer one is open. Reading begin() afresh each time allows for handlers that delete further
    // squads.
    ++m_deferDepth;
    while (!m_squads.empty())
    {
        DeleteSquad(m_squads.begin()->first);
    }
    EndSquadDeferral();
}
