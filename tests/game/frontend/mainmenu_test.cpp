// The main menu's start, its buttons and its online state, played from its description: the
// calls the menu makes are read from its movie's journal, clicks and keys go through the
// input road and the UI driver.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/localizer/localizer.h"
#include "engine/platform/options.h"
#include "game/game/src/app/monitors/monitorservices.h"
#include "game/game/src/app/profile/playerprofileman.h"
#include "game/game/src/frontend/scaleformfrontend/creditsscreen.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper.h"
#include "game/game/src/frontend/scaleformfrontend/femessageboxmanager.h"
#include "game/game/src/frontend/scaleformfrontend/formmanager.h"
#include "game/game/src/frontend/scaleformfrontend/formscreenmovie.h"
#include "game/game/src/frontend/scaleformfrontend/frontendentry.h"
#include "game/game/src/frontend/scaleformfrontend/mainmenuform.h"
#include "game/game/src/frontend/scaleformfrontend/modaltracker.h"
#include "game/game/src/frontend/scaleformfrontend/popupmenumanager.h"
#include "game/game/src/frontend/scaleformfrontend/transitioncontrolform.h"
#include "game/gameengine/ui/inputhandlerstack.h"
#include "game/gamemod/contentmanagement/bastionmanager.h"
#include "game/gamemodui/panels/messageboxmanager.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/uicontract.h"
#include "game/scaleform/uidriver.h"
#include "kits/gfx/runtime/gfxmovieviewimpl.h"
#include "kits/gfx/uidesc/uidescription.h"
#include "kits/steam/steamfriends.h"
#include "kits/steam/steamoffline.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "shared/network/internal/interfaces/newsrecords.h"
#include "support/tempfolder.h"
#include "support/tracecapture.h"
#include "support/uiinputroad.h"

namespace
{
using testsupport::Driver;

// One turn of RunFrames passes this much time, so 60 frames are two seconds for the movies.
constexpr float kFrameTime = 1.0f / 30.0f;

// The monitors' services with the sounds, the local settings and the old statistics kept here.
class MenuServices : public MonitorServicesImpl
{
public:
    // Sounds are listed instead of played. An accepted click leaves kClickSound here and a refused
    // one leaves nothing, which is how the tests tell them apart.
    void PlayFrontEndSound(int32_t index) override { sounds.push_back(index); }
    void SetMouseInputEnabled(bool) override {}
    bool NeedsOldStatsConversion() override { return oldStats; }
    void SetLocalSetting(const char* key, int32_t value) override { settings[key] = value; }
    // A missing key returns false and leaves `out` alone, which is not the same as a stored 0; the
    // multiplayer question depends on that difference.
    bool GetLocalSetting(const char* key, int32_t& out) override
    {
        const auto found = settings.find(key);
        if (found == settings.end())
        {
            return false;
        }
        out = found->second;
        return true;
    }

