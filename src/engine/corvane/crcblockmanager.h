#pragma once

// The checksum blocks of the recent frames. Each block is the sync token of the world as it
// stood after a frame, kept under the world's tick at the time it was built, so that after a
// divergence the frames around it can be written out as text logs and compared line by line.
// The simulation controller creates one block for the initial state and one after every frame
// and releases the old ones.
//
// Exists from Initialize to Shutdown (the session's "Sync Checking" load step). Thread-safe
// behind one lock; blocks are built and destroyed on the thread that steps the simulation.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

class CRCBlock;
class World;

class CRCBlockManager
{
public:
    static void Initialize();  // a second call keeps the existing manager
    static void Shutdown();    // releases every block
    // Null outside Initialize..Shutdown.
    static CRCBlockManager* Instance();

    // Builds the block of g_World at its current tick (replacing a block of that tick) and
    // returns its checksum; 0 without a world.
    uint32_t CreateCRCBlock();
    uint32_t CreateCRCBlock(const World& world);
    // Frees the block of that frame; nothing when there is none.
    void ReleaseCRCBlock(uint32_t frame);
    // Writes the block of that frame as a text log named `name` (see CRCBlock::Print). False,
    // traced, when there is no block of that frame or the log cannot be written.
    bool DumpCRCBlock(uint32_t frame, const char* name) const;

    bool HasCRCBlock(uint32_t frame) const;
    size_t GetBlockCount() const;
    // The checksum of a kept block; false when there is none.
    bool GetChecksum(uint32_t frame, uint32_t& checksum) const;

    CRCBlockManager(const CRCBlockManager&) = delete;
    CRCBlockManager& operator=(const CRCBlockManager&) = delete;
    ~CRCBlockManager();

private:
    CRCBlockManager();

    // Guards m_blocks.
    mutable std::mutex m_mutex;
    std::map<uint32_t, std::unique_ptr<CRCBlock>> m_blocks;
};
