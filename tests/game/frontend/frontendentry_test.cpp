// The front end's entry routines: the licence agreement's files and the decision to show it,
// the main menu's start-up on a recording licence box and on the real box clicked through
// the UI runtime, and the campaign save list's pages and names.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/platform/input.h"
#include "engine/platform/window.h"
#include "engine/util/configfile.h"
#include "formtestsupport.h"
#include "game/game/src/frontend/scaleformfrontend/creditsscreen.h"
#include "game/game/src/frontend/scaleformfrontend/femessageboxmanager.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomcontroller.h"
#include "game/game/src/frontend/scaleformfrontend/formscreenmovie.h"
#include "game/game/src/frontend/scaleformfrontend/frontendentry.h"
#include "game/game/src/frontend/scaleformfrontend/inputboxmanager.h"
#include "game/game/src/frontend/scaleformfrontend/modaltracker.h"
#include "game/game/src/frontend/scaleformfrontend/screenmoviecalls.h"
#include "game/gameengine/ui/inputhandlerstack.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaigntestsupport.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmovieloader.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/uicontract.h"
#include "game/scaleform/uidriver.h"
#include "game/scaleform/uiscript.h"
#include "kits/gfx/runtime/gfxmoviedefimpl.h"
#include "kits/gfx/uidesc/uidescription.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "support/tempfolder.h"
#include "support/tracecapture.h"
#include "support/uiinputroad.h"

namespace
{
using formtest::RecordedMovie;

// UTF-16 little-endian bytes of ASCII text, after the byte-order mark when `mark`.
std::string LicenceBytes(const std::string& text, bool mark = true)
{
    // The mark is U+FEFF with its low byte first. Leaving it out serves two purposes: a file
    // without a mark, and extra units to append to a text that has one.
    std::string bytes = mark ? std::string("\xFF\xFE", 2) : std::string();
    for (char c : text)
    {
        // The low byte comes first and the high byte is zero, so 'T' becomes 54 00. This holds for
        // ASCII only.
        bytes.push_back(c);
        bytes.push_back('\0');
    }
    return bytes;
}

TEST(LicenceTextTest, OnlyAMarkedBoundedWholeTextReads)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        bool reads;
        std::u16string text;
    };
    // The cap covers the mark as well: kMaxLicenceTextBytes / 2 - 1 characters plus the mark's one
    // unit fill it exactly. One more unit, as in the "over the cap" case, is two bytes too many.
    const std::string atCap = LicenceBytes(std::string(kMaxLicenceTextBytes / 2 - 1, 'a'));
    // A mark without text is a valid empty agreement, while an empty file is refused. A CR goes
    // only when an LF follows it, so the lone one in "b\rc" stays. The big-endian case gives its
    // length because its bytes contain a NUL.
    const Case cases[] = {
        {"no byte-order mark", LicenceBytes("Terms", false), false, u""},
        {"big-endian mark", std::string("\xFE\xFF\0T", 4), false, u""},
        {"mark only", LicenceBytes(""), true, u""},
        {"CR LF becomes LF", LicenceBytes("a\r\nb\rc\n"), true, u"a\nb\rc\n"},
        {"odd size", LicenceBytes("ab") + "x", false, u""},
        {"a NUL unit", LicenceBytes("a") + std::string(2, '\0'), false, u""},
        {"at the cap", atCap, true, std::u16string(kMaxLicenceTextBytes / 2 - 1, u'a')},
        {"over the cap", atCap + LicenceBytes("a", false), false, u""},
        {"empty file", "", false, u""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Starts with content, so a refused text must also clear the output and not just return
        // false.
        std::u16string text = u"left over";
        EXPECT_EQ(ReadLicenceText(c.bytes, text), c.reads);
        EXPECT_EQ(text, c.text);
    }
}

