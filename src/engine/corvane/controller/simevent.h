#pragma once

// An event the core (or a controller or extension) delivers to a controller and its extensions.
// The codes are fixed numbers shared by all code; docs/design/simulation-core.md lists who
// sends each and what its values carry.

#include <cstdint>

struct SimEvent
{
    enum Code : int32_t
    {
        SE_Placed = 0,   // spawned into the world
        SE_Removed = 1,  // despawned
        SE_Killed = 2,   // flags[0] the byte flag, flags[1] asks for an instant death
        SE_DeathNotice = 3,
        SE_Execute = 4,       // the step's execution; only to extensions whose execution is on
        SE_MemberJoined = 5,  // values[0] the entity id
        SE_MemberLeft = 6,    // values[0] the entity id
        SE_SquadEmptied = 7,  // the squad lost its last member
        SE_LoadoutRecount = 8,
        SE_SquadEmptiedHeld = 9,  // the squad lost its last member while in a hold
        SE_CreationFinished = 10,
        SE_StartingEntitySpawned = 11,
        SE_CollisionChanged = 12,  // the collision proxy must follow (two senders, 12 and 13)
        SE_CollisionChangedToo = 13,
        SE_OwnerChanging = 14,     // values[0] old owner id, values[1] new owner id
        SE_OwnerChanged = 15,      // values[0] old owner id, values[1] new owner id
        SE_FormationChanged = 16,  // sent by the game's squad formation extension
        SE_HealthReset = 17,       // health back to its maximum
        SE_OwnerNotice = 18,       // values[0] the notice's value
        SE_OwnerNoticeApplied = 19,
        SE_GameLoaded = 21,
    };

    explicit SimEvent(int32_t eventCode) : code(eventCode) {}

    int32_t code;
    uint8_t flags[2] = {0, 0};
    uint32_t values[2] = {0, 0};
};
