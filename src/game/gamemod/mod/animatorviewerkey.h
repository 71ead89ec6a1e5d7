#pragma once

// Which of a start's two animator actions this machine shows: the ally action when it presents
// the game for a player (the local player) that is an ally of the entity's owner, else the
// enemy action. Presentation only: the simulation records both. The same for the variables
// whose value depends on the viewer (a strategic point's decorator): the ally, enemy or
// neutral choice by the owner's relationship to the local player.

#include <cstdint>
#include <string_view>

#include "engine/util/dcakey.h"

class ModAlliance;
class Player;

dca::Key ChooseViewerActionKey(const ModAlliance& alliance, const Player* localPlayer,
                               uint32_t ownerID, dca::Key allyAction, dca::Key enemyAction);

// The owner's relationship as this viewer sees it: to the local player; without one, to game
// team 0 (ally on team 0, enemy on team 1, neutral otherwise), ally and enemy exchanged when
// `swapWithoutLocal` is set. Neutral without owner.
std::string_view ChooseViewerText(const ModAlliance& alliance, const Player* owner,
                                  const Player* localPlayer, bool swapWithoutLocal,
                                  std::string_view allyText, std::string_view enemyText,
                                  std::string_view neutralText);
// The ally value for an ally of the owner as the viewer sees it, the other value otherwise.
float ChooseViewerValue(const ModAlliance& alliance, const Player* owner, const Player* localPlayer,
                        bool swapWithoutLocal, float allyValue, float otherValue);
