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
#include "fuzzinputfile.h"
#include "shared/userinterfaceproxies/cursormanager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzInputFile input("cursorlist", ".lua");
    const std::string& path = input.Write(data, size);
    std::vector<CursorEntry> entries(1);
    const bool read = ReadCursorList(entries, path.c_str());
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
