// The news screen on its own description, run by the kit's runtime: the news text made of the
// feed's items, fed to the movie a piece a frame (read back from the view's journal), the feed
// address by language, the local announcements file read as data, and the tab event.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/platform/clock.h"
#include "engine/platform/input.h"
#include "game/game/src/app/monitors/monitorservices.h"
#include "game/game/src/frontend/scaleformfrontend/formmanager.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/newspanel.h"
#include "game/game/src/frontend/scaleformfrontend/formscreenmovie.h"
#include "game/game/src/frontend/scaleformfrontend/transitioncontrolform.h"
#include "game/gameengine/ui/inputhandlerstack.h"
#include "game/gamemod/contentmanagement/contentmanager.h"
#include "game/gamemodui/panels/messageboxmanager.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/uicontract.h"
#include "game/scaleform/uidriver.h"
#include "kits/gfx/gfxjournal.h"
#include "kits/gfx/runtime/gfxmoviedefimpl.h"
#include "kits/gfx/uidesc/uidescription.h"
#include "shared/network/internal/interfaces/networkmanager.h"
#include "shared/network/internal/interfaces/newsrecords.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"
#include "support/tempfolder.h"
#include "support/tracecapture.h"
#include "support/uiinputroad.h"

namespace
{
const std::string kNewsMovie = std::string(AFL2_SAMPLE_DATA) + "/UI/movies/front_end/news.uid";

Net::NewsItem Item(int32_t kind, std::u16string title, std::u16string subtitle, std::u16string body)
{
    Net::NewsItem item;
    item.kind = kind;
    item.title = std::move(title);
    item.date = std::move(subtitle);
    item.description = std::move(body);
    return item;
}

class FakeNews : public Net::NewsInterface
{
public:
    int32_t NewsReserved() override { return 0; }
    bool GetNews(std::vector<Net::NewsItem>& out, std::u16string& date) override
    {
        out = items;
        date = feedDate;
        return true;
    }
    bool GetTips(std::vector<std::u16string>&) override { return false; }
    bool GetOnlineStats(Net::OnlineStatsRecord&) override { return true; }
    void SetNewsFeedAddress(const std::u16string& address) override { this->address = address; }

    std::vector<Net::NewsItem> items;
    std::u16string feedDate;
    std::u16string address = u"unchanged";
};

class FakeNetwork : public Net::NetworkManager
{
public:
    explicit FakeNetwork(FakeNews& news) : m_news(&news) {}
    Net::NewsInterface* GetNewsInterface() override { return m_news; }

private:
    FakeNews* m_news;
};

// The screen movie of the description in the movie manager, the fake news service installed.
class NewsPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        NewsPanel::ResetNewsText();
        Net::NetworkManager::InstallForTests(&m_network);
        SFMovieManager::Create();
        GFxMovieData movie;
        std::string error;
        ASSERT_TRUE(LoadUIDescriptionFile(kNewsMovie, movie, error)) << error;
        m_definition = GFxPtr<GFxMovieDef>(GFxNew<GFxMovieDefImpl>(std::move(movie)));
        m_view = GFxPtr<GFxMovieView>(m_definition->CreateInstance(true));
        SFMovieManager::Instance()->AddMovie(new FormScreenMovie(m_view.Get(), NewsPanel::kFormId),
                                             FormScreenMovie::kLayer);
        SFMovieManager::Instance()->Update(0.0f);
    }
    void TearDown() override
    {
        SFMovieManager::Destroy();
        Net::NetworkManager::InstallForTests(nullptr);
        NewsPanel::ResetNewsText();
    }

    // The arguments of every call of `function`, oldest first, as wide texts.
    std::vector<std::u16string> CallTexts(const char* function) const
    {
        std::vector<std::u16string> texts;
        m_view->GetJournal().ForEach(
            [&](const GFxJournalEntry& entry)
            {
                if (entry.kind == GFxJournalKind::Invoke && entry.name == function &&
                    !entry.args.empty())
                {
                    texts.push_back(entry.args[0].GetStringW());
                }
            });
        return texts;
    }
    size_t Calls(const char* function) const
    {
        return m_view->GetJournal().Count(GFxJournalKind::Invoke, function);
    }

    FakeNews m_news;
    FakeNetwork m_network{m_news};
    GFxPtr<GFxMovieDef> m_definition;
    GFxPtr<GFxMovieView> m_view;
};

