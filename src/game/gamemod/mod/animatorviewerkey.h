#pragma once

// Which of a start's two animator actions this machine shows: the ally action when it presents
// the game for a player (the local player) that is an ally of the entity's owner, else the
// enemy action. Presentation only: the simulation records both.

#include <cstdint>

#include "engine/util/dcakey.h"

class ModAlliance;
class Player;

dca::Key ChooseViewerActionKey(const ModAlliance& alliance, const Player* localPlayer,
                               uint32_t ownerID, dca::Key allyAction, dca::Key enemyAction);
