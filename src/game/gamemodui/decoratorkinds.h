#pragma once

// The entity tests behind two rows of the HUD's decorator table: whether an entity can take a
// decorator of the kind (applies) and whether it shows it now (active). The table gives an
// entity the first kind whose both tests pass. Main thread; they read the entity, its
// blueprint and the match's teams.

#include <cstdint>

class Entity;

// A projectile whose delayed detonation the UI shows.
constexpr int32_t kProjectileDecoratorKind = 10;
// A building site that is not a resource point.
constexpr int32_t kConstructionDecoratorKind = 11;

// The blueprint has a "projectile_ext" with "delay_detonate_ui_enabled"; false for a null
// entity or one without a blueprint.
bool ProjectileDecoratorApplies(const Entity* entity);
// Always true: a projectile shows its decorator as long as it has one.
bool ProjectileDecoratorIsActive(const Entity* entity);
// The blueprint has a "construction_ext" and the entity yields no resources: without a
// "resource_ext", or with rates of requisition and power (for the size of the owner's game
// team, through the entity's modifiers) that are not above 0. False for a null entity or one
// without a blueprint.
bool ConstructionDecoratorApplies(const Entity* entity);
// The entity's construction has work left.
bool ConstructionDecoratorIsActive(const Entity* entity);
