/*
 * Keeps one list, shared by all players, of player and observer pairs and hands each announced
 * squad or entity to the observers of its owner. A notification first copies the owner's entries
 * and then calls them in the order they were attached, so a callback may attach or detach without
 * disturbing the loop. Nothing locks the list, so all calls must come from one thread.
 */
#include "game/gamemod/simulation/player/playerunitarrivals.h"

#include <algorithm>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"

std::vector<PlayerUnitArrivals::Attachment>& PlayerUnitArrivals::Attachments()
{
    // Constructed on the first call, so static initialisers may attach without depending on
    // initialisation order.
    static std::vector<Attachment> attachments;
    return attachments;
}

void PlayerUnitArrivals::Attach(uint32_t playerID, IPlayerUnitObserver* observer, uint32_t tag)
{
    // The tag plays no part in the match: attaching the same pair again with another tag keeps the
    // first tag.
    if (observer != nullptr && !IsAttached(playerID, observer))
    {
        Attachments().push_back({playerID, observer, tag});
    }
}

bool PlayerUnitArrivals::Detach(uint32_t playerID, IPlayerUnitObserver* observer)
{
    std::vector<Attachment>& all = Attachments();
    const size_t before = all.size();
    all.erase(std::remove_if(all.begin(), all.end(),
                             [&](const Attachment& a)
                             { return a.playerID == playerID && a.observer == observer; }),
              all.end());
    return all.size() != before;
}

bool PlayerUnitArrivals::IsAttached(uint32_t playerID, const IPlayerUnitObserver* observer)
{
    const std::vector<Attachment>& all = Attachments();
    return std::any_of(all.begin(), all.end(),
                       [&](const Attachment& a)
                       { return a.playerID == playerID && a.observer == observer; });
}

size_t PlayerUnitArrivals::GetAttachmentCount()
{
    return Attachments().size();
}

std::vector<PlayerUnitArrivals::Attachment> PlayerUnitArrivals::Listeners(uint32_t playerID)
{
    std::vector<Attachment> listeners;
    for (const Attachment& a : Attachments())
    {
        if (a.playerID == playerID)
        {
            listeners.push_back(a);
        }
    }
    return listeners;
}

void PlayerUnitArrivals::NotifySquadAdded(Squad& squad)
{
    const uint32_t player = squad.GetOwnerID();
    // Walks a copy, because a callback that attaches could reallocate the shared vector and one
    // that detaches would shift its elements. An observer attached meanwhile is not in the copy.
    for (const Attachment& a : Listeners(player))
    {
        // One that detached while the news went round hears no more of it.
        if (IsAttached(player, a.observer))
        {
            a.observer->OnSquadAdded(player, squad);
        }
    }
}

void PlayerUnitArrivals::NotifyEntityAnnounced(Entity& entity)
{
    const uint32_t player = entity.GetOwnerID();
    for (const Attachment& a : Listeners(player))
    {
        if (IsAttached(player, a.observer))
        {
            a.observer->OnEntityAnnounced(player, entity);
        }
    }
}
