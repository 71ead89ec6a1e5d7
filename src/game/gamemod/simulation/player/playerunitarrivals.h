#pragma once

// Tells the objects that watch a player of the units it gains: a squad spawned for the player
// (SpawnSquadAt announces it once its members stand in the world) and a single entity
// announced for it. Watchers attach per player, with a four-letter registration tag, and are
// told in the order they attached; a watcher attached or detached while the news goes round
// takes effect for the next one. Simulation thread only.

#include <cstddef>
#include <cstdint>
#include <vector>

class Entity;
class Squad;

class IPlayerUnitObserver
{
public:
    virtual void OnSquadAdded(uint32_t playerID, Squad& squad) = 0;
    virtual void OnEntityAnnounced(uint32_t playerID, Entity& entity) = 0;

protected:
    ~IPlayerUnitObserver() = default;
};

class PlayerUnitArrivals
{
public:
    // A second attachment of the same watcher to the same player is ignored.
    static void Attach(uint32_t playerID, IPlayerUnitObserver* observer, uint32_t tag);
    // Every attachment of the watcher to the player; false when there was none.
    static bool Detach(uint32_t playerID, IPlayerUnitObserver* observer);
    static bool IsAttached(uint32_t playerID, const IPlayerUnitObserver* observer);
    static size_t GetAttachmentCount();

    static void NotifySquadAdded(Squad& squad);
    static void NotifyEntityAnnounced(Entity& entity);

private:
    struct Attachment
    {
        uint32_t playerID;
        IPlayerUnitObserver* observer;
        uint32_t tag;
    };
    static std::vector<Attachment>& Attachments();
    static std::vector<Attachment> Listeners(uint32_t playerID);
};
