/*
 * Follows the credits from their Lua text to the screen that rolls them. The reader's tests turn
 * short texts into a CreditsFile and check its items, paths and legal text. The screen's tests
 * show a CreditsScreen on a recording view and read the calls it made from the view's journal,
 * with the chat and intro panels held by the movie manager. The later tests use the sample data:
 * the real credits movie run by the runtime, and an intro clip on the null device to follow the
 * music.
 */
#include "game/game/src/frontend/scaleformfrontend/creditsscreen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/localizer/localizer.h"
#include "engine/murmel/audiodriver.h"
#include "engine/murmel/murmel.h"
#include "engine/platform/input.h"
#include "engine/platform/options.h"
#include "engine/platform/window.h"
#include "game/game/src/frontend/scaleformfrontend/frontendsounds.h"
#include "game/gamemodui/panels/fullscreendisplaypanel.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/uicontract.h"
#include "kits/gfx/recordingmovieview.h"
#include "kits/gfx/runtime/gfxmoviedefimpl.h"
#include "kits/gfx/uidesc/uidescription.h"
#include "shared/renderanim/moviemanager.h"
#include "shared/renderanim/renderanim.h"
#include "support/renderdevice.h"
#include "support/tempfolder.h"

namespace
{
using Kind = CreditItem::Kind;

// The items of a credits text, as "kind:text" or "2:image".
std::vector<std::string> ItemsOf(const CreditsFile& file)
{
    std::vector<std::string> items;
    for (const CreditItem& item : file.items)
    {
        // Copying unit by unit into a narrow string keeps just plain ASCII intact, which is enough
        // for the texts of these cases.
        std::string text(item.text.begin(), item.text.end());
        items.push_back(std::to_string(item.kind) + ":" +
                        (item.kind == Kind::Kind_Image ? item.imagePath : text));
    }
    return items;
}

// An entry gives its title, then its lines, then its picture. Lines need a title to stand under,
// while a picture does not. Values of the wrong type are passed over one at a time, so a bad line
// does not cost the good line beside it, and a number is not taken as a title.
TEST(CreditsFile, EntriesGiveTitlesLinesAndPictures)
{
    struct Case
    {
        const char* name;
        const char* text;
        std::vector<std::string> items;
    };
    // The backslashes of the second case are unescaped twice, by C++ and then by Lua: four in the
    // source are two in the Lua text and one in the path.
    const Case cases[] = {
        {"title, lines and picture",
         "Credits = { { Title = 'Code', Data = { 'Ada', 'Linus' }, Image = 'data:UI/x/logo' } }",
         {"0:Code", "1:Ada", "1:Linus", "2:data:UI/x/logo"}},
        {"no title keeps the picture, drops the lines",
         "Credits = { { Data = { 'lost' }, Image = 'DATA:ui\\\\textures\\\\team' } }",
         {"2:DATA:ui\\textures\\team"}},
        {"a picture outside the UI folders is left out, the texts stay",
         "Credits = { { Title = 'Art', Data = { 'Mo' }, Image = 'data:config/x' },"
         "            { Title = 'Up', Image = 'data:UI/../config/x' },"
         "            { Title = 'Disk', Image = '/etc/passwd' } }",
         {"0:Art", "1:Mo", "0:Up", "0:Disk"}},
        {"entries and lines that are not tables or strings are skipped",
         "Credits = { 5, { Title = 'T', Data = { 1, 'ok', {} } }, { Title = 7 } }",
         {"0:T", "1:ok"}},
        {"no Credits table", "Presentation = {}", {}},
    };
    for (const Case& c : cases)
    {
        CreditsFile file;
        // A text without a Credits table still counts as read; it just gives no items.
        ASSERT_TRUE(ReadCreditsText(c.text, "test", file)) << c.name;
        EXPECT_EQ(ItemsOf(file), c.items) << c.name;
    }
}

// The limit counts UTF-16 units, not bytes: 300 three-byte characters are 900 bytes but 300 units,
// and are cut to 256. With 255 letters and a surrogate pair the text has 257 units; cutting at 256
// would leave half a pair, so 255 remain.
TEST(CreditsFile, LinesAreCutTo256WideCharacters)
{
    struct Case
    {
        std::string line;
        size_t units;
    };
    const std::string threeBytes = "\xE2\x82\xAC";     // one unit
    const std::string fourBytes = "\xF0\x9F\x98\x80";  // a surrogate pair
    const Case cases[] = {
        {std::string(256, 'a'), 256},
        {std::string(257, 'a'), 256},
        {std::string(5000, 'a'), 256},
        {[&]
         {
             std::string s;
             for (int i = 0; i < 300; ++i)
             {
                 s += threeBytes;
             }
             return s;
         }(),
         256},
        // A pair that would be split at the limit is left out whole.
        {std::string(255, 'a') + fourBytes, 255},
    };
    for (const Case& c : cases)
    {
        CreditsFile file;
        // Lua's long brackets take the line as it is, without escapes. The same line serves as
        // title and as data, so both items must show the cut.
        const std::string text =
            "Credits = { { Title = [[" + c.line + "]], Data = { [[" + c.line + "]] } } }";
        ASSERT_TRUE(ReadCreditsText(text, "test", file));
        ASSERT_EQ(file.items.size(), 2u);
        EXPECT_EQ(file.items[1].text.size(), c.units) << c.line.size();
        EXPECT_EQ(file.items[0].text.size(), c.units);
    }
}

TEST(CreditsFile, PresentationOverridesTheDefaults)
{
    CreditsFile file;
    ASSERT_TRUE(ReadCreditsText("Credits = {}", "test", file));
    EXPECT_EQ(file.moviePath, CreditsFile::kDefaultMovie);
    EXPECT_EQ(file.musicPath, CreditsFile::kDefaultMusic);
    EXPECT_FALSE(file.hasLegalText);

    // The same object is read into again without being cleared, so these values must replace the
    // defaults set by the first read.
    ASSERT_TRUE(
        ReadCreditsText("Presentation = { movie_filepath = 'movies:a.lua', "
                        "music_filepath = 'm/b', legal_text = 12345 }",
                        "test", file));
    EXPECT_EQ(file.moviePath, "movies:a.lua");
    EXPECT_EQ(file.musicPath, "m/b");
    EXPECT_TRUE(file.hasLegalText);

    // A path that is too long is cut to the limit and the read still succeeds. The legal text of
    // the read before must not survive either: 1.5 is no whole number, so the flag goes back to
    // false.
    const std::string longPath(400, 'p');
    ASSERT_TRUE(ReadCreditsText(
        "Presentation = { movie_filepath = '" + longPath + "', legal_text = 1.5 }", "test", file));
    EXPECT_EQ(file.moviePath.size(), CreditsFile::kMaxPathBytes);
    EXPECT_FALSE(file.hasLegalText);  // not a string id
}

TEST(CreditsFile, TheLegalTextIsAStringIdWrittenAnyWay)
{
    // The expected text comes from the localizer itself, so the test does not depend on which
    // strings are loaded.
    const std::u16string byId = Localizer::GetString(7300003).GetText();
    struct Case
    {
        const char* value;
        bool hasText;
        std::u16string text;
    };
    // A number and a string of digits, with or without "$", are looked up as an id. Any other
    // string is the text itself, so "7300003x" is shown as written. Numbers that do not fit an
    // unsigned 32-bit id give no text: -1 is below the range and 4294967296 is one above its top.
    const Case cases[] = {
        {"7300003", true, byId},    {"'7300003'", true, byId},
        {"'$7300003'", true, byId}, {"'words'", true, u"words"},
        {"-1", false, u""},         {"4294967296", false, u""},
        {"{}", false, u""},         {"'7300003x'", true, u"7300003x"},
    };
    for (const Case& c : cases)
    {
        CreditsFile file;
        ASSERT_TRUE(ReadCreditsText(std::string("Presentation = { legal_text = ") + c.value + " }",
                                    "test", file))
            << c.value;
        EXPECT_EQ(file.hasLegalText, c.hasText) << c.value;
        EXPECT_EQ(file.legalText, c.text) << c.value;
    }
}

TEST(CreditsFile, TextsThatDoNotRunLeaveTheFileAsItWas)
{
    // One text for each way to fail: a syntax error, a call that must not end the test program,
    // the signature of precompiled Lua, and a loop without end. The last can only pass if the
    // reader stops a script that runs too long.
    for (const char* text : {"Credits = {", "os.exit(1)", "\x1bLua", "while true do end"})
    {
        CreditsFile file;
        // An item put in beforehand shows that a failed read neither clears nor adds to what the
        // caller holds.
        file.items.push_back({Kind::Kind_Title, u"kept", {}});
        EXPECT_FALSE(ReadCreditsText(text, "test", file)) << text;
        ASSERT_EQ(file.items.size(), 1u);
        EXPECT_EQ(file.items[0].text, u"kept");
    }
}

TEST(CreditsFile, ImagePaths)
{
    struct Case
    {
        std::string path;
        bool allowed;
    };
    // Slashes of both kinds and either case are accepted, but the folder must match as a whole
    // name, so "UIX" is not "UI", and something must follow it. A ".." is refused wherever it
    // leads. The length limit lies between the last two cases: "data:UI/" is 8 bytes, so 252 more
    // make 260 and are refused, while 251 make 259 and pass.
    const Case cases[] = {
        {"data:UI/Textures/credits/logo", true},
        {"DATA:ui\\textures\\a", true},
        {"data:/UI/a", true},
        {"team_logo", true},  // the loader's default picture folder, inside UI
        {"textures/team_logo", true},
        {"data:UI", false},
        {"data:UIX/a", false},
        {"data:config/a", false},
        {"movies:UI/a", false},
        {"data:UI/../config/a", false},
        {"../secret", false},
        {"/etc/passwd", false},
        {"\\abs", false},
        {"data:UI/a:b", false},
        {std::string("data:UI/a\nb"), false},
        {"", false},
        {"data:UI/" + std::string(252, 'a'), false},  // 260 bytes
        {"data:UI/" + std::string(251, 'a'), true},   // 259 bytes
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(IsCreditsImagePathAllowed(c.path), c.allowed) << c.path;
    }
}

// ---------------------------------------------------------------------------------------------
// The screen

struct Delegates
{
    // The values in the order they came: 1 for Escape, 0 for the movie's own end. The length of
    // the list tells how often the delegate was called.
    std::vector<int32_t> calls;
    void Finished(int32_t value) { calls.push_back(value); }
};

Plat::InputEvent Key(Plat::InputEventType type, Plat::InputKey key)
{
    Plat::InputEvent event;
    event.type = type;
    event.device = Plat::InputDevice_Keyboard;
    event.key = key;
    return event;
}

// The order of the members matters. The view is made from the definition and the screen from the
// view, so they must be declared in that order, and they are destroyed in reverse. The
// constructor's body runs after all of them exist, so the screen is made before the movie manager.
struct ScreenFixture
{
    ScreenFixture()
    {
        SFMovieManager::Create();
        chatView = GFxPtr<GFxMovieView>(chatDefinition->CreateInstance(true));
        chat = new SFMovie(chatView.Get(), "chat");
        // The screen is never handed the chat movie; this slot is what ties the movie to the chat
        // panel. It is set before a test calls Show, which hides that panel.
        SetPanelMovieID(PanelMovieIDs::kChatChannels, chat->GetMovieId());
        SFMovieManager::Instance()->AddMovie(chat, 3);
        introView = GFxPtr<GFxMovieView>(introDefinition->CreateInstance(true));
        intro = new FullScreenDisplayPanel(introView.Get());
        // The intro starts hidden, so a test that finds it visible knows that showing the credits
        // did it.
        intro->SetVisibleQuiet(false);
        SFMovieManager::Instance()->AddMovie(intro, 1);
        SFMovieManager::Instance()->Update(0.0f);
        // The intro clip named here does not exist, so tests that keep this file go without an
        // intro. A test that needs other contents sets its own file before Show, which does the
        // reading.
        screen.SetCreditsFile(
            folder.Write("credits.lua",
                         "Presentation = { movie_filepath = 'movies:none.lua', "
                         "music_filepath = 'music/ours' }\n"
                         "Credits = { { Title = 'Team', Data = { 'One', 'Two' } },"
                         "            { Image = 'data:UI/Textures/credits/tools' } }\n"));
    }
    ~ScreenFixture()
    {
        // The manager goes first, while the views and the screen are still alive, since members
        // are destroyed after this body. The slot is shared by the whole process and is cleared so
        // that the next fixture does not find the id of a dead movie.
        SFMovieManager::Destroy();
        ClearPanelMovieID(PanelMovieIDs::kChatChannels);
    }

