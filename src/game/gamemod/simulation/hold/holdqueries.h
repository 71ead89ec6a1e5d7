#pragma once

// The small questions about holds and squads that the rest of the game asks: whether a squad is
// in a hold or held by one, whether it walks into its hold, whether a hold can be used, is
// occupied or has a squad ready to leave, which player's shared holds keep a squad, and whether
// a squad may enter a hold. They read the squad's SquadHoldableExt and the hold's HoldExt; a
// null entity, squad or hold, or a missing extension, answers false or null. Simulation thread.

#include <cstdint>

#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"

class Entity;
class Player;
class Squad;

// Modifier indices the hold tests read.
constexpr uint32_t kHoldEnableModifier = 33;           // entity: "hold_enable_modifier"
constexpr uint32_t kGarrisonEnableSquadModifier = 10;  // squad: "garrison_enable_squad_modifier"
// The game team of a squad without player.
constexpr int32_t kNoPlayerGameTeam = 10000;

// A squad and its hold (HasHoldExtInfo and IsSharedHold, blueprint questions, are asked in
// queryhelpers.h; IsSquadInHold and IsEntitySquadInHold, movement questions, in
// movementqueries.h)
// The same, and its hold entity is `hold`; false for a null hold.
bool IsSquadHeldBy(const Squad* squad, const Entity* hold);
bool IsEntitySquadHeldBy(const Entity* entity, const Entity* hold);
// It names a hold entity that does not hold it and lists it as loading.
bool IsSquadLoadingIntoItsHold(const Squad* squad);
// It names a hold entity whose list of held squads has it, whatever its holdable state.
bool IsSquadListedInItsHold(const Squad* squad);
// The hold entity of the entity's squad; null when it is in none (or the hold is entering or
// leaving: the holdable states 1 and 3).
Entity* GetEntityHolderEntity(const Entity& entity);

// A hold
// Alive and spawned, hold_enable_modifier not negative, a HoldExt, not under construction.
bool IsHoldUsable(const Entity* entity);
// Its hold has a held squad.
bool IsHoldOccupied(const Entity* entity);
// Some spawned member is an occupied hold.
bool IsAnyMemberHoldOccupied(const Squad* squad);
// Some alive and spawned member is a hold with a squad ready to leave.
bool HasHoldReadyToUnload(const Squad* squad);
// The first player in id order, in the match and of the squad's game team, whose shared holds
// keep the squad in their pool; null when none does.
Player* FindSharedHoldOwner(const Squad* squad);

// Entering
// Whether the squad may enter the hold: the hold alive, spawned and with a HoldExt; with
// `checkSquad`, the squad with a member alive and spawned, allowed to garrison (or already
// walking into its hold), in no hold and mobile; the hold's own test (with full information
// when `checkVisibility` finds the hold visible to the squad's player); no member unconscious.
bool CanSquadEnterHold(const Entity* hold, const Squad* squad, bool checkSquad, bool ignoreCapacity,
                       bool checkVisibility);
// When the squad may enter the hold (checking the squad), orders it in: squad command 56 for
// the squad's player with the hold as target, carried out at once. False when not ordered.
bool OrderSquadIntoHold(const Squad& squad, const Entity& hold);
