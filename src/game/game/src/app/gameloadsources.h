#pragma once

// What the match loading screen shows besides the match description, gathered from the
// program's state: the map's names, the first win condition's name, the races and heroes of
// the blueprints (a race's row picture is its loading-screen icon, or "race_" and its name),
// the survival heroes, the relation colours (GetUIColourByCode) and, in campaign game types,
// the running campaign's current mission with its tip and the commander's name.

#include "game/game/src/frontend/scaleformfrontend/gameloadpanel.h"

class GameInfo;

GameLoadSources GatherGameLoadSources(const GameInfo& info);
