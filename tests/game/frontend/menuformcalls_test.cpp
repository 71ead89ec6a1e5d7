/*
 * Checks the calls that menu helpers send to a Flash movie, by running each helper against a movie
 * that records its invocations and then reading back the arguments. Free helpers are given the
 * movie itself and call functions by bare name, while form helpers go through a BaseForm whose
 * path prefixes the function name. Other tests check what feeds those calls: minimap addresses,
 * win condition types and the cinematics list read from Lua text. The last test hides a
 * full-screen movie and depends on the global movie manager and panel slots, which it sets up and
 * clears itself.
 */
#include "game/game/src/frontend/scaleformfrontend/menuformcalls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/localizer/localizer.h"
#include "engine/murmel/audiodriver.h"
#include "engine/murmel/murmel.h"
#include "formtestsupport.h"
#include "frontendaudiotest.h"
#include "game/game/src/frontend/scaleformfrontend/baseform.h"
#include "game/game/src/frontend/scaleformfrontend/frontendsounds.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmoviemanager.h"

namespace
{
using namespace FEHelpers;
using formtest::RecordedMovie;

// Gives a copy of the arguments of the latest call. The result is empty both when the method was
// never called and when it was called without arguments, so a test that expects no arguments must
// also check the call count.
std::vector<GFxStoredValue> ArgsOf(const RecordedMovie& host, const char* method)
{
    const auto* args = host.Recording().LastInvokeArgs(method);
    return args != nullptr ? *args : std::vector<GFxStoredValue>{};
}

TEST(MenuFormCalls, CreditsLines)
{
    RecordedMovie host;
    Credits::Reset(&host.movie);
    Credits::AddItem(&host.movie, 3, u"Ash & Ember", "heading");
    Credits::SetLegalText(&host.movie, u"(c) nobody");
    EXPECT_EQ(host.Recording().InvokeCount("Receive_Reset"), 1u);
    const auto item = ArgsOf(host, "Receive_AddItem");
    ASSERT_EQ(item.size(), 3u);
    EXPECT_EQ(item[0].GetNumber(), 3.0);
    EXPECT_EQ(item[1].GetStringW(), u"Ash & Ember");
    EXPECT_EQ(item[2].GetString(), "heading");
    const auto legal = ArgsOf(host, "Receive_SetLegalText");
    ASSERT_EQ(legal.size(), 1u);
    EXPECT_EQ(legal[0].GetStringW(), u"(c) nobody");
}

TEST(MenuFormCalls, DropDownListsCarryEveryItem)
{
    const struct
    {
        std::vector<std::u16string> items;
        bool withImages;
        const char* function;
    } cases[] = {
        {{u"red", u"green", u"blue"}, false, "Receive_PopulateDropDownList"},
        {{u"crest_a", u"crest_b"}, true, "Receive_PopulateDropDownListWithImage"},
        {{}, false, "Receive_PopulateDropDownList"},
    };
    // The selector number and the list name come first, then the items one by one, so three
    // colours make five arguments and an empty list still makes two. Looking up the wrong function
    // name would yield no arguments and fail the size check.
    for (const auto& c : cases)
    {
        RecordedMovie host;
        PopulateDropDownList(&host.movie, 2.0, "colour_list", c.items, c.withImages);
        const auto args = ArgsOf(host, c.function);
        ASSERT_EQ(args.size(), c.items.size() + 2) << c.function;
        EXPECT_EQ(args[0].GetNumber(), 2.0);
        EXPECT_EQ(args[1].GetString(), "colour_list");
        for (size_t i = 0; i < c.items.size(); ++i)
        {
            EXPECT_EQ(args[i + 2].GetStringW(), c.items[i]);
        }
    }
}

class FormCallsTest : public ::testing::Test
{
protected:
    // The first name is the path that the form puts before its function names; Args below repeats
    // it and must change along with it.
    void SetUp() override { form.SetNames("_root.setup", "forms/game_setup.swf", "game_setup"); }
    std::vector<GFxStoredValue> Args(const std::string& function) const
    {
        return ArgsOf(host, ("_root.setup." + function).c_str());
    }

