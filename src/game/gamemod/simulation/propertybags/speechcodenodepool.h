#pragma once

// The nodes of every speech-code list's chain: one process-wide pool that grows by blocks of
// 1024 nodes and frees its blocks only when it is destroyed at exit. Take and Give are
// guarded by the pool's own recursive mutex, so lists may be copied and freed on any thread.

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/platform/recursivemutex.h"
#include "game/gamemod/simulation/propertybags/speechcodelist.h"

class SpeechCodeNodePool
{
public:
    static constexpr size_t kBlockNodes = 1024;

    SpeechCodeNodePool() = default;
    SpeechCodeNodePool(const SpeechCodeNodePool&) = delete;
    SpeechCodeNodePool& operator=(const SpeechCodeNodePool&) = delete;

    // A free node (code -1, no link); grows the pool by a block first when none is free.
    SpeechCodeList::Node* Take();
    void Give(SpeechCodeList::Node* node);

    size_t GetBlockCount() const;
    size_t GetFreeCount() const;

private:
    void Grow();

    mutable Plat::RecursiveMutex m_mutex;  // guards the two lists below
    std::vector<std::unique_ptr<SpeechCodeList::Node[]>> m_blocks;
    std::vector<SpeechCodeList::Node*> m_free;
};

// The one pool, made on first use and destroyed at exit.
SpeechCodeNodePool& GetSpeechCodeNodePool();
