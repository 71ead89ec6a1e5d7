/*
 * Keeps a mirror of the simulation's entities, squads and players for the interface to read.
 * SimAccess hears the simulation's notices and writes them as records; UIWorld replays those
 * records into UIWorldLookup, where new entities and squads wait in pending tables until Commit
 * moves them to the committed ones. Current values take a second path: PublishSimulationState
 * captures them into a write slot, and SyncFromSimulation moves the read slot on. Attaching runs
 * both paths once, so the mirror is filled before the first step. Teardown detaches the observers
 * first, then empties the tables, then drops the records left over.
 */
#include "game/gamemodui/uiworld.h"

#include <algorithm>
#include <mutex>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/scopedcontrollogdisabler.h"
#include "engine/corvane/squad/squad.h"
#include "engine/util/statgraph.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/playerfow.h"
#include "game/gamemod/mod/worldfow.h"
#include "game/gamemod/simulation/extensions/elementext.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemodui/decoratorkinds.h"
#include "game/gamemodui/uianimator.h"

namespace
{
// The keys this mirror's observers carry on the simulation's observables.
[[maybe_unused]] constexpr uint32_t kWorldEntityKey = 0x55574D57;  // 'UWMW'
[[maybe_unused]] constexpr uint32_t kPlayerKey = 0x55574D50;       // 'UWMP'
[[maybe_unused]] constexpr uint32_t kSquadKey = 0x55575349;        // 'UWSI'
[[maybe_unused]] constexpr uint32_t kEntityKey = 0x55574543;       // 'UWEC'

// Records name players by id, 0 for none.
uint32_t RecordPlayerID(uint32_t ownerID)
{
    return ownerID == Player::InvalidID ? 0 : ownerID;
}

std::unique_ptr<UIWorldInterface> MakeUIWorld()
{
    return std::make_unique<UIWorld>();
}
}  // namespace

// ---- grid copy ----

void UIFogGridCopy::CopyFrom(const WorldFOW& grid)
{
    // Takes the size and cells of the source together, so GetCell checks against the grid it
    // indexes. A refresh from a grid of the same size reuses the vector's storage. Once the copy
    // is shared, the caller must hold the fog lock, as FillSnapshot does.
    m_width = grid.GetWidth();
    m_height = grid.GetHeight();
    const uint32_t* cells = grid.GetCells();
    m_cells.assign(cells, cells + grid.GetCellCount());
}

uint32_t UIFogGridCopy::GetCell(uint32_t x, uint32_t y) const
{
    // The coordinates are unsigned, so a negative value converted by a caller arrives as a huge
    // one and is refused here too.
    if (x >= m_width || y >= m_height)
    {
        return 0;
    }
    // Cells are stored row by row: with a width of 64, cell (3, 2) is at 2 * 64 + 3 = 131. The
    // cast comes before the multiplication so that it is done in size_t.
    const size_t index = static_cast<size_t>(y) * m_width + x;
    return index < m_cells.size() ? m_cells[index] : 0;
}

UIWorldSnapshotState::UIWorldSnapshotState()
    : entityUpdatesChannel(StatGraph::ChannelCreate("ui_entityupdates")),
      squadUpdatesChannel(StatGraph::ChannelCreate("ui_squadupdates"))
{
}

// Each handle is destroyed exactly once, which is why the struct can't be copied.
UIWorldSnapshotState::~UIWorldSnapshotState()
{
    StatGraph::ChannelDestroy(squadUpdatesChannel);
    StatGraph::ChannelDestroy(entityUpdatesChannel);
}

// ---- lookup ----

UIWorldLookup::UIWorldLookup(ast::Observable<IUIWorldObserver>& observers) : m_observers(observers)
{
}

// UIWorld's teardown has usually emptied the tables by now; a second Clear finds nothing to do. It
// matters for registered visuals, which would otherwise keep this object as an observer.
UIWorldLookup::~UIWorldLookup()
{
    Clear();
}

// The lock covers the search but not the returned pointer. A caller on another thread must hold
// the entity lock itself for as long as it uses the entity; the mutex is recursive, so calling
// this with the lock held is fine.
UIEntity* UIWorldLookup::FindUIEntity(uint32_t entityID) const
{
    std::lock_guard lock(m_entityLock);
    const auto found = m_entities.find(entityID);
    return found != m_entities.end() ? found->second.get() : nullptr;
}

UISquad* UIWorldLookup::FindUISquad(uint32_t squadID) const
{
    std::lock_guard lock(m_squadLock);
    const auto found = m_squads.find(squadID);
    return found != m_squads.end() ? found->second.get() : nullptr;
}

// A linear scan without a lock: players are added while attaching and dropped in Clear, not during
// replay of entity and squad records here.
UIPlayer* UIWorldLookup::FindUIPlayer(uint32_t playerID) const
{
    for (const std::unique_ptr<UIPlayer>& player : m_players)
    {
        if (player->GetID() == playerID)
        {
            return player.get();
        }
    }
    return nullptr;
}

