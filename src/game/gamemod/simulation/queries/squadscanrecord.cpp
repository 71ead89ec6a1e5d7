/*
 * Casts the squad's controller at run time; a null controller also gives null.
 */
#include "game/gamemod/simulation/queries/squadscanrecord.h"

#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"

const SquadScanRecord* SquadScanRecord::Of(const Squad& squad)
{
    return dynamic_cast<const SquadScanRecord*>(squad.GetController());
}
