#pragma once

// Speech codes of a unit as a speaker or a target is described to the speech file selector:
// the weapon it uses now, whether it sits in a garrison, the code of a target's squad or unit,
// an ability as an entity speaks it, a squad's race; with the helpers the speech generators
// read orders and squads through. Each answers a code list (speechcodelist.h), most specific
// first. They read the simulation: callers run them between steps on the main thread.

#include <cstdint>

#include "engine/math/vector.h"
#include "game/gamemod/simulation/propertybags/speechcodelist.h"

class Entity;
class PropertyBagGroup;
class Squad;
class Target;
struct QueuedGameEvent;

// The speech code of the weapon the entity uses now: a melee weapon while its squad's range
// stance is melee, else a ranged one. An equipped weapon of that kind other than the
// blueprint's default weapon comes first; else the default weapon (of the squad's level, or
// the entity's own without squad) of that kind. Empty when there is none or it has no code.
SpeechCodeList GetEntityWeaponSpeechCode(const Entity* entity);
// The same over the squad's members in member order: each member's equipped weapon of the
// kind, else the first default weapon of the kind found among the members so far; the last
// member's answer counts.
SpeechCodeList GetSquadWeaponSpeechCode(const Squad* squad);

// "gud" followed by the squad's codes while it sits in a hold (not loading or unloading);
// otherwise its codes.
SpeechCodeList GetGarrisonedSquadSpeechCode(const Squad* squad);
// "gud" followed by the entity's codes when its squad sits in a hold or it is a hold itself
// (its blueprint has hold data); otherwise its codes; empty for null.
SpeechCodeList GetGarrisonedEntitySpeechCode(const Entity* entity);
// The squad form for a squad member, else the entity form; empty for null.
SpeechCodeList GetGarrisonedSpeechCode(const Entity* entity);

// Squad target: its squad's codes; entity target: the codes of the entity's squad (empty for
// an entity without squad); other targets: empty.
SpeechCodeList GetTargetSquadSpeechCode(const Target& target);

// The ability as the entity speaks it: for a toggled ability with a two-character code and an
// entity with an ability container, that code followed by "0" while the ability is active
// (about to be switched off) and "1" otherwise, a container without a record of it included;
// a toggled ability without a two-character code then has no code. Otherwise the ability's
// code. Empty for a null ability.
SpeechCodeList GetEntityAbilitySpeechCode(const Entity* entity, const PropertyBagGroup* ability);

// The race code of the squad: its first member's race, else its owner's; empty when none.
SpeechCodeList GetSquadRaceSpeechCode(const Squad* squad);

// The speaker's codes: its squad's when it has one, else its own.
SpeechCodeList GetEntityOrSquadSpeechCode(const Entity* entity);

// The sum over members with health of max(0, health / maximum health), divided by the unit
// count of the squad's loadout (the sum of its entries' counts); 0 without a loadout or for a
// count of 0.
float GetSquadHealthRatio(const Squad* squad);

// The first member; null for no squad or an empty squad.
const Entity* GetFirstSquadMember(const Squad* squad);
// The first member with a hold; null when none.
const Entity* FindSquadMemberWithHold(const Squad* squad);

// The transport and squad of a load or unload order given to `squad`. A load order: the
// target entity and the squad. An unload order: the squad's first member with a hold, and
// the squad the order names (an entity target's squad), else the first squad that hold
// holds. False for any other order, and for an order naming no transport.
bool GetLoadCommandTargets(const QueuedGameEvent& command, const Squad* squad, const Entity*& hold,
                           const Squad*& loaded);
// The ability order's target and ability: false for no squad, a squad without a conscious
// member, another order or an order whose ability was not resolved.
bool GetAbilityCommandTarget(const QueuedGameEvent& command, const Squad* squad, Target& target,
                             const PropertyBagGroup*& ability);
// The planar (x, z) position of a target that has one (gone, position, entity, squad); false
// and (0, 0) otherwise.
bool GetTargetGroundPosition(const Target& target, Math::Vector2f& position);
// A member of a squad of the player near a position, entity or squad target; null otherwise.
const Entity* FindPlayerEntityNearTarget(const Target& target, float radius, uint32_t playerID);