    // The cast is unchecked. It holds because the view was created by a RecordingMovieDef.
    RecordingMovieView& Recording() { return static_cast<RecordingMovieView&>(*view); }
    void Show() { screen.Show(FinishedDelegate(&delegates, &Delegates::Finished)); }
    using FinishedDelegate = CreditsScreen::FinishedDelegate;

    testsupport::TempFolder folder;
    GFxPtr<RecordingMovieDef> chatDefinition{GFxNew<RecordingMovieDef>("chat.uid", 800.0f, 600.0f)};
    GFxPtr<GFxMovieView> chatView;
    SFMovie* chat = nullptr;  // the manager's
    GFxPtr<RecordingMovieDef> introDefinition{
        GFxNew<RecordingMovieDef>("fullscreen.uid", 1280.0f, 720.0f)};
    GFxPtr<GFxMovieView> introView;
    FullScreenDisplayPanel* intro = nullptr;  // the manager's
    GFxPtr<RecordingMovieDef> definition{
        GFxNew<RecordingMovieDef>("credits.uid", 1280.0f, 1200.0f)};
    GFxPtr<GFxMovieView> view{definition->CreateInstance(true)};
    CreditsScreen screen{view.Get()};
    Delegates delegates;
};

TEST(CreditsScreen, ShowingListsTheItemsAndStartsTheIntro)
{
    ScreenFixture fixture;
    EXPECT_FALSE(fixture.screen.IsVisible());
    // The screen takes its panel slot when it is made, before it is first shown.
    EXPECT_EQ(GetPanelMovieID(CreditsScreen::kPanelSlot), fixture.screen.GetMovieId());
    fixture.Show();
    ASSERT_TRUE(fixture.screen.IsVisible());
    EXPECT_EQ(fixture.screen.GetMusicPath(), "music/ours");
    EXPECT_EQ(fixture.screen.GetMoviePath(), "movies:none.lua");

    // Reset, the four items in order, a zero advance, then the positions.
    std::vector<std::string> calls;
    fixture.Recording().Journal().ForEach(
        [&](const GFxJournalEntry& entry)
        {
            // Advances before the first Receive_ call belong to making the view and are left out,
            // so the list begins with the reset.
            if (entry.kind == GFxJournalKind::Advance && !calls.empty())
            {
                calls.push_back("advance " + std::to_string(entry.args[0].GetNumber()));
            }
            // Searching backwards from position 0 can only match at the start, which makes this a
            // test for the prefix. Advance entries also leave here, after being noted above.
            if (entry.kind != GFxJournalKind::Invoke || entry.name.rfind("Receive_", 0) != 0)
            {
                return;
            }
            std::string call = entry.name;
            if (entry.name == "Receive_AddItem" && entry.args.size() == 3)
            {
                // The arguments are kind, text and picture path. One of the last two is empty for
                // each item here, which is why the expected title and lines end in a space and the
                // picture has two spaces before its path.
                const std::u16string& text = entry.args[1].GetStringW();
                call += " " + std::to_string(static_cast<int>(entry.args[0].GetNumber())) + " " +
                        std::string(text.begin(), text.end()) + " " + entry.args[2].GetString();
            }
            calls.push_back(call);
        });
    EXPECT_EQ(calls, (std::vector<std::string>{"Receive_Reset", "Receive_AddItem 0 Team ",
                                               "Receive_AddItem 1 One ", "Receive_AddItem 1 Two ",
                                               "Receive_AddItem 2  data:UI/Textures/credits/tools",
                                               "advance 0.000000", "Receive_PositionItems"}));
    // The intro clip named by the file does not exist: the panel stays hidden.
    EXPECT_FALSE(fixture.intro->IsVisible());

    // The frame's time goes to the movie unchanged, so the speed of the roll is the movie's
    // affair.
    fixture.screen.OnUpdate(0.25f);
    const auto* scroll = fixture.Recording().LastInvokeArgs("Receive_ScrollCredits");
    ASSERT_NE(scroll, nullptr);
    EXPECT_FLOAT_EQ(static_cast<float>((*scroll)[0].GetNumber()), 0.25f);

    // Hiding also drops the delegate, so an end reported afterwards has nobody to call.
    fixture.screen.SetVisible(false);
    EXPECT_FALSE(fixture.intro->IsVisible());
    EXPECT_FALSE(fixture.screen.HasFinishedDelegate());
}

TEST(CreditsScreen, TheDelegateIsCalledOnceWhicheverWayTheCreditsEnd)
{
    // The list in callsAfter holds all calls so far, not just those of the step. A step that must
    // do nothing repeats the list of the step before.
    struct Step
    {
        const char* what;  // "escape", "escape-release", "other-key", "done"
        bool consumed;
        std::vector<int32_t> callsAfter;
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
    };
    // The first end wins and the later one is ignored. Escape is consumed only when it ends the
    // credits: after the movie's end, or on a second press, it is passed on like any other key.
    const Case cases[] = {
        {"Escape, then the movie's end",
         {{"other-key", false, {}},
          {"escape", true, {1}},
          {"escape", false, {1}},
          {"done", false, {1}}}},
        {"the movie's end, then Escape", {{"done", false, {0}}, {"escape", false, {0}}}},
        {"a release is no Escape", {{"escape-release", false, {}}, {"done", false, {0}}}},
    };
    for (const Case& c : cases)
    {
        ScreenFixture fixture;
        fixture.Show();
        for (const Step& step : c.steps)
        {
            const std::string what = step.what;
            bool consumed = false;
            if (what == "done")
            {
                // The movie's event travels through the command handler and has no result, so its
                // steps expect consumed to be false.
                fixture.Recording().RaiseFSCommand("Send_OnCreditsDone", "");
            }
            else
            {
                const Plat::InputEvent event =
                    what == "other-key" ? Key(Plat::InputEvent_KeyPress, Plat::Key_Space)
                                        : Key(what == "escape" ? Plat::InputEvent_KeyPress
                                                               : Plat::InputEvent_KeyRelease,
                                              Plat::Key_Escape);
                consumed = fixture.screen.OnInputEvent(event, false, false);
            }
            EXPECT_EQ(consumed, step.consumed) << c.name << ": " << step.what;
            EXPECT_EQ(fixture.delegates.calls, step.callsAfter) << c.name << ": " << step.what;
        }
    }
}

TEST(CreditsScreen, TheChatPanelIsHiddenAndShownAgainUnlessNoChatLobby)
{
    for (const bool noChatLobby : {false, true})
    {
        const char* argv[] = {"afl2", "-nochatlobby"};
        // Both runs share one array; a count of 1 hides the option behind the program name.
        Plat::Options::SetCommandLine(noChatLobby ? 2 : 1, argv);
        ScreenFixture fixture;
        ASSERT_TRUE(fixture.chat->IsVisible());
        fixture.Show();
        // With the option the screen must leave the chat panel alone, so it stays visible. Without
        // it the panel is hidden, and the screen remembers that so that hiding the credits shows
        // it again.
        EXPECT_EQ(fixture.chat->IsVisible(), noChatLobby) << noChatLobby;
        EXPECT_EQ(fixture.screen.IsChatHidden(), !noChatLobby);
        fixture.screen.SetVisible(false);
        EXPECT_TRUE(fixture.chat->IsVisible()) << noChatLobby;
        EXPECT_FALSE(fixture.screen.IsChatHidden());
    }
    // The options belong to the whole process and are emptied here for the tests that follow.
    Plat::Options::SetCommandLine(0, nullptr);
}

// A file that cannot be read does not stop the screen from showing. The calls to the movie go on
// with no items, so positioning is still asked for once.
TEST(CreditsScreen, AMissingFileShowsAnEmptyListWithTheDefaults)
{
    ScreenFixture fixture;
    fixture.screen.SetCreditsFile(fixture.folder / "missing.lua");
    fixture.Show();
    EXPECT_TRUE(fixture.screen.GetItems().empty());
    EXPECT_EQ(fixture.screen.GetMoviePath(), CreditsFile::kDefaultMovie);
    EXPECT_EQ(fixture.Recording().InvokeCount("Receive_AddItem"), 0u);
    EXPECT_EQ(fixture.Recording().InvokeCount("Receive_PositionItems"), 1u);
}

TEST(CreditsScreen, TheViewportScalesWithTheHeight)
{
    struct Case
    {
        int32_t width, height;
        float scale;
        int32_t left, top, movieWidth, movieHeight;
    };
    // The factor u is the height divided by 1200, held between 0.5 and 1, and the movie is 1280u
    // by 1200u. What is left over is halved on both axes: at 1600 by 900, u is 0.75, the movie 960
    // by 900 and the left edge (1600 - 960) / 2 = 320. At a height of 300 the movie stays 600
    // high, so its top is (300 - 600) / 2 = -150, above the screen.
    const Case cases[] = {
        {1920, 1200, 1.0f, 320, 0, 1280, 1200},    // u = 1
        {1920, 2400, 1.0f, 320, 600, 1280, 1200},  // clamped to 1
        {1280, 600, 1.0f, 320, 0, 640, 600},       // u = 0.5
        {1280, 300, 1.0f, 320, -150, 640, 600},    // clamped to 0.5
        {1600, 900, 1.0f, 320, 0, 960, 900},       // u = 0.75
    };
    for (const Case& c : cases)
    {
        ScreenFixture fixture;
        // The rectangle goes in with the movie's own size and comes back as the placed one.
        int32_t left = 0, top = 0, width = 1280, height = 1200;
        fixture.screen.AdjustViewport(c.width, c.height, c.scale, left, top, width, height);
        EXPECT_EQ(width, c.movieWidth) << c.height;
        EXPECT_EQ(height, c.movieHeight) << c.height;
        EXPECT_EQ(left, c.left) << c.height;
        EXPECT_EQ(top, c.top) << c.height;
    }
}
}  // namespace

