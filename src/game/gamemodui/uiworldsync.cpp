#include "game/gamemodui/uiworldsync.h"

#include <memory>
#include <mutex>

#include "game/gamemodui/uianimator.h"
#include "game/gamemodui/uiworld.h"

namespace
{
// A record names player 0 for none.
UIPlayer* PlayerOf(const UIWorldLookup& lookup, uint32_t playerID)
{
    return playerID != 0 ? lookup.FindUIPlayer(playerID) : nullptr;
}

// A new link between the visual and the entity, installed as both's; the visual deletes its
// earlier link, which lets go of the entity it showed.
void Link(Visual& visual, UIEntity& entity)
{
    auto* link = new UIAnimator(&visual, &entity);
    visual.SetUI(link);
    entity.SetAnimator(link);
}
}  // namespace

UIWorldSync::UIWorldSync()
    : m_lists{PooledCommandList("UIWorldSync1"), PooledCommandList("UIWorldSync2")}
{
}

uint32_t UIWorldSync::GetWriteIndex() const
{
    if (!m_lock.TryEnter())
    {
        m_lockWaits.fetch_add(1, std::memory_order_relaxed);
        m_lock.Enter();
    }
    const uint32_t index = m_writeIndex;
    m_lock.Leave();
    return index;
}

void UIWorldSync::Swap()
{
    std::lock_guard lock(m_lock);
    m_writeIndex = 1 - m_writeIndex;
}

size_t UIWorldSync::Replay(UIWorldLookup& lookup)
{
    uint32_t readIndex = 0;
    {
        std::lock_guard lock(m_lock);
        readIndex = 1 - m_writeIndex;
    }
    PooledCommandList& list = GetList(readIndex);
    const size_t count = list.GetCount();
    for (PooledCommandList::Command* record : list)
    {
        static_cast<Func*>(record)->Apply(lookup);
    }
    list.Clear();
    return count;
}

void Sync_EntityCreate::Apply(UIWorldLookup& lookup)
{
    Visual* visual = lookup.ClaimVisual(entityID);
    if (visual == nullptr)
    {
        return;  // no visual: the entity is not mirrored
    }
    if (lookup.FindAnyEntity(entityID) != nullptr)
    {
        lookup.CountDropped();  // created twice: the first stays
        return;
    }
    auto entity =
        std::make_unique<UIEntity>(entityID, blueprint, creationFlag, state,
                                   PlayerOf(lookup, ownerID), decoratorKind, decoratorValue);
    Link(*visual, *entity);
    UIEntity* made = entity.get();
    lookup.AddPendingEntity(std::move(entity));
    lookup.GetObservers().Notify([made](IUIWorldObserver& observer)
                                 { observer.OnUIEntityAdded(made); });
}

void Sync_EntityRemove::Apply(UIWorldLookup& lookup)
{
    // An entity without a UIEntity (its visual never came) leaves nothing to do.
    lookup.RemoveEntity(entityID);
}

void Sync_EntityOwnerChange::Apply(UIWorldLookup& lookup)
{
    if (UIEntity* entity = lookup.FindAnyEntity(entityID))
    {
        entity->SetOwner(PlayerOf(lookup, ownerID));
    }
}

void Sync_NewEntityFlagChange::Apply(UIWorldLookup& lookup)
{
    // Committed entities get their flags through the next snapshot.
    if (UIEntity* entity = lookup.FindPendingEntity(entityID))
    {
        entity->SetFlagsInAllSlots(flags);
    }
}

void Sync_EntityActorSwap::Apply(UIWorldLookup& lookup)
{
    UIEntity* entity = lookup.FindUIEntity(entityID);
    if (entity == nullptr)
    {
        return;
    }
    if (Visual* visual = lookup.ClaimVisual(entityID))
    {
        if (UIAnimator* old = entity->GetAnimator(); old != nullptr && old->GetVisual() != visual)
        {
            old->ClearEntity();  // the old visual keeps its link, which shows nobody now
        }
        Link(*visual, *entity);
    }
}

void Sync_SquadAdd::Apply(UIWorldLookup& lookup)
{
    if (lookup.FindAnySquad(squadID) != nullptr)
    {
        lookup.CountDropped();
        return;
    }
    UIPlayer* owner = PlayerOf(lookup, ownerID);
    auto squad = std::make_unique<UISquad>(squadID, blueprint, state, owner);
    if (owner != nullptr)
    {
        owner->AddSquad(squad.get());
    }
    lookup.AddPendingSquad(std::move(squad));
}

void Sync_SquadRemove::Apply(UIWorldLookup& lookup)
{
    if (!lookup.RemoveSquad(squadID))
    {
        lookup.CountDropped();
    }
}

void Sync_SquadOwnerChange::Apply(UIWorldLookup& lookup)
{
    UISquad* squad = lookup.FindAnySquad(squadID);
    if (squad == nullptr)
    {
        lookup.CountDropped();
        return;
    }
    if (UIPlayer* old = squad->GetOwner())
    {
        old->RemoveSquad(squad);
    }
    UIPlayer* owner = PlayerOf(lookup, ownerID);
    squad->SetOwner(owner);
    if (owner != nullptr)
    {
        owner->AddSquad(squad);
    }
}

namespace
{
// Both of a membership record, committed or pending; the entity may lack a UIEntity (no
// visual), which is no fault. A squad the mirror never saw counts as dropped.
bool FindBoth(UIWorldLookup& lookup, uint32_t squadID, uint32_t entityID, UISquad*& squad,
              UIEntity*& entity)
{
    squad = lookup.FindAnySquad(squadID);
    entity = lookup.FindAnyEntity(entityID);
    if (squad == nullptr)
    {
        lookup.CountDropped();
    }
    return squad != nullptr && entity != nullptr;
}
}  // namespace

void Sync_SquadEntityAdd::Apply(UIWorldLookup& lookup)
{
    UISquad* squad = nullptr;
    UIEntity* entity = nullptr;
    if (FindBoth(lookup, squadID, entityID, squad, entity))
    {
        squad->AddMember(entity, spawned);
    }
}

void Sync_SquadEntityRemove::Apply(UIWorldLookup& lookup)
{
    UISquad* squad = nullptr;
    UIEntity* entity = nullptr;
    if (FindBoth(lookup, squadID, entityID, squad, entity))
    {
        squad->RemoveMember(entity);
    }
}

void Sync_SquadEntitySpawn::Apply(UIWorldLookup& lookup)
{
    UISquad* squad = nullptr;
    UIEntity* entity = nullptr;
    if (FindBoth(lookup, squadID, entityID, squad, entity))
    {
        squad->SpawnMember(entity);
    }
}

void Sync_SquadEntityDespawn::Apply(UIWorldLookup& lookup)
{
    UISquad* squad = nullptr;
    UIEntity* entity = nullptr;
    if (FindBoth(lookup, squadID, entityID, squad, entity))
    {
        squad->DespawnMember(entity);
    }
}
