/*
 * Hands out consecutive numbers from one counter shared by the whole process.
 */
#include "game/gamemod/simulation/actions/actionupdater.h"

namespace
{
uint32_t g_nextHandle = 0;
}  // namespace

uint32_t ActionUpdater::AllocateHandle()
{
    return g_nextHandle++;
}

void ActionUpdater::ResetHandleCounter()
{
    g_nextHandle = 0;
}
