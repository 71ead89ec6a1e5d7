#pragma once

// The entities an action works on: for an entity target the entity itself, for a squad target
// each member in member order; nothing for other kinds or a target that is gone.

#include <vector>

class Entity;
class Target;

std::vector<Entity*> GetTargetEntities(const Target& target);
