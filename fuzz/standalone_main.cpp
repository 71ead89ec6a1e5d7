// The ordinary build's replay program: runs one fuzz target's entry over the files and folders
// named on the command line, so that every target is built and replayed over its seed corpus
// in the test build too. The target is the program's own name when it is called through a
// target's link (fuzz/fuzz_<name>), else the first argument:
//   fuzz_corpus <target> <file or folder>...     fuzz_<target> <file or folder>...
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzzentries.h"

namespace
{
const FuzzEntry* FindEntry(const std::string& name)
{
    for (size_t i = 0; i < kFuzzEntryCount; ++i)
    {
        if (name == kFuzzEntries[i].name)
        {
            return &kFuzzEntries[i];
        }
    }
    return nullptr;
}

int RunFile(const FuzzEntry& entry, const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    entry.run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return 1;
}
}  // namespace

int main(int argc, char** argv)
{
    int first = 1;
    const FuzzEntry* entry = FindEntry(std::filesystem::path(argv[0]).filename().string());
    if (entry == nullptr && argc > 1)
    {
        entry = FindEntry(argv[1]);
        first = 2;
    }
    if (entry == nullptr)
    {
        std::fprintf(stderr, "usage: %s <fuzz target> <file or folder>...\ntargets:", argv[0]);
        for (size_t i = 0; i < kFuzzEntryCount; ++i)
        {
            std::fprintf(stderr, " %s", kFuzzEntries[i].name);
        }
        std::fprintf(stderr, "\n");
        return 2;
    }

    int inputs = 0;
    entry->run(nullptr, 0);
    for (int i = first; i < argc; ++i)
    {
        const std::filesystem::path arg(argv[i]);
        if (std::filesystem::is_directory(arg))
        {
            for (const auto& file : std::filesystem::directory_iterator(arg))
            {
                if (file.is_regular_file())
                {
                    inputs += RunFile(*entry, file.path());
                }
            }
        }
        else if (std::filesystem::exists(arg))
        {
            inputs += RunFile(*entry, arg);
        }
    }
    std::printf("replayed %d inputs\n", inputs);
    return 0;
}
