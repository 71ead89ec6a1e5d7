#pragma once

// A vector for short lists built and thrown away at a high rate: the first N elements live in
// a buffer inside the object, and only a longer list goes to the heap. Growth on insertion goes
// to the smallest power of two that holds one more element, so n insertions allocate
// O(log n) times. Plain (trivially copyable) elements are moved with memory moves.
//
// Layout: {data, size, capacity} followed by the inline buffer; `data` points at the inline
// buffer exactly when no heap block is owned. The allocator must be stateless.
//
// Erasing a range or position outside the elements is a fatal stop (nothing is erased).
// Inserting or filling with a value that is itself an element of the vector is allowed.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "engine/base/fatalstop.h"

namespace ast
{
template <class T, uint32_t N, class Allocator = std::allocator<T>>
class smallvector
{
public:
    using value_type = T;
    using size_type = uint32_t;
    using iterator = T*;
    using const_iterator = const T*;
    using reference = T&;
    using const_reference = const T&;

    // Construction, copy, move, destruction
    smallvector() noexcept;
    smallvector(const smallvector& other);
    smallvector(smallvector&& other) noexcept;
    smallvector& operator=(const smallvector& other);
    smallvector& operator=(smallvector&& other) noexcept;
    ~smallvector();

    // Element access and iteration over [data, data + size)
    T& operator[](size_type index) { return m_data[index]; }
    const T& operator[](size_type index) const { return m_data[index]; }
    T* data() { return m_data; }
    const T* data() const { return m_data; }
    iterator begin() { return m_data; }
    iterator end() { return m_data + m_size; }
    const_iterator begin() const { return m_data; }
    const_iterator end() const { return m_data + m_size; }
    T& front() { return m_data[0]; }
    T& back() { return m_data[m_size - 1]; }
    const T& front() const { return m_data[0]; }
    const T& back() const { return m_data[m_size - 1]; }

    size_type size() const { return m_size; }
    size_type capacity() const { return m_capacity; }
    bool empty() const { return m_size == 0; }
    bool is_inline() const { return m_data == InlineData(); }

    // Changes
    // Makes room for exactly `count` elements when fewer fit.
    void reserve(size_type count);
    // `position` must lie in [begin, end]; returns the position of the new element.
    iterator insert(const_iterator position, const T& value);
    void push_back(const T& value) { insert(end(), value); }
    iterator erase(const_iterator first, const_iterator last);
    iterator erase(const_iterator position);
    void resize(size_type count, const T& fill = T());
    // Erases every element and gives the heap block back (the inline buffer is used again).
    void clear();

    // Equal when both hold equal elements in the same order (where they are stored aside).
    friend bool operator==(const smallvector& a, const smallvector& b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    static_assert(N > 0, "smallvector needs room for at least one inline element");
    static_assert(std::allocator_traits<Allocator>::is_always_equal::value,
                  "smallvector needs a stateless allocator");
    static constexpr bool kPlain = std::is_trivially_copyable_v<T>;

    T* InlineData() { return reinterpret_cast<T*>(m_inline); }
    const T* InlineData() const { return reinterpret_cast<const T*>(m_inline); }
    bool HoldsElement(const T* p) const;
    iterator InsertValue(size_type index, const T& value);
    void Relocate(T* from, T* to, size_type count);
    void DestroyRange(T* first, T* last);
    void FreeHeapBlock();
    void TakeFrom(smallvector& other) noexcept;

    T* m_data;
    uint32_t m_size;
    uint32_t m_capacity;
    alignas(T) unsigned char m_inline[sizeof(T) * N];
};

namespace smallvectorDetail
{
inline unsigned AddressWord(const void* p)
{
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p));
}
}  // namespace smallvectorDetail

template <class T, uint32_t N, class A>
smallvector<T, N, A>::smallvector() noexcept : m_data(InlineData()), m_size(0), m_capacity(N)
{
}

template <class T, uint32_t N, class A>
smallvector<T, N, A>::smallvector(const smallvector& other) : smallvector()
{
    reserve(other.m_size);
    std::uninitialized_copy(other.begin(), other.end(), m_data);
    m_size = other.m_size;
}

template <class T, uint32_t N, class A>
smallvector<T, N, A>::smallvector(smallvector&& other) noexcept : smallvector()
{
    TakeFrom(other);
}

template <class T, uint32_t N, class A>
smallvector<T, N, A>& smallvector<T, N, A>::operator=(const smallvector& other)
{
    if (this != &other)
    {
        DestroyRange(begin(), end());
        m_size = 0;
        reserve(other.m_size);
        std::uninitialized_copy(other.begin(), other.end(), m_data);
        m_size = other.m_size;
    }
    return *this;
}

template <class T, uint32_t N, class A>
smallvector<T, N, A>& smallvector<T, N, A>::operator=(smallvector&& other) noexcept
{
    if (this != &other)
    {
        clear();
        TakeFrom(other);
    }
    return *this;
}

template <class T, uint32_t N, class A>
smallvector<T, N, A>::~smallvector()
{
    DestroyRange(begin(), end());
    FreeHeapBlock();
}

template <class T, uint32_t N, class A>
void smallvector<T, N, A>::reserve(size_type count)
{
    if (m_capacity >= count)
    {
        return;
    }
    A allocator;
    T* block = std::allocator_traits<A>::allocate(allocator, count);
    Relocate(m_data, block, m_size);
    FreeHeapBlock();
    m_data = block;
    m_capacity = count;
}