TEST(LicenceVersionTest, AVersionInUseMustBeAWholeNumberInRange)
{
    struct Case
    {
        const char* text;
        bool reads;
        bool use;
        int32_t version;
    };
    // The version is checked strictly only when "use" is the boolean true: then it must be a whole
    // number from 0 to 1000000, and a string, a fraction or an infinite 1/0 fails the read. "use =
    // 1" counts as not in use, yet its version is still reported. A call such as os.exit() makes
    // the read fail instead of ending the program.
    const Case cases[] = {
        {"use = true version = 3", true, true, 3},
        {"use = true version = 0", true, true, 0},
        {"use = true version = 1000000", true, true, 1000000},
        {"use = false", true, false, -1},
        {"version = 4", true, false, 4},  // "use" missing: not in use
        {"use = 1 version = 4", true, false, 4},
        {"use = true", false, false, -1},
        {"use = true version = -1", false, false, -1},
        {"use = true version = 1.5", false, false, -1},
        {"use = true version = 1000001", false, false, -1},
        {"use = true version = 1/0", false, false, -1},
        {"use = true version = '3'", false, false, -1},
        {"use = os.exit()", false, false, -1},
        {"use = = true", false, false, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Seeded with values that no case yields, so a failed read that wrote part of its result
        // would show.
        LicenceVersionFile file{true, 77};
        ASSERT_EQ(ReadLicenceVersionText(c.text, "eula_version.lua", file), c.reads);
        if (c.reads)
        {
            EXPECT_EQ(file.use, c.use);
            EXPECT_EQ(file.version, c.version);
        }
        else
        {
            EXPECT_TRUE(file.use);  // unchanged
            EXPECT_EQ(file.version, 77);
        }
    }
}

// The agreement's files in a folder of their own, and the user settings.
class LicenceAgreementTest : public ::testing::Test
{
protected:
    // The folder is passed with its closing slash because file names are appended to it directly.
    // French is the default so that the English file acts as the fallback.
    LicenceAgreement Agreement(const std::string& language = "French") const
    {
        return LicenceAgreement(m_folder.Path() + "/", language);
    }
    void WriteVersion(const std::string& text) const { m_folder.Write("eula_version.lua", text); }
    void WriteText(const std::string& language, const std::string& bytes) const
    {
        // The language name is part of the file name the agreement searches for, for example
        // "EULA_French.txt".
        m_folder.Write("EULA_" + language + ".txt", bytes);
    }

    testsupport::TempFolder m_folder;
    ConfigFile m_settings;
};

TEST_F(LicenceAgreementTest, TheAgreementIsNeededUntilItsVersionIsStored)
{
    struct Case
    {
        const char* what;
        const char* versionFile;  // null: none
        std::optional<std::string> english;
        std::optional<std::string> french;
        std::optional<int32_t> stored;
        bool needed;
    };
    // The agreement is needed when it is in use, some text can be read, and the stored version is
    // lower than the file's or absent. A stored 4 against a file's 3 therefore counts as accepted.
    // An unreadable text or a damaged version file means no agreement, so a player isn't held up
    // by a box without terms. The oversized text has kMaxLicenceTextBytes / 2 characters, which
    // the mark pushes two bytes over the cap.
    const Case cases[] = {
        {"never seen", "use = true version = 3", LicenceBytes("E"), {}, {}, true},
        {"stored equal", "use = true version = 3", LicenceBytes("E"), {}, 3, false},
        {"stored higher", "use = true version = 3", LicenceBytes("E"), {}, 4, false},
        {"stored lower", "use = true version = 3", LicenceBytes("E"), {}, 2, true},
        {"no byte-order mark", "use = true version = 3", LicenceBytes("E", false), {}, {}, false},
        {"own language only", "use = true version = 3", {}, LicenceBytes("F"), {}, true},
        {"no text at all", "use = true version = 3", {}, {}, {}, false},
        {"not in use", "use = false version = 3", LicenceBytes("E"), {}, {}, false},
        {"no version file", nullptr, LicenceBytes("E"), {}, {}, false},
        {"damaged version", "use = true version = 99999999", LicenceBytes("E"), {}, {}, false},
        {"oversized text",
         "use = true version = 3",
         LicenceBytes(std::string(kMaxLicenceTextBytes / 2, 'x')),
         {},
         {},
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The folder is emptied for each case; otherwise a French text or a version file from an
        // earlier case would still be found.
        std::filesystem::remove_all(m_folder.Path());
        std::filesystem::create_directories(m_folder.Path());
        if (c.versionFile != nullptr)
        {
            WriteVersion(c.versionFile);
        }
        if (c.english)
        {
            WriteText("English", *c.english);
        }
        if (c.french)
        {
            WriteText("French", *c.french);
        }
        // Fresh settings drop the version that an earlier case stored.
        m_settings = ConfigFile();
        if (c.stored)
        {
            m_settings.SetInt(kLastSeenLicenceKey, *c.stored);
        }
        // A new object for each case, since an agreement keeps what it has read.
        LicenceAgreement agreement = Agreement();
        EXPECT_EQ(agreement.IsNeeded(m_settings), c.needed);
    }
}

TEST_F(LicenceAgreementTest, TheOwnLanguageComesFirstAndMissingFilesAreTraced)
{
    WriteVersion("use = true version = 2");
    WriteText("English", LicenceBytes("English terms"));
    WriteText("French", LicenceBytes("French terms\r\n"));
    // The French file wins although an English one exists, and its CR LF arrives as LF. German has
    // no file and falls back to English.
    EXPECT_EQ(Agreement("French").GetText(), u"French terms\n");
    EXPECT_EQ(Agreement("German").GetText(), u"English terms");

    std::filesystem::remove(m_folder.File("EULA_English.txt"));
    std::filesystem::remove(m_folder.File("eula_version.lua"));
    testsupport::TraceCapture traces;
    // Made after the files are gone and the capture has begun: an agreement that had already read
    // them would neither miss them nor trace it.
    LicenceAgreement agreement = Agreement("German");
    EXPECT_EQ(agreement.GetText(), u"");
    EXPECT_EQ(agreement.GetVersion(), -1);
    // The text and the version file fail separately, each with one trace, although the text was
    // searched for in two languages.
    EXPECT_EQ(traces.Count("Invalid eula files and unable to fallback to default."), 1u);
    EXPECT_EQ(traces.Count("EULA - Can't find file '" + m_folder.Path() + "/eula_version.lua'"),
              1u);
}

TEST_F(LicenceAgreementTest, TheFilesAreReadOnceForTheRun)
{
    WriteVersion("use = true version = 2");
    WriteText("English", LicenceBytes("First"));
    LicenceAgreement agreement = Agreement("English");
    EXPECT_EQ(agreement.GetText(), u"First");
    EXPECT_EQ(agreement.GetVersion(), 2);
    // Both files change on disk, yet the object keeps answering from its first read. The text
    // shown and the version stored on acceptance thus belong together for the whole run.
    WriteVersion("use = true version = 5");
    WriteText("English", LicenceBytes("Second"));
    EXPECT_EQ(agreement.GetText(), u"First");
    EXPECT_EQ(agreement.GetVersion(), 2);
}

// The start-up on a recording licence box.
class MainMenuStartTest : public LicenceAgreementTest
{
protected:
    // The members are built before this body runs, so m_agreement exists before its files do. That
    // works because the agreement reads them on first use and not in its constructor.
    MainMenuStartTest()
    {
        WriteVersion("use = true version = 7");
        WriteText("English", LicenceBytes("Terms\r\nof use"));
        // The start-up data holds plain pointers to the fixture's members. A test swaps one, or
        // sets it to null, to take a part away.
        m_start.agreement = &m_agreement;
        m_start.settings = &m_settings;
        m_start.box = &m_box;
    }
    RecordingMovieView& Recording() const { return m_host.Recording(); }
    // Counts the clicks and stops there; the tests call AcceptLicence themselves to look at its
    // result.
    void OnAccept(const char*) { ++m_accepts; }

    // The folder is a member of the base class and so already exists when this path is built.
    LicenceAgreement m_agreement{m_folder.Path() + "/", "English"};
    RecordedMovie m_host;
    int32_t m_accepts = 0;
    // Stands after the host whose view it uses and after the counter that its delegate changes.
    LicenceAgreementBox m_box{m_host.view.Get(),
                              fastdelegate::MakeDelegate(this, &MainMenuStartTest::OnAccept)};
    MainMenuStart m_start;
    // -1 stands for no warning box. The start-up writes the id of the box it opens here and uses
    // it on a later call to see that the box is still open.
    int32_t m_warningBox = -1;
};

TEST_F(MainMenuStartTest, TheAgreementShowsAndAcceptingStoresItsVersion)
{
    testsupport::TraceCapture traces;
    // A new box starts hidden; running the start-up is what brings it up.
    EXPECT_FALSE(m_box.IsVisible());
    EXPECT_EQ(RunMainMenuStart(m_start, m_warningBox), MainMenuStartResult::LicenceShown);
    EXPECT_EQ(traces.Count("FE -- Licence agreement 7 shown"), 1u);
    EXPECT_TRUE(m_box.IsVisible());
    // The text goes to the movie before the box is judged visible, with the file's CR LF already
    // turned into LF.
    EXPECT_EQ(*Recording().LastInvokeArgs("Receive_SetEULAText"),
              std::vector<GFxStoredValue>{GFxStoredValue::StringW(u"Terms\nof use")});
    EXPECT_EQ(*Recording().LastInvokeArgs("Receive_SetEULAVisible"),
              std::vector<GFxStoredValue>{GFxStoredValue::Bool(true)});

    // The box's button reaches the delegate it was made with.
    Recording().RaiseFSCommand(LicenceAgreementBox::kAcceptEvent, "");
    EXPECT_EQ(m_accepts, 1);

    // Accepting stores the version, hides the box and then goes on with the rest of the start-up.
    // No hardware flag is set here, so that rest yields Nothing.
    EXPECT_EQ(AcceptLicence(m_start, m_warningBox), MainMenuStartResult::Nothing);
    EXPECT_EQ(traces.Count("FE -- Licence agreement 7 accepted"), 1u);
    // Holds 0 beforehand, so the 7 can only come from the settings.
    int32_t stored = 0;
    ASSERT_TRUE(m_settings.GetInt(kLastSeenLicenceKey, stored));
    EXPECT_EQ(stored, 7);
    EXPECT_FALSE(m_box.IsVisible());
    EXPECT_EQ(*Recording().LastInvokeArgs("Receive_SetEULAVisible"),
              std::vector<GFxStoredValue>{GFxStoredValue::Bool(false)});
    // Shown once; the next start-up finds it accepted.
    EXPECT_EQ(RunMainMenuStart(m_start, m_warningBox), MainMenuStartResult::Nothing);
    // Still one call: the second start-up found version 7 stored and didn't send the text again.
    EXPECT_EQ(Recording().InvokeCount("Receive_SetEULAText"), 1u);
}

TEST_F(MainMenuStartTest, TheHardwareWarningWaitsForTheAgreement)
{
    RecordedMovie boxesHost;
    // The box manager asks its movie to create a clip for the box and gets back a clip name; the
    // recording view needs a prepared answer for that.
    boxesHost.Recording().SetAnswer("Receive_CreateMessageBox", GFxStoredValue::String("mb"));
    ModalTracker modal;
    FEMessageBoxManager boxes(boxesHost.view.Get(), &modal);
    m_start.boxes = &boxes;
    m_start.deviceFlags = kHardwareWarningDeviceFlag;

    // The licence comes first and ends the start-up there, although the device flag is already
    // set. The warning is due only when the licence has been accepted.
    EXPECT_EQ(RunMainMenuStart(m_start, m_warningBox), MainMenuStartResult::LicenceShown);
    EXPECT_FALSE(boxes.HasMessageBoxes());
    // The same call that stores the acceptance opens the warning and writes its id to
    // m_warningBox.
    EXPECT_EQ(AcceptLicence(m_start, m_warningBox), MainMenuStartResult::HardwareWarningShown);
    ASSERT_GE(m_warningBox, 0);
    EXPECT_NE(boxes.FindBox(m_warningBox), nullptr);
    // Shown again while open: still the one box.
    EXPECT_EQ(RunMainMenuStart(m_start, m_warningBox), MainMenuStartResult::Nothing);
    // The id left in m_warningBox leads to the open box, so the second start-up adds none.
    EXPECT_EQ(boxes.GetBoxCount(), 1u);

    // Without the flag nothing shows.
    m_start.deviceFlags = ~kHardwareWarningDeviceFlag;
    // A fresh id: with m_warningBox the open box alone would explain why nothing shows.
    int32_t none = -1;
    EXPECT_EQ(RunMainMenuStart(m_start, none), MainMenuStartResult::Nothing);
    EXPECT_EQ(none, -1);
    boxes.DeleteAllMessageBoxes();
}

TEST_F(MainMenuStartTest, WithoutUserSettingsTheAgreementWaits)
{
    // Without settings an acceptance couldn't be stored and the box would return at every start,
    // so the text isn't even sent.
    m_start.settings = nullptr;
    EXPECT_EQ(RunMainMenuStart(m_start, m_warningBox), MainMenuStartResult::Nothing);
    EXPECT_EQ(Recording().InvokeCount("Receive_SetEULAText"), 0u);
}

// The real licence box from the sample data, clicked through the input road.
class LicenceBoxClickTest : public ::testing::Test
{
protected:
    // The helper makes fatal assertions of its own. Those only leave the helper, so this wrapper
    // is needed to end SetUp as well and keep the test body from running on a half-opened road.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(testsupport::OpenUIInputRoad("licencetest")); }
    void TearDown() override { testsupport::CloseUIInputRoad("licencetest"); }

public:
    // Public because the test body is a class derived from this one and takes the address as
    // &LicenceBoxClickTest::OnAccept, which C++ refuses for a protected member of a base. It
    // accepts for real, so a click reaches the settings without help from the test.
    void OnAccept(const char*) { AcceptLicence(m_start, m_warningBox); }

protected:
    testsupport::TempFolder m_folder;
    ConfigFile m_settings;
    MainMenuStart m_start;
    int32_t m_warningBox = -1;
};

TEST_F(LicenceBoxClickTest, TheSampleAgreementIsAcceptedByItsButton)
{
    // The sample data's own files, by their aliased names.
    LicenceAgreement agreement(kLicenceFolder, "English");
    // These checks concern the sample data: with a missing or unused agreement the start-up would
    // show nothing, and the later failure would look like a fault of the box.
    ASSERT_TRUE(agreement.IsInUse());
    ASSERT_GE(agreement.GetVersion(), 0);
    ASSERT_FALSE(agreement.GetText().empty());
    EXPECT_EQ(agreement.GetText().find(u'\r'), std::u16string::npos);

    auto* box =
        new LicenceAgreementBox(fastdelegate::MakeDelegate(this, &LicenceBoxClickTest::OnAccept));
    // The box loads its movie by itself here, not from a recording view, so a missing movie file
    // shows at this point.
    ASSERT_TRUE(box->HasMovieView());
    // The manager takes the box in and updates it each frame; the test doesn't delete it.
    SFMovieManager::Instance()->AddMovie(box, LicenceAgreementBox::kLayer);
    m_start.agreement = &agreement;
    m_start.settings = &m_settings;
    m_start.box = box;
    ASSERT_EQ(RunMainMenuStart(m_start, m_warningBox), MainMenuStartResult::LicenceShown);

    UIScript script;
    std::string error;
    // The first step waits until the box's movie is there, the second clicks the accept button by
    // its widget path. A script that can't be read puts its reason in the error text.
    ASSERT_TRUE(
        ReadUIScriptText("step { frame = 1, wait = 'ui/movies/front_end/eula_box' }\n"
                         "step { frame = 3, click = 'eula_box:/box/button_accept' }\n",
                         "t.lua", script, error))
        << error;
    UIDriver driver(std::move(script));
    SFMovieManager::Instance()->RelayoutAll();
    // Input is polled and dispatched before the movies update, and the driver runs last, so input
    // it queues is handled in the next round. Ten rounds leave time for that after the step of
    // frame 3, and a failed step ends the loop early.
    for (int32_t frame = 0; frame < 10 && !driver.HasFailed(); ++frame)
    {
        Plat::Input::Poll();
        InputHandlerStack::Instance()->DispatchEvents();
        SFMovieManager::Instance()->Update(1.0f / 30.0f);
        driver.RunFrame(-1);
    }
    ASSERT_FALSE(driver.HasFailed()) << driver.GetError();
    EXPECT_TRUE(driver.IsDone());
    int32_t stored = -1;
    // The stored version shows that the click went all the way: through the input handlers to the
    // button, from its event to the delegate, and on to AcceptLicence.
    ASSERT_TRUE(m_settings.GetInt(kLastSeenLicenceKey, stored));
    EXPECT_EQ(stored, agreement.GetVersion());
    EXPECT_FALSE(box->IsVisible());
    EXPECT_FALSE(agreement.IsNeeded(m_settings));
}

// The credits over the options screen, on recording views in the movie manager.
TEST(CreditsOverScreenTest, TheScreenHidesWhileTheCreditsRollAndShowsAfter)
{
    SFMovieManager::Create();
    SFMovieManager* movies = SFMovieManager::Instance();
    RecordedMovie optionsHost;
    auto* options = new FormScreenMovie(optionsHost.view.Get(), "options_form");
    movies->AddMovie(options, FormScreenMovie::kLayer);
    // The added movie goes through an update of zero seconds before the test works with it; the
    // credits below get the same.
    movies->Update(0.0f);
    options->SetVisible(true);

    // Without a credits screen the screen stays.
    EXPECT_FALSE(ShowCreditsOverScreen("options_form"));
    // A call that finds no credits must not hide the screen first, as nothing would bring it back.
    EXPECT_TRUE(options->IsVisible());

    RecordedMovie creditsHost;
    auto* credits = new CreditsScreen(creditsHost.view.Get());
    // The test needs no credits text, because the end is raised by hand below.
    credits->SetCreditsFile("missing:credits.lua");
    movies->AddMovie(credits, CreditsScreen::kLayer);
    movies->Update(0.0f);
    ASSERT_TRUE(ShowCreditsOverScreen("options_form"));
    EXPECT_FALSE(options->IsVisible());
    EXPECT_TRUE(credits->IsVisible());

    // The movie's own signal that the credits have ended. It runs the finished delegate, which
    // hides the credits and shows the options screen again.
    creditsHost.Recording().RaiseFSCommand("Send_OnCreditsDone", "");
    EXPECT_TRUE(options->IsVisible());
    EXPECT_FALSE(credits->IsVisible());
    // The delegate is dropped after use, so credits started from elsewhere later don't bring this
    // screen up.
    EXPECT_FALSE(credits->HasFinishedDelegate());
    // The movies end here while the hosts, and with them the recording views, are still in scope.
    SFMovieManager::Destroy();
}

// Child panels and lists of a form on a recording view.
class FormRoutinesTest : public ::testing::Test
{
protected:
    // Links both directions by hand, as no registry does it here: the parent's list finds the
    // child by its id, and the child's pointer leads back to the parent.
    FormRoutinesTest()
    {
        m_form.SetNames("_root.menu", "forms/main_menu.swf", "main_menu");
        m_child.SetNames("_root.menu.cine", "forms/cinematics.swf", "cinematics");
        m_form.AddChild(&m_child);
        m_child.SetParent(&m_form);
    }
    // The child is declared last and so destroyed first. Unlinking it here keeps the parent from
    // holding a pointer to a destroyed form.
    ~FormRoutinesTest() override { m_form.RemoveChild(&m_child); }
    RecordingMovieView& Recording() const { return m_host.Recording(); }

    RecordedMovie m_host;
    BaseForm m_form{&m_host.movie};
    BaseForm m_child{&m_host.movie};
};

TEST_F(FormRoutinesTest, CinematicsOpenOnlyWithoutAMessageBox)
{
    // Hidden first, so that a later visible clip proves that the call opened it.
    m_child.SetClipVisible(false);
    SFMovieManager::Create();
    RecordedMovie boxesHost;
    boxesHost.Recording().SetAnswer("Receive_CreateMessageBox", GFxStoredValue::String("mb"));
    auto* boxes = new FEMessageBoxManager(boxesHost.view.Get(), nullptr);
    // OpenCinematics gets nothing but the form, so it has to find the box manager among the
    // movies.
    SFMovieManager::Instance()->AddMovie(boxes, FEMessageBoxManager::kLayer);
    SFMovieManager::Instance()->Update(0.0f);
    const int32_t box = boxes->CreateSimpleMessageBox(LocString(), LocString(), 1, 0);
    {
        testsupport::TraceCapture traces;
        EXPECT_FALSE(OpenCinematics(m_form));
        EXPECT_EQ(
            traces.Count("MainMenuForm::OnClickCinematics - ignored. There is a message box."), 1u);
        EXPECT_FALSE(m_child.IsClipVisible());
    }
    // Deactivating the box is enough to lift the block.
    boxes->DeactivateMessageBox(box);
    EXPECT_TRUE(OpenCinematics(m_form));
    EXPECT_TRUE(m_child.IsClipVisible());
    SFMovieManager::Destroy();

    // A menu without the child shows nothing.
    m_form.RemoveChild(&m_child);
    EXPECT_FALSE(OpenCinematics(m_form));
    // Linked again because the fixture's destructor removes the child once more.
    m_form.AddChild(&m_child);
}

TEST_F(FormRoutinesTest, TheLeaderboardIsRequestedOnceAndShownEachTime)
{
    // A second click must show the frame again without queuing another request for it. Two
    // requests for one frame would leave one over once the frame's form has been made.
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_TRUE(OpenLeaderboard(m_form));
    }
    ASSERT_EQ(m_form.GetChildRequests().size(), 1u);
    EXPECT_EQ(m_form.GetChildRequests()[0].formId, kLeaderboardFrame);
    // The leaderboard needs no start data, so the request carries the form id alone.
    EXPECT_EQ(m_form.GetChildRequests()[0].initData, nullptr);
    EXPECT_EQ(Recording().InvokeCount("_root.menu.Receive_ShowLeaderboard"), 2u);
}

TEST_F(FormRoutinesTest, AnnouncementsSendThreeTextsAndAPictureEach)
{
    const std::vector<NewsAnnouncement> news = {
        {{u"Patch", u"Notes", u"Now"}, "news_1"},
        {{u"", u"Event", u"Soon"}, "news_2"},
    };
    EXPECT_TRUE(PopulateAnnouncements(m_form, news));
    // The items are laid end to end, four values each, so two announcements give eight arguments.
    // An empty text is still sent: leaving out the second headline would move every value behind
    // it one place forward.
    const std::vector<GFxStoredValue> expected = {
        GFxStoredValue::StringW(u"Patch"),
        GFxStoredValue::StringW(u"Notes"),
        GFxStoredValue::StringW(u"Now"),
        GFxStoredValue::String(FEHelpers::MakeUITextureUrl("news_1")),
        GFxStoredValue::StringW(u""),
        GFxStoredValue::StringW(u"Event"),
        GFxStoredValue::StringW(u"Soon"),
        GFxStoredValue::String(FEHelpers::MakeUITextureUrl("news_2")),
    };
    EXPECT_EQ(*Recording().LastInvokeArgs("_root.menu.Receive_PopulateAnnouncements"), expected);
    // The name is appended as it stands; its forward slashes aren't turned into backslashes.
    EXPECT_EQ(MakeUITexturePath("generic/fe/x"), "data:UI\\textures\\generic/fe/x");
}

TEST_F(FormRoutinesTest, ClosingHandlersHideTheChildAfterTheirStep)
{
    // The numbers go to the child's clip in the order given, unsorted, and the child is hidden
    // afterwards.
    CloseChildWithMapList(m_child, {4, 1, 7});
    EXPECT_FALSE(m_child.IsClipVisible());
    const std::vector<GFxStoredValue> maps = {GFxStoredValue::Number(4), GFxStoredValue::Number(1),
                                              GFxStoredValue::Number(7)};
    EXPECT_EQ(*Recording().LastInvokeArgs("_root.menu.cine.Receive_UpdateMapList"), maps);

    SFMovieManager::Create();
    RecordedMovie chatHost;
    auto* chat = new SFMovie(chatHost.view.Get(), "chat_channels");
    // The handler knows the chat movie by its panel slot only, so the id has to be entered before
    // the call.
    SetPanelMovieID(PanelMovieIDs::kChatChannels, chat->GetMovieId());
    SFMovieManager::Instance()->AddMovie(chat, 3);
    SFMovieManager::Instance()->Update(0.0f);
    // Hidden beforehand, so that its visibility after the call is the handler's work.
    chat->SetVisible(false);
    m_child.SetClipVisible(true);
    CloseChildShowingChatLobby(m_child);
    EXPECT_TRUE(chat->IsVisible());
    EXPECT_FALSE(m_child.IsClipVisible());
    // The slot table is global and outlives the movie manager. Without this, a later test would
    // find the id of a movie that is gone.
    ClearPanelMovieID(PanelMovieIDs::kChatChannels);
    SFMovieManager::Destroy();

    m_child.SetClipVisible(true);
    CloseChildWithClick(m_child);
    EXPECT_FALSE(m_child.IsClipVisible());
    EXPECT_EQ(GetCurrentProfileNameText(), "");  // no profiles in this test
}

TEST(ReplayNamePromptTest, AnEmptyNameAsksAgainAndAFailedSaveKeepsTheButton)
{
    RecordedMovie formHost;
    BaseForm form(&formHost.movie);
    form.SetNames("_root.post", "forms/mp_postgame.swf", "mp_postgame");
    RecordedMovie inputHost;
    RecordingMovieView& input = inputHost.Recording();
    InputBoxManager inputs(inputHost.view.Get(), nullptr);
    ReplayNamePrompt prompt(form, nullptr, &inputs);
    // Asking puts the input box up at once. Its third argument is the longest name allowed, so the
    // movie can limit the typing itself.
    ASSERT_TRUE(prompt.Ask());
    ASSERT_NE(input.LastInvokeArgs("Receive_PopulateInputBox"), nullptr);
    EXPECT_EQ((*input.LastInvokeArgs("Receive_PopulateInputBox"))[2],
              GFxStoredValue::Number(ReplayNamePrompt::kMaxNameLength));

    // An empty name: the box asks again.
    input.SetAnswer("Receive_GetInputText", GFxStoredValue::String(""));
    // The click carries no text. The manager fetches it with Receive_GetInputText, which is why
    // the answer is set before the click.
    input.RaiseFSCommand("OnClickOk", "");
    EXPECT_EQ(input.InvokeCount("Receive_PopulateInputBox"), 2u);
    EXPECT_TRUE(inputs.IsShown());
    // The repeated question replaces the answered one; questions don't pile up.
    EXPECT_EQ(inputs.GetPendingCount(), 1u);

    // A name without a recorder to save from: traced, the button stays.
    input.SetAnswer("Receive_GetInputText", GFxStoredValue::String("Final battle"));
    {
        testsupport::TraceCapture traces;
        input.RaiseFSCommand("OnClickOk", "");
        EXPECT_EQ(traces.Count("FE -- The replay could not be saved"), 1u);
    }
    // The button on the post-game form is switched only after a successful save, so a player can
    // try again. The saved path stays empty for the same reason.
    EXPECT_EQ(formHost.Recording().InvokeCount("_root.post.Receive_SetSaveReplayEnabled"), 0u);
    EXPECT_EQ(prompt.GetSavedPath(), "");
    // Still two: a failed save doesn't open the box again, unlike an empty name.
    EXPECT_EQ(input.InvokeCount("Receive_PopulateInputBox"), 2u);

    // A cancel does nothing further.
    ASSERT_TRUE(prompt.Ask());
    input.RaiseFSCommand("OnClickClose", "");
    // The third call comes from the new Ask; cancelling adds none, although it leaves the name as
    // empty as before.
    EXPECT_EQ(input.InvokeCount("Receive_PopulateInputBox"), 3u);
    EXPECT_FALSE(inputs.IsShown());
}

TEST(LayerIsolationTest, OnlyLayerEightShowsWhileRequestedAndTheRestComesBack)
{
    SFMovieManager::Create();
    SFMovieManager& movies = *SFMovieManager::Instance();
    EXPECT_TRUE(movies.IsLayerVisible(5));  // not made yet
    // Layer 3 is hidden by other hands than the isolation's, so the restore at the end has to
    // leave it hidden.
    movies.SetLayerVisible(3, false);
    movies.SetLayerVisible(LayerIsolation::kIsolatedLayer, false);
    movies.Update(0.0f);
    // One digit for each layer with layer 0 on the left, so "111011110111" means that layers 3 and
    // 8 are hidden. Layer 11 is included to see that it is left alone.
    auto shown = [&movies]
    {
        std::string layers;
        for (int32_t layer = 0; layer <= 11; ++layer)
        {
            layers += movies.IsLayerVisible(layer) ? '1' : '0';
        }
        return layers;
    };
    ASSERT_EQ(shown(), "111011110111");

    LayerIsolation isolation;
    isolation.SetRequested(true);
    // SetRequested only notes the wish; the layers change in Update, and the test reads them after
    // the movie manager's own update.
    isolation.Update(movies);
    movies.Update(0.0f);
    EXPECT_TRUE(isolation.HasSavedState());
    EXPECT_EQ(shown(), "000000001001");  // layer 11 is not the front end's
    // Saving again at this point would record the isolated picture, and the restore would then
    // leave the other layers hidden.
    isolation.Update(movies);            // saved already: the first state is kept
    movies.Update(0.0f);

    isolation.SetRequested(false);
    isolation.Update(movies);
    movies.Update(0.0f);
    EXPECT_FALSE(isolation.HasSavedState());
    // Exactly the state from before the request: layer 3 is still hidden, and layer 8 is hidden
    // again.
    EXPECT_EQ(shown(), "111011110111");

    // With layer 8 showing already, a request saves nothing and changes nothing.
    movies.SetLayerVisible(LayerIsolation::kIsolatedLayer, true);
    movies.Update(0.0f);
    isolation.SetRequested(true);
    isolation.Update(movies);
    movies.Update(0.0f);
    // Nothing was saved, so ending this request has nothing to restore. Layer 3 alone stays
    // hidden.
    EXPECT_FALSE(isolation.HasSavedState());
    EXPECT_EQ(shown(), "111011111111");
    SFMovieManager::Destroy();
}

// After the campaign: the credits, then the form manager's movie again.
TEST(CreditsAfterCampaignTest, TheFormManagerShowsAgainWhenTheCreditsEnd)
{
    // Both ways must end with the form manager showing: after the credits when there is such a
    // screen, at once when there is none. Otherwise the player would be left without a menu.
    for (bool withCredits : {true, false})
    {
        SCOPED_TRACE(withCredits ? "credits" : "no credits");
        SFMovieManager::Create();
        SFMovieManager* movies = SFMovieManager::Instance();
        RecordedMovie formsHost;
        auto* forms = new SFMovie(formsHost.view.Get(), "formmanager");
        // The routine finds the movie through this slot, as it is passed no pointer to it.
        SetPanelMovieID(PanelMovieIDs::kFormManager, forms->GetMovieId());
        movies->AddMovie(forms, 2);
        RecordedMovie creditsHost;
        CreditsScreen* credits = nullptr;
        if (withCredits)
        {
            credits = new CreditsScreen(creditsHost.view.Get());
            credits->SetCreditsFile("missing:credits.lua");
            movies->AddMovie(credits, CreditsScreen::kLayer);
        }
        movies->Update(0.0f);
        // Stands for the state during a campaign, when the front end is hidden.
        forms->SetVisible(false);

        ShowCreditsAfterCampaign(nullptr);
        if (withCredits)
        {
            EXPECT_TRUE(credits->IsVisible());
            EXPECT_FALSE(forms->IsVisible());
            // Until this signal the forms stay hidden behind the credits.
            creditsHost.Recording().RaiseFSCommand("Send_OnCreditsDone", "");
            EXPECT_FALSE(credits->IsVisible());
        }
        EXPECT_TRUE(forms->IsVisible());
        // Emptied in each round, since the table would carry the id of a destroyed movie into the
        // next one.
        ClearPanelMovieID(PanelMovieIDs::kFormManager);
        SFMovieManager::Destroy();
    }
}

TEST(LicenceBoxMovie, OurDescriptionAnswersEveryCallTheBoxMakes)
{
    GFxMovieData movie;
    std::string error;
    // Loads the description from the sample data without a view; the contract is checked against
    // the description alone.
    ASSERT_TRUE(LoadUIDescriptionFile(
        std::string(AFL2_SAMPLE_DATA) + "/UI/movies/front_end/eula_box.uid", movie, error))
        << error;
    UIContract contract;
    // Lists what the box relies on: the widgets it uses, the functions it calls in the movie and
    // the event the movie sends back. A new call in the box belongs in this list too.
    contract.widgetPaths = {"/box", "/box/text", "/box/button_accept"};
    contract.calls = {"Receive_SetEULAText", "Receive_SetEULAVisible"};
    contract.events = {LicenceAgreementBox::kAcceptEvent};
    // Compared with an empty list, and not by its size, so that a failure prints the entries that
    // don't match.
    EXPECT_EQ(CheckUIContract(movie, contract, nullptr), std::vector<std::string>{});
}

TEST(CampaignPageTest, FivePerPageTheLastPageShowsTheRest)
{
    struct Case
    {
        const char* page;
        int32_t count;
        bool shown;
        int32_t first;
        int32_t last;
    };
    // Pages count from 0 and saves from 1: first = page * 5 + 1, and last = first + 4 or the
    // count, whichever is smaller. Page "2" of 12 gives 11 to 12; page "3" would start at 16 and
    // is refused. The text must be a whole number and nothing else, so "1 ", "" and a number too
    // large are refused as well.
    const Case cases[] = {
        {"0", 12, true, 1, 5},
        {"1", 12, true, 6, 10},
        {"2", 12, true, 11, 12},
        {"3", 12, false, 0, 0},
        {"-1", 12, false, 0, 0},
        {"x", 12, false, 0, 0},
        {"", 12, false, 0, 0},
        {"1 ", 12, false, 0, 0},
        {"0", 5, true, 1, 5},
        {"1", 5, false, 0, 0},
        {"1", 6, true, 6, 6},
        {"0", 0, false, 0, 0},
        {"99999999999", 12, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.page) + " of " + std::to_string(c.count));
        CampaignPage page;
        // The page is compared only when it is shown; after a refusal its content isn't to be
        // relied on.
        ASSERT_EQ(GetCampaignPage(c.page, c.count, page), c.shown);
        if (c.shown)
        {
            EXPECT_EQ(page.first, c.first);
            EXPECT_EQ(page.last, c.last);
        }
    }
}