    // Must stay declared before the form, whose initialiser takes the address of this host's
    // movie.
    RecordedMovie host;
    BaseForm form{&host.movie};
};

// The online flag needs both an online id and a signed-in player.
TEST_F(FormCallsTest, PlayerSlotRows)
{
    const struct
    {
        uint64_t id;
        bool signedIn;
        bool flag;
    } cases[] = {{0, false, false}, {0, true, false}, {77, false, false}, {77, true, true}};
    for (const auto& c : cases)
    {
        PlayerSlotRow row;
        row.index = 2;
        row.kind = 1;
        row.name = u"Iri";
        row.playerId = c.id;
        row.signedIn = c.signedIn;
        row.racePicture = "race_ordovars";
        row.listLength = 8;
        EXPECT_TRUE(PopulateSlot(form, row));
        const auto args = Args("Receive_PopulateSlot");
        ASSERT_EQ(args.size(), 6u);
        EXPECT_EQ(args[0].GetNumber(), 2.0);
        EXPECT_EQ(args[1].GetNumber(), 1.0);
        EXPECT_EQ(args[2].GetStringW(), u"Iri");
        EXPECT_EQ(args[3].GetBool(), c.flag) << c.id << " " << c.signedIn;
        EXPECT_EQ(args[4].GetString(), "img://DATA:UI\\Textures\\race_ordovars");
        // The length arrives reduced by one: a listLength of 8 is sent as 7.
        EXPECT_EQ(args[5].GetNumber(), 7.0);
    }
}

TEST_F(FormCallsTest, LocalInfoTellsSinglePlayerTypes)
{
    // Each game type here is a single bit or zero; combined bits are not covered.
    const struct
    {
        uint32_t gameType;
        bool singlePlayer;
    } cases[] = {{0x2, true},    {0x4, true},    {0x20, true},  {0x80, true},
                 {0x200, true},  {0x8, false},   {0x10, false}, {0x40, false},
                 {0x100, false}, {0x800, false}, {0, false}};
    // Eight different values, so that a swapped or dropped one shows. They follow the two flags,
    // which makes ten arguments.
    const std::array<double, 8> state = {1, 2, 3, 4, 5, 6, 7, 8};
    for (const auto& c : cases)
    {
        EXPECT_TRUE(PopulateLocalInfo(form, true, c.gameType, state));
        const auto args = Args("Receive_PopulateLocalInfo");
        ASSERT_EQ(args.size(), 10u);
        EXPECT_TRUE(args[0].GetBool());
        EXPECT_EQ(args[1].GetBool(), c.singlePlayer) << c.gameType;
        for (size_t i = 0; i < state.size(); ++i)
        {
            EXPECT_EQ(args[i + 2].GetNumber(), state[i]);
        }
    }
    EXPECT_TRUE(ShowHeroSelect(form, u"choose", false));
    const auto hero = Args("Receive_ShowHeroSelect");
    ASSERT_EQ(hero.size(), 2u);
    EXPECT_EQ(hero[0].GetStringW(), u"choose");
    EXPECT_FALSE(hero[1].GetBool());
}

// An advertised scenario name never leaves the minimap folders.
TEST(MenuFormCalls, AdvertisedMinimaps)
{
    // Type 1 selects the minimaps_anh folder, types 2 and 4 minimaps_vpc. Only the part after the
    // last slash or backslash is kept, so "../../x" becomes "x". If that part is empty or "..", or
    // the name is 300 characters long, the address is empty.
    const struct
    {
        int32_t type;
        std::string name;
        std::string url;
    } cases[] = {
        {1, "ash_fields", "img://DATA:ui/textures/generic/fe/loading/minimaps_anh/ash_fields"},
        {2, "ash_fields", "img://DATA:ui/textures/generic/fe/loading/minimaps_vpc/ash_fields"},
        {4, "../../x", "img://DATA:ui/textures/generic/fe/loading/minimaps_vpc/x"},
        {1, "C:\\maps\\quad", "img://DATA:ui/textures/generic/fe/loading/minimaps_anh/quad"},
        {1, "maps/..", ""},
        {1, "", ""},
        {1, std::string(300, 'a'), ""},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(AdvertisedMinimapUrl(c.type, c.name), c.url) << c.name;
    }
}

class GameDetailsTest : public formtest::FrontEndAudioTest
{
};

TEST_F(GameDetailsTest, SelectingAGameClicksAndSendsItsDetails)
{
    RecordedMovie host;
    AdvertisedGameDetails game;
    game.name = u"Quad";
    game.host = u"Iri";
    game.details = u"2/4";
    game.winCondition = u"Annihilation";
    // The top bit is set, so a detour through a signed 32-bit integer would turn the number
    // negative. A double holds the unsigned value exactly.
    game.winConditionColour = 0xFF20A040u;
    game.occupiedSlots = 3;
    game.otherSlots = 1;
    // Readable options of type 1 stay type 1, which is why the address checked last lies in
    // minimaps_anh.
    game.winConditionType = WinConditionTypeOrDefault(true, 1, 0, 0, "");
    game.scenarioFileName = "quad";
    PopulateGameDetails(&host.movie, game);
    EXPECT_EQ(murmel::getPlayCount("ui/fe/x_x_ui_button_click"), 1);
    const auto args = ArgsOf(host, "Receive_PopulateGameDetails");
    ASSERT_EQ(args.size(), 8u);
    EXPECT_EQ(args[0].GetStringW(), u"Quad");
    EXPECT_EQ(args[1].GetStringW(), u"Iri");
    EXPECT_EQ(args[2].GetStringW(), u"2/4");
    EXPECT_EQ(args[3].GetStringW(), u"Annihilation");
    EXPECT_EQ(args[4].GetNumber(), static_cast<double>(0xFF20A040u));
    EXPECT_EQ(args[5].GetNumber(), 3.0);
    EXPECT_EQ(args[6].GetNumber(), 1.0);
    EXPECT_EQ(args[7].GetString(), "img://DATA:ui/textures/generic/fe/loading/minimaps_anh/quad");
}

// With the first argument true the type passes through; with false the answer is 4 although the
// other arguments are the same.
TEST(MenuFormCalls, UnreadableOptionsGiveTypeFour)
{
    EXPECT_EQ(WinConditionTypeOrDefault(true, 2, 5, 8, "x"), 2);
    EXPECT_EQ(WinConditionTypeOrDefault(false, 2, 5, 8, "x"), 4);
}

// Titles and indices alternate in one flat argument list, so two titles make four arguments.
TEST(MenuFormCalls, CinematicsListPairsTitlesWithIndices)
{
    RecordedMovie host;
    CreateCinematicsList(&host.movie, {u"Opening", u"Ending"});
    const auto args = ArgsOf(host, "Receive_CreateCinematicsList");
    ASSERT_EQ(args.size(), 4u);
    EXPECT_EQ(args[0].GetStringW(), u"Opening");
    EXPECT_EQ(args[1].GetNumber(), 0.0);
    EXPECT_EQ(args[2].GetStringW(), u"Ending");
    EXPECT_EQ(args[3].GetNumber(), 1.0);
    CreateCinematicsList(&host.movie, {});
    EXPECT_TRUE(ArgsOf(host, "Receive_CreateCinematicsList").empty());
    // An empty list is still sent. The count proves it, since empty arguments alone could also
    // mean that no call was made.
    EXPECT_EQ(host.Recording().InvokeCount("Receive_CreateCinematicsList"), 2u);
}

// Covers both a movie without a view and a null movie pointer; a form call reports the failure by
// returning false.
TEST(MenuFormCalls, NoViewSendsNothing)
{
    SFMovie movie(nullptr, "none");
    Credits::Reset(&movie);
    PopulateDropDownList(&movie, 0.0, "x", {u"a"}, false);
    CreateCinematicsList(nullptr, {u"a"});
    BaseForm form(&movie);
    EXPECT_FALSE(ShowHeroSelect(form, u"x", true));
}
}  // namespace

