/*
 * Turns the world's sync token into a checksum block per tick and keeps it in a map until it is
 * released. One mutex guards the single instance and another guards the map, so looking up or
 * dumping a block and adding a new one exclude each other.
 */
#include "engine/corvane/crcblockmanager.h"

#include "engine/corvane/world.h"
#include "engine/debug/trace.h"
#include "engine/util/crc/crcblock.h"

namespace
{
// Guards s_instance against Initialize and Shutdown racing with Instance.
std::mutex s_instanceMutex;
CRCBlockManager* s_instance = nullptr;
}  // namespace

void CRCBlockManager::Initialize()
{
    std::lock_guard lock(s_instanceMutex);
    if (s_instance == nullptr)
    {
        s_instance = new CRCBlockManager();
    }
}

void CRCBlockManager::Shutdown()
{
    std::lock_guard lock(s_instanceMutex);
    delete s_instance;
    s_instance = nullptr;
}

CRCBlockManager* CRCBlockManager::Instance()
{
    std::lock_guard lock(s_instanceMutex);
    // The lock covers just the reading of the pointer; a caller must not use it after Shutdown has
    // deleted the manager.
    return s_instance;
}

CRCBlockManager::CRCBlockManager() = default;

CRCBlockManager::~CRCBlockManager() = default;

uint32_t CRCBlockManager::CreateCRCBlock()
{
    if (g_World == nullptr)
    {
        return 0;
    }
    return CreateCRCBlock(*g_World);
}

uint32_t CRCBlockManager::CreateCRCBlock(const World& world)
{
    auto block = std::make_unique<CRCBlock>();
    // The token is written before m_mutex is taken, so lookups by other threads don't wait for it.
    world.GetSyncToken(*block);
    const uint32_t checksum = block->GetCRCValue();
    const uint32_t frame = world.GetTick();
    // Declared outside the locked scope so that a block already kept for this tick is destroyed
    // after the mutex is released.
    std::unique_ptr<CRCBlock> replaced;
    {
        std::lock_guard lock(m_mutex);
        std::unique_ptr<CRCBlock>& slot = m_blocks[frame];
        replaced = std::move(slot);
        slot = std::move(block);
    }
    return checksum;
}

void CRCBlockManager::ReleaseCRCBlock(uint32_t frame)
{
    // Declared before the lock: locals are destroyed in reverse order, so the block is freed once
    // the mutex is unlocked.
    std::unique_ptr<CRCBlock> released;
    std::lock_guard lock(m_mutex);
    auto at = m_blocks.find(frame);
    if (at != m_blocks.end())
    {
        released = std::move(at->second);
        m_blocks.erase(at);
    }
}

bool CRCBlockManager::DumpCRCBlock(uint32_t frame, const char* name) const
{
    // Held through Print, so the block cannot be released while it is being written.
    std::lock_guard lock(m_mutex);
    auto at = m_blocks.find(frame);
    if (at == m_blocks.end())
    {
        dbTracef(
            "SIM -- CRCBlockManager::DumpCRCBlock - no checksum block of frame %u to dump "
            "as '%s'",
            frame, name != nullptr ? name : "");
        return false;
    }
    if (name == nullptr || !at->second->Print(name))
    {
        dbTracef(
            "SIM -- CRCBlockManager::DumpCRCBlock - could not write the checksum block of "
            "frame %u as '%s'",
            frame, name != nullptr ? name : "");
        return false;
    }
    return true;
}

bool CRCBlockManager::HasCRCBlock(uint32_t frame) const
{
    std::lock_guard lock(m_mutex);
    return m_blocks.count(frame) != 0;
}

size_t CRCBlockManager::GetBlockCount() const
{
    std::lock_guard lock(m_mutex);
    return m_blocks.size();
}

bool CRCBlockManager::GetChecksum(uint32_t frame, uint32_t& checksum) const
{
    std::lock_guard lock(m_mutex);
    auto at = m_blocks.find(frame);
    if (at == m_blocks.end())
    {
        return false;
    }
    checksum = at->second->GetCRCValue();
    return true;
}
