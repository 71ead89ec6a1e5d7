#pragma once

// What the user interface, statistics, team colours, the computer player and others hear from
// a player. Every operation has an empty default, so an observer overrides what it follows.

class Entity;
class ModPlayer;
class Squad;

class IModPlayerObserver
{
public:
    virtual ~IModPlayerObserver() = default;

    virtual void OnEntityAdded(ModPlayer& /*player*/, Entity& /*entity*/) {}
    virtual void OnEntityRemoved(ModPlayer& /*player*/, Entity& /*entity*/) {}
    virtual void OnPlayerCode(ModPlayer& /*player*/) {}
    virtual void OnSquadAdded(ModPlayer& /*player*/, Squad& /*squad*/) {}
    virtual void OnSquadRemoved(ModPlayer& /*player*/, Squad& /*squad*/) {}
    virtual void OnSquadOwnerChanged(ModPlayer& /*player*/, Squad& /*squad*/) {}
    virtual void OnPlayerNotify6(ModPlayer& /*player*/, Entity& /*entity*/) {}
    virtual void OnPlayerNotify7(ModPlayer& /*player*/, Entity& /*entity*/) {}
    // An addition to the stockpile as computed before capping; `kind` as AddResources takes.
    virtual void OnResourcesChanged(ModPlayer& /*player*/, float /*requisition*/, float /*power*/,
                                    float /*popcap*/, float /*grakka*/, int /*kind*/)
    {
    }
    // A spending, as requested.
    virtual void OnResourcesSpent(ModPlayer& /*player*/, float /*requisition*/, float /*power*/,
                                  float /*popcap*/, float /*grakka*/)
    {
    }
};
