/*
 * Holds the single shared prioritiser, built on the first Instance call.
 */
#include "game/gamemod/mod/modsquadcommandprioritizer.h"

ModSquadCommandPrioritizer& ModSquadCommandPrioritizer::Instance()
{
    static ModSquadCommandPrioritizer s_prioritizer;
    return s_prioritizer;
}