UIEntity* UIWorldLookup::FindPendingEntity(uint32_t entityID) const
{
    const auto found = m_pendingEntities.find(entityID);
    return found != m_pendingEntities.end() ? found->second.get() : nullptr;
}

// The committed entity wins when an id is in both tables. The replay needs the pending half
// because a record may name an entity made earlier in the same batch.
UIEntity* UIWorldLookup::FindAnyEntity(uint32_t entityID) const
{
    if (UIEntity* committed = FindUIEntity(entityID))
    {
        return committed;
    }
    return FindPendingEntity(entityID);
}

UISquad* UIWorldLookup::FindAnySquad(uint32_t squadID) const
{
    if (UISquad* committed = FindUISquad(squadID))
    {
        return committed;
    }
    const auto found = m_pendingSquads.find(squadID);
    return found != m_pendingSquads.end() ? found->second.get() : nullptr;
}

// Searches linearly because the vector may be unsorted at this point. Registering the same visual
// again for its id changes nothing, so the observer isn't attached twice.
void UIWorldLookup::RegisterVisual(uint32_t entityID, Visual* visual)
{
    if (visual == nullptr)
    {
        return;
    }
    for (auto& entry : m_visuals)
    {
        if (entry.first == entityID)
        {
            if (entry.second != visual)
            {
                entry.second->DetachObserver(this);
                // The id stays where it is, so the order of the vector is unchanged and the dirty
                // flag needn't be set.
                entry.second = visual;
                visual->AttachObserver(this);
            }
            return;
        }
    }
    m_visuals.emplace_back(entityID, visual);
    visual->AttachObserver(this);
    m_visualsDirty = true;
}

void UIWorldLookup::OnVisualDestroyed(Visual* visual)
{
    visual->DetachObserver(this);
    // erase_if keeps the order of the remaining entries, so a sorted vector stays sorted.
    std::erase_if(m_visuals, [visual](const auto& entry) { return entry.second == visual; });
}

