// The small operations the front-end screens share: the lobby chat panel and the switch
// "nochatlobby", the lobby countdown's text and what the lobby chat hears of it, the players'
// popup-menu entries, the front end's input box and the typed profile accessors.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "chattestsupport.h"
#include "engine/localizer/localizer.h"
#include "engine/murmel/pooledcontainer.h"
#include "engine/platform/options.h"
#include "formtestsupport.h"
#include "frontendaudiotest.h"
#include "game/game/src/app/profile/playerprofile.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/feoperations.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/chatchannelspanel.h"
#include "game/game/src/frontend/scaleformfrontend/inputboxmanager.h"
#include "game/game/src/frontend/scaleformfrontend/lobbylists.h"
#include "game/game/src/frontend/scaleformfrontend/modaltracker.h"
#include "game/game/src/frontend/scaleformfrontend/popupmenumanager.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmoviemanager.h"
#include "kits/gfx/recordingmovieview.h"
#include "kits/steam/steamfriends.h"
#include "kits/steam/steamoffline.h"
#include "support/tempfolder.h"

namespace
{
void SetSwitches(std::vector<const char*> switches)
{
    switches.insert(switches.begin(), "test");
    Plat::Options::SetCommandLine(static_cast<int>(switches.size()), switches.data());
}

// The movie manager with the lobby chat panel in its layer, on a recording view, over a chat
// interface where the match channel is joined; the front-end sounds recorded.
class LobbyChatTest : public formtest::FrontEndAudioTest
{
protected:
    void SetUp() override
    {
        FrontEndAudioTest::SetUp();
        ASSERT_TRUE(m_texts.loaded);
        SFMovieManager::Create();
        m_network.chat.SetJoined(ChatChannelsPanel::kMatchChannel, u"#Match", true);
        m_panel = new ChatChannelsPanel(m_view.Get());
        m_panel->SetVisible(false);
        SFMovieManager::Instance()->AddMovie(m_panel, ChatChannelsPanel::kLayer);
        SFMovieManager::Instance()->ProcessRequestQueue();
    }
    void TearDown() override
    {
        SFMovieManager::Destroy();
        SetSwitches({});
        FrontEndAudioTest::TearDown();
    }
    size_t MatchLines() const
    {
        const ChatChannelsPanel::ChannelHistory* history =
            m_panel->FindHistory(ChatChannelsPanel::kMatchChannel);
        return history != nullptr ? history->records.size() : 0;
    }
    std::u16string LastMatchLine() const
    {
        const ChatChannelsPanel::ChannelHistory* history =
            m_panel->FindHistory(ChatChannelsPanel::kMatchChannel);
        return history != nullptr && !history->records.empty() ? history->records.back().text : u"";
    }