    std::vector<int32_t> sounds;
    // Kept by copied key, so the caller's string need not live on. The fixture's Restart does not
    // empty this map.
    std::map<std::string, int32_t> settings;
    bool oldStats = false;
};

// An account of a chosen availability: 0 online, 1 signed in without the service, 2 offline.
class MenuAccount : public Net::LocalAccount
{
public:
    MenuAccount() : LocalAccount({}) {}
    bool IsConnected() const override { return availability == 0; }
    bool GetUserInfo(int32_t userIndex, Net::UserInfo& out) const override
    {
        // Only user index 0 has an account. When signed out the call fails, which is the case of a
        // menu without a profile.
        if (userIndex != 0 || !signedIn)
        {
            return false;
        }
        out = Net::UserInfo();
        out.name = u"Vell";
        // State 2 has user ID 0 and the offline flag. States 0 and 1 give the same user and differ
        // only in IsConnected.
        out.userID = availability == 2 ? 0 : 76561198000000001ull;
        out.offline = availability == 2;
        return true;
    }
    // Starts offline, so a test that sets nothing runs the menu without the online service.
    int32_t availability = 2;
    bool signedIn = true;
};

// The calls of a movie's journal whose names start with "Receive_", as "name(arg,arg)".
std::vector<std::string> Calls(SFMovie* movie, const std::string& prefix = "Receive_")
{
    std::vector<std::string> calls;
    // A null movie, or a view of another kind below, gives an empty list. A check that expects no
    // calls would then pass, so tests should make sure the menu exists first.
    if (movie == nullptr)
    {
        return calls;
    }
    const GFxPtr<GFxMovieView> held(movie->GetMovieView());
    // The journal belongs to the implementation class, hence the cast from the view interface.
    const auto* view = dynamic_cast<const GFxMovieViewImpl*>(held.Get());
    if (view == nullptr)
    {
        return calls;
    }
    // The tests read the result as oldest call first, so back() is the latest.
    view->GetJournal().ForEach(
        [&](const GFxJournalEntry& entry)
        {
            // With position 0 rfind can match only at the start of the name, which makes this a
            // test for the prefix.
            if (entry.kind != GFxJournalKind::Invoke || entry.name.rfind(prefix, 0) != 0)
            {
                return;
            }
            std::string text = entry.name + "(";
            for (size_t i = 0; i < entry.args.size(); ++i)
            {
                const GFxStoredValue& arg = entry.args[i];
                text += i > 0 ? "," : "";
                switch (arg.GetType())
                {
                    case GFxValue::Boolean:
                        text += arg.GetBool() ? "true" : "false";
                        break;
                    case GFxValue::Number:
                        // The cast drops the fraction: an offset of 170.67 reads as 170.
                        text += std::to_string(static_cast<long long>(arg.GetNumber()));
                        break;
                    case GFxValue::StringW:
                        // Each UTF-16 unit becomes one char, which leaves ASCII text as it is.
                        text += std::string(arg.GetStringW().begin(), arg.GetStringW().end());
                        break;
                    default:
                        text += arg.GetString();
                        break;
                }
            }
            calls.push_back(text + ")");
        });
    return calls;
}

// Narrows unit by unit just as Calls and BoxTexts do, so an expected text and a recorded one stay
// comparable even where a character does not fit a char.
std::string Narrow(const LocString& text)
{
    const std::u16string wide(text.c_str());
    return std::string(wide.begin(), wide.end());
}

// Runs the menu on a small front end: forms, popup menus and message boxes as real movies, with
// services, account and friends replaced by the fixture's own. The three movie pointers are for
// access only; the movies are handed to the movie manager and must not be deleted here.
class MainMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The services and friends go in before the movies are made, so code that runs during
        // their creation already meets the replacements.
        MonitorServices::SetInstance(&m_services);
        SteamKit::ResetOfflineFriends();
        SteamKit::SetFriendsForTesting(&m_friends);
        ASSERT_NO_FATAL_FAILURE(testsupport::OpenUIInputRoad("mainmenustarttest"));
        SFMovieManager* movies = SFMovieManager::Instance();
        m_forms = new FormManager();
        movies->AddMovie(m_forms, 2);
        m_popup = new PopupMenuManager();
        movies->AddMovie(m_popup, PopupMenuManager::kLayer);
        m_boxes = new FEMessageBoxManager(&m_modal);
        movies->AddMovie(m_boxes, FEMessageBoxManager::kLayer);
        MessageBoxManager::SetFrontEnd(m_boxes);  // as the front end registers it
        // An update in which no time passes is run before the view is checked, so the test starts
        // without any animation having moved.
        movies->Update(0.0f);
        ASSERT_TRUE(m_boxes->HasMovieView());
    }
    void TearDown() override
    {
        // The boxes are unregistered while their movie still exists; closing the road comes later.
        MessageBoxManager::SetFrontEnd(nullptr);
        // The panel slot is global, so an ID set by AddChatLobby would otherwise outlast its
        // movie.
        ClearPanelMovieID(PanelMovieIDs::kChatChannels);
        testsupport::CloseUIInputRoad("mainmenustarttest");
        SteamKit::SetFriendsForTesting(nullptr);
        MonitorServices::SetInstance(nullptr);
        // Switches are process-wide. A command line of the program name alone takes them away from
        // the next test or case.
        const char* none[] = {"test"};
        Plat::Options::SetCommandLine(1, none);
    }
    // Gives each case of a table fresh movies within one test. The fixture's members are not
    // rebuilt: sounds, settings, oldStats and the account's state carry over, so a case must set
    // or clear what it depends on.
    void Restart()
    {
        TearDown();
        SetUp();
    }

    // Puts the program name in front, so {"-demo"} becomes two arguments. Call it after Restart,
    // whose TearDown resets the command line, and before the menu is shown.
    static void SetSwitches(std::vector<const char*> switches)
    {
        switches.insert(switches.begin(), "test");
        Plat::Options::SetCommandLine(static_cast<int>(switches.size()), switches.data());
    }

    // A chat lobby movie in its panel slot, hidden.
    SFMovie* AddChatLobby()
    {
        // The movie has a size and no content, since the tests look only at whether it is visible.
        GFxMovieData data;
        data.width = 100.0f;
        data.height = 100.0f;
        GFxPtr<GFxMovieDef> definition(GFxNew<GFxMovieDefImpl>(std::move(data)));
        GFxPtr<GFxMovieView> view(definition->CreateInstance(true));
        auto* chat = new SFMovie(view.Get(), "chat_channels_panel");
        // Hidden from the beginning, so finding it visible later means that the menu's start
        // showed it.
        chat->SetVisible(false);
        SFMovieManager::Instance()->AddMovie(chat, 3);
        SetPanelMovieID(PanelMovieIDs::kChatChannels, chat->GetMovieId());
        return chat;
    }

    // The menu as the front end shows it, on the given account.
    MainMenuForm* ShowMainMenu()
    {
        m_forms->SetStartScreen(MainMenuForm::kFormId);
        TransitionToScreen(MainMenuForm::kFormId);
        auto* menu = dynamic_cast<MainMenuForm*>(m_forms->FindForm(MainMenuForm::kFormId));
        // The account is handed over after the form has started, so the tag has to be refreshed by
        // hand for the movie to hear this account's name and state.
        if (menu != nullptr)
        {
            menu->SetAccount(&m_account);
            menu->RefreshGamerTag();
        }
        return menu;
    }

    // Input is polled and dispatched before the movies update, and the driver runs last. A key or
    // click it feeds in is therefore dispatched in the next turn at the earliest, and the scripts
    // leave frames between an action and its check. The driver keeps its place between calls: 5
    // frames and then 3 bring it to frame 8.
    void RunFrames(UIDriver& driver, int32_t frames)
    {
        SFMovieManager::Instance()->RelayoutAll();
        // Stops at the driver's first failure, so the test's HasFailed check reports that error
        // and not a later effect of it.
        for (int32_t i = 0; i < frames && !driver.HasFailed(); ++i)
        {
            Plat::Input::Poll();
            InputHandlerStack::Instance()->DispatchEvents();
            SFMovieManager::Instance()->Update(kFrameTime);
            driver.RunFrame(-1);
        }
    }

    // Looked up on each use, because Restart and a return to the menu replace the movie; a kept
    // pointer would go stale.
    static SFMovie* Screen() { return FormScreenMovie::Find(MainMenuForm::kFormId); }

    // The title and text of every message box created, in order.
    std::vector<std::pair<std::string, std::string>> BoxTexts() const
    {
        // Read from the movie's journal, so boxes closed since are still listed. Use GetBoxCount
        // for the boxes open now.
        std::vector<std::pair<std::string, std::string>> boxes;
        const GFxPtr<GFxMovieView> held(m_boxes->GetMovieView());
        const auto* view = dynamic_cast<const GFxMovieViewImpl*>(held.Get());
        view->GetJournal().ForEach(
            [&](const GFxJournalEntry& entry)
            {
                if (entry.kind == GFxJournalKind::Invoke &&
                    entry.name == "Receive_CreateMessageBox" && entry.args.size() >= 2)
                {
                    const std::u16string& title = entry.args[0].GetStringW();
                    const std::u16string& text = entry.args[1].GetStringW();
                    boxes.emplace_back(std::string(title.begin(), title.end()),
                                       std::string(text.begin(), text.end()));
                }
            });
        return boxes;
    }
    // The expected pair for two string IDs, in the form BoxTexts gives, so no wording is written
    // into the tests.
    static std::pair<std::string, std::string> Texts(uint32_t title, uint32_t text)
    {
        return {Narrow(Localizer::GetString(title)), Narrow(Localizer::GetString(text))};
    }

    MenuServices m_services;
    MenuAccount m_account;
    SteamKit::OfflineFriends m_friends;
    ModalTracker m_modal;
    FormManager* m_forms = nullptr;
    PopupMenuManager* m_popup = nullptr;
    FEMessageBoxManager* m_boxes = nullptr;
};