// The header of an item shows what it has of title and subtitle; only kind 1 makes text.
TEST(NewsPanelText, ItemsMakeHeadersAndBodies)
{
    const std::u16string rule = u"===============================\r\n";
    struct Case
    {
        Net::NewsItem item;
        std::u16string text;
    };
    const Case cases[] = {
        {Item(1, u"", u"", u"Body"), u"Body\r\n\r\n"},
        {Item(1, u"Patch", u"Tuesday", u"Body"),
         rule + u"Patch - Tuesday\r\n" + rule + u"\r\nBody\r\n\r\n"},
        {Item(1, u"Patch", u"", u""), rule + u"Patch\r\n" + rule + u"\r\n"},
        {Item(1, u"", u"Tuesday", u"B"), rule + u"Tuesday\r\n" + rule + u"\r\nB\r\n\r\n"},
        {Item(2, u"Ticker", u"", u"Body"), u""},
        {Item(3, u"Sale", u"", u"Body"), u""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(NewsPanel::BuildNewsText({c.item}), c.text)
            << std::string(c.item.title.begin(), c.item.title.end());
    }
}

// Three lines of news reach the movie one a frame, in order; then the buffer is empty and the
// updating flag (on the text tab) goes false.
TEST_F(NewsPanelTest, ThreePiecesReachTheMovieOverThreeFrames)
{
    m_news.items = {Item(1, u"", u"", u"one\r\ntwo\r\nthree")};
    NewsPanel panel(nullptr);
    panel.SetAnnouncementsFile("missing:News.lua");
    panel.Initialize({});
    panel.OnClickTab("0");
    ASSERT_EQ(panel.GetState(), NewsPanel::kStateText);
    // The news text, then the English update notes of the sample data.
    std::vector<std::u16string> expected = {u"one\r\n", u"two\r\n", u"three\r\n", u"\r\n"};
    for (size_t frame = 0; frame < expected.size(); ++frame)
    {
        panel.OnUpdate(1.0f / 30.0f);
        EXPECT_EQ(CallTexts("Receive_AddAllLines").size(), frame + 1);
    }
    EXPECT_EQ(CallTexts("Receive_AddAllLines"), expected);
    // The update notes follow, one line each.
    while (panel.HasPendingText())
    {
        panel.OnUpdate(1.0f / 30.0f);
    }
    const size_t sent = Calls("Receive_AddAllLines");
    panel.OnUpdate(1.0f / 30.0f);
    EXPECT_EQ(Calls("Receive_AddAllLines"), sent);
    const GFxJournalEntry* flag =
        m_view->GetJournal().Last(GFxJournalKind::Invoke, "Receive_SetUpdatingNewsState");
    ASSERT_NE(flag, nullptr);
    EXPECT_FALSE(flag->args[0].GetBool());
}

// The feed of the player's language, else the English one; without either the address stays
// and the miss is traced.
TEST_F(NewsPanelTest, TheFeedAddressFallsBackToEnglish)
{
    struct Case
    {
        const char* feeds;
        const char* language;
        std::u16string address;
        size_t traces;
    };
    const Case cases[] = {
        {"{ feed_language = 'english', feed_url = 'host/en.xml' }, "
         "{ feed_language = 'german', feed_url = 'host/de.xml' }",
         "german", u"host/de.xml", 0},
        {"{ feed_language = 'english', feed_url = 'host/en.xml' }", "french", u"host/en.xml", 0},
        {"{ feed_language = 'german', feed_url = 'host/de.xml' }", "french", u"unchanged", 1},
    };
    for (const Case& c : cases)
    {
        ContentManager catalog;
        ASSERT_TRUE(catalog.ReadControlText(std::string("NewsFeeds = { ") + c.feeds + " }"));
        m_news.address = u"unchanged";
        testsupport::TraceCapture traces(
            "NewsPanel::GetAnnouncements - no news feed URL found [language:");
        NewsPanel panel(nullptr);
        panel.UseCatalog(&catalog, c.language);
        panel.GetAnnouncements();
        EXPECT_EQ(m_news.address, c.address) << c.language;
        EXPECT_EQ(traces.Count(std::string("[language:") + c.language + "] or english."), c.traces);
    }
}

// The online announcements (kind 0 with a title) go before the local ones, in one call.
TEST_F(NewsPanelTest, OnlineAnnouncementsComeBeforeTheLocalOnes)
{
    Net::NewsItem online = Item(0, u"Online", u"Monday", u"Online body");
    online.icon = "online_pic";
    m_news.items = {online, Item(0, u"", u"", u"no title"), Item(1, u"N", u"", u"")};
    testsupport::TempFolder folder;
    NewsPanel panel(nullptr);
    panel.SetAnnouncementsFile(folder.Write(
        "News.lua", "Announcements = { { titleLocID = 0, imageFilename = 'local_pic' } }"));
    panel.Initialize({});
    ASSERT_EQ(panel.GetAnnouncementList().size(), 2u);
    EXPECT_EQ(panel.GetAnnouncementList()[0].title, u"Online");
    EXPECT_EQ(panel.GetAnnouncementList()[1].picture, "local_pic");
    const GFxJournalEntry* sent =
        m_view->GetJournal().Last(GFxJournalKind::Invoke, "Receive_PopulateAnnouncements");
    ASSERT_NE(sent, nullptr);
    ASSERT_EQ(sent->args.size(), 8u);
    EXPECT_EQ(sent->args[0].GetStringW(), u"Monday");
    EXPECT_EQ(sent->args[2].GetStringW(), u"Online body");
    EXPECT_EQ(sent->args[3].GetString(), "img://DATA:UI\\Textures\\online_pic");
    // The list is there: the announcements tab is not updating.
    panel.OnUpdate(0.0f);
    EXPECT_FALSE(m_view->GetJournal()
                     .Last(GFxJournalKind::Invoke, "Receive_SetUpdatingNewsState")
                     ->args[0]
                     .GetBool());
}

// A tab event that is no known tab number keeps the tab.
TEST(NewsPanelTabs, OnlyKnownTabNumbersChangeTheTab)
{
    struct Case
    {
        const char* args;
        int32_t state;
    };
    const Case cases[] = {{"0", 0},  {"1", 1}, {"2", 1},  {"-1", 1},
                          {"0x", 1}, {"", 1},  {" 0", 1}, {"99999999999999999999", 1}};
    for (const Case& c : cases)
    {
        NewsPanel panel(nullptr);
        panel.OnClickTab(c.args);
        EXPECT_EQ(panel.GetState(), c.state) << c.args;
    }
}

// A message-box manager that answers every call and binds nothing.
class QuietBoxes : public MessageBoxManager
{
public:
    bool Invoke(const char*, GFxValue*, const GFxValue*, uint32_t) override { return true; }
    void RegisterCallback(const char*, EventDelegate) override {}
};

// While the front end shows a message box, the screen's handlers do nothing but trace.
TEST(NewsPanelTabs, HandlersRefuseWhileAMessageBoxIsOpen)
{
    QuietBoxes boxes;
    MessageBoxManager::SetFrontEnd(&boxes);
    boxes.CreateSimpleMessageBox(LocString(u"t"), LocString(u"x"), 1, 0);
    NewsPanel panel(nullptr);
    testsupport::TraceCapture traces("NewsPanel::");
    panel.OnClickTab("0");
    panel.OnClickBack("");
    MessageBoxManager::SetFrontEnd(nullptr);
    EXPECT_EQ(panel.GetState(), NewsPanel::kStateAnnouncements);
    EXPECT_EQ(traces.Lines(), (std::vector<std::string>{
                                  "NewsPanel::OnClickTab - ignored. There is a message box.",
                                  "NewsPanel::OnClickBack - ignored. There is a message box."}));
}

// The announcements file is data: its entries are read with their bounds, and nothing of a
// program runs in it.
TEST(NewsPanelAnnouncements, TheFileIsReadAsBoundedData)
{
    std::vector<NewsPanel::LocalAnnouncement> read;
    ASSERT_TRUE(NewsPanel::ReadLocalAnnouncements(
        "Announcements = { { dateLocID = 7, titleLocID = 8, bodyLocID = 9, imageFilename = 'a' },"
        " 'not a table', { dateLocID = -1, titleLocID = 1.5, bodyLocID = 'x', imageFilename = '" +
            std::string(NewsPanel::kMaxImageNameBytes + 1, 'p') + "' } }",
        "=News.lua", read));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].dateLocID, 7u);
    EXPECT_EQ(read[0].bodyLocID, 9u);
    EXPECT_EQ(read[0].imageFilename, "a");
    EXPECT_EQ(read[1].dateLocID, 0u);
    EXPECT_EQ(read[1].titleLocID, 0u);
    EXPECT_EQ(read[1].bodyLocID, 0u);
    EXPECT_EQ(read[1].imageFilename, "");

    std::string many = "Announcements = {";
    for (size_t i = 0; i < NewsPanel::kMaxAnnouncements + 5; ++i)
    {
        many += "{},";
    }
    ASSERT_TRUE(NewsPanel::ReadLocalAnnouncements(many + "}", "=News.lua", read));
    EXPECT_EQ(read.size(), NewsPanel::kMaxAnnouncements);
    ASSERT_TRUE(NewsPanel::ReadLocalAnnouncements("x = 1", "=News.lua", read));
    EXPECT_TRUE(read.empty());

    // Each of these fails and leaves the list as it was.
    const std::string refused[] = {
        "Announcements = { { titleLocID = tonumber('5') } }",  // no base library
        "Announcements = { { titleLocID = string.len('abc') } }",
        "print('x')",
        "os.exit(1)",
        "setmetatable({}, {})",
        std::string("\x1bLua\x51", 5),  // a precompiled chunk
        "while true do end",            // the instruction limit
        "t = {} for i = 1, 1e9 do t[i] = i end",
        "Announcements = {" + std::string(NewsPanel::kMaxAnnouncementsFileBytes, ' ') + "}",
        "Announcements = {",
    };
    read = {NewsPanel::LocalAnnouncement{}};
    for (const std::string& text : refused)
    {
        EXPECT_FALSE(NewsPanel::ReadLocalAnnouncements(text, "=News.lua", read))
            << text.substr(0, 60);
        EXPECT_EQ(read.size(), 1u);
    }
}

