#pragma once

// The entities of a world, owned in an ordered map by id. Ids start at Entity::Base_EntityID
// and are never reused within a run; every walk over entities is in ascending id.
//
// Lifecycle, with the events the entity's controller hears:
//   CreateEntity   made by the factory, owner and position set, actor and controller built,
//                  the world's OnAddEntity, then SE_CreationFinished;
//   SpawnEntity    EF_Spawned set, collision proxy entered, the actor's OnSpawned, SE_Placed;
//   KillEntity     SE_Killed, EF_Alive cleared, the actor's OnKilled, observed groups drop it;
//   DespawnEntity  SE_Removed, proxy left, EF_Spawned cleared, the actor's OnDespawned;
//   DeleteEntity   gone from lookups at once and dropped by observed groups and its squad;
//                  inside a step or a command it is despawned, reported (OnRemoveEntity) and
//                  freed after the step's walk (in id order), so no caller uses freed memory.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/base/observable.h"
#include "engine/corvane/entity/iworldentityobserver.h"
#include "engine/corvane/idlookup.h"
#include "engine/corvane/target/groupobs.h"
#include "engine/math/vector.h"
#include "engine/util/recycledblocks.h"

class CollisionSystem;
class CommandPrioritizer;
class CRCBlock;
class Entity;
class EntityFactory;
class PropertyBagGroup;
class SquadManager;
class WorldBase;

class EntityManager : public GroupObsSource<Entity>
{
public:
    EntityManager();
    ~EntityManager() override;
    EntityManager(const EntityManager&) = delete;
    EntityManager& operator=(const EntityManager&) = delete;

    // Null: the default factory.
    void SetEntityFactory(EntityFactory* factory);
    // The prioritiser (not owned; null: none) that every entity controller made from now on
    // gets, unless its factory gave it one.
    void SetEntityCommandPrioritizer(CommandPrioritizer* prioritizer)
    {
        m_prioritizer = prioritizer;
    }
    CommandPrioritizer* GetEntityCommandPrioritizer() const { return m_prioritizer; }

    // Null when the ids are used up or the factory makes none.
    Entity* CreateEntity(const PropertyBagGroup* blueprint, uint32_t ownerID,
                         const Math::Vector3f& position);
    // The same under a given id (a saved world's entities come back under their ids); the next
    // id becomes at least id + 1, so it only grows. Null, traced, for the invalid id, an id
    // above kMaxID (the next id could never pass it) or one already in use.
    Entity* CreateEntityWithID(uint32_t id, const PropertyBagGroup* blueprint, uint32_t ownerID,
                               const Math::Vector3f& position);
    // Makes the entity's actor, its controller or both anew from the blueprint, which becomes
    // the entity's. Neither flag: nothing changes.
    void RebuildEntity(Entity& entity, const PropertyBagGroup* blueprint, bool rebuildActor,
                       bool rebuildController);
    // Gives the entity another blueprint in place, under its id: RebuildEntity with the two
    // flags, then the owner becomes `ownerID` (through ChangeEntityOwner, when it differs) and,
    // with `move`, the entity stands at the point's x and z (its height kept).
    void SwapEntity(Entity& entity, const PropertyBagGroup* blueprint, bool rebuildActor,
                    bool rebuildController, uint32_t ownerID, bool move,
                    const Math::Vector2f& point);
    // False when the entity is spawned already.
    bool SpawnEntity(Entity& entity, const Math::Vector3f& position);
    // False when the entity is not spawned.
    bool DespawnEntity(Entity& entity);
    // `instantDeath` asks for a death without dying (the event's second flag). False when the
    // entity is not alive.
    bool KillEntity(Entity& entity, uint8_t killFlag, bool instantDeath);
    // False when there is no live entity of that id.
    bool DeleteEntity(uint32_t id);
    // Sends SE_OwnerChanging and SE_OwnerChanged around the change.
    void ChangeEntityOwner(Entity& entity, uint32_t newOwnerID);

    Entity* GetEntityFromID(uint32_t id) const;
    // The table GetEntityFromID reads, for a search that looks up many entities in one loop.
    const IdLookup<Entity>& GetIdLookup() const { return m_byID; }
    size_t GetEntityCount() const { return m_entities.size(); }
    // The live entities in ascending id.
    std::vector<Entity*> GetEntitiesInIdOrder() const;
    // The same walk in place, for queries made many times a step: `visit(Entity*)` for each
    // entity in ascending id. The visit must not add or delete entities.
    template <typename Visit>
    void VisitEntitiesInIdOrder(Visit&& visit) const
    {
        for (const auto& entry : m_entities)
        {
            visit(entry.second.get());
        }
    }
    // The same into `out` (cleared first), without the entities a world save leaves out when
    // `serializableOnly` is set.
    void CollectEntities(std::vector<Entity*>& out, bool serializableOnly) const;
    uint32_t GetNextEntityID() const { return m_nextID; }
    // A saved game continues its ids: the next id becomes at least `next`, at most kMaxID + 1.
    void RaiseNextEntityID(uint32_t next);
    Entity* FindObject(uint32_t id) const override { return GetEntityFromID(id); }

    // Observers of every entity: told when one is made (after its creation finished), when one
    // is deleted and when one got a new actor or controller. Not saved; they change nothing the
    // world keeps.
    void AttachWorldEntityObserver(IWorldEntityObserver* observer)
    {
        m_worldObservers.AttachObserver(observer);
    }
    void DetachWorldEntityObserver(IWorldEntityObserver* observer)
    {
        m_worldObservers.DetachObserver(observer);
    }
    size_t GetWorldEntityObserverCount() const { return m_worldObservers.ObserverCount(); }

protected:
    // For the world
    void BindEntityManager(WorldBase* hooks, CollisionSystem* collision, SquadManager* squads);
    // While deferred, deletions wait for the end of the outermost deferral.
    void BeginEntityDeferral() { ++m_deferDepth; }
    void EndEntityDeferral();
    bool IsEntityDeferral() const { return m_deferDepth > 0; }
    // Each entity's controller step, in ascending id, over the entities present when the walk
    // starts; one deleted meanwhile is skipped.
    void SimulateEntities();
    // Each entity's token in ascending id.
    void GetEntitySyncToken(CRCBlock& block) const;
    // Despawns and frees every entity (the world's teardown).
    void DestroyAllEntities();

private:
    EntityFactory& GetFactory() const;
    // Despawn, the world's hook, free.
    void FinishDelete(std::unique_ptr<Entity> entity);
    void FlushEntityDeletions();

    // Entities come and go every few frames (shots, corpses): the map nodes are recycled.
    using EntityMap =
        std::map<uint32_t, std::unique_ptr<Entity>, std::less<>,
                 RecyclingAllocator<std::pair<const uint32_t, std::unique_ptr<Entity>>>>;

    EntityMap m_entities;     // id order: steps, saves, tokens
    IdLookup<Entity> m_byID;  // the same entities, for look-ups
    EntityMap m_pendingDeletes;
    uint32_t m_nextID;
    int m_deferDepth = 0;
    EntityFactory* m_factory = nullptr;
    CommandPrioritizer* m_prioritizer = nullptr;
    WorldBase* m_hooks = nullptr;
    CollisionSystem* m_collision = nullptr;
    SquadManager* m_squads = nullptr;
    ast::Observable<IWorldEntityObserver> m_worldObservers;
};
