/*
 * Tests the set-up's game type against the free-for-all bit mask, so one matching bit is enough.
 */
#include "game/game/src/app/gameinfo/gameinfoqueries.h"

#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/gamemod/mod/modsetup.h"

bool IsFreeForAllGame()
{
    const ModSetup* setup = ModSetup::Instance();
    return setup != nullptr &&
           (static_cast<uint32_t>(setup->GetRecord().gameType) & GameInfo::kFreeForAllTypes) != 0;
}
