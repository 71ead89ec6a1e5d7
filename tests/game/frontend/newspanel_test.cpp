// The news screen on its own description, run by the kit's runtime: the update notes made of the
// feed's records and the local notes file, fed to the movie a page of ten lines a frame (read
// back from the view's journal), the feed address by language, the online and local
// announcements, the local files read as data, the news button's flash against the profile,
// and the tab event.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/utf.h"
#include "engine/filesystem/filepath.h"
#include "engine/platform/clock.h"
#include "engine/platform/input.h"
#include "game/game/src/app/monitors/monitorservices.h"
#include "game/game/src/app/profile/playerprofile.h"
#include "game/game/src/app/profile/playerprofileman.h"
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

// A notes file as the program's own are saved: UTF-16 little-endian after the byte-order mark.
std::string MarkedNotes(std::u16string_view text)
{
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : text)
    {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

// The lines "<prefix>1" to "<prefix><count>", joined by CR LF.
std::u16string NumberedLines(const std::string& prefix, int count)
{
    std::string text;
    for (int i = 1; i <= count; ++i)
    {
        text += (i > 1 ? "\r\n" : "") + prefix + std::to_string(i);
    }
    return base::Utf8ToUtf16(text);
}

size_t LineCount(const std::u16string& page)
{
    return static_cast<size_t>(std::count(page.begin(), page.end(), u'\n'));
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
        ResetCaches();
        Net::NetworkManager::InstallForTests(&m_network);
        ASSERT_TRUE(fs::FilePath::AddAlias("DATA", kDataSource, m_data.Path(), 100));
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
        fs::FilePath::RemoveAlias("DATA", kDataSource);
        Net::NetworkManager::InstallForTests(nullptr);
        ResetCaches();
    }
    static void ResetCaches()
    {
        NewsPanel::ResetNewsText();
        NewsPanel::ResetUpdateNotes();
        NewsPanel::ResetNewsVersion();
    }
    // Writes a file of the data folder ("config/OnlineConfig/<name>").
    std::string WriteConfig(const std::string& name, const std::string& bytes) const
    {
        return m_data.Write("config/OnlineConfig/" + name, bytes);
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

    static constexpr const char* kDataSource = "newspaneltest-data";
    testsupport::TempFolder m_data;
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

// The lines of a text with the page counter they start at: their pages and the counter after.
TEST(NewsPanelText, LinesEndAtCrLfAndPagesAfterTenLines)
{
    const std::u16string longLine(NewsPanel::kMaxLineLength + 7, u'x');
    struct Case
    {
        const char* what;
        std::u16string text;
        int32_t counter;
        std::vector<char16_t> lines;
        int32_t counterAfter;
    };
    const auto units = [](std::u16string_view text)
    { return std::vector<char16_t>(text.begin(), text.end()); };
    const Case cases[] = {
        {"two lines", u"a\r\nb", 0, units(u"a\nb\n"), 2},
        {"a last CR LF gives an empty line", u"a\r\n", 0, units(u"a\n\n"), 2},
        {"a lone CR or LF ends no line", u"a\rb\nc", 0, units(u"a\rb\nc\n"), 1},
        {"the tenth line of a shared count ends the page", u"x\r\ny", 9,
         units(std::u16string(u"x\n") + u'\0' + u"y\n"), 1},
        {"nothing of an empty text", u"", 3, {}, 3},
        {"NULs are dropped", std::u16string(u"a") + u'\0' + u"b", 0, units(u"ab\n"), 1},
        {"a long line is cut", longLine + u"\r\nz", 0,
         units(longLine.substr(0, NewsPanel::kMaxLineLength) + u"\nz\n"), 2},
    };
    for (const Case& c : cases)
    {
        std::vector<char16_t> lines;
        int32_t counter = c.counter;
        NewsPanel::AppendTextAsLines(c.text, counter, lines);
        EXPECT_EQ(lines, c.lines) << c.what;
        EXPECT_EQ(counter, c.counterAfter) << c.what;
    }
}

// The online notes (twelve lines: ten of body and the record's two empty ones) and the local
// notes file (thirteen) make twenty-five lines: pages of ten, ten and five, one a frame, each
// page ended by a NUL. The updating mark is sent when it changes only: on at the show, off
// once the last page went out on the updates tab.
TEST_F(NewsPanelTest, TwentyFiveLinesGoOutAsPagesOfTenTenAndFive)
{
    m_news.items = {Item(1, u"", u"", NumberedLines("online ", 10))};
    WriteConfig("Updates_english.txt", MarkedNotes(NumberedLines("local ", 12) + u"\r\n"));
    NewsPanel panel(nullptr);
    panel.SetAnnouncementsFile("missing:News.lua");
    panel.Initialize({});
    panel.OnClickTab("0");
    ASSERT_EQ(panel.GetCurrentTab(), NewsPanel::kTabUpdates);
    for (int frame = 0; frame < 5; ++frame)
    {
        panel.OnUpdate(1.0f / 30.0f);
    }
    const std::vector<std::u16string> pages = CallTexts("Receive_AddAllLines");
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(LineCount(pages[0]), 10u);
    EXPECT_EQ(LineCount(pages[1]), 10u);
    EXPECT_EQ(LineCount(pages[2]), 5u);
    EXPECT_EQ(pages[0].substr(0, 18), u"online 1\nonline 2\n");
    EXPECT_EQ(pages[1].substr(0, 18), u"\n\nlocal 1\nlocal 2\n");
    EXPECT_EQ(pages[2], u"local 9\nlocal 10\nlocal 11\nlocal 12\n\n");
    EXPECT_FALSE(panel.HasPendingText());
    std::vector<bool> states;
    m_view->GetJournal().ForEach(
        [&](const GFxJournalEntry& entry)
        {
            if (entry.kind == GFxJournalKind::Invoke &&
                entry.name == "Receive_SetUpdatingNewsState")
            {
                states.push_back(entry.args[0].GetBool());
            }
        });
    EXPECT_EQ(states, (std::vector<bool>{true, false}));
}

// The show step shows the panel's clip only when there are notes or announcements to show.
TEST_F(NewsPanelTest, TheClipShowsOnlyWithSomethingToShow)
{
    struct Case
    {
        const char* what;
        std::vector<Net::NewsItem> records;
        bool localNotes;
        bool visible;
    };
    const Case cases[] = {
        {"nothing", {}, false, false},
        {"an online announcement", {Item(0, u"T", u"", u"")}, false, true},
        {"online notes", {Item(1, u"", u"", u"Body")}, false, true},
        {"local notes", {}, true, true},
    };
    for (const Case& c : cases)
    {
        ResetCaches();
        m_news.items = c.records;
        WriteConfig("Updates_english.txt", c.localNotes ? MarkedNotes(u"Notes") : "unmarked");
        NewsPanel panel(nullptr);
        panel.SetAnnouncementsFile("missing:News.lua");
        panel.Initialize({});
        EXPECT_EQ(panel.IsClipVisible(), c.visible) << c.what;
        panel.OnUnload();
    }
}

// A notes file saved without the byte-order mark (here UTF-8) shows no local notes; the
// language's file falls back to the English one; without either the miss is traced.
TEST_F(NewsPanelTest, OnlyMarkedNotesFilesShow)
{
    struct Case
    {
        const char* what;
        const char* file;
        std::string bytes;
        const char* language;
        std::u16string notes;
        size_t traces;
    };
    const Case cases[] = {
        {"marked", "Updates_english.txt", MarkedNotes(u"Notes"), "english", u"Notes", 0},
        {"no mark", "Updates_english.txt", "Notes", "english", u"", 0},
        {"big-endian mark", "Updates_english.txt", "\xFE\xFF\x00N", "english", u"", 0},
        {"fallback", "Updates_English.txt", MarkedNotes(u"English"), "german", u"English", 0},
        {"no file", "Other.txt", MarkedNotes(u"Other"), "german", u"", 1},
    };
    for (const Case& c : cases)
    {
        testsupport::TempFolder data;
        ASSERT_TRUE(fs::FilePath::AddAlias("DATA", "newspaneltest-case", data.Path(), 200));
        data.Write(std::string("config/OnlineConfig/") + c.file, c.bytes);
        NewsPanel::ResetUpdateNotes();
        testsupport::TraceCapture traces("Invalid updates files and unable to fallback");
        EXPECT_EQ(NewsPanel::LoadUpdateNotesFile(c.language), c.notes) << c.what;
        EXPECT_EQ(traces.Count(), c.traces) << c.what;
        fs::FilePath::RemoveAlias("DATA", "newspaneltest-case");
    }
    // Read once: a changed file is not read again.
    WriteConfig("Updates_english.txt", MarkedNotes(u"First"));
    NewsPanel::ResetUpdateNotes();
    EXPECT_EQ(NewsPanel::LoadUpdateNotesFile("english"), u"First");
    WriteConfig("Updates_english.txt", MarkedNotes(u"Second"));
    EXPECT_EQ(NewsPanel::LoadUpdateNotesFile("english"), u"First");
}

// The notes of a file's bytes: only after the mark, an odd last byte dropped, a long file cut.
TEST(NewsPanelText, NotesAreCutAtTheFileLimit)
{
    std::u16string notes;
    EXPECT_TRUE(NewsPanel::DecodeUpdateNotes(MarkedNotes(u"ab") + "c", notes));
    EXPECT_EQ(notes, u"ab");
    EXPECT_TRUE(NewsPanel::DecodeUpdateNotes("\xFF\xFE", notes));
    EXPECT_EQ(notes, u"");
    EXPECT_FALSE(NewsPanel::DecodeUpdateNotes("\xFF", notes));
    const std::string big = MarkedNotes(std::u16string(NewsPanel::kMaxUpdatesFileBytes, u'n'));
    EXPECT_TRUE(NewsPanel::DecodeUpdateNotes(big, notes));
    EXPECT_EQ(notes.size(), (NewsPanel::kMaxUpdatesFileBytes - 2) / 2);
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
    Net::NewsItem noPicture = Item(0, u"No picture", u"Tuesday", u"Plain");
    m_news.items = {online, Item(1, u"N", u"", u""), noPicture, Item(2, u"Ticker", u"", u""),
                    Item(3, u"Sale", u"", u"")};
    NewsPanel panel(nullptr);
    panel.SetAnnouncementsFile(m_data.Write(
        "News.lua", "Announcements = { { titleLocID = 0, imageFilename = 'local_pic' } }"));
    panel.Initialize({});
    // The kind 0 records in order, then the local entry; the other kinds are no announcements.
    ASSERT_EQ(panel.GetAnnouncementList().size(), 3u);
    EXPECT_EQ(panel.GetAnnouncementList()[0].title, u"Online");
    EXPECT_EQ(panel.GetAnnouncementList()[1].title, u"No picture");
    EXPECT_EQ(panel.GetAnnouncementList()[1].picture, NewsPanel::kPlaceholderPicture);
    EXPECT_EQ(panel.GetAnnouncementList()[2].picture, "local_pic");
    const GFxJournalEntry* sent =
        m_view->GetJournal().Last(GFxJournalKind::Invoke, "Receive_PopulateAnnouncements");
    ASSERT_NE(sent, nullptr);
    ASSERT_EQ(sent->args.size(), 12u);
    EXPECT_EQ(sent->args[0].GetStringW(), u"Monday");
    EXPECT_EQ(sent->args[2].GetStringW(), u"Online body");
    EXPECT_EQ(sent->args[3].GetString(), "img://DATA:UI\\Textures\\online_pic");
    EXPECT_EQ(sent->args[7].GetString(),
              "img://DATA:UI\\Textures\\generic\\fe\\main_menu\\news_placeholder");
    // The list is there: the announcements tab is not updating.
    panel.OnUpdate(0.0f);
    EXPECT_FALSE(m_view->GetJournal()
                     .Last(GFxJournalKind::Invoke, "Receive_SetUpdatingNewsState")
                     ->args[0]
                     .GetBool());
}

// The tab event reads its number as "%d" does: a text that is no number selects the updates
// tab (tab 0); a number that is no tab, or one beyond 32 bits, keeps the tab.
TEST(NewsPanelTabs, OnlyTabNumbersChangeTheTab)
{
    struct Case
    {
        const char* args;
        int32_t fromUpdates;
        int32_t fromAnnouncements;
    };
    const Case cases[] = {
        {"0", 0, 0},
        {"1", 1, 1},
        {"2", 0, 1},
        {"-1", 0, 1},
        {"abc", 0, 0},
        {"", 0, 0},
        {" 1", 1, 1},
        {"1x", 1, 1},
        {"+1", 1, 1},
        {"+-1", 0, 0},
        {"99999999999999999999", 0, 1},
    };
    for (const Case& c : cases)
    {
        NewsPanel panel(nullptr);
        EXPECT_EQ(panel.GetCurrentTab(), NewsPanel::kTabAnnouncements);
        panel.OnClickTab(c.args);
        EXPECT_EQ(panel.GetCurrentTab(), c.fromAnnouncements) << c.args;
        panel.OnClickTab("0");
        panel.OnClickTab(c.args);
        EXPECT_EQ(panel.GetCurrentTab(), c.fromUpdates) << c.args;
    }
}

// The news version of the announcements file: read once a run, -1 (traced, not kept) while the
// file cannot be read, 2147483647 without a whole "NewsVersion".
TEST_F(NewsPanelTest, TheNewsVersionIsReadOnceAsData)
{
    struct Case
    {
        const char* text;  // null: no file
        int32_t version;
        size_t traces;
    };
    const Case cases[] = {
        {"NewsVersion = 5", 5, 0},
        {"NewsVersion = -2", -2, 0},
        {"Announcements = {}", NewsPanel::kNoNewsVersion, 0},
        {"NewsVersion = 1.5", NewsPanel::kNoNewsVersion, 0},
        {"NewsVersion = 4294967296", NewsPanel::kNoNewsVersion, 0},
        {"NewsVersion = tonumber('5')", -1, 1},  // no libraries: the file does not run
        {nullptr, -1, 1},
    };
    for (const Case& c : cases)
    {
        testsupport::TempFolder folder;
        const std::string path =
            c.text != nullptr ? folder.Write("News.lua", c.text) : folder.File("News.lua");
        NewsPanel::ResetNewsVersion();
        testsupport::TraceCapture traces("News Config - Can't find file '" + path + "'");
        EXPECT_EQ(NewsPanel::GetNewsVersion(path), c.version) << (c.text ? c.text : "no file");
        EXPECT_EQ(traces.Count(), c.traces) << (c.text ? c.text : "no file");
    }
    testsupport::TempFolder folder;
    const std::string path = folder.Write("News.lua", "NewsVersion = 5");
    NewsPanel::ResetNewsVersion();
    ASSERT_EQ(NewsPanel::GetNewsVersion(path), 5);
    folder.Write("News.lua", "NewsVersion = 6");
    EXPECT_EQ(NewsPanel::GetNewsVersion(path), 5);
}

// The news button flashes when the profile last saw another news version or feed stamp; both
// are stored then, so showing the screen again with the same news does not flash. Without a
// profile nothing is compared.
TEST_F(NewsPanelTest, UnseenNewsFlashTheButtonOnce)
{
    testsupport::TempFolder profiles;
    ASSERT_TRUE(PlayerProfileMan::Create(profiles.Path() + "/"));
    PlayerProfileMan::Instance()->AddProfile(u"Lyra");
    ASSERT_TRUE(PlayerProfileMan::Instance()->SetCurrentProfile(u"Lyra"));
    PlayerProfile& profile = *PlayerProfileMan::Instance()->GetCurrentProfile();
    const std::string newsFile = m_data.Write("News.lua", "NewsVersion = 5");
    m_news.feedDate = u"Mon, 04 Jan";
    const auto show = [&]
    {
        NewsPanel panel(nullptr);
        panel.SetAnnouncementsFile(newsFile);
        panel.Initialize({});
        panel.OnUnload();
        return Calls("Receive_FlashNewsButton");
    };
    EXPECT_EQ(show(), 1u);
    int32_t version = 0;
    std::string stamp;
    EXPECT_TRUE(profile.ReadSettingInt("live", "LastViewedNewsID", version));
    EXPECT_TRUE(profile.ReadSettingString("live", "LastViewedNews", stamp));
    EXPECT_EQ(version, 5);
    EXPECT_EQ(stamp, "Mon, 04 Jan");
    EXPECT_EQ(show(), 1u);
    // A new feed stamp flashes again; an empty one is no news.
    m_news.feedDate = u"Tue, 05 Jan";
    EXPECT_EQ(show(), 2u);
    m_news.feedDate = u"";
    EXPECT_EQ(show(), 2u);
    // A file that cannot be read counts as version -1, which differs from the stored 5.
    NewsPanel::ResetNewsVersion();
    ASSERT_TRUE(std::filesystem::remove(newsFile));
    EXPECT_EQ(show(), 3u);
    EXPECT_TRUE(profile.ReadSettingInt("live", "LastViewedNewsID", version));
    EXPECT_EQ(version, -1);

    PlayerProfileMan::Destroy();
    m_news.feedDate = u"Wed, 06 Jan";
    EXPECT_EQ(show(), 3u);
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
    EXPECT_EQ(panel.GetCurrentTab(), NewsPanel::kTabAnnouncements);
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
    NewsPanel::ResetUpdateNotes();
    NewsPanel::ResetNewsVersion();
    const std::u16string notes = NewsPanel::LoadUpdateNotesFile("no_such_language");
    const int32_t version = NewsPanel::GetNewsVersion();
    NewsPanel::ResetUpdateNotes();
    NewsPanel::ResetNewsVersion();
    fs::FilePath::RemoveAlias("DATA", "newspaneltest");
    EXPECT_EQ(announcements.size(), 2u);
    EXPECT_EQ(notes.substr(0, 14), u"Update 1.0.3\r\n");
    EXPECT_EQ(version, 3);
}

TEST(NewsPanelMovie, OurDescriptionAnswersEveryCallThePanelMakes)
{
    GFxMovieData movie;
    std::string error;
    ASSERT_TRUE(LoadUIDescriptionFile(kNewsMovie, movie, error)) << error;
    UIContract contract;
    contract.widgetPaths = {"/text_mc",
                            "/text_mc/page1",
                            "/new_news_txt",
                            "/updating_txt",
                            "/announcement_0/title_txt",
                            "/announcement_1/body_txt",
                            "/tab_news",
                            "/tab_announcements",
                            "/button_back"};
    contract.calls = {
        "Receive_Init",           "Receive_SetUpdatingNewsState", "Receive_AddAllLines",
        "Receive_ClearUpdates",   "Receive_ClearAnnouncements",   "Receive_PopulateAnnouncements",
        "Receive_FlashNewsButton"};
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
        NewsPanel::ResetUpdateNotes();
        NewsPanel::ResetNewsVersion();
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
        NewsPanel::ResetUpdateNotes();
        NewsPanel::ResetNewsVersion();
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
    // The online notes of the record, then the first lines of the sample notes file.
    const std::string rule = "===============================";
    const std::string kFirstPage = rule + "\\nPatch - Tuesday\\n" + rule +
                                   "\\n\\nSquads hold cover longer.\\n\\n\\nUpdate 1.0.3\\n"
                                   "- Update notes now show ten lines a page.\\n"
                                   "- Pictureless news shows a placeholder.\\n";
    m_news.items = {Item(1, u"Patch", u"Tuesday", u"Squads hold cover longer.")};
    m_forms->SetStartScreen("main_menu");
    TransitionToScreen("main_menu");
    UIDriver menu =
        testsupport::Driver("step { frame = 1, wait = 'ui/movies/front_end/main_menu' }\n");
    RunFrames(menu, 40);
    ASSERT_FALSE(menu.HasFailed()) << menu.GetError();
    TransitionToScreen(NewsPanel::kFormId);
    UIDriver driver =
        testsupport::Driver(std::string("step { frame = 1, wait = 'ui/movies/front_end/news' }\n") +
                            "step { frame = 40, expect = 'Receive_AddAllLines', movie = 'news', "
                            "args = { '" +
                            kFirstPage +
                            "' } }\n"
                            "step { frame = 70, click = 'news:/button_back' }\n"
                            "step { frame = 71, wait = 'ui/movies/front_end/main_menu' }\n");
    RunFrames(driver, 110);
    ASSERT_FALSE(driver.HasFailed()) << driver.GetError();
    EXPECT_TRUE(driver.IsDone());
    EXPECT_EQ(m_forms->FindForm(NewsPanel::kFormId), nullptr);
    EXPECT_TRUE(driver.Finish());
}
}  // namespace
