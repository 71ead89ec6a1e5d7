#pragma once

// The network manager's statistics-report object: no report is posted without a platform
// statistics service.

#include "shared/network/core/networkmemorypool.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"

namespace Net
{
class StatsInternal : public StatsInterface, public NetworkMemoryPool
{
};
}  // namespace Net
