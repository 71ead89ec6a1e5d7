#pragma once

// The network manager's account-management object. An online account creation goes to the
// service set's account-management service and the job that answers to the job driver; the
// plain service starts none, so no event follows.

#include "shared/network/core/networkmemorypool.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"

namespace Net
{
class AccountManagementInternal : public AccountManagementInterface, public NetworkMemoryPool
{
public:
    bool CreateOnlineAccount(const std::u16string& accountName) override;
};
}  // namespace Net
