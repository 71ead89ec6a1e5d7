#pragma once

// What happens to a player's choices when the host moves him because his slot became unusable
// (closed, made a computer's, held for a group or cut from the table). The match owns one;
// the default drops every choice, so the player arrives in his new slot with the slot's own.

#include <cstdint>

#include "shared/network/internal/interfaces/matchplayerinfo.h"
#include "shared/network/internal/interfaces/matchslotinfo.h"

namespace Net
{
class MoveSlotBehavior
{
public:
    virtual ~MoveSlotBehavior() = default;
    // Called before the player is placed in `slot`; `previous` is his old slot as it was. The
    // player's requested team, faction, race and meta data are what he is placed with.
    virtual void Move(int32_t slot, MatchPlayerInfo& player, const MatchSlotInfo& previous) = 0;
};

class DefaultMoveSlotBehavior : public MoveSlotBehavior
{
public:
    void Move(int32_t slot, MatchPlayerInfo& player, const MatchSlotInfo& previous) override;
};
}  // namespace Net
