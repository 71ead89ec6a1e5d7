#include "engine/memory/memvm.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/memory/mempool.h"

namespace
{
using BlockList = std::vector<std::pair<uintptr_t, size_t>>;

void CollectBlock(const void* block, size_t size, void* context)
{
    static_cast<BlockList*>(context)->emplace_back(reinterpret_cast<uintptr_t>(block), size);
}

MemPool* FindPool(const char* name)
{
    std::vector<MemPool*> pools(static_cast<size_t>(MemPoolCount()) + 16);
    pools.resize(static_cast<size_t>(MemPoolList(pools.data(), static_cast<int>(pools.size()))));
    for (MemPool* pool : pools)
    {
        if (std::strcmp(MemPoolName(pool), name) == 0)
        {
            return pool;
        }
    }
    return nullptr;
}

int ErrnoOr(int fallback)
{
    return errno != 0 ? errno : fallback;
}
}  // namespace

int MemVMMap(const char* folder)
{
    if (folder == nullptr || *folder == '\0')
    {
        return EINVAL;
    }
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
    {
        return error.value();
    }
    std::ifstream map("/proc/self/maps", std::ios::binary);
    if (!map)
    {
        return ENOENT;
    }
    errno = 0;
    std::ofstream out(std::filesystem::path(folder) / "vmmap.txt",
                      std::ios::binary | std::ios::trunc);
    if (!out)
    {
        return ErrnoOr(EIO);
    }
    out << map.rdbuf();
    out.flush();
    return out ? 0 : ErrnoOr(EIO);
}

int MemVMDumpPool(const char* poolName, const char* path)
{
    if (poolName == nullptr || path == nullptr || *path == '\0')
    {
        return EINVAL;
    }
    MemPool* pool = FindPool(poolName);
    if (pool == nullptr)
    {
        return ENOENT;
    }
    BlockList blocks;
    MemPoolWalk(pool, &CollectBlock, &blocks);
    std::sort(blocks.begin(), blocks.end());

    errno = 0;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
    {
        return ErrnoOr(EIO);
    }
    out << "address,size\n";
    char line[64];
    for (const auto& [address, size] : blocks)
    {
        std::snprintf(line, sizeof(line), "0x%" PRIxPTR ",%zu\n", address, size);
        out << line;
    }
    out.flush();
    return out ? 0 : ErrnoOr(EIO);
}