namespace
{
TEST(MenuFormCalls, CinematicsWithADescriptionAreListed)
{
    std::vector<std::string> asked;
    const FileExistsTest exists = [&asked](const std::string& path)
    {
        // Recording every path asked for lets the test tell a name refused beforehand from a file
        // that was looked for and not found.
        asked.push_back(path);
        return path != "movies:missing.lua";
    };
    CinematicsList list;
    // Of the seven entries two survive. "missing" is dropped after the file test, the two unsafe
    // names before it, and the entry without a video and the bare 7 are skipped without failing
    // the read. The last entry has no title and gets an empty one, which keeps titles and
    // descriptions in step.
    ASSERT_TRUE(ReadCinematicsList(R"(
        cinematics = {
          { video = "intro", title = 9100607 },
          { video = "missing", title = 2933 },
          { video = "../../etc/x", title = 1 },
          { video = "C:evil", title = 1 },
          { title = 5 },
          7,
          { video = "campaign/ending" },
        })",
                                   "cinematics", exists, list));
    EXPECT_EQ(list.descriptions,
              (std::vector<std::string>{"movies:intro.lua", "movies:campaign/ending.lua"}));
    ASSERT_EQ(list.titles.size(), 2u);
    EXPECT_EQ(list.titles[0], std::u16string(Localizer::GetString(9100607).c_str()));
    EXPECT_EQ(list.titles[1], u"");
    // Unsafe names are never looked for.
    EXPECT_EQ(asked, (std::vector<std::string>{"movies:intro.lua", "movies:missing.lua",
                                               "movies:campaign/ending.lua"}));
}

