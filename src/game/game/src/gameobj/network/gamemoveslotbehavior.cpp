#include "game/game/src/gameobj/network/gamemoveslotbehavior.h"

void GameMoveSlotBehavior::FillFromSlot(Net::PeerSlotRecord& record,
                                        const Net::SlotRecord& slot) const
{
    record.selection[0] = 255;
    record.selection[1] = slot.selection[1];
    record.selection[2] = slot.selection[2];
    record.metaData = slot.metaData;
}
