#pragma once

// The network manager's news object: no news, tips or online statistics are fetched without a
// platform news service.

#include "shared/network/core/networkmemorypool.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"

namespace Net
{
class NewsInternal : public NewsInterface, public NetworkMemoryPool
{
};
}  // namespace Net