namespace
{
TEST(CreditsFile, OurCreditsFileRollsTitlesLinesAndItsPicture)
{
    CreditsFile file;
    // The macro has to be a string literal, since it is joined to the path by the compiler. The
    // counts below belong to the sample file and change with it.
    ASSERT_TRUE(LoadCreditsFile(AFL2_SAMPLE_DATA "/config/xp2_credits.lua", file));
    EXPECT_EQ(file.moviePath, "movies:credits_intro.lua");
    EXPECT_TRUE(file.hasLegalText);
    size_t titles = 0, images = 0;
    for (const CreditItem& item : file.items)
    {
        titles += item.kind == CreditItem::Kind_Title ? 1 : 0;
        images += item.kind == CreditItem::Kind_Image ? 1 : 0;
    }
    EXPECT_EQ(titles, 5u);
    EXPECT_EQ(images, 1u);
}

TEST(CreditsScreenMovie, OurDescriptionAnswersEveryCallTheScreenMakes)
{
    GFxMovieData movie;
    std::string error;
    ASSERT_TRUE(LoadUIDescriptionFile(
        std::string(AFL2_SAMPLE_DATA) + "/UI/movies/front_end/credits.uid", movie, error))
        << error;
    // The contract is written out by hand. A new call, event or widget path used by the screen has
    // to be added here too, or a movie that lacks it would still pass. The check returns its
    // complaints as texts, so an empty list means that the movie answers everything listed.
    UIContract contract;
    contract.widgetPaths = {"/list_mc", "/list_mc/roll_mc", "/legal_txt"};
    contract.calls = {"Receive_Reset", "Receive_AddItem", "Receive_PositionItems",
                      "Receive_ScrollCredits", "Receive_SetLegalText"};
    contract.events = {"Send_OnCreditsDone"};
    EXPECT_EQ(CheckUIContract(movie, contract, nullptr), std::vector<std::string>{});
}

// The movie itself, run by the kit's runtime: once the items are positioned the roll reaches
// its end and the credits end by themselves, calling the delegate with 0 once.
TEST(CreditsScreenMovie, TheRollEndsTheCreditsByItself)
{
    GFxMovieData movie;
    std::string error;
    ASSERT_TRUE(LoadUIDescriptionFile(
        std::string(AFL2_SAMPLE_DATA) + "/UI/movies/front_end/credits.uid", movie, error))
        << error;
    // The runtime's definition takes over the loaded data, so movie must not be used after this.
    GFxPtr<GFxMovieDef> definition(GFxNew<GFxMovieDefImpl>(std::move(movie)));
    GFxPtr<GFxMovieView> view(definition->CreateInstance(true));
    testsupport::TempFolder folder;
    // This test makes neither a movie manager nor a chat or intro panel, so the screen has to run
    // its roll without them.
    CreditsScreen screen(view.Get());
    screen.SetCreditsFile(folder.Write("credits.lua", "Credits = { { Title = 'Team' } }"));
    Delegates delegates;
    screen.Show(CreditsScreen::FinishedDelegate(&delegates, &Delegates::Finished));
    // 30 seconds of frames at 15 a second and a few more.
    for (int frame = 0; frame < 500 && delegates.calls.empty(); ++frame)
    {
        screen.Update(1.0f / 15.0f);
    }
    EXPECT_EQ(delegates.calls, std::vector<int32_t>{0});
    // Another 20 frames, more than a second, show that a finished roll does not report its end
    // again.
    for (int frame = 0; frame < 20; ++frame)
    {
        screen.Update(1.0f / 15.0f);
    }
    EXPECT_EQ(delegates.calls, std::vector<int32_t>{0});
}

// The music around our intro clip, played on the null device with the silent audio library:
// showing stops the menu music and plays the clip; its end starts the credits music; hiding
// brings the menu music back and hides the clip.
class CreditsMusicTest : public ::testing::Test
{
protected:
    // Each layer needs the one before it: the device, then the animation library and its movie
    // manager, and the audio driver before the audio library starts. The recorded music calls are
    // cleared last, so a test begins with an empty list.
    void SetUp() override
    {
        std::string reason;
        ASSERT_TRUE(testsupport::StartTestDevice(false, 320, 180, reason)) << reason;
        ASSERT_TRUE(ra::Startup("Data:"));
        ASSERT_TRUE(MovieManager::Create());
        ASSERT_TRUE(murmel::AudioDriver::Create()->init(false, 44100, 80, 16, 2, 0, 0));
        ASSERT_TRUE(murmel::startup(murmel::Setup{}));
        murmel::clearMusicCalls();
    }
    // Takes the layers down in the opposite order. The ScreenFixture is a local of the test body,
    // so its panels and the screen are already gone when this runs. It also runs when SetUp
    // stopped at a failed assertion.
    void TearDown() override
    {
        murmel::shutdown();
        murmel::AudioDriver::Release();
        MovieManager::Destroy();
        ra::Shutdown();
        testsupport::StopTestDevice();
        Plat::Window::Shutdown();
        Plat::Input::Shutdown();
    }

