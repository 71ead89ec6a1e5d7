#pragma once

// The account the advertisement object's tests give it: one local user with a selected
// profile (unless cleared), named after the last digit of its id.

#include <cstdint>
#include <string>

#include "shared/network/internal/interfaces/accountinterface.h"

namespace advertisementtest
{
class TestAccount : public Net::LocalAccount
{
public:
    explicit TestAccount(uint64_t user) : LocalAccount({}), userID(user) {}
    using LocalAccount::IsProfileSelected;
    bool IsProfileSelected(int32_t controller) const override
    {
        return selected && controller == 0;
    }
    bool GetProfileInfo(int32_t controller, Net::ProfileInfo& out) const override
    {
        out = Net::ProfileInfo();
        out.userID = userID;
        out.name = u"user" + std::u16string(1, static_cast<char16_t>(u'0' + userID % 10));
        return selected && controller == 0;
    }
    bool GetLocalUserID(int32_t controller, uint64_t& out) const override
    {
        out = userID;
        return selected && controller == 0;
    }

    uint64_t userID;
    bool selected = true;
};
}  // namespace advertisementtest
