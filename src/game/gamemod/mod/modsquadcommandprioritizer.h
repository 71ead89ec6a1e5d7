#pragma once

// The game's squad command prioritiser: the entity prioritiser's table, kept apart for the
// squad states. One process-wide object, created on first use; every game world installs it
// on its squad state processors.

#include "game/gamemod/mod/modcommandprioritizer.h"

class ModSquadCommandPrioritizer final : public ModCommandPrioritizer
{
public:
    static ModSquadCommandPrioritizer& Instance();
};
