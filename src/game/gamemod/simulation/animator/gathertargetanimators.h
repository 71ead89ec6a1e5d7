#pragma once

// The animators of an action target: an entity's own, or every member's of a squad in member
// order; other kinds have none. Each goes into the group once.

#include "game/gamemod/simulation/animator/entityanimatorgrouptemp.h"

class Entity;
class Target;

// The animator of the entity's actor; null without an actor.
EntityAnimator* GetEntityAnimator(const Entity* entity);

void GatherTargetAnimators(const Target& target, EntityAnimatorGroupTemp& group);
void GatherTargetAnimators(const Target& target, ConstEntityAnimatorGroupTemp& group);