template <class T, uint32_t N, class A>
typename smallvector<T, N, A>::iterator smallvector<T, N, A>::insert(const_iterator position,
                                                                     const T& value)
{
    const size_type index = static_cast<size_type>(position - m_data);
    if (HoldsElement(&value))
    {
        // Growth or the shift below would move the value away under us.
        const T copy(value);
        return InsertValue(index, copy);
    }
    return InsertValue(index, value);
}

template <class T, uint32_t N, class A>
typename smallvector<T, N, A>::iterator smallvector<T, N, A>::erase(const_iterator first,
                                                                    const_iterator last)
{
    const std::less<const T*> before;
    if (before(first, m_data) || before(last, first) || before(m_data + m_size, last))
    {
        using smallvectorDetail::AddressWord;
        base::FatalStop(__FILE__, __LINE__, "Bad erase! 0x%x-0x%x (0x%x, 0x%x)", AddressWord(first),
                        AddressWord(last), AddressWord(m_data), AddressWord(m_data + m_size));
    }
    T* const start = m_data + (first - m_data);
    const size_type count = static_cast<size_type>(last - first);
    if (count == 0)
    {
        return start;
    }
    T* const tail = start + count;
    T* const oldEnd = end();
    if constexpr (kPlain)
    {
        std::memmove(static_cast<void*>(start), static_cast<const void*>(tail),
                     static_cast<size_t>(oldEnd - tail) * sizeof(T));
    }
    else
    {
        std::move(tail, oldEnd, start);
        DestroyRange(oldEnd - count, oldEnd);
    }
    m_size -= count;
    return start;
}

template <class T, uint32_t N, class A>
typename smallvector<T, N, A>::iterator smallvector<T, N, A>::erase(const_iterator position)
{
    const std::less<const T*> before;
    if (before(position, m_data) || !before(position, m_data + m_size))
    {
        using smallvectorDetail::AddressWord;
        base::FatalStop(__FILE__, __LINE__, "Bad erase! 0x%x (0x%x, 0x%x)", AddressWord(position),
                        AddressWord(m_data), AddressWord(m_data + m_size));
    }
    return erase(position, position + 1);
}

template <class T, uint32_t N, class A>
void smallvector<T, N, A>::resize(size_type count, const T& fill)
{
    if (count <= m_size)
    {
        erase(begin() + count, end());
        return;
    }
    if (HoldsElement(&fill))
    {
        const T copy(fill);
        resize(count, copy);
        return;
    }
    reserve(count);
    std::uninitialized_fill(m_data + m_size, m_data + count, fill);
    m_size = count;
}

template <class T, uint32_t N, class A>
void smallvector<T, N, A>::clear()
{
    DestroyRange(begin(), end());
    m_size = 0;
    FreeHeapBlock();
    m_data = InlineData();
    m_capacity = N;
}

template <class T, uint32_t N, class A>
bool smallvector<T, N, A>::HoldsElement(const T* p) const
{
    const std::less<const T*> before;
    return !before(p, m_data) && before(p, m_data + m_size);
}

// `value` does not alias an element.
template <class T, uint32_t N, class A>
typename smallvector<T, N, A>::iterator smallvector<T, N, A>::InsertValue(size_type index,
                                                                          const T& value)
{
    if (uint64_t{m_size} + 1 > m_capacity)
    {
        const uint64_t grown = std::bit_ceil(uint64_t{m_size} + 1);
        if (grown > UINT32_MAX)
        {
            base::FatalStop(__FILE__, __LINE__, "smallvector of 0x%x elements cannot grow", m_size);
        }
        reserve(static_cast<size_type>(grown));
    }
    T* const at = m_data + index;
    if (index == m_size)
    {
        ::new (static_cast<void*>(at)) T(value);
    }
    else if constexpr (kPlain)
    {
        std::memmove(static_cast<void*>(at + 1), static_cast<const void*>(at),
                     static_cast<size_t>(m_size - index) * sizeof(T));
        *at = value;
    }
    else
    {
        T* const last = m_data + m_size - 1;
        ::new (static_cast<void*>(last + 1)) T(std::move(*last));
        std::move_backward(at, last, last + 1);
        *at = value;
    }
    ++m_size;
    return at;
}

// Moves `count` elements into raw storage at `to` and ends their life at `from`.
template <class T, uint32_t N, class A>
void smallvector<T, N, A>::Relocate(T* from, T* to, size_type count)
{
    if (count == 0)
    {
        return;
    }
    if constexpr (kPlain)
    {
        std::memcpy(static_cast<void*>(to), static_cast<const void*>(from), count * sizeof(T));
    }
    else
    {
        std::uninitialized_move(from, from + count, to);
        DestroyRange(from, from + count);
    }
}

template <class T, uint32_t N, class A>
void smallvector<T, N, A>::DestroyRange(T* first, T* last)
{
    if constexpr (!std::is_trivially_destructible_v<T>)
    {
        std::destroy(first, last);
    }
}

// Frees the heap block (with the size it was allocated with) unless the inline buffer is used.
template <class T, uint32_t N, class A>
void smallvector<T, N, A>::FreeHeapBlock()
{
    if (!is_inline())
    {
        A allocator;
        std::allocator_traits<A>::deallocate(allocator, m_data, m_capacity);
    }
}

// Takes the elements of `other` into this empty, inline vector; `other` ends empty and inline.
template <class T, uint32_t N, class A>
void smallvector<T, N, A>::TakeFrom(smallvector& other) noexcept
{
    if (other.is_inline())
    {
        Relocate(other.m_data, m_data, other.m_size);
        m_size = other.m_size;
    }
    else
    {
        m_data = other.m_data;
        m_size = other.m_size;
        m_capacity = other.m_capacity;
        other.m_data = other.InlineData();
        other.m_capacity = N;
    }
    other.m_size = 0;
}
}  // namespace ast