// The sample files read through the data alias, as the program reads them.
TEST(NewsPanelAnnouncements, TheSampleFilesRead)
{
    ASSERT_TRUE(fs::FilePath::AddAlias("DATA", "newspaneltest", AFL2_SAMPLE_DATA, 0));
    const std::vector<NewsPanel::Announcement> announcements =
        NewsPanel::LoadLocalAnnouncements(NewsPanel::kAnnouncementsFile);
    const std::u16string notes = NewsPanel::ReadUpdateNotes("no_such_language");
    fs::FilePath::RemoveAlias("DATA", "newspaneltest");
    EXPECT_EQ(announcements.size(), 2u);
    EXPECT_FALSE(notes.empty());
}

TEST(NewsPanelMovie, OurDescriptionAnswersEveryCallThePanelMakes)
{
    GFxMovieData movie;
    std::string error;
    ASSERT_TRUE(LoadUIDescriptionFile(kNewsMovie, movie, error)) << error;
    UIContract contract;
    contract.widgetPaths = {"/text_mc",
                            "/text_mc/line9",
                            "/updating_txt",
                            "/announcement_0/title_txt",
                            "/announcement_1/body_txt",
                            "/tab_news",
                            "/tab_announcements",
                            "/button_back"};
    contract.calls = {
        "Receive_Init",         "Receive_SetUpdatingNewsState", "Receive_AddAllLines",
        "Receive_ClearUpdates", "Receive_ClearAnnouncements",   "Receive_PopulateAnnouncements"};
    contract.events = {"OnClickTab", "OnClickBack"};
    EXPECT_EQ(CheckUIContract(movie, contract, nullptr), std::vector<std::string>{});
}
}  // namespace

