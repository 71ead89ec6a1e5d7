// The application configuration, the locale fall-back, the user folders and their aliases.
#include "game/game/src/app/appconfig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "apptestfolder.h"
#include "engine/filesystem/bytestream.h"
#include "engine/filesystem/filepath.h"
#include "engine/platform/file.h"
#include "game/game/src/app/userfolders.h"
#include "kits/steam/steamapps.h"

namespace stdfs = std::filesystem;

namespace
{
// Stands in for the Steam client so that a test can choose the language it reports. A null
// language models a client that is present but names none, which is a different case from having
// no client at all.
class FakeSteamApps : public ISteamApps
{
public:
    explicit FakeSteamApps(const char* language) : m_language(language) {}
    bool BIsVACBanned() override { return false; }
    const char* GetCurrentGameLanguage() override { return m_language; }

private:
    // Borrowed, not copied: the text must outlive this object. The tests pass string literals or
    // null.
    const char* m_language;
};

class AppConfigTest : public AppTestFolder
{
protected:
    void SetUp() override
    {
        AppTestFolder::SetUp();
        ASSERT_TRUE(SetupUserStorage());
        // Ends in a separator, so the tests append folder names to it directly.
        m_storage = Plat::File::GetPathUserStorage();
    }
    void TearDown() override
    {
        // The fakes are locals of a test body and are gone by now, so the pointer to them must not
        // stay registered.
        SteamKit::SetAppsForTesting(nullptr);
        UserFolders::Remove();
        AppConfig::Discard();
        AppTestFolder::TearDown();
    }
    std::string m_storage;
};

TEST_F(AppConfigTest, ResolveUserPathKeepsRootedFoldersOnly)
{
    struct Case
    {
        const char* folder;
        bool underStorage;
    };
    // A drive letter counts as rooted only with a separator after it: "C:/Logs/" is kept, while
    // "D:relative\" is appended to the storage path like any plain name. An empty folder gives the
    // storage path itself.
    const Case cases[] = {
        {"Logfiles\\", true},      {"Logs2\\", true},      {"Logs2/", true},
        {"C:\\Logs\\", false},     {"C:/Logs/", false},    {"\\\\server\\share\\", false},
        {"/var/log/afl2/", false}, {"D:relative\\", true}, {"", true},
    };
    for (const Case& c : cases)
    {
        const std::string resolved = ResolveUserPath(c.folder);
        // The folder is joined exactly as given; backslashes are not converted at this stage.
        EXPECT_EQ(resolved, c.underStorage ? m_storage + c.folder : std::string(c.folder))
            << c.folder;
    }
}

TEST_F(AppConfigTest, LocaleFallsBackFromTheFileToSteamToEnglish)
{
    WriteFile("Locale.ini", "[locale]\nlang = german\n");
    FakeSteamApps polish("polish");
    SteamKit::SetAppsForTesting(&polish);
    EXPECT_EQ(AppConfig::SettleLocale(), "german");  // the file wins

    // A missing file and a file without "lang" both fall through to Steam, but each leaves its own
    // trace line.
    stdfs::remove("Locale.ini");
    EXPECT_EQ(AppConfig::SettleLocale(), "polish");
    EXPECT_TRUE(Traced("GAME -- Failed to load 'Locale.ini'"));

    WriteFile("Locale.ini", "[locale]\n");
    // Steam's name is lower-cased before use, so "TChinese" settles as "tchinese".
    FakeSteamApps upper("TChinese");
    SteamKit::SetAppsForTesting(&upper);
    EXPECT_EQ(AppConfig::SettleLocale(), "tchinese");
    EXPECT_TRUE(Traced("GAME -- Unable to load 'lang' field from 'Locale.ini'!"));

    // A language from Steam that the game does not know is dropped in favour of English.
    FakeSteamApps klingon("klingon");
    SteamKit::SetAppsForTesting(&klingon);
    EXPECT_EQ(AppConfig::SettleLocale(), "english");
    FakeSteamApps none(nullptr);
    SteamKit::SetAppsForTesting(&none);
    EXPECT_EQ(AppConfig::SettleLocale(), "english");
    SteamKit::SetAppsForTesting(nullptr);  // no Steam client
    EXPECT_EQ(AppConfig::SettleLocale(), "english");

    // A name is kept to its 63 characters.
    WriteFile("Locale.ini", "[locale]\nlang = " + std::string(80, 'x') + "\n");
    // A name from the file is not held to the known languages as Steam's is: 80 letters x are
    // accepted and merely cut to 63.
    EXPECT_EQ(AppConfig::SettleLocale(), std::string(63, 'x'));
}

TEST_F(AppConfigTest, InitializeNeedsTheEngineSettings)
{
    // Without the engine settings no instance may remain, so callers can test Instance() for null
    // after a failure.
    EXPECT_FALSE(AppConfig::Initialize());
    EXPECT_EQ(AppConfig::Instance(), nullptr);
    EXPECT_TRUE(Traced("GAME -- Failed to load 'Lumenar.ini'"));

    WriteFile("Lumenar.ini", "consoleKey = ctrl+tilde\n");
    ASSERT_TRUE(AppConfig::Initialize());
    AppConfig* config = AppConfig::Instance();
    ASSERT_NE(config, nullptr);
    std::string key;
    EXPECT_TRUE(config->GetEngineConfig().GetString("consoleKey", key));
    EXPECT_EQ(key, "ctrl+tilde");
    EXPECT_EQ(config->GetLocaleName(), "english");
    EXPECT_FALSE(config->GetLocalConfig().HasKey("PlayerProfile"));  // no Local.ini yet
}

// The user settings are saved through a temporary file renamed over the old one; a file that
// cannot be read is left alone.
TEST_F(AppConfigTest, UserSettingsAreReplacedWholeAndUnreadableOnesKept)
{
    // An empty line is enough: the engine settings file has to exist, but no key in it is
    // required.
    WriteFile("Lumenar.ini", "\n");
    ASSERT_TRUE(AppConfig::Initialize());
    AppConfig::Instance()->GetLocalConfig().SetString("PlayerProfile", "Ada");
    // Shutdown does the saving and returns whether it worked; the instance is gone afterwards.
    EXPECT_TRUE(AppConfig::Shutdown());
    EXPECT_EQ(AppConfig::Instance(), nullptr);
    const stdfs::path local = stdfs::path(m_storage) / "Settings/Local.ini";
    EXPECT_NE(ReadFile(local).find("PlayerProfile=Ada"), std::string::npos);
    EXPECT_FALSE(stdfs::exists(local.string() + ".tmp"));

    ASSERT_TRUE(AppConfig::Initialize());
    std::string name;
    EXPECT_TRUE(AppConfig::Instance()->GetLocalConfig().GetString("PlayerProfile", name));
    EXPECT_EQ(name, "Ada");
    AppConfig::Discard();

    // The section header is never closed, so parsing fails. Initialize still succeeds with usable
    // settings in memory, but Shutdown then returns false and "Bob" is not written, which keeps
    // the player's damaged file byte for byte.
    WriteFile(local, "[broken\n");
    ASSERT_TRUE(AppConfig::Initialize());
    EXPECT_TRUE(Traced("GAME -- Unable to read"));
    AppConfig::Instance()->GetLocalConfig().SetString("PlayerProfile", "Bob");
    EXPECT_FALSE(AppConfig::Shutdown());
    EXPECT_EQ(ReadFile(local), "[broken\n");
}

TEST_F(AppConfigTest, UserFoldersAreCreatedAndReachedThroughTheirAliases)
{
    ASSERT_TRUE(UserFolders::Setup());
    const struct
    {
        const char* alias;
        const char* folder;
    } folders[] = {{"LOG", "Logfiles/"},         {"SCREEN", "Screenshots/"},
                   {"SETTINGS", "Settings/"},    {"PLAYBACK", "Playback/"},
                   {"STATS", "Settings/Stats/"}, {"CACHE", "Cache/"},
                   {"SAVE", "Saved Games/"},     {"BADGES", "Badges/"}};
    for (const auto& entry : folders)
    {
        EXPECT_EQ(UserFolders::GetFolder(entry.alias), m_storage + entry.folder);
        EXPECT_TRUE(stdfs::is_directory(m_storage + entry.folder)) << entry.folder;
        // The conversion rewrites the string in place: "LOG:file.txt" becomes the storage path
        // followed by "Logfiles/file.txt".
        std::string path = std::string(entry.alias) + ":file.txt";
        ASSERT_TRUE(fs::FilePath::ConvertFromAlias(path, fs::ByteStream::ModeWrite)) << entry.alias;
        EXPECT_EQ(path, m_storage + entry.folder + "file.txt");
    }
    // Kept out of the table because it lies in the game's own data, not under the user storage.
    // The lower-case name shows that the lookup ignores case.
    EXPECT_EQ(UserFolders::GetFolder("movies"), "GameAssets/Data/Movies/");
    EXPECT_TRUE(fs::FilePath::IsAliasDefined("MOVIES"));

    UserFolders::Remove();
    for (const auto& entry : folders)
    {
        EXPECT_FALSE(fs::FilePath::IsAliasDefined(entry.alias)) << entry.alias;
    }
    EXPECT_FALSE(fs::FilePath::IsAliasDefined("MOVIES"));
    EXPECT_TRUE(stdfs::is_directory(m_storage + "Saved Games/"));  // the folders stay
    // The directories still exist here, so Setup must accept folders that are already there.
    ASSERT_TRUE(UserFolders::Setup());                             // and set up again
}

TEST_F(AppConfigTest, LogsSwitchMovesTheLogsAndConfigtestTheScreenshots)
{
    SetSwitches({"-logs", "Logs2\\", "-configtest"});
    ASSERT_TRUE(UserFolders::Setup());
    // The alias path ends in a forward slash although the switch was given with a backslash.
    EXPECT_EQ(UserFolders::GetFolder("LOG"), m_storage + "Logs2/");
    EXPECT_EQ(UserFolders::GetFolder("SCREEN"), m_storage + "Logs2/");
    // With "-configtest" the screenshots share the log folder, so their usual folder is not even
    // created.
    EXPECT_FALSE(stdfs::exists(m_storage + "Screenshots"));
    UserFolders::Remove();

    // Neither "elsewhere" nor "logs" is made by the test, so Setup has to create the whole chain.
    // A rooted folder also stays outside the user storage.
    const std::string absolute = (m_root / "elsewhere" / "logs").string() + "/";
    SetSwitches({"-logs", absolute.c_str()});
    ASSERT_TRUE(UserFolders::Setup());
    EXPECT_EQ(UserFolders::GetFolder("LOG"), absolute);
    EXPECT_TRUE(stdfs::is_directory(absolute));
    EXPECT_EQ(UserFolders::GetFolder("SCREEN"), m_storage + "Screenshots/");
}

TEST_F(AppConfigTest, FolderThatCannotBeMadeFailsAndLeavesNoAlias)
{
    // A plain file already holds the name, so the directory cannot be created.
    WriteFile(stdfs::path(m_storage) / "Playback", "a file where a folder belongs");
    EXPECT_FALSE(UserFolders::Setup());
    EXPECT_TRUE(Traced("Unable to mount alias (PLAYBACK, " + m_storage + "Playback/)!"));
    // One failing folder undoes the whole setup: the aliases of the other folders are not left
    // defined either.
    EXPECT_FALSE(fs::FilePath::IsAliasDefined("LOG"));
    EXPECT_FALSE(fs::FilePath::IsAliasDefined("SETTINGS"));
    // An alias that is not set up yields an empty string.
    EXPECT_EQ(UserFolders::GetFolder("LOG"), "");
}
}  // namespace
