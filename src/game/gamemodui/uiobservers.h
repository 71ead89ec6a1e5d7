#pragma once

// What the interface's mirror objects tell those that follow them. Main thread: the mirror
// sends every notice while it replays the simulation's changes.

class UIEntity;
class UISquad;

class IUIEntityObserver
{
public:
    virtual ~IUIEntityObserver() = default;
    // The entity is being deleted; its pointer is still valid during the call.
    virtual void OnUIEntityDestroyed(UIEntity* entity) = 0;
};

class IUISquadObserver
{
public:
    virtual ~IUISquadObserver() = default;
    // The squad is being deleted; its pointer is still valid during the call.
    virtual void OnUISquadDestroyed(UISquad* squad) = 0;
    // The entity left the squad (it was removed from the squad's member groups).
    virtual void OnUIEntityLeftSquad(UISquad* squad, UIEntity* entity) = 0;
};

class IUIWorldObserver
{
public:
    virtual ~IUIWorldObserver() = default;
    // A new entity, before it becomes findable through the lookup.
    virtual void OnUIEntityAdded(UIEntity* entity) = 0;
    // An entity about to be deleted.
    virtual void OnUIEntityRemoved(UIEntity* entity) = 0;
};