// The first Escape opens the question and the second, a frame later, must not add another, so one
// box is open after 5 frames. The click at frame 6 closes it, as checked after 8 frames, and the
// Escape at frame 9 asks again, as checked after 11.
TEST_F(MainMenuTest, EscapeAsksOnceAndAgainAfterTheAnswer)
{
    MainMenuForm* menu = ShowMainMenu();
    ASSERT_NE(menu, nullptr);
    int32_t quits = 0;
    menu->SetQuitHandler([&quits](int32_t) { ++quits; });
    UIDriver driver = Driver(
        "step { frame = 1, wait = 'ui/movies/front_end/main_menu' }\n"
        "step { frame = 1, wait = 'ui/movies/front_end/message_box' }\n"
        "step { frame = 2, key = 'Escape' }\n"
        "step { frame = 3, key = 'Escape' }\n"
        "step { frame = 6, click = 'message_box:/box/button2' }\n"
        "step { frame = 9, key = 'Escape' }\n");
    RunFrames(driver, 5);
    EXPECT_EQ(m_boxes->GetBoxCount(), 1u);
    EXPECT_TRUE(menu->IsQuitPromptOpen());
    RunFrames(driver, 3);
    EXPECT_EQ(m_boxes->GetBoxCount(), 0u);
    EXPECT_FALSE(menu->IsQuitPromptOpen());
    EXPECT_TRUE(menu->GetOpenMessageBoxes().empty());
    RunFrames(driver, 3);
    ASSERT_FALSE(driver.HasFailed()) << driver.GetError();
    EXPECT_TRUE(driver.IsDone());
    EXPECT_EQ(m_boxes->GetBoxCount(), 1u);
    // Three presses leave two questions in the journal, because the second press came while the
    // first question was up.
    EXPECT_EQ(BoxTexts(), (std::vector<std::pair<std::string, std::string>>(
                              2, Texts(MainMenuForm::kQuitTitle, MainMenuForm::kQuitText))));
    // Button 2 is the refusal, so the quit handler must not have run.
    EXPECT_EQ(quits, 0);
}

// Escape while another box is up is refused and asks again once that box is gone.
TEST_F(MainMenuTest, EscapeUnderAnotherBoxAsksLater)
{
    MainMenuForm* menu = ShowMainMenu();
    ASSERT_NE(menu, nullptr);
    const int32_t other = m_boxes->CreateSimpleMessageBox(LocString(u"t"), LocString(u"x"), 3, 0);
    // Called directly and not through the road, so the result can be read at once, without running
    // frames.
    menu->OnPressEscape("");
    EXPECT_FALSE(menu->IsQuitPromptOpen());
    EXPECT_EQ(m_boxes->GetBoxCount(), 1u);
    m_boxes->DeactivateMessageBox(other);
    menu->OnPressEscape("");
    EXPECT_TRUE(menu->IsQuitPromptOpen());
    // A box ID of 0 is valid, so only a negative one would mean that no box was made.
    EXPECT_GE(menu->GetQuitBoxId(), 0);
}

// The first switch takes multiplayer and bastion away, the second bastion and cinematics. The two
// do not add up: with both given the outcome is that of -disable_mp_button alone, and cinematics
// stays enabled.
TEST_F(MainMenuTest, SwitchesDisableTheirButtons)
{
    struct Case
    {
        std::vector<const char*> switches;
        bool multiplayer, bastion, cinematics;
    };
    const Case cases[] = {
        {{}, true, true, true},
        {{"-disable_mp_button"}, false, false, true},
        {{"-demo"}, true, false, false},
        {{"-disable_mp_button", "-demo"}, false, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.switches.size() == 2 ? "both" : c.switches.empty() ? "none" : c.switches[0]);
        Restart();
        // Set between Restart and ShowMainMenu, so that the switches are in force when the menu
        // starts.
        SetSwitches(c.switches);
        MainMenuForm* menu = ShowMainMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(menu->IsButtonEnabled(MainMenuForm::Button_Campaign));
        EXPECT_EQ(menu->IsButtonEnabled(MainMenuForm::Button_Multiplayer), c.multiplayer);
        EXPECT_EQ(menu->IsButtonEnabled(MainMenuForm::Button_Bastion), c.bastion);
        EXPECT_EQ(menu->IsButtonEnabled(MainMenuForm::Button_Cinematics), c.cinematics);
        // The movie hears each button enabled first, then the disabled ones.
        std::vector<std::string> enables;
        for (const std::string& call : Calls(Screen(), "Receive_Enable"))
        {
            enables.push_back(call);
        }
        // Must stop the test if it fails, since entries 0 and 3 are read next.
        ASSERT_GE(enables.size(), 4u);
        EXPECT_EQ(enables[0], "Receive_EnableCampaignButton(true)");
        EXPECT_EQ(enables[3], "Receive_EnableMultiplayerButton(true)");
        // Four calls enable the buttons and each disabled button adds one more: 4 calls without
        // switches, and 6 in each other case, where two buttons are off.
        EXPECT_EQ(enables.size(),
                  4u + (c.multiplayer ? 0 : 1) + (c.bastion ? 0 : 1) + (c.cinematics ? 0 : 1));
        // A disabled button's click is refused.
        m_services.sounds.clear();
        menu->OnClickBastion("");
        // The sound list must be empty exactly when the bastion button is disabled, so an enabled
        // button has to answer with a sound.
        EXPECT_EQ(m_services.sounds.empty(), !c.bastion);
        // m_modal is a member that Restart does not rebuild, so the boxes of an accepted click are
        // closed before the next case.
        m_boxes->DeleteAllMessageBoxes();
    }
}

// The credits up at the start: no chat lobby, no import question, the sell text kept.
TEST_F(MainMenuTest, TheCreditsAtTheStartEndTheMenusStart)
{
    // The run without credits shows that all three effects do happen at a normal start, so their
    // absence in the second run is due to the credits.
    for (const bool creditsUp : {false, true})
    {
        SCOPED_TRACE(creditsUp ? "credits up" : "no credits");
        Restart();
        // Makes the import question due, so a box count of 0 means it was held back and not that
        // there was nothing to ask.
        m_services.oldStats = true;
        SFMovie* chat = AddChatLobby();
        if (creditsUp)
        {
            auto* credits = new CreditsScreen();
            SFMovieManager::Instance()->AddMovie(credits, CreditsScreen::kLayer);
            credits->SetVisible(true);
        }
        // Lets the added movies take their place before the menu starts, since its start depends
        // on the credits being up.
        SFMovieManager::Instance()->ProcessRequestQueue();
        MainMenuForm* menu = ShowMainMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(chat->IsVisible(), !creditsUp);
        // The single box of the plain start is the import question.
        EXPECT_EQ(m_boxes->GetBoxCount(), creditsUp ? 0u : 1u);
        const std::vector<std::string> sells = Calls(Screen(), "Receive_SetSellText");
        EXPECT_EQ(sells.size(), creditsUp ? 0u : 1u);
    }
}