    chattest::ChatTexts m_texts;
    chattest::FakeNetwork m_network;
    GFxPtr<RecordingMovieDef> m_definition{
        GFxNew<RecordingMovieDef>("chat_channels_panel.uid", 1024.0f, 768.0f)};
    GFxPtr<GFxMovieView> m_view{m_definition->CreateInstance(true)};
    ChatChannelsPanel* m_panel = nullptr;  // the movie manager owns it
};

// With "nochatlobby" no screen finds the panel, a request to show it leaves it hidden and no
// countdown reaches it; without the switch the panel is found and shows when wanted.
TEST_F(LobbyChatTest, NoChatLobbyHidesThePanelFromEveryScreen)
{
    struct Case
    {
        bool noChatLobby;
        bool found;
        bool shown;
        size_t posted;
    };
    const Case cases[] = {{false, true, true, 1}, {true, false, false, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.noChatLobby ? "nochatlobby" : "no switch");
        SetSwitches(c.noChatLobby ? std::vector<const char*>{"-nochatlobby"}
                                  : std::vector<const char*>{});
        EXPECT_EQ(FEHelper::GetLobbyChatPanel() == m_panel, c.found);
        EXPECT_EQ(FEHelper::GetLobbyChatPanel() != nullptr, c.found);
        m_panel->RequestVisible(true);
        EXPECT_TRUE(m_panel->IsVisibleRequested());
        EXPECT_EQ(m_panel->IsVisible(), c.shown);
        const size_t before = MatchLines();
        EXPECT_EQ(FEHelper::AnnounceCountdown({5, false}), c.posted == 1);
        EXPECT_EQ(MatchLines(), before + c.posted);
        m_panel->RequestVisible(false);
        EXPECT_FALSE(m_panel->IsVisible());
    }
}

// The countdown sounds on every value; the lobby chat hears values below 6 and multiples of 5
// (and the stop, -1, which counts as one); the texts by value and flag.
TEST_F(LobbyChatTest, CountdownsOfFiveTenAndFifteenAreAnnouncedAndSevenIsNot)
{
    auto text = [](uint32_t id) { return Localizer::GetString(id).GetText(); };
    auto formatted = [](int32_t seconds)
    {
        LocString out;
        Localizer::FormatText(out, FEHelper::kCountdownText, seconds);
        return out.GetText();
    };
    struct Case
    {
        int32_t countdown;
        bool stopFlag;
        bool announced;
        bool result;
        std::u16string text;
    };
    const Case cases[] = {
        {15, false, true, false, formatted(15)},
        {10, false, true, false, formatted(10)},
        {7, false, false, false, formatted(7)},
        {6, false, false, false, formatted(6)},
        {5, false, true, false, formatted(5)},
        {1, false, true, false, formatted(1)},
        {0, false, true, false, formatted(0)},
        {-1, false, true, true, text(FEHelper::kCountdownStoppedText)},
        {-1, true, true, false, text(FEHelper::kCountdownClosedText)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.countdown) + (c.stopFlag ? " closed" : ""));
        const FEHelper::CountdownMessage message{c.countdown, c.stopFlag};
        LocString out;
        EXPECT_EQ(FEHelper::FormatCountdownText(message, out), c.result);
        EXPECT_EQ(out.GetText(), c.text);
        EXPECT_EQ(FEHelper::IsCountdownAnnounced(c.countdown), c.announced);

        murmel::clearPlayedNames();
        const size_t before = MatchLines();
        EXPECT_EQ(FEHelper::AnnounceCountdown(message), c.announced);
        EXPECT_EQ(murmel::getPlayCount("ui/onlineeventsui/countdown"), 1);
        EXPECT_EQ(MatchLines(), before + (c.announced ? 1u : 0u));
        if (c.announced)
        {
            EXPECT_EQ(LastMatchLine(), c.text);
        }
    }
}

// The players' popup entries: the statistics entry opens the statistics frame on its owner
// form; the profile entry opens the user's page of the overlay and clicks. The menu keeps their
// data while it lives.
TEST(PopupMenuHelper, TheStatisticsAndProfileEntriesActOnTheirUser)
{
    struct OwnerForm : BaseForm
    {
        using BaseForm::BaseForm;
    };
    formtest::RecordedMovie movie;
    OwnerForm owner(&movie.movie);
    owner.SetNames("_root.history", "history.swf", "history");
    SteamKit::OfflineFriends friends;
    SteamKit::ResetOfflineFriends();
    SteamKit::SetFriendsForTesting(&friends);

    struct Case
    {
        const char* what;
        int32_t mode;
        bool ranked;
    };
    const Case cases[] = {{"default page", -1, false}, {"page 0", 0, true}, {"page 3", 3, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PopupMenuInfo menu;
        FEHelpers::PopupMenuHelper::AddViewProfileItem(menu, 76561198000000007ull);
        FEHelpers::PopupMenuHelper::AddPlayerStatsItem(menu, owner, 76561198000000009ull, c.mode);
        ASSERT_EQ(menu.items.size(), 2u);
        EXPECT_EQ(menu.ownedData.size(), 2u);
        EXPECT_EQ(menu.items[0].text.GetText(), Localizer::GetString(9150124).GetText());
        EXPECT_EQ(menu.items[1].text.GetText(), Localizer::GetString(9101450).GetText());

        const int before = SteamKit::GetOfflineOverlayRequestCount();
        EXPECT_EQ(menu.items[0].result(0, menu.items[0].data), 1);
        EXPECT_EQ(SteamKit::GetOfflineOverlayRequestCount(), before + 1);
        EXPECT_EQ(SteamKit::GetLastOfflineOverlayRequest().dialog, "steamid");

        EXPECT_EQ(menu.items[1].result(1, menu.items[1].data), 1);
        BaseForm::ChildRequest request;
        owner.TakeChildRequest(FEHelpers::PopupMenuHelper::kPlayerStatsFrame, "", request);
        const auto* data = dynamic_cast<const FEHelpers::PopupMenuHelper::PlayerStatsFrameData*>(
            request.initData.get());
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->userId, 76561198000000009ull);
        EXPECT_EQ(data->ranked, c.ranked);
        EXPECT_EQ(data->mode, c.mode);
        // Asked again, the request is made afresh: one request.
        EXPECT_EQ(menu.items[1].result(1, menu.items[1].data), 1);
        EXPECT_EQ(owner.GetChildRequests().size(), 1u);
        // An item of another kind does nothing.
        EXPECT_EQ(menu.items[1].result(1, menu.items[0].data), 0);
        EXPECT_EQ(menu.items[0].result(0, nullptr), 0);
    }
    SteamKit::SetFriendsForTesting(nullptr);
}

