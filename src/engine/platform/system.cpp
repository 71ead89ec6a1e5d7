/*
 * Answers questions about processors, memory and disk by asking the system, with a fallback where
 * it gives no usable answer. Processor counts are taken once, on first use, and kept; memory and
 * disk figures are queried anew on each call. The clipboard is the only state that callers can
 * change, and a mutex guards it.
 */
#include "engine/platform/system.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <utility>

namespace Plat
{
namespace
{
constexpr uint64_t kBytesPerMegabyte = uint64_t{1} << 20;
constexpr uint64_t kUserAddressSpaceBytes = uint64_t{1} << 47;

// Prefers the affinity mask, which respects a process confined to some processors. When the mask
// cannot be read, the count of online processors stands in, and 1 when that fails too.
int CountLogicalProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
    {
        const int count = CPU_COUNT(&set);
        if (count > 0)
        {
            return count;
        }
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

// False when the file cannot be opened or does not begin with a number.
bool ReadTopologyValue(int cpu, const char* item, long& value)
{
    std::ifstream file("/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/topology/" + item);
    return static_cast<bool>(file >> value);
}

// Distinct (package, core) pairs of the processors we may run on; 0 when the system does
// not tell.
int CountPhysicalProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0)
    {
        return 0;
    }
    // Core ids can repeat across packages, so the pair identifies a core; the set merges hardware
    // threads that share one.
    std::set<std::pair<long, long>> cores;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    {
        if (!CPU_ISSET(cpu, &set))
        {
            continue;
        }
        long package = 0;
        long core = 0;
        if (!ReadTopologyValue(cpu, "physical_package_id", package) ||
            !ReadTopologyValue(cpu, "core_id", core))
        {
            // One unreadable processor voids the whole count, since a partial count would be too
            // low.
            return 0;
        }
        cores.insert({package, core});
    }
    return static_cast<int>(cores.size());
}
}  // namespace

int GetLogicalProcessorCount()
{
    static const int count = CountLogicalProcessors();
    return count;
}

int GetPhysicalProcessorCount()
{
    static const int count = []
    {
        const int logical = GetLogicalProcessorCount();
        const int physical = CountPhysicalProcessors();
        // With 8 logical processors on 4 cores this gives 4; an unknown count of 0 falls back to
        // 8.
        return (physical > 0 && physical <= logical) ? physical : logical;
    }();
    return count;
}
}  // namespace Plat

namespace Plat::System
{
uint64_t GetPhysicalMemoryTotal()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
    {
        return 0;
    }
    // Widened to 64 bits before multiplying, and divided last, so only the final megabyte is
    // rounded down.
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) / kBytesPerMegabyte;
}

uint64_t GetPhysicalMemoryTotalAligned16()
{
    // Adding 15 before the integer division rounds up: 15987 becomes 16002, then 1000 blocks, then
    // 16000. An exact multiple stays as it is, and so does 0.
    return (GetPhysicalMemoryTotal() + 15) / 16 * 16;
}

uint64_t GetVirtualAddressSpaceTotal()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        limit.rlim_cur < kUserAddressSpaceBytes)
    {
        return static_cast<uint64_t>(limit.rlim_cur) / kBytesPerMegabyte;
    }
    // 2^47 / 2^20 = 134217728 MB.
    return kUserAddressSpaceBytes / kBytesPerMegabyte;
}

int64_t GetFreeDiskSpace(const char* path)
{
    struct statvfs info
    {
    };
    if (path == nullptr || statvfs(path, &info) != 0)
    {
        return -1;
    }
    // f_bavail counts blocks of f_frsize bytes and leaves out those reserved for privileged users.
    return static_cast<int64_t>(static_cast<uint64_t>(info.f_bavail) *
                                static_cast<uint64_t>(info.f_frsize));
}

bool InWindowsMediaCenter()
{
    return false;
}

void RelaunchWindowsMediaCenter() {}

bool InWindowsWithGoodVideoMemoryMapping()
{
    return true;
}

namespace
{
std::mutex g_clipboardMutex;  // guards g_clipboard
std::string g_clipboard;
}  // namespace

void SetClipboardText(const std::string& text)
{
    const std::lock_guard<std::mutex> lock(g_clipboardMutex);
    g_clipboard = text;
}

std::string GetClipboardText()
{
    const std::lock_guard<std::mutex> lock(g_clipboardMutex);
    return g_clipboard;
}
}  // namespace Plat::System
