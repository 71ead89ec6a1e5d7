#pragma once

// The game's choice when the host moves a player out of a slot that became unusable: the
// player keeps the faction, race and meta data of his old slot (his hero and army colours) and
// takes the team of his new one, where the network layer's default drops every choice.
// Installed on the match by the network start-up step; main thread.

#include "shared/network/internal/interfaces/moveslotbehavior.h"

class GameMoveSlotBehavior : public Net::MoveSlotBehavior
{
public:
    void Move(int32_t slot, Net::MatchPlayerInfo& player,
              const Net::MatchSlotInfo& previous) override;
};
