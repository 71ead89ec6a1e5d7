#pragma once

// How the match service fills a peer's record when the peer moves into a slot: the game
// keeps the slot's choices (its two flag bytes and its metadata) where the network layer's
// default clears them. Installed by the network start-up step; main thread.

#include "shared/network/internal/interfaces/moveslotbehavior.h"

class GameMoveSlotBehavior : public Net::MoveSlotBehavior
{
public:
    void FillFromSlot(Net::PeerSlotRecord& record, const Net::SlotRecord& slot) const override;
};
