// Start-up steps whose rules can be seen outside a whole run: the memory tests, the job
// scheduler's switches, the developer console's keys, the parental control, the rating region
// and the version record.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "apptestfolder.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/filepath.h"
#include "engine/platform/system.h"
#include "engine/platform/systemtests.h"
#include "engine/tessar/scheduler.h"
#include "game/game/src/app/appconfig.h"
#include "game/game/src/app/console/console.h"
#include "game/game/src/app/gameapp.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/app/init/appinit.h"
#include "game/game/src/gameobj/network/gamemoveslotbehavior.h"
#include "game/game/src/gameobj/replay/gamerecorder.h"
#include "game/gamemod/contentmanagement/contentmanager.h"
#include "kits/steam/steamclient.h"
#include "shared/network/core/invitationevents.h"
#include "shared/network/core/listener.h"
#include "shared/network/core/networkmanagerinternal.h"
#include "shared/network/core/newsinternal.h"
#include "shared/network/core/sessionmanager.h"
#include "shared/network/internal/interfaces/match/matchinternal.h"
#include "shared/network/internal/interfaces/party/partyinternal.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"
#include "shared/userinterfaceproxies/cursormanager.h"

namespace
{
using Figures = Plat::SystemTests::MemoryFigures;

class AppInitStepsTest : public AppTestFolder
{
};

TEST_F(AppInitStepsTest, SystemTestsRefuseTooLittleMemoryWithTheirMessages)
{
    struct Case
    {
        Figures figures;
        std::vector<const char*> switches;
        bool passes;
        const char* message;
    };
    const Case cases[] = {
        {{499, 4000}, {}, false, "Memory error"},
        {{500, 599}, {}, false, "Pagefile error"},
        {{2000, 100}, {"-disablepagefilecheck"}, true, nullptr},
        {{-1, -1}, {}, true, nullptr},  // unknown figures pass
        {{2000, 600}, {}, true, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.figures.physicalMB);
        std::vector<const char*> argv{"afl2"};
        argv.insert(argv.end(), c.switches.begin(), c.switches.end());
        Plat::Options::SetCommandLine(static_cast<int>(argv.size()), argv.data());
        m_trace.clear();
        EXPECT_EQ(AppInit::RunSystemTests(c.figures), c.passes);
        if (c.message != nullptr)
        {
            // No string table is loaded here: the message box shows the fallback texts.
            EXPECT_TRUE(Traced(std::string("PLAT -- message box 'Error': ") + c.message));
        }
        else
        {
            EXPECT_FALSE(Traced("PLAT -- message box"));
        }
    }
}

// "nomultithreading" wins over "multithreading"; the scheduler stops with the step.
TEST_F(AppInitStepsTest, TessarStartsTheSchedulerUnlessSwitchedOff)
{
    if (Plat::GetLogicalProcessorCount() < 2)
    {
        GTEST_SKIP() << "needs two logical processors";
    }
    for (const bool off : {false, true})
    {
        SetSwitches(off ? std::initializer_list<const char*>{"-multithreading", "-nomultithreading"}
                        : std::initializer_list<const char*>{});
        m_trace.clear();
        auto step = AppInit::InitTessar();
        EXPECT_EQ(step->Load(), InitList::Done);
        EXPECT_EQ(Tessar::Scheduler::GetInstance() != nullptr, !off);
        EXPECT_TRUE(
            Traced(off ? "APP - Multi-threading Disabled" : "APP - Multi-threading Enabled"));
        step->Unload();
        EXPECT_EQ(Tessar::Scheduler::GetInstance(), nullptr);
    }
}

// A missing console key or font is traced and the program goes on without a console.
TEST_F(AppInitStepsTest, ConsoleNeedsBothKeysAndNeverFailsTheStart)
{
    struct Case
    {
        const char* settings;
        const char* missing;
    };
    const Case cases[] = {
        {"consoleFont = Default\n", "GAME -- Missing 'consoleKey' from application config file."},
        {"consoleKey = Grave\n", "GAME -- Missing 'consoleFont' from application config file."},
        {"consoleKey = Grave\nconsoleFont = Default\n", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.settings);
        WriteFile("Lumenar.ini", c.settings);
        ASSERT_TRUE(SetupUserStorage());
        ASSERT_TRUE(AppConfig::Initialize());
        m_trace.clear();
        auto step = AppInit::InitConsole();
        EXPECT_EQ(step->Load(), InitList::Done);
        EXPECT_EQ(Console::Instance() != nullptr, c.missing == nullptr);
        if (c.missing != nullptr)
        {
            EXPECT_TRUE(Traced(c.missing));
        }
        else
        {
            EXPECT_EQ(Console::Instance()->GetKeyName(), "Grave");
            dbTracef("a line for the console");
            ASSERT_FALSE(Console::Instance()->GetLines().empty());
            EXPECT_NE(Console::Instance()->GetLines().back().find("a line for the console"),
                      std::string::npos);
        }
        step->Unload();
        EXPECT_EQ(Console::Instance(), nullptr);
        AppConfig::Discard();
    }
}

TEST_F(AppInitStepsTest, ParentalControlGrantsWithoutARatingService)
{
    auto step = AppInit::InitParentalControl();
    EXPECT_EQ(step->Load(), InitList::Done);
    EXPECT_TRUE(Traced("ParentalControls: No Games Explorer found."));
}

// The rating region of a country code: "GB" and "NL" in the European region (the table's
// "UK" and "ML" are no country codes), compared without case.
TEST(GameAppRatingRegionTest, CountriesMapToTheirRegions)
{
    struct Case
    {
        const char* country;
        int32_t region;
    };
    const Case cases[] = {{"FR", 1}, {"gb", 1}, {"NL", 1},   {"UK", 0}, {"ML", 0},
                          {"DE", 2}, {"AU", 3}, {"NZ", 4},   {"KR", 5}, {"CN", 6},
                          {"US", 0}, {"", 0},   {nullptr, 0}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(GameApp::GetRatingRegionForCountry(c.country), c.region)
            << (c.country != nullptr ? c.country : "(null)");
    }
}

TEST_F(AppInitStepsTest, RatingRegionFromTheSteamClientOrTheTestSwitch)
{
    GameApp app;
    EXPECT_EQ(app.GetRatingRegion(), 0);  // no client: "US"
    SteamAPI_Init();
    EXPECT_EQ(app.GetRatingRegion(), 0);  // the offline client's country
    SetSwitches({"-testRegion", "de"});
    EXPECT_EQ(app.GetRatingRegion(), 2);
    SteamAPI_Shutdown();
}

// The version record names the build, the version and the developer flag; a missing engine
// library gives checksum 0. The content catalog's volume offset goes to the network manager.
TEST_F(AppInitStepsTest, CompatibilityRecordReachesTheAdvertisementService)
{
    WriteFile("content.bin", "NISVolumeAdjust = { offset = 321 }\n");
    SetSwitches({"-dev"});
    GameApp app;
    ASSERT_TRUE(app.GetContentManager().ReadControlFile("content.bin"));
    ASSERT_NE(Net::NetworkManager::Create("AFL2", u"", 19, u"", nullptr, 0, nullptr), nullptr);
    Net::AdvertisementInterface& advertisement =
        *Net::NetworkManager::Get()->GetAdvertisementInterface();
    app.SetVersionInfo(2);
    Net::StringTriple record;
    advertisement.GetCompatibilityInfo(record);
    EXPECT_EQ(record.modVersion, "6123");
    EXPECT_EQ(record.modName, "");
    EXPECT_EQ(record.modDllFile, "");
    EXPECT_EQ(record.appBinaryCRC, 19u);
    EXPECT_EQ(record.modDllCRC, 0u);
    EXPECT_TRUE(record.isDevMode);
    EXPECT_TRUE(Traced("CalculateFileCrc - error, couldn't open file ["));
    EXPECT_EQ(Net::NetworkManagerInternal::Get()->GetSessionManager()->GetTransportParameter(),
              321);
    // An invitation reply of type 2 and answer 1 publishes the survival-mode record.
    advertisement.SetCompatibilityInfo(Net::StringTriple{});
    Net::ListenerRegistry::Dispatch(Net::ReplyToInvitationEvent(2, 1));
    advertisement.GetCompatibilityInfo(record);
    EXPECT_EQ(record.modVersion, "6123");
    Net::NetworkManager::Destroy();
}

// The network start-up gives the match the game's move behaviour: a moved player keeps his
// hero, race and colours.
TEST_F(AppInitStepsTest, NetworkGlobalGivesTheMatchTheGamesMoveBehaviour)
{
    auto step = AppInit::InitNetworkGlobal(nullptr);
    ASSERT_EQ(step->Load(), InitList::Done);
    Net::MatchInternal* match = Net::NetworkManagerInternal::Get()->GetMatch();
    ASSERT_NE(match, nullptr);
    EXPECT_NE(dynamic_cast<GameMoveSlotBehavior*>(match->GetMoveSlotBehavior()), nullptr);
    // The program's one party exists from the start.
    Net::PartyInternal* party = Net::NetworkManagerInternal::Get()->GetParty();
    ASSERT_NE(party, nullptr);
    EXPECT_EQ(party->FirstPartyID(), Net::PartyInterface::kPartyID);
    step->Unload();
}

// The network start-up hands the news interface the catalog's feed of the player's language.
TEST_F(AppInitStepsTest, NetworkGlobalHandsTheNewsInterfaceTheFeedOfTheLanguage)
{
    ContentManager content;
    ASSERT_TRUE(content.ReadControlText(
        "NewsFeeds = { { feed_language = \"german\", feed_url = \"afl2online/de.xml\" }, "
        "{ feed_language = \"English\", feed_url = \"afl2online/news/rss.xml\" } }\n"));
    const AppConfig* config = AppConfig::Instance();
    ASSERT_TRUE(config == nullptr || config->GetLocaleName() == "english");
    auto step = AppInit::InitNetworkGlobal(&content);
    ASSERT_EQ(step->Load(), InitList::Done);
    Net::NewsInternal* news = Net::NetworkManagerInternal::Get()->GetNews();
    ASSERT_NE(news, nullptr);
    EXPECT_EQ(news->GetNewsFeedAddress(), u"afl2online/news/rss.xml");
    step->Unload();
}

// The start-up's "System Config" step stops without a verified catalog (undoing its own work,
// since the list unloads only the steps that loaded) and reads the control file once the
// sample data's signed catalog is beside it.
TEST_F(AppInitStepsTest, SystemConfigStopsWithoutAVerifiedCatalog)
{
    const char* source = std::getenv("AFL2_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    for (const bool signedPair : {false, true})
    {
        SCOPED_TRACE(signedPair);
        std::filesystem::remove("content.cat");
        WriteFile("content.bin", "NISVolumeAdjust = { offset = 321 }\n");
        if (signedPair)
        {
            CopySignedContent(source);
        }
        m_trace.clear();
        ContentManager content;
        auto step = AppInit::InitSystemConfig(&content);
        const InitList::LoadResult result = step->Load();
        EXPECT_EQ(result, signedPair ? InitList::Done : InitList::Failed);
        EXPECT_EQ(Traced("Content management system isn't properly initialized."), !signedPair);
        EXPECT_EQ(content.IsLoaded(), signedPair);
        // The unsigned file's 321 is never read; the sample data's offset is 500.
        EXPECT_EQ(content.GetCinematicVolumeOffset(), 500u);
        if (result == InitList::Done)
        {
            EXPECT_NE(content.GetRatingParameters(1), RatingParameters{});
            step->Unload();
        }
    }
}

TEST_F(AppInitStepsTest, ContentCatalogKeepsDefaultsForMissingOrBadKeys)
{
    ContentManager content;
    EXPECT_FALSE(content.ReadControlFile("no-such-content.bin"));
    EXPECT_TRUE(Traced("MOD -- Failed to locate content control file."));
    WriteFile("bad.bin", "NISVolumeAdjust = { offset = -4 }\nChecksums = { DataCRC = 77 }\n");
    ASSERT_TRUE(content.ReadControlFile("bad.bin"));
    EXPECT_EQ(content.GetCinematicVolumeOffset(), ContentManager::kDefaultCinematicVolumeOffset);
    EXPECT_EQ(content.GetDataCRC(), 77u);
    WriteFile("broken.bin", "NISVolumeAdjust = {");
    EXPECT_FALSE(content.ReadControlFile("broken.bin"));
    EXPECT_FALSE(content.IsLoaded());
    EXPECT_EQ(content.GetDataCRC(), 0u);
}
}  // namespace

namespace
{
// A file that is no valid replay starts nothing and leaves the match description alone.
TEST_F(AppInitStepsTest, StartPlaybackRefusesAFileThatIsNoReplay)
{
    WriteFile(m_root / "playback/broken.rec", "not a replay");
    ASSERT_TRUE(fs::FilePath::AddAlias("playback", "hd", (m_root / "playback").string(), 100));
    GameApp app;
    app.GetGameInfo().SetGameType(GT_SINGLEPLAYER_SKIRMISH);
    ASSERT_NE(app.GetGameRecorder(), nullptr);
    EXPECT_FALSE(app.StartPlayback("playback:broken.rec"));
    EXPECT_FALSE(app.StartPlayback("playback:absent.rec"));
    EXPECT_EQ(app.GetPendingTransition(), GameApp::TRANSITION_None);
    EXPECT_EQ(app.GetGameInfo().GetGameType(), GT_SINGLEPLAYER_SKIRMISH);
    EXPECT_FALSE(app.GetGameRecorder()->IsPlaying());
    fs::FilePath::RemoveAlias("playback");
}
}  // namespace

namespace
{
// "Cursor" needs the default cursor; "Cursors" loads the list the installation carries, and
// the list's reload forgets a cursor whose picture has gone.
TEST_F(AppInitStepsTest, CursorStepsLoadTheDefaultCursorAndTheList)
{
    ASSERT_TRUE(fs::FilePath::AddAlias("DATA", "cursors",
                                       (m_root / "install/GameAssets/Data").string(), 100));
    auto cursor = AppInit::InitCursor();
    EXPECT_EQ(cursor->Load(), InitList::Failed);
    EXPECT_EQ(CursorManager::Instance(), nullptr);

    WriteInstallation(false);
    ASSERT_EQ(cursor->Load(), InitList::Done);
    ASSERT_NE(CursorManager::Instance(), nullptr);
    EXPECT_EQ(CursorManager::Instance()->GetCurrentCursor(), CursorManager::GetDefaultCursorKey());
    auto cursors = AppInit::InitModCursors();
    EXPECT_EQ(cursors->Load(), InitList::Done);
    const size_t listed = CursorManager::Instance()->GetCursorCount();
    EXPECT_GE(listed, 4u);
    const Dictionary::Key move = Dictionary::Instance().GetKey("ui-move");
    EXPECT_TRUE(CursorManager::Instance()->SetCursor(move));

    std::filesystem::remove("GameAssets/Data/UI/cursor/ui-move.tga");
    AppInit::ReloadModCursors();
    EXPECT_EQ(CursorManager::Instance()->GetCursorCount(), listed - 1);
    EXPECT_EQ(CursorManager::Instance()->FindCursor(move), nullptr);

    std::filesystem::remove("GameAssets/Data/UI/cursor/cursorlist.lua");
    m_trace.clear();
    EXPECT_EQ(cursors->Load(), InitList::Done);
    EXPECT_TRUE(Traced("GAME -- Failed to load cursor file!"));
    cursors->Unload();
    cursor->Unload();
    EXPECT_EQ(CursorManager::Instance(), nullptr);
    fs::FilePath::RemoveAlias("DATA", "cursors");
}
}  // namespace
