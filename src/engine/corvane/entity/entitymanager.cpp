/*
 * Owns the simulation's entities and takes them through creation, spawning, killing and deletion.
 * m_entities holds them in id order and m_byID finds the same objects by id; both are changed
 * together. Deletion has two halves: DeleteEntity takes the entity out of both and tells groups,
 * observers and squad, then FinishDelete despawns and frees it, at once or when the outermost
 * deferral ends. Events and hooks may create or delete entities, so several methods keep an id and
 * look the entity up again afterwards.
 */
#include "engine/corvane/entity/entitymanager.h"

#include <algorithm>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entityactor.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/entity/entitydynamics.h"
#include "engine/corvane/entity/entityfactory.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadmanager.h"
#include "engine/corvane/worldbase.h"
#include "engine/debug/trace.h"
#include "engine/util/crc/synccheck.h"
#include "engine/util/scratchvector.h"

EntityFactory::~EntityFactory() = default;

std::unique_ptr<Entity> EntityFactory::CreateEntity(uint32_t id, const PropertyBagGroup* blueprint)
{
    return std::make_unique<Entity>(id, blueprint);
}

std::unique_ptr<EntityActor> EntityFactory::CreateActor(Entity&)
{
    return nullptr;
}

std::unique_ptr<EntityController> EntityFactory::CreateController(Entity& entity)
{
    return std::make_unique<EntityController>(entity, nullptr);
}

namespace
{
EntityFactory& DefaultEntityFactory()
{
    // One shared instance, made on first use, serves every manager that has no factory set.
    static EntityFactory factory;
    return factory;
}
}  // namespace

EntityManager::EntityManager() : m_nextID(Entity::Base_EntityID) {}

void EntityManager::RaiseNextEntityID(uint32_t next)
{
    // Never lowers the counter and stops at kMaxID + 1, the value CreateEntity reads as used up.
    // With the next id at 50, a call with 20 changes nothing and one with 80 makes it 80.
    m_nextID = std::max(m_nextID, std::min(next, Entity::kMaxID + 1));
}

EntityManager::~EntityManager()
{
    // Highest id first; a derived world has gone, so no hook is told.
    m_pendingDeletes.clear();
    while (!m_entities.empty())
    {
        const auto last = std::prev(m_entities.end());
        // The lookup holds a plain pointer, so its entry goes before the entity is freed.
        m_byID.Erase(last->first);
        m_entities.erase(last);
    }
}

void EntityManager::SetEntityFactory(EntityFactory* factory)
{
    // Not owned: the factory must outlive its use here. Null brings back the default one.
    m_factory = factory;
}

void EntityManager::BindEntityManager(WorldBase* hooks, CollisionSystem* collision,
                                      SquadManager* squads)
{
    // None of the three is owned, and each may be null: the steps that need it are then left out.
    m_hooks = hooks;
    m_collision = collision;
    m_squads = squads;
}

EntityFactory& EntityManager::GetFactory() const
{
    return m_factory != nullptr ? *m_factory : DefaultEntityFactory();
}

Entity* EntityManager::CreateEntity(const PropertyBagGroup* blueprint, uint32_t ownerID,
                                    const Math::Vector3f& position)
{
    if (m_nextID > Entity::kMaxID)
    {
        dbTracef("SIM -- EntityManager::CreateEntity - entity ids used up");
        return nullptr;
    }
    return CreateEntityWithID(m_nextID, blueprint, ownerID, position);
}

