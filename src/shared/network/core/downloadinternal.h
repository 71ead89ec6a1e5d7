#pragma once

// The network manager's download object: no download runs without an external downloader.

#include "shared/network/core/networkmemorypool.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"

namespace Net
{
class DownloadInternal : public DownloadInterface, public NetworkMemoryPool
{
};
}  // namespace Net
