#pragma once

// Player masks by relationship: the player bits (GetPlayerBit, the collision attributes' rule)
// of every player of the game world whose relationship to a game team is the one asked for,
// players out of the game included. Zero without a game world.

#include <cstdint>

#include "game/gamemod/mod/modalliance.h"

class Player;

uint32_t GetPlayerMaskByRelationship(ModAlliance::TeamID team,
                                     ModAlliance::Relationship relationship);
// Relationship 2 (allies, the player itself among them) or 1 (enemies) to the player's game
// team; a null player counts as TEAM_NEUTRAL.
uint32_t GetAllyPlayerMask(const Player* player);
uint32_t GetEnemyPlayerMask(const Player* player);