namespace
{
// The news screen reached from the main menu as the front end moves between screens, and left
// by its back button, over the sample data and the program's input road.
class NewsScreenRoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        NewsPanel::ResetNewsText();
        Net::NetworkManager::InstallForTests(&m_network);
        MonitorServices::SetInstance(&m_services);
        ASSERT_NO_FATAL_FAILURE(testsupport::OpenUIInputRoad("newsscreentest"));
        m_forms = new FormManager();
        SFMovieManager::Instance()->AddMovie(m_forms, FormScreenMovie::kLayer);
        SFMovieManager::Instance()->Update(0.0f);
        ASSERT_TRUE(m_forms->HasMovieView());
    }
    void TearDown() override
    {
        testsupport::CloseUIInputRoad("newsscreentest");
        MonitorServices::SetInstance(nullptr);
        Net::NetworkManager::InstallForTests(nullptr);
        NewsPanel::ResetNewsText();
    }

    void RunFrames(UIDriver& driver, int32_t frames)
    {
        SFMovieManager::Instance()->RelayoutAll();
        for (int32_t i = 0; i < frames && !driver.HasFailed(); ++i)
        {
            Plat::Input::Poll();
            InputHandlerStack::Instance()->DispatchEvents();
            SFMovieManager::Instance()->Update(1.0f / 30.0f);
            driver.RunFrame(-1);
        }
    }

    FakeNews m_news;
    FakeNetwork m_network{m_news};
    MonitorServicesImpl m_services;
    FormManager* m_forms = nullptr;  // owned by the movie manager
};

