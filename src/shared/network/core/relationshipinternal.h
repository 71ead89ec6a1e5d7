#pragma once

// The network manager's friends object: without a platform relationship service nobody is a
// friend and no notification goes out.

#include "shared/network/core/networkmemorypool.h"
#include "shared/network/internal/interfaces/networkmanager.h"

namespace Net
{
class RelationshipInternal : public RelationshipInterface, public NetworkMemoryPool
{
public:
    int32_t GetRelationship(uint64_t) const override { return 0; }
    void SendNotification(uint64_t, int32_t, bool) override {}
};
}  // namespace Net