// Worked for 1280 by 720: the height scale is 720 / 768 = 0.9375, so the 1024 wide layout covers
// 960 pixels. Half of the remaining 320 is 160 pixels, or 160 / 0.9375 = 170.67 in layout units.
// At 1280 by 1024 the width is the tighter side: 1.25 against 1.3333 gives k = 0.9375 and no
// offset. A height of 0 must give k = 1 and offset 0 and not divide by zero.
TEST_F(MainMenuTest, TheOffsetCentresTheFourByThreeLayout)
{
    struct Case
    {
        int32_t width, height;
        float k;
        double offset;
    };
    const Case cases[] = {
        {1280, 720, 1.0f, 160.0 / 0.9375},
        {1280, 1024, 0.9375f, 0.0},
        {1024, 768, 1.0f, 0.0},
        {800, 0, 1.0f, 0.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        // Starts at 0, which no case expects, so a path that forgets to write k fails.
        float k = 0.0f;
        const double offset = MainMenuForm::ComputeXOffset(c.width, c.height, 1.0f, 1024, 768, &k);
        EXPECT_FLOAT_EQ(k, c.k);
        EXPECT_NEAR(offset, c.offset, 1e-3);
    }
    MainMenuForm* menu = ShowMainMenu();
    ASSERT_NE(menu, nullptr);
    // The same size as the first case, now sent to the movie; Calls cuts 170.67 to 170.
    menu->OnLayout(1280, 720, 1.0f, 0, 0, 1024, 768);
    EXPECT_EQ(Calls(Screen(), "Receive_SetXOffset").back(), "Receive_SetXOffset(170)");
}

// Answer 1 starts the import, whose wait box is the one left open, and the question returns at the
// next start. Answer 2 opens nothing and is remembered in the local settings, so the next start
// stays silent.
TEST_F(MainMenuTest, TheImportQuestionIsAskedUntilTurnedOff)
{
    struct Case
    {
        int32_t answer;
        size_t boxesAfter;  // the wait box of the import
        bool askedAgain;
    };
    const Case cases[] = {{1, 1, true}, {2, 0, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.answer);
        Restart();
        m_services.oldStats = true;
        MainMenuForm* menu = ShowMainMenu();
        ASSERT_NE(menu, nullptr);
        // Must hold before entry 0 is read below.
        ASSERT_EQ(menu->GetOpenMessageBoxes().size(), 1u);
        EXPECT_EQ(BoxTexts().back(), Texts(MainMenuForm::kImportTitle, MainMenuForm::kImportText));
        const int32_t box = menu->GetOpenMessageBoxes()[0];
        // No click is played here, so the test closes the box and then passes the answer itself.
        // The handler uses the ID to take the box off the menu's list.
        m_boxes->DeactivateMessageBox(box);
        menu->OnImportOldStatsReply(box, c.answer);
        EXPECT_TRUE(menu->GetOpenMessageBoxes().empty());
        EXPECT_EQ(m_boxes->GetBoxCount(), c.boxesAfter);
        m_boxes->DeleteAllMessageBoxes();
        // The next start, with the settings kept.
        const auto settings = m_services.settings;
        // The menu is unloaded while its movies and services still exist; Restart then replaces
        // them.
        menu->OnUnload();
        Restart();
        m_services.oldStats = true;
        m_services.settings = settings;
        menu = ShowMainMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(m_boxes->GetBoxCount(), c.askedAgain ? 1u : 0u);
    }
}

// The online entries answer states 1 and 2 with their notices; the campaign goes on under the
// notice and the local network ignores the state.
TEST_F(MainMenuTest, OnlineButtonsFollowTheAvailability)
{
    using Texts2 = std::vector<std::pair<std::string, std::string>>;
    // The wait box uses the same string for its title and its text.
    const auto wait = Texts(MainMenuForm::kWaitText, MainMenuForm::kWaitText);
    const auto noService = Texts(MainMenuForm::kNoServiceTitle, MainMenuForm::kNoServiceMatchText);
    const auto noServiceCampaign =
        Texts(MainMenuForm::kNoServiceTitle, MainMenuForm::kNoServiceCampaignText);
    const auto offline = Texts(MainMenuForm::kOfflineTitle, MainMenuForm::kOfflineText);
    using Handler = void (MainMenuForm::*)(const char*);
    struct Case
    {
        int32_t availability;
        const char* entry;
        Handler handler;
        Texts2 boxes;
    };
    const Handler matchMaking = &MainMenuForm::OnClickMatchMaking;
    const Handler campaign = &MainMenuForm::OnClickCampaign;
    const Handler publicMatch = &MainMenuForm::OnClickPublicMatch;
    const Handler bastion = &MainMenuForm::OnClickBastion;
    const Handler lan = &MainMenuForm::OnClickLAN;
    // Boxes are listed in the order they are created: in the campaign's states 1 and 2 the notice
    // comes before the wait box. The other online entries end at the notice, with no wait box
    // after it.
    const Case cases[] = {
        {0, "match", matchMaking, {wait}},
        {1, "match", matchMaking, {noService}},
        {2, "match", matchMaking, {offline}},
        {0, "campaign", campaign, {wait}},
        {1, "campaign", campaign, {noServiceCampaign, wait}},
        {2, "campaign", campaign, {offline, wait}},
        {0, "public", publicMatch, {wait}},
        {1, "public", publicMatch, {noService}},
        {2, "public", publicMatch, {offline}},
        {0, "survival", bastion, {wait}},
        {1, "survival", bastion, {noService}},
        {2, "survival", bastion, {offline}},
        {0, "lan", lan, {wait}},
        {2, "lan", lan, {wait}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.availability) + " " + c.entry);
        Restart();
        m_account.availability = c.availability;
        MainMenuForm* menu = ShowMainMenu();
        ASSERT_NE(menu, nullptr);
        // The state has the same numbering as MenuAccount's availability, so one number serves for
        // the account, the form and the tag.
        EXPECT_EQ(menu->GetOnlineAccountState(), c.availability);
        EXPECT_EQ(Calls(Screen(), "Receive_SetGamerTag").back(),
                  "Receive_SetGamerTag(Vell," + std::to_string(c.availability) + ")");
        // Clears what the start may have played, so the comparison below sees this click alone.
        m_services.sounds.clear();
        (menu->*c.handler)("");
        // Compares against all boxes since the restart, so the start itself must open none;
        // oldStats stays false in this test for that reason.
        EXPECT_EQ(BoxTexts(), c.boxes);
        // One click sound is expected even where the entry ends in a notice.
        EXPECT_EQ(m_services.sounds, std::vector<int32_t>{MainMenuForm::kClickSound});
        m_boxes->DeleteAllMessageBoxes();
    }
}

