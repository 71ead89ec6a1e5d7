// The replay driver of the ordinary build, linked into each fuzz target in libFuzzer's place:
// runs the target's entry once on no input, then on every file named on the command line and
// every file of every folder named, in name order. A crash or a sanitizer report fails the run.
//   fuzz_<target> <file or folder>...
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
bool RunFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return false;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return true;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s <file or folder>...\n", argv[0]);
        return 2;
    }
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i)
    {
        const std::filesystem::path arg(argv[i]);
        std::error_code error;
        if (std::filesystem::is_directory(arg, error))
        {
            std::vector<std::filesystem::path> files;
            for (const auto& file : std::filesystem::directory_iterator(arg))
            {
                if (file.is_regular_file())
                {
                    files.push_back(file.path());
                }
            }
            std::sort(files.begin(), files.end());
            inputs.insert(inputs.end(), files.begin(), files.end());
        }
        else if (std::filesystem::exists(arg, error))
        {
            inputs.push_back(arg);
        }
        else
        {
            std::fprintf(stderr, "no such file or folder: %s\n", argv[i]);
            return 2;
        }
    }

    LLVMFuzzerTestOneInput(nullptr, 0);
    for (const std::filesystem::path& input : inputs)
    {
        if (!RunFile(input))
        {
            return 1;
        }
    }
    std::printf("replayed %zu inputs\n", inputs.size());
    return 0;
}
