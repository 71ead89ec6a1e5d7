#pragma once

// The world folder "SMEG" of a scenario's or saved game's world data: the entity, squad and
// player lists with their blueprint tables, the simulation world, and in a saved game the
// running state (full entity data, player state, controllers, control groups).
//
// Written in ascending entity and squad id order and in the player manager's order; every
// record is checked against the world being loaded, and a record that cannot be put back
// (a blueprint index outside its table, a missing blueprint, a colliding or unknown id) fails
// the whole read with fs::Chunky::Exception. Counts read from the file are bounded by the bytes
// left before anything is sized from them.

#include <cstdint>
#include <vector>

#include "engine/math/matrix.h"
#include "game/gamemodui/controlgroups.h"

class Entity;
class World;

namespace fs
{
class Chunky;
}

class WorldSave
{
public:
    // Modes of the world data
    static constexpr int32_t kModeScenario = 0;
    static constexpr int32_t kModeWorldBuilder = 1;
    static constexpr int32_t kModeSavedGame = 2;

    static constexpr uint32_t kVersion = 2000;
    static constexpr uint32_t kNewestReadVersion = 2003;
    // Entities placed farther than this from the origin on any axis are moved to (0, 100, 0).
    static constexpr float kPositionLimit = 1e5f;

    using ControlGroups = ::ControlGroups::Groups;

    // SMEG. Writing changes nothing in the world.
    static void WriteWorldSave(fs::Chunky& chunky, World& world, int32_t mode);
    // Creates the saved entities, squads and players in `world`; throws fs::Chunky::Exception
    // on a malformed or inconsistent folder (the caller drops the world).
    static void ReadWorldSave(fs::Chunky& chunky, bool savedGame, World& world);

    // The control groups read from the last saved game, waiting for the in-game UI, which
    // empties the list when it takes them (ControlGroups::GetPending). A saved game writes the
    // UI's groups while the UI exists, else the ones still waiting.
    static ControlGroups& GetPendingControlGroups();

    // A saved transform made safe to place an entity with: a position outside the limit (NaN
    // included) becomes (0, 100, 0); rotation rows that are not a rotation are rebuilt around
    // the up row, and the identity rotation stands in when even that row is unusable.
    static Math::Matrix43f SanitiseTransform(const Math::Matrix43f& saved);
};
