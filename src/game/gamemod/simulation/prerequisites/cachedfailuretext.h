#pragma once

// A requirement's failure text, built on the first request and kept. Screens ask from their
// own threads, so the first build is guarded. A copy, or an assigned one, starts empty: the
// requirement builds its own text again.

#include <mutex>

#include "engine/localizer/locstring.h"

class CachedFailureText
{
public:
    CachedFailureText() = default;
    CachedFailureText(const CachedFailureText&) {}
    CachedFailureText& operator=(const CachedFailureText&)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_built = false;
        m_text.Clear();
        return *this;
    }

    // The kept text; `build(out)` makes it on the first call.
    template <typename Build>
    LocString Get(Build&& build) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_built)
        {
            build(m_text);
            m_built = true;
        }
        return m_text;
    }

private:
    mutable std::mutex m_mutex;
    mutable bool m_built = false;
    mutable LocString m_text;
};
