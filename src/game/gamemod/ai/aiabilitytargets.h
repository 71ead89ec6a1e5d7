#pragma once

// What the computer player's ability orders share: the target kinds an ability accepts in the
// AI's terms, the adjustment of a target to what the ability takes, two ways of spreading the
// further targets of an ability around a spot, the player-ability check and the share of
// attacking squads among the fighting ones. The spreads draw from the AI player's own
// generator (never the simulation's), in a fixed order, so every station's AI would choose
// alike. Simulation thread, inside the AI player's step; none of these change the simulation.

#include <cstdint>

#include "engine/corvane/target/target.h"
#include "engine/math/vector.h"
#include "game/gamemod/ai/aicommand.h"

class AbilityBag;
class AIPlayer;
class PropertyBagGroup;

// The AI's target kinds of an ability (a byte of these bits).
enum AbilityTargetFlag : uint8_t
{
    ATF_EnemySquads = 1,    // squad targets accepted
    ATF_Squads = 2,         // squad and entity targets accepted
    ATF_Entities = 4,       // entity targets accepted
    ATF_Position = 8,       // a position
    ATF_AimAtPosition = 16  // aimed at the target's position
};
// A set of AbilityTargetFlag bits.
using AbilityTargetFlags = uint8_t;

// What the AI's own record of an ability adds to the kinds its blueprint gives.
struct AIAbilityTargetHints
{
    bool targetsEntities = false;     // adds ATF_Entities
    bool targetsEnemySquads = false;  // adds ATF_EnemySquads
};

// The ability bag of a loaded ability blueprint; null for none, a group not loaded or a
// blueprint of another kind (the Query form: never the fatal lookup).
const AbilityBag* QueryAIAbilityBag(const PropertyBagGroup* ability);

// The flags of a targeted ability (activation "targeted"), from its target kinds and the
// hints (null: none); 0 for another activation, a blueprint without ability bag or none.
AbilityTargetFlags GetAbilityTargetFlags(const PropertyBagGroup* ability,
                                         const AIAbilityTargetHints* hints);

// TK_None, TK_Direction and TK_Player: the kinds that stand for no place.
bool IsPlacelessTargetKind(uint8_t kind);

// The target as the ability takes it: unchanged when the ability accepts its kind (an entity
// with ATF_Squads or ATF_Entities, a squad with ATF_EnemySquads or ATF_Squads, any other kind
// always) and does not aim at positions; otherwise empty for TK_None, TK_Direction and
// TK_Player, and a position target at the target's position for the others.
Target AdjustAbilityTarget(const PropertyBagGroup* ability, const Target& target);

// Leaves targets[0]; each of the next count - 1 targets becomes a position target at
// centre + (r cos a, 0, -r sin a), r = minRadius + u1 (maxRadius - minRadius),
// a = u2 x 2 pi (u1 then u2 from the AI player's generator), clamped inside the world's
// horizontal bounds, at the centre's height. Nothing for a count below 2 (at most
// AICommand::kMaxTargets are written).
void ScatterTargetsNearPosition(uint32_t count, AICommand::TargetList& targets, float maxRadius,
                                AIPlayer& ai, const Math::Vector3f& centre, float minRadius);

// The further targets of an ability of several targets ("number_of_targets" n), after
// targets[0]: with a "proxy_caster_range", scattered within it around the first target (none
// when that target has no place); else between "min_range" and `range` around `centre`. n is
// the whole count, the first target included, so an ability of n targets is sent n.
void ScatterAbilityTargets(const AbilityBag& bag, AICommand::TargetList& targets, AIPlayer& ai,
                           const Math::Vector3f& centre, float range);

// For each target after the first of the count: made a position target at its own position
// when it is another kind, and its position moved one metre at an angle a = u x 2 pi (from the
// AI player's generator) written to the same index of `out`; out[0] is not written. Nothing for
// a count below 2.
void JitterTargets(AICommand::TargetList& targets, uint32_t count, AIPlayer& ai,
                   AICommand::TargetList& out);

// The AI player's player may use that player ability now (the command path's own check with
// the ownership test: it owns it or the ability is player-wide, and it is ready and paid for);
// false without a player, proxy or ability.
bool CanCastPlayerAbility(const AIPlayer& ai, const PropertyBagGroup* ability);

// Over the AI player's combat tasks that hold a squad: the attacking ones over the attacking
// and defending ones (default-style tasks count in neither); 0 when there are none.
float GetAttackShare(const AIPlayer& ai);
