#pragma once

// An account event of one type as the account service raises it: type 10 is the overlay event
// (the flag: shown), type 12 the system update (the flag: the platform client failed), every
// other type a plain account event.

#include <cstdint>

#include "shared/network/core/accountevents.h"

namespace testsupport
{
class AccountEventOf
{
public:
    AccountEventOf(int32_t type, bool success, bool flag = false)
        : m_plain(type, success ? 1 : 0), m_overlay(flag), m_update(flag)
    {
        m_overlay.succeeded = success ? 1 : 0;
        m_update.succeeded = success ? 1 : 0;
    }

    const Net::AccountEvent& Get() const
    {
        switch (m_plain.kindType)
        {
            case Net::kAccountEventOverlay:
                return m_overlay;
            case Net::kAccountEventSignedOut:
                return m_update;
            default:
                return m_plain;
        }
    }
    operator const Net::AccountEvent&() const { return Get(); }

private:
    Net::AccountEvent m_plain;
    Net::OverlayVisibilityToggledEvent m_overlay;
    Net::SystemUpdateEvent m_update;
};
}  // namespace testsupport
