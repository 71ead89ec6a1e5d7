#pragma once

// The count of the front end's open modal Flash dialogs (input boxes, message boxes): raised
// when one opens, lowered when it closes, never below 0. Main thread.

#include <cstdint>

class ModalTracker
{
public:
    void Raise() { ++m_count; }
    // A lowering without a raise is ignored.
    void Lower()
    {
        if (m_count > 0)
        {
            --m_count;
        }
    }
    void Reset() { m_count = 0; }
    int32_t GetCount() const { return m_count; }
    bool IsModal() const { return m_count > 0; }

private:
    int32_t m_count = 0;
};