// Sorting is put off until the first lookup after a registration, so a run of registrations costs
// one sort. With ids 9, 4 and 7 registered the vector becomes 4, 7, 9; looking for 7 finds it,
// while looking for 8 stops at 9, whose id differs, and gives null.
Visual* UIWorldLookup::FindRegisteredVisual(uint32_t entityID)
{
    if (m_visualsDirty)
    {
        std::sort(m_visuals.begin(), m_visuals.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        m_visualsDirty = false;
    }
    const auto found =
        std::lower_bound(m_visuals.begin(), m_visuals.end(), entityID,
                         [](const auto& entry, uint32_t id) { return entry.first < id; });
    return found != m_visuals.end() && found->first == entityID ? found->second : nullptr;
}

// Once claimed, the visual no longer reports its destruction to this table, so whoever claims it
// must watch its lifetime. The search below relies on FindRegisteredVisual having sorted the
// vector.
Visual* UIWorldLookup::ClaimVisual(uint32_t entityID)
{
    Visual* visual = FindRegisteredVisual(entityID);
    if (visual != nullptr)
    {
        visual->DetachObserver(this);
        // Sorted: the erase keeps it so.
        m_visuals.erase(std::lower_bound(m_visuals.begin(), m_visuals.end(), entityID,
                                         [](const auto& entry, uint32_t id)
                                         { return entry.first < id; }));
    }
    return visual;
}

void UIWorldLookup::AddPlayer(std::unique_ptr<UIPlayer> player)
{
    m_players.push_back(std::move(player));
}

// A second pending entity with the same id replaces and destroys the first at once, without the
// removal notice that DeleteEntity sends.
void UIWorldLookup::AddPendingEntity(std::unique_ptr<UIEntity> entity)
{
    std::lock_guard lock(m_entityLock);
    const uint32_t id = entity->GetID();
    m_pendingEntities[id] = std::move(entity);
}

void UIWorldLookup::AddPendingSquad(std::unique_ptr<UISquad> squad)
{
    std::lock_guard lock(m_squadLock);
    const uint32_t id = squad->GetID();
    m_pendingSquads[id] = std::move(squad);
}

// The notice goes out while the entity is still whole and still in its squad. The squad then drops
// it, before the pointer it holds would dangle. The caller has already taken the entity out of the
// tables, so observers that search for its id no longer find it.
void UIWorldLookup::DeleteEntity(std::unique_ptr<UIEntity> entity)
{
    m_observers.Notify([&entity](IUIWorldObserver& observer)
                       { observer.OnUIEntityRemoved(entity.get()); });
    if (UISquad* squad = entity->GetSquad())
    {
        squad->RemoveMember(entity.get());
    }
    // The entity's observers still read its position through the link while it goes.
    UIAnimator* link = entity->GetAnimator();
    // The animator pointer is fetched before this line, since the entity can't be asked for it
    // afterwards.
    entity.reset();
    if (link != nullptr)
    {
        link->ClearEntity();
    }
}

// Takes the entity out of its table under the lock but destroys it after the lock is released, so
// observers and the squad are not called with the lock taken here. A committed entity is
// preferred; a pending one with the same id would need a second call.
bool UIWorldLookup::RemoveEntity(uint32_t entityID)
{
    std::unique_ptr<UIEntity> entity;
    {
        std::lock_guard lock(m_entityLock);
        // The decorated table holds plain pointers into the committed one, so its entry must go
        // within the same locked section. Erasing an id that isn't there does nothing.
        m_decorated.erase(entityID);
        if (auto found = m_entities.find(entityID); found != m_entities.end())
        {
            entity = std::move(found->second);
            m_entities.erase(found);
        }
        else if (auto pending = m_pendingEntities.find(entityID);
                 pending != m_pendingEntities.end())
        {
            entity = std::move(pending->second);
            m_pendingEntities.erase(pending);
        }
    }
    if (entity == nullptr)
    {
        return false;
    }
    DeleteEntity(std::move(entity));
    return true;
}

// Unlinks the squad from both sides before destroying it: first from its owner, then from its
// members. The position is cached while there are still members to derive it from, so the update
// must come before the release.
void UIWorldLookup::DeleteSquad(std::unique_ptr<UISquad> squad)
{
    if (UIPlayer* owner = squad->GetOwner())
    {
        owner->RemoveSquad(squad.get());
        squad->SetOwner(nullptr);
    }
    // The members' squad pointers are cleared before the squad goes; its observers then read
    // the position the members gave.
    squad->UpdateCachedPosition();
    squad->ReleaseMembers();
    squad.reset();
}

// Works like RemoveEntity, with the squad lock. That lock is released before DeleteSquad touches
// the member entities, which keeps to the rule that the two locks are not held together.
bool UIWorldLookup::RemoveSquad(uint32_t squadID)
{
    std::unique_ptr<UISquad> squad;
    {
        std::lock_guard lock(m_squadLock);
        if (auto found = m_squads.find(squadID); found != m_squads.end())
        {
            squad = std::move(found->second);
            m_squads.erase(found);
        }
        else if (auto pending = m_pendingSquads.find(squadID); pending != m_pendingSquads.end())
        {
            squad = std::move(pending->second);
            m_pendingSquads.erase(pending);
        }
    }
    if (squad == nullptr)
    {
        return false;
    }
    DeleteSquad(std::move(squad));
    return true;
}

void UIWorldLookup::Commit()
{
    // The pending tables are the interface thread's own: a frame that made nothing takes no
    // lock the stepping side may want.
    if (!m_pendingEntities.empty())
    {
        std::lock_guard lock(m_entityLock);
        for (auto& [id, entity] : m_pendingEntities)
        {
            // Kind 0 means undecorated and gets no entry. The plain pointer is stored before the
            // move below empties the pending one; moving a unique_ptr leaves the object where it
            // is, so the pointer stays valid.
            if (entity->GetDecoratorKind() != 0)
            {
                m_decorated[id] = entity.get();
            }
            // An older committed entity with the same id is destroyed by this assignment.
            m_entities[id] = std::move(entity);
        }
        m_pendingEntities.clear();
    }
    // The entity lock was released at the end of the block above, so the squad lock is taken
    // alone.
    if (m_pendingSquads.empty())
    {
        return;
    }
    std::lock_guard lock(m_squadLock);
    for (auto& [id, squad] : m_pendingSquads)
    {
        m_squads[id] = std::move(squad);
    }
    m_pendingSquads.clear();
}

// Tables are swapped into locals under their lock and the objects destroyed after it is released.
// Calling this again on empty tables is harmless, which the destructors depend on.
void UIWorldLookup::Clear()
{
    {
        std::lock_guard lock(m_entityLock);
        // These are plain pointers to entities about to be deleted, so they go first.
        m_decorated.clear();
    }
    // Squads first, so that no entity is left pointing at a deleted squad and no squad group
    // at a deleted entity.
    SquadTable squads;
    {
        std::lock_guard lock(m_squadLock);
        squads.swap(m_squads);
        for (auto& entry : m_pendingSquads)
        {
            // A pending squad replaces a committed one with the same id in the merged table.
            squads[entry.first] = std::move(entry.second);
        }
        m_pendingSquads.clear();
    }
    for (auto& entry : squads)
    {
        DeleteSquad(std::move(entry.second));
    }
    EntityTable entities;
    {
        std::lock_guard lock(m_entityLock);
        entities.swap(m_entities);
        for (auto& entry : m_pendingEntities)
        {
            entities[entry.first] = std::move(entry.second);
        }
        m_pendingEntities.clear();
    }
    for (auto& entry : entities)
    {
        // Entities are destroyed here without DeleteEntity, so no removal notice is sent. Both
        // ends of the animator link are cleared first, and the squads that could point at these
        // entities are already gone.
        if (UIAnimator* link = entry.second->GetAnimator())
        {
            link->ClearEntity();
            entry.second->SetAnimator(nullptr);
        }
        entry.second.reset();
    }
    m_players.clear();
    for (auto& entry : m_visuals)
    {
        // The visuals are not owned here and may outlive this object, so they must stop reporting
        // to it.
        entry.second->DetachObserver(this);
    }
    m_visuals.clear();
    m_visualsDirty = false;
}

size_t UIWorldLookup::GetEntityCount() const
{
    std::lock_guard lock(m_entityLock);
    return m_entities.size();
}

size_t UIWorldLookup::GetSquadCount() const
{
    std::lock_guard lock(m_squadLock);
    return m_squads.size();
}

// ---- simulation side ----

template <class T, class... Args>
void UIWorld::SimAccess::Write(Args&&... args)
{
    // A record that can't be written is counted and dropped; the notice that caused it carries on.
    // Relaxed order is enough because the counter guards no other data.
    if (!m_sync.Write<T>(std::forward<Args>(args)...))
    {
        m_failedRecords.fetch_add(1, std::memory_order_relaxed);
    }
}

// Null when no local player is set or when it isn't a ModPlayer, since dynamic_cast gives null in
// both cases. The captures check for this.
ModPlayer* UIWorld::SimAccess::GetLocalPlayer() const
{
    return dynamic_cast<ModPlayer*>(m_sync.GetLocalPlayer());
}

size_t UIWorld::SimAccess::GetObservedCount() const
{
    return m_entities.size() + m_squads.size() + m_players.size() + (m_worldObserved ? 1 : 0);
}

void UIWorld::SimAccess::OnEntityAdded(ModPlayer& player, Entity& entity)
{
    Write<Sync_EntityOwnerChange>(entity.GetID(), RecordPlayerID(player.GetID()));
}

// Leaving a player is recorded as a change to owner 0. The mirrored entity stays until
// OnWorldEntityDeleted writes its remove record.
void UIWorld::SimAccess::OnEntityRemoved(ModPlayer& /*player*/, Entity& entity)
{
    Write<Sync_EntityOwnerChange>(entity.GetID(), 0u);
}

// For a squad observed already, AddSquad returns without a record; its new owner is then reported
// by OnSquadOwnerChanged.
void UIWorld::SimAccess::OnSquadAdded(ModPlayer& /*player*/, Squad& squad)
{
    AddSquad(squad);
}

void UIWorld::SimAccess::OnSquadRemoved(ModPlayer& /*player*/, Squad& squad)
{
    Write<Sync_SquadOwnerChange>(squad.GetID(), 0u);
}

void UIWorld::SimAccess::OnSquadOwnerChanged(ModPlayer& player, Squad& squad)
{
    // A squad passes to a player before the player announces it: it is mirrored from its first
    // notice on, so that the owner change finds it.
    if (!IsObservingSquad(squad.GetID()))
    {
        // The add record carries the owner read at this moment, so no separate owner record is
        // needed.
        AddSquad(squad);
        return;
    }
    Write<Sync_SquadOwnerChange>(squad.GetID(), RecordPlayerID(player.GetID()));
}

void UIWorld::SimAccess::EntityDestroy(Entity& entity)
{
    // The element goes (with its entity, or with a controller made anew): the entity stays
    // mirrored until the world deletes it.
    if (ElementExt* element = ElementExt::Of(entity))
    {
        // The id is left in m_entities on purpose: OnWorldEntityDeleted writes the remove record
        // only for ids it finds there.
        element->DetachObserver(this);
    }
}

void UIWorld::SimAccess::OnWorldEntityDeleted(Entity& entity)
{
    const uint32_t id = entity.GetID();
    // Erasing doubles as the test: an unknown entity, or a second notice for the same one, erases
    // nothing and writes no record.
    if (m_entities.erase(id) == 0)
    {
        return;
    }
    if (ElementExt* element = ElementExt::Of(entity))
    {
        element->DetachObserver(this);
    }
    Write<Sync_EntityRemove>(id);
}

void UIWorld::SimAccess::EntityFlagChange(Entity& entity, uint32_t /*changedFlags*/)
{
    // Sends the whole set of flags instead of the changed bits, so the replay needs no earlier
    // value to work from.
    Write<Sync_NewEntityFlagChange>(entity.GetID(), entity.GetEntityFlags());
}

void UIWorld::SimAccess::SquadDestroy(Squad& squad)
{
    // Detaches only if this observer was attached. The remove record below is written in either
    // case.
    if (m_squads.erase(squad.GetID()) != 0)
    {
        squad.DetachObserver(this);
    }
    m_spawned.erase(squad.GetID());
    Write<Sync_SquadRemove>(squad.GetID());
}

// Remembers a member that joins already spawned, because its add record says so. Without the
// entry, the next WriteSpawnChanges would see it as newly spawned and report it again.
void UIWorld::SimAccess::SquadEntityAdd(Squad& squad, Entity& entity)
{
    const bool spawned = (entity.GetEntityFlags() & UIEntityState::kFlagSpawned) != 0;
    if (spawned)
    {
        m_spawned[squad.GetID()].insert(entity.GetID());
    }
    Write<Sync_SquadEntityAdd>(squad.GetID(), entity.GetID(), spawned);
}

void UIWorld::SimAccess::SquadEntityRmv(Squad& squad, Entity& entity)
{
    // A stale entry would matter if the member came back unspawned: WriteSpawnChanges would then
    // write a despawn for a spawn the squad's new add record never claimed.
    if (auto found = m_spawned.find(squad.GetID()); found != m_spawned.end())
    {
        found->second.erase(entity.GetID());
    }
    Write<Sync_SquadEntityRemove>(squad.GetID(), entity.GetID());
}

// The walk in AttachToWorld and the world's own notices both arrive here, so an entity already
// observed is skipped to keep one create record per entity.
void UIWorld::SimAccess::OnWorldEntityCreated(Entity& entity)
{
    if (IsObservingEntity(entity.GetID()))
    {
        return;
    }
    WriteEntityCreate(entity);
}

void UIWorld::SimAccess::OnWorldEntityActorSwapped(Entity& entity)
{
    // A new controller brings new extensions: observe the entity's new element.
    if (IsObservingEntity(entity.GetID()))
    {
        if (ElementExt* element = ElementExt::Of(entity))
        {
            element->AttachObserver(this);
        }
    }
    Write<Sync_EntityActorSwap>(entity.GetID());
}

void UIWorld::SimAccess::WriteEntityCreate(Entity& entity)
{
    if (ElementExt* element = ElementExt::Of(entity))
    {
        element->AttachObserver(this);
    }
    // The id is kept even when the entity has no element to observe, because it also decides
    // whether a remove record is written later.
    m_entities.insert(entity.GetID());
    UIEntityState state;
    // The full state travels with the create record, so the mirrored entity has values to start
    // from before a snapshot reaches it.
    CaptureEntityState(entity, state);
    // The creation flag: true without a controller.
    const bool creationFlag = entity.GetController() == nullptr;
    // The decorator rows the entity qualifies for; the wanted kind follows between steps.
    Write<Sync_EntityCreate>(entity.GetID(), RecordPlayerID(entity.GetOwnerID()),
                             entity.GetBlueprint(), creationFlag, state,
                             ComputeDecoratorMask(&entity), kNoDecoratorKind);
}

// The squad's record is written before those of its members, so that the replay has the squad when
// the members arrive. The id goes into m_squads before any record, which makes a repeated call
// return early.
void UIWorld::SimAccess::AddSquad(Squad& squad)
{
    const uint32_t id = squad.GetID();
    if (IsObservingSquad(id))
    {
        return;
    }
    squad.AttachObserver(this);
    m_squads.insert(id);
    UISquadState state;
    CaptureSquadState(squad, state);
    Write<Sync_SquadAdd>(id, RecordPlayerID(squad.GetOwnerID()), squad.GetBlueprint(), state);
    std::set<uint32_t>& spawned = m_spawned[id];
    for (uint32_t memberID : squad.GetMemberIDs())
    {
        // A member the world can't resolve is still recorded, as not spawned. If it turns up
        // spawned later, WriteSpawnChanges reports that.
        const Entity* member = m_world != nullptr ? m_world->GetEntityFromID(memberID) : nullptr;
        const bool isSpawned =
            member != nullptr && (member->GetEntityFlags() & UIEntityState::kFlagSpawned) != 0;
        if (isSpawned)
        {
            spawned.insert(memberID);
        }
        Write<Sync_SquadEntityAdd>(id, memberID, isSpawned);
    }
}

// Compares each member's spawned flag with what was last reported. With 4 and 5 known as spawned,
// and members 4 unspawned, 5 spawned and 6 spawned, it writes a despawn for 4 and a spawn for 6,
// and the known set becomes 5 and 6.
void UIWorld::SimAccess::WriteSpawnChanges()
{
    if (m_world == nullptr)
    {
        return;
    }
    for (uint32_t squadID : m_squads)
    {
        const Squad* squad = m_world->GetSquadFromID(squadID);
        if (squad == nullptr)
        {
            continue;
        }
        std::set<uint32_t>& known = m_spawned[squadID];
        for (uint32_t memberID : squad->GetMemberIDs())
        {
            const Entity* member = m_world->GetEntityFromID(memberID);
            // A member that no longer resolves counts as not spawned, so one known before is
            // reported as despawned once.
            const bool spawned =
                member != nullptr && (member->GetEntityFlags() & UIEntityState::kFlagSpawned) != 0;
            const bool wasSpawned = known.count(memberID) != 0;
            if (spawned && !wasSpawned)
            {
                known.insert(memberID);
                Write<Sync_SquadEntitySpawn>(squadID, memberID);
            }
            else if (!spawned && wasSpawned)
            {
                known.erase(memberID);
                Write<Sync_SquadEntityDespawn>(squadID, memberID);
            }
        }
    }
}

void UIWorld::SimAccess::AttachPlayer(ModPlayer& player)
{
    // Guards against attaching twice, since DetachAll detaches once per entry in this list.
    if (std::find(m_players.begin(), m_players.end(), &player) == m_players.end())
    {
        player.AttachObserver(this);
        m_players.push_back(&player);
    }
}

// Squads and entities are kept by id and looked up again here, so those already gone are skipped.
// Players are kept as pointers and must still exist. The lookups need the world, so this has to
// run before SetWorld(nullptr).
void UIWorld::SimAccess::DetachAll()
{
    if (m_world != nullptr)
    {
        if (m_worldObserved)
        {
            m_world->DetachWorldEntityObserver(this);
        }
        for (ModPlayer* player : m_players)
        {
            player->DetachObserver(this);
        }
        for (uint32_t squadID : m_squads)
        {
            if (Squad* squad = m_world->GetSquadFromID(squadID))
            {
                squad->DetachObserver(this);
            }
        }
        for (uint32_t entityID : m_entities)
        {
            if (Entity* entity = m_world->GetEntityFromID(entityID))
            {
                if (ElementExt* element = ElementExt::Of(*entity))
                {
                    element->DetachObserver(this);
                }
            }
        }
    }
    m_worldObserved = false;
    m_players.clear();
    m_squads.clear();
    m_entities.clear();
    m_spawned.clear();
}

void UIWorld::SimAccess::ObserveWorld()
{
    if (m_world != nullptr && !m_worldObserved)
    {
        m_world->AttachWorldEntityObserver(this);
        m_worldObserved = true;
    }
}

void UIWorld::SimAccess::CaptureEntityState(const Entity& entity, UIEntityState& out) const
{
    // Queries made for the interface leave nothing in the simulation's control-flow log.
    ScopedControlLogDisabler quiet;
    // Starts from defaults so nothing of an earlier capture remains. Without a local player,
    // controllable and hidden keep those defaults.
    out = UIEntityState{};
    out.flags = entity.GetEntityFlags();
    out.strategicPointEntity = Entity::InvalidID;
    out.holdEntity = Entity::InvalidID;
    out.bounds2D = entity.GetFootprint();
    const Math::AABBf bounds = entity.GetBounds();
    out.boundsMin = bounds.minimum;
    out.boundsMax = bounds.maximum;
    out.serialisable = entity.IsSerializable() ? 1 : 0;
    if (const ModPlayer* local = GetLocalPlayer())
    {
        // A killed local player controls nothing, whatever CanControlEntity would answer.
        out.controllable = !local->IsKilled() && local->CanControlEntity(&entity, false) ? 1 : 0;
        out.hidden = !m_replay && !local->GetFOW().IsVisible(&entity, false) ? 1 : 0;
    }
}

void UIWorld::SimAccess::CaptureSquadState(const Squad& squad, UISquadState& out) const
{
    ScopedControlLogDisabler quiet;
    // The output may be a snapshot slot that still holds an older capture, as FillSquadSnapshots
    // passes it, so it is reset first.
    out = UISquadState{};
    // What the world view's order drag asks of a squad before it offers a facing.
    out.mobile = IsSquadMobile(&squad, true) ? 1 : 0;
    out.capability = SquadHasDefaultCapabilityOne(&squad) ? 1 : 0;
    const ModPlayer* local = GetLocalPlayer();
    if (local == nullptr)
    {
        // Mobility and capability don't depend on the viewer and are already set; the remaining
        // fields keep their defaults.
        return;
    }
    out.controllable = !local->IsKilled() && local->CanControlSquad(&squad, false) ? 1 : 0;
    if (!m_replay && m_world != nullptr)
    {
        // Hidden while the player sees none of its members.
        bool seen = false;
        // One visible member is enough, so the search stops there. A squad without members, or
        // with none that resolve, ends up hidden.
        for (uint32_t memberID : squad.GetMemberIDs())
        {
            const Entity* member = m_world->GetEntityFromID(memberID);
            if (member != nullptr && local->GetFOW().IsVisible(member, false))
            {
                seen = true;
                break;
            }
        }
        out.hidden = seen ? 0 : 1;
    }
}

// ---- the mirror ----

UIWorld::UIWorld() : m_lookup(*this), m_simAccess(m_sync)
{
    // The entity and squad indices start from the slot manager, while players read and write slot
    // 0 until the first sync or publish moves their indices. A fill made by attaching before then
    // is therefore visible to player readers at once.
    UISnapshotSlots::Indices& indices = UISnapshotSlots::Get();
    const uint32_t read = m_snapshot.slots.GetReadSlot();
    const uint32_t write = m_snapshot.slots.GetWriteSlot();
    indices.entityRead.store(read);
    indices.squadRead.store(read);
    indices.entityWrite.store(write);
    indices.squadWrite.store(write);
    indices.playerRead.store(0);
    indices.playerWrite.store(0);
}

UIWorld::~UIWorld()
{
    // The simulation must stop notifying this object before its tables go, and the detaching
    // itself needs the world that is still set.
    m_simAccess.DetachAll();
    m_lookup.Clear();
    // Replayed nowhere: the records go with their lists.
    m_sync.GetList(0).Clear();
    m_sync.GetList(1).Clear();
}

void UIWorld::InstallCreator()
{
    UIWorldInterface::SetCreator(&MakeUIWorld);
}

void UIWorld::RegisterEntityVisual(Visual* visual, uint32_t entityID)
{
    m_lookup.RegisterVisual(entityID, visual);
}

void UIWorld::SetLocalPlayer(Player* player)
{
    UIWorldInterface::SetLocalPlayer(player);
    // The captures ask the sync object for the local player, so without this call they would go on
    // judging control and visibility for the previous one.
    m_sync.SetLocalPlayer(player);
}

void UIWorld::AttachToWorld(ModWorld& world)
{
    m_simAccess.SetWorld(&world);
    // The grid copy is made before the players because each player's fog view keeps a plain
    // pointer to it.
    if (const WorldFOW* grid = world.GetFogGrid())
    {
        auto copy = std::make_unique<UIFogGridCopy>();
        copy->CopyFrom(*grid);
        m_snapshot.fogGrid = std::move(copy);
    }
    else
    {
        m_snapshot.fogGrid.reset();
    }
    m_simAccess.ObserveWorld();
    m_lookup.ReservePlayers(world.GetPlayerCount());
    for (size_t i = 0; i < world.GetPlayerCount(); ++i)
    {
        auto* player = dynamic_cast<ModPlayer*>(world.GetPlayerAt(i));
        // Skips players that aren't ModPlayers and those mirrored already, so attaching again adds
        // no duplicates.
        if (player == nullptr || m_lookup.FindUIPlayer(player->GetID()) != nullptr)
        {
            continue;
        }
        m_simAccess.AttachPlayer(*player);
        auto mirrored =
            std::make_unique<UIPlayer>(player->GetID(), player->GetRaceGroup(), player->IsKilled());
        mirrored->GetFogView().grid = m_snapshot.fogGrid.get();
        // Players enter the table directly, not through a record, so they exist before any
        // replayed record names one as owner.
        m_lookup.AddPlayer(std::move(mirrored));
    }
    {
        // The lock is recursive, so FindUIEntity can take it again inside the loop. The block ends
        // before the squad lock is taken, which keeps the two from being held together.
        std::lock_guard lock(m_lookup.GetEntityLock());
        for (Entity* entity : world.GetEntitiesInIdOrder())
        {
            if (m_lookup.FindUIEntity(entity->GetID()) == nullptr &&
                !m_simAccess.IsObservingEntity(entity->GetID()))
            {
                m_simAccess.OnWorldEntityCreated(*entity);
            }
        }
    }
    {
        std::lock_guard lock(m_lookup.GetSquadLock());
        for (Squad* squad : world.GetSquadsInIdOrder())
        {
            if (m_lookup.FindUISquad(squad->GetID()) == nullptr)
            {
                m_simAccess.AddSquad(*squad);
            }
        }
    }
    // What was written is replayed at once: the list written becomes the one replayed.
    m_sync.Swap();
    m_sync.Replay(m_lookup);
    // There are two lists, so swapping a second time gives each its former role back after the
    // replay.
    m_sync.Swap();
    // FillSnapshot walks the committed tables only, so the new objects must be committed first or
    // their slots would stay unfilled.
    m_lookup.Commit();
    FillSnapshot();
}

void UIWorld::DetachFromWorld()
{
    // Detaching resolves ids through the world, so the world pointer is cleared after it. The
    // records go as well, since they name ids of the world being left.
    m_simAccess.DetachAll();
    m_simAccess.SetWorld(nullptr);
    m_lookup.Clear();
    m_sync.GetList(0).Clear();
    m_sync.GetList(1).Clear();
}

// Objects are created and committed before the read slot moves on, so the interface never advances
// to newer values while this batch of records is still unapplied. The release stores pair with
// acquire loads of the same indices.
void UIWorld::SyncFromSimulation()
{
    m_sync.Replay(m_lookup);
    m_lookup.Commit();
    const uint32_t read = m_snapshot.slots.AcquireRead();
    UISnapshotSlots::Indices& indices = UISnapshotSlots::Get();
    indices.entityRead.store(read, std::memory_order_release);
    indices.squadRead.store(read, std::memory_order_release);
    indices.playerRead.store(read, std::memory_order_release);
}

void UIWorld::PublishSimulationState()
{
    // The squads send no notice of spawning, so the difference is turned into records here, in the
    // step that caused it.
    m_simAccess.WriteSpawnChanges();
    // The returned slot must be stored in the shared indices before FillSnapshot runs, because the
    // fills load their target slot from there.
    const uint32_t write = m_snapshot.slots.PublishWrite();
    UISnapshotSlots::Indices& indices = UISnapshotSlots::Get();
    indices.entityWrite.store(write, std::memory_order_release);
    indices.squadWrite.store(write, std::memory_order_release);
    indices.playerWrite.store(write, std::memory_order_release);
    FillSnapshot();
}

void UIWorld::SwapSyncBuffers()
{
    m_sync.Swap();
}

// Returns with the lock held in both cases. Callers hand it to a lock_guard with adopt_lock, which
// releases it without entering it again.
void UIWorld::EnterCounted(Plat::RecursiveMutex& lock)
{
    if (!lock.TryEnter())
    {
        m_stepLockWaits.fetch_add(1, std::memory_order_relaxed);
        lock.Enter();
    }
}

// Adds the waits counted in EnterCounted to those the sync object counts for its own lock.
uint64_t UIWorld::GetStepLockWaits() const
{
    return m_stepLockWaits.load(std::memory_order_relaxed) + m_sync.GetLockWaits();
}

void UIWorld::FillSnapshot()
{
    ModWorld* world = m_simAccess.GetWorld();
    if (world == nullptr)
    {
        return;
    }
    // Both grids are needed: the copy is created only while attaching, so a grid the world gains
    // later is not copied. The fog lock ends with this block, before the entity lock is taken.
    if (const WorldFOW* grid = world->GetFogGrid(); grid != nullptr && m_snapshot.fogGrid)
    {
        EnterCounted(m_snapshot.fogLock);
        std::lock_guard held(m_snapshot.fogLock, std::adopt_lock);
        m_snapshot.fogGrid->CopyFrom(*grid);
    }
    FillEntitySnapshots();
    FillSquadSnapshots();
    FillPlayerSnapshots();
}

// Captures every committed entity the world still has. One that is gone from the world but whose
// remove record hasn't been replayed is skipped, and its slot keeps its old contents.
void UIWorld::FillEntitySnapshots()
{
    ModWorld* world = m_simAccess.GetWorld();
    Plat::RecursiveMutex& lock = m_lookup.GetEntityLock();
    EnterCounted(lock);
    std::lock_guard held(lock, std::adopt_lock);
    const uint32_t slot = UISnapshotSlots::Get().entityWrite.load(std::memory_order_acquire);
    const UIWorldLookup::EntityTable& entities = m_lookup.GetEntities();
    for (const auto& [id, mirrored] : entities)
    {
        if (const Entity* entity = world->GetEntityFromID(id))
        {
            UIEntityState state;
            m_simAccess.CaptureEntityState(*entity, state);
            mirrored->SetStateAt(slot, state);
        }
    }
    // Submits the size of the table, which includes entities skipped above.
    StatGraph::ChannelSubmit(m_snapshot.entityUpdatesChannel, static_cast<float>(entities.size()));
}

void UIWorld::FillSquadSnapshots()
{
    ModWorld* world = m_simAccess.GetWorld();
    Plat::RecursiveMutex& lock = m_lookup.GetSquadLock();
    EnterCounted(lock);
    std::lock_guard held(lock, std::adopt_lock);
    const uint32_t slot = UISnapshotSlots::Get().squadWrite.load(std::memory_order_acquire);
    const UIWorldLookup::SquadTable& squads = m_lookup.GetSquads();
    for (const auto& [id, mirrored] : squads)
    {
        if (const Squad* squad = world->GetSquadFromID(id))
        {
            // Captures straight into the slot's own state, where the entity fill goes through a
            // local and copies it.
            m_simAccess.CaptureSquadState(*squad, mirrored->GetWriteStateAt(slot));
        }
    }
    StatGraph::ChannelSubmit(m_snapshot.squadUpdatesChannel, static_cast<float>(squads.size()));
}

void UIWorld::FillPlayerSnapshots()
{
    ModWorld* world = m_simAccess.GetWorld();
    const uint32_t slot = UISnapshotSlots::Get().playerWrite.load(std::memory_order_acquire);
    for (size_t i = 0; i < world->GetPlayerCount(); ++i)
    {
        auto* player = dynamic_cast<ModPlayer*>(world->GetPlayerAt(i));
        if (player == nullptr)
        {
            continue;
        }
        UIPlayer* mirrored = m_lookup.FindUIPlayer(player->GetID());
        if (mirrored == nullptr)
        {
            continue;
        }
        // The dead flag is kept per slot and needs no lock. The fog view below exists once per
        // player, so it is refreshed under the fog lock that its readers also take.
        mirrored->SetDeadAt(slot, player->IsKilled());
        const PlayerFOW& fow = player->GetFOW();
        std::lock_guard fogLock(m_snapshot.fogLock);
        UIFogView& view = mirrored->GetFogView();
        view.fieldShift = fow.GetFieldMask();
        view.visionMask = fow.GetVisionMask();
        fow.GetRevealedEntityIDs(view.revealedEntities);
    }
}

// Each count is taken on its own, with any lock released in between, so the numbers may belong to
// slightly different moments. Pending entities and squads are not included.
UIWorldInterface::MirrorCounts UIWorld::GetMirrorCounts() const
{
    MirrorCounts counts;
    counts.entities = m_lookup.GetEntityCount();
    counts.squads = m_lookup.GetSquadCount();
    counts.players = m_lookup.GetPlayerCount();
    counts.droppedRecords = m_lookup.GetDroppedCount();
    counts.stepLockWaits = GetStepLockWaits();
    return counts;
}
