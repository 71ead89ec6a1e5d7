#pragma once

// The start-up memory tests: enough physical memory, and enough memory to page into. There is
// no page file here; its size is physical memory plus swap.

#include <cstdint>

namespace Plat::SystemTests
{
inline constexpr int64_t kMinimumPhysicalMemoryMB = 500;
inline constexpr int64_t kMinimumPageFileMB = 600;

// Megabytes (2^20 bytes); -1 when unknown.
struct MemoryFigures
{
    int64_t physicalMB = -1;
    int64_t pageFileMB = -1;
};

enum class Outcome
{
    Passed,
    MemoryTooLow,
    PageFileTooLow,
};

// The machine's figures (sysinfo).
MemoryFigures QueryMemoryFigures();

// Physical memory first: known and below the minimum fails. Then, when checkPageFile is set,
// a known page file below its minimum fails. Unknown figures pass.
Outcome Run(const MemoryFigures& figures, bool checkPageFile);
}  // namespace Plat::SystemTests
