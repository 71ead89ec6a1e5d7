/*
 * Checks the machine's memory against fixed minimums in two steps. QueryMemoryFigures reads the
 * figures, leaving both at -1 when the system gives none; Run only compares, so it can be given
 * any figures.
 */
#include "engine/platform/systemtests.h"

#include <sys/sysinfo.h>

namespace Plat::SystemTests
{
namespace
{
constexpr uint64_t kBytesPerMegabyte = uint64_t{1} << 20;

int64_t ToMegabytes(uint64_t units, uint64_t unitSize)
{
    // Rounds down, so a machine just short of 500 MB counts as 499 and fails.
    return static_cast<int64_t>(units * unitSize / kBytesPerMegabyte);
}
}  // namespace

MemoryFigures QueryMemoryFigures()
{
    MemoryFigures figures;
    struct sysinfo info
    {
    };
    if (sysinfo(&info) != 0 || info.totalram == 0)
    {
        return figures;
    }
    // A unit of 0 is read as sizes given in bytes.
    const uint64_t unit = info.mem_unit != 0 ? info.mem_unit : 1;
    figures.physicalMB = ToMegabytes(info.totalram, unit);
    figures.pageFileMB = ToMegabytes(uint64_t{info.totalram} + info.totalswap, unit);
    return figures;
}

Outcome Run(const MemoryFigures& figures, bool checkPageFile)
{
    if (figures.physicalMB >= 0 && figures.physicalMB < kMinimumPhysicalMemoryMB)
    {
        return Outcome::MemoryTooLow;
    }
    if (checkPageFile && figures.pageFileMB >= 0 && figures.pageFileMB < kMinimumPageFileMB)
    {
        return Outcome::PageFileTooLow;
    }
    return Outcome::Passed;
}
}  // namespace Plat::SystemTests