TEST(MenuFormCalls, BadCinematicsFilesLeaveTheListAsItWas)
{
    std::string tooMany = "cinematics = {";
    // The inclusive bound makes one entry more than kMaxCinematics.
    for (size_t i = 0; i <= kMaxCinematics; ++i)
    {
        tooMany += "{},";
    }
    tooMany += "}";
    // Every file exists here, so a refusal can only come from the text itself.
    const FileExistsTest exists = [](const std::string&) { return true; };
    for (const std::string& text :
         {std::string("not lua at all"), std::string("cinematics = 3"), tooMany})
    {
        CinematicsList list;
        // Filled beforehand to show that a failed read neither clears nor extends the list.
        list.titles = {u"kept"};
        EXPECT_FALSE(ReadCinematicsList(text, "cinematics", exists, list)) << text.substr(0, 40);
        EXPECT_EQ(list.titles, std::vector<std::u16string>{u"kept"});
    }
}
}  // namespace

namespace
{
// Hiding succeeds only when the manager exists, the display's id is in its panel slot and the
// movie is visible. The steps add these conditions one at a time.
TEST(MenuFormCalls, HidingTheCinematicsHidesTheFullScreenDisplay)
{
    EXPECT_FALSE(HideFullScreenDisplayMovie());  // no movie manager
    SFMovieManager::Create();
    GFxPtr<RecordingMovieDef> definition{
        GFxNew<RecordingMovieDef>("fullscreen.uid", 1024.0f, 768.0f)};
    GFxPtr<GFxMovieView> view{definition->CreateInstance(true)};
    auto* display = new SFMovie(view.Get(), "fullscreen_display");
    SFMovieManager::Instance()->AddMovie(display, 0);
    SFMovieManager::Instance()->Update(0.0f);
    // The slot is global state, so it is emptied first in case an id is already there.
    ClearPanelMovieID(PanelMovieIDs::kFullScreenDisplay);
    EXPECT_FALSE(HideFullScreenDisplayMovie());  // not in its slot
    SetPanelMovieID(PanelMovieIDs::kFullScreenDisplay, display->GetMovieId());
    display->SetVisibleQuiet(true);
    EXPECT_TRUE(HideFullScreenDisplayMovie());
    EXPECT_FALSE(display->IsVisible());
    EXPECT_FALSE(HideFullScreenDisplayMovie());  // already hidden
    // Emptied before the manager goes, so that no later test finds the id of this movie.
    ClearPanelMovieID(PanelMovieIDs::kFullScreenDisplay);
    SFMovieManager::Destroy();
}
}  // namespace
