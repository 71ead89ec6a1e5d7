/*
 * Gives both squad ability notifications empty bodies, so calling them changes nothing.
 */
#include "game/gamemod/simulation/states/squadabilitytrigger.h"

void MarkSquadAbilityTriggered(const Entity&, bool) {}

void MarkSquadAbilityStarted(const Squad&) {}