Entity* EntityManager::CreateEntityWithID(uint32_t id, const PropertyBagGroup* blueprint,
                                          uint32_t ownerID, const Math::Vector3f& position)
{
    if (id == Entity::InvalidID || id > Entity::kMaxID)
    {
        dbTracef("SIM -- EntityManager::CreateEntity - entity id %u is out of range", id);
        return nullptr;
    }
    // Where the id goes: loading and creating in id order put it at the end, so the insertion
    // below takes this as its hint instead of searching again.
    const auto slot = m_entities.lower_bound(id);
    // An entity waiting in m_pendingDeletes still occupies its id. FinishDelete will remove the
    // collision proxy by that id, and would take a new entity's proxy with it if the id were given
    // out again.
    if ((slot != m_entities.end() && slot->first == id) || m_pendingDeletes.count(id) != 0)
    {
        dbTracef("SIM -- EntityManager::CreateEntity - entity id %u is in use", id);
        return nullptr;
    }
    EntityFactory& factory = GetFactory();
    std::unique_ptr<Entity> made = factory.CreateEntity(id, blueprint);
    if (made == nullptr || made->GetID() != id)
    {
        dbTracef("SIM -- EntityManager::CreateEntity - the factory made no entity of id %u", id);
        return nullptr;
    }
    // Raised only after the factory has delivered, so a failed creation uses up no id. With the
    // next id at 5, creating id 9 makes it 10, and creating id 7 afterwards leaves it at 10.
    m_nextID = std::max(m_nextID, id + 1);
    Entity& entity = *made;
    entity.SetOwnerID(ownerID);
    entity.SetPosition(position);
    if (m_hooks != nullptr)
    {
        // Asked once owner and position are set, so that the hook can base its answer on them.
        entity.SetCollisionAttributes(m_hooks->GetCollisionAttributes(entity));
    }
    // Registered before the actor and controller are made, so code run by the factory can already
    // find the entity by its id. Moving the pointer into the map does not move the object;
    // `entity` stays valid.
    m_byID.Insert(id, made.get());
    m_entities.emplace_hint(slot, id, std::move(made));
    entity.SetActor(factory.CreateActor(entity));
    entity.SetController(factory.CreateController(entity));
    // A prioritizer the controller already brought with it is left in place.
    if (EntityController* controller = entity.GetController();
        controller != nullptr && m_prioritizer != nullptr &&
        controller->GetStateProcessor().GetPrioritizer() == nullptr)
    {
        controller->GetStateProcessor().SetPrioritizer(m_prioritizer);
    }
    // SetPosition built the footprint while there was no controller; with dynamics present it is
    // now their box.
    entity.UpdatePathfindingFootprint();
    if (m_hooks != nullptr)
    {
        m_hooks->OnAddEntity(entity);
    }
    if (EntityController* controller = entity.GetController())
    {
        controller->SendEvent(SimEvent(SimEvent::SE_CreationFinished));
    }
    // Receivers of the event may have deleted the entity. The observers are then not told, and the
    // caller gets null.
    Entity* created = GetEntityFromID(id);
    if (created != nullptr)
    {
        m_worldObservers.Notify([created](IWorldEntityObserver& observer)
                                { observer.OnWorldEntityCreated(*created); });
    }
    return created;
}

void EntityManager::RebuildEntity(Entity& entity, const PropertyBagGroup* blueprint,
                                  bool rebuildActor, bool rebuildController)
{
    EntityFactory& factory = GetFactory();
    if (rebuildActor)
    {
        // The old actor is freed before its successor is made, and the factory already sees the
        // new blueprint. If neither part is rebuilt, the blueprint stays unchanged too.
        entity.SetActor(nullptr);
        entity.SetBlueprint(blueprint);
        entity.SetActor(factory.CreateActor(entity));
    }
    if (rebuildController)
    {
        // The old controller goes while the entity has no actor, as when it is deleted.
        std::unique_ptr<EntityActor> actor = entity.ReleaseActor();
        entity.SetController(nullptr);
        entity.SetBlueprint(blueprint);
        entity.SetController(factory.CreateController(entity));
        // Attaching the actor again also tells it the entity's placement anew.
        entity.SetActor(std::move(actor));
        entity.UpdatePathfindingFootprint();
    }
    if (rebuildActor || rebuildController)
    {
        m_worldObservers.Notify([&entity](IWorldEntityObserver& observer)
                                { observer.OnWorldEntityActorSwapped(entity); });
    }
}

void EntityManager::SwapEntity(Entity& entity, const PropertyBagGroup* blueprint, bool rebuildActor,
                               bool rebuildController, uint32_t ownerID, bool move,
                               const Math::Vector2f& point)
{
    // The rebuild comes first, so a new controller is the one that receives the owner events.
    RebuildEntity(entity, blueprint, rebuildActor, rebuildController);
    if (entity.GetOwnerID() != ownerID)
    {
        ChangeEntityOwner(entity, ownerID);
    }
    if (move)
    {
        entity.SetPosition({point.x, entity.GetPosition().y, point.y});
    }
}

