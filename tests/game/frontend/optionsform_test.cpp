// The options screen played from its description and clicked the way a player clicks: a
// preset, one control changed, then back (nothing written) or accept (written after the
// model-quality question).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/platform/input.h"
#include "engine/platform/window.h"
#include "engine/util/dictionary.h"
#include "engine/util/systemconfig.h"
#include "game/game/src/app/gameapp.h"
#include "game/game/src/app/monitors/monitorservices.h"
#include "game/game/src/frontend/scaleformfrontend/femessageboxmanager.h"
#include "game/game/src/frontend/scaleformfrontend/formmanager.h"
#include "game/game/src/frontend/scaleformfrontend/formscreenmovie.h"
#include "game/game/src/frontend/scaleformfrontend/mainmenuform.h"
#include "game/game/src/frontend/scaleformfrontend/modaltracker.h"
#include "game/game/src/frontend/scaleformfrontend/optionsform.h"
#include "game/game/src/frontend/scaleformfrontend/optionssettings.h"
#include "game/game/src/frontend/scaleformfrontend/transitioncontrolform.h"
#include "game/gameengine/ui/inputhandlerstack.h"
#include "game/scaleform/sfmovieloader.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/uidriver.h"
#include "game/scaleform/uiscript.h"
#include "kits/gfx/runtime/gfxmoviedefimpl.h"
#include "kits/gfx/runtime/gfxmovieviewimpl.h"
#include "kits/gfx/uidesc/uidescription.h"
#include "support/tracecapture.h"
#include "support/uiinputroad.h"

