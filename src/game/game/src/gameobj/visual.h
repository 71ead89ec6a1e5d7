#pragma once

// A view object of the visualisation, as the observers of its life see it: an observable whose
// observers are told, with their tag, when it goes away. Main thread.

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/base/observable.h"

class Visual;

class VisualObserver
{
public:
    virtual ~VisualObserver() = default;
    virtual void OnVisualDestroyed(Visual* visual) = 0;
};

class Visual : public ast::Observable<VisualObserver>
{
public:
    Visual() = default;
    // Tells every observer.
    virtual ~Visual()
    {
        Notify([this](VisualObserver& observer) { observer.OnVisualDestroyed(this); });
    }

    void AddObserver(VisualObserver* observer, uint32_t tag)
    {
        AttachObserver(observer);
        m_tags.emplace_back(observer, tag);
    }
    void RemoveObserver(VisualObserver* observer)
    {
        DetachObserver(observer);
        std::erase_if(m_tags, [observer](const auto& entry) { return entry.first == observer; });
    }
    // The tag an observer was added with; 0 for none.
    uint32_t GetObserverTag(const VisualObserver* observer) const
    {
        for (const auto& entry : m_tags)
        {
            if (entry.first == observer)
            {
                return entry.second;
            }
        }
        return 0;
    }

private:
    std::vector<std::pair<const VisualObserver*, uint32_t>> m_tags;
};
