#pragma once

// The orders squad states and their parallel sub-states give their members, and the small
// member questions they share.
//
// Orders made inside the step: a move goes to the world's step list (World::QueueStepCommand),
// which runs right after the controllers' pass, so the members start on it in the same step; a
// stop runs at once (World::DoCommand). An empty group orders nothing. The player of a group
// order is the owner of its first member.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "engine/corvane/worldcommand.h"
#include "engine/math/vector.h"
#include "game/gamemod/simulation/queries/squadleaderqueries.h"

class Entity;
class Squad;
class Target;

// CMD_Move for the group with the move record of the target (the fresh record of
// InitMoveTarget with the approach distance and the move type), queued for the step.
void OrderEntityGroupMove(const std::vector<uint32_t>& entityIDs, const Target& target,
                          float approachDistance, uint32_t moveType);
// CMD_Face for the group towards the position, queued for the step.
void OrderEntityGroupFace(const std::vector<uint32_t>& entityIDs, const Math::Vector3f& position);
// CMD_Stop for the group, at once.
void OrderEntityGroupStop(const std::vector<uint32_t>& entityIDs);
// A command of the first member's owner for the group (none for an empty group), and for one
// entity.
std::optional<WorldCommand> MakeEntityGroupCommand(uint32_t commandID,
                                                   std::span<const uint32_t> entityIDs);
std::optional<WorldCommand> MakeEntityGroupCommand(uint32_t commandID, uint32_t entityID);

// The members taken out of `current` that were in `previous` come back when `reissue` is set
// and their current entity state is another than `stateID`, or the move state with its stale
// mark. Both lists ascend; so does the result.
std::vector<uint32_t> FilterNewcomers(const std::vector<uint32_t>& current,
                                      const std::vector<uint32_t>& previous, int32_t stateID,
                                      bool reissue);
// Sets the stale mark of every member whose current entity state is the move state.
void MarkMovesStale(std::span<const uint32_t> entityIDs);

// The squared distance on x and z.
float DistanceSqr2D(const Math::Vector3f& a, const Math::Vector3f& b);
// The distance on x and z is at most `distance`.
bool IsWithinDist(const Math::Vector3f& a, const Math::Vector3f& b, float distance);
// The member's moving extension has capability 0 (it may take move orders).
bool HasMoveCapabilityZero(const Entity& entity);
// The member's posture extension has a decision delay running.
bool IsDecisionDelayed(const Entity& entity);
// The entity's current entity state id, -1 when it runs none.
int32_t GetEntityStateID(const Entity& entity);

// The squad's owner runs a campaign (the game type's campaign bits) or owns the squad.
bool IsSquadOrderFromOwnerOrCampaign(const Squad& squad, const WorldCommand& command);

// A weapon of the member is set up, setting up or tearing down (it cannot fire without set-up).
bool HasDeployedWeapon(const Entity& entity);
// Every weapon of the member's combat extension with a set-up or tear-down time is asked to tear
// down (`tearDown`), or has its tear-down request cancelled.
void RequestSetupWeaponsTearDown(const Entity& entity, bool tearDown);

// Puts the set-up weapons of every spawned member in a set-up mode (1: allowed to set up, 0:
// held torn down); members without them are skipped.
void SetSquadSetupWeaponsMode(const Squad& squad, int32_t mode, int32_t flag);
void SetEntitySetupWeaponsMode(const Entity& entity, int32_t mode, int32_t flag);
