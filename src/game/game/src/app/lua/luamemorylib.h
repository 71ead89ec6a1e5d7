#pragma once

// The Lua library "memory" of the global Lua state: dumps of the process's memory map and of
// the memory pools into the log folder, and pool validation.
//   memdump()           the memory map into the log folder ("log:")
//   memdumpf(name)      the same into the folder <name> below it (nothing added for "")
//   mempoolsizes()      the pools' names and sizes into a new log "pooldump" (".txt")
//   memtofile(pool)     one pool's blocks into "memtofile_<pool>.csv" in the log folder
//   memvalidate()       validates every pool
// At most kMaxPools pools are listed or validated. Names that would leave the log folder (a
// "..", a separator or a drive) are refused with a trace. Made once per process by the "App
// Lua" start-up step.

#include <cstddef>

#include "engine/velloc/lualibrary.h"

class LuaMemoryLib : public LuaLibrary
{
public:
    static constexpr const char* kName = "memory";
    static constexpr int kMaxPools = 127;
    static constexpr size_t kMaxPoolNameLength = 259;

    // Makes the library unless it exists.
    static void CreateOnce();

    LuaMemoryLib();
    ~LuaMemoryLib() override;

    bool Register(Velloc& state) override;

    // The library's functions; the dumps answer 0 or the error of the memory library.
    static int MemDump();
    static int MemDumpF(const char* name);
    // False when the log could not be made.
    static bool MemPoolSizes();
    static int MemToFile(const char* pool);
    // The number of pools that failed their validation.
    static int MemValidate();
};
