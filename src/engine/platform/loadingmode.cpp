/*
 * Keeps the data-source mode in one atomic integer; a mode outside the known range is refused
 * before the store, so readers never see one.
 */
#include "engine/platform/loadingmode.h"

#include <atomic>

namespace Plat
{
namespace
{
std::atomic<int> s_loadingMode{kLoadingModeArchivesAndFolders};
}  // namespace

int GetLoadingMode()
{
    return s_loadingMode.load(std::memory_order_relaxed);
}

bool SetLoadingMode(int mode)
{
    if (mode < kLoadingModeArchivesAndFolders || mode > kLoadingModeFoldersOnly)
    {
        return false;
    }
    s_loadingMode.store(mode, std::memory_order_relaxed);
    return true;
}
}  // namespace Plat
