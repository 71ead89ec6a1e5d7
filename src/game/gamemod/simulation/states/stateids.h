#pragma once

// The numeric ids of the game's entity and squad states (GetStateID). They are stable values:
// the prioritiser tables, nested internal states and the state queries name states by them.
// Each state's GetName is its class name, the text in the tables below.

#include <array>
#include <cstdint>

enum EntityStateID : int32_t
{
    ESID_StructureBuilding = 0,
    ESID_Dead = 1,
    ESID_Idle = 2,
    ESID_Move = 3,
    ESID_Evacuate = 4,
    ESID_Capture = 5,
    ESID_Ability = 6,
    ESID_Construction = 7,
    ESID_Projectile = 8,
    ESID_Garrison = 9,
    ESID_HoldUnload = 10,
    ESID_RepairEngineer = 11,
    ESID_OutOfControl = 12,
    ESID_Melee = 13,
    ESID_Jump = 14,
    ESID_Knockback = 15,
    ESID_Unconscious = 16,
    ESID_Count = 17,
};

enum SquadStateID : int32_t
{
    SSID_Idle = 0,
    SSID_Move = 1,
    SSID_Stop = 2,
    SSID_Combat = 3,
    SSID_Capture = 4,
    SSID_Ability = 5,
    SSID_Construction = 6,
    SSID_Load = 7,
    SSID_Unload = 8,
    SSID_HoldUnload = 9,
    SSID_Retreat = 10,
    SSID_WeaponTransition = 11,
    SSID_AttackMove = 12,
    SSID_Patrol = 13,
    SSID_Melee = 14,
    SSID_Jump = 15,
    SSID_HunkerDown = 16,
    SSID_Pickup = 17,
    SSID_Plan = 18,
    SSID_Worship = 19,
    SSID_Count = 20,
};

// The class name of each id, in id order.
inline constexpr std::array<const char*, ESID_Count> kEntityStateClassNames = {
    "StateStructureBuilding", "StateDead",     "StateIdle",       "StateMove",
    "StateEvacuate",          "StateCapture",  "StateAbility",    "StateConstruction",
    "StateProjectile",        "StateGarrison", "StateHoldUnload", "StateRepairEngineer",
    "StateOutOfControl",      "StateMelee",    "StateJump",       "StateKnockback",
    "StateUnconscious"};

inline constexpr std::array<const char*, SSID_Count> kSquadStateClassNames = {
    "SquadStateIdle",         "SquadStateMove",       "SquadStateStop",
    "SquadStateCombat",       "SquadStateCapture",    "SquadStateAbility",
    "SquadStateConstruction", "SquadStateLoad",       "SquadStateUnload",
    "SquadStateHoldUnload",   "SquadStateRetreat",    "SquadStateWeaponTransition",
    "SquadStateAttackMove",   "SquadStatePatrol",     "SquadStateMelee",
    "SquadStateJump",         "SquadStateHunkerDown", "SquadStatePickup",
    "SquadStatePlan",         "SquadStateWorship"};
