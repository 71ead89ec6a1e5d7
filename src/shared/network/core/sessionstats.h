#pragma once

// One player's statistics at the end of a match, made by the platform's match service and
// handed back to it for the rating report: the player, the team's result value (higher is
// better) and the rating the player went into the match with.

#include <cstdint>
#include <memory>

#include "shared/network/core/networkmemorypool.h"

namespace Net
{
class SessionStats : public NetworkMemoryPool
{
public:
    virtual ~SessionStats() = default;
    virtual uint64_t GetUserID() const = 0;
    virtual int32_t GetTeamID() const = 0;
    virtual float GetResultValue() const = 0;
    virtual uint32_t GetRating() const = 0;
    virtual float GetReliability() const = 0;
};
using OwnedSessionStats = std::unique_ptr<SessionStats>;
}  // namespace Net
