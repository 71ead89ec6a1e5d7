/*
 * Gives scripts functions that write memory maps, pool sizes and pool dumps to files, and one that
 * validates the pools. CreateOnce builds the library object, whose constructor adds it to
 * LuaLibMan; Register then binds the functions without an object. Both map dumps end in DumpMapTo,
 * while MemPoolSizes and MemValidate walk the list that ListPools takes at the time of the call. A
 * folder or pool name from a script is checked or cut before it becomes part of a path.
 */
#include "game/game/src/app/lua/luamemorylib.h"

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "engine/debug/trace.h"
#include "engine/filesystem/bytestream.h"
#include "engine/filesystem/filepath.h"
#include "engine/memory/mempool.h"
#include "engine/memory/memvm.h"
#include "engine/util/logfile.h"
#include "engine/velloc/lualibman.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
// A name that stays inside the log folder (an empty one is the folder itself).
bool IsPlainName(std::string_view name)
{
    return name.empty() || fs::FilePath::IsPlainFileName(name);
}

std::vector<MemPool*> ListPools()
{
    // Sized to the limit first so that MemPoolList has room to write, then cut to the count it
    // reports; a count of zero or less gives an empty list.
    std::vector<MemPool*> pools(LuaMemoryLib::kMaxPools);
    const int count = MemPoolList(pools.data(), LuaMemoryLib::kMaxPools);
    pools.resize(count > 0 ? static_cast<size_t>(count) : 0);
    return pools;
}

// Into the log folder, or a folder below it.
int DumpMapTo(std::string_view subfolder, int line)
{
    const std::string logs = LogFile::GetLogFolder();
    // Stays the result when there is no log folder, so that case is reported below like a failed
    // dump.
    int error = ENOENT;
    if (!logs.empty())
    {
        std::string folder = logs;
        // The separator is added only when missing: "logs" and "a" give "logs/a", and an empty
        // subfolder leaves "logs/".
        if (folder.back() != '/')
        {
            folder += '/';
        }
        folder += subfolder;
        error = MemVMMap(folder.c_str());
    }
    if (error != 0)
    {
        dbPrintf(
            "luamemory(%d): memmap: error dumping memory. make sure target output files are "
            "closed. error(%d)",
            line, error);
    }
    return error;
}
}  // namespace

void LuaMemoryLib::CreateOnce()
{
    static LuaMemoryLib library;
}

LuaMemoryLib::LuaMemoryLib()
{
    LuaLibMan::AddLibrary(kName, this);
}

LuaMemoryLib::~LuaMemoryLib()
{
    LuaLibMan::RemLibrary(kName, this);
}

bool LuaMemoryLib::Register(Velloc& state)
{
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "memdump", &LuaMemoryLib::MemDump));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "memdumpf", &LuaMemoryLib::MemDumpF));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "mempoolsizes", &LuaMemoryLib::MemPoolSizes));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "memtofile", &LuaMemoryLib::MemToFile));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "memvalidate", &LuaMemoryLib::MemValidate));
    return true;
}

int LuaMemoryLib::MemDump()
{
    // The number only labels the error message.
    return DumpMapTo("", 77);
}

int LuaMemoryLib::MemDumpF(const char* name)
{
    // Null is treated like an empty name and means the log folder itself.
    const std::string_view folder = name != nullptr ? name : "";
    if (!IsPlainName(folder))
    {
        dbTracef("APP -- memdumpf: refused the folder name '%.*s'", static_cast<int>(folder.size()),
                 folder.data());
        return EINVAL;
    }
    return DumpMapTo(folder, 99);
}

bool LuaMemoryLib::MemPoolSizes()
{
    LogFile log;
    if (!log.CreateLog("pooldump", "txt", LogFile::kDateStamp, LogFile::kNoCrashReport,
                       LogFile::kNoAutoNewline))
    {
        return false;
    }
    log.puts("address,poolname,inuse,max\n");
    for (MemPool* pool : ListPools())
    {
        size_t inUse = 0;
        size_t max = 0;
        MemPoolSize(pool, &inUse, &max);
        log.printf("%8llx,%s,%zu,%zu\n",
                   static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(pool)),
                   MemPoolName(pool), inUse, max);
    }
    log.Close();
    return true;
}

int LuaMemoryLib::MemToFile(const char* pool)
{
    // Only the file name uses the shortened text; the dump below gets the pool name as the script
    // gave it.
    const std::string name = std::string("memtofile_") +
                             std::string(pool != nullptr ? pool : "").substr(0, kMaxPoolNameLength);
    std::string path = LogFile::MakeFilename(name.c_str(), "csv");
    if (path.empty() || !fs::FilePath::ConvertFromAlias(path, fs::ByteStream::ModeWrite))
    {
        dbTracef("APP -- memtofile: refused the pool name '%s'", pool != nullptr ? pool : "");
        return EINVAL;
    }
    return MemVMDumpPool(pool, path.c_str());
}

int LuaMemoryLib::MemValidate()
{
    // Counts the pools that fail, so 0 means that each listed pool passed.
    int failed = 0;
    for (MemPool* pool : ListPools())
    {
        failed += MemPoolValidate(pool) ? 0 : 1;
    }
    return failed;
}
