/*
 * Stores the warnings newest first and queues a copy of the affected state for each change. Update
 * hands the queued changes to the observers, then ages the timed records, so an end found there is
 * delivered by the following Update. Methods that alter a warning queue the change while still
 * holding the warnings' lock, which keeps the queue in the order the changes happened.
 */
#include "game/gamemodui/uiwarnings.h"

#include <algorithm>
#include <mutex>

#include "engine/base/asciicase.h"

void UIWarnings::Add(const Warning& warning)
{
    std::lock_guard lock(m_warningsLock);
    m_warnings.push_front(warning);
    // The recorded copy is a snapshot: a later SetText queues a second change and leaves this one
    // as it was.
    RecordChange(warning);
}

void UIWarnings::ShowGeneral(const LocString& text)
{
    Warning general;
    general.text = text;
    general.remaining = kGeneralSeconds;
    Add(general);
}

std::list<UIWarnings::Warning>::iterator UIWarnings::FindLocked(std::string_view name)
{
    // Records are added at the front, so the first match is the newest of that name.
    return std::find_if(m_warnings.begin(), m_warnings.end(),
                        [name](const Warning& warning)
                        { return base::EqualsNoCase(warning.name, name); });
}

std::list<UIWarnings::Warning>::const_iterator UIWarnings::FindLocked(std::string_view name) const
{
    return std::find_if(m_warnings.begin(), m_warnings.end(),
                        [name](const Warning& warning)
                        { return base::EqualsNoCase(warning.name, name); });
}

UIWarnings::Warning UIWarnings::CurrentOrEnd(std::string_view name) const
{
    const auto found = FindLocked(name);
    if (found != m_warnings.end())
    {
        return *found;
    }
    // Only the name is filled in; empty text and number 0 tell observers that no record of it is
    // left.
    Warning end;
    end.name = std::string(name);
    return end;
}

void UIWarnings::RecordChange(const Warning& warning)
{
    std::lock_guard lock(m_changesLock);
    m_changes.push_back(warning);
}

void UIWarnings::Remove(std::string_view name)
{
    std::lock_guard lock(m_warningsLock);
    // A timed record of the name is left to run out.
    const auto untimed = std::find_if(
        m_warnings.begin(), m_warnings.end(),
        [name](const Warning& warning)
        { return warning.remaining <= 0.0f && base::EqualsNoCase(warning.name, name); });
    if (untimed == m_warnings.end())
    {
        return;
    }
    // Copied before the erase destroys the record. If a timed record shares the name, CurrentOrEnd
    // reports that one instead of an end.
    const std::string removed = untimed->name;
    m_warnings.erase(untimed);
    RecordChange(CurrentOrEnd(removed));
}

bool UIWarnings::Exists(std::string_view name) const
{
    std::lock_guard lock(m_warningsLock);
    return FindLocked(name) != m_warnings.end();
}

bool UIWarnings::Find(std::string_view name, Warning& out) const
{
    std::lock_guard lock(m_warningsLock);
    const auto found = FindLocked(name);
    if (found == m_warnings.end())
    {
        return false;
    }
    out = *found;
    return true;
}

void UIWarnings::SetText(std::string_view name, const LocString& text)
{
    std::lock_guard lock(m_warningsLock);
    const auto found = FindLocked(name);
    if (found == m_warnings.end())
    {
        return;
    }
    // Only the newest record changes; older ones of the same name keep their text and show it
    // again once they become the newest.
    found->text = text;
    RecordChange(*found);
}

void UIWarnings::SetTextAndNumber(std::string_view name, const LocString& text, int32_t number)
{
    std::lock_guard lock(m_warningsLock);
    const auto found = FindLocked(name);
    if (found == m_warnings.end())
    {
        return;
    }
    found->text = text;
    found->number = number;
    RecordChange(*found);
}

void UIWarnings::AddObserver(Observer* observer)
{
    std::lock_guard lock(m_observersLock);
    m_observers.push_back(observer);
}

void UIWarnings::RemoveObserver(Observer* observer)
{
    std::lock_guard lock(m_observersLock);
    const auto found = std::find(m_observers.begin(), m_observers.end(), observer);
    if (found != m_observers.end())
    {
        m_observers.erase(found);
    }
}

void UIWarnings::Update(float seconds)
{
    // The changes recorded since the last frame, told under the observers' lock alone.
    std::list<Warning> changes;
    {
        std::lock_guard lock(m_changesLock);
        // Swapping empties the queue in one short step, so scripts can go on recording during
        // delivery. A change made by an observer's callback lands in the member list and waits for
        // the next Update.
        changes.swap(m_changes);
    }
    {
        std::lock_guard lock(m_observersLock);
        for (const Warning& change : changes)
        {
            for (Observer* observer : m_observers)
            {
                if (observer != nullptr)
                {
                    observer->OnWarningChanged(change);
                }
            }
        }
    }

    std::lock_guard lock(m_warningsLock);
    std::vector<std::string> ended;
    for (auto it = m_warnings.begin(); it != m_warnings.end();)
    {
        // Zero marks a record that stays until it is removed, so it isn't aged.
        if (it->remaining <= 0.0f)
        {
            ++it;
            continue;
        }
        // Compared before subtracting, because a record brought to exactly 0 would count as
        // untimed and never end. A general warning of 3 seconds with frames of 0.5 has 0.5 left
        // after five updates and is erased in the sixth.
        if (seconds >= it->remaining)
        {
            if (std::find(ended.begin(), ended.end(), it->name) == ended.end())
            {
                ended.push_back(it->name);
            }
            it = m_warnings.erase(it);
            continue;
        }
        it->remaining -= seconds;
        ++it;
    }
    // Done after the whole pass, when all expired records are gone, so the reported state can't be
    // a record that ends in this same Update.
    for (const std::string& name : ended)
    {
        RecordChange(CurrentOrEnd(name));
    }
}

std::vector<UIWarnings::Warning> UIWarnings::GetWarnings() const
{
    std::lock_guard lock(m_warningsLock);
    // Copied under the lock, so the caller can walk the result while scripts change the list.
    return {m_warnings.begin(), m_warnings.end()};
}

size_t UIWarnings::GetPendingChangeCount() const
{
    std::lock_guard lock(m_changesLock);
    return m_changes.size();
}
