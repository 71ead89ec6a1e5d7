#pragma once

// The count of the front end's open modal Flash dialogs (input boxes, message boxes): raised
// when one opens, lowered when it closes, never below 0; and the set of owners (any object
// that holds the input while a dialog of its own is open). Update, once per front-end frame,
// hands the input back: while a dialog is open the dialogs' layer takes input, once the count
// is 0 the layer's input is off again and the owner set is empty. Main thread.

#include <cstddef>
#include <cstdint>
#include <set>

class ModalTracker
{
public:
    // The movie layer of the modal dialogs.
    static constexpr int32_t kModalLayer = 8;

    void Raise() { ++m_count; }
    // A lowering without a raise is ignored.
    void Lower()
    {
        if (m_count > 0)
        {
            --m_count;
        }
    }
    // Zeroes the count and forgets every owner.
    void Reset()
    {
        m_count = 0;
        m_owners.clear();
    }
    int32_t GetCount() const { return m_count; }
    bool IsModal() const { return m_count > 0; }

    void AddOwner(const void* owner) { m_owners.insert(owner); }
    void RemoveOwner(const void* owner) { m_owners.erase(owner); }
    bool HasOwner(const void* owner) const { return m_owners.count(owner) != 0; }
    size_t GetOwnerCount() const { return m_owners.size(); }

    // Gives the modal layer input while the count is above 0 and takes it away (and empties
    // the owner set) once it is 0; the movie manager is asked only for a change.
    void Update();

private:
    int32_t m_count = 0;
    std::set<const void*> m_owners;
};
