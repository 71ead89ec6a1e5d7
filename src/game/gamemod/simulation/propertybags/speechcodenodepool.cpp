/*
 * Lends out list nodes from a free list, adding a block whenever Take finds none. The blocks own
 * the memory and the free list only points into them, so a node must come back through Give and
 * never be deleted.
 */
#include "game/gamemod/simulation/propertybags/speechcodenodepool.h"

#include <mutex>

SpeechCodeList::Node* SpeechCodeNodePool::Take()
{
    std::lock_guard lock(m_mutex);
    if (m_free.empty())
    {
        // Grow takes no lock itself and relies on the one held here.
        Grow();
    }
    SpeechCodeList::Node* node = m_free.back();
    m_free.pop_back();
    *node = SpeechCodeList::Node{};
    return node;
}

void SpeechCodeNodePool::Give(SpeechCodeList::Node* node)
{
    if (node == nullptr)
    {
        return;
    }
    std::lock_guard lock(m_mutex);
    m_free.push_back(node);
}

size_t SpeechCodeNodePool::GetBlockCount() const
{
    std::lock_guard lock(m_mutex);
    return m_blocks.size();
}

size_t SpeechCodeNodePool::GetFreeCount() const
{
    std::lock_guard lock(m_mutex);
    return m_free.size();
}

void SpeechCodeNodePool::Grow()
{
    m_blocks.push_back(std::make_unique<SpeechCodeList::Node[]>(kBlockNodes));
    SpeechCodeList::Node* block = m_blocks.back().get();
    m_free.reserve(m_free.size() + kBlockNodes);
    // Pushed last to first because Take pops from the end, so a new block is handed out from its
    // first node on.
    for (size_t i = kBlockNodes; i > 0; --i)
    {
        m_free.push_back(&block[i - 1]);
    }
}

SpeechCodeNodePool& GetSpeechCodeNodePool()
{
    static SpeechCodeNodePool pool;
    return pool;
}
