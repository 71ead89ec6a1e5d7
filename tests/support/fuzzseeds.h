#pragma once

// The seeds of a fuzz target are what our own writers write: a test builds them and compares
// them with the files of fuzz/corpus/<target>/, or writes those files when AFL2_WRITE_FUZZ_SEEDS
// is set. The source tree is AFL2_SOURCE_DIR.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace testsupport
{
using FuzzSeeds = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

inline void CheckFuzzSeeds(const char* target, const FuzzSeeds& seeds)
{
    const char* source = std::getenv("AFL2_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const bool write = std::getenv("AFL2_WRITE_FUZZ_SEEDS") != nullptr;
    for (const auto& [file, bytes] : seeds)
    {
        const std::filesystem::path path =
            std::filesystem::path(source) / "fuzz/corpus" / target / file;
        if (write)
        {
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
            continue;
        }
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> stored((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
        EXPECT_EQ(stored, bytes) << path;
    }
}
}  // namespace testsupport