bool EntityManager::SpawnEntity(Entity& entity, const Math::Vector3f& position)
{
    // The lookup by id also refuses an entity that has been deleted and only waits to be freed.
    if (entity.HasEntityFlag(Entity::EF_Spawned) || GetEntityFromID(entity.GetID()) != &entity)
    {
        return false;
    }
    entity.SetPosition(position);
    entity.SetEntityFlag(Entity::EF_Spawned);
    entity.UpdatePathfindingFootprint();
    if (m_collision != nullptr)
    {
        // Inserted with position and footprint in place. The entity learns of the collision system
        // only afterwards, so the updates above did not touch a proxy that was not there yet.
        m_collision->Insert(entity);
        entity.SetCollisionSystem(m_collision);
    }
    if (m_hooks != nullptr)
    {
        m_hooks->CheckPathfinding(entity);
    }
    if (EntityActor* actor = entity.GetActor())
    {
        actor->OnSpawned();
    }
    if (EntityController* controller = entity.GetController())
    {
        controller->SendEvent(SimEvent(SimEvent::SE_Placed));
    }
    return true;
}

bool EntityManager::DespawnEntity(Entity& entity)
{
    // There is no check that the id is still registered, because FinishDelete calls this for
    // entities already taken out of the lookup.
    if (!entity.HasEntityFlag(Entity::EF_Spawned))
    {
        return false;
    }
    if (EntityController* controller = entity.GetController())
    {
        // Sent first, while the entity still has its flag and its collision proxy.
        controller->SendEvent(SimEvent(SimEvent::SE_Removed));
    }
    entity.SetCollisionSystem(nullptr);
    if (m_collision != nullptr)
    {
        m_collision->Remove(entity.GetID());
    }
    entity.ClearEntityFlag(Entity::EF_Spawned);
    if (EntityActor* actor = entity.GetActor())
    {
        actor->OnDespawned();
    }
    return true;
}

bool EntityManager::KillEntity(Entity& entity, uint8_t killFlag, bool instantDeath)
{
    if (!entity.HasEntityFlag(Entity::EF_Alive) || GetEntityFromID(entity.GetID()) != &entity)
    {
        return false;
    }
    // Read before the event, since `entity` may be gone once it has been sent.
    const uint32_t id = entity.GetID();
    if (EntityController* controller = entity.GetController())
    {
        SimEvent killed(SimEvent::SE_Killed);
        killed.flags[0] = killFlag;
        killed.flags[1] = instantDeath ? 1 : 0;
        controller->SendEvent(killed);
    }
    // The event's receivers may have deleted it.
    if (Entity* still = GetEntityFromID(id))
    {
        // Cleared after the event, so its receivers still see the entity alive, but before
        // OnKilled, which sees it dead. The entity stays registered until DeleteEntity is called.
        still->ClearEntityFlag(Entity::EF_Alive);
        if (EntityActor* actor = still->GetActor())
        {
            actor->OnKilled();
        }
    }
    NotifyGroupsGone(id);
    return true;
}

bool EntityManager::DeleteEntity(uint32_t id)
{
    auto at = m_entities.find(id);
    if (at == m_entities.end())
    {
        return false;
    }
    // Ownership moves to this local, so the object stays whole for the observers and the squad
    // while lookups by id already fail. A nested DeleteEntity of the same id returns false.
    std::unique_ptr<Entity> entity = std::move(at->second);
    m_byID.Erase(id);
    m_entities.erase(at);
    NotifyGroupsGone(id);
    m_worldObservers.Notify([&entity](IWorldEntityObserver& observer)
                            { observer.OnWorldEntityDeleted(*entity); });
    if (m_squads != nullptr && entity->GetSquadID() != Squad::InvalidID)
    {
        if (Squad* squad = m_squads->GetSquadFromID(entity->GetSquadID()))
        {
            squad->RemoveEntity(*entity);
        }
    }
    if (IsEntityDeferral())
    {
        m_pendingDeletes.emplace(id, std::move(entity));
    }
    else
    {
        FinishDelete(std::move(entity));
    }
    return true;
}

void EntityManager::FinishDelete(std::unique_ptr<Entity> entity)
{
    // Does nothing for an entity that was not spawned. The hook below therefore gets an entity
    // that is out of the world but not yet freed.
    DespawnEntity(*entity);
    if (m_hooks != nullptr)
    {
        m_hooks->OnRemoveEntity(*entity);
    }
    entity.reset();
}

void EntityManager::EndEntityDeferral()
{
    // Deferrals nest: at depth 2 the first call only lowers it to 1, and the second reaches 0 and
    // flushes. A call without an open deferral is ignored.
    if (m_deferDepth > 0 && --m_deferDepth == 0)
    {
        FlushEntityDeletions();
    }
}

