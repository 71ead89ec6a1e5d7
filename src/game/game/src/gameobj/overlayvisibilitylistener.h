#pragma once

// Keeps the cursor visible while the platform overlay is shown: account events of kind 10
// lock the cursor's visibility when their flag is set and unlock it otherwise. Installed by
// the network start-up step for the whole program; main thread.

#include "shared/network/core/listener.h"

class OverlayVisibilityListener : public Net::AccountListener
{
public:
    // The input layer's cursor-visibility lock.
    class Cursor
    {
    public:
        virtual ~Cursor() = default;
        virtual void LockCursorVisibility(bool visible) = 0;
        virtual void UnlockCursorVisibility() = 0;
    };

    explicit OverlayVisibilityListener(Cursor& cursor) : m_cursor(cursor) {}

    void OnAccountEvent(const Net::AccountEvent& event) override;

private:
    Cursor& m_cursor;
};
