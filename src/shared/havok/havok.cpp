/*
 * Starts and stops the physics layer's memory and error handling and keeps its state in file-level
 * globals. Startup builds the pools, routes Bullet to them and then registers the error handler;
 * shutdown undoes this, but leaves the pools in place while Bullet holds blocks, and the next
 * start uses them again. A refused start leaves its reason in the error text.
 */
#include "shared/havok/havok.h"

#include <cstring>
#include <memory>

#include "engine/debug/trace.h"
#include "shared/havok/bulletmemory.h"
#include "shared/havok/havokerror.h"
#include "shared/havok/havokmemory.h"
#include "shared/havok/vantorhkpoolmemory.h"

namespace Havok
{
namespace
{
bool g_started = false;
std::string g_error;
char g_assetAlias[kHavokAssetAliasSize] = {};

// The memory of the layer. It outlives a stop while Bullet still holds blocks in it.
std::unique_ptr<HavokPagePool> g_pagePool;
std::unique_ptr<VantorHkCustomAllocator> g_poolMemory;
std::unique_ptr<VantorHkCustomErrorHandler> g_errorHandler;
}  // namespace

void HavokStartup(const char* alias)
{
    if (g_started)
    {
        g_error = "the physics kit runs already";
        return;
    }
    if (alias == nullptr || *alias == '\0')
    {
        g_error = "no data root";
        return;
    }
    g_error.clear();
    std::strncpy(g_assetAlias, alias, kHavokAssetAliasSize - 1);
    // strncpy writes no terminator when the alias fills the buffer, so a long alias is cut and
    // ended here.
    g_assetAlias[kHavokAssetAliasSize - 1] = '\0';

    if (g_pagePool == nullptr)
    {
        g_pagePool = std::make_unique<HavokPagePool>();
    }
    InstallPagePool(g_pagePool.get());
    if (g_poolMemory == nullptr)
    {
        g_poolMemory = std::make_unique<VantorHkCustomAllocator>();
    }
    InstallBulletAllocator();
    SetBulletPoolMemory(g_poolMemory.get());

    g_errorHandler = std::make_unique<VantorHkCustomErrorHandler>();
    for (int32_t id : VantorHkCustomErrorHandler::kDisabledAtStartup)
    {
        g_errorHandler->setEnabled(id, false);
    }
    SetHavokErrorHandler(g_errorHandler.get());
    ResetHavokErrorReport();
    g_started = true;
}

void HavokShutdown()
{
    g_error.clear();
    if (!g_started)
    {
        return;
    }
    g_started = false;
    // Unregistered before it is destroyed, so no error report can reach a dead handler.
    SetHavokErrorHandler(nullptr);
    g_errorHandler.reset();
    g_assetAlias[0] = '\0';
    const int64_t held = GetBulletPoolBlocksInUse();
    if (held != 0)
    {
        dbTracef("HAVOK -- stopped with %lld blocks in use; their memory stays",
                 static_cast<long long>(held));
        return;
    }
    // Bullet is detached first, then the pool memory goes, and the page pool last.
    SetBulletPoolMemory(nullptr);
    g_poolMemory.reset();
    InstallPagePool(nullptr);
    g_pagePool.reset();
}

bool IsHavokReady()
{
    return g_started;
}

const std::string& GetErrorText()
{
    return g_error;
}

void CollectHavokPoolGarbage()
{
    if (!g_started)
    {
        return;
    }
    g_poolMemory->CollectGarbage();
    g_pagePool->ReleaseFreePages();
}

const char* GetHavokAssetAlias()
{
    return g_assetAlias;
}

VantorHkPoolMemory* GetHavokPoolMemory()
{
    // The pool can outlive a stop, but callers get null as soon as the layer is stopped.
    return g_started ? g_poolMemory.get() : nullptr;
}
}  // namespace Havok
