// Fuzz target: the cursor list reader over a fuzzed Lua file. Whatever the file holds, a list
// that does not read is empty, and every entry read names a picture inside the cursor folder.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/util/dictionary.h"
#include "shared/userinterfaceproxies/cursormanager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
// One file per process, rewritten for every input and removed at exit.
struct InputFile
{
    std::string path = (std::filesystem::temp_directory_path() /
                        ("afl2-fuzz-cursorlist-" + std::to_string(getpid()) + ".lua"))
                           .string();
    ~InputFile()
    {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
};

const std::string& InputPath()
{
    static const InputFile file;
    return file.path;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        std::ofstream out(InputPath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::vector<CursorEntry> entries(1);
    const bool read = ReadCursorList(entries, InputPath().c_str());
    if (!read && !entries.empty())
    {
        std::abort();
    }
    for (const CursorEntry& entry : entries)
    {
        if (!fs::FilePath::IsPlainFileName(Dictionary::Instance().GetString(entry.name)))
        {
            std::abort();
        }
    }
    return 0;
}