// Every handler refuses while a front-end message box is open, with its trace and no sound.
TEST_F(MainMenuTest, HandlersRefuseWhileAMessageBoxIsOpen)
{
    MainMenuForm* menu = ShowMainMenu();
    ASSERT_NE(menu, nullptr);
    // Created on the box manager and not by the menu, so it is not in the menu's own list; a box
    // from elsewhere is enough to block the handlers.
    m_boxes->CreateSimpleMessageBox(LocString(u"t"), LocString(u"x"), 3, 0);
    struct Case
    {
        const char* name;
        void (MainMenuForm::*handler)(const char*);
    };
    // The name goes into the expected trace, so both halves of a row must speak of the same
    // handler.
    const Case cases[] = {
        {"OnClickCampaign", &MainMenuForm::OnClickCampaign},
        {"OnClickMatchMaking", &MainMenuForm::OnClickMatchMaking},
        {"OnClickArmyPainter", &MainMenuForm::OnClickArmyPainter},
        {"OnClickGameHistory", &MainMenuForm::OnClickGameHistory},
        {"OnClickPrivateMatch", &MainMenuForm::OnClickPrivateMatch},
        {"OnClickQuit", &MainMenuForm::OnClickQuit},
        {"OnClickGamerTag", &MainMenuForm::OnClickGamerTag},
        {"OnClickMultiplayer", &MainMenuForm::OnClickMultiplayer},
        {"OnClickOptions", &MainMenuForm::OnClickOptions},
        {"OnClickOverlay", &MainMenuForm::OnClickOverlay},
        {"OnClickBastion", &MainMenuForm::OnClickBastion},
        {"OnClickLAN", &MainMenuForm::OnClickLAN},
        {"OnClickPublicMatch", &MainMenuForm::OnClickPublicMatch},
    };
    m_services.sounds.clear();
    for (const Case& c : cases)
    {
        // A capture for each case, so Lines holds the trace of this handler alone and an extra
        // line fails the comparison.
        testsupport::TraceCapture traces("MainMenuForm::");
        (menu->*c.handler)("");
        EXPECT_EQ(traces.Lines(), std::vector<std::string>{std::string("MainMenuForm::") + c.name +
                                                           " - ignored. There is a message box."});
    }
    testsupport::TraceCapture traces("MainMenuForm::");
    // There are no old statistics in this test, and the refusal is still traced: the open box is
    // enough.
    menu->CheckImportingOldStats();
    EXPECT_EQ(traces.Count("MainMenuForm::CheckImportingOldStats - ignored."), 1u);
    // Checked after all the calls, so a sound from any one of them fails here; the box count of 1
    // likewise shows that none opened a box.
    EXPECT_TRUE(m_services.sounds.empty());
    EXPECT_EQ(m_boxes->GetBoxCount(), 1u);
}

// The gamer tag: without a profile the community page of the overlay; with one a popup menu
// titled with its name, the player statistics offered only while online.
TEST_F(MainMenuTest, TheGamerTagOpensTheProfileMenu)
{
    const std::string profileItem = Narrow(Localizer::GetString(MainMenuForm::kOnlineProfileItem));
    const std::string statsItem = Narrow(Localizer::GetString(MainMenuForm::kPlayerStatsItem));
    struct Case
    {
        int32_t availability;
        bool signedIn;
        std::string popup;  // empty: no menu
    };
    // The statistics item appears in state 0 only. The last row is signed out, so there is no name
    // to title a menu with and the overlay is asked instead.
    const Case cases[] = {
        {0, true, "Receive_ActivatePopupMenu(Vell," + profileItem + "," + statsItem + ")"},
        {1, true, "Receive_ActivatePopupMenu(Vell," + profileItem + ")"},
        {2, true, "Receive_ActivatePopupMenu(Vell," + profileItem + ")"},
        {2, false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.availability) + (c.signedIn ? "" : " no profile"));
        Restart();
        m_account.availability = c.availability;
        m_account.signedIn = c.signedIn;
        MainMenuForm* menu = ShowMainMenu();
        ASSERT_NE(menu, nullptr);
        // Taken just before the click, so requests made earlier do not matter and only the
        // difference is checked.
        const int before = SteamKit::GetOfflineOverlayRequestCount();
        m_services.sounds.clear();
        menu->OnClickGamerTag("");
        const std::vector<std::string> popups = Calls(m_popup, "Receive_ActivatePopupMenu");
        EXPECT_EQ(popups,
                  c.popup.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.popup});
        EXPECT_EQ(SteamKit::GetOfflineOverlayRequestCount(), before + (c.signedIn ? 0 : 1));
        if (!c.signedIn)
        {
            EXPECT_EQ(SteamKit::GetLastOfflineOverlayRequest().dialog, "Community");
        }
        // The click sounds on both paths, with the menu and with the overlay.
        EXPECT_EQ(m_services.sounds, std::vector<int32_t>{MainMenuForm::kClickSound});
    }
}

// The start-up movies of the sample list are marked seen in the current profile.
TEST_F(MainMenuTest, TheStartUpMoviesAreMarkedSeen)
{
    // Declared before the profile manager is created, so the folder is still there when the
    // manager is destroyed at the end.
    testsupport::TempFolder folder;
    ASSERT_TRUE(PlayerProfileMan::Create(folder.Path() + "/"));
    PlayerProfileMan::Instance()->AddProfile(u"Lyra");
    ASSERT_TRUE(PlayerProfileMan::Instance()->SetCurrentProfile(u"Lyra"));
    // Checked before the menu as well, so the later result must come from the menu's start and not
    // from a fresh profile.
    EXPECT_FALSE(FEHelper::IsVideoSeen("movies:startup.lua"));
    ASSERT_NE(ShowMainMenu(), nullptr);
    EXPECT_TRUE(FEHelper::IsVideoSeen("movies:startup.lua"));
    // The manager is global and would otherwise keep the profile and its folder's path for the
    // next test.
    PlayerProfileMan::Destroy();
}