    static std::vector<std::string> MusicCalls()
    {
        std::vector<std::string> calls;
        for (const murmel::MusicCall& call : murmel::getMusicCalls())
        {
            // The stop recorded here carries no name, so it reads "stop " with the space at its
            // end. The list grows over the whole test, and each later check repeats the earlier
            // calls.
            calls.push_back((call.kind == murmel::MusicCall::Kind::Stop ? "stop " : "play ") +
                            call.name);
        }
        return calls;
    }
};

TEST_F(CreditsMusicTest, TheCreditsMusicFollowsTheIntroClip)
{
    ScreenFixture fixture;
    // Replaces the fixture's file with one whose clip exists. It has no Credits table, which
    // leaves the list empty and does not matter for the music.
    fixture.screen.SetCreditsFile(fixture.folder.Write("credits.lua",
                                                       "Presentation = { movie_filepath = "
                                                       "'Data:movies/credits_intro.lua', "
                                                       "music_filepath = 'music/ours' }\n"));
    fixture.Show();
    ASSERT_TRUE(fixture.intro->IsVisible());
    ASSERT_TRUE(fixture.intro->IsPlaying());
    // While the clip plays there is just the stop: the credits music has to wait for the clip's
    // end.
    EXPECT_EQ(MusicCalls(), std::vector<std::string>{"stop "});
    // The one-second clip runs out.
    for (int step = 0; step < 30 && fixture.intro->IsPlaying(); ++step)
    {
        // Thirty steps of 0.1 are three seconds, well beyond the clip's length. The limit keeps a
        // clip that never ends from hanging the test.
        fixture.intro->Update(0.1f);
    }
    EXPECT_FALSE(fixture.intro->IsPlaying());
    EXPECT_EQ(MusicCalls(), (std::vector<std::string>{"stop ", "play music/ours"}));
    fixture.screen.SetVisible(false);
    EXPECT_EQ(MusicCalls(), (std::vector<std::string>{"stop ", "play music/ours",
                                                      std::string("play ") + kFrontEndMusic}));
    EXPECT_FALSE(fixture.intro->IsVisible());
}

// A clip that cannot be played never reports an end, so the screen must start the music itself
// instead of waiting for one. The menu music is still stopped first.
TEST_F(CreditsMusicTest, WithoutAnIntroClipTheMusicStartsAtOnce)
{
    ScreenFixture fixture;
    fixture.Show();
    EXPECT_FALSE(fixture.intro->IsVisible());
    EXPECT_EQ(MusicCalls(), (std::vector<std::string>{"stop ", "play music/ours"}));
}
}  // namespace
