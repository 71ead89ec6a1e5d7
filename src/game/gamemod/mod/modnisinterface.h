#pragma once

// What the in-game cinematics ask of the simulation: at the end of a cinematic an actor that is
// to remain becomes a real entity of its blueprint where the actor stands (taking over the
// actor's animator), and an actor that was walking keeps walking on its ground dynamics; and
// squads made and deleted for the cinematic. Simulation thread.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/corvane/player.h"
#include "engine/math/matrix.h"
#include "game/gamemod/simulation/dynamics/cinematiclocomotion.h"

class EntityAnimator;
class Entity;
class PropertyBagGroup;
class Squad;

// A cinematic actor as the cinematic hands it over.
struct CinematicActorRecord
{
    // The actor's animator (the factory's; null: none). The entity a remaining actor becomes
    // takes it over: the cinematic lets it go then.
    EntityAnimator* animator = nullptr;
    std::string modelName;      // lower case, '/' between parts
    std::string blueprintName;  // the entity blueprint it stands for; may name none
    uint32_t owner = Player::InvalidID;
    // "velocity", "direction" and the "Locomotion" state of its motion.
    CinematicParameters parameters;
};

class ModNISInterface
{
public:
    // The first building blueprint of the races' lists whose animator name, lower case with
    // '/' for '\', equals the model name without letter case; null when none does.
    static const PropertyBagGroup* FindBlueprintForModel(std::string_view modelName);

    // The actor made an entity of its blueprint (or, without one, the blueprint found for its
    // model) at the transform, spawned, owned by the actor's owner; a unit with ground dynamics
    // takes over the actor's motion (ApplyCinematicLocomotion). Null without a world or a
    // blueprint, for a blueprint without entity data, and when the footprint does not lie
    // inside the playable world by more than half its size on every side.
    static Entity* CreateRemainingEntity(const CinematicActorRecord& actor,
                                         const Math::Matrix43f& transform);
    // The same once the blueprint is known.
    static Entity* CreateRemainingEntityOf(const PropertyBagGroup& blueprint,
                                           const CinematicActorRecord& actor,
                                           const Math::Matrix43f& transform);

    // A squad of the blueprint in the current world, without owner or entities; null without a
    // world.
    static Squad* CreateSquad(const PropertyBagGroup* blueprint);
    // True when the squad has members (it stays); an empty squad is deleted and gives false,
    // as do a null squad and no world.
    static bool DeleteSquadIfEmpty(Squad* squad);
};
