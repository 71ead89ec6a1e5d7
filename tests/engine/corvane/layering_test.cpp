// The simulation core reaches presentation only through interfaces the game implements: none
// of its sources includes the renderer, the audio library, the kits or the game.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace
{
TEST(CorvaneLayeringTest, IncludesNoPresentationLibrary)
{
    const char* root = std::getenv("AFL2_SOURCE_DIR");
    ASSERT_NE(root, nullptr) << "AFL2_SOURCE_DIR is set by the test registration";
    const std::filesystem::path folder = std::filesystem::path(root) / "src/engine/corvane";
    ASSERT_TRUE(std::filesystem::exists(folder));

    static const std::regex kInclude(R"(^\s*#\s*include\s*["<]([^">]+)[">])");
    static const std::regex kForbidden(R"(^(engine/(prismel|murmel)/|kits/|shared/|game/))");
    size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    {
        if (!entry.is_regular_file())
        {
            continue;
        }
        ++files;
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line))
        {
            std::smatch match;
            if (std::regex_search(line, match, kInclude))
            {
                const std::string target = match[1].str();
                EXPECT_FALSE(std::regex_search(target, kForbidden))
                    << entry.path() << " includes " << target;
            }
        }
    }
    EXPECT_GT(files, 0u);
}
}  // namespace
