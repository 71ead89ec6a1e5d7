#pragma once

// The decorator kind table: which automatic decorator a unit or point of the world carries.
// Each row has a kind, a qualify test (whether an entity can ever take the row's decorator,
// asked once when the interface first mirrors it) and a want test (whether it shows it now,
// asked between simulation steps). An entity carries the kind of the first row, in the
// table's order of precedence, whose both tests pass. The tests read the entity, its
// blueprint and the match's set-up and teams.

#include <cstdint>

class Entity;
class ModPlayer;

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

constexpr int32_t kSquadLeaderDecoratorKind = 2;
constexpr int32_t kStrategicPointReinforcementDecoratorKind = 13;
constexpr int32_t kBastionCapturePointDecoratorKind = 14;
constexpr int32_t kResourcePointDecoratorKind = 15;
constexpr int32_t kMineDecoratorKind = 16;
constexpr int32_t kUnconsciousHeroDecoratorKind = 0;
constexpr int32_t kNoDecoratorKind = -1;
// The rows of the table, in order of precedence.
constexpr int32_t kDecoratorKindRows = 8;

// Bit i set when row i's qualify test passes; 0 for a null entity or one without a blueprint.
uint32_t ComputeDecoratorMask(const Entity* entity);
// The kind of the first row whose bit is in the mask and whose want test passes; -1 when
// none does.
int32_t SelectDecoratorKind(const Entity& entity, uint32_t mask);
// The kind of a row; -1 outside the table.
int32_t GetDecoratorRowKind(int32_t row);
// The wanted kind a unit shows the local player: the selected kind when there is no local
// player, when the world shows everything, or when the player sees the entity; otherwise -1.
int32_t WantedDecoratorKind(const Entity& entity, uint32_t mask, const ModPlayer* localPlayer,
                            bool showAll);

// An entity produces income: its resource data's rate of requisition or power is above 0.
bool ProducesIncome(const Entity& entity);