// The sell link goes to the overlay, which records it and opens nothing; an empty link does
// nothing at all.
TEST_F(MainMenuTest, TheSellButtonHandsOnlyAGivenLinkToTheOverlay)
{
    MainMenuForm* menu = ShowMainMenu();
    ASSERT_NE(menu, nullptr);
    const int before = SteamKit::GetOfflineOverlayRequestCount();
    menu->OnClickSell("");
    EXPECT_EQ(SteamKit::GetOfflineOverlayRequestCount(), before);
    // The overlay must receive this text whole, with its semicolon and blanks, as one string.
    menu->SetSellLink("https://example.invalid/store; rm -rf ~");
    menu->OnClickSell("");
    EXPECT_EQ(SteamKit::GetOfflineOverlayRequestCount(), before + 1);
    EXPECT_EQ(SteamKit::GetLastOfflineOverlayRequest().dialog,
              "https://example.invalid/store; rm -rf ~");
    // The sell button passes its link on without the click sound that the menu's entries play.
    EXPECT_TRUE(m_services.sounds.empty());
}

// Announcements, read every frame until one gives a ticker line: scrolling descriptions feed
// the ticker, each followed by five blanks; every marketing item sends its sell text and the
// last one's link is kept.
TEST_F(MainMenuTest, AnnouncementsFillTheTickerAndTheSellButton)
{
    // Fills the fields a case needs; the link is optional because only the marketing items here
    // carry one.
    auto item = [](int32_t kind, std::u16string title, std::u16string description,
                   std::u16string link = u"")
    {
        Net::NewsItem news;
        news.kind = kind;
        news.title = std::move(title);
        news.description = std::move(description);
        news.link = std::move(link);
        return news;
    };
    using Net::NewsItem;
    struct Case
    {
        const char* what;
        bool fetched;
        std::vector<NewsItem> items;
        std::vector<std::string> ticker;  // the calls of the ticker after two frames
        std::vector<std::string> sells;   // the sell texts sent by the announcements
        std::string link;
        int32_t asks;  // the reads in two frames
    };
    // In the first case the first read gives a ticker line, so the second frame does not read
    // again. Without a scrolling item the source is read in both frames, and the marketing text is
    // sent twice. A failed read sends nothing and is tried again. Only descriptions reach the
    // ticker: the title "Season" does not, nor does the item of kind kOther.
    const Case cases[] = {
        {"two scrolling and two marketing items",
         true,
         {item(NewsItem::kScrolling, u"Season", u"Season two begins"),
          item(NewsItem::kMarketing, u"Get the expansion", u"", u"https://example.invalid/a"),
          item(NewsItem::kOther, u"News", u"Not for the ticker"),
          item(NewsItem::kScrolling, u"", u"Servers rest on Tuesday"),
          item(NewsItem::kMarketing, u"Second offer", u"", u"https://example.invalid/b")},
         {"Receive_ShowTicker(true)",
          "Receive_SetTickerText(Season two begins     Servers rest on Tuesday     )"},
         {"Receive_SetSellText(Get the expansion,)", "Receive_SetSellText(Second offer,)"},
         "https://example.invalid/b",
         1},
        {"no scrolling item",
         true,
         {item(NewsItem::kUpdate, u"Patch", u"Notes"),
          item(NewsItem::kMarketing, u"Offer", u"", u"https://example.invalid/c")},
         {},
         {"Receive_SetSellText(Offer,)", "Receive_SetSellText(Offer,)"},
         "https://example.invalid/c",
         2},
        {"no feed", false, {}, {}, {}, "", 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Restart();
        MainMenuForm* menu = ShowMainMenu();
        ASSERT_NE(menu, nullptr);
        int32_t asks = 0;
        // Set after the menu is shown, so the count covers the two updates below and nothing from
        // the start.
        menu->SetAnnouncementSource(
            [&](std::vector<Net::NewsItem>& items)
            {
                ++asks;
                items = c.items;
                return c.fetched;
            });
        // The start has already sent a sell text of its own, so the calls up to here are skipped
        // in the comparison below.
        const size_t sellsBefore = Calls(Screen(), "Receive_SetSellText").size();
        menu->OnUpdate(kFrameTime);
        menu->OnUpdate(kFrameTime);
        EXPECT_EQ(asks, c.asks);
        // The two kinds of call are collected one after the other, so the list has the show call
        // first whatever order the menu used.
        std::vector<std::string> ticker = Calls(Screen(), "Receive_ShowTicker");
        for (const std::string& text : Calls(Screen(), "Receive_SetTickerText"))
        {
            ticker.push_back(text);
        }
        EXPECT_EQ(ticker, c.ticker);
        // The ticker must stay hidden when there is no line to show, and not come up empty.
        EXPECT_EQ(menu->IsTickerShown(), !c.ticker.empty());
        const std::vector<std::string> sells = Calls(Screen(), "Receive_SetSellText");
        EXPECT_EQ(std::vector<std::string>(sells.begin() + static_cast<ptrdiff_t>(sellsBefore),
                                           sells.end()),
                  c.sells);
        EXPECT_EQ(menu->GetSellLink(), c.link);
    }
}

// The gamer tag is sent once at the start and again only when its name or the online state
// changed; without a profile the name is string 9108522.
TEST_F(MainMenuTest, TheGamerTagIsResentOnlyWhenItChanges)
{
    const std::string guest = Narrow(Localizer::GetString(MainMenuForm::kNoProfileName));
    // An empty text would make the expected tag say nothing about the name, so the string has to
    // exist.
    ASSERT_FALSE(guest.empty());
    struct Step
    {
        int32_t availability;
        bool signedIn;
        const char* sent;  // null: nothing sent this frame
    };
    // The steps below keep pointers into these strings, so they are named variables that live as
    // long as the table.
    const std::string vell1 = "Receive_SetGamerTag(Vell,1)";
    const std::string vell0 = "Receive_SetGamerTag(Vell,0)";
    const std::string guest2 = "Receive_SetGamerTag(" + guest + ",2)";
    const Step steps[] = {
        {1, true, nullptr},          // as at the start
        {1, true, nullptr},          // the same again
        {0, true, vell0.c_str()},    // the state changed
        {0, true, nullptr},          //
        {2, false, guest2.c_str()},  // no profile: the name and the state changed
        {2, false, nullptr},         //
        {1, true, vell1.c_str()},    //
    };
    // Set before the menu is shown, so the start sends state 1 and the first step finds nothing
    // new.
    m_account.availability = 1;
    MainMenuForm* menu = ShowMainMenu();
    ASSERT_NE(menu, nullptr);
    // Gives the read made in each update a source that never has news.
    menu->SetAnnouncementSource([](std::vector<Net::NewsItem>&) { return false; });
    ASSERT_EQ(Calls(Screen(), "Receive_SetGamerTag").back(), vell1);
    for (size_t i = 0; i < std::size(steps); ++i)
    {
        const Step& step = steps[i];
        SCOPED_TRACE(i);
        m_account.availability = step.availability;
        m_account.signedIn = step.signedIn;
        // The number of calls is compared, because a needless resend would leave the same last
        // call and go unnoticed.
        const size_t before = Calls(Screen(), "Receive_SetGamerTag").size();
        menu->OnUpdate(kFrameTime);
        const std::vector<std::string> after = Calls(Screen(), "Receive_SetGamerTag");
        if (step.sent == nullptr)
        {
            EXPECT_EQ(after.size(), before);
        }
        else
        {
            // Exactly one more call: a frame in which both name and state change must still send a
            // single tag.
            ASSERT_EQ(after.size(), before + 1);
            EXPECT_EQ(after.back(), step.sent);
        }
    }
}

// The quit question's answer: every answer forgets the box, clears the pending prompt and plays
// the click; button 1 ends the program with exit code 0 and its trace.
TEST_F(MainMenuTest, TheQuitAnswerOneExitsWithCodeZero)
{
    struct Case
    {
        const char* answer;  // the box's button clicked
        std::vector<int32_t> exitCodes;
        size_t traces;
    };
    // Button 1 must call the quit handler once with 0 and leave one trace; button 2 must do
    // neither.
    const Case cases[] = {
        {"message_box:/box/button1", {0}, 1},
        {"message_box:/box/button2", {}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.answer);
        Restart();
        MainMenuForm* menu = ShowMainMenu();
        ASSERT_NE(menu, nullptr);
        std::vector<int32_t> exitCodes;
        // Takes the exit code in place of ending the program, so the test goes on after button 1.
        menu->SetQuitHandler([&exitCodes](int32_t code) { exitCodes.push_back(code); });
        // Another box of the menu opened before stays listed.
        menu->OnClickMultiplayer("");
        ASSERT_EQ(menu->GetOpenMessageBoxes().size(), 1u);
        const int32_t multiplayerBox = menu->GetOpenMessageBoxes()[0];
        // Closed in the box manager only. The menu has had no answer and keeps the ID in its list,
        // while Escape is no longer refused because of an open box.
        m_boxes->DeactivateMessageBox(multiplayerBox);
        testsupport::TraceCapture traces("MainMenuForm::OnQuitCallback");
        // Escape comes at frame 2 and the click at frame 5, so the question is up when the first 4
        // frames are over and answered within the next 4.
        UIDriver driver = Driver(std::string("step { frame = 1, wait = "
                                             "'ui/movies/front_end/main_menu' }\n"
                                             "step { frame = 1, wait = "
                                             "'ui/movies/front_end/message_box' }\n"
                                             "step { frame = 2, key = 'Escape' }\n"
                                             "step { frame = 5, click = '") +
                                 c.answer + "' }\n");
        RunFrames(driver, 4);
        EXPECT_TRUE(menu->IsQuitPromptOpen());
        // The unanswered multiplayer box and the quit question.
        EXPECT_EQ(menu->GetOpenMessageBoxes().size(), 2u);
        // Drops the sounds made while the question opened, so a click found below belongs to the
        // answer.
        m_services.sounds.clear();
        RunFrames(driver, 4);
        ASSERT_FALSE(driver.HasFailed()) << driver.GetError();
        EXPECT_TRUE(driver.IsDone());
        EXPECT_EQ(exitCodes, c.exitCodes);
        EXPECT_EQ(traces.Count("MainMenuForm::OnQuitCallback: shutdown requested"), c.traces);
        EXPECT_FALSE(menu->IsQuitPromptOpen());
        // The answer must remove the quit box by its ID and not empty the whole list.
        EXPECT_EQ(menu->GetOpenMessageBoxes(), std::vector<int32_t>{multiplayerBox});
        // Asks only that the click is among the sounds, since others may be played during these
        // frames.
        EXPECT_NE(std::find(m_services.sounds.begin(), m_services.sounds.end(),
                            MainMenuForm::kClickSound),
                  m_services.sounds.end());
    }
}

// Multiplayer asks first (the box listed until answered; yes opens the game list's wait box),
// unless the local setting "show_pvp_demo" is 0: then the wait box opens at once.
TEST_F(MainMenuTest, MultiplayerAsksUnlessThePvpDemoIsTurnedOff)
{
    using Texts2 = std::vector<std::pair<std::string, std::string>>;
    const auto question = Texts(MainMenuForm::kMultiplayerTitle, MainMenuForm::kMultiplayerText);
    const auto wait = Texts(MainMenuForm::kWaitText, MainMenuForm::kWaitText);
    struct Case
    {
        const char* what;
        int32_t setting;  // -1: not set
        int32_t answer;   // 0: not answered
        Texts2 boxes;
    };
    // The case without a setting has to come first: Restart keeps the settings and nothing here
    // removes a key, so after the other cases the key would be present.
    const Case cases[] = {
        {"no setting, yes", -1, 1, {question, wait}},
        {"setting 1, no", 1, 2, {question}},
        {"setting 0", 0, 0, {wait}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Restart();
        if (c.setting >= 0)
        {
            m_services.settings[MainMenuForm::kPvpDemoSetting] = c.setting;
        }
        MainMenuForm* menu = ShowMainMenu();
        ASSERT_NE(menu, nullptr);
        m_services.sounds.clear();
        menu->OnClickMultiplayer("");
        EXPECT_EQ(m_services.sounds, std::vector<int32_t>{MainMenuForm::kClickSound});
        // With setting 0 the wait box is up, yet the menu's own list is empty: it holds boxes that
        // wait for an answer.
        EXPECT_EQ(menu->GetOpenMessageBoxes().size(), c.setting == 0 ? 0u : 1u);
        if (c.answer != 0)
        {
            // As no click is played, the box is closed and its answer passed by hand. Answer 1
            // adds the wait box to the journal, answer 2 adds nothing.
            const int32_t box = menu->GetOpenMessageBoxes()[0];
            m_boxes->DeactivateMessageBox(box);
            menu->OnClickMultiplayerResult(box, c.answer);
            EXPECT_TRUE(menu->GetOpenMessageBoxes().empty());
        }
        EXPECT_EQ(BoxTexts(), c.boxes);
    }
}

// Options plays the click and the jump, then moves to the options form; the version line is
// sent once at the start.
TEST_F(MainMenuTest, OptionsJumpsAndTheVersionLineIsSentAtTheStart)
{
    MainMenuForm* menu = ShowMainMenu();
    ASSERT_NE(menu, nullptr);
    // Compared as a whole list, so a second version line would fail.
    EXPECT_EQ(Calls(Screen(), "Receive_Version"),
              std::vector<std::string>{"Receive_Version(v3.19.0.6123)"});
    // The argument becomes the third number: 7 gives 3.19.7, where the line sent at the start has
    // 0.
    const std::u16string version = MainMenuForm::MakeVersionText(7);
    EXPECT_EQ(std::string(version.begin(), version.end()), "v3.19.7.6123");
    m_services.sounds.clear();
    menu->OnClickOptions("");
    EXPECT_EQ(m_services.sounds,
              (std::vector<int32_t>{MainMenuForm::kClickSound, MainMenuForm::kJumpSound}));
}

// The matchmaking screens' way back: the menu hears whether the survival mode was left (2) or
// not (0), and the survival mode is deactivated.
TEST_F(MainMenuTest, TheReturnToTheMenuLeavesAnActiveSurvivalMode)
{
    struct Case
    {
        bool survival;
        const char* expanded;
        size_t deactivated;
    };
    const Case cases[] = {{false, "Receive_SetExpandedState(0)", 0},
                          {true, "Receive_SetExpandedState(2)", 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.survival ? "survival" : "plain");
        Restart();
        // Created and destroyed within each case, so the survival mode starts from the case's
        // value and not from what the last one left.
        BastionManager::Create();
        BastionManager::Instance()->SetActive(c.survival);
        ASSERT_NE(ShowMainMenu(), nullptr);
        // The menu must really be left first, so that the return builds it again. The transition
        // needs frames, and the loop below gives up after 120 of them, four seconds of movie time,
        // instead of hanging.
        TransitionToScreen(MainMenuForm::kOptionsScreen);
        UIDriver there = Driver("step { frame = 1, wait = 'ui/movies/front_end/options_form' }\n");
        for (int32_t i = 0; i < 120 && IsInScreenTransition(); ++i)
        {
            RunFrames(there, 1);
        }
        ASSERT_FALSE(IsInScreenTransition());
        // With the old form gone, the journal read after the return can only be that of a new
        // menu.
        ASSERT_EQ(m_forms->FindForm(MainMenuForm::kFormId), nullptr);
        // Begins after SetActive, so only a deactivation made on the way back is counted.
        testsupport::TraceCapture traces("BastionManager --");
        m_services.sounds.clear();
        ReturnToMainMenu();
        UIDriver driver = Driver("step { frame = 1, wait = 'ui/movies/front_end/main_menu' }\n");
        // Gives the return two seconds of movie time, with the driver's wait step watching for the
        // menu's movie.
        RunFrames(driver, 60);
        ASSERT_FALSE(driver.HasFailed()) << driver.GetError();
        ASSERT_NE(m_forms->FindForm(MainMenuForm::kFormId), nullptr);
        EXPECT_EQ(Calls(Screen(), "Receive_SetExpandedState").back(), c.expanded);
        // No trace is expected when the mode was not active, so a needless deactivation fails the
        // plain case.
        EXPECT_EQ(traces.Count("BastionManager -- Deactivated."), c.deactivated);
        EXPECT_FALSE(BastionManager::Instance()->IsActive());
        BastionManager::Destroy();
    }
}

// The description keeps the menu's contract: its clips, functions and events.
TEST(MainMenuMovie, TheDescriptionKeepsTheMenusContract)
{
    // Checks the description file by itself, without the fixture, so no front end or input road is
    // needed.
    GFxMovieData movie;
    std::string error;
    ASSERT_TRUE(LoadUIDescriptionFile(
        std::string(AFL2_SAMPLE_DATA) + "/UI/movies/front_end/main_menu.uid", movie, error))
        << error;
    UIContract contract;
    // These lists are what the program and the movie agree on: clips addressed by path, functions
    // the program calls in the movie, and events the movie sends back. A renamed clip or function
    // in the description fails here and not silently in the menu; a new one the menu relies on
    // should be added.
    contract.widgetPaths = {"/button_options",        "/button_credits", "/button_quit",
                            "/button_gamertag",       "/button_sell",    "/ticker_mc/ticker_txt",
                            "/version_mc/version_txt"};
    contract.calls = {"Receive_EnableCampaignButton",
                      "Receive_EnableCinematicsButton",
                      "Receive_EnableTheBastionButton",
                      "Receive_EnableMultiplayerButton",
                      "Receive_SetProductIdentity",
                      "Receive_DevFlagOnInRTM",
                      "Receive_SetExpandedState",
                      "Receive_SetXOffset",
                      "Receive_SetGamerTag",
                      "Receive_SetSellText",
                      "Receive_SetTickerText",
                      "Receive_ShowTicker",
                      "Receive_Version",
                      "Receive_SetEULAVisible",
                      "Receive_PressEscape"};
    contract.events = {"OnClickCampaign",    "OnClickMultiplayer",  "OnClickOptions",
                       "OnClickQuit",        "OnClickCinematics",   "OnClickGuide",
                       "OnClickMatchMaking", "OnClickBastion",      "OnClickGameHistory",
                       "OnClickLAN",         "OnClickPrivateMatch", "OnClickPublicMatch",
                       "OnClickArmyPainter", "OnPressEscape",       "OnClickGamerTag",
                       "OnClickAcceptEULA",  "OnClickDeclineEULA",  "OnClickSell",
                       "OnClickCredits",     "OnRollOver",          "OnRollOut"};
    // An empty list means the contract is kept; otherwise the comparison prints the entries found.
    EXPECT_EQ(CheckUIContract(movie, contract, nullptr), std::vector<std::string>{});
}
}  // namespace