// The input box is the one in its panel slot, else none.
TEST(FrontEndInputBox, IsTheMovieOfItsPanelSlot)
{
    SFMovieManager::Create();
    EXPECT_EQ(FEHelper::GetFrontEndInputBox(), nullptr);
    ModalTracker modal;
    auto* input = new InputBoxManager(&modal);
    SFMovieManager::Instance()->AddMovie(input, InputBoxManager::kLayer);
    SFMovieManager::Instance()->ProcessRequestQueue();
    SetPanelMovieID(PanelMovieIDs::kInputBoxManager, input->GetMovieId());
    EXPECT_EQ(FEHelper::GetFrontEndInputBox(), input);
    ClearPanelMovieID(PanelMovieIDs::kInputBoxManager);
    EXPECT_EQ(FEHelper::GetFrontEndInputBox(), nullptr);
    SFMovieManager::Destroy();
}

// The typed accessors: a missing integer is created with the default so that the next read
// finds it; a stored one wins; a value of another type answers the default and stays.
TEST(PlayerProfileTypedSettings, AMissingIntegerIsCreatedWithTheDefault)
{
    testsupport::TempFolder folder;
    PlayerProfile profile(u"Captain", folder / "profile.lua");
    struct Case
    {
        const char* table;
        const char* key;
        int32_t defaultValue;
        int32_t expected;
        bool stored;  // readable as an integer afterwards
    };
    profile.SetSettingInt("live", "kept", 12);
    profile.SetString("live", "word", "twelve");
    const Case cases[] = {
        {nullptr, "fresh", 3, 3, true},  {"", "fresh", 9, 3, true},
        {"live", "fresh", -4, -4, true}, {"live", "kept", 5, 12, true},
        {"live", "word", 7, 7, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.table != nullptr ? c.table : "(null)") + "." + c.key);
        int32_t value = 1000;
        profile.GetIntOrDefault(c.table, c.key, value, c.defaultValue);
        EXPECT_EQ(value, c.expected);
        int32_t again = 1000;
        EXPECT_EQ(profile.ReadSettingInt(c.table, c.key, again), c.stored);
        if (c.stored)
        {
            EXPECT_EQ(again, c.expected);
        }
    }
    std::string word;
    EXPECT_TRUE(profile.GetString("live", "word", word));
    EXPECT_EQ(word, "twelve");
    profile.SetString(nullptr, "title", "Lord");
    profile.SetString("", "title2", "Marshal");
    EXPECT_TRUE(profile.GetString(nullptr, "title", word));
    EXPECT_EQ(word, "Lord");
    EXPECT_TRUE(profile.GetString(nullptr, "title2", word));
    EXPECT_EQ(word, "Marshal");
}
}  // namespace
