#pragma once

// A container of unique elements that tells its observers of every insertion and removal.
// The elements live in a small vector with inline room for N before they move to the heap.
// The observer list follows the rules of ast::Observable.

#include <algorithm>
#include <cstdint>

#include "engine/base/observable.h"
#include "engine/base/smallvector.h"

namespace ast
{
template <class T>
class ContainerObserver
{
public:
    virtual ~ContainerObserver() = default;
    virtual void OnElementAdded(T element) = 0;
    virtual void OnElementRemoved(T element) = 0;
};

template <class T, uint32_t N = 4>
class ObservableContainer : public Observable<ContainerObserver<T>>
{
public:
    using const_iterator = const T*;

    ObservableContainer() = default;
    virtual ~ObservableContainer() = default;

    // False when the element is there already (nothing changes).
    bool Add(T element)
    {
        if (Contains(element))
        {
            return false;
        }
        m_elements.push_back(element);
        this->Notify([&](ContainerObserver<T>& observer) { observer.OnElementAdded(element); });
        return true;
    }
    // False when the element is not there. The others keep their order.
    bool Remove(T element)
    {
        const auto found = std::find(m_elements.begin(), m_elements.end(), element);
        if (found == m_elements.end())
        {
            return false;
        }
        m_elements.erase(found);
        this->Notify([&](ContainerObserver<T>& observer) { observer.OnElementRemoved(element); });
        return true;
    }
    // Removes every element, last first, reporting each.
    void Clear()
    {
        while (!m_elements.empty())
        {
            const T element = m_elements.back();
            m_elements.erase(m_elements.end() - 1);
            this->Notify([&](ContainerObserver<T>& observer)
                         { observer.OnElementRemoved(element); });
        }
        m_elements.clear();
    }

    bool Contains(T element) const
    {
        return std::find(m_elements.begin(), m_elements.end(), element) != m_elements.end();
    }
    size_t GetCount() const { return m_elements.size(); }
    size_t size() const { return m_elements.size(); }
    bool empty() const { return m_elements.empty(); }
    T operator[](size_t index) const { return m_elements[static_cast<uint32_t>(index)]; }
    const_iterator begin() const { return m_elements.begin(); }
    const_iterator end() const { return m_elements.end(); }
    // True while the elements fit the inline room.
    bool IsInline() const { return m_elements.is_inline(); }

private:
    smallvector<T, N> m_elements;
};
}  // namespace ast
