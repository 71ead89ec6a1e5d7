// The application object run through the main routine: on the sample data, on scratch
// installations, with user folders that do not exist or cannot be used, and with each switch
// whose reader exists.
#include "game/game/src/app/gameapp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "apptestfolder.h"
#include "engine/filesystem/filepath.h"
#include "engine/localizer/localizer.h"
#include "engine/platform/file.h"
#include "game/game/src/app/appconfig.h"
#include "game/game/src/app/appmain.h"
#include "game/game/src/app/init/appinit.h"
#include "game/game/src/app/userfolders.h"
#include "kits/crashreporter/minidmpsender.h"

namespace stdfs = std::filesystem;

namespace
{
// What the running program looked like in its first frame.
struct Snapshot
{
    bool taken = false;
    int localizerMode = -1;
    std::string mod;
    std::string logFolder;
    std::string screenFolder;
    bool forceActive = false;
    bool developerMode = false;
    bool fileLogger = false;
};

class ProbeApp : public GameApp
{
public:
    bool Loop() override
    {
        if (!snapshot.taken)
        {
            snapshot.taken = true;
            snapshot.localizerMode = Localizer::GetOperatingMode();
            snapshot.mod = AppInit::GetSelectedModName();
            snapshot.logFolder = UserFolders::GetFolder("LOG");
            snapshot.screenFolder = UserFolders::GetFolder("SCREEN");
            snapshot.forceActive = IsForceActive();
            snapshot.developerMode = IsDeveloperMode();
            snapshot.fileLogger = GetFileLogger() != nullptr;
        }
        return GameApp::Loop();
    }
    Snapshot snapshot;
};

class GameAppTest : public AppTestFolder
{
protected:
    void TearDown() override
    {
        // Whatever a run did, it must not leave its start-up behind.
        EXPECT_EQ(AppConfig::Instance(), nullptr);
        EXPECT_FALSE(fs::FilePath::IsAliasDefined("LOG"));
        EXPECT_FALSE(fs::FilePath::IsAliasDefined("SAVE"));
        EXPECT_FALSE(fs::FilePath::IsAliasDefined("DATA"));
        AppTestFolder::TearDown();
    }
    std::string Storage() const { return m_user.string() + "/"; }
};

TEST_F(GameAppTest, RunsOnTheSampleDataAndCreatesTheUserFolders)
{
    const char* source = std::getenv("AFL2_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    stdfs::current_path(stdfs::path(source) / "data");
    ASSERT_FALSE(stdfs::exists(m_user));
    GameApp app;

    EXPECT_EQ(AppMain(nullptr), 0);
    // The sample data's run options bound the headless front end: 120 frames of the started
    // front end, after the frames its start work took on the loader thread.
    EXPECT_GE(app.GetFrameCount(), 120);
    EXPECT_EQ(app.GetFrontEndFrameCount(), 120);
    EXPECT_TRUE(Traced("APP -- 120 front-end frames run (switch 'frontendframes'), quitting"));
    EXPECT_TRUE(Traced("GameApp::Quit(0)"));
    EXPECT_EQ(app.GetLocale(), "english");
    EXPECT_TRUE(Traced("APP -- Locale 'english' loaded from 'GameAssets/Locale/english'"));
    EXPECT_TRUE(Traced("GAME -- Ashfall 2, EXE Version: 3.19, Build 6123"));
    // "Special FX" started on our settings file: one line per density level.
    EXPECT_TRUE(
        Traced("FX -- density 0: near 30, far 70, render limit 250, object limit 1500, "
               "max LOD 2"));
    EXPECT_TRUE(
        Traced("FX -- density 3: near 60, far 140, render limit 2400, object limit "
               "8000, max LOD 4"));
    for (const char* folder : {"Logfiles", "Screenshots", "Settings", "Playback", "Settings/Stats",
                               "Cache", "Saved Games", "Badges"})
    {
        EXPECT_TRUE(stdfs::is_directory(m_user / folder)) << folder;
    }
    EXPECT_EQ(app.GetTracePath(), Storage() + "Logfiles/trace.txt");
    EXPECT_NE(ReadFile(m_user / "Logfiles/trace.txt").find("INIT -- GlobalInit: MOD & Filesystem"),
              std::string::npos);
    EXPECT_EQ(ReadFile(m_user / "Logfiles/warnings.txt").rfind("-- AFL2 Warnings Log --", 0), 0u);
    // Developer traces and file lists only with their switches.
    EXPECT_FALSE(stdfs::exists(m_user / "Logfiles/VESK-trace.txt"));
    EXPECT_FALSE(stdfs::exists(m_user / "Logfiles/Files-All.txt"));
    // The user settings were saved with the script console window forgotten.
    const std::string local = ReadFile(m_user / "Settings/Local.ini");
    for (const char* key : {"vesk_xpos", "vesk_ypos", "vesk_width", "vesk_height"})
    {
        EXPECT_NE(local.find(std::string(key) + "=-1"), std::string::npos) << key;
    }
}

TEST_F(GameAppTest, StartUpFailuresGiveTheInitCode)
{
    {
        GameApp app;  // no engine settings at all
        EXPECT_EQ(AppMain(nullptr), GameApp::kExitGlobalInitFailed);
        EXPECT_EQ(app.GetFrameCount(), 0);
        EXPECT_TRUE(Traced("GAME -- Failed to load 'Lumenar.ini'"));
        EXPECT_TRUE(Traced("APP -- 'GlobalInit' failed at 'Core Systems'"));
    }
    m_trace.clear();
    {
        // Without its string table the program cannot show any text.
        WriteInstallation(false);
        GameApp app;
        EXPECT_EQ(AppMain(nullptr), GameApp::kExitGlobalInitFailed);
        EXPECT_TRUE(Traced(
            "Game Init - Unable to load any localized text from 'GameAssets/Locale/english'!"));
        EXPECT_TRUE(Traced("APP -- 'GlobalInit' failed at 'MOD & Filesystem'"));
        EXPECT_TRUE(Traced("APP -- The Application Failed to Initialize, code: 1"));
    }
}

// A mod whose data does not all mount stops the start-up with its code and the text once,
// with nothing of the mod left mounted.
TEST_F(GameAppTest, ModDataThatDoesNotMountStopsTheStartUp)
{
    WriteInstallation();
    WriteFile("AFL2.module",
              "[global]\nUIName = AFL2\nName = AFL2\nDescription = AFL2\n"
              "ModVersion = 1.0\n[data:common]\nfolder.01 = Extra\n"
              "[data:english]\narchive.01 = GameAssets\\missing.sga\n");
    WriteFile("Extra/extra.txt", "x");
    GameApp app;
    EXPECT_EQ(AppMain(nullptr), GameApp::kExitGlobalInitFailed);
    EXPECT_EQ(app.GetFrameCount(), 0);
    EXPECT_EQ(CountTraced("Unable to mount all archives.  Is your .module file out of sync"), 1);
    EXPECT_TRUE(Traced("MOD MANAGER -- 'data:english': Unable to mount archive"));
    EXPECT_TRUE(Traced("APP -- 'GlobalInit' failed at 'MOD & Filesystem'"));
    EXPECT_EQ(fs::FilePath::GetFileType("data:extra.txt"), fs::FileTypeNone);
}

// A user folder in which the program cannot make its folders stops the start-up with a
// message naming the folder, and the exit code of a failed start.
TEST_F(GameAppTest, UnusableUserFolderFailsCleanly)
{
    WriteInstallation();
    WriteFile(m_user / "Logfiles", "a file where the logs folder belongs");
    GameApp app;
    EXPECT_EQ(AppMain(nullptr), GameApp::kExitGlobalInitFailed);
    EXPECT_TRUE(Traced("GAME -- Cannot use the folder '" + Storage() + "Logfiles/'"));
    EXPECT_TRUE(Traced("Unable to mount alias (LOG, " + Storage() + "Logfiles/)!"));
    EXPECT_TRUE(Traced("APP -- 'GlobalInit' failed at 'Core Systems'"));
    EXPECT_FALSE(stdfs::exists(m_user / "Settings"));
}

TEST_F(GameAppTest, UserStorageThatCannotBeMadeFailsThePlatformSetUp)
{
    WriteInstallation();
    WriteFile(m_root / "blocker", "a file");
    Plat::File::SetUserStorageOverride((m_root / "blocker" / "user").string());
    GameApp app;
    EXPECT_EQ(AppMain(nullptr), APPEXIT_PlatformSetupFailed);
    EXPECT_TRUE(Traced("PLAT -- cannot create the user storage folder"));
    EXPECT_TRUE(Traced("APP -- The Application Failed to Initialize the Platform"));
}

// Every switch whose reader the program has: the run with it shows its effect.
TEST_F(GameAppTest, SwitchesReachTheirReaders)
{
    struct Case
    {
        std::vector<const char*> switches;
        std::function<void(const Snapshot&, const stdfs::path& user)> check;
    };
    const std::vector<Case> cases = {
        {{},
         [](const Snapshot& s, const stdfs::path& user)
         {
             EXPECT_FALSE(s.developerMode);
             EXPECT_EQ(s.localizerMode, Localizer::kModeNormal);
             EXPECT_EQ(s.mod, "AFL2");
             EXPECT_EQ(s.logFolder, (user.string() + "/") + "Logfiles/");
             EXPECT_EQ(s.screenFolder, (user.string() + "/") + "Screenshots/");
             EXPECT_FALSE(s.forceActive);
             EXPECT_FALSE(s.fileLogger);
         }},
        {{"-dev"},
         [](const Snapshot& s, const stdfs::path& user)
         {
             EXPECT_TRUE(s.developerMode);
             for (const char* file :
                  {"VESK-trace.txt", "AI-trace.txt", "Campaign-trace.txt", "Wargear-trace.txt"})
             {
                 EXPECT_TRUE(stdfs::exists(user / "Logfiles" / file)) << file;
             }
         }},
        {{"-logs", "Logs2\\"},
         [](const Snapshot& s, const stdfs::path& user)
         {
             EXPECT_EQ(s.logFolder, (user.string() + "/") + "Logs2/");
             EXPECT_TRUE(stdfs::exists(user / "Logs2/trace.txt"));
             EXPECT_FALSE(stdfs::exists(user / "Logfiles"));
         }},
        {{"-configtest"},
         [](const Snapshot& s, const stdfs::path& user)
         {
             EXPECT_EQ(s.screenFolder, s.logFolder);
             EXPECT_FALSE(stdfs::exists(user / "Screenshots"));
         }},
        {{"-filelog"},
         [](const Snapshot& s, const stdfs::path& user)
         {
             EXPECT_TRUE(s.fileLogger);
             const std::string all = ReadFile(user / "Logfiles/Files-All.txt");
             // Between start and run only the "Command DB" step, the UI's font carrier movie
             // (named by the font mapping) and "Special FX" read files of their own: the effect
             // pack's default texture as the pack is built, the fallback effect, and the default
             // texture again as the pack commits.
             EXPECT_NE(all.find("# [APP START]\nDATA:config/CommandBPDatabase.lua\n"
                                "DATA:UI/fonts/fonts_english.uid\n"
                                "Data:ART/FX/fx_invisible.dds\nData:ART/FX/badfx_empty.bfx\n"
                                "Data:ART/FX/fx_invisible.dds\n# [APP RUN]\n"),
                       std::string::npos)
                 << all;
             EXPECT_NE(all.find("# [APP STOP]\n"), std::string::npos) << all;
             for (const char* list :
                  {"Files-EngineData.txt", "Files-ModData.txt", "Files-AllData.txt"})
             {
                 EXPECT_TRUE(stdfs::exists(user / "Logfiles" / list)) << list;
             }
         }},
        {{"-loc_stamp"},
         [](const Snapshot& s, const stdfs::path&)
         {
             EXPECT_EQ(s.localizerMode, Localizer::kModeStamp);
             EXPECT_EQ(Localizer::GetOperatingMode(), Localizer::kModeNormal);  // after the run
         }},
        {{"-modname", "Vendrake"},
         [](const Snapshot& s, const stdfs::path&) { EXPECT_EQ(s.mod, "Vendrake"); }},
        {{"-forceactive"},
         [](const Snapshot& s, const stdfs::path&) { EXPECT_TRUE(s.forceActive); }},
    };
    WriteInstallation();
    WriteModule("Vendrake");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.switches.empty() ? "(none)" : c.switches.front());
        stdfs::remove_all(m_user);
        std::vector<const char*> argv{"afl2", "-frontendframes", "3"};
        argv.insert(argv.end(), c.switches.begin(), c.switches.end());
        Plat::Options::SetCommandLine(static_cast<int>(argv.size()), argv.data());
        ProbeApp app;
        ASSERT_EQ(AppMain(nullptr), 0);
        ASSERT_TRUE(app.snapshot.taken);
        c.check(app.snapshot, m_user);
    }
}

TEST_F(GameAppTest, ModFromTheUserSettingsWhenNoSwitchNamesOne)
{
    WriteInstallation();
    WriteModule("Harrowgate");
    WriteFile(m_user / "Settings/Local.ini", "currentmod = Harrowgate\n");
    SetSwitches({"-frontendframes", "3"});
    ProbeApp app;
    ASSERT_EQ(AppMain(nullptr), 0);
    EXPECT_EQ(app.snapshot.mod, "Harrowgate");
}

TEST(GameAppCrashSenderTest, SenderCarriesTheProgramsValues)
{
    const MiniDmpSender& sender = GameApp::GetCrashSender();
    EXPECT_EQ(sender.GetDatabase(), "AFL2");
    EXPECT_EQ(sender.GetApplication(), "AFL2");
    EXPECT_EQ(sender.GetVersion(), "0.0.0.0");
    EXPECT_EQ(sender.GetAppIdentifier(), "AppIdNil");
    EXPECT_EQ(sender.GetFlags(), 0x2016u);
}
}  // namespace