TEST(CampaignPageTest, ThePageTextIsSentOnlyForAPageOfSaves)
{
    RecordedMovie host;
    BaseForm form(&host.movie);
    form.SetNames("_root.saves", "forms/campaign_save_game_selection_form.swf",
                  "campaign_save_game_selection_form");
    EXPECT_TRUE(SetPageText(form, "2", 12));
    EXPECT_EQ(host.Recording().InvokeCount("_root.saves.SetPageText"), 1u);
    // Page "3" of 12 holds no save. The call sends nothing, so the movie keeps the text it had,
    // and the count stays at 1.
    EXPECT_FALSE(SetPageText(form, "3", 12));
    EXPECT_EQ(host.Recording().InvokeCount("_root.saves.SetPageText"), 1u);
}

// New campaigns over an offline account in a temporary folder.
class NewCampaignTest : public ::testing::Test
{
protected:
    // The account works in the folder and the manager keeps the account's address, so the three
    // members must stay declared in that order.
    NewCampaignTest() : m_account(m_folder.Path()), m_manager(&kSeed, &m_account)
    {
        m_form.SetNames("_root.saves", "forms/campaign_save_game_selection_form.swf",
                        "campaign_save_game_selection_form");
    }
    // Puts the form's clip path in front of the function name, as calls to a form's clip are
    // recorded under the full path.
    size_t Count(const char* function) const
    {
        return m_host.Recording().InvokeCount((std::string("_root.saves.") + function).c_str());
    }