void EntityManager::FlushEntityDeletions()
{
    // A despawn hook may delete further entities: they join the walk in id order.
    ++m_deferDepth;
    while (!m_pendingDeletes.empty())
    {
        // The first entry is fetched afresh each round and erased before FinishDelete, whose hooks
        // may add more. With 4 and 9 waiting, if finishing 4 deletes 2, the order is 4, 2, 9.
        auto first = m_pendingDeletes.begin();
        std::unique_ptr<Entity> entity = std::move(first->second);
        m_pendingDeletes.erase(first);
        FinishDelete(std::move(entity));
    }
    // Lowered directly, because EndEntityDeferral would reach 0 and call this method again.
    --m_deferDepth;
}

void EntityManager::ChangeEntityOwner(Entity& entity, uint32_t newOwnerID)
{
    // Kept before the change, since the hook and event that follow it still report the old owner.
    const uint32_t oldOwnerID = entity.GetOwnerID();
    EntityController* controller = entity.GetController();
    if (controller != nullptr)
    {
        SimEvent changing(SimEvent::SE_OwnerChanging);
        changing.values[0] = oldOwnerID;
        changing.values[1] = newOwnerID;
        controller->SendEvent(changing);
    }
    if (m_hooks != nullptr)
    {
        m_hooks->OnEntityOwnerChanging(entity, oldOwnerID, newOwnerID);
    }
    entity.SetOwnerID(newOwnerID);
    // The attribute source is handed the entity and may answer by its owner, so the proxy is
    // brought up to date after the change.
    entity.UpdateCollisionProxy();
    if (m_hooks != nullptr)
    {
        m_hooks->OnEntityOwnerChanged(entity, oldOwnerID, newOwnerID);
    }
    if (controller != nullptr)
    {
        SimEvent changed(SimEvent::SE_OwnerChanged);
        changed.values[0] = oldOwnerID;
        changed.values[1] = newOwnerID;
        controller->SendEvent(changed);
    }
}

Entity* EntityManager::GetEntityFromID(uint32_t id) const
{
    return m_byID.Find(id);
}

std::vector<Entity*> EntityManager::GetEntitiesInIdOrder() const
{
    std::vector<Entity*> entities;
    CollectEntities(entities, false);
    return entities;
}

void EntityManager::CollectEntities(std::vector<Entity*>& out, bool serializableOnly) const
{
    out.clear();
    out.reserve(m_entities.size());
    for (const auto& [id, entity] : m_entities)
    {
        if (!serializableOnly || entity->IsSerializable())
        {
            out.push_back(entity.get());
        }
    }
}

void EntityManager::SimulateEntities()
{
    // The ids first (a step may add or remove entities), in a lent list: this runs every step.
    ScratchVector<uint32_t> ids;
    ids.Get().reserve(m_entities.size());
    for (const auto& [id, entity] : m_entities)
    {
        ids.push_back(id);
    }
    for (uint32_t id : ids)
    {
        // Looked up again for each id: an entity deleted earlier in this pass is skipped, and one
        // created during it waits for the next pass.
        Entity* entity = GetEntityFromID(id);
        if (entity != nullptr && entity->GetController() != nullptr)
        {
            entity->GetController()->Step();
        }
    }
}

void EntityManager::GetEntitySyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section = keyedCRCEntry::s_dictionary.GetKey("EntityManager");
    static const Dictionary::Key s_count = keyedCRCEntry::s_dictionary.GetKey("EntityCount");
    static const Dictionary::Key s_next = keyedCRCEntry::s_dictionary.GetKey("NextEntityID");

    PushCRCSection(block, s_section);
    AddCRCValues(block, CRCField{s_count, static_cast<uint32_t>(m_entities.size())},
                 CRCField{s_next, m_nextID});
    // The fixed id order makes equal states add their entries in the same sequence. Entities
    // waiting to be freed are in neither the count nor this walk.
    for (const IdLookup<Entity>::Entry& entry : m_byID.InIdOrder())
    {
        entry.object->GetSyncToken(block);
    }
    PopCRCSection(block);
}

void EntityManager::DestroyAllEntities()
{
    // The raised depth queues every deletion, so no entity is despawned or freed until all have
    // left the map. The flush at the end does not look at the depth, so it also empties the queue
    // inside an outer deferral.
    ++m_deferDepth;
    while (!m_entities.empty())
    {
        DeleteEntity(m_entities.begin()->first);
    }
    --m_deferDepth;
    FlushEntityDeletions();
}
