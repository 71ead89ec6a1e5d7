// The application object run through the main routine on the sample data, and without it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/debug/trace.h"
#include "engine/platform/file.h"
#include "engine/platform/options.h"
#include "game/game/src/app/appmain.h"
#include "game/game/src/app/gameapp.h"

namespace fs = std::filesystem;

namespace
{
class GameAppTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_home = fs::temp_directory_path() / ("afl2_gameapp_" + std::to_string(::getpid()));
        fs::create_directories(m_home);
        m_previousDir = fs::current_path();
        Plat::File::SetUserStorageOverride((m_home / "user").string());
        const char* argv[] = {"afl2"};
        Plat::Options::SetCommandLine(1, argv);
        m_handler = dbTrace::AddHandler([this](const char* line) { m_trace.emplace_back(line); });
    }
    void TearDown() override
    {
        dbTrace::RemoveHandler(m_handler);
        fs::current_path(m_previousDir);
        Plat::File::SetUserStorageOverride("");
        fs::remove_all(m_home);
    }
    bool Traced(const std::string& text) const
    {
        for (const auto& line : m_trace)
        {
            if (line.find(text) != std::string::npos)
            {
                return true;
            }
        }
        return false;
    }

    fs::path m_home;
    fs::path m_previousDir;
    std::vector<std::string> m_trace;
    int m_handler = 0;
};

TEST_F(GameAppTest, RunsTheEmptyFrontEndOnTheSampleData)
{
    const char* source = std::getenv("AFL2_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    fs::current_path(fs::path(source) / "data");
    GameApp app;

    EXPECT_EQ(AppMain(nullptr), 0);
    EXPECT_EQ(app.GetFrameCount(), GameApp::kEmptyFrontEndFrames);
    EXPECT_EQ(app.GetLocale(), "english");
    EXPECT_TRUE(Traced("APP -- Locale 'english' loaded from 'GameAssets/Locale/english'"));
    EXPECT_TRUE(fs::exists(m_home / "user" / "Logfiles" / "trace.txt"));
}

// Without its string table the program cannot show any text, and start-up fails with the
// initialisation code.
TEST_F(GameAppTest, MissingStringTableFailsInit)
{
    fs::current_path(m_home);
    GameApp app;

    EXPECT_EQ(AppMain(nullptr), 1);
    EXPECT_EQ(app.GetFrameCount(), 0);
    EXPECT_TRUE(Traced("Game Init - Unable to load any localized text from 'GameAssets/Locale/english'!"));
}
}  // namespace