    static constexpr uint32_t kSeed = 99;
    testsupport::TempFolder m_folder;
    Net::LocalAccount m_account;
    CampaignManager m_manager;
    RecordedMovie m_host;
    BaseForm m_form{&m_host.movie};
};

TEST_F(NewCampaignTest, NamesOfOneTo32CharactersAreTaken)
{
    struct Case
    {
        size_t length;
        bool taken;
    };
    // Both edges and their neighbours: 0 and 33 are refused, 1 and 32 taken. 1500 stands for a
    // name far beyond the limit.
    const Case cases[] = {{0, false}, {1, true}, {32, true}, {33, false}, {1500, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.length);
        const std::u16string name(c.length, u'R');
        EXPECT_EQ(IsCampaignNameAccepted(name), c.taken);
        // The recorded counts grow over the whole loop, so each case is measured against the
        // values just before it.
        const size_t resets = Count("ResetNewCampaignName");
        const size_t asked = Count("GetDifficulty");
        const NewCampaignResult result = StartNewCampaign(m_form, m_manager, name);
        if (c.taken)
        {
            // The difficulty is asked for, and a save tried (the test has no campaign data).
            EXPECT_EQ(result, NewCampaignResult::NotCreated);
            EXPECT_EQ(Count("GetDifficulty"), asked + 1);
            // An accepted name isn't reset even though the campaign couldn't be created, so the
            // player doesn't have to type it again.
            EXPECT_EQ(Count("ResetNewCampaignName"), resets);
        }
        else
        {
            EXPECT_EQ(result, NewCampaignResult::NameReset);
            // The name is checked first: a refused one resets the field before the clip is asked
            // for anything.
            EXPECT_EQ(Count("GetDifficulty"), asked);
            EXPECT_EQ(Count("ResetNewCampaignName"), resets + 1);
        }
    }
    // An attempt that failed leaves no half-made slot behind.
    EXPECT_EQ(m_manager.GetSaveSlotCount(), 0);
}