TEST_F(NewsScreenRoadTest, TheMainMenuMovesToTheNewsAndBack)
{
    m_news.items = {Item(1, u"Patch", u"Tuesday", u"Squads hold cover longer.")};
    m_forms->SetStartScreen("main_menu");
    TransitionToScreen("main_menu");
    UIDriver menu =
        testsupport::Driver("step { frame = 1, wait = 'ui/movies/front_end/main_menu' }\n");
    RunFrames(menu, 40);
    ASSERT_FALSE(menu.HasFailed()) << menu.GetError();
    TransitionToScreen(NewsPanel::kFormId);
    UIDriver driver = testsupport::Driver(
        "step { frame = 1, wait = 'ui/movies/front_end/news' }\n"
        "step { frame = 40, expect = 'Receive_AddAllLines', movie = 'news', "
        "args = { 'Patch - Tuesday\\r\\n' } }\n"
        "step { frame = 70, click = 'news:/button_back' }\n"
        "step { frame = 71, wait = 'ui/movies/front_end/main_menu' }\n");
    RunFrames(driver, 110);
    ASSERT_FALSE(driver.HasFailed()) << driver.GetError();
    EXPECT_TRUE(driver.IsDone());
    EXPECT_EQ(m_forms->FindForm(NewsPanel::kFormId), nullptr);
    EXPECT_TRUE(driver.Finish());
}
}  // namespace
