/*
 * Checks how Setup picks and creates the user storage folder: an explicit override, or else the
 * XDG or home folder with the given name added. The folder and the override outlive a single call,
 * so the fixture resets both after each test.
 */
#include "engine/platform/file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "engine/platform/testsupport.h"

namespace
{
class UserStorage : public ::testing::Test
{
protected:
    void TearDown() override
    {
        Plat::File::Shutdown();
        Plat::File::SetUserStorageOverride("");
    }

    plattest::TempFolder m_folder;
};

TEST_F(UserStorage, OverrideIsCreatedWithItsParents)
{
    // Until Setup has succeeded the path is empty.
    EXPECT_EQ(Plat::File::GetPathUserStorage(), "");
    Plat::File::SetUserStorageOverride(m_folder.File("a/b"));
    ASSERT_TRUE(Plat::File::Setup("Ashfall II - Vendrake"));
    // The path comes back with a trailing slash although the override had none, so callers can
    // append a file name directly.
    EXPECT_EQ(Plat::File::GetPathUserStorage(), m_folder.File("a/b/"));
    EXPECT_TRUE(std::filesystem::is_directory(m_folder.File("a/b")));

    Plat::File::Shutdown();
    EXPECT_EQ(Plat::File::GetPathUserStorage(), "");
}

TEST_F(UserStorage, EnvironmentChoosesTheFolder)
{
    struct Case
    {
        // nullopt removes the variable and "" sets it to nothing; both must end in the home
        // folder.
        std::optional<std::string> xdgDataHome;
        std::string expected;
    };
    const std::string home = m_folder.File("home");
    const Case cases[] = {
        {m_folder.File("xdg"), m_folder.File("xdg/AFL2/")},
        {m_folder.File("xdg2/"), m_folder.File("xdg2/AFL2/")},
        // Relative or empty XDG paths are not valid and fall back to the home folder.
        {std::string("relative/data"), home + "/.local/share/AFL2/"},
        {std::string(""), home + "/.local/share/AFL2/"},
        {std::nullopt, home + "/.local/share/AFL2/"},
    };
    plattest::ScopedEnv homeEnv("HOME", home);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.xdgDataHome.value_or("(unset)"));
        plattest::ScopedEnv xdgEnv("XDG_DATA_HOME", c.xdgDataHome);
        // Setup runs again for each case without a Shutdown between, so every call has to read the
        // environment afresh.
        ASSERT_TRUE(Plat::File::Setup("AFL2"));
        EXPECT_EQ(Plat::File::GetPathUserStorage(), c.expected);
        EXPECT_TRUE(std::filesystem::is_directory(c.expected));
    }
}

TEST_F(UserStorage, FolderThatCannotBeCreatedFailsSetup)
{
    plattest::TraceCapture trace;
    // A plain file as parent makes creation fail whatever rights the test runs with.
    m_folder.Write("file", "not a folder");
    Plat::File::SetUserStorageOverride(m_folder.File("file/storage"));
    EXPECT_FALSE(Plat::File::Setup("AFL2"));
    EXPECT_EQ(Plat::File::GetPathUserStorage(), "");
    EXPECT_EQ(trace.Matching("PLAT -- cannot create the user storage folder").size(), 1u);

    // Here the target itself exists, but as a file, which must not pass for a folder.
    Plat::File::SetUserStorageOverride(m_folder.File("file"));
    EXPECT_FALSE(Plat::File::Setup("AFL2"));
}
}  // namespace