// The same over the sample campaign: the save is made and entered.
class SampleNewCampaignTest : public ::testing::Test
{
protected:
    SampleNewCampaignTest() : m_account(m_folder.Path())
    {
        m_form.SetNames("_root.saves", "forms/campaign_save_game_selection_form.swf",
                        "campaign_save_game_selection_form");
    }

    static constexpr uint32_t kSeed = 7;
    // Declared first, so the campaign data is loaded before the other members are built and goes
    // after them.
    testsupport::SampleCampaignData m_data;
    testsupport::TempFolder m_folder;
    Net::LocalAccount m_account;
    RecordedMovie m_host;
    BaseForm m_form{&m_host.movie};
};

TEST_F(SampleNewCampaignTest, ANameOf32CharactersMakesTheSaveAndEntersIt)
{
    // Stops early when the sample data is missing; otherwise the result below would be NotCreated
    // and hide the cause.
    ASSERT_TRUE(m_data.IsLoaded());
    CampaignManager manager(&kSeed, &m_account);
    manager.SetCurrentCampaignKey("xp2_ordovar");
    // The difficulty comes from the clip, which is asked during the call, so the answer has to be
    // ready before it. The value 2 reappears in the saved state.
    m_host.Recording().SetAnswer("_root.saves.GetDifficulty", GFxStoredValue::Number(2));
    // The longest name allowed. It must come back from the save whole, not cut.
    const std::u16string name(32, u'K');
    ASSERT_EQ(StartNewCampaign(m_form, manager, name), NewCampaignResult::Entered);
    ASSERT_EQ(manager.GetSaveSlotCount(), 1);
    // The entered save is the current campaign, of the name and the clip's difficulty.
    const CampaignState* state = manager.GetCurrentState();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->GetCommanderName().GetText(), name);
    EXPECT_EQ(state->GetDifficulty(), 2);
    // The entered campaign opens the War Room.
    EXPECT_TRUE(WarRoomController::Exists());
    // Entering left the controller behind as a global object. It is destroyed here so that later
    // tests start without one.
    DestroyWarRoomController();
}

TEST_F(NewCampaignTest, TheCampaignInfoOfNoSavesIsItsCount)
{
    // With no saves to describe, the progress flag makes no difference: the count 0 is the one
    // argument sent.
    for (bool progress : {true, false})
    {
        EXPECT_TRUE(SetCampaignInfo(m_form, m_manager, progress));
        EXPECT_EQ(*m_host.Recording().LastInvokeArgs("_root.saves.SetCampaignInfo"),
                  std::vector<GFxStoredValue>{GFxStoredValue::Number(0)});
    }
}

TEST_F(NewCampaignTest, AnIndexOfNoSaveEntersNothing)
{
    // There are no saves, so 0 is as much out of range as -1 and 5. None of them may leave a
    // current campaign behind.
    for (int32_t index : {-1, 0, 5})
    {
        EXPECT_FALSE(EnterCampaignSave(m_manager, index)) << index;
    }
    EXPECT_EQ(m_manager.GetCurrentState(), nullptr);
    EXPECT_FALSE(OnCampaignChoice(m_manager, 3));
}
}  // namespace
