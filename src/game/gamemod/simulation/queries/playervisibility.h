#pragma once

// What a player sees: whether an entity, a squad or a position is visible to it. The world's
// fog of war and camouflage answer through an installed implementation; until they exist the
// default answers that everything is visible (no fog-of-war map hides anything), which is what
// a match without fog of war sees.

#include <cstdint>

#include "engine/math/vector.h"

class Entity;
class Player;
class Squad;

class PlayerVisibility
{
public:
    virtual ~PlayerVisibility() = default;

    // Whether the player sees the entity (with `useFogOfWar`, through its fog of war);
    // `ignoreAlwaysRevealed` leaves out what is revealed to everyone. False for a null entity.
    virtual bool IsEntityVisibleToPlayer(const Player* player, const Entity& entity,
                                         bool useFogOfWar, bool ignoreAlwaysRevealed) const;
    // Whether the player's keen sense finds the entity (what reveals camouflage); by default
    // the fog-of-war visibility above, ignoring what is revealed to everyone.
    virtual bool IsEntityDetectedByPlayer(const Player* player, const Entity& entity) const;
    // Whether the player's fog of war itself shows the entity (no control or camouflage test);
    // by default it does, as nothing is hidden.
    virtual bool IsEntityInFogOfWarView(const Player* player, const Entity& entity) const;
    // False only when the player has a fog-of-war map in which the position is hidden.
    virtual bool IsPositionVisibleToPlayer(const Player* player,
                                           const Math::Vector3f& position) const;

    // The installed answers, or the default.
    static const PlayerVisibility& Instance();
    // Null restores the default. The caller keeps ownership.
    static void SetInstance(const PlayerVisibility* visibility);
};

// Through the installed answers; false for a null entity.
bool IsEntityVisibleToPlayer(const Player* player, const Entity* entity, bool useFogOfWar,
                             bool ignoreAlwaysRevealed);
// With `all` false: true as soon as one member is visible, false when none is or the squad
// has none; with `all` true: false as soon as one is hidden, else true. False for a null squad.
bool IsSquadVisibleToPlayer(const Player* player, const Squad* squad, bool all, bool useFogOfWar,
                            bool ignoreAlwaysRevealed);
bool IsPositionVisibleToPlayer(const Player* player, const Math::Vector3f& position);
