/*
 * Checks the diagnostic dumps: the list of live blocks of a named pool as CSV, and the memory map
 * of the process. Each test writes into a temporary folder of its own and reads the files back as
 * text. The dump functions return 0 on success and an errno value or another nonzero number on
 * failure.
 */
#include "engine/memory/memvm.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/memory/mempool.h"

namespace
{
// Owns a unique temporary folder and removes it with its contents at the end of the test. It
// cannot be copied, since two owners would delete the same folder.
class ScratchFolder
{
public:
    ScratchFolder()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "afl2-memory-XXXXXX").string();
        // mkdtemp replaces the trailing X characters in the buffer itself, so the string holds the
        // real name only after the call has succeeded.
        if (mkdtemp(pattern.data()) != nullptr)
        {
            m_path = pattern;
        }
    }
    ~ScratchFolder()
    {
        // The overload with an error code does not throw on file system errors, which matters in a
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string File(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

// Returns the whole file, or an empty string if it cannot be opened; callers notice that through
// their checks on the content.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(MemVM, PoolDumpListsLiveBlocksInAddressOrder)
{
    ScratchFolder folder;
    MemPool* pool = MemPoolCreate("dump-me", kMemPoolGeneral, 0, false, 0);
    void* a = MemPoolAlloc(pool, 100);
    void* b = MemPoolAlloc(pool, 200);
    // Freed before the dump, so it must not be listed. If it were, the total would be 600 instead
    // of 100 + 200.
    MemPoolFree(pool, MemPoolAlloc(pool, 300));
    ASSERT_EQ(MemVMDumpPool("dump-me", folder.File("pool.csv").c_str()), 0);

    std::istringstream lines(ReadFile(folder.File("pool.csv")));
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, "address,size");
    uintptr_t previous = 0;
    size_t total = 0;
    int count = 0;
    while (std::getline(lines, line))
    {
        const size_t comma = line.find(',');
        ASSERT_NE(comma, std::string::npos) << line;
        // Addresses are written in hexadecimal, sizes in decimal.
        const uintptr_t address = std::stoull(line.substr(0, comma), nullptr, 16);
        EXPECT_TRUE(address == reinterpret_cast<uintptr_t>(a) ||
                    address == reinterpret_cast<uintptr_t>(b));
        // Strictly rising addresses also rule out the same block twice, so two lines mean both
        // blocks.
        EXPECT_GT(address, previous);
        previous = address;
        total += std::stoul(line.substr(comma + 1));
        ++count;
    }
    EXPECT_EQ(count, 2);
    EXPECT_EQ(total, 300u);
    MemPoolFree(pool, a);
    MemPoolFree(pool, b);
    MemPoolDestroy(pool);
}

TEST(MemVM, DumpsReportWhatWentWrong)
{
    ScratchFolder folder;
    EXPECT_EQ(MemVMDumpPool("no-such-pool", folder.File("x.csv").c_str()), ENOENT);
    EXPECT_EQ(MemVMDumpPool("Default", nullptr), EINVAL);
    // Makes sure that the pool exists, so the next failure can only come from the missing folder.
    MemPoolDefault();
    EXPECT_NE(MemVMDumpPool("Default", folder.File("missing/x.csv").c_str()), 0);
    EXPECT_EQ(MemVMMap(""), EINVAL);
    // The temporary stream is closed at the end of the statement, so the file exists before the
    // next call.
    std::ofstream(folder.File("plain-file")) << "x";
    EXPECT_NE(MemVMMap(folder.File("plain-file").c_str()), 0);  // not a folder
}

TEST(MemVM, MemoryMapGoesIntoTheFolder)
{
    ScratchFolder folder;
    // The folder does not exist yet; the call has to create it.
    ASSERT_EQ(MemVMMap(folder.File("maps").c_str()), 0);
    const std::string map = ReadFile(folder.File("maps/vmmap.txt"));
    // Linux labels the stack of the main thread this way in a process map, so the text must hold
    // real map entries.
    EXPECT_NE(map.find("[stack]"), std::string::npos);
}
}  // namespace
