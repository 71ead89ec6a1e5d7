#pragma once

// A pooled container that hands out records by value-type handles instead of pointers. A
// handle names its node, carries the magic value every issued handle has (222) and the node's
// serial when it was issued; freeing marks the node 220 and handing it out again raises its
// serial, so a stale handle fails one test or the other without a search. Nodes never move and
// go back to the memory pool only when the list is destroyed; freed nodes are reused first,
// newest first. A handle is looked at only once its node is known to be one of this list's;
// a handle of this list whose magic is wrong means the caller's memory was overwritten and is
// a fatal stop ("HandleList -- Memory corruption in handle"). One thread; no locks.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <new>
#include <unordered_set>
#include <utility>

namespace ast
{
struct HandleListHandle
{
    const void* node = nullptr;
    int16_t magic = 0;
    uint16_t serial = 0;

    // Field by field; handles are never ordered.
    friend bool operator==(const HandleListHandle&, const HandleListHandle&) = default;
    // All three fields zero.
    bool IsNull() const;
};

// The one null handle; nothing writes it.
const HandleListHandle& NullHandle();

namespace handlelist
{
inline constexpr int16_t kLiveMagic = 222;
inline constexpr int16_t kFreeMagic = 220;
// The fatal stop for a handle of the list whose magic is wrong.
[[noreturn]] void CorruptHandle();
// "HandleList leaks: %d".
void TraceLeaks(uint32_t live);
}  // namespace handlelist

template <class T>
class HandleList
{
public:
    using Handle = HandleListHandle;
    static constexpr int16_t kLiveMagic = handlelist::kLiveMagic;
    static constexpr int16_t kFreeMagic = handlelist::kFreeMagic;

    HandleList() = default;
    // Reports records still live, then destroys them.
    ~HandleList()
    {
        if (m_liveCount != 0)
        {
            handlelist::TraceLeaks(m_liveCount);
        }
        FreeAll();
    }
    // Handles name nodes by address: a list is never copied.
    HandleList(const HandleList&) = delete;
    HandleList& operator=(const HandleList&) = delete;

    // The record is built in place from the arguments; the handle is written to `out`.
    template <class... Args>
    void Allocate(Handle& out, Args&&... args)
    {
        Node* node = m_freeHead;
        if (node != nullptr)
        {
            m_freeHead = node->next;
            if (m_freeHead != nullptr)
            {
                m_freeHead->previous = nullptr;
            }
        }
        else
        {
            node = &m_nodes.emplace_back();
            m_owned.insert(node);
            node->serial = 0;
        }
        node->next = m_liveHead;
        node->previous = nullptr;
        if (m_liveHead != nullptr)
        {
            m_liveHead->previous = node;
        }
        m_liveHead = node;
        new (node->storage) T(std::forward<Args>(args)...);
        ++node->serial;
        node->magic = kLiveMagic;
        ++m_liveCount;
        out = {node, kLiveMagic, node->serial};
    }

    // False for the null handle and for a node that is not this list's.
    bool IsValid(const Handle& handle) const { return Resolve(handle) != nullptr; }
    // The record while the handle is valid, else null.
    T* Get(const Handle& handle)
    {
        Node* node = Resolve(handle);
        return node != nullptr ? node->Record() : nullptr;
    }
    const T* Get(const Handle& handle) const
    {
        const Node* node = Resolve(handle);
        return node != nullptr ? node->Record() : nullptr;
    }

    // False (and no effect) when the handle is not valid.
    bool Free(const Handle& handle)
    {
        Node* node = Resolve(handle);
        if (node == nullptr)
        {
            return false;
        }
        node->Record()->~T();
        node->magic = kFreeMagic;
        if (node->previous != nullptr)
        {
            node->previous->next = node->next;
        }
        else
        {
            m_liveHead = node->next;
        }
        if (node->next != nullptr)
        {
            node->next->previous = node->previous;
        }
        node->previous = nullptr;
        node->next = m_freeHead;
        if (m_freeHead != nullptr)
        {
            m_freeHead->previous = node;
        }
        m_freeHead = node;
        --m_liveCount;
        return true;
    }

    // Every live record destroyed; the live chain goes in front of the free chain.
    void FreeAll()
    {
        Node* last = nullptr;
        for (Node* node = m_liveHead; node != nullptr; node = node->next)
        {
            node->Record()->~T();
            node->magic = kFreeMagic;
            last = node;
        }
        if (last != nullptr)
        {
            last->next = m_freeHead;
            if (m_freeHead != nullptr)
            {
                m_freeHead->previous = last;
            }
            m_freeHead = m_liveHead;
        }
        m_liveHead = nullptr;
        m_liveCount = 0;
    }

    // Nodes ever taken from the pool, and records live.
    uint32_t GetNodeCount() const { return static_cast<uint32_t>(m_nodes.size()); }
    uint32_t GetLiveCount() const { return m_liveCount; }

    // The live records, newest first.
    template <class F>
    void ForEach(F&& visit)
    {
        for (Node* node = m_liveHead; node != nullptr; node = node->next)
        {
            visit(*node->Record());
        }
    }

private:
    struct Node
    {
        int16_t magic = kFreeMagic;
        uint16_t serial = 0;
        Node* next = nullptr;
        Node* previous = nullptr;
        alignas(T) unsigned char storage[sizeof(T)];

        T* Record() { return std::launder(reinterpret_cast<T*>(storage)); }
        const T* Record() const { return std::launder(reinterpret_cast<const T*>(storage)); }
    };

    Node* Resolve(const Handle& handle) const
    {
        if (handle.IsNull() || m_owned.count(handle.node) == 0)
        {
            return nullptr;
        }
        if (handle.magic != kLiveMagic)
        {
            handlelist::CorruptHandle();
        }
        Node* node = static_cast<Node*>(const_cast<void*>(handle.node));
        return node->magic == kLiveMagic && node->serial == handle.serial ? node : nullptr;
    }

    std::deque<Node> m_nodes;                 // the pool: nodes never move
    std::unordered_set<const void*> m_owned;  // this list's nodes, for lookups only
    Node* m_freeHead = nullptr;
    Node* m_liveHead = nullptr;
    uint32_t m_liveCount = 0;
};
}  // namespace ast
