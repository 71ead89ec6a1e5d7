#pragma once

// An intrusive singly linked list that keeps its nodes in append order. A node type derives
// from linked_list_base<itself>; a list does not own its nodes.
//
//   class Entry : public linked_list_base<Entry> { ... };
//   linked_list_base<Entry>::List list;
//   entry->LinkAtTail(list);
//   for (Entry* e = list.GetFirst(); e != nullptr; e = e->GetNext()) { ... }

template <class T>
class linked_list_base
{
public:
    class List
    {
    public:
        List() = default;
        List(const List&) = delete;
        List& operator=(const List&) = delete;

        bool IsEmpty() const { return m_first == nullptr; }
        T* GetFirst() const { return static_cast<T*>(m_first); }
        // Empties the list without touching its nodes (their links go stale): for an owner that
        // ends every node itself.
        void Forget()
        {
            m_first = nullptr;
            m_tail = &m_first;
        }
        // Unlinks the first node and returns it; null when the list is empty.
        T* PopFirst()
        {
            linked_list_base* first = m_first;
            if (first != nullptr)
            {
                m_first = first->m_next;
                first->m_next = nullptr;
                if (m_first == nullptr)
                {
                    m_tail = &m_first;
                }
            }
            return static_cast<T*>(first);
        }

    private:
        friend class linked_list_base;

        linked_list_base* m_first = nullptr;
        linked_list_base** m_tail = &m_first;  // the link the next appended node goes into
    };

    // Appends this node, which must not be in a list, at the end of `list`.
    void LinkAtTail(List& list)
    {
        m_next = nullptr;
        *list.m_tail = this;
        list.m_tail = &m_next;
    }
    T* GetNext() const { return static_cast<T*>(m_next); }

protected:
    linked_list_base() = default;
    ~linked_list_base() = default;
    linked_list_base(const linked_list_base&) = delete;
    linked_list_base& operator=(const linked_list_base&) = delete;

private:
    linked_list_base* m_next = nullptr;
};
