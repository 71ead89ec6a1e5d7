#pragma once

// What the rest of the simulation reads of a squad's close-enemy scan: the squad's close enemies
// and close allies. The game's squad controller implements it; a squad with another controller
// has no record.

#include "engine/corvane/target/groupobs.h"

class Squad;

class SquadScanRecord
{
public:
    virtual ~SquadScanRecord() = default;

    virtual const EntityGroupObs& GetCloseEnemies() const = 0;
    virtual const EntityGroupObs& GetCloseAllies() const = 0;

    // The record of the squad's controller, else null.
    static const SquadScanRecord* Of(const Squad& squad);
};