namespace
{
using testsupport::Driver;

// Drives the real options screen through the movie, form and message-box managers with scripted
// clicks, then checks the settings store, the form, the open boxes and the settings file. The
// fixture builds that stack in a temporary folder, stores a known starting state and takes a copy
// of the store as the last step. A test makes a driver from a script, but nothing moves until
// RunFrames steps input, movies and driver together. Some tests then call the form's handlers
// directly to reach cases that a click would not show clearly. Simulated time advances by a
// thirtieth of a second per frame.
constexpr float kFrameTime = 1.0f / 30.0f;

// Reads the store itself, not the form's selections, so it shows what was really written. A name
// that has not been stored reads as -1 here, which the slider test counts on for MusicVolume,
// SfxVolume and CameraPanSpeed.
int32_t Setting(const char* name)
{
    return SystemConfig::Instance().GetSetting(Dictionary::Instance().GetKey(name));
}

class OptionsFormClickTest : public ::testing::Test
{
protected:
    // Must work more than once per object: the accept test calls TearDown and SetUp by hand
    // between its rounds, so everything set here has to be undone there or simply overwritten.
    void SetUp() override
    {
        MonitorServices::SetInstance(&m_services);
        SystemConfig::Initialize();
        // The test's name is part of the path, so two tests of this fixture do not share a folder.
        // Clearing it first removes a configuration.lua left by an interrupted run, which would
        // break the checks that no file exists.
        m_folder = std::filesystem::temp_directory_path() /
                   ("optionsform_test_" +
                    std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        // Points the settings alias into the temporary folder. That is why the tests look for
        // configuration.lua there, and why accepting does not touch the settings of the machine's
        // user. The second name has to match the one TearDown passes when it removes the alias.
        ASSERT_TRUE(
            fs::FilePath::AddAlias("SETTINGS", "optionsformtest", m_folder.string() + "/", 100));
        // A fatal assertion inside a helper only returns from the helper. This wrapper makes SetUp
        // stop as well, so the managers below are not built on an input road that failed to open.
        ASSERT_NO_FATAL_FAILURE(testsupport::OpenUIInputRoad("optionsformtest"));
        SFMovieManager* movies = SFMovieManager::Instance();
        m_forms = new FormManager();
        movies->AddMovie(m_forms, 2);
        // Gets the address of the fixture's own modal tracker, so the tracker has to outlive the
        // box manager. Like the form manager, it is handed to the movie manager and not deleted in
        // this fixture.
        m_boxes = new FEMessageBoxManager(&m_modal);
        movies->AddMovie(m_boxes, FEMessageBoxManager::kLayer);
        MessageBoxManager::SetFrontEnd(m_boxes);
        // An update of zero length lets the added movies start without advancing time; the check
        // below then confirms that the form manager has its view before a test uses it.
        movies->Update(0.0f);
        ASSERT_TRUE(m_forms->HasMovieView());

        // The user's settings: graphics preset 0 and a screen size.
        for (const GraphicsSettingSpec& setting : OptionsTable::GraphicsSettings())
        {
            // Every graphics row gets its value from preset 0, so the later click on preset 2 is a
            // real change and drop-down 12, the shadows, starts at entry 0.
            Store(setting.key, setting.presets[0]);
        }
        Store("ScreenWidth", 1024);
        Store("ScreenHeight", 768);
        // Has to stay after the last Store call: SettingsUnchanged compares against this copy, so
        // a value stored later in SetUp would look like a change made by the screen.
        m_before = SystemConfig::Instance().GetAllSettings();
    }
    void TearDown() override
    {
        // The global front-end pointer is cleared before the rest is taken apart, so it cannot be
        // left pointing at a box manager of an earlier test.
        MessageBoxManager::SetFrontEnd(nullptr);
        testsupport::CloseUIInputRoad("optionsformtest");
        fs::FilePath::RemoveAlias("SETTINGS", "optionsformtest");
        std::filesystem::remove_all(m_folder);
        SystemConfig::Shutdown();
        MonitorServices::SetInstance(nullptr);
    }

    static void Store(const char* name, int32_t value)
    {
        SystemConfig::Instance().SetSetting(Dictionary::Instance().GetKey(name), value);
    }

    // Runs up to the given number of frames and stops early only when the driver has failed. A
    // finished script does not end the loop, so the remaining frames give transitions time to
    // complete. Layout is refreshed once per call, not per frame.
    void RunFrames(UIDriver& driver, int32_t frames)
    {
        SFMovieManager::Instance()->RelayoutAll();
        for (int32_t i = 0; i < frames && !driver.HasFailed(); ++i)
        {
            // The order matters: input is read and handed out, the movies react, and the driver
            // looks last, so it judges its steps against the state of this same frame. The scripts
            // expect a click's effect one frame after the click.
            Plat::Input::Poll();
            InputHandlerStack::Instance()->DispatchEvents();
            SFMovieManager::Instance()->Update(kFrameTime);
            driver.RunFrame(-1);
        }
    }

    OptionsSettings* Options() const
    {
        auto* form = dynamic_cast<OptionsForm*>(m_forms->FindForm(OptionsForm::kFormId));
        return form != nullptr ? form->GetSettings() : nullptr;
    }

    // Compares the whole store entry by entry with the copy from SetUp. An added or removed key
    // counts as a change through the size check, and so does a different order. Tests that store
    // values of their own after SetUp check single keys instead.
    bool SettingsUnchanged() const
    {
        const std::vector<SystemConfig::Setting> now = SystemConfig::Instance().GetAllSettings();
        if (now.size() != m_before.size())
        {
            return false;
        }
        for (size_t i = 0; i < now.size(); ++i)
        {
            if (now[i].key != m_before[i].key || now[i].value != m_before[i].value)
            {
                return false;
            }
        }
        return true;
    }

    // Opens the options from the main menu, picks preset 2 and turns the shadows off.
    UIDriver PresetTwoThenShadowsOff(const std::string& last)
    {
        m_forms->SetStartScreen(MainMenuForm::kFormId);
        TransitionToScreen(MainMenuForm::kFormId);
        // Only builds the driver; the caller has to run the frames. Drop-down 7 is the graphics
        // preset: clicking preset 2 must send selection 2, and turning the shadows off no longer
        // matches that preset, so selection 4, the custom entry, must follow. The text in last is
        // appended to the script, so its frame numbers have to continue from 51.
        return Driver(
            "step { frame = 1, wait = 'ui/movies/front_end/main_menu' }\n"
            "step { frame = 2, click = 'main_menu:/button_options' }\n"
            "step { frame = 3, wait = 'ui/movies/front_end/options_form' }\n"
            "step { frame = 40, click = 'options_form:/preset_2' }\n"
            "step { frame = 41, expect = 'Receive_SetDropDownSelection', movie = "
            "'options_form', args = { '7', '2' } }\n"
            "step { frame = 41, expect = 'Receive_SetText', movie = 'options_form', args = { "
            "'/dropdown_7/label' } }\n"
            "step { frame = 50, click = 'options_form:/shadows_0' }\n"
            "step { frame = 51, expect = 'Receive_SetDropDownSelection', movie = "
            "'options_form', args = { '7', '4' } }\n" +
            last);
    }

    MonitorServicesImpl m_services;
    ModalTracker m_modal;
    FormManager* m_forms = nullptr;  // owned by the movie manager
    FEMessageBoxManager* m_boxes = nullptr;
    std::filesystem::path m_folder;
    std::vector<SystemConfig::Setting> m_before;
};

TEST_F(OptionsFormClickTest, PresetTwoThenAChangeIsCustomAndBackKeepsTheSettings)
{
    UIDriver driver = PresetTwoThenShadowsOff(
        "step { frame = 60, click = 'options_form:/button_back' }\n"
        "step { frame = 61, wait = 'ui/movies/front_end/main_menu' }\n");
    // 200 frames are about 6.7 seconds of simulated time, well past the last step at frame 61,
    // which leaves room for the transition back.
    RunFrames(driver, 200);
    ASSERT_FALSE(driver.HasFailed()) << driver.GetError();
    // Checked apart from failure, because a driver that ran out of frames while still waiting has
    // not failed but is not done either.
    EXPECT_TRUE(driver.IsDone());
    EXPECT_EQ(m_forms->FindForm(OptionsForm::kFormId), nullptr);
    // The store in memory and the file on disk are checked separately, since a change could reach
    // one without the other.
    EXPECT_TRUE(SettingsUnchanged());
    EXPECT_FALSE(std::filesystem::exists(m_folder / "configuration.lua"));
}

TEST_F(OptionsFormClickTest, AcceptAsksAboutModelQualityThenWrites)
{
    // The test machine has no render device: its overall class is 0, so raising the model
    // quality asks first. Declining keeps everything; confirming writes and leaves.
    struct Case
    {
        const char* what;
        const char* answer;
        // True when accepting must leave a configuration.lua behind; it also selects which set of
        // checks runs after the answer.
        bool written;
    };
    const Case cases[] = {
        {"declined", "message_box:/box/button2", false},
        {"confirmed", "message_box:/box/button1", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Compares addresses to recognise the first round, which uses the SetUp that the test
        // framework already ran. This works only because c is a reference into the array; a copy
        // would have another address. The framework's own TearDown closes the last round.
        if (&c != cases)
        {
            TearDown();
            SetUp();
        }
        // Accept is clicked at frame 60 and the answer at frame 64. The gap leaves a few frames in
        // which the question is open and can be examined.
        UIDriver driver = PresetTwoThenShadowsOff(
            std::string("step { frame = 60, wait = 'ui/movies/front_end/message_box' }\n"
                        "step { frame = 60, click = 'options_form:/button_accept' }\n"
                        "step { frame = 64, click = '") +
            c.answer + "' }\n");
        // Until the question shows: nothing is written while it is open.
        for (int32_t i = 0; i < 200 && m_boxes->GetBoxCount() == 0 && !driver.HasFailed(); ++i)
        {
            // Steps one frame at a time so the loop stops as soon as the box appears. A longer run
            // would pass frame 64 and answer the question before the store could be checked. The
            // limit of 200 turns a missing box into a failed assertion below instead of an endless
            // loop.
            RunFrames(driver, 1);
        }
        ASSERT_FALSE(driver.HasFailed()) << driver.GetError();
        ASSERT_EQ(m_boxes->GetBoxCount(), 1u);
        EXPECT_TRUE(SettingsUnchanged());
        // Carries on with the same driver, so the answer click still waiting in its script is made
        // now.
        RunFrames(driver, 100);
        ASSERT_FALSE(driver.HasFailed()) << driver.GetError();
        EXPECT_TRUE(driver.IsDone());
        EXPECT_FALSE(m_boxes->HasMessageBoxes());
        EXPECT_EQ(std::filesystem::exists(m_folder / "configuration.lua"), c.written);
        if (c.written)
        {
            // Model quality and texture detail come from preset 2, the shadows from the single
            // change after it, and the screen width from SetUp, which shows that accepting keeps
            // values the player did not touch.
            EXPECT_EQ(Setting("ModelQuality"), 1);
            EXPECT_EQ(Setting("TextureDetail"), 2);
            EXPECT_EQ(Setting("Shadows"), 0);
            EXPECT_EQ(Setting("ScreenWidth"), 1024);
            EXPECT_EQ(m_forms->FindForm(OptionsForm::kFormId), nullptr);
        }
        else
        {
            EXPECT_TRUE(SettingsUnchanged());
            // Declining leaves the player on the options screen, so the form must still exist.
            EXPECT_NE(m_forms->FindForm(OptionsForm::kFormId), nullptr);
        }
    }
}
}  // namespace

namespace
{
// Leaving the screen while the question is open closes it: no answer can reach the form.
TEST_F(OptionsFormClickTest, LeavingWithTheQuestionOpenClosesIt)
{
    // Accept is clicked on two consecutive frames and no step answers the question, so the box
    // stays open for the rest of the test.
    UIDriver driver = PresetTwoThenShadowsOff(
        "step { frame = 60, click = 'options_form:/button_accept' }\n"
        "step { frame = 61, click = 'options_form:/button_accept' }\n");
    for (int32_t i = 0; i < 200 && !driver.IsDone() && !driver.HasFailed(); ++i)
    {
        RunFrames(driver, 1);
    }
    // The loop ends as soon as the script is done, which may be on the very frame of the second
    // click. Two more frames let that click take effect before the boxes are counted.
    RunFrames(driver, 2);
    ASSERT_FALSE(driver.HasFailed()) << driver.GetError();
    ASSERT_EQ(m_boxes->GetBoxCount(), 1u);  // one question however often accept is clicked
    // Leaves by a direct transition rather than a click on back, so leaving does not depend on
    // whether a click gets through while the question is open.
    TransitionBackToScreen(MainMenuForm::kFormId, nullptr);
    // A new driver counts its frames from 1 again, whatever has been run before it.
    UIDriver rest = Driver("step { frame = 1, wait = 'ui/movies/front_end/main_menu' }\n");
    RunFrames(rest, 60);
    ASSERT_FALSE(rest.HasFailed()) << rest.GetError();
    EXPECT_EQ(m_forms->FindForm(OptionsForm::kFormId), nullptr);
    EXPECT_FALSE(m_boxes->HasMessageBoxes());
    EXPECT_TRUE(SettingsUnchanged());
    EXPECT_FALSE(std::filesystem::exists(m_folder / "configuration.lua"));
}
}  // namespace

namespace
{
// The profile switches: sent when the screen shows (both off without a profile), each click
// flips its switch and sends it; while a message box is open a click is refused and traced.
TEST_F(OptionsFormClickTest, SwitchesFlipOnClickAndAnOpenBoxRefusesThem)
{
    m_forms->SetStartScreen(MainMenuForm::kFormId);
    TransitionToScreen(MainMenuForm::kFormId);
    // The count covers all matching calls so far, not just those of one frame. One call with false
    // when the screen shows and one with true after the click prove that each switch is sent
    // exactly once per event.
    UIDriver driver = Driver(
        "step { frame = 1, wait = 'ui/movies/front_end/main_menu' }\n"
        "step { frame = 2, click = 'main_menu:/button_options' }\n"
        "step { frame = 3, wait = 'ui/movies/front_end/options_form' }\n"
        "step { frame = 40, expect = 'Receive_SetCustomBadgesToggledOn', movie = "
        "'options_form', args = { 'false' }, count = 1 }\n"
        "step { frame = 40, expect = 'Receive_SetRememberSelectionToggledOn', movie = "
        "'options_form', args = { 'false' }, count = 1 }\n"
        "step { frame = 40, expect = 'Receive_SetDropDownVisible', movie = 'options_form', "
        "args = { '0', 'false' }, count = 1 }\n"
        "step { frame = 41, click = 'options_form:/toggle_badges' }\n"
        "step { frame = 42, expect = 'Receive_SetCustomBadgesToggledOn', movie = "
        "'options_form', args = { 'true' }, count = 1 }\n"
        "step { frame = 43, click = 'options_form:/toggle_remember' }\n"
        "step { frame = 44, expect = 'Receive_SetRememberSelectionToggledOn', movie = "
        "'options_form', args = { 'true' }, count = 1 }\n");
    RunFrames(driver, 60);
    ASSERT_FALSE(driver.HasFailed()) << driver.GetError();
    EXPECT_TRUE(driver.IsDone());
    auto* form = dynamic_cast<OptionsForm*>(m_forms->FindForm(OptionsForm::kFormId));
    ASSERT_NE(form, nullptr);
    EXPECT_NE(form->GetSettingsCallbackId(), -1);
    ASSERT_NE(form->GetSettings(), nullptr);
    EXPECT_TRUE(form->GetSettings()->GetAllowCustomBadges());
    EXPECT_TRUE(form->GetSettings()->GetRememberRaceSelection());

    m_boxes->CreateSimpleMessageBox(LocString::EmptyString(), LocString::EmptyString(), 3, 0);
    testsupport::TraceCapture trace;
    // The handlers are called directly so that the form's own refusal is tested, not what the
    // movies do with a click under a box. Both switches were turned on above, so a handler that
    // went through would flip its switch back to false.
    form->OnAllowCustomBadges("");
    form->OnRememberSelection("");
    form->OnSelectDropDownItem("12;1");
    EXPECT_TRUE(form->GetSettings()->GetAllowCustomBadges());
    EXPECT_TRUE(form->GetSettings()->GetRememberRaceSelection());
    EXPECT_EQ(form->GetSettings()->GetSelection(12), 0);  // preset 0 stored: shadows off
    for (const char* handler :
         {"OnAllowCustomBadges", "OnRememberSelection", "OnSelectDropDownItem"})
    {
        // The expected trace text is built from the handler's name, so each of the three must
        // report its own refusal exactly once.
        EXPECT_EQ(trace.Count(std::string("OptionsForm::") + handler +
                              " - ignored. There is a message box."),
                  1u)
            << handler;
    }
}
}  // namespace

namespace
{
// The import of old statistics without any (no service, no old files): a message with one
// acknowledging button; a second click while it is open is refused.
TEST_F(OptionsFormClickTest, ImportWithoutOldStatisticsSaysSo)
{
    m_forms->SetStartScreen(MainMenuForm::kFormId);
    TransitionToScreen(MainMenuForm::kFormId);
    UIDriver driver = Driver(
        "step { frame = 1, wait = 'ui/movies/front_end/main_menu' }\n"
        "step { frame = 2, click = 'main_menu:/button_options' }\n"
        "step { frame = 3, wait = 'ui/movies/front_end/options_form' }\n"
        "step { frame = 40, click = 'options_form:/button_import' }\n"
        "step { frame = 41, wait = 'ui/movies/front_end/message_box' }\n");
    RunFrames(driver, 60);
    ASSERT_FALSE(driver.HasFailed()) << driver.GetError();
    EXPECT_TRUE(driver.IsDone());
    ASSERT_EQ(m_boxes->GetBoxCount(), 1u);
    // Taking the first id is enough because the assertion above has established that there is
    // exactly one box.
    const auto* box = m_boxes->FindBox(m_boxes->GetBoxIds().front());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->button1Kind, 0);
    EXPECT_EQ(box->button2Kind, 3);
    auto* form = dynamic_cast<OptionsForm*>(m_forms->FindForm(OptionsForm::kFormId));
    ASSERT_NE(form, nullptr);
    testsupport::TraceCapture trace;
    // Stands for the second click. A refusal shows in two ways: the number of boxes stays at 1 and
    // one line is traced.
    form->OnImportStats("");
    EXPECT_EQ(m_boxes->GetBoxCount(), 1u);
    EXPECT_EQ(trace.Count("OptionsForm::OnImportStats - ignored. There is a message box."), 1u);
}
}  // namespace

namespace
{
// Gamma and the volumes follow their sliders at once (stored values outside the sliders' ranges
// are read clamped when the screen opens); back puts back what the screen read when it opened,
// and nothing else reaches the store.
TEST_F(OptionsFormClickTest, SlidersStoreAtOnceAndBackRestoresTheOpeningValues)
{
    // These values have to be stored before the screen opens, because the form reads them at that
    // moment. The music and effects volumes are left unset on purpose, so that restoring a value
    // of -1 is covered as well.
    Store("ScreenGamma", 20);  // beyond the slider: shown and restored as 13
    Store("MasterVolume", 100);
    Store("SpeechVolume", -7);  // below it: 0
    m_forms->SetStartScreen(MainMenuForm::kFormId);
    TransitionToScreen(MainMenuForm::kFormId);
    UIDriver driver = Driver(
        "step { frame = 1, wait = 'ui/movies/front_end/main_menu' }\n"
        "step { frame = 2, click = 'main_menu:/button_options' }\n"
        "step { frame = 3, wait = 'ui/movies/front_end/options_form' }\n"
        "step { frame = 40, expect = 'Receive_SetSliderPosition', movie = 'options_form', "
        "args = { '1', '1' }, count = 1 }\n"
        "step { frame = 40, expect = 'Receive_SetSliderPosition', movie = 'options_form', "
        "args = { '4', '0' }, count = 1 }\n");
    RunFrames(driver, 60);
    ASSERT_FALSE(driver.HasFailed()) << driver.GetError();
    ASSERT_TRUE(driver.IsDone());
    auto* form = dynamic_cast<OptionsForm*>(m_forms->FindForm(OptionsForm::kFormId));
    ASSERT_NE(form, nullptr);
    // The form remembers the clamped values, 13 for the stored 20 and 0 for the stored -7, and
    // these are what back writes later.
    EXPECT_EQ(form->GetValuesAtOpen().gamma, 13);
    EXPECT_EQ(form->GetValuesAtOpen().speechVolume, 0);

    struct Case
    {
        // The event text as the movie sends it: slider number, semicolon, position from 0 to 1.
        const char* text;
        const char* key;
        int32_t stored;
    };
    // The rows run in order on one form and build on each other. Gamma spans 0 to 13 and volumes 0
    // to 255: position 0.75 gives 191.25, stored as 191. Positions of 1.5 and -0.5 are clamped to
    // the ends. The ignored gamma rows expect 0 because that is what the row with -0.5 left
    // behind.
    const Case cases[] = {
        {"1;0.5", "ScreenGamma", 7},  // 6.5 + 0.5, truncated
        {"2;1.0", "MasterVolume", 255},
        {"2;0.0", "MasterVolume", 0},
        {"3;0.75", "MusicVolume", 191},
        {"5;1", "SfxVolume", 255},
        {"1;1.5", "ScreenGamma", 13},
        {"1;-0.5", "ScreenGamma", 0},
        // Ignored: the camera pan speed waits for accept; other ids; texts that do not read.
        {"0;0.5", "CameraPanSpeed", -1},
        {"6;0.5", "ScreenGamma", 0},
        {"1;x", "ScreenGamma", 0},
        {"1;nan", "ScreenGamma", 0},
    };
    for (const Case& c : cases)
    {
        form->OnSliderPositionChanged(c.text);
        EXPECT_EQ(Setting(c.key), c.stored) << c.text;
    }
    form->OnSelectDropDownItem("12;3");  // shadows high: kept by the screen only

    // The first driver has finished its script, so leaving needs a second one, which starts on the
    // screen that is already open.
    UIDriver back = Driver(
        "step { frame = 1, wait = 'ui/movies/front_end/options_form' }\n"
        "step { frame = 2, click = 'options_form:/button_back' }\n"
        "step { frame = 3, wait = 'ui/movies/front_end/main_menu' }\n");
    RunFrames(back, 60);
    ASSERT_FALSE(back.HasFailed()) << back.GetError();
    EXPECT_TRUE(back.IsDone());
    // Back overwrites what the sliders stored: music returns from 191 to -1, its unset state, and
    // gamma returns to 13, the clamped opening value, not the 20 stored first. The shadows stay 0
    // because the choice of entry 3 never reached the store.
    const struct
    {
        const char* key;
        int32_t value;
    } restored[] = {{"ScreenGamma", 13}, {"MasterVolume", 100}, {"MusicVolume", -1},
                    {"SpeechVolume", 0}, {"SfxVolume", -1},     {"CameraPanSpeed", -1},
                    {"Shadows", 0}};
    for (const auto& r : restored)
    {
        EXPECT_EQ(Setting(r.key), r.value) << r.key;
    }
    EXPECT_FALSE(std::filesystem::exists(m_folder / "configuration.lua"));
}

// Back in the front end after a performance test, the options screen shows its figures once:
// average, minimum and maximum frame rates and the spread.
TEST_F(OptionsFormClickTest, ThePerformanceTestsFiguresShowWhenTheScreenOpensAfterIt)
{
    GameApp app;
    // Has to be set before the options screen opens. The first opening uses it up, which is why
    // the second one in the script must not show the figures again.
    SetPerformanceTestResultPending(true);  // as the front end does after the test's match
    m_forms->SetStartScreen(MainMenuForm::kFormId);
    TransitionToScreen(MainMenuForm::kFormId);
    UIDriver driver = Driver(
        "step { frame = 1, wait = 'ui/movies/front_end/main_menu' }\n"
        "step { frame = 2, click = 'main_menu:/button_options' }\n"
        "step { frame = 3, wait = 'ui/movies/front_end/options_form' }\n"
        "step { frame = 40, expect = 'Receive_ShowPerformanceTestPopup', movie = "
        "'options_form', count = 1 }\n"
        "step { frame = 41, click = 'options_form:/button_back' }\n"
        "step { frame = 42, wait = 'ui/movies/front_end/main_menu' }\n"
        "step { frame = 70, click = 'main_menu:/button_options' }\n"
        "step { frame = 71, wait = 'ui/movies/front_end/options_form' }\n"
        // The journal holds both openings: still the one call of the first.
        "step { frame = 110, expect = 'Receive_ShowPerformanceTestPopup', movie = "
        "'options_form', count = 1 }\n");
    // 130 frames take the script past its last check at frame 110, by which time the screen has
    // been opened twice.
    RunFrames(driver, 130);
    ASSERT_FALSE(driver.HasFailed()) << driver.GetError();
    EXPECT_TRUE(driver.IsDone());
}
}  // namespace
